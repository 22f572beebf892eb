/*
 * Keeps each record as a list of text lines, a key with its value tokens, and moves such lists to
 * and from the command stream. One key table per kind drives both directions: its order decides
 * where a line is placed, and its entries decide how tokens are checked on reading and quoted on
 * writing. Reading goes from the kind's command table to the handler of one key, which hands the
 * finished tokens to the record as a line. Passes are child records of the same class, written
 * after the lines and appended again while the block is read. A record starts from its defaults,
 * so a key absent from the input keeps its default line.
 */
#include "anim/AnimRecordText.h"

#include "anim/internal/AnimReading.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

using anim::detail::ReadEndOf;
using anim::detail::ReadWord;

namespace {

/// How a key's values are read and written.
enum class Value { Number, Word, QuotedWord };

// An entry's position matters twice: it is the key's rank when a missing line is inserted, and the
// template index of its read handler. Moving an entry therefore changes the writing order.
struct KeySpec {
    const char* key;
    int count;    ///< values after the key
    // A count of 16 also selects the row-by-row matrix layout on writing.
    Value value;  ///< numbers are checked on reading; words are kept as read
};

// The text is split at blanks, so one default value cannot itself contain a blank.
struct DefaultLine {
    const char* key;
    const char* values;  ///< blank-separated
};

}  // namespace

static constexpr KeySpec kFragmentationKeys[] = {
    {"Enabled", 1, Value::Number},     {"Style", 1, Value::Word},         {"GlobLoc", 1, Value::Word},
    {"ShellSolid", 1, Value::Word},    {"SolidMtlIdx", 1, Value::Number}, {"DivisionType", 1, Value::Word},
    {"TrackFrame", 1, Value::Number},  {"SliceIncrease", 1, Value::Number}, {"CenterOffset", 3, Value::Number},
};

static constexpr KeySpec kChopKeys[] = {
    {"Enabled", 1, Value::Number},           {"NumSlices", 1, Value::Number},
    {"CenterOffset", 3, Value::Number},      {"PositionOffsetStyle", 1, Value::Word},
    {"PositionOffset", 1, Value::Number},    {"PositionOffset2", 1, Value::Number},
    {"PositionOffsetSeed", 1, Value::Number}, {"RotationOffsetStyle", 1, Value::Word},
    {"RotationOffset", 1, Value::Number},    {"RotationOffset2", 1, Value::Number},
    {"RotationOffsetSeed", 1, Value::Number}, {"SliceSkip", 1, Value::Number},
    {"SliceSkipSeed", 1, Value::Number},     {"Direction", 3, Value::Number},
};

// The two target keys have no entry in the defaults, because their presence in a record is itself
// the target flag. Word values in this table are quoted on writing, unlike those of the other two.
static constexpr KeySpec kWarpKeys[] = {
    {"WarpTargetFrame", 1, Value::Number},     {"WarpTargetMatrix", 16, Value::Number},
    {"Style", 1, Value::QuotedWord},           {"Axis", 1, Value::QuotedWord},
    {"Amount", 1, Value::Number},              {"Limits", 1, Value::Number},
    {"Smoothing", 1, Value::Number},           {"WaveLength", 1, Value::Number},
    {"Propagation", 1, Value::Number},         {"Center", 3, Value::Number},
    {"Direction", 1, Value::Number},           {"Rotation", 1, Value::Number},
    {"OverrideWarpUnitValues", 1, Value::Number}, {"GlobLoc", 1, Value::QuotedWord},
    {"WhatToWarp", 1, Value::QuotedWord},      {"UseRippleControls", 1, Value::Number},
    {"NumWaves", 1, Value::Number},            {"FadeWaves", 1, Value::Number},
    {"SpherifyCustomWidth", 1, Value::Number}, {"SpherifyCustomHeight", 1, Value::Number},
};

