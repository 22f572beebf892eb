/*
 * Turns a gradient effect's settings into text lines and back, and copies and compares whole
 * units. Enumerated settings are held as numbers counted from 1 and stored as words, through
 * tables that must keep the order of the enums. Writing prints one line per setting, with the
 * gradient as a nested block. Reading goes through a command table that all units share: the
 * handler registered for a word receives the stream and the unit and sets the matching field. The
 * first unit constructed fills that table. A new setting needs its line in the writer, its
 * registration and its place in the comparison.
 */
#include "effects/GradientUnit.h"

#include "effects/internal/EffectReading.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <cstdio>
#include <cstring>
#include <iterator>

using effects::detail::FindWord;
using effects::detail::ReadEnd;
using effects::detail::ReadToken;
using effects::detail::WordOf;

// In each of these tables a word's index is its enum value less one: "Alpha" stands at index 1 and
// kTargetAlpha is 2. Stored units contain the words themselves, so a changed spelling makes older
// text fall back to the default word's value.
static constexpr const char* kTargetTypeWords[] = {"None",   "Alpha",       "Brightness", "BrightnessAlpha",
                                                   "Circle", "CircleAlpha", "Square",     "SquareAlpha"};
static constexpr const char* kTargetProcessingWords[] = {"None", "Invert", "EdgesOnly", "InnerGlow", "OuterGlow"};
static constexpr const char* kTransferModeWords[] = {"Normal", "Screen",     "Multiply",   "Overlay",
                                                     "Add",    "MagicGlue1", "MagicGlue2", "MagicGlue3"};
static constexpr const char* kOuterEdgesWords[] = {"Repeat", "Mirror", "Clamp", "None"};

// Gives the word for a value counted from 1; N comes from the array, so a longer table needs no
// other change. The fallback is a value too, not an index, and must lie in 1..N: for target types
// it is kTargetAlpha = 2, so a stray value of 9 gives words[1], "Alpha".
template <size_t N>
static const char* NameOf(int32_t value, const char* const (&words)[N], int32_t fallback) {
    return WordOf(value, 1, words, int(N), words[fallback - 1]);
}

template <size_t N>
static int32_t ValueOf(const char* word, const char* const (&words)[N], int32_t fallback) {
    // FindWord gives an index from 0, or a negative number for a word that is not in the table.
    // "Square" is found at index 6 and becomes kTargetSquare = 7.
    const int index = FindWord(word, words, int(N));
    return index < 0 ? fallback : index + 1;
}

const char* TargetTypeName(int32_t value) { return NameOf(value, kTargetTypeWords, GradientUnit::kTargetAlpha); }
int32_t TargetTypeFromName(const char* word) { return ValueOf(word, kTargetTypeWords, GradientUnit::kTargetAlpha); }
const char* TargetProcessingName(int32_t value) {
    return NameOf(value, kTargetProcessingWords, GradientUnit::kProcessNone);
}
int32_t TargetProcessingFromName(const char* word) {
    return ValueOf(word, kTargetProcessingWords, GradientUnit::kProcessNone);
}
const char* TransferModeName(int32_t value) { return NameOf(value, kTransferModeWords, GradientUnit::kTransferNormal); }
int32_t TransferModeFromName(const char* word) {
    return ValueOf(word, kTransferModeWords, GradientUnit::kTransferNormal);
}

// The table is built on the first call, so a unit constructed during static initialisation already
// finds it ready.
static NameTable& GradientUnitCommands() {
    static NameTable table(97);
    return table;
}

// The plain settings get their defaults from the member initialisers in the class; only the
// gradient's stops and the shared command table need code here.
GradientUnit::GradientUnit() {
    gradient.SetUnitDefault();
    RegisterCommands();
}

GradientUnit::GradientUnit(const char* unitName) : GradientUnit() { SetName(unitName); }

NameTable* GradientUnit::CommandTable() const { return &GradientUnitCommands(); }

