#include "LineEdits.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Texts further apart than this many lines taken away and added are not compared: the
// comparison's memory grows with the square of the count.
static constexpr int kMostEdits = 4000;

// The lines of a text, each with its line break (the last may have none).
static std::vector<std::string_view> SplitLines(const std::string& text) {
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.emplace_back(text.data() + at, next - at);
        at = next;
    }
    return lines;
}

using Codes = std::vector<int>;

// Each line as a number, equal lines by equal numbers across the texts.
class LineCodes {
public:
    Codes Of(const std::vector<std::string_view>& lines) {
        Codes codes;
        codes.reserve(lines.size());
        for (std::string_view line : lines)
            codes.push_back(known.emplace(line, int(known.size())).first->second);
        return codes;
    }

private:
    std::unordered_map<std::string_view, int> known;
};

// The lines two texts share, in order, as (index in a, index in b) pairs, found with the
// fewest lines taken away and added (Myers' comparison). False when that takes more than
// kMostEdits.
static bool CommonLines(const Codes& a, const Codes& b, std::vector<std::pair<int, int>>& out) {
    const int n = int(a.size()), m = int(b.size());
    const int most = std::min(n + m, kMostEdits);
    // furthest[d][k + d]: how far into a the path with d edits reaches on diagonal k = x - y.
    std::vector<std::vector<int>> furthest;
    int found = -1;
    for (int d = 0; d <= most && found < 0; ++d) {
        std::vector<int> row(size_t(2 * d + 1), 0);
        for (int k = -d; k <= d; k += 2) {
            int x = 0;
            if (d > 0) {
                const std::vector<int>& before = furthest[size_t(d - 1)];
                const auto at = [&](int diagonal) { return before[size_t(diagonal + d - 1)]; };
                x = k == -d || (k != d && at(k - 1) < at(k + 1)) ? at(k + 1) : at(k - 1) + 1;
            }
            int y = x - k;
            while (x < n && y < m && a[size_t(x)] == b[size_t(y)]) ++x, ++y;
            row[size_t(k + d)] = x;
            if (x >= n && y >= m) found = d;
        }
        furthest.push_back(std::move(row));
    }
    if (found < 0) return false;
    out.clear();
    int x = n, y = m;
    for (int d = found; d > 0; --d) {
        const std::vector<int>& before = furthest[size_t(d - 1)];
        const auto at = [&](int diagonal) { return before[size_t(diagonal + d - 1)]; };
        const int k = x - y;
        const int previousK = k == -d || (k != d && at(k - 1) < at(k + 1)) ? k + 1 : k - 1;
        const int previousX = at(previousK), previousY = previousX - previousK;
        // The common run after the step, then the step itself.
        const int runStartX = previousK == k + 1 ? previousX : previousX + 1;
        while (x > runStartX) out.emplace_back(--x, --y);
        x = previousX;
        y = previousY;
    }
    while (x > 0 && y > 0) out.emplace_back(--x, --y);
    std::reverse(out.begin(), out.end());
    return true;
}

bool CarryLineEdits(const std::string& file, const std::string& base, const std::string& edited,
                    std::string& out) {
    const std::vector<std::string_view> fileLines = SplitLines(file), baseLines = SplitLines(base),
                                        editedLines = SplitLines(edited);
    LineCodes codes;
    const Codes fileCodes = codes.Of(fileLines), baseCodes = codes.Of(baseLines),
                editedCodes = codes.Of(editedLines);
    std::vector<std::pair<int, int>> inFile, kept;
    if (!CommonLines(baseCodes, fileCodes, inFile) || !CommonLines(baseCodes, editedCodes, kept))
        return false;
    // Where each line of the base stands in the file (-1: not there); the ends stand before
    // the first line and after the last.
    const int baseCount = int(baseLines.size()), fileCount = int(fileLines.size());
    std::vector<int> fileIndex(size_t(baseCount), -1);
    for (const auto& [b, f] : inFile) fileIndex[size_t(b)] = f;
    const auto fileAt = [&](int b) { return b < 0 ? -1 : b >= baseCount ? fileCount : fileIndex[size_t(b)]; };

    // Each edit: base lines (from, to) between two kept lines, replaced by edited lines.
    struct Edit {
        int fileFrom, fileTo;  // the file's lines it replaces
        int editedFrom, editedTo;
    };
    std::vector<Edit> edits;
    kept.emplace_back(baseCount, int(editedLines.size()));
    int lastBase = -1, lastEdited = -1;
    for (const auto& [b, e] : kept) {
        if (b > lastBase + 1 || e > lastEdited + 1) {
            // The edit is placed in the file between the nearest unchanged lines around it
            // that the file holds too. Where those are the lines next to the edit, what the
            // file holds between them becomes the edited lines (where the file had other
            // lines there than the base, the edited text holds both changes). Lines of the
            // base the file lacks may stand between the edit and them (records the file
            // never had): the file then must hold nothing there.
            int from = lastBase, to = b;
            while (from >= 0 && fileAt(from) < 0) --from;
            while (to < baseCount && fileAt(to) < 0) ++to;
            const int before = fileAt(from), after = fileAt(to);
            if ((from != lastBase || to != b) && after != before + 1) return false;
            if (!edits.empty() && before + 1 < edits.back().fileTo) return false;
            edits.push_back({before + 1, after, lastEdited + 1, e});
        }
        lastBase = b;
        lastEdited = e;
    }
    std::string merged;
    merged.reserve(file.size() + edited.size() / 8);
    int next = 0;
    for (const Edit& edit : edits) {
        for (int i = next; i < edit.fileFrom; ++i) merged += fileLines[size_t(i)];
        for (int i = edit.editedFrom; i < edit.editedTo; ++i) merged += editedLines[size_t(i)];
        next = edit.fileTo;
    }
    for (int i = next; i < fileCount; ++i) merged += fileLines[size_t(i)];
    out = std::move(merged);
    return true;
}