// Default lines are appended as they stand, without ranking, so these lists must follow the order
// of their key tables.
static constexpr DefaultLine kFragmentationDefaults[] = {
    {"Enabled", "0"},    {"Style", "Linear"},       {"GlobLoc", "Local"},   {"ShellSolid", "Solid"},
    {"SolidMtlIdx", "1"}, {"DivisionType", "Normal"}, {"TrackFrame", "0"}, {"SliceIncrease", "0"},
    {"CenterOffset", "0 0 0"},
};

static constexpr DefaultLine kChopDefaults[] = {
    {"Enabled", "1"},           {"NumSlices", "3"},          {"CenterOffset", "0 0 0"},
    {"PositionOffsetStyle", "None"}, {"PositionOffset", "0"}, {"PositionOffset2", "0.25"},
    {"PositionOffsetSeed", "123"}, {"RotationOffsetStyle", "None"}, {"RotationOffset", "0"},
    {"RotationOffset2", "45"},  {"RotationOffsetSeed", "321"}, {"SliceSkip", "0"},
    {"SliceSkipSeed", "231"},   {"Direction", "0 0 0"},
};

static constexpr DefaultLine kWarpDefaults[] = {
    {"Style", "BendFromCenter"}, {"Axis", "Y"},          {"Amount", "25"},           {"Limits", "300"},
    {"Smoothing", "0"},          {"WaveLength", "100"},   {"Propagation", "0"},       {"Center", "0 0 0"},
    {"Direction", "0"},          {"Rotation", "0"},       {"OverrideWarpUnitValues", "1"}, {"GlobLoc", "Local"},
    {"WhatToWarp", "Geo"},       {"UseRippleControls", "0"}, {"NumWaves", "5"},       {"FadeWaves", "3"},
    {"SpherifyCustomWidth", "800"}, {"SpherifyCustomHeight", "600"},
};

// The terminator is treated like a blank so that the last token is stored before the loop ends.
// Empty tokens are dropped: "0 0 0" gives three values, and doubled blanks add none.
static std::vector<std::string> SplitValues(const char* text) {
    std::vector<std::string> values;
    std::string current;
    for (const char* p = text;; ++p) {
        if (*p == ' ' || *p == '\0') {
            if (!current.empty()) values.push_back(current);
            current.clear();
            if (*p == '\0') break;
        } else {
            current += *p;
        }
    }
    return values;
}

static const KeySpec* KeysOf(AnimRecordText::Kind kind, int& outCount) {
    switch (kind) {
        case AnimRecordText::Kind::Fragmentation:
            outCount = int(std::size(kFragmentationKeys));
            return kFragmentationKeys;
        case AnimRecordText::Kind::Chop:
            outCount = int(std::size(kChopKeys));
            return kChopKeys;
        case AnimRecordText::Kind::Warp:
            break;
    }
    // Warp is handled after the switch, so that every path sets the count and returns a table.
    outCount = int(std::size(kWarpKeys));
    return kWarpKeys;
}

// Null means the key is not in the kind's table; WriteBody then writes its values unquoted on one
// line.
static const KeySpec* FindSpec(AnimRecordText::Kind kind, const std::string& key) {
    int count = 0;
    const KeySpec* keys = KeysOf(kind, count);
    for (int i = 0; i < count; ++i)
        if (key == keys[i].key) return &keys[i];
    return nullptr;
}

// The position of a key in its record's writing order (unknown keys last).
static int KeyRank(AnimRecordText::Kind kind, const std::string& key) {
    int count = 0;
    const KeySpec* keys = KeysOf(kind, count);
    for (int i = 0; i < count; ++i)
        if (key == keys[i].key) return i;
    return count;
}

// Building a fracture record builds its passes through this same constructor. The recursion ends
// there, since a Chop record gets no children.
AnimRecordText::AnimRecordText(Kind kind) : kind(kind) { SetDefaults(); }

AnimRecordText::AnimRecordText(const AnimRecordText& other) : CommandEnabler(other), kind(other.kind) {
    *this = other;
}

