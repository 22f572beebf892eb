/*
 * Fills, copies, writes and reads the settings of a cloth flag, whose stored form is one line per
 * key. The constructor sets the defaults that depend on the size and registers the key handlers,
 * which all units share. Writing prints the fields under their keys; reading goes the other way,
 * as a handler takes its value from the stream and stores it in the unit it is handed, until the
 * end key pops that unit. Word tables serve both directions for the enumerations. A new stored
 * setting therefore needs a line in the copy, the writer and the registration, with the same key
 * spelling in the last two.
 */
#include "effects/FlagUnit.h"

#include "effects/qvSpringSystem.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

// ---- Enumeration words -------------------------------------------------------------------------

namespace {
// One row of an enumeration table, searched by value when writing and by text when reading.
struct Word {
    int32_t value;
    const char* text;
};
}  // namespace

// The texts of these tables are part of the stored form. If one is renamed, blocks written with
// the old word no longer match and read as the fallback. Row order has no effect, because lookups
// compare the value or the text and not the position.
static constexpr Word kLockEdgeWords[] = {{1, "None"}, {2, "Left"},       {3, "Right"},      {4, "Top"},
                                          {5, "Bottom"}, {6, "Left_Right"}, {7, "Top_Bottom"}, {8, "All"}};
static constexpr Word kLockPointsWords[] = {{1, "None"},
                                            {2, "Edge"},
                                            {3, "Corners"},
                                            {4, "Corners_One_Center"},
                                            {5, "Corners_Two_Centers"},
                                            {6, "Two_Centers"}};
static constexpr Word kPoleTypeWords[] = {{1, "None"}, {2, "Cylinder"}, {3, "Plane"}, {4, "Cube"}};
static constexpr Word kCapStyleWords[] = {{1, "None"}, {2, "Ball"}, {3, "Cube"}};
static constexpr Word kSelfCollisionWords[] = {{1, "None"}, {2, "Fast"}, {3, "Accurate"}};

// Scans for the value and returns the text of its row, or the fallback if no row has it, so the
// writer gets a printable word even for a number outside the table. For example, pole type 7 is
// written as "None".
template <size_t N>
static const char* WordOf(const Word (&words)[N], int32_t value, const char* fallback) {
    for (const Word& w : words)
        if (w.value == value) return w.text;
    return fallback;
}

// The reverse of WordOf. The comparison is exact and case-sensitive: "Top" gives 4 for the lock
// edge, while "top" matches no row and gives the fallback, 2.
template <size_t N>
static int32_t ValueOf(const Word (&words)[N], const char* text, int32_t fallback) {
    for (const Word& w : words)
        if (std::strcmp(w.text, text) == 0) return w.value;
    return fallback;
}

// Each pair of functions below uses the same default in both directions, here "Left" and
// kLockLeft. A value without a row is thus written as a word that reads back as the field's
// default.
const char* FlagUnit::LockEdgeWord(int32_t value) { return WordOf(kLockEdgeWords, value, "Left"); }
int32_t FlagUnit::ParseLockEdge(const char* word) { return ValueOf(kLockEdgeWords, word, kLockLeft); }
const char* FlagUnit::LockPointsWord(int32_t value) { return WordOf(kLockPointsWords, value, "Corners_One_Center"); }
int32_t FlagUnit::ParseLockPoints(const char* word) {
    return ValueOf(kLockPointsWords, word, kPointsCornersOneCenter);
}
const char* FlagUnit::PoleTypeWord(int32_t value) { return WordOf(kPoleTypeWords, value, "None"); }
int32_t FlagUnit::ParsePoleType(const char* word) { return ValueOf(kPoleTypeWords, word, kPoleNone); }
// The table is consulted just for the values 1 and 3; 2 and any unlisted number give "Ball", which
// ParseCapStyle also uses for an unknown word.
const char* FlagUnit::CapStyleWord(int32_t value) { return value == kCapNone || value == kCapCube ? WordOf(kCapStyleWords, value, "Ball") : "Ball"; }
int32_t FlagUnit::ParseCapStyle(const char* word) { return ValueOf(kCapStyleWords, word, kCapBall); }
const char* FlagUnit::SelfCollisionWord(int32_t value) { return WordOf(kSelfCollisionWords, value, "None"); }
int32_t FlagUnit::ParseSelfCollision(const char* word) {
    return ValueOf(kSelfCollisionWords, word, kCollisionNone);
}

