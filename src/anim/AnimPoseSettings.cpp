/*
 * Saves a pose's layout options as keyed text lines and reads them back. WriteBody prints one line
 * per option, and RegisterCommands binds each of those keys to a handler that parses the line into
 * the same field. All instances share one command table, so handlers receive the object to fill as
 * a parameter. Choices are stored as words through two tables used in both directions, which means
 * that a new option or word has to be added for writing and reading alike. The end line completes
 * the angle that may have been left unset.
 */
#include "anim/AnimPoseSettings.h"

#include "anim/internal/AnimReading.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <cstring>

using namespace anim::detail;

namespace {
// Pairs a stored number with its word in the text form; the same entries serve the writer and the
// reader.
struct TypeWord {
    int32_t type;
    const char* word;
};
}  // namespace

// The reading order: "Circle" and "Square" are older words for the z shapes.
static const TypeWord kTypeWords[] = {
    {AnimPoseSettings::kHorizontalLine, "HorizontalLine"}, {AnimPoseSettings::kVerticalLine, "VerticalLine"},
    {AnimPoseSettings::kDepthLine, "DepthLine"},           {AnimPoseSettings::kCircleX, "CircleX"},
    {AnimPoseSettings::kCircleY, "CircleY"},               {AnimPoseSettings::kCircleZ, "Circle"},
    {AnimPoseSettings::kCircleZ, "CircleZ"},               {AnimPoseSettings::kFilledCircleX, "FilledCircleX"},
    {AnimPoseSettings::kFilledCircleY, "FilledCircleY"},   {AnimPoseSettings::kFilledCircleZ, "FilledCircleZ"},
    {AnimPoseSettings::kSquareZ, "Square"},                {AnimPoseSettings::kSquareX, "SquareX"},
    {AnimPoseSettings::kSquareY, "SquareY"},               {AnimPoseSettings::kSquareZ, "SquareZ"},
    {AnimPoseSettings::kFilledSquareX, "FilledSquareX"},   {AnimPoseSettings::kFilledSquareY, "FilledSquareY"},
    {AnimPoseSettings::kFilledSquareZ, "FilledSquareZ"},   {AnimPoseSettings::kPushOut, "PushOut"},
    {AnimPoseSettings::kSpreadOnGround, "SpreadOnGround"}, {AnimPoseSettings::kSpreadOnWall, "SpreadOnWall"},
    {AnimPoseSettings::kSphereVolume, "SphereVolume"},     {AnimPoseSettings::kSphereShell, "SphereShell"},
    {AnimPoseSettings::kCylinder, "Cylinder"},
};

// Each face and each word occurs once here, so the order of the entries has no effect, unlike in
// the table above.
static const TypeWord kFaceWords[] = {
    {AnimPoseSettings::kTop, "Top"},
    {AnimPoseSettings::kTopConstrained, "TopConstrained"},
    {AnimPoseSettings::kBottom, "Bottom"},
    {AnimPoseSettings::kBottomConstrained, "BottomConstrained"},
    {AnimPoseSettings::kFront, "Front"},
    {AnimPoseSettings::kFrontConstrained, "FrontConstrained"},
    {AnimPoseSettings::kBack, "Back"},
    {AnimPoseSettings::kBackConstrained, "BackConstrained"},
    {AnimPoseSettings::kLeft, "Left"},
    {AnimPoseSettings::kLeftConstrained, "LeftConstrained"},
    {AnimPoseSettings::kRight, "Right"},
    {AnimPoseSettings::kRightConstrained, "RightConstrained"},
};

const char* AnimPoseSettings::DistributeWord(int32_t type) {
    // The two z shapes are answered before the search, because the table lists their older words
    // first and the loop would return "Circle" or "Square".
    if (type == kCircleZ) return "CircleZ";
    if (type == kSquareZ) return "SquareZ";
    for (const TypeWord& entry : kTypeWords)
        if (entry.type == type) return entry.word;
    // Also covers numbers that are not in the table. The reader finds no entry for "None" either
    // and falls back to kNone, so the word survives a save and a read.
    return "None";
}