// Makes a deep copy: each pass is cloned, so the two records share nothing and can be edited
// apart. The kind is taken over too. The self check is needed because clearing the passes would
// otherwise empty the source before it is copied.
AnimRecordText& AnimRecordText::operator=(const AnimRecordText& other) {
    if (this == &other) return *this;
    kind = other.kind;
    lines = other.lines;
    children.clear();
    for (const auto& child : other.children) children.push_back(std::make_unique<AnimRecordText>(*child));
    return *this;
}

AnimRecordText::~AnimRecordText() = default;

// EndCommand passes this name on when it reads the end of a block, and BeginPassCommand expects
// the Chop name as its literal, so the two spellings must stay equal.
const char* AnimRecordText::ClassName() const {
    switch (kind) {
        case Kind::Fragmentation: return "FragmentationParams";
        case Kind::Chop: return "ChopParams";
        case Kind::Warp: break;
    }
    return "WarpInstance";
}

// A fresh fracture record ends up with 9 lines and three passes whose Direction values are 0 0 0,
// 0 0 90 and 0 90 0. Earlier passes are destroyed, so references to them end here.
void AnimRecordText::SetDefaults() {
    lines.clear();
    children.clear();
    const DefaultLine* defaults = kWarpDefaults;
    size_t count = std::size(kWarpDefaults);
    if (kind == Kind::Fragmentation) {
        defaults = kFragmentationDefaults;
        count = std::size(kFragmentationDefaults);
    } else if (kind == Kind::Chop) {
        defaults = kChopDefaults;
        count = std::size(kChopDefaults);
    }
    for (size_t i = 0; i < count; ++i) lines.push_back(Line{defaults[i].key, SplitValues(defaults[i].values)});
    if (kind == Kind::Fragmentation) {
        // Three passes: the second turned about z, the third about y and switched off.
        AppendChild();
        AppendChild().SetLine("Direction", {"0", "0", "90"});
        AnimRecordText& third = AppendChild();
        third.SetLine("Enabled", {"0"});
        third.SetLine("Direction", {"0", "90", "0"});
    }
}

// Passes live on the heap behind unique pointers, so the returned reference stays valid when more
// passes are appended. It ends when the list is cleared, reset or assigned over.
AnimRecordText& AnimRecordText::AppendChild() {
    children.push_back(std::make_unique<AnimRecordText>(Kind::Chop));
    return *children.back();
}

// The pointer leads into the line list and must not be kept across a call that inserts or removes
// lines.
const AnimRecordText::Line* AnimRecordText::FindLine(const char* key) const {
    for (const Line& line : lines)
        if (line.key == key) return &line;
    return nullptr;
}

std::string AnimRecordText::Value(const char* key, int index) const {
    const Line* line = FindLine(key);
    if (line == nullptr || index < 0 || index >= int(line->values.size())) return {};
    return line->values[size_t(index)];
}

// The text is compared as a number, so "0.0" counts as off and "2" as on. A missing line or a word
// that is no number gives false, as does a warp record with its default lines, which has no such
// key.
bool AnimRecordText::IsEnabled() const {
    const std::string value = Value("Enabled");
    return !value.empty() && std::strtod(value.c_str(), nullptr) != 0.0;
}

// An existing line is replaced in place and keeps its position. The number of values is not
// compared with the key table, so callers must pass as many as the key takes.
void AnimRecordText::SetLine(const char* key, std::vector<std::string> values) {
    for (Line& line : lines)
        if (line.key == key) {
            line.values = std::move(values);
            return;
        }
    // A key the record lacks goes to its place in the writing order.
    const int rank = KeyRank(kind, key);
    // Takes the spot before the first line of higher rank. In a default warp record the first line
    // is Style, rank 2, so WarpTargetFrame, rank 0, goes in front of it and WarpTargetMatrix, rank
    // 1, lands between them. An unknown key passes every line and goes last.
    auto position = lines.begin();
    while (position != lines.end() && KeyRank(kind, position->key) <= rank) ++position;
    lines.insert(position, Line{key, std::move(values)});
}