// ---- Construction and copies -------------------------------------------------------------------

FlagUnit::FlagUnit(const char* unitName, double unitWidth, double unitHeight, double scale) {
    // Sets just the values that depend on the arguments, plus the wind direction and the
    // placement; the other fields keep the initial values of their declarations.
    SetDefaults(unitWidth, unitHeight, scale);
    RegisterCommands();
    SetName(unitName);
}

// Null gives an empty name. A longer text is cut to 255 characters, and the buffer stays
// terminated.
void FlagUnit::SetName(const char* text) {
    std::snprintf(name, sizeof name, "%s", text != nullptr ? text : "");
}

void FlagUnit::SetDefaults(double unitWidth, double unitHeight, double scale) {
    // Truncation is toward zero, so 47.9 becomes 47. It comes first because the offsets and pole
    // sizes below are computed from the truncated member, not from the argument.
    width = std::trunc(unitWidth);
    height = std::trunc(unitHeight);
    scaleX = scaleY = scale;
    defaultWindDirection = qvSpringSystem::WindDirectionFromAngles(85.0, 5.0);
    // With a height of 48 the nudge is 21.6 up, the pole offset 48, the pole length 96 and its
    // radius 0.96, which is one percent of the length.
    flagNudge = {0.0, height * 0.45, 0.0};
    poleOffset = {0.0, height, 0.0};
    flagpoleLength = height * 2.0;
    flagpoleRadius = height * 2.0 * 0.01;
    Matrix4 identity;
    identity.SetIdentity();
    placement = NodeTransform::FromMatrix(identity, Point3{}, "trs", "xyz");
}

// Copies field by field because the class has its copy operations deleted, so a field added to the
// class is not carried over until it gets a line here. The record arrays are left as they are in
// this unit; a caller that needs them empty calls ClearRecords.
void FlagUnit::CopyFrom(const FlagUnit& other) {
    // Besides saving work, this keeps memcpy from being called with the same buffer as source and
    // target, which the language does not allow.
    if (this == &other) return;
    std::memcpy(name, other.name, sizeof name);
    width = other.width;
    height = other.height;
    scaleX = other.scaleX;
    scaleY = other.scaleY;
    nu = other.nu;
    nv = other.nv;
    meshType = other.meshType;
    mass = other.mass;
    edgeMassPercent = other.edgeMassPercent;
    stretch = other.stretch;
    bend = other.bend;
    shear = other.shear;
    airFriction = other.airFriction;
    defaultWindDirection = other.defaultWindDirection;
    defaultWindSpeed = other.defaultWindSpeed;
    defaultGravity = other.defaultGravity;
    lockEdge = other.lockEdge;
    lockPoints = other.lockPoints;
    preRollTime = other.preRollTime;
    preRollFrames = other.preRollFrames;
    frameRate = other.frameRate;
    timeStep = other.timeStep;
    accuracySteps = other.accuracySteps;
    selfCollision = other.selfCollision;
    motionBlurPasses = other.motionBlurPasses;
    sloMo = other.sloMo;
    windVariation = other.windVariation;
    useLocalForces = other.useLocalForces;
    placement.Assign(other.placement);
    flagNudge = other.flagNudge;
    poleOffset = other.poleOffset;
    recordedInWorldSpace = other.recordedInWorldSpace;
    // The index is copied although the arrays are not, so after a copy it holds the other unit's
    // value.
    recordIndex = other.recordIndex;
    std::memcpy(flagpoleName, other.flagpoleName, sizeof flagpoleName);
    flagpoleNameIndex = other.flagpoleNameIndex;
    showFlagpole = other.showFlagpole;
    flagpoleType = other.flagpoleType;
    flagpoleLength = other.flagpoleLength;
    flagpoleRadius = other.flagpoleRadius;
    showFlagpoleCap = other.showFlagpoleCap;
    flagpoleTopCapStyle = other.flagpoleTopCapStyle;
    flagpoleTopCapScale = other.flagpoleTopCapScale;
    flagpoleBottomCapStyle = other.flagpoleBottomCapStyle;
    flagpoleBottomCapScale = other.flagpoleBottomCapScale;
    speedGeneratorSeed = other.speedGeneratorSeed;
    speedGeneratorType = other.speedGeneratorType;
}

