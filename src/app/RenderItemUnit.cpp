/*
 * Turns batch queue entries into text blocks and back, and maps type and status codes to the words
 * used there. WriteBody prints one line per key, and the handlers registered under the same keys
 * read the values into an entry. The "end" handler closes the block and passes the entry to the
 * scene manager. All entries share one command table, which is filled when an entry is constructed
 * while the table is still empty.
 */
#include "app/RenderItemUnit.h"

#include "app/DravSceneManager.h"
#include "app/SceneTextValues.h"
#include "app/TolbraneApp.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// `ending` is a printf format that OutputName fills in, so it may hold at most one integer
// conversion.
struct TypeRow {
    int32_t code;
    const char* word;
    const char* ending;  // with the frame number
};
}  // namespace

// The first row is also what TypeRowOf returns for an unknown code. MOV has to stay there to agree
// with the fallback of TypeFromWord.
static constexpr TypeRow kTypes[] = {
    {RenderItemUnit::kTypeMOV, "MOV", ".mov"},       {RenderItemUnit::kTypeAVI, "AVI", ".avi"},
    {RenderItemUnit::kTypePSD, "PSD", "_%04d.psd"},  {RenderItemUnit::kTypeTGA, "TGA", "_%04d.tga"},
    {RenderItemUnit::kTypeJPG, "JPG", "_%04d.jpg"},  {RenderItemUnit::kTypeBMP, "BMP", "_%04d.bmp"},
    {RenderItemUnit::kTypePNG, "PNG", "_%04d.png"},  {RenderItemUnit::kTypeJP2, "JP2", "_%04d.jp2"},
    {RenderItemUnit::kTypeTIF, "TIF", "_%04d.tif"},
};

// The position of a word is its status code, so the order must follow the Status enum:
// "RenderedOK" is at index 2, the value of kRenderedOK.
static constexpr const char* kStatusWords[] = {"NotRendered",   "NotQueued",       "RenderedOK",
                                               "RenderedError", "RenderedPartial", "Rendering"};

// An "OutputChunk" size comes from the list file: the bytes are read in steps of this
// size, so a damaged size costs at most what the file really holds plus one step.
static constexpr int32_t kChunkReadStep = 64 * 1024;

static const TypeRow& TypeRowOf(int32_t type) {
    for (const TypeRow& row : kTypes)
        if (row.code == type) return row;
    return kTypes[0];
}

std::string RenderItemUnit::OutputName(int32_t type, int32_t frame) {
    char text[32];
    // The movie endings have no conversion, so the frame is simply ignored for them. Four digits
    // are a minimum: for PNG, frame 7 gives "_0007.png" and frame 12345 gives "_12345.png".
    std::snprintf(text, sizeof text, TypeRowOf(type).ending, frame < 0 ? 0 : frame);
    return text;
}

const char* RenderItemUnit::TypeWord(int32_t type) { return TypeRowOf(type).word; }

const char* RenderItemUnit::StatusWord(int32_t status) {
    if (status < 0 || status >= int32_t(std::size(kStatusWords))) return kStatusWords[0];
    return kStatusWords[status];
}

int32_t RenderItemUnit::TypeFromWord(const char* word) {
    for (const TypeRow& row : kTypes)
        if (std::strcmp(row.word, word) == 0) return row.code;
    return kTypeMOV;
}

int32_t RenderItemUnit::StatusFromWord(const char* word) {
    for (int32_t i = 0; i < int32_t(std::size(kStatusWords)); ++i)
        if (std::strcmp(kStatusWords[i], word) == 0) return i;
    return kNotRendered;
}

// The old block is freed before the new one is copied, so `bytes` must not point into this entry's
// own chunk.
void RenderItemUnit::SetOutputChunk(const void* bytes, int32_t size) {
    outputChunk.reset();
    outputChunkSize = 0;
    if (bytes == nullptr || size <= 0) return;
    outputChunk = std::make_unique<uint8_t[]>(size_t(size));
    std::memcpy(outputChunk.get(), bytes, size_t(size));
    outputChunkSize = size;
}

void RenderItemUnit::CopyFrom(const RenderItemUnit& other) {
    // Without this test a self-copy would free the chunk in SetOutputChunk before its bytes were
    // copied.
    if (&other == this) return;
    selected = other.selected;
    renderStatus = other.renderStatus;
    completedRenderStatus = other.completedRenderStatus;
    projectPath = other.projectPath;
    outputPath = other.outputPath;
    outputType = other.outputType;
    variableIndex = other.variableIndex;
    SetOutputChunk(other.outputChunk.get(), other.outputChunkSize);
}

int RenderItemUnit::WriteBody(CommandIO& stream) {
    stream.PrintLine("Selected %d\n", selected ? 1 : 0);
    stream.PrintLine("RenderStatus %s\n", StatusWord(renderStatus));
    stream.PrintLine("CompletedRenderStatus %s\n", StatusWord(completedRenderStatus));
    PrintQuotedValue(stream, "ProjectPath", projectPath.c_str());
    PrintQuotedValue(stream, "OutputPath", outputPath.c_str());
    stream.PrintLine("OutputType %s\n", TypeWord(outputType));
    // The size has to come before the raw bytes, because the reading handler takes the number
    // first and then exactly that many bytes.
    stream.PrintLine("OutputChunk %d\n", outputChunkSize);
    if (outputChunkSize > 0) stream.WriteBytes(outputChunk.get(), outputChunkSize);
    // Ends the raw bytes, which need not finish with a line break, so that the next key starts on
    // a line of its own. With no chunk this leaves a blank line.
    stream.WriteBytes("\n", 1);
    stream.PrintLine("VariableIndex %d\n", variableIndex);
    return 0;
}

