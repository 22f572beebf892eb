/*
 * Sets up, stores and reads back the settings that the slicer works from: a recipe and its list of
 * cutting passes. Writing prints one keyword line per value and nests each pass as a block;
 * reading goes through handlers registered by keyword, which turn a line into a field, with most
 * integers clamped and unknown words replaced by a default. The constructors fill the keyword
 * tables, so the first object of a class makes its keywords known. The pass list may be short
 * while a record is being read; it is filled up to three at the record's end, and the slicer does
 * the same before it cuts.
 */
#include "effects/FragmentationParams.h"

#include "effects/internal/EffectReading.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using effects::detail::FindWord;
using effects::detail::IdentityMatrix;
using effects::detail::ReadEnd;
using effects::detail::ReadToken;
using effects::detail::WordOf;

// The position of a word plus one is the stored constant, so the order here has to match the
// kOffset, style and division constants: "Random" at index 2 is kOffsetRandom, 3.
static constexpr const char* kOffsetWords[] = {"None", "Constant", "Random", "Alternating"};
static constexpr const char* kStyleWords[] = {"Linear", "Radial", "Random"};
static constexpr const char* kDivisionWords[] = {"Normal", "Brick", "Recursive"};

// ---- ChopParams ---------------------------------------------------------------------------

static NameTable& ChopCommands() {
    // One table for all objects of the class, built on first use, so it exists even when an object
    // is constructed during static initialization.
    static NameTable table(97);
    return table;
}

ChopParams::ChopParams() : orientation(IdentityMatrix()), inverseOrientation(IdentityMatrix()) { RegisterCommands(); }

ChopParams::ChopParams(const ChopParams& other) = default;
ChopParams& ChopParams::operator=(const ChopParams& other) = default;

NameTable* ChopParams::CommandTable() const { return &ChopCommands(); }

int ChopParams::WriteBody(CommandIO& stream) {
    // Failures are gathered and the remaining lines are still written; one failed line is enough
    // for kCommandFailed. The "%g" format keeps six significant digits, so a value such as
    // 0.12345678 is read back as 0.123457.
    int failed = 0;
    auto offsetWord = [](int32_t value) { return WordOf(value, 1, kOffsetWords, int(std::size(kOffsetWords)), "None"); };
    failed |= stream.PrintLine("Enabled %d\n", enabled ? 1 : 0);
    failed |= stream.PrintLine("NumSlices %d\n", numSlices);
    failed |= stream.PrintLine("CenterOffset %g %g %g\n", centerOffset.x, centerOffset.y, centerOffset.z);
    failed |= stream.PrintLine("PositionOffsetStyle %s\n", offsetWord(positionOffsetStyle));
    failed |= stream.PrintLine("PositionOffset %g\n", positionOffset);
    failed |= stream.PrintLine("PositionOffset2 %g\n", positionOffset2);
    failed |= stream.PrintLine("PositionOffsetSeed %lu\n", static_cast<unsigned long>(positionOffsetSeed));
    failed |= stream.PrintLine("RotationOffsetStyle %s\n", offsetWord(rotationOffsetStyle));
    failed |= stream.PrintLine("RotationOffset %g\n", rotationOffset);
    failed |= stream.PrintLine("RotationOffset2 %g\n", rotationOffset2);
    failed |= stream.PrintLine("RotationOffsetSeed %lu\n", static_cast<unsigned long>(rotationOffsetSeed));
    failed |= stream.PrintLine("SliceSkip %g\n", sliceSkip);
    failed |= stream.PrintLine("SliceSkipSeed %lu\n", static_cast<unsigned long>(sliceSkipSeed));
    failed |= stream.PrintLine("Direction %g %g %g\n", direction.x, direction.y, direction.z);
    return failed != 0 ? kCommandFailed : kCommandOk;
}

// Handlers shared by both records, by field type.
template <class Record>
struct RecordFields {
    // The cast is unchecked: a handler may only be registered for the class it was instantiated
    // with.
    static Record& Of(CommandEnabler& object) { return static_cast<Record&>(object); }

