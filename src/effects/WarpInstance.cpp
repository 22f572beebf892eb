/*
 * Keeps the settings of one warp: defaults, copying and comparison, exchange with animation
 * points, fitting to an object's bounds, and the stored text. Choices such as style and axis are
 * numbers counted from 1, matched to word tables by position. The target matrix and its inverse
 * belong together and are set in one step, and a flag tells whether there is a target at all.
 * Reading goes through a command table shared by all instances and filled by the first one
 * constructed. The copy, the comparison, the writer and the registration each list the fields by
 * hand, so a new field must be considered in each.
 */
#include "effects/WarpInstance.h"

#include "effects/internal/EffectReading.h"

#include "anim/AnimTrack.h"
#include "objects/Object.h"
#include "scene/BoundingBox.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

using effects::detail::FindWord;
using effects::detail::IdentityMatrix;
using effects::detail::ReadEnd;
using effects::detail::ReadToken;
using effects::detail::WordOf;

// The position of a word plus one is the value stored in the field, so the order must follow the
// WarpStyle values. These spellings are the ones in stored text; note the underscore in
// "Spherify_800x600", which the enumerator does not have.
static constexpr const char* kStyleWords[] = {
    "None",      "BendFromCenter", "BendOneSide", "FoldFromCenter", "FoldOneSide", "TwistFromCenter",
    "TwistOneSide", "Bulge",       "Hump",        "Flatten",        "Taper",       "LinearWave",
    "RadialWave", "Spherify",      "Spherify_800x600", "SpherifyCustom", "Adventure",
};
static constexpr const char* kAxisWords[] = {"X", "Y", "Z"};
static constexpr const char* kSpaceWords[] = {"Local", "Global"};
static constexpr const char* kWhatWords[] = {"Geo", "Pos", "PosRot", "PosRotScale"};

const char* WarpStyleName(int32_t style) {
    return WordOf(style, 1, kStyleWords, int(std::size(kStyleWords)), "None");
}

// An unknown word gives 1, the value of "None". "Bulge" is found at index 7 and gives 8.
int32_t WarpStyleFromName(const char* word) {
    const int index = FindWord(word, kStyleWords, int(std::size(kStyleWords)));
    return index < 0 ? 1 : index + 1;
}

// Falls back to the first word of the table, in step with the reader, which turns an unknown word
// into 1.
template <size_t N>
static const char* WordOfValue(int32_t value, const char* const (&words)[N]) {
    return WordOf(value, 1, words, int(N), words[0]);
}

// The value of an axis index 0, 1, 2.
static double Pick(int axisIndex, double x, double y, double z) { return axisIndex == 0 ? x : axisIndex == 1 ? y : z; }

static NameTable& WarpInstanceCommands() {
    static NameTable table(97);
    return table;
}

WarpInstance::WarpInstance() : warpTargetMatrix(IdentityMatrix()), targetInverse(IdentityMatrix()) {
    RegisterCommands();
    SetDefaults();
}

// The commands need no registering here: the instance being copied was itself constructed, so the
// shared table is already filled. The base is copied by its own constructor because Assign handles
// only the fields of this class.
WarpInstance::WarpInstance(const WarpInstance& other)
    : CommandEnabler(other), warpTargetMatrix(IdentityMatrix()), targetInverse(IdentityMatrix()) {
    Assign(other);
}

NameTable* WarpInstance::CommandTable() const { return &WarpInstanceCommands(); }

void WarpInstance::SetDefaults() {
    warpTargetFrame = 0.0;
    warpTargetMatrix.SetIdentity();
    targetInverse.SetIdentity();
    style = int32_t(WarpStyle::BendFromCenter);
    axis = kAxisY;
    amount = 25.0;
    limits = 300.0;
    smoothing = 0.0;
    waveLength = 100.0;
    propagation = 0.0;
    center = Point3{};
    direction = 0.0;
    rotation = 0.0;
    globLoc = kLocal;
    whatToWarp = kWarpGeo;
    useRippleControls = false;
    numWaves = 5;
    fadeWaves = 3;
    spherifyCustomWidth = 800.0;
    spherifyCustomHeight = 600.0;
    extentLeft = extentRight = extentTop = extentBottom = 0.0;
}

