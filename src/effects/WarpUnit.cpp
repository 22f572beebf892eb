/*
 * Stores a warp unit's settings as text lines of a key and its values, and reads them back.
 * WriteBody prints the fields and then has each nested warp instance write its own indexed block.
 * Reading goes through a command table shared by all units, which links each key to a small
 * handler in WarpUnitReading that parses the values and stores them in one field. The first unit
 * constructed fills that table. The two directions are separate lists, so a key must be spelled
 * the same in WriteBody and in RegisterCommands to survive a save and a load.
 */
#include "effects/WarpUnit.h"

#include "effects/internal/EffectReading.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include <cstring>
#include <iterator>

using effects::detail::FindWord;
using effects::detail::ReadEnd;
using effects::detail::ReadToken;
using effects::detail::WordOf;

// In these word lists the position gives the value, counted from 1 here and from 0 in the others.
// Reordering a list changes which value a stored word stands for, and the first word also serves
// as the fallback in both directions.
static constexpr const char* kGlobLocWords[] = {"Local", "Global"};
static constexpr const char* kLinesVisibleWords[] = {"All", "U", "V", "None"};
static constexpr const char* kLineLayoutWords[] = {"Grid", "Circle", "Square", "Triangle"};
static constexpr const char* kRenderingStyleWords[] = {"Solid",           "SolidWithLines", "Wireframe",
                                                       "FilledWireframe", "HiddenLine",     "FilledHiddenLine"};
static constexpr const char* kRenderingShadingWords[] = {"Absolute", "Shaded", "Highlights"};
static constexpr const char* kDisplacementChannelWords[] = {"RGB", "R", "G", "B", "A"};
static constexpr const char* kCameraModeWords[] = {"Orbit", "Handheld", "LookAt"};

// The table is built on the first call, so it exists before the first constructor registers
// anything, whatever the order of static initialisation.
static NameTable& WarpUnitCommands() {
    static NameTable table(199);
    return table;
}

// Registration is requested by every constructor, but only the first request in the program does
// any work.
WarpUnit::WarpUnit() { RegisterCommands(); }

NameTable* WarpUnit::CommandTable() const { return &WarpUnitCommands(); }

// The defaults come from a freshly built unit, so there is no second list of values to keep up to
// date here.
void WarpUnit::SetDefaults() { *this = WarpUnit(); }

// The caller owns the copy. AdventureWarp uses one to run its inner warps apart from the original
// unit.
std::unique_ptr<WarpUnit> WarpUnit::WarpUnitCopy(const WarpUnit& other) { return std::make_unique<WarpUnit>(other); }

// ---- Stored form ------------------------------------------------------------------------

// An enumeration's word; a value outside it writes the word of its first value.
template <size_t N>
static const char* EnumWord(int32_t value, int32_t first, const char* const (&words)[N]) {
    // The array's size is deduced, so adding a word to a list needs no change here.
    return WordOf(value, first, words, int(N), words[0]);
}