// A key missing from the other record leaves this record's line untouched rather than removing it.
void AnimRecordText::CopyKeys(const AnimRecordText& other, const char* const* keys, int count) {
    for (int i = 0; i < count; ++i)
        if (const Line* line = other.FindLine(keys[i]); line != nullptr) SetLine(keys[i], line->values);
}

// Compares text, not numbers: "0" and "0.0" differ, and so does another line order. The sizes are
// compared first so that the loops can index both records with one counter.
bool AnimRecordText::SameText(const AnimRecordText& other) const {
    if (kind != other.kind || children.size() != other.children.size() || lines.size() != other.lines.size())
        return false;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].key != other.lines[i].key || lines[i].values != other.lines[i].values) return false;
    for (size_t i = 0; i < children.size(); ++i)
        if (!children[i]->SameText(*other.children[i])) return false;
    return true;
}

bool AnimRecordText::HasWarpTarget() const { return FindLine("WarpTargetFrame") != nullptr; }

// Switching on adds only what is missing, so a frame or matrix already present is kept; the fresh
// values are frame 0 and the identity matrix. Switching off removes both lines, and their values
// are lost. Other kinds ignore the call.
void AnimRecordText::SetWarpTarget(bool on) {
    if (kind != Kind::Warp) return;
    if (!on) {
        std::erase_if(lines, [](const Line& line) {
            return line.key == "WarpTargetFrame" || line.key == "WarpTargetMatrix";
        });
        return;
    }
    if (FindLine("WarpTargetFrame") == nullptr) SetLine("WarpTargetFrame", {"0"});
    if (FindLine("WarpTargetMatrix") == nullptr)
        SetLine("WarpTargetMatrix", SplitValues("1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"));
}

// Writing goes on after a failed line, and the failures are gathered into one result of 0 or -1.
// The passes follow the record's own lines, which puts Style ahead of them; the reader needs that
// order because Style empties the pass list.
int AnimRecordText::WriteBody(CommandIO& stream) {
    int failed = 0;
    for (const Line& line : lines) {
        const KeySpec* spec = FindSpec(kind, line.key);
        if (spec != nullptr && spec->count == 16) {
            // The matrix: its key on a line, then one line per row.
            failed |= stream.PrintLine("%s\n", line.key.c_str());
            // Row 1 takes values 4 to 7, so the identity matrix gives a tab followed by " 0 1 0
            // 0". The size check in the inner loop lets a short value list end early instead of
            // being read past its end.
            for (size_t row = 0; row < 4; ++row) {
                std::string text = "\t";
                for (size_t column = 0; column < 4 && row * 4 + column < line.values.size(); ++column)
                    text += " " + line.values[row * 4 + column];
                failed |= stream.PrintLine("%s\n", text.c_str());
            }
            continue;
        }
        std::string text = line.key;
        const bool quoted = spec != nullptr && spec->value == Value::QuotedWord;
        for (const std::string& value : line.values) text += quoted ? " \"" + value + "\"" : " " + value;
        failed |= stream.PrintLine("%s\n", text.c_str());
    }
    for (const auto& child : children)
        if (child->WriteBlock(stream) != 0) failed = 1;
    return failed != 0 ? -1 : 0;
}

// Reading: one handler per key of each record, made from the key's position in its table.

// A token kept as a value: quotes, blanks and control bytes could not be written back.
static std::string CleanWord(const char* token) {
    // At most 63 bytes are kept, and each unsuitable byte becomes one underscore, so a "b" turns
    // into a__b_.
    std::string word;
    for (const char* p = token; *p != '\0' && word.size() < 63; ++p) {
        // Without the unsigned cast, bytes from 128 up could be negative on platforms with signed
        // char and would be replaced as if they were control bytes.
        const auto c = static_cast<unsigned char>(*p);
        word += (c <= 32 || c == '"' || c == 127) ? '_' : char(c);
    }
    return word;
}