// The inverse is copied along with the matrix, so the pair stays matched without being worked out
// again.
WarpInstance& WarpInstance::Assign(const WarpInstance& other) {
    if (this == &other) return *this;
    hasTarget = other.hasTarget;
    warpTargetFrame = other.warpTargetFrame;
    warpTargetMatrix = other.warpTargetMatrix;
    targetInverse = other.targetInverse;
    style = other.style;
    axis = other.axis;
    amount = other.amount;
    limits = other.limits;
    smoothing = other.smoothing;
    waveLength = other.waveLength;
    propagation = other.propagation;
    center = other.center;
    direction = other.direction;
    rotation = other.rotation;
    overrideWarpUnitValues = other.overrideWarpUnitValues;
    globLoc = other.globLoc;
    whatToWarp = other.whatToWarp;
    useRippleControls = other.useRippleControls;
    numWaves = other.numWaves;
    fadeWaves = other.fadeWaves;
    spherifyCustomWidth = other.spherifyCustomWidth;
    spherifyCustomHeight = other.spherifyCustomHeight;
    extentLeft = other.extentLeft;
    extentRight = other.extentRight;
    extentTop = other.extentTop;
    extentBottom = other.extentBottom;
    return *this;
}

// Switches, choices and plain numbers must match exactly; only the centre and the extents have a
// tolerance. The inverse matrix is not compared, as it follows from the target matrix. A NaN in a
// compared number makes the instances unequal.
bool WarpInstance::Equals(const WarpInstance& other) const {
    if (overrideWarpUnitValues != other.overrideWarpUnitValues || hasTarget != other.hasTarget ||
        style != other.style || axis != other.axis || globLoc != other.globLoc || whatToWarp != other.whatToWarp ||
        useRippleControls != other.useRippleControls || numWaves != other.numWaves || fadeWaves != other.fadeWaves)
        return false;
    if (warpTargetFrame != other.warpTargetFrame || amount != other.amount || limits != other.limits ||
        smoothing != other.smoothing || waveLength != other.waveLength || propagation != other.propagation ||
        direction != other.direction || rotation != other.rotation ||
        spherifyCustomWidth != other.spherifyCustomWidth || spherifyCustomHeight != other.spherifyCustomHeight)
        return false;
    if (!warpTargetMatrix.Equals(other.warpTargetMatrix)) return false;
    // The tests are written as "less than" inside a negation so that a NaN coordinate counts as a
    // difference.
    if (!(std::fabs(center.x - other.center.x) < 1e-6 && std::fabs(center.y - other.center.y) < 1e-6 &&
          std::fabs(center.z - other.center.z) < 1e-6))
        return false;
    return std::fabs(extentLeft - other.extentLeft) <= 0.001 && std::fabs(extentRight - other.extentRight) <= 0.001 &&
           std::fabs(extentTop - other.extentTop) <= 0.001 && std::fabs(extentBottom - other.extentBottom) <= 0.001;
}

// Adds ten points to the end of the list, each with the frame in x and the value in y: an amount
// of 25 at frame 12 becomes (12, 25, 0). What the list already holds stays. The order here must be
// that of SetAnimatedValues, which tells the values apart by position alone.
void WarpInstance::AppendAnimatedValues(Point3Array& values, double frame) const {
    for (double value : {amount, limits, smoothing, waveLength, propagation, center.x, center.y, center.z, direction,
                         rotation})
        values.Append(Point3{frame, value, 0.0});
}

