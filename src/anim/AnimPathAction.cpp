/*
 * Holds the settings of a motion action and moves them between memory and scene text. Codes for
 * the action type and the face are stored as numbers and translated through two word tables, both
 * when WriteBody prints them and when the handlers from RegisterCommands read them. CopyFrom and
 * IsOff give special meaning to certain seed values and time ranges, and WrapAngle is a
 * free-standing helper for angles.
 */
#include "anim/AnimPathAction.h"

#include "anim/internal/AnimReading.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include <cmath>
#include <cstring>

using namespace anim::detail;

namespace {
struct CodeWord {
    int32_t code;
    const char* word;
};
}  // namespace

// The first entry is also the fallback for unknown codes and words, so None has to stay first. The
// words are the scene text format: renaming one makes existing text read as None.
static const CodeWord kActionWords[] = {
    {AnimPathAction::kNone, "None"},
    {AnimPathAction::kPitch, "Pitch"},
    {AnimPathAction::kSpin, "Spin"},
    {AnimPathAction::kTwirl, "Twirl"},
    {AnimPathAction::kFreeTumble, "FreeTumble"},
    {AnimPathAction::kFollow2D, "Follow2D"},
    {AnimPathAction::kFollow3D, "Follow3D"},
    {AnimPathAction::kFollow3DTwirl, "Follow3DTwirl"},
    {AnimPathAction::kFaceCamera, "FaceCamera"},
    {AnimPathAction::kPathWander, "PathWander"},
    {AnimPathAction::kPathFreeWander, "PathFreeWander"},
    {AnimPathAction::kPathFreeWanderTumble, "PathFreeWanderTumble"},
    {AnimPathAction::kPathFreeWanderTumble2, "PathFreeWanderTumble2"},
    {AnimPathAction::kPoseNone, "PoseNone"},
    {AnimPathAction::kPoseTitleRollUp, "PoseTitleRollUp"},
    {AnimPathAction::kPoseTitleRollDown, "PoseTitleRollDown"},
    {AnimPathAction::kPoseTitleCrawlRight, "PoseTitleCrawlRight"},
    {AnimPathAction::kPoseTitleCrawlLeft, "PoseTitleCrawlLeft"},
    {AnimPathAction::kPosePitch, "PosePitch"},
    {AnimPathAction::kPoseSpin, "PoseSpin"},
    {AnimPathAction::kPoseTwirl, "PoseTwirl"},
    {AnimPathAction::kPoseFreeTumble, "PoseFreeTumble"},
    {AnimPathAction::kPoseWander, "PoseWander"},
    {AnimPathAction::kPoseFreeWander, "PoseFreeWander"},
    {AnimPathAction::kPoseFreeWanderTumble, "PoseFreeWanderTumble"},
    {AnimPathAction::kPoseFreeWanderTumble2, "PoseFreeWanderTumble2"},
};

// Front comes first for the same reason: it stands in for any face that is not found.
static const CodeWord kFaceWords[] = {
    {AnimPathAction::kFront, "Front"}, {AnimPathAction::kBack, "Back"}, {AnimPathAction::kTop, "Top"},
    {AnimPathAction::kBottom, "Bottom"}, {AnimPathAction::kLeft, "Left"}, {AnimPathAction::kRight, "Right"},
};

template <size_t N>
static const char* WordOf(const CodeWord (&table)[N], int32_t code) {
    for (const CodeWord& entry : table)
        if (entry.code == code) return entry.word;
    return table[0].word;
}

// The comparison is exact, including case, so "spin" would not match "Spin" and gives the first
// entry's code.
template <size_t N>
static int32_t CodeOf(const CodeWord (&table)[N], const char* word) {
    for (const CodeWord& entry : table)
        if (std::strcmp(entry.word, word) == 0) return entry.code;
    return table[0].code;
}

const char* AnimPathAction::ActionTypeWord(int32_t code) { return WordOf(kActionWords, code); }
int32_t AnimPathAction::ActionTypeFromWord(const char* word) { return CodeOf(kActionWords, word); }

// Brings an angle into 0 up to but not including 360; infinities and NaN become 0.
double AnimPathAction::WrapAngle(double degrees) {
    if (!std::isfinite(degrees)) return 0.0;
    // fmod instead of repeated steps: the result is the same and huge angles cannot hang.
    double wrapped = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its input: 725 gives 5 at once, but -90 stays -90 and needs the added
    // turn to become 270.
    if (wrapped < 0.0) wrapped += 360.0;
    // A tiny negative value such as -1e-20 rounds to exactly 360 in the addition above, and this
    // brings it back to 0.
    if (wrapped >= 360.0) wrapped -= 360.0;
    return wrapped;
}

AnimPathAction::AnimPathAction() { RegisterCommands(); }