// A failed line does not stop the writing; the result is gathered in failed and reported once at
// the end. A caller that gets kCommandFailed may therefore have a partly written block.
int WarpUnit::WriteBody(CommandIO& stream) {
    int failed = 0;
    auto flag = [&](const char* key, bool value) { failed |= stream.PrintLine("%s %d\n", key, value ? 1 : 0); };
    // Six decimals are kept, so a value such as 0.0000001 is stored as 0.000000 and comes back as
    // zero.
    auto number = [&](const char* key, double value) { failed |= stream.PrintLine("%s %f\n", key, value); };
    auto point = [&](const char* key, const Point3& p) { failed |= stream.PrintLine("%s %f %f %f\n", key, p.x, p.y, p.z); };
    auto pair = [&](const char* key, const WarpPair& p) { failed |= stream.PrintLine("%s %f %f\n", key, p.first, p.second); };
    auto color = [&](const char* key, const FloatColor& c) {
        failed |= stream.PrintLine("%s %f %f %f %f\n", key, double(c.red), double(c.green), double(c.blue), double(c.alpha));
    };
    // Words are written in quotes, unlike the numbers.
    auto word = [&](const char* key, const char* text) { failed |= stream.PrintLine("%s \"%s\"\n", key, text); };

    word("GlobLoc", EnumWord(globLoc, 1, kGlobLocWords));
    flag("CullFront", cullFront);
    flag("CullBack", cullBack);
    flag("UseRippleControls", useRippleControls);
    failed |= stream.PrintLine("NumWaves %d\n", numWaves);
    failed |= stream.PrintLine("FadeWaves %d\n", fadeWaves);
    flag("ClipLinesWithAlpha", clipLinesWithAlpha);
    flag("LinesOverlaySurfaces", linesOverlaySurfaces);
    flag("LinesAreGlassy", linesAreGlassy);
    flag("FillsAreGlassy", fillsAreGlassy);
    number("SpherifyCustomWidth", spherifyCustomWidth);
    number("SpherifyCustomHeight", spherifyCustomHeight);
    number("ZClipNear", zClipNear);
    number("ZClipFar", zClipFar);
    flag("UseBackAlpha", useBackAlpha);
    failed |= scenetext::PrintToken(stream, "RotOrder", rotOrder);
    point("TransCenter", transCenter);
    point("TransPos", transPos);
    point("TransRot", transRot);
    point("TransScale", transScale);
    number("SizeLeft", sizeLeft);
    number("SizeRight", sizeRight);
    number("SizeTop", sizeTop);
    number("SizeBottom", sizeBottom);
    // The division counts are held as doubles but stored as whole numbers; the cast drops any
    // fraction, so 4.7 is written as 4.
    failed |= stream.PrintLine("DraftGeometryDivisions %d\n", int(draftGeometryDivisions));
    failed |= stream.PrintLine("BestGeometryDivisions %d\n", int(bestGeometryDivisions));
    word("LinesVisible", EnumWord(linesVisible, 0, kLinesVisibleWords));
    word("LineLayout", EnumWord(lineLayout, 0, kLineLayoutWords));
    pair("LineWidth", lineWidth);
    pair("LineSpacing", lineSpacing);
    pair("LineCenter", lineCenter);
    pair("LinePhaseShift", linePhaseShift);
    number("LineRotation", lineRotation);
    word("RenderingStyle", EnumWord(renderingStyle, 0, kRenderingStyleWords));
    word("RenderingShading", EnumWord(renderingShading, 0, kRenderingShadingWords));
    color("LineUColor", lineUColor);
    color("LineVColor", lineVColor);
    color("FillColor", fillColor);
    number("Reflectivity", reflectivity);
    number("Displacement", displacement);
    number("DisplacementOffset", displacementOffset);
    number("DisplacementSmoothness", displacementSmoothness);
    word("DisplacementChannel", EnumWord(displacementChannel, 0, kDisplacementChannelWords));
    flag("DisplacementRemovePixels", displacementRemovePixels);
    number("DisplacementRemoveTolerance", displacementRemoveTolerance);
    number("SpecularSharpness", specularSharpness);
    number("SpecularBrightness", specularBrightness);
    // The position in the array is the block's index, and Begin uses it to find the same slot
    // again. Begin looks at one digit only, so this scheme works for indices 0 to 9.
    for (int i = 0; i < kInstanceCount; ++i)
        if (instances[size_t(i)].WriteIndexedBlock(stream, i) != kCommandOk) failed = 1;
    flag("UseCompCamera", useCompCamera);
    flag("UseCompLights", useCompLights);
    flag("ShowLights", showLights);
    word("CameraMode", EnumWord(cameraMode, 0, kCameraModeWords));
    number("CameraLens", cameraLens);
    number("CameraTumbleLR", cameraTumbleLR);
    number("CameraTumbleUD", cameraTumbleUD);
    number("CameraDistance", cameraDistance);
    point("CameraTarget", cameraTarget);
    point("CameraEye", cameraEye);
    number("CameraRoll", cameraRoll);
    color("Light1Color", light1Color);
    number("Light1Intensity", light1Intensity);
    number("Light1Direction", light1Direction);
    number("Light1Elevation", light1Elevation);
    color("Light2Color", light2Color);
    number("Light2Intensity", light2Intensity);
    number("Light2Direction", light2Direction);
    number("Light2Elevation", light2Elevation);
    return failed != 0 ? kCommandFailed : kCommandOk;
}

// The handlers are templates over a pointer to member. The field is fixed at compile time, so each
// instantiation is a plain function with the same signature and can be put in the table without
// carrying data of its own.
struct WarpUnitReading {
    // The cast is unchecked: the handlers may be registered only for objects that really are a
    // WarpUnit.
    static WarpUnit& Of(CommandEnabler& object) { return static_cast<WarpUnit&>(object); }