// A null name becomes an empty one, not the default "Gradient". Longer text is cut to 255
// characters and is still terminated. The text must not lie in this unit's own name buffer,
// because snprintf does not allow source and destination to overlap.
void GradientUnit::SetName(const char* unitName) {
    std::snprintf(name, sizeof name, "%s", unitName != nullptr ? unitName : "");
}

// The name is set aside and put back because the defaulted assignment overwrites it with the rest.
// Going through that assignment means a new field is copied without any change here.
void GradientUnit::Assign(const GradientUnit& other) {
    if (this == &other) return;
    char kept[kNameSize];
    std::memcpy(kept, name, sizeof kept);
    *this = other;
    std::memcpy(name, kept, sizeof kept);
}

// Numbers are compared exactly, with no tolerance. Since the stored form keeps six decimals, a
// unit that was written and read back can differ from its original: a size of 100.0 / 3 returns as
// 33.333333. A NaN setting makes a unit unequal even to itself.
bool GradientUnit::Equals(const GradientUnit& other) const {
    return gradient.Equals(other.gradient) && targetType == other.targetType &&
           targetProcessing == other.targetProcessing && targetBrightCutoff == other.targetBrightCutoff &&
           targetDarkCutoff == other.targetDarkCutoff && targetThickness == other.targetThickness &&
           targetFeather == other.targetFeather && targetSizeH == other.targetSizeH &&
           targetSizeV == other.targetSizeV && targetShear == other.targetShear &&
           targetPosition[0] == other.targetPosition[0] && targetPosition[1] == other.targetPosition[1] &&
           targetShowTarget == other.targetShowTarget && startPosition[0] == other.startPosition[0] &&
           startPosition[1] == other.startPosition[1] && size == other.size && rotation == other.rotation &&
           angle == other.angle && stretch == other.stretch && outerEdges == other.outerEdges &&
           scaleRepeats == other.scaleRepeats && asymDirection == other.asymDirection &&
           asymAmount == other.asymAmount && flip == other.flip && shift == other.shift &&
           oversampling == other.oversampling && boost == other.boost && transferMode == other.transferMode &&
           compositeOnOriginal == other.compositeOnOriginal;
}

// A failed line does not stop the writing: the results are gathered in one flag and reported at
// the end. Each keyword printed here must be spelled as in RegisterCommands, or the reader will
// not find its handler.
int GradientUnit::WriteBody(CommandIO& stream) {
    int failed = 0;
    char quoted[kNameSize];
    // EscapeQuotes changes the text it is given, so it works on a copy and the unit's own name
    // stays as it was.
    std::memcpy(quoted, name, sizeof quoted);
    quoted[kNameSize - 1] = '\0';
    EscapeQuotes(quoted);
    failed |= stream.PrintLine("Name \"%s\"\n", quoted);
    if (gradient.WriteBlock(stream) != kCommandOk) failed = 1;
    failed |= stream.PrintLine("TargetType \"%s\"\n", TargetTypeName(targetType));
    failed |= stream.PrintLine("TargetProcessing \"%s\"\n", TargetProcessingName(targetProcessing));
    failed |= stream.PrintLine("TargetBrightCutoff %f\n", targetBrightCutoff);
    failed |= stream.PrintLine("TargetDarkCutoff %f\n", targetDarkCutoff);
    failed |= stream.PrintLine("TargetThickness %f\n", targetThickness);
    failed |= stream.PrintLine("TargetFeather %f\n", targetFeather);
    failed |= stream.PrintLine("TargetSizeH %f\n", targetSizeH);
    failed |= stream.PrintLine("TargetSizeV %f\n", targetSizeV);
    failed |= stream.PrintLine("TargetShear %f\n", targetShear);
    failed |= stream.PrintLine("TargetPosition %f %f\n", targetPosition[0], targetPosition[1]);
    failed |= stream.PrintLine("TargetShowTarget %d\n", targetShowTarget ? 1 : 0);
    failed |= stream.PrintLine("StartPosition %f %f\n", startPosition[0], startPosition[1]);
    failed |= stream.PrintLine("Size %f\n", size);
    failed |= stream.PrintLine("Rotation %f\n", rotation);
    failed |= stream.PrintLine("Angle %f\n", angle);
    failed |= stream.PrintLine("Stretch %f\n", stretch);
    failed |= stream.PrintLine("OuterEdges \"%s\"\n", NameOf(outerEdges, kOuterEdgesWords, kEdgesRepeat));
    failed |= stream.PrintLine("ScaleRepeats %f\n", scaleRepeats);
    failed |= stream.PrintLine("AsymDirection %f\n", asymDirection);
    failed |= stream.PrintLine("AsymAmount %f\n", asymAmount);
    failed |= stream.PrintLine("Flip %d\n", flip ? 1 : 0);
    failed |= stream.PrintLine("Shift %f\n", shift);
    failed |= stream.PrintLine("Oversampling %d\n", oversampling);
    failed |= stream.PrintLine("Boost %f\n", boost);
    failed |= stream.PrintLine("TransferMode \"%s\"\n", TransferModeName(transferMode));
    failed |= stream.PrintLine("CompositeOnOriginal %d\n", compositeOnOriginal ? 1 : 0);
    return failed != 0 ? kCommandFailed : kCommandOk;
}