// Takes the values from y and ignores the frame in x. A list that is too short changes nothing, so
// the settings are never half replaced; points beyond the count are ignored.
void WarpInstance::SetAnimatedValues(const Point3Array& values) {
    if (values.Count() < kAnimatedValueCount) return;
    // One pointer for each point that AppendAnimatedValues writes, in the same order. The loop
    // runs to kAnimatedValueCount, so that constant must not exceed the entries here.
    double* fields[] = {&amount,   &limits,   &smoothing, &waveLength, &propagation,
                        &center.x, &center.y, &center.z,  &direction,  &rotation};
    for (int i = 0; i < kAnimatedValueCount; ++i) *fields[i] = values[i].y;
}

// Matrix and inverse are set together because AutoSetValues measures local bounds with the
// inverse; a new matrix beside an old inverse would measure in the wrong frame.
void WarpInstance::SetTargetMatrix(const Matrix4& matrix) {
    warpTargetMatrix = matrix;
    targetInverse.AssignInverse(matrix);
    hasTarget = true;
}

// Fits the limits, or the sphere's size, to the bounds of the track's target object and resets the
// smoothing, centre, direction and rotation. Wave length and propagation keep their values. The
// warps are removed from all objects associated with the track and are not put back here.
void WarpInstance::AutoSetValues(AnimTrack& track) {
    // The bounds are measured without the warps that the objects carry now.
    for (SceneMember* member : track.CollectAssociatedObjects(-1.0, false)) {
        // The kind is tested before the cast because the collected members need not be objects.
        if (member == nullptr || member->GetKind() != kKindObject) continue;
        auto* object = static_cast<Object*>(member);
        object->ClearWarps();
        object->WarpsChanged();
    }
    Object* node = track.GetTargetObject();
    // Without a target object the settings stay as they are, although the warps have been cleared
    // by now.
    if (node == nullptr) return;
    const int mode = DAGNode::kModePreview;
    // Local bounds are taken through the target's inverse when there is a target, and without an
    // extra matrix otherwise. Global bounds do not use the target matrix.
    const BoundingBox box = globLoc == kLocal ? node->LocalTreeBounds(mode, false, hasTarget ? &targetInverse : nullptr)
                                              : node->DrawnTreeBounds(mode, false);
    // An empty box counts as having no size, so the limits, or the sphere's width and height,
    // become 0.
    const bool empty = box.IsEmpty();
    const double dx = empty ? 0.0 : box.maxX - box.minX;
    const double dy = empty ? 0.0 : box.maxY - box.minY;
    const double dz = empty ? 0.0 : box.maxZ - box.minZ;
    // Clamping first keeps a stray axis value within the three choices that Pick knows.
    const int a = std::clamp(axis, kAxisX, kAxisZ) - 1;
    double s = 0.0;
    double s2 = 0.0;
    // Chooses the side of the box that matters for the style and axis. A bend takes the default
    // branch: with axis Y and a box of 200 x 100 x 50, Pick gives dx = 200 and the limits become
    // 100. A twist on the same axis takes dy = 100 and gets 50. Only the two sphere styles need
    // the second size.
    switch (WarpStyle(style)) {
        case WarpStyle::TwistFromCenter:
        case WarpStyle::TwistOneSide:
        case WarpStyle::Bulge:
        case WarpStyle::Flatten:
        case WarpStyle::Taper: s = Pick(a, dx, dy, dz); break;
        case WarpStyle::Hump: s = Pick(a, dy, dx, std::max(dx, dy)); break;
        case WarpStyle::LinearWave: s = Pick(a, dx, dy, std::max(dx, dy)); break;
        case WarpStyle::RadialWave: s = Pick(a, std::max(dy, dz), std::max(dx, dz), std::max(dx, dy)); break;
        case WarpStyle::Spherify:
        case WarpStyle::SpherifyCustom:
            s = Pick(a, dy, dx, dx);
            s2 = Pick(a, dx, dy, dz);
            break;
        default: s = Pick(a, dy, dx, dx); break;
    }
    const bool sphere = style == int32_t(WarpStyle::Spherify) || style == int32_t(WarpStyle::SpherifyCustom);
    if (style == int32_t(WarpStyle::Adventure)) amount = 25.0;
    // The sphere styles put the measured sides into the custom width and height and use fixed
    // limits and amount. With axis Y and a box 200 wide and 100 high they get 200 and 100.
    // Spherify800x600 is not among them and gets half a side as its limits.
    if (sphere) {
        limits = 50.0;
        amount = 100.0;
        spherifyCustomWidth = s;
        spherifyCustomHeight = s2;
    } else {
        limits = s * 0.5;
    }
    smoothing = 0.0;
    center = Point3{};
    direction = 0.0;
    rotation = 0.0;
}