    template <bool WarpUnit::*Field>
    static int Flag(CommandIO& stream, CommandEnabler& object) {
        // The value is read into a local first, so a failed read leaves the field as it was. The
        // handlers for counts, points, pairs and colours follow the same pattern.
        int value = 0;
        if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
        // Any value other than zero switches the flag on, so 2 reads as true and is written back
        // as 1.
        Of(object).*Field = value != 0;
        return kCommandOk;
    }
    template <int32_t WarpUnit::*Field>
    static int Count(CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        // The call that reads switches also serves for whole numbers here; the value is stored as
        // read, with no range check.
        if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
        Of(object).*Field = value;
        return kCommandOk;
    }
    template <double WarpUnit::*Field>
    static int Divisions(CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
        // This is the counterpart of the int cast in WriteBody: the file holds a whole number, the
        // field a double.
        Of(object).*Field = double(value);
        return kCommandOk;
    }
    template <double WarpUnit::*Field>
    static int Number(CommandIO& stream, CommandEnabler& object) {
        // This reads straight into the field with no local in between, and passes the stream's own
        // result on to the caller.
        return stream.ReadDouble(&(Of(object).*Field));
    }
    template <Point3 WarpUnit::*Field>
    static int Point(CommandIO& stream, CommandEnabler& object) {
        // The three coordinates are stored together after a successful read, so a point is never
        // left half updated.
        double xyz[3];
        if (stream.ReadPoint3(xyz) != kCommandOk) return kCommandFailed;
        Of(object).*Field = Point3{xyz[0], xyz[1], xyz[2]};
        return kCommandOk;
    }
    template <WarpPair WarpUnit::*Field>
    static int Pair(CommandIO& stream, CommandEnabler& object) {
        double xy[2];
        if (stream.ReadPoint2(xy) != kCommandOk) return kCommandFailed;
        Of(object).*Field = WarpPair{xy[0], xy[1]};
        return kCommandOk;
    }
    template <FloatColor WarpUnit::*Field>
    static int Color(CommandIO& stream, CommandEnabler& object) {
        // All four channels, alpha included, are asked for; WriteBody prints them in the same
        // order.
        float rgba[4];
        if (stream.ReadColor(rgba, 4) != kCommandOk) return kCommandFailed;
        Of(object).*Field = FloatColor{rgba[0], rgba[1], rgba[2], rgba[3]};
        return kCommandOk;
    }
    // A word of the enumeration whose values start at First; any other word gives First.
    template <int32_t WarpUnit::*Field, const char* const* Words, int N, int First>
    static int Word(CommandIO& stream, CommandEnabler& object) {
        char word[64];
        if (!ReadToken(stream, word, sizeof word)) return kCommandFailed;
        // The index is shifted by First to give the value: "Global" is at position 1 in a list
        // that starts at 1, so it becomes 2. An unknown word is not an error; the handler still
        // returns kCommandOk and reading can go on.
        const int index = FindWord(word, Words, N);
        Of(object).*Field = index < 0 ? First : First + index;
        return kCommandOk;
    }
    // The older detail values, turned into division counts.
    template <double WarpUnit::*Field>
    static int Detail(CommandIO& stream, CommandEnabler& object) {
        double value = 0.0;
        if (stream.ReadDouble(&value) != kCommandOk) return kCommandFailed;
        // The thresholds are inclusive: 10 gives 6 divisions, 7 and 9.5 give 4, and anything below
        // 7 gives 3.
        Of(object).*Field = value >= 10.0 ? 6.0 : value >= 7.0 ? 4.0 : 3.0;
        return kCommandOk;
    }
    static int RotOrder(CommandIO& stream, CommandEnabler& object) {
        // The buffer has room for three letters and the terminator, and all four bytes are copied
        // into the field.
        char order[4];
        if (!ReadToken(stream, order, sizeof order)) return kCommandFailed;
        std::memcpy(Of(object).rotOrder, order, sizeof order);
        return kCommandOk;
    }
    // A nested instance block; its index is the first character of the index token. An
    // index the record does not have is refused, and the block goes to a scratch instance
    // so that its lines cannot overwrite the record's own keys of the same names.
    static int Begin(CommandIO& stream, CommandEnabler& object) {
        char word[64];
        // The class name has to be checked before the index is read. With any other class nothing
        // is pushed.
        if (!ReadToken(stream, word, sizeof word) || std::strcmp(word, "WarpInstance") != 0) return kCommandFailed;
        char index[64];
        if (!ReadToken(stream, index, sizeof index)) return kCommandFailed;
        WarpUnit& unit = Of(object);
        // Only the first character counts, so an index token of "12" would select slot 1. An empty
        // token or a letter gives a number outside the digits and ends up in the refusal below.
        const int digit = index[0] - '0';
        if (digit < 0 || digit >= WarpUnit::kInstanceCount) {
            // The scratch instance has to be pushed before the failure is returned, since it is
            // what receives the block's lines.
            stream.PushObject(&unit.refusedInstance);
            return kCommandFailed;
        }
        // From here the nested block's lines go to this instance, which handles them with its own
        // commands until the block ends.
        stream.PushObject(&unit.instances[size_t(digit)]);
        return kCommandOk;
    }
    static int End(CommandIO& stream, CommandEnabler&) { return ReadEnd(stream, "WarpUnit"); }
};