// Apart from the name, "begin" and "end", a value that cannot be read leaves its field
// as it was and the command still succeeds.
struct GradientUnitReading {
    // The cast relies on these handlers being registered only by GradientUnit, so the object
    // passed in is one.
    static GradientUnit& Of(CommandEnabler& object) { return static_cast<GradientUnit&>(object); }

    // The field is a template argument, so each setting gets its own function with the one
    // signature that the command table takes. The number goes through a local so that a failed
    // read cannot touch the field.
    template <double GradientUnit::*Field>
    static int Number(CommandIO& stream, CommandEnabler& object) {
        double value = 0.0;
        if (stream.ReadDouble(&value) == kCommandOk) Of(object).*Field = value;
        return kCommandOk;
    }
    // A cutoff above 1 was given as a 0..255 level.
    template <double GradientUnit::*Field>
    static int Cutoff(CommandIO& stream, CommandEnabler& object) {
        double value = 0.0;
        // A level of 64 becomes 64 / 255, about 0.251. Exactly 1 is kept as the full cutoff and
        // not taken as level 1 of 255.
        if (stream.ReadDouble(&value) == kCommandOk) Of(object).*Field = value > 1.0 ? value / 255.0 : value;
        return kCommandOk;
    }
    template <double (GradientUnit::*Field)[2]>
    static int Pair(CommandIO& stream, CommandEnabler& object) {
        // Both coordinates are read before either is stored, so the point changes as a whole or
        // not at all.
        double xy[2];
        if (stream.ReadPoint2(xy) == kCommandOk) {
            (Of(object).*Field)[0] = xy[0];
            (Of(object).*Field)[1] = xy[1];
        }
        return kCommandOk;
    }
    template <bool GradientUnit::*Field>
    static int Flag(CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        if (stream.ReadSwitch(&value) == kCommandOk) Of(object).*Field = value != 0;
        return kCommandOk;
    }
    // Unlike Flag, this keeps the integer that ReadSwitch delivers instead of reducing it to true
    // or false.
    static int Oversampling(CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        if (stream.ReadSwitch(&value) == kCommandOk) Of(object).oversampling = value;
        return kCommandOk;
    }
    // A missing word leaves the field alone, but a word that is read and not known does change it:
    // FromName then returns the fallback value. An unknown TargetType, for example, sets
    // kTargetAlpha whatever the field held before.
    template <int32_t GradientUnit::*Field, int32_t (*FromName)(const char*)>
    static int Word(CommandIO& stream, CommandEnabler& object) {
        char word[64];
        if (ReadToken(stream, word, sizeof word)) Of(object).*Field = FromName(word);
        return kCommandOk;
    }
    static int32_t OuterEdgesFromName(const char* word) {
        return ValueOf(word, kOuterEdgesWords, GradientUnit::kEdgesRepeat);
    }
    static int Name(CommandIO& stream, CommandEnabler& object) {
        // The buffer is as large as the unit's name, so SetName has nothing to cut from what was
        // read.
        char word[GradientUnit::kNameSize];
        if (!ReadToken(stream, word, sizeof word)) return kCommandFailed;
        Of(object).SetName(word);
        return kCommandOk;
    }
    // Opens the nested block; "Gradient" is the only kind accepted. The stops must be cleared
    // before the gradient is pushed to receive its own lines, or the default stops from the
    // constructor would remain among those that are read.
    static int Begin(CommandIO& stream, CommandEnabler& object) {
        char word[64];
        if (!ReadToken(stream, word, sizeof word) || std::strcmp(word, "Gradient") != 0) return kCommandFailed;
        Gradient& gradient = Of(object).GetGradient();
        gradient.Clear();
        stream.PushObject(&gradient);
        return kCommandOk;
    }
    static int End(CommandIO& stream, CommandEnabler&) { return ReadEnd(stream, "GradientUnit"); }
};