// Empties the arrays together so that their lengths stay equal at zero. The recordIndex field is
// not reset here.
void FlagUnit::ClearRecords() {
    windSpeedRecord.Resize(0);
    windDirectionRecord.Resize(0);
    gravityRecord.Resize(0);
    placementRecord.Resize(0);
    nudgeRecord.Resize(0);
}

// ---- Writing -------------------------------------------------------------------------------------

int FlagUnit::WriteBody(CommandIO& stream) {
    // Collects the results of the prints with a bitwise or. A failed line does not stop those
    // after it, but one nonzero result is enough to make the method return -1 at the end.
    int lines = 0;
    lines |= scenetext::PrintQuoted(stream, "Name", name);
    // The %f format keeps six decimals, so a value such as 0.0000001 is stored as 0.000000.
    lines |= stream.PrintLine("Width %f\n", width);
    lines |= stream.PrintLine("Height %f\n", height);
    // Both scales are written, but reading consumes them without storing them, so changing them in
    // a stored block has no effect on the unit.
    lines |= stream.PrintLine("ScaleX %f\n", scaleX);
    lines |= stream.PrintLine("ScaleY %f\n", scaleY);
    lines |= stream.PrintLine("Nu %d\n", nu);
    lines |= stream.PrintLine("Nv %d\n", nv);
    lines |= stream.PrintLine("MeshType %d\n", meshType);
    lines |= stream.PrintLine("LockEdge %s\n", LockEdgeWord(lockEdge));
    lines |= stream.PrintLine("LockPoints %s\n", LockPointsWord(lockPoints));
    lines |= stream.PrintLine("Mass %f\n", mass);
    lines |= stream.PrintLine("EdgeMassPercent %f\n", edgeMassPercent);
    lines |= stream.PrintLine("Stretch %f\n", stretch);
    lines |= stream.PrintLine("Bend %f\n", bend);
    lines |= stream.PrintLine("Shear %f\n", shear);
    lines |= stream.PrintLine("AirFriction %f\n", airFriction);
    lines |= stream.PrintLine("AccuracySteps %d\n", accuracySteps);
    lines |= stream.PrintLine("MotionBlurPasses %d\n", motionBlurPasses);
    lines |= stream.PrintLine("SloMo %f\n", sloMo);
    lines |= stream.PrintLine("WindVariation %f\n", windVariation);
    // Switches are bytes in memory and are stored as 0 or 1, whatever nonzero value the byte
    // holds.
    lines |= stream.PrintLine("UseLocalForces %d\n", useLocalForces != 0 ? 1 : 0);
    lines |= scenetext::PrintQuoted(stream, "FlagpoleName", flagpoleName);
    lines |= stream.PrintLine("FlagpoleNameIndex %d\n", flagpoleNameIndex);
    lines |= stream.PrintLine("ShowFlagpole %d\n", showFlagpole != 0 ? 1 : 0);
    lines |= stream.PrintLine("FlagpoleType %s\n", PoleTypeWord(flagpoleType));
    lines |= stream.PrintLine("FlagpoleLength %f\n", flagpoleLength);
    lines |= stream.PrintLine("FlagpoleRadius %f\n", flagpoleRadius);
    lines |= stream.PrintLine("ShowFlagpoleCap %d\n", showFlagpoleCap != 0 ? 1 : 0);
    lines |= stream.PrintLine("FlagpoleTopCapStyle %s\n", CapStyleWord(flagpoleTopCapStyle));
    lines |= stream.PrintLine("FlagpoleTopCapScale %f\n", flagpoleTopCapScale);
    lines |= stream.PrintLine("FlagpoleBottomCapStyle %s\n", CapStyleWord(flagpoleBottomCapStyle));
    lines |= stream.PrintLine("FlagpoleBottomCapScale %f\n", flagpoleBottomCapScale);
    // The cast makes the argument match %lu on platforms where unsigned long is wider than the
    // 32-bit field.
    lines |= stream.PrintLine("SpeedGeneratorSeed %lu\n", static_cast<unsigned long>(speedGeneratorSeed));
    lines |= stream.PrintLine("SpeedGeneratorType %d\n", speedGeneratorType);
    lines |= stream.PrintLine("PreRollTime %f\n", preRollTime);
    lines |= stream.PrintLine("PreRollFrames %d\n", preRollFrames);
    lines |= stream.PrintLine("SelfCollision %s\n", SelfCollisionWord(selfCollision));
    // The last key written. The default wind and gravity, frame rate, time step, placement and
    // pole offset have no key, so a unit that is read keeps the values it was constructed with for
    // these.
    lines |= stream.PrintLine("FlagNudge %f %f %f\n", flagNudge.x, flagNudge.y, flagNudge.z);
    return lines != 0 ? -1 : 0;
}