// One static table is shared by every AnimPathAction.
NameTable* AnimPathAction::CommandTable() const {
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

// Leaves randomSeed as it is, so a reset action keeps its seed.
void AnimPathAction::Reset() {
    blendingRange = 0.25;
    actionType = kNone;
    startTime = 0.0;
    endTime = 100.0;
    for (double& value : amount) value = 0.0;
    useCommonCenter = false;
    faceValue = kFront;
}

// Copies everything but treats the seed specially, so the copy need not end up with the source's
// seed.
void AnimPathAction::CopyFrom(const AnimPathAction& other) {
    actionType = other.actionType;
    blendingRange = other.blendingRange;
    // A source seed of 0 means there is none to pass on, and this action keeps its own.
    if (other.randomSeed != 0) randomSeed = other.randomSeed;
    startTime = other.startTime;
    endTime = other.endTime;
    for (int i = 0; i < 7; ++i) amount[i] = other.amount[i];
    useCommonCenter = other.useCommonCenter;
    faceValue = other.faceValue;
    // A seed of 1 asks for a new one. The test comes after the copy, so it catches a 1 taken from
    // the source as well as one already held here; the source keeps its 1.
    if (randomSeed == 1) randomSeed = static_cast<uint32_t>(FreshSeed());
}

// An action without a type, or with an empty or backwards time range, has no effect: start 50 with
// end 50 counts as off.
bool AnimPathAction::IsOff() const {
    // Written as a negated greater-than so that a NaN time also counts as off.
    return actionType == kNone || actionType == kPoseNone || !(endTime * 0.01 > startTime * 0.01);
}

int AnimPathAction::WriteBody(CommandIO& stream) {
    // A failed line does not stop the ones after it; the failure only shows in the return value.
    int failed = stream.PrintLine("actionType \"%s\"\n", ActionTypeWord(actionType));
    failed |= stream.PrintLine("blendingRange %f\n", blendingRange);
    failed |= stream.PrintLine("randomSeed %ld\n", static_cast<long>(randomSeed));
    failed |= stream.PrintLine("startTime %f\n", startTime);
    failed |= stream.PrintLine("endTime %f\n", endTime);
    // Text names count from 1 and the array from 0. The rising order matters on reading: amount5
    // to amount7 must follow amount2 to amount4, which overwrite them.
    for (int i = 0; i < 7; ++i) failed |= stream.PrintLine("amount%d %f\n", i + 1, amount[i]);
    failed |= stream.PrintLine("useCommonCenter %d\n", useCommonCenter ? 1 : 0);
    failed |= stream.PrintLine("faceValue \"%s\"\n", WordOf(kFaceWords, faceValue));
    return failed != 0 ? -1 : 0;
}

static AnimPathAction& Action(CommandEnabler& object) { return static_cast<AnimPathAction&>(object); }

// "amount2" .. "amount4" also set amount5 .. amount7 (the wanders' upper bounds default to
// their lower bounds); a later "amount5" .. "amount7" line overrides.
template <int Index>
static int AmountCommand(CommandIO& stream, CommandEnabler& object) {
    AnimPathAction& action = Action(object);
    ReadSingle(stream, action.amount[Index]);
    // For "amount2" Index is 1, so its value also lands in amount[4], the slot of "amount5".
    // "amount1" has no such partner.
    if (Index >= 1 && Index <= 3) action.amount[Index + 3] = action.amount[Index];
    return kCommandOk;
}

void AnimPathAction::RegisterCommands() {
    // The line is accepted on reading but nothing from it is kept in the action, and WriteBody
    // does not print it.
    RegisterCommand("animVersion", [](CommandIO& stream, CommandEnabler&) {
        return ReadAnimVersion(stream, nullptr, nullptr, true);
    });
    RegisterCommand("blendingRange", [](CommandIO& stream, CommandEnabler& object) {
        ReadNumber(stream, Action(object).blendingRange);
        return kCommandOk;
    });
    RegisterCommand("actionType", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        // A missing word fails the command, whereas an unknown word is accepted and becomes None.
        if (!ReadWord(stream, word, sizeof word)) return kCommandFailed;
        Action(object).actionType = ActionTypeFromWord(word);
        return kCommandOk;
    });
    RegisterCommand("randomSeed", [](CommandIO& stream, CommandEnabler& object) {
        (void)scenetext::ReadSeed(stream, Action(object).randomSeed);  // a seed that cannot be read stays
        return kCommandOk;
    });
    RegisterCommand("startTime", [](CommandIO& stream, CommandEnabler& object) {
        ReadSingle(stream, Action(object).startTime);
        return kCommandOk;
    });
    RegisterCommand("endTime", [](CommandIO& stream, CommandEnabler& object) {
        ReadSingle(stream, Action(object).endTime);
        return kCommandOk;
    });
    RegisterCommand("amount1", &AmountCommand<0>);
    RegisterCommand("amount2", &AmountCommand<1>);
    RegisterCommand("amount3", &AmountCommand<2>);
    RegisterCommand("amount4", &AmountCommand<3>);
    RegisterCommand("amount5", &AmountCommand<4>);
    RegisterCommand("amount6", &AmountCommand<5>);
    RegisterCommand("amount7", &AmountCommand<6>);
    RegisterCommand("useCommonCenter", [](CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        // An unreadable switch keeps the old value and still reports success.
        if (stream.ReadSwitch(&value) == kCommandOk) Action(object).useCommonCenter = value != 0;
        return kCommandOk;
    });
    RegisterCommand("faceValue", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        if (!ReadWord(stream, word, sizeof word)) return kCommandFailed;
        // An unknown face word becomes Front.
        Action(object).faceValue = CodeOf(kFaceWords, word);
        return kCommandOk;
    });
    // Closes the block without deriving anything, since the action holds only plain settings.
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler&) { return ReadEndOf(stream, "AnimPathAction"); });
}