// The whole token must be consumed, so "12x" is refused, and so is "1e999", which overflows.
// strtod does not clear errno on success, hence the reset beforehand.
static bool IsNumberToken(const char* token) {
    if (token[0] == '\0') return false;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(token, &end);
    return end != token && *end == '\0' && errno != ERANGE && !anim::detail::IsBadNumber(value);
}

// Collects all tokens before touching the record, so a missing or malformed value fails the
// command and leaves the old line as it was. Numbers are checked but stored as the original token,
// so "0.250" is written back as "0.250". Clearing the passes at Style matters for the count:
// without it, a block with two passes would end up with five.
template <AnimRecordText::Kind K, int Index>
static int KeyCommand(CommandIO& stream, CommandEnabler& object) {
    int count = 0;
    const KeySpec& spec = KeysOf(K, count)[Index];
    std::vector<std::string> values;
    for (int i = 0; i < spec.count; ++i) {
        char token[CommandIO::kTokenSize];
        if (!ReadWord(stream, token, sizeof token)) return kCommandFailed;
        if (spec.value == Value::Number && !IsNumberToken(token)) return kCommandFailed;
        values.push_back(spec.value == Value::Number ? std::string(token) : CleanWord(token));
    }
    auto& record = static_cast<AnimRecordText&>(object);
    // Reading a style starts the pass list afresh: the passes that follow replace the defaults.
    if (K == AnimRecordText::Kind::Fragmentation && std::strcmp(spec.key, "Style") == 0) record.ClearChildren();
    record.SetLine(spec.key, std::move(values));
    return kCommandOk;
}

// The handlers are plain functions without state, so the key's index is compiled into each one as
// a template argument. They are stored as untyped pointers and must keep exactly the signature of
// KeyCommand.
template <AnimRecordText::Kind K, int... I>
static void RegisterKeys(NameTable& table, std::integer_sequence<int, I...>) {
    int count = 0;
    const KeySpec* keys = KeysOf(K, count);
    ((table.Intern(keys[I].key, reinterpret_cast<void*>(&KeyCommand<K, I>))), ...);
}

static int EndCommand(CommandIO& stream, CommandEnabler& object) { return ReadEndOf(stream, object.ClassName()); }

// The appended pass starts with the Chop defaults, so keys its block omits keep them. It is then
// pushed on the stream as the object to be read. A block of another name fails before anything is
// appended.
static int BeginPassCommand(CommandIO& stream, CommandEnabler& object) {
    char token[CommandIO::kTokenSize];
    if (!ReadWord(stream, token, sizeof token) || std::strcmp(token, "ChopParams") != 0) return kCommandFailed;
    stream.PushObject(&static_cast<AnimRecordText&>(object).AppendChild());
    return kCommandOk;
}

// Every instantiation owns one static table, filled on the first call and shared by the records of
// that kind. The begin flag therefore counts only on that first call.
template <AnimRecordText::Kind K, size_t N>
static NameTable& BuildTable(bool withBegin) {
    static NameTable table(NameTable::kDefaultBuckets);
    static bool built = false;
    if (!built) {
        built = true;
        RegisterKeys<K>(table, std::make_integer_sequence<int, int(N)>());
        table.Intern("end", reinterpret_cast<void*>(&EndCommand));
        if (withBegin) table.Intern("begin", reinterpret_cast<void*>(&BeginPassCommand));
    }
    return table;
}

// The handlers take the kind from their template argument, not from the record, so the table
// returned must match the record's kind. Only a fracture record accepts "begin", so passes cannot
// contain passes.
NameTable* AnimRecordText::CommandTable() const {
    switch (kind) {
        case Kind::Fragmentation:
            return &BuildTable<Kind::Fragmentation, std::size(kFragmentationKeys)>(true);
        case Kind::Chop: return &BuildTable<Kind::Chop, std::size(kChopKeys)>(false);
        case Kind::Warp: break;
    }
    return &BuildTable<Kind::Warp, std::size(kWarpKeys)>(false);
}