    template <bool Record::*Field>
    static int Flag(CommandIO& stream, CommandEnabler& object) {
        // Read into a local first, so a failed read leaves the field at its former value. Number
        // and Seed differ here: they hand the field itself to the stream.
        int value = 0;
        if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
        Of(object).*Field = value != 0;
        return kCommandOk;
    }
    // An integer kept within lo..hi.
    template <int32_t Record::*Field, int32_t Lo, int32_t Hi>
    static int Bounded(CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
        // Values out of range are pulled to the nearest bound and not reported: "NumSlices 500"
        // gives 64 and "NumSlices -4" gives 0.
        Of(object).*Field = std::clamp(int32_t(value), Lo, Hi);
        return kCommandOk;
    }
    template <double Record::*Field>
    static int Number(CommandIO& stream, CommandEnabler& object) {
        return stream.ReadDouble(&(Of(object).*Field));
    }
    template <uint32_t Record::*Field>
    static int Seed(CommandIO& stream, CommandEnabler& object) {
        return stream.ReadUnsignedLong(&(Of(object).*Field));
    }
    template <Point3 Record::*Field>
    static int Point(CommandIO& stream, CommandEnabler& object) {
        double xyz[3];
        if (stream.ReadPoint3(xyz) != kCommandOk) return kCommandFailed;
        Of(object).*Field = Point3{xyz[0], xyz[1], xyz[2]};
        return kCommandOk;
    }
    // A word of a 1-based enumeration; any other word gives Otherwise.
    template <int32_t Record::*Field, const char* const* Words, int N, int32_t Otherwise>
    static int Word(CommandIO& stream, CommandEnabler& object) {
        char word[256];
        if (!ReadToken(stream, word, sizeof word)) return kCommandFailed;
        const int index = FindWord(word, Words, N);
        // "Brick" is found at index 1 and stored as 2. An unknown word is not an error; only a
        // token that cannot be read is.
        Of(object).*Field = index < 0 ? Otherwise : index + 1;
        return kCommandOk;
    }
};

void ChopParams::RegisterCommands() {
    // The table is shared by the whole class, so the keywords are entered once, by the first
    // object constructed.
    static bool registered = false;
    if (registered) return;
    registered = true;
    using R = RecordFields<ChopParams>;
    constexpr int kOffsets = int(std::size(kOffsetWords));
    RegisterCommand("Enabled", &R::Flag<&ChopParams::enabled>);
    RegisterCommand("NumSlices", &R::Bounded<&ChopParams::numSlices, 0, kMaxSlices>);
    RegisterCommand("CenterOffset", &R::Point<&ChopParams::centerOffset>);
    RegisterCommand("PositionOffsetStyle", &R::Word<&ChopParams::positionOffsetStyle, kOffsetWords, kOffsets, 1>);
    RegisterCommand("PositionOffset", &R::Number<&ChopParams::positionOffset>);
    RegisterCommand("PositionOffset2", &R::Number<&ChopParams::positionOffset2>);
    RegisterCommand("PositionOffsetSeed", &R::Seed<&ChopParams::positionOffsetSeed>);
    RegisterCommand("RotationOffsetStyle", &R::Word<&ChopParams::rotationOffsetStyle, kOffsetWords, kOffsets, 1>);
    RegisterCommand("RotationOffset", &R::Number<&ChopParams::rotationOffset>);
    RegisterCommand("RotationOffset2", &R::Number<&ChopParams::rotationOffset2>);
    RegisterCommand("RotationOffsetSeed", &R::Seed<&ChopParams::rotationOffsetSeed>);
    RegisterCommand("SliceSkip", &R::Number<&ChopParams::sliceSkip>);
    RegisterCommand("SliceSkipSeed", &R::Seed<&ChopParams::sliceSkipSeed>);
    RegisterCommand("Direction", &R::Point<&ChopParams::direction>);
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler&) { return ReadEnd(stream, "ChopParams"); });
}