// ---- Reading -------------------------------------------------------------------------------------

static FlagUnit& Self(CommandEnabler& object) { return static_cast<FlagUnit&>(object); }

// A function-local static is created on first use, so the table exists by the time the first unit
// needs it, whatever the order in which other statics are initialised.
static NameTable& FlagUnitCommands() {
    static NameTable table(97);
    return table;
}

NameTable* FlagUnit::CommandTable() const { return &FlagUnitCommands(); }

// Handlers of the plain numeric keys, chosen by the member they fill.
template <double FlagUnit::*Field>
static int ReadDoubleKey(CommandIO& stream, CommandEnabler& object) {
    return scenetext::ReadFiniteDouble(stream, Self(object).*Field);
}

// Stores the number without a limit. Counts that drive the grid size, the relaxation passes or the
// pre-roll go through ReadBoundedIntKey instead.
template <int32_t FlagUnit::*Field>
static int ReadIntKey(CommandIO& stream, CommandEnabler& object) {
    return scenetext::ReadSwitchInt(stream, Self(object).*Field);
}

template <uint8_t FlagUnit::*Field>
static int ReadByteKey(CommandIO& stream, CommandEnabler& object) {
    return scenetext::ReadSwitchByte(stream, Self(object).*Field);
}

// A word key: the token mapped through the parser (an unknown word gives its default).
template <int32_t FlagUnit::*Field, int32_t (*Parse)(const char*)>
static int ReadWordKey(CommandIO& stream, CommandEnabler& object) {
    char token[64];
    if (scenetext::ReadToken(stream, token) != kCommandOk) return kCommandFailed;
    // An unknown word is not an error: it overwrites the field with the parser's default, even if
    // the field held something else before. A failed read returns earlier and leaves the field
    // alone.
    Self(object).*Field = Parse(token);
    return kCommandOk;
}

// Width and height are whole numbers, bounded so that later integer conversions hold.
template <double FlagUnit::*Field>
static int ReadSizeKey(CommandIO& stream, CommandEnabler& object) {
    // Read into a local first, so that a failed read cannot leave an unclamped number in the
    // field.
    double value = 0.0;
    if (scenetext::ReadFiniteDouble(stream, value) != kCommandOk) return kCommandFailed;
    // The limit is itself whole, so truncating after the clamp stays within it: 64.9 becomes 64
    // and 5000000 becomes 1000000. Values that SetDefaults derived from the height, such as the
    // pole length, are not recomputed here.
    Self(object).*Field = std::trunc(std::clamp(value, -FlagUnit::kMaxSize, FlagUnit::kMaxSize));
    return kCommandOk;
}