AnimPoseSettings::AnimPoseSettings() { RegisterCommands(); }

// An unset end means a full turn from the start angle, chosen so that the result stays within 360
// degrees for starts within that range. A start of 0 gives 360, 90 gives -270 and -90 gives 270.
double AnimPoseSettings::EndAngle() const {
    if (distributeParam2b > kUnsetAngle) return distributeParam2b;
    return distributeParam2 + 360.0 > 360.0 ? distributeParam2 - 360.0 : distributeParam2 + 360.0;
}

NameTable* AnimPoseSettings::CommandTable() const {
    // One table for all instances, created on first use. This works because the handlers keep no
    // reference to a particular object.
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

void AnimPoseSettings::Reset() {
    // A newly constructed object supplies the defaults, so initial values are kept in one place
    // and a new field is reset without a change here.
    AnimPoseSettings defaults;
    *this = defaults;
}

// Copies everything except two things: a distribution type of zero or below does not replace the
// present one, and seeds that arrive as zero are replaced by new ones. The result can therefore
// differ from the source.
void AnimPoseSettings::AssignFrom(const AnimPoseSettings& source) {
    if (this == &source) return;
    // Must be read before the copy below overwrites it.
    const int32_t oldType = distributeType;
    *this = source;
    if (source.distributeType <= 0) distributeType = oldType;
    // The new seed is kept in this object only, so the random arrangement can be repeated from it
    // later while the source still holds zero.
    if (shuffleSeed == 0) shuffleSeed = FreshSeed();
    if (distributeSeed == 0) distributeSeed = FreshSeed();
    if (randomizeSeed == 0) randomizeSeed = FreshSeed();
}

int AnimPoseSettings::WriteBody(CommandIO& stream) {
    // Written when distributeMenu2 matches no entry of the face table.
    const char* faceWord = "Front";
    for (const TypeWord& entry : kFaceWords)
        if (entry.type == distributeMenu2) faceWord = entry.word;
    // Results are collected rather than checked one by one: a failed line does not stop the ones
    // after it, and any failure makes the method return -1.
    int failed = 0;
    failed |= stream.PrintLine("moveToCenter \"%s\"\n", moveToCenter ? "true" : "false");
    failed |= stream.PrintLine("spread %f\n", spread);
    // The axis flags go out as 0 or 1 and come back through AxesCommand, which reads three numbers
    // and takes any value other than zero as true.
    failed |= stream.PrintLine("spreadXYZ %d %d %d\n", int(spreadXYZ[0]), int(spreadXYZ[1]), int(spreadXYZ[2]));
    failed |= stream.PrintLine("shuffleSeed %ld\n", long(shuffleSeed));
    failed |= stream.PrintLine("shuffleType %d\n", shuffleType);
    failed |= stream.PrintLine("distributeSeed %ld\n", long(distributeSeed));
    failed |= stream.PrintLine("distributeType \"%s\"\n", DistributeWord(distributeType));
    failed |= stream.PrintLine("distributeSize %f\n", distributeSize);
    failed |= stream.PrintLine("distributeParam1 %f\n", distributeParam1);
    failed |= stream.PrintLine("distributeParam2 %f\n", distributeParam2);
    // An unset end is written as the read completes it, so that what is read back saves
    // the same (a pose made or reset in this session holds it unset).
    failed |= stream.PrintLine("distributeParam2b %f\n", EndAngle());
    // Any value but kYAxis is written as "XAxis", which matches the reader's fallback.
    failed |= stream.PrintLine("distributeMenu1 \"%s\"\n", distributeMenu1 == kYAxis ? "YAxis" : "XAxis");
    failed |= stream.PrintLine("distributeMenu2 \"%s\"\n", faceWord);
    failed |= stream.PrintLine("distributeCheck1 %d\n", int(distributeCheck1));
    failed |= stream.PrintLine("randomizeSeed %ld\n", long(randomizeSeed));
    failed |= stream.PrintLine("randomizeDistance %f\n", randomizeDistance);
    failed |= stream.PrintLine("randomizeXYZ %d %d %d\n", int(randomizeXYZ[0]), int(randomizeXYZ[1]),
                               int(randomizeXYZ[2]));
    failed |= stream.PrintLine("moveXYZ %d\n", int(moveXYZ));
    failed |= stream.PrintLine("moveDistance %f\n", moveDistance);
    failed |= stream.PrintLine("moveDirection %f %f %f\n", moveDirection.x, moveDirection.y, moveDirection.z);
    failed |= stream.PrintLine("moveDirectionVector %f %f %f\n", moveDirectionVector.x, moveDirectionVector.y,
                               moveDirectionVector.z);
    failed |= stream.PrintLine("localScale %f %f %f\n", localScale.x, localScale.y, localScale.z);
    failed |= stream.PrintLine("globalScale %f %f %f\n", globalScale.x, globalScale.y, globalScale.z);
    failed |= stream.PrintLine("globalCenterRotation %f %f %f\n", globalCenterRotation.x, globalCenterRotation.y,
                               globalCenterRotation.z);
    failed |= stream.PrintLine("localCenterRotation %f %f %f\n", localCenterRotation.x, localCenterRotation.y,
                               localCenterRotation.z);
    return failed != 0 ? -1 : 0;
}

// The cast is unchecked. It holds because these handlers are registered for AnimPoseSettings
// objects, so they must not be placed in the table of another class.
static AnimPoseSettings& Settings(CommandEnabler& object) { return static_cast<AnimPoseSettings&>(object); }

// Member pointers let one handler template serve every key of a kind.
template <double AnimPoseSettings::*Field>
static int NumberCommand(CommandIO& stream, CommandEnabler& object) {
    // Reads into a local first, so a failed read leaves the field at its previous value. The other
    // handler templates below follow the same rule.
    double value = 0.0;
    if (stream.ReadDouble(&value) != kCommandOk) return kCommandFailed;
    Settings(object).*Field = value;
    return kCommandOk;
}

// Takes three numbers in the order x, y, z; the field is replaced as a whole, so a line with a
// missing number changes none of the three.
template <Point3 AnimPoseSettings::*Field>
static int PointCommand(CommandIO& stream, CommandEnabler& object) {
    double xyz[3];
    if (stream.ReadPoint3(xyz) != kCommandOk) return kCommandFailed;
    Settings(object).*Field = Point3{xyz[0], xyz[1], xyz[2]};
    return kCommandOk;
}

// Serves the seeds as well as shuffleType. No range is checked here, so negative values arrive
// unchanged, and for shuffleType they have a meaning of their own in the shuffle.
template <int32_t AnimPoseSettings::*Field>
static int IntegerCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    Settings(object).*Field = value;
    return kCommandOk;
}

