#include "scene/BuiltinBevelScene.h"

#include "scene/MemberRegistry.h"
#include "scene/SceneX.h"
#include "scene/internal/BuiltinSceneText.h"

#include "foundation/CommandIO.h"
#include "foundation/StringsIO.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

// Owned here; a raw pointer so that nothing runs at program exit, when the command
// tables the members' destructors may touch can already be gone.
static SceneX* gBuiltinScene = nullptr;
static std::vector<BuiltinBevelScene::SkippedBlock> gSkippedBlocks;
// The profiles read from the library table. Later tables add profiles of their own (the
// default style's), which are no library entries.
static int32_t gLibraryCount = 0;

SceneX* BuiltinBevelScene::Scene() { return gBuiltinScene; }

void BuiltinBevelScene::Free() {
    delete gBuiltinScene;
    gBuiltinScene = nullptr;
    gLibraryCount = 0;
}

int32_t BuiltinBevelScene::Count() {
    return gBuiltinScene != nullptr ? std::min(gBuiltinScene->ProfileCount(), gLibraryCount) : 0;
}

const char* BuiltinBevelScene::NameAt(int32_t index) {
    const SceneMember* profile = BuiltinBevelMember(index);
    return profile != nullptr ? profile->GetName() : nullptr;
}

const std::vector<BuiltinBevelScene::SkippedBlock>& BuiltinBevelScene::SkippedBlocks() {
    return gSkippedBlocks;
}

SceneMember* BuiltinBevelMember(int32_t index) {
    if (gBuiltinScene == nullptr || index < 0 || index >= BuiltinBevelScene::Count()) return nullptr;
    return gBuiltinScene->MemberAt(kKindProfile, index);
}

SceneMember* FindBuiltinObjectMember(const char* name) {
    if (gBuiltinScene == nullptr || name == nullptr) return nullptr;
    return gBuiltinScene->FindMemberOfKind(kKindObject, name);
}

// ---- Reading the tables ---------------------------------------------------------------

static std::string_view TrimmedLine(const char* line) {
    std::string_view text(line);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The word after "begin" (up to the next blank), or empty when the line opens no block.
static std::string_view BeginClass(std::string_view line) {
    constexpr std::string_view kBegin = "begin ";
    if (line.substr(0, kBegin.size()) != kBegin) return {};
    std::string_view rest = line.substr(kBegin.size());
    return rest.substr(0, rest.find(' '));
}

static bool IsEndLine(std::string_view line) { return line == "end" || line.substr(0, 4) == "end "; }

// The value of a "name" line, without its quotes.
static std::string NameValue(std::string_view line) {
    std::string_view value = line.substr(4);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

namespace {
/// The lines of one top-level block of a table, with its class and name.
struct TableBlock {
    std::vector<const char*> lines;  ///< ended by a null entry, as StringsIO reads them
    std::string className;
    std::string name;
};
}  // namespace

// Cuts a table into its top-level blocks. A block runs from its "begin" line to the "end"
// line that closes it; a block that is never closed takes the rest of the table.
static std::vector<TableBlock> SplitIntoBlocks(const char* const* table) {
    std::vector<TableBlock> blocks;
    int depth = 0;
    for (const char* const* line = table; *line != nullptr && **line != '\0'; ++line) {
        const std::string_view text = TrimmedLine(*line);
        if (depth == 0) blocks.emplace_back();
        TableBlock& block = blocks.back();
        block.lines.push_back(*line);
        if (std::string_view cls = BeginClass(text); !cls.empty()) {
            if (depth == 0) block.className = std::string(cls);
            ++depth;
        } else if (IsEndLine(text)) {
            if (depth > 0) --depth;
        } else if (depth == 1 && text.substr(0, 5) == "name ") {
            block.name = NameValue(text);
        }
    }
    for (TableBlock& block : blocks) block.lines.push_back(nullptr);
    return blocks;
}

// Reads one block into the scene; false when a command fails or the block leaves an
// object open.
static bool ReadBlock(StringsIO& stream, const TableBlock& block) {
    if (stream.SetStrings(block.lines.data(), 0) != 0) return false;
    while (stream.HasInput()) {
        if (stream.ProcessNextCommand() != kCommandOk) return false;
    }
    return stream.StackDepth() == 1;
}

// One warning line per class passed over, with the number of its blocks.
static void WarnSkipped(size_t firstSkipped) {
    std::vector<std::pair<std::string_view, int>> perClass;
    for (size_t i = firstSkipped; i < gSkippedBlocks.size(); ++i) {
        const std::string& cls = gSkippedBlocks[i].className;
        auto found = std::find_if(perClass.begin(), perClass.end(),
                                  [&](const auto& entry) { return entry.first == cls; });
        if (found == perClass.end())
            perClass.emplace_back(cls, 1);
        else
            ++found->second;
    }
    for (const auto& [cls, count] : perClass) {
        std::fprintf(stderr, "Built-in scene: %d block(s) of class <<%.*s>> skipped: class not available.\n",
                     count, int(cls.size()), cls.data());
    }
}

static bool ReadTable(SceneX& scene, const char* const* table) {
    if (table == nullptr || table[0] == nullptr || table[0][0] == '\0') return false;
    StringsIO stream(&scene);
    const size_t firstSkipped = gSkippedBlocks.size();
    for (const TableBlock& block : SplitIntoBlocks(table)) {
        if (block.className.empty() || scene::FindMemberClass(block.className.c_str()) == nullptr) {
            // The text is data for classes that may come later: without them the block
            // is passed over and the rest of the library is still usable.
            gSkippedBlocks.push_back({block.className, block.name});
            continue;
        }
        if (!ReadBlock(stream, block)) return false;
    }
    WarnSkipped(firstSkipped);
    return true;
}

int BuildBuiltinBevelScene() {
    if (gBuiltinScene != nullptr) return -1;
    // The global is set before reading: a library profile of the last table copies its
    // outline from the entries read before it.
    gBuiltinScene = new SceneX();
    gSkippedBlocks.clear();
    try {
        for (int32_t i = 0; i < scene::detail::kBuiltinSceneTableCount; ++i) {
            if (!ReadTable(*gBuiltinScene, scene::detail::BuiltinSceneTable(i))) {
                BuiltinBevelScene::Free();
                return -1;
            }
            if (i == 0) gLibraryCount = gBuiltinScene->ProfileCount();
        }
    } catch (...) {
        BuiltinBevelScene::Free();
        throw;
    }
    return 0;
}