// A count bounded above: a file may hold any number, the simulation cannot take it.
template <int32_t FlagUnit::*Field, int32_t Limit>
static int ReadBoundedIntKey(CommandIO& stream, CommandEnabler& object) {
    int32_t value = 0;
    if (scenetext::ReadSwitchInt(stream, value) != kCommandOk) return kCommandFailed;
    // For Nu with its limit of 200, a stored 500 becomes 200 and 21 stays 21. Anything below the
    // limit is stored as read.
    Self(object).*Field = std::min(value, Limit);
    return kCommandOk;
}

static int ReadNameKey(CommandIO& stream, CommandEnabler& object) {
    return scenetext::ReadToken(stream, Self(object).name);
}

static int ReadFlagpoleNameKey(CommandIO& stream, CommandEnabler& object) {
    return scenetext::ReadToken(stream, Self(object).flagpoleName);
}

// The scale belongs to the flag object that made the unit: a stored one is passed over.
static int ReadIgnoredScale(CommandIO& stream, CommandEnabler&) {
    double ignored = 0.0;
    // The number still has to be taken from the stream, or it would be left there to be read as
    // the next key. Its result is passed on, so a failed read is reported as for other keys.
    return stream.ReadDouble(&ignored);
}

// Accepts a key that WriteBody does not produce. It fills the same field as MeshType, so if a
// block holds both, the later one wins.
static int ReadShearLR(CommandIO& stream, CommandEnabler& object) {
    int32_t on = 0;
    if (scenetext::ReadSwitchInt(stream, on) != kCommandOk) return kCommandFailed;
    // A nonzero switch selects mesh type 1 and zero selects 2.
    Self(object).meshType = on != 0 ? 1 : 2;
    return kCommandOk;
}

static int ReadMeshType(CommandIO& stream, CommandEnabler& object) {
    int32_t value = 0;
    if (scenetext::ReadSwitchInt(stream, value) != kCommandOk) return kCommandFailed;
    // A stored 3 is turned into 6, and other numbers are kept. The unit is then written with 6,
    // which reads back unchanged.
    Self(object).meshType = value == 3 ? 6 : value;
    return kCommandOk;
}

static int ReadSeed(CommandIO& stream, CommandEnabler& object) {
    return stream.ReadUnsignedLong(&Self(object).speedGeneratorSeed);
}

static int ReadFlagNudge(CommandIO& stream, CommandEnabler& object) {
    return scenetext::ReadFinitePoint3(stream, Self(object).flagNudge);
}

static int ReadEnd(CommandIO& stream, CommandEnabler&) {
    char token[64];
    // The word after the end key must name this block. On a mismatch the unit is not popped and
    // the read fails, so a wrongly nested block is not closed by accident. The comparison runs
    // just after a successful read, when the token is filled.
    if (scenetext::ReadToken(stream, token) != kCommandOk || std::strcmp(token, "FlagUnit") != 0)
        return kCommandFailed;
    stream.PopObject();
    return kCommandOk;
}

