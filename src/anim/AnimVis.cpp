/*
 * Stores one visibility setting and turns progress through a segment into a fade. FadeParameter
 * maps progress to a 0 to 1 parameter, and FadeFactor then turns that parameter into the factor
 * for the current type. The same three values are written by WriteBody and read back through the
 * handlers that the constructor registers, which cast the object they receive to AnimVis.
 */
#include "anim/AnimVis.h"

#include "anim/internal/AnimReading.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <cstring>

using namespace anim::detail;

// Order must match VisType: WriteBody indexes this array by the enum value, and the visType
// handler stores the index of the matching word.
static const char* const kVisWords[] = {"On", "Off", "FadeOn", "FadeOff"};

AnimVis::AnimVis() { RegisterCommands(); }

NameTable* AnimVis::CommandTable() const {
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

AnimVis& AnimVis::Assign(const AnimVis& other) {
    visType = other.visType;
    startTime = other.startTime;
    endTime = other.endTime;
    return *this;
}

void AnimVis::Reset() {
    visType = kOn;
    startTime = 0.0;
    endTime = 100.0;
}

double AnimVis::FadeFactor(double h) const {
    switch (visType) {
        case kOff: return 0.0;
        case kFadeOn: return h;
        case kFadeOff: return 1.0 - h;
        default: return 1.0;
    }
}

double AnimVis::FadeParameter(double g, bool guardShortFade) const {
    const double s = startTime * 0.01;
    const double e = endTime * 0.01;
    // Testing g against s first settles an empty or reversed range without dividing: past these
    // two tests e is greater than s. With 20 and 70 percent, g = 0.45 gives 0.25 / 0.5 = 0.5.
    if (g <= s) return 0.0;
    if (g >= e) return 1.0;
    if (guardShortFade && e - s < 1e-5) return 0.0;
    return (g - s) / (e - s);
}

int AnimVis::WriteBody(CommandIO& stream) {
    const char* word = visType >= 0 && visType <= 3 ? kVisWords[visType] : "On";
    int failed = stream.PrintLine("visType %s\n", word);
    failed |= stream.PrintLine("startTime %f\n", startTime);
    failed |= stream.PrintLine("endTime %f\n", endTime);
    return failed != 0 ? -1 : 0;
}

void AnimVis::RegisterCommands() {
    RegisterCommand("animVersion", [](CommandIO& stream, CommandEnabler&) {
        return ReadAnimVersion(stream, nullptr, nullptr);
    });
    RegisterCommand("visType", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        ReadWord(stream, word, sizeof word);
        int32_t value = kOn;
        // An unknown word matches nothing and leaves the kOn default.
        for (int32_t i = 0; i < 4; ++i)
            if (std::strcmp(word, kVisWords[i]) == 0) value = i;
        static_cast<AnimVis&>(object).visType = value;
        return kCommandOk;
    });
    RegisterCommand("startTime", [](CommandIO& stream, CommandEnabler& object) {
        ReadSingle(stream, static_cast<AnimVis&>(object).startTime);
        return kCommandOk;
    });
    RegisterCommand("endTime", [](CommandIO& stream, CommandEnabler& object) {
        ReadSingle(stream, static_cast<AnimVis&>(object).endTime);
        return kCommandOk;
    });
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler&) { return ReadEndOf(stream, "AnimVis"); });
}