// Runs from the constructor, but only the first unit does the work, because the table is shared.
// The handlers hold no unit of their own and get it as an argument, which is why one registration
// serves them all.
void GradientUnit::RegisterCommands() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    using R = GradientUnitReading;
    RegisterCommand("Name", &R::Name);
    RegisterCommand("TargetType", &R::Word<&GradientUnit::targetType, &TargetTypeFromName>);
    RegisterCommand("TargetProcessing", &R::Word<&GradientUnit::targetProcessing, &TargetProcessingFromName>);
    // The two cutoffs have their own handler because they may come as 0..1 or as 0..255; the other
    // numbers are stored as read.
    RegisterCommand("TargetBrightCutoff", &R::Cutoff<&GradientUnit::targetBrightCutoff>);
    RegisterCommand("TargetDarkCutoff", &R::Cutoff<&GradientUnit::targetDarkCutoff>);
    RegisterCommand("TargetThickness", &R::Number<&GradientUnit::targetThickness>);
    RegisterCommand("TargetFeather", &R::Number<&GradientUnit::targetFeather>);
    RegisterCommand("TargetSizeH", &R::Number<&GradientUnit::targetSizeH>);
    RegisterCommand("TargetSizeV", &R::Number<&GradientUnit::targetSizeV>);
    RegisterCommand("TargetShear", &R::Number<&GradientUnit::targetShear>);
    RegisterCommand("TargetPosition", &R::Pair<&GradientUnit::targetPosition>);
    RegisterCommand("TargetShowTarget", &R::Flag<&GradientUnit::targetShowTarget>);
    RegisterCommand("StartPosition", &R::Pair<&GradientUnit::startPosition>);
    RegisterCommand("Size", &R::Number<&GradientUnit::size>);
    RegisterCommand("Rotation", &R::Number<&GradientUnit::rotation>);
    RegisterCommand("Stretch", &R::Number<&GradientUnit::stretch>);
    RegisterCommand("Angle", &R::Number<&GradientUnit::angle>);
    RegisterCommand("OuterEdges", &R::Word<&GradientUnit::outerEdges, &R::OuterEdgesFromName>);
    RegisterCommand("ScaleRepeats", &R::Number<&GradientUnit::scaleRepeats>);
    RegisterCommand("AsymDirection", &R::Number<&GradientUnit::asymDirection>);
    RegisterCommand("AsymAmount", &R::Number<&GradientUnit::asymAmount>);
    RegisterCommand("Flip", &R::Flag<&GradientUnit::flip>);
    RegisterCommand("Shift", &R::Number<&GradientUnit::shift>);
    RegisterCommand("Oversampling", &R::Oversampling);
    RegisterCommand("Boost", &R::Number<&GradientUnit::boost>);
    RegisterCommand("TransferMode", &R::Word<&GradientUnit::transferMode, &TransferModeFromName>);
    RegisterCommand("CompositeOnOriginal", &R::Flag<&GradientUnit::compositeOnOriginal>);
    RegisterCommand("begin", &R::Begin);
    RegisterCommand("end", &R::End);
}