// ---- Stored form ------------------------------------------------------------------------

int WarpInstance::WriteBody(CommandIO& stream) {
    // A failed line does not stop the rest; it only turns the final result into a failure.
    int failed = 0;
    // Without a target both lines are left out. The reader sets hasTarget when it meets either of
    // them, so writing them regardless would give the instance a target after reading.
    if (hasTarget) {
        failed |= stream.PrintLine("WarpTargetFrame %g\n", warpTargetFrame);
        failed |= stream.PrintLine("WarpTargetMatrix\n");
        for (const auto& row : warpTargetMatrix.m)
            failed |= stream.PrintLine("\t %g %g %g %g\n", row[0], row[1], row[2], row[3]);
    }
    failed |= stream.PrintLine("Style \"%s\"\n", WarpStyleName(style));
    failed |= stream.PrintLine("Axis \"%s\"\n", WordOfValue(axis, kAxisWords));
    // The %g format keeps six significant digits, so 12345.678 is stored as 12345.7 and large
    // values come back rounded.
    failed |= stream.PrintLine("Amount %g\n", amount);
    failed |= stream.PrintLine("Limits %g\n", limits);
    failed |= stream.PrintLine("Smoothing %g\n", smoothing);
    failed |= stream.PrintLine("WaveLength %g\n", waveLength);
    failed |= stream.PrintLine("Propagation %g\n", propagation);
    failed |= stream.PrintLine("Center %g %g %g\n", center.x, center.y, center.z);
    failed |= stream.PrintLine("Direction %g\n", direction);
    failed |= stream.PrintLine("Rotation %g\n", rotation);
    failed |= stream.PrintLine("OverrideWarpUnitValues %d\n", overrideWarpUnitValues ? 1 : 0);
    failed |= stream.PrintLine("GlobLoc \"%s\"\n", WordOfValue(globLoc, kSpaceWords));
    failed |= stream.PrintLine("WhatToWarp \"%s\"\n", WordOfValue(whatToWarp, kWhatWords));
    failed |= stream.PrintLine("UseRippleControls %d\n", useRippleControls ? 1 : 0);
    failed |= stream.PrintLine("NumWaves %d\n", numWaves);
    failed |= stream.PrintLine("FadeWaves %d\n", fadeWaves);
    failed |= stream.PrintLine("SpherifyCustomWidth %g\n", spherifyCustomWidth);
    failed |= stream.PrintLine("SpherifyCustomHeight %g\n", spherifyCustomHeight);
    return failed != 0 ? kCommandFailed : kCommandOk;
}

// Handlers for the stored lines. Here a value that cannot be read makes the command fail, where
// the gradient unit's handlers would mostly carry on.
struct WarpInstanceReading {
    static WarpInstance& Of(CommandEnabler& object) { return static_cast<WarpInstance&>(object); }

