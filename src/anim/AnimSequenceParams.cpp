/*
 * Resets, writes and reads the launch order, overlap, gap and ease settings of a sequence. The
 * constructor registers one handler per keyword in a table shared by all instances, and each
 * handler stores its value in the object it is given. WriteBody prints the same keywords, so a
 * renamed one must change in both places. The launch type is a number in memory and a quoted word
 * in the stream, translated by a single word list.
 */
#include "anim/AnimSequenceParams.h"

#include "anim/internal/AnimReading.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <cstring>

using namespace anim::detail;

// The position in this list is the launch type's number, so "Random" stands for 2. Reordering the
// words would change the meaning of stored types.
static const char* const kLaunchWords[] = {"Birth",     "RevBirth",  "Random",    "Selection", "RevSelection",
                                           "TopBottom", "BottomTop", "LeftRight", "RightLeft", "FrontBack",
                                           "BackFront", "InOut",     "OutIn"};
static constexpr int32_t kLaunchWordCount = int32_t(sizeof kLaunchWords / sizeof kLaunchWords[0]);

AnimSequenceParams::AnimSequenceParams() { RegisterCommands(); }

NameTable* AnimSequenceParams::CommandTable() const {
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

void AnimSequenceParams::Reset() {
    minimizeRotations = true;
    blendingRange = 0.25;
    launchType = kBirth;
    launchSeed = 0;
    overlap = 0.0;
    fragOverlapCheck = false;
    fragOverlap = 0.0;
    startGaps = endGaps = 0.0;
    clumps = 0.0;
    startEase = endEase = 0.0;
    easeAmount = 50.0;
}

// A number outside the list, such as -1 or 13, gives "Birth", so a valid word is written in any
// case.
const char* AnimSequenceParams::LaunchTypeWord(int32_t type) {
    return type >= 0 && type < kLaunchWordCount ? kLaunchWords[type] : kLaunchWords[0];
}

// The comparison is case-sensitive; an unknown word such as "random" falls back to kBirth.
int32_t AnimSequenceParams::LaunchTypeFromWord(const char* word) {
    for (int32_t i = 0; i < kLaunchWordCount; ++i)
        if (std::strcmp(word, kLaunchWords[i]) == 0) return i;
    return kBirth;
}

// %g keeps six significant digits, so 0.123456789 is written as 0.123457. A failed line does not
// stop the later ones; it only turns the result into -1.
int AnimSequenceParams::WriteBody(CommandIO& stream) {
    int failed = stream.PrintLine("minimizeRotations %d\n", minimizeRotations ? 1 : 0);
    failed |= stream.PrintLine("blendingRange %g\n", blendingRange);
    failed |= stream.PrintLine("launchType \"%s\"\n", LaunchTypeWord(launchType));
    failed |= stream.PrintLine("launchSeed %ld\n", long(launchSeed));
    failed |= stream.PrintLine("overlap %g\n", overlap);
    failed |= stream.PrintLine("fragOverlapCheck %d\n", fragOverlapCheck ? 1 : 0);
    failed |= stream.PrintLine("fragOverlap %g\n", fragOverlap);
    failed |= stream.PrintLine("startGaps %g\n", startGaps);
    failed |= stream.PrintLine("endGaps %g\n", endGaps);
    failed |= stream.PrintLine("clumps %g\n", clumps);
    failed |= stream.PrintLine("startEase %g\n", startEase);
    failed |= stream.PrintLine("endEase %g\n", endEase);
    failed |= stream.PrintLine("easeAmount %g\n", easeAmount);
    return failed != 0 ? -1 : 0;
}

static AnimSequenceParams& ParamsOf(CommandEnabler& object) { return static_cast<AnimSequenceParams&>(object); }

// The field is a template argument, which gives each number keyword its own plain function. The
// command answers kCommandOk however the number read.
template <double AnimSequenceParams::*Field>
static int NumberCommand(CommandIO& stream, CommandEnabler& object) {
    ReadNumber(stream, ParamsOf(object).*Field);
    return kCommandOk;
}

// The field changes only after a successful read, so a bad value keeps the earlier setting and
// reading goes on.
template <bool AnimSequenceParams::*Field>
static int SwitchCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) == kCommandOk) ParamsOf(object).*Field = value != 0;
    return kCommandOk;
}

void AnimSequenceParams::RegisterCommands() {
    // This keyword is accepted on reading although WriteBody does not print it.
    RegisterCommand("animVersion", [](CommandIO& stream, CommandEnabler&) {
        return ReadAnimVersion(stream, nullptr, nullptr);
    });
    RegisterCommand("minimizeRotations", &SwitchCommand<&AnimSequenceParams::minimizeRotations>);
    RegisterCommand("blendingRange", &NumberCommand<&AnimSequenceParams::blendingRange>);
    // Unlike the switches, a word that cannot be read does not keep the old type but sets kBirth.
    RegisterCommand("launchType", [](CommandIO& stream, CommandEnabler& object) {
        char word[256];
        ParamsOf(object).launchType = ReadWord(stream, word, sizeof word) ? LaunchTypeFromWord(word) : kBirth;
        return kCommandOk;
    });
    // ReadSwitch fills an int, and here the whole value is kept as the seed instead of being
    // reduced to on or off.
    RegisterCommand("launchSeed", [](CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        if (stream.ReadSwitch(&value) == kCommandOk) ParamsOf(object).launchSeed = value;
        return kCommandOk;
    });
    RegisterCommand("overlap", &NumberCommand<&AnimSequenceParams::overlap>);
    RegisterCommand("fragOverlapCheck", &SwitchCommand<&AnimSequenceParams::fragOverlapCheck>);
    RegisterCommand("fragOverlap", &NumberCommand<&AnimSequenceParams::fragOverlap>);
    RegisterCommand("startGaps", &NumberCommand<&AnimSequenceParams::startGaps>);
    RegisterCommand("endGaps", &NumberCommand<&AnimSequenceParams::endGaps>);
    RegisterCommand("clumps", &NumberCommand<&AnimSequenceParams::clumps>);
    RegisterCommand("startEase", &NumberCommand<&AnimSequenceParams::startEase>);
    RegisterCommand("endEase", &NumberCommand<&AnimSequenceParams::endEase>);
    RegisterCommand("easeAmount", &NumberCommand<&AnimSequenceParams::easeAmount>);
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler&) { return ReadEndOf(stream, "AnimSequenceParams"); });
}