static NameTable& ItemCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* RenderItemUnit::CommandTable() const { return &ItemCommands(); }

struct RenderItemCommands {
    static RenderItemUnit& U(CommandEnabler& object) { return static_cast<RenderItemUnit&>(object); }

    static int ReadWord(CommandIO& stream, char (&word)[1025]) { return scenetext::ReadToken(stream, word); }

    static int ReadPath(CommandIO& stream, std::string& field) {
        char word[1025];
        if (ReadWord(stream, word) != kCommandOk) return kCommandFailed;
        // Cuts the path to 259 characters, one less than kPathSize, before the slashes are
        // unified.
        field.assign(word, strnlen(word, RenderItemUnit::kPathSize - 1));
        for (char& c : field)
            if (c == '\\') c = '/';
        return kCommandOk;
    }

    // The bytes gather in a local vector and reach the entry only when all have arrived, so a
    // failed read leaves it with no chunk. A size of 150000 is read in steps of 65536, 65536 and
    // 18928 bytes.
    static int OutputChunk(CommandIO& stream, CommandEnabler& object) {
        RenderItemUnit& unit = U(object);
        unit.outputChunk.reset();
        unit.outputChunkSize = 0;
        int32_t size = 0;
        if (scenetext::ReadWholeInt(stream, size) != kCommandOk || size < 0) return kCommandFailed;
        if (size == 0) return kCommandOk;
        std::vector<uint8_t> bytes;
        while (int32_t(bytes.size()) < size) {
            const int32_t step = std::min(kChunkReadStep, size - int32_t(bytes.size()));
            const size_t at = bytes.size();
            bytes.resize(at + size_t(step));
            if (stream.ReadBytes(bytes.data() + at, step) != kCommandOk) return kCommandFailed;
        }
        unit.SetOutputChunk(bytes.data(), size);
        return kCommandOk;
    }

    // The word after "end" must be this block's class name; any other word fails before the entry
    // is popped or handed over.
    static int End(CommandIO& stream, CommandEnabler& object) {
        char word[65];
        if (scenetext::ReadToken(stream, word) != kCommandOk) return kCommandFailed;
        if (std::strcmp(word, "RenderItemUnit") != 0) return kCommandFailed;
        // The entry is popped before the hand-over, since it may be gone afterwards; nothing below
        // may touch `object` again.
        stream.PopObject();
        TolbraneApp* app = GetApp();
        if (app != nullptr && app->GetSceneManager() != nullptr)
            app->GetSceneManager()->AcceptReadRenderItem(&U(object));  // may delete the entry
        return kCommandOk;
    }

    static void Register(RenderItemUnit& unit) {
        auto reg = [&unit](const char* key, CommandHandler handler) { unit.RegisterCommand(key, handler); };
        reg("Selected", [](CommandIO& s, CommandEnabler& o) {
            int32_t value = 0;
            if (scenetext::ReadSwitchInt(s, value) != kCommandOk) return kCommandFailed;
            U(o).selected = value != 0;
            return kCommandOk;
        });
        reg("RenderStatus", [](CommandIO& s, CommandEnabler& o) {
            char word[1025];
            if (ReadWord(s, word) != kCommandOk) return kCommandFailed;
            const int32_t status = RenderItemUnit::StatusFromWord(word);
            U(o).renderStatus = status;
            // Codes 2 to 4 are finished results and count as the completed status too. "Rendering"
            // or "NotQueued" leaves that field alone. WriteBody prints "CompletedRenderStatus"
            // after this key, so on reading back its explicit value wins.
            if (status >= RenderItemUnit::kRenderedOK && status <= RenderItemUnit::kRenderedPartial)
                U(o).completedRenderStatus = status;
            return kCommandOk;
        });
        reg("CompletedRenderStatus", [](CommandIO& s, CommandEnabler& o) {
            char word[1025];
            if (ReadWord(s, word) != kCommandOk) return kCommandFailed;
            U(o).completedRenderStatus = RenderItemUnit::StatusFromWord(word);
            return kCommandOk;
        });
        reg("ProjectPath", [](CommandIO& s, CommandEnabler& o) { return ReadPath(s, U(o).projectPath); });
        reg("OutputPath", [](CommandIO& s, CommandEnabler& o) { return ReadPath(s, U(o).outputPath); });
        reg("OutputType", [](CommandIO& s, CommandEnabler& o) {
            char word[1025];
            if (ReadWord(s, word) != kCommandOk) return kCommandFailed;
            U(o).outputType = RenderItemUnit::TypeFromWord(word);
            return kCommandOk;
        });
        reg("OutputChunk", OutputChunk);
        reg("VariableIndex",
            [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchInt(s, U(o).variableIndex); });
        reg("end", End);
    }
};

RenderItemUnit::RenderItemUnit() {
    // One registration serves all entries: the handlers capture nothing and get the entry to fill
    // as an argument.
    if (ItemCommands().Count() == 0) RenderItemCommands::Register(*this);
}

// Each unit is divided out and reduced by the next larger one, except the hours, which run on past
// 24. For 3723004 ms this gives 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and 4 ms:
// "1:02:03.004".
std::string FormatRenderDuration(uint32_t milliseconds) {
    const uint32_t hours = milliseconds / 3600000u;
    const uint32_t minutes = milliseconds / 60000u % 60u;
    const uint32_t seconds = milliseconds / 1000u % 60u;
    char text[48];
    std::snprintf(text, sizeof text, "%u:%02u:%02u.%03u", hours, minutes, seconds, milliseconds % 1000u);
    return text;
}