// Takes the list's length from the array itself, so the handler's search bound cannot drift from
// the list. It relies on the alias R in RegisterCommands and is undefined again after that
// function.
#define TOLB_WARP_WORD(field, words, first) \
    &R::Word<&WarpUnit::field, words, int(std::size(words)), first>

void WarpUnit::RegisterCommands() {
    // The flag is shared by all units, like the table it guards, so later constructors return at
    // once and no key is registered twice.
    static bool registered = false;
    if (registered) return;
    registered = true;
    using R = WarpUnitReading;
    // The last argument must match the first value WriteBody passes to EnumWord for the same
    // field: 1 here, 0 for the other lists.
    RegisterCommand("GlobLoc", TOLB_WARP_WORD(globLoc, kGlobLocWords, 1));
    RegisterCommand("CullFront", &R::Flag<&WarpUnit::cullFront>);
    RegisterCommand("CullBack", &R::Flag<&WarpUnit::cullBack>);
    RegisterCommand("UseRippleControls", &R::Flag<&WarpUnit::useRippleControls>);
    RegisterCommand("NumWaves", &R::Count<&WarpUnit::numWaves>);
    RegisterCommand("FadeWaves", &R::Count<&WarpUnit::fadeWaves>);
    RegisterCommand("ClipLinesWithAlpha", &R::Flag<&WarpUnit::clipLinesWithAlpha>);
    RegisterCommand("LinesOverlaySurfaces", &R::Flag<&WarpUnit::linesOverlaySurfaces>);
    RegisterCommand("LinesAreGlassy", &R::Flag<&WarpUnit::linesAreGlassy>);
    RegisterCommand("FillsAreGlassy", &R::Flag<&WarpUnit::fillsAreGlassy>);
    RegisterCommand("SpherifyCustomWidth", &R::Number<&WarpUnit::spherifyCustomWidth>);
    RegisterCommand("SpherifyCustomHeight", &R::Number<&WarpUnit::spherifyCustomHeight>);
    RegisterCommand("ZClipNear", &R::Number<&WarpUnit::zClipNear>);
    RegisterCommand("ZClipFar", &R::Number<&WarpUnit::zClipFar>);
    // This key is accepted when reading, but WriteBody does not print it, so its value is not
    // carried over by a save.
    RegisterCommand("NumMotionBlurPasses", &R::Count<&WarpUnit::numMotionBlurPasses>);
    RegisterCommand("UseBackAlpha", &R::Flag<&WarpUnit::useBackAlpha>);
    RegisterCommand("RotOrder", &R::RotOrder);
    RegisterCommand("TransCenter", &R::Point<&WarpUnit::transCenter>);
    RegisterCommand("TransPos", &R::Point<&WarpUnit::transPos>);
    RegisterCommand("TransRot", &R::Point<&WarpUnit::transRot>);
    RegisterCommand("TransScale", &R::Point<&WarpUnit::transScale>);
    RegisterCommand("SizeLeft", &R::Number<&WarpUnit::sizeLeft>);
    RegisterCommand("SizeRight", &R::Number<&WarpUnit::sizeRight>);
    RegisterCommand("SizeTop", &R::Number<&WarpUnit::sizeTop>);
    RegisterCommand("SizeBottom", &R::Number<&WarpUnit::sizeBottom>);
    // The two division keys use their own handler because their fields are doubles, which Count
    // cannot take.
    RegisterCommand("DraftGeometryDivisions", &R::Divisions<&WarpUnit::draftGeometryDivisions>);
    RegisterCommand("BestGeometryDivisions", &R::Divisions<&WarpUnit::bestGeometryDivisions>);
    RegisterCommand("LinesVisible", TOLB_WARP_WORD(linesVisible, kLinesVisibleWords, 0));
    RegisterCommand("LineLayout", TOLB_WARP_WORD(lineLayout, kLineLayoutWords, 0));
    RegisterCommand("LineWidth", &R::Pair<&WarpUnit::lineWidth>);
    RegisterCommand("LineSpacing", &R::Pair<&WarpUnit::lineSpacing>);
    RegisterCommand("LineCenter", &R::Pair<&WarpUnit::lineCenter>);
    RegisterCommand("LinePhaseShift", &R::Pair<&WarpUnit::linePhaseShift>);
    RegisterCommand("LineRotation", &R::Number<&WarpUnit::lineRotation>);
    RegisterCommand("RenderingStyle", TOLB_WARP_WORD(renderingStyle, kRenderingStyleWords, 0));
    RegisterCommand("RenderingShading", TOLB_WARP_WORD(renderingShading, kRenderingShadingWords, 0));
    RegisterCommand("LineUColor", &R::Color<&WarpUnit::lineUColor>);
    RegisterCommand("LineVColor", &R::Color<&WarpUnit::lineVColor>);
    RegisterCommand("FillColor", &R::Color<&WarpUnit::fillColor>);
    RegisterCommand("Reflectivity", &R::Number<&WarpUnit::reflectivity>);
    RegisterCommand("Displacement", &R::Number<&WarpUnit::displacement>);
    RegisterCommand("DisplacementOffset", &R::Number<&WarpUnit::displacementOffset>);
    RegisterCommand("DisplacementSmoothness", &R::Number<&WarpUnit::displacementSmoothness>);
    RegisterCommand("DisplacementChannel", TOLB_WARP_WORD(displacementChannel, kDisplacementChannelWords, 0));
    RegisterCommand("DisplacementRemovePixels", &R::Flag<&WarpUnit::displacementRemovePixels>);
    RegisterCommand("DisplacementRemoveTolerance", &R::Number<&WarpUnit::displacementRemoveTolerance>);
    RegisterCommand("SpecularSharpness", &R::Number<&WarpUnit::specularSharpness>);
    RegisterCommand("SpecularBrightness", &R::Number<&WarpUnit::specularBrightness>);
    RegisterCommand("UseCompCamera", &R::Flag<&WarpUnit::useCompCamera>);
    RegisterCommand("UseCompLights", &R::Flag<&WarpUnit::useCompLights>);
    RegisterCommand("ShowLights", &R::Flag<&WarpUnit::showLights>);
    RegisterCommand("CameraMode", TOLB_WARP_WORD(cameraMode, kCameraModeWords, 0));
    RegisterCommand("CameraLens", &R::Number<&WarpUnit::cameraLens>);
    RegisterCommand("CameraTumbleLR", &R::Number<&WarpUnit::cameraTumbleLR>);
    RegisterCommand("CameraTumbleUD", &R::Number<&WarpUnit::cameraTumbleUD>);
    RegisterCommand("CameraDistance", &R::Number<&WarpUnit::cameraDistance>);
    RegisterCommand("CameraTarget", &R::Point<&WarpUnit::cameraTarget>);
    RegisterCommand("CameraEye", &R::Point<&WarpUnit::cameraEye>);
    RegisterCommand("CameraRoll", &R::Number<&WarpUnit::cameraRoll>);
    RegisterCommand("Light1Color", &R::Color<&WarpUnit::light1Color>);
    RegisterCommand("Light1Intensity", &R::Number<&WarpUnit::light1Intensity>);
    RegisterCommand("Light1Direction", &R::Number<&WarpUnit::light1Direction>);
    RegisterCommand("Light1Elevation", &R::Number<&WarpUnit::light1Elevation>);
    RegisterCommand("Light2Color", &R::Color<&WarpUnit::light2Color>);
    RegisterCommand("Light2Intensity", &R::Number<&WarpUnit::light2Intensity>);
    RegisterCommand("Light2Direction", &R::Number<&WarpUnit::light2Direction>);
    RegisterCommand("Light2Elevation", &R::Number<&WarpUnit::light2Elevation>);
    // DraftDetail and BestDetail set the same fields as the two GeometryDivisions keys, so if a
    // block holds both, the later line wins. They are read only; WriteBody stores the converted
    // counts under the newer keys.
    RegisterCommand("DraftDetail", &R::Detail<&WarpUnit::draftGeometryDivisions>);
    RegisterCommand("BestDetail", &R::Detail<&WarpUnit::bestGeometryDivisions>);
    // These two keys mark structure instead of setting fields: begin opens a nested instance
    // block, and end closes the unit's own block.
    RegisterCommand("begin", &R::Begin);
    RegisterCommand("end", &R::End);
}

#undef TOLB_WARP_WORD