// ---- FragmentationParams -------------------------------------------------------------------

static NameTable& FragmentationCommands() {
    static NameTable table(97);
    return table;
}

FragmentationParams::FragmentationParams()
    : objectMatrix(IdentityMatrix()), inverseObjectMatrix(IdentityMatrix()) {
    RegisterCommands();
    CompletePasses();
}

NameTable* FragmentationParams::CommandTable() const { return &FragmentationCommands(); }

ChopParams FragmentationParams::DefaultPass(int i) {
    // Starts from the ChopParams defaults, enabled with 3 slices. With passes 0 and 1 on and no
    // increase, a linear fracture makes up to 4 x 4 = 16 pieces.
    ChopParams pass;
    if (i == 1) pass.direction = Point3{0.0, 0.0, 90.0};
    if (i == 2) {
        pass.direction = Point3{0.0, 90.0, 0.0};
        pass.enabled = false;
    }
    return pass;
}

// The list size serves as the index, so each missing pass gets the default of its own position: a
// list of one is followed by defaults 1 and 2. Existing passes are kept, and a list of three or
// more is left alone.
void FragmentationParams::CompletePasses() {
    while (passes.size() < size_t(kPassCount)) passes.push_back(DefaultPass(int(passes.size())));
}

const ChopParams& FragmentationParams::Pass(int i) const {
    static const ChopParams defaults[kPassCount] = {DefaultPass(0), DefaultPass(1), DefaultPass(2)};
    // An index out of range is clamped, so 5 gives pass 2 and -1 gives pass 0. A reference into
    // passes holds only until the list is changed.
    i = std::clamp(i, 0, kPassCount - 1);
    return size_t(i) < passes.size() ? passes[size_t(i)] : defaults[i];
}

bool FragmentationParams::IsActive() const {
    if (!enabled) return false;
    // Looks at the stored slice number only. A recipe of 3 slices with an increase of -3 counts as
    // active, although the slicer then leaves a linear piece whole.
    for (int i = 0; i < kPassCount; ++i)
        if (Pass(i).enabled && Pass(i).numSlices > 0) return true;
    return false;
}

void FragmentationParams::SetObjectMatrix(const Matrix4& matrix) {
    // Both matrices have to change together: with global placement the slicer uses the inverse to
    // bring its planes into the object's space.
    objectMatrix = matrix;
    inverseObjectMatrix.AssignInverse(matrix);
}

int FragmentationParams::WriteBody(CommandIO& stream) {
    int failed = 0;
    failed |= stream.PrintLine("Enabled %d\n", enabled ? 1 : 0);
    // Has to come before the pass blocks: reading a style empties the pass list, so passes placed
    // ahead of it would be lost.
    failed |= stream.PrintLine("Style %s\n", WordOf(style, 1, kStyleWords, int(std::size(kStyleWords)), "Linear"));
    failed |= stream.PrintLine("GlobLoc %s\n", globLoc == kGlobal ? "Global" : "Local");
    failed |= stream.PrintLine("ShellSolid %s\n", shellSolid == kSolid ? "Solid" : "Shell");
    failed |= stream.PrintLine("SolidMtlIdx %d\n", solidMtlIdx);
    failed |= stream.PrintLine("DivisionType %s\n",
                               WordOf(divisionType, 1, kDivisionWords, int(std::size(kDivisionWords)), "Normal"));
    failed |= stream.PrintLine("TrackFrame %g\n", trackFrame);
    failed |= stream.PrintLine("SliceIncrease %d\n", sliceIncrease);
    failed |= stream.PrintLine("CenterOffset %g %g %g\n", centerOffset.x, centerOffset.y, centerOffset.z);
    for (int i = 0; i < kPassCount; ++i) {
        // A copy, because Pass returns a const reference while WriteBlock is called on a
        // modifiable object. A short list is written with the defaults in the gaps, so a record
        // holds three blocks.
        ChopParams pass = Pass(i);
        if (pass.WriteBlock(stream) != kCommandOk) failed = 1;
    }
    return failed != 0 ? kCommandFailed : kCommandOk;
}