// The first unit constructed does the registration and later ones return at the guard. Once is
// enough because the handlers keep no state of their own and receive the unit to fill as an
// argument.
void FlagUnit::RegisterCommands() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterCommand("Name", &ReadNameKey);
    RegisterCommand("Width", &ReadSizeKey<&FlagUnit::width>);
    RegisterCommand("Height", &ReadSizeKey<&FlagUnit::height>);
    RegisterCommand("ScaleX", &ReadIgnoredScale);
    RegisterCommand("ScaleY", &ReadIgnoredScale);
    // The member and its limit are template arguments, so each combination becomes a separate
    // plain function whose address fits the table. A limit must therefore be a compile-time
    // constant.
    RegisterCommand("Nu", &ReadBoundedIntKey<&FlagUnit::nu, kMaxGridPoints>);
    RegisterCommand("Nv", &ReadBoundedIntKey<&FlagUnit::nv, kMaxGridPoints>);
    RegisterCommand("ShearLR", &ReadShearLR);
    RegisterCommand("MeshType", &ReadMeshType);
    RegisterCommand("LockEdge", &ReadWordKey<&FlagUnit::lockEdge, &FlagUnit::ParseLockEdge>);
    RegisterCommand("LockPoints", &ReadWordKey<&FlagUnit::lockPoints, &FlagUnit::ParseLockPoints>);
    RegisterCommand("Mass", &ReadDoubleKey<&FlagUnit::mass>);
    RegisterCommand("EdgeMassPercent", &ReadDoubleKey<&FlagUnit::edgeMassPercent>);
    RegisterCommand("Stretch", &ReadDoubleKey<&FlagUnit::stretch>);
    RegisterCommand("Bend", &ReadDoubleKey<&FlagUnit::bend>);
    RegisterCommand("Shear", &ReadDoubleKey<&FlagUnit::shear>);
    RegisterCommand("AirFriction", &ReadDoubleKey<&FlagUnit::airFriction>);
    RegisterCommand("SloMo", &ReadDoubleKey<&FlagUnit::sloMo>);
    RegisterCommand("WindVariation", &ReadDoubleKey<&FlagUnit::windVariation>);
    RegisterCommand("FlagpoleLength", &ReadDoubleKey<&FlagUnit::flagpoleLength>);
    RegisterCommand("FlagpoleRadius", &ReadDoubleKey<&FlagUnit::flagpoleRadius>);
    RegisterCommand("FlagpoleTopCapScale", &ReadDoubleKey<&FlagUnit::flagpoleTopCapScale>);
    RegisterCommand("FlagpoleBottomCapScale", &ReadDoubleKey<&FlagUnit::flagpoleBottomCapScale>);
    RegisterCommand("PreRollTime", &ReadDoubleKey<&FlagUnit::preRollTime>);
    RegisterCommand("AccuracySteps", &ReadBoundedIntKey<&FlagUnit::accuracySteps, kMaxAccuracySteps>);
    RegisterCommand("MotionBlurPasses", &ReadIntKey<&FlagUnit::motionBlurPasses>);
    RegisterCommand("FlagpoleNameIndex", &ReadIntKey<&FlagUnit::flagpoleNameIndex>);
    RegisterCommand("SpeedGeneratorType", &ReadIntKey<&FlagUnit::speedGeneratorType>);
    RegisterCommand("PreRollFrames", &ReadBoundedIntKey<&FlagUnit::preRollFrames, kMaxPreRollFrames>);
    RegisterCommand("UseLocalForces", &ReadByteKey<&FlagUnit::useLocalForces>);
    RegisterCommand("ShowFlagpole", &ReadByteKey<&FlagUnit::showFlagpole>);
    RegisterCommand("ShowFlagpoleCap", &ReadByteKey<&FlagUnit::showFlagpoleCap>);
    RegisterCommand("FlagpoleName", &ReadFlagpoleNameKey);
    RegisterCommand("FlagpoleType", &ReadWordKey<&FlagUnit::flagpoleType, &FlagUnit::ParsePoleType>);
    RegisterCommand("FlagpoleTopCapStyle", &ReadWordKey<&FlagUnit::flagpoleTopCapStyle, &FlagUnit::ParseCapStyle>);
    RegisterCommand("FlagpoleBottomCapStyle",
                    &ReadWordKey<&FlagUnit::flagpoleBottomCapStyle, &FlagUnit::ParseCapStyle>);
    RegisterCommand("SpeedGeneratorSeed", &ReadSeed);
    RegisterCommand("SelfCollision", &ReadWordKey<&FlagUnit::selfCollision, &FlagUnit::ParseSelfCollision>);
    RegisterCommand("FlagNudge", &ReadFlagNudge);
    // The end of the block is handled like any other key; without this entry nothing here would
    // pop the unit.
    RegisterCommand("end", &ReadEnd);
}