    template <double WarpInstance::*Field>
    static int Number(CommandIO& stream, CommandEnabler& object) {
        return stream.ReadDouble(&(Of(object).*Field));
    }
    // The value passes through an int because ReadSwitch delivers one; any value other than 0
    // counts as on.
    template <bool WarpInstance::*Field>
    static int Switch(CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
        Of(object).*Field = value != 0;
        return kCommandOk;
    }
    // Uses the same reader as Switch but keeps the number itself, as the wave counts need.
    template <int32_t WarpInstance::*Field>
    static int Count(CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
        Of(object).*Field = value;
        return kCommandOk;
    }
    // The word table is a template argument too, which works because the tables have static
    // storage. A missing word is a failure, while an unknown word is accepted and sets 1, the
    // first word of the table.
    template <int32_t WarpInstance::*Field, const char* const* Words, int N>
    static int Word(CommandIO& stream, CommandEnabler& object) {
        char word[64];
        if (!ReadToken(stream, word, sizeof word)) return kCommandFailed;
        const int index = FindWord(word, Words, N);
        Of(object).*Field = index < 0 ? 1 : index + 1;
        return kCommandOk;
    }
    // The frame alone is enough to mark the instance as having a target; the matrix then keeps the
    // value it had.
    static int TargetFrame(CommandIO& stream, CommandEnabler& object) {
        if (stream.ReadDouble(&Of(object).warpTargetFrame) != kCommandOk) return kCommandFailed;
        Of(object).hasTarget = true;
        return kCommandOk;
    }
    static int TargetMatrix(CommandIO& stream, CommandEnabler& object) {
        Matrix4 matrix;
        if (stream.ReadMatrix4(matrix.Data()) != kCommandOk) return kCommandFailed;
        // Going through SetTargetMatrix renews the inverse and the flag as well, which storing the
        // matrix directly would not do.
        Of(object).SetTargetMatrix(matrix);
        return kCommandOk;
    }
    static int Center(CommandIO& stream, CommandEnabler& object) {
        // Read into a local first, so a failed read leaves the old centre whole.
        double xyz[3];
        if (stream.ReadPoint3(xyz) != kCommandOk) return kCommandFailed;
        Of(object).center = Point3{xyz[0], xyz[1], xyz[2]};
        return kCommandOk;
    }
    static int End(CommandIO& stream, CommandEnabler&) { return ReadEnd(stream, "WarpInstance"); }
};

// Only the first call fills the table. The keywords must match those in WriteBody, and each word
// table must be paired with the field whose values it numbers, since the compiler accepts any
// int32_t field with any table.
void WarpInstance::RegisterCommands() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    using R = WarpInstanceReading;
    RegisterCommand("WarpTargetFrame", &R::TargetFrame);
    RegisterCommand("WarpTargetMatrix", &R::TargetMatrix);
    RegisterCommand("Style", &R::Word<&WarpInstance::style, kStyleWords, int(std::size(kStyleWords))>);
    RegisterCommand("Axis", &R::Word<&WarpInstance::axis, kAxisWords, int(std::size(kAxisWords))>);
    RegisterCommand("Amount", &R::Number<&WarpInstance::amount>);
    RegisterCommand("Limits", &R::Number<&WarpInstance::limits>);
    RegisterCommand("Smoothing", &R::Number<&WarpInstance::smoothing>);
    RegisterCommand("WaveLength", &R::Number<&WarpInstance::waveLength>);
    RegisterCommand("Propagation", &R::Number<&WarpInstance::propagation>);
    RegisterCommand("Center", &R::Center);
    RegisterCommand("Direction", &R::Number<&WarpInstance::direction>);
    RegisterCommand("Rotation", &R::Number<&WarpInstance::rotation>);
    RegisterCommand("OverrideWarpUnitValues", &R::Switch<&WarpInstance::overrideWarpUnitValues>);
    RegisterCommand("GlobLoc", &R::Word<&WarpInstance::globLoc, kSpaceWords, int(std::size(kSpaceWords))>);
    RegisterCommand("WhatToWarp", &R::Word<&WarpInstance::whatToWarp, kWhatWords, int(std::size(kWhatWords))>);
    RegisterCommand("UseRippleControls", &R::Switch<&WarpInstance::useRippleControls>);
    RegisterCommand("NumWaves", &R::Count<&WarpInstance::numWaves>);
    RegisterCommand("FadeWaves", &R::Count<&WarpInstance::fadeWaves>);
    RegisterCommand("SpherifyCustomWidth", &R::Number<&WarpInstance::spherifyCustomWidth>);
    RegisterCommand("SpherifyCustomHeight", &R::Number<&WarpInstance::spherifyCustomHeight>);
    RegisterCommand("end", &R::End);
}
