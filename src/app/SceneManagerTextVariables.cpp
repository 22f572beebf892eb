/*
 * Reads a tab-separated text file into rows of fields and hands out one row by index or by batch
 * number. SetTextVariableFile only stores the path; the rows change when LoadTextVariableFile
 * runs, which passes each line through ParseTextVariableLine. GetTextVariableRow returns a
 * reference into the stored rows, so a reload invalidates it.
 */
#include "app/DravSceneManager.h"

#include "app/TextVariables.h"
#include "foundation/AFile.h"
#include "foundation/FilePaths.h"
#include "foundation/PathString.h"

static bool IsLineSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// White space at the start, tabs included, is skipped before splitting, while later empty columns
// are kept: "a\t\tb" gives "a", "" and "b". A blank line gives a row with one empty field, so it
// still takes up an index.
bool ParseTextVariableLine(const char* text, std::size_t length, std::vector<std::string>& outRow) {
    std::size_t i = 0;
    while (i < length && IsLineSpace(text[i])) ++i;
    if (i < length && text[i] == '#') return false;
    std::vector<std::string> row;
    std::string field;
    for (; i < length && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (c == '\t') {
            row.push_back(std::move(field));
            field.clear();
            continue;
        }
        if (field.empty() && IsLineSpace(c)) continue;
        field += c;
    }
    row.push_back(std::move(field));
    outRow = std::move(row);
    return true;
}

void JoinTextVariableRow(const std::vector<std::string>& row, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) out += '\t';
        out += row[i];
    }
}

void DravSceneManager::SetTextVariableFile(const char* path) {
    PathString internal;
    CopyPathForwardSlashes(internal, path != nullptr ? path : "");
    textVariableFile = internal.CStr();
}

void DravSceneManager::LoadTextVariableFile() {
    textVariableRows.clear();
    if (textVariableFile.empty()) return;
    AFile file(textVariableFile.c_str());
    if (file.OpenRead() != 0) return;
    // Lines of at most 1023 characters; the rest of a longer line comes as the next line,
    // as the line reader hands it out.
    char line[1024];
    for (;;) {
        const int count = file.ReadLine(line, 1023);
        if (count <= 0) break;
        std::vector<std::string> row;
        if (ParseTextVariableLine(line, std::size_t(count), row)) textVariableRows.push_back(std::move(row));
    }
    (void)file.Close();  // read only: nothing to lose
}

const std::vector<std::string>& DravSceneManager::GetTextVariableRow(int32_t index) const {
    static const std::vector<std::string> kEmptyRow;
    if (textVariableRows.empty()) return kEmptyRow;
    const int32_t last = int32_t(textVariableRows.size()) - 1;
    // With 3 rows, index -1 and batch number 5, the index becomes 4 and then 2, the last row;
    // batch number 0 gives -1 and then row 0.
    if (index < 0) index = textVariableBatchNumber - 1;
    if (index > last) index = last;
    if (index < 0) index = 0;
    return textVariableRows[size_t(index)];
}