struct FragmentationReading {
    static FragmentationParams& Of(CommandEnabler& object) { return static_cast<FragmentationParams&>(object); }

    // A style starts the pass list afresh: the "ChopParams" blocks that follow replace the
    // defaults.
    static int Style(CommandIO& stream, CommandEnabler& object) {
        char word[256];
        if (!ReadToken(stream, word, sizeof word)) return kCommandFailed;
        const int index = FindWord(word, kStyleWords, int(std::size(kStyleWords)));
        Of(object).style = index < 0 ? FragmentationParams::kLinear : index + 1;
        // Happens for an unknown style word too. Without a "Style" line the three passes from the
        // constructor remain, the list counts as full, and the blocks that follow are dropped.
        Of(object).passes.clear();
        return kCommandOk;
    }
    static int Begin(CommandIO& stream, CommandEnabler& object) {
        char word[256];
        if (!ReadToken(stream, word, sizeof word) || std::strcmp(word, "ChopParams") != 0) return kCommandFailed;
        FragmentationParams& record = Of(object);
        // Only three passes are ever used; further blocks are read and dropped.
        if (record.passes.size() >= size_t(FragmentationParams::kPassCount)) {
            // Reset so that nothing from an earlier surplus block remains. It is a member because
            // the stream goes on using the pointer after this handler returns.
            record.extraPass = ChopParams();
            stream.PushObject(&record.extraPass);
            return kCommandOk;
        }
        // The new pass has plain ChopParams values, not those of DefaultPass, so a second block
        // without a "Direction" line is not turned by 90 degrees. The stream fills the pass
        // through this pointer, so the list must not grow or be cleared until the block has ended.
        record.passes.emplace_back();
        stream.PushObject(&record.passes.back());
        return kCommandOk;
    }
    // A record that carried fewer than three passes gets the default ones for the rest.
    static int End(CommandIO& stream, CommandEnabler& object) {
        const int result = ReadEnd(stream, "FragmentationParams");
        if (result == kCommandOk) Of(object).CompletePasses();
        return result;
    }
};

void FragmentationParams::RegisterCommands() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    using R = RecordFields<FragmentationParams>;
    using F = FragmentationReading;
    RegisterCommand("Enabled", &R::Flag<&FragmentationParams::enabled>);
    RegisterCommand("Style", &F::Style);
    static constexpr const char* kGlobLocWords[] = {"Local", "Global"};
    // One word is enough: "Shell" at index 0 gives kShell, and any other word falls back to
    // kSolid.
    static constexpr const char* kShellWords[] = {"Shell"};
    RegisterCommand("GlobLoc", &R::Word<&FragmentationParams::globLoc, kGlobLocWords, 2, kLocal>);
    RegisterCommand("ShellSolid", &R::Word<&FragmentationParams::shellSolid, kShellWords, 1, kSolid>);
    // The bounds span the whole type, so a slot number is stored as read.
    RegisterCommand("SolidMtlIdx", &R::Bounded<&FragmentationParams::solidMtlIdx, INT32_MIN, INT32_MAX>);
    RegisterCommand("DivisionType", &R::Word<&FragmentationParams::divisionType, kDivisionWords,
                                             int(std::size(kDivisionWords)), kDivisionNormal>);
    RegisterCommand("TrackFrame", &R::Number<&FragmentationParams::trackFrame>);
    RegisterCommand("SliceIncrease",
                    &R::Bounded<&FragmentationParams::sliceIncrease, -kMaxSliceIncrease, kMaxSliceIncrease>);
    RegisterCommand("CenterOffset", &R::Point<&FragmentationParams::centerOffset>);
    RegisterCommand("begin", &F::Begin);
    RegisterCommand("end", &F::End);
}