// Any number other than zero counts as true, so a 2 reads the same as a 1 and is saved as 1
// afterwards.
template <bool AnimPoseSettings::*Field>
static int FlagCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    Settings(object).*Field = value != 0;
    return kCommandOk;
}

// The parameter is a pointer to a whole array member, hence the parentheses around the dereference
// before the index.
template <bool (AnimPoseSettings::*Field)[3]>
static int AxesCommand(CommandIO& stream, CommandEnabler& object) {
    double xyz[3];
    if (stream.ReadPoint3(xyz) != kCommandOk) return kCommandFailed;
    for (int i = 0; i < 3; ++i) (Settings(object).*Field)[i] = xyz[i] != 0.0;
    return kCommandOk;
}

// Besides the keys that WriteBody prints, this accepts a version line and the closing line.
// Handlers store values independently of each other, so the order of the option lines does not
// matter.
void AnimPoseSettings::RegisterCommands() {
    using S = AnimPoseSettings;
    // Stores nothing in the settings; the line is only passed on to the shared version reader.
    RegisterCommand("animVersion", [](CommandIO& stream, CommandEnabler&) {
        return ReadAnimVersion(stream, nullptr, nullptr);
    });
    RegisterCommand("moveToCenter", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        if (!ReadWord(stream, word, sizeof word)) return kCommandFailed;
        // Only the exact word "false" switches the option off; any other word switches it on.
        Settings(object).moveToCenter = std::strcmp(word, "false") != 0;
        return kCommandOk;
    });
    RegisterCommand("spread", &NumberCommand<&S::spread>);
    RegisterCommand("spreadXYZ", &AxesCommand<&S::spreadXYZ>);
    RegisterCommand("shuffleSeed", &IntegerCommand<&S::shuffleSeed>);
    RegisterCommand("shuffleType", &IntegerCommand<&S::shuffleType>);
    RegisterCommand("distributeSeed", &IntegerCommand<&S::distributeSeed>);
    RegisterCommand("distributeType", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        if (!ReadWord(stream, word, sizeof word)) return kCommandFailed;
        // A word missing from the table resets the type to kNone instead of keeping the earlier
        // one. Older words such as "Circle" are found here and are saved as "CircleZ" the next
        // time.
        int32_t type = kNone;
        for (const TypeWord& entry : kTypeWords)
            if (std::strcmp(entry.word, word) == 0) {
                type = entry.type;
                break;
            }
        Settings(object).distributeType = type;
        return kCommandOk;
    });
    RegisterCommand("distributeSize", &NumberCommand<&S::distributeSize>);
    RegisterCommand("distributeParam1", &NumberCommand<&S::distributeParam1>);
    RegisterCommand("distributeParam2", &NumberCommand<&S::distributeParam2>);
    RegisterCommand("distributeParam2b", &NumberCommand<&S::distributeParam2b>);
    RegisterCommand("distributeMenu1", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        if (!ReadWord(stream, word, sizeof word)) return kCommandFailed;
        // Every word other than "YAxis" selects the x axis.
        Settings(object).distributeMenu1 = std::strcmp(word, "YAxis") == 0 ? kYAxis : kXAxis;
        return kCommandOk;
    });
    RegisterCommand("distributeMenu2", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        if (!ReadWord(stream, word, sizeof word)) return kCommandFailed;
        // Unlike the distribution type, an unknown face word is accepted without an error and
        // leaves the present face as it was.
        for (const TypeWord& entry : kFaceWords)
            if (std::strcmp(entry.word, word) == 0) Settings(object).distributeMenu2 = entry.type;
        return kCommandOk;
    });
    RegisterCommand("distributeCheck1", &FlagCommand<&S::distributeCheck1>);
    RegisterCommand("randomizeSeed", &IntegerCommand<&S::randomizeSeed>);
    RegisterCommand("randomizeDistance", &NumberCommand<&S::randomizeDistance>);
    RegisterCommand("randomizeXYZ", &AxesCommand<&S::randomizeXYZ>);
    RegisterCommand("moveXYZ", &FlagCommand<&S::moveXYZ>);
    RegisterCommand("moveDistance", &NumberCommand<&S::moveDistance>);
    RegisterCommand("moveDirection", &PointCommand<&S::moveDirection>);
    RegisterCommand("moveDirectionVector", &PointCommand<&S::moveDirectionVector>);
    RegisterCommand("localScale", &PointCommand<&S::localScale>);
    RegisterCommand("globalScale", &PointCommand<&S::globalScale>);
    RegisterCommand("globalCenterRotation", &PointCommand<&S::globalCenterRotation>);
    RegisterCommand("localCenterRotation", &PointCommand<&S::localCenterRotation>);
    // The unset angle is completed here and not while distributeParam2 is read, because only at
    // the end is it known whether an explicit end angle was given. If the end line is not
    // accepted, the angle stays unset.
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler& object) {
        if (ReadEndOf(stream, "AnimPoseSettings") != kCommandOk) return kCommandFailed;
        Settings(object).CompleteUnsetAngle();
        return kCommandOk;
    });
}
