/*
 * Keeps the timeline settings of a scene, reads and writes them as keyed text lines, and converts
 * between frame counts, seconds and timecode text. The constructors register one handler per key;
 * a handler parses its value into a field and, unless the line fails, marks the block as set.
 * WriteBody prints the lines in an order the handlers rely on: the frame start comes before the
 * frame end and before the work-area start. The conversions share framesPerSecond as factor and
 * divisor, so it has to stay above zero. Conversions to and from seconds pass through a whole
 * frame count, which limits their resolution to one frame.
 */
#include "anim/AnimGlobals.h"

#include "anim/internal/AnimReading.h"

#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

using anim::detail::ReadEndOf;

AnimGlobals::AnimGlobals(SceneX& scene, const char* name) : SceneMember(scene, kKindAnimGlobals, name) {
    SetDefaults();
    RegisterCommands();
}

AnimGlobals::AnimGlobals(SceneX& scene, const AnimGlobals& source, int32_t copyMode)
    : SceneMember(scene, kKindAnimGlobals, source, copyMode) {
    RegisterCommands();
    CopyValues(source);
}

AnimGlobals::AnimGlobals(SceneX& scene, const char* name, const AnimGlobals& source)
    : SceneMember(scene, kKindAnimGlobals, name) {
    RegisterCommands();
    CopyValues(source);
}

// Assigns the fields directly instead of through the setters, because a setter would mark the
// values as set and a fresh block has to start unset.
void AnimGlobals::SetDefaults() {
    frameStart = 0;
    frameEnd = 300;
    currFrame = 0.0;
    workFrameStart = 0;
    workFrameEnd = 0;
    visibleFrameStart = 0;
    visibleFrameEnd = 300;
    framesPerSecond = 30.0f;
    displayAsFrames = false;
    motionBlurPasses = 1;
    motionBlurShutter = 180.0;
    valuesSet = false;
}

// Leaves the member's changed flag alone, so a caller that needs the flag to agree with the copied
// valuesSet has to update it, as Assign does.
void AnimGlobals::CopyValues(const AnimGlobals& other) {
    frameStart = other.frameStart;
    frameEnd = other.frameEnd;
    currFrame = other.currFrame;
    workFrameStart = other.workFrameStart;
    workFrameEnd = other.workFrameEnd;
    visibleFrameStart = other.visibleFrameStart;
    visibleFrameEnd = other.visibleFrameEnd;
    framesPerSecond = other.framesPerSecond;
    displayAsFrames = other.displayAsFrames;
    motionBlurPasses = other.motionBlurPasses;
    motionBlurShutter = other.motionBlurShutter;
    valuesSet = other.valuesSet;
}

AnimGlobals& AnimGlobals::Assign(const AnimGlobals& other) {
    if (this != &other) {
        CopyValues(other);
        // The changed flag follows the copied valuesSet: assigning from an unset block also clears
        // it here. Self-assignment skips this and leaves the flag as it was.
        SetChanged(valuesSet);
    }
    return *this;
}

// The setters and key handlers reach this through MarkValuesSet, which keeps valuesSet and the
// member's changed flag in step. Writing valuesSet alone would let them drift apart.
void AnimGlobals::SetValuesSet(bool flag) {
    valuesSet = flag;
    SetChanged(flag);
}

void AnimGlobals::SetFrameStart(int32_t value) {
    // The comparison needs the old frameStart, so it must come before the assignment below. With
    // both at 0, a new start of 10 moves both to 10; a work start of 5 would stay at 5.
    if (workFrameStart == frameStart) workFrameStart = value;
    frameStart = value;
    MarkValuesSet();
}
void AnimGlobals::SetFrameEnd(int32_t value) {
    frameEnd = value;
    MarkValuesSet();
}
void AnimGlobals::SetCurrentFrame(double value) {
    currFrame = value;
    MarkValuesSet();
}
void AnimGlobals::SetWorkFrameStart(int32_t value) {
    workFrameStart = value;
    MarkValuesSet();
}
void AnimGlobals::SetWorkFrameEnd(int32_t value) {
    workFrameEnd = value;
    MarkValuesSet();
}
void AnimGlobals::SetVisibleFrameStart(int32_t value) {
    visibleFrameStart = value;
    MarkValuesSet();
}
void AnimGlobals::SetVisibleFrameEnd(int32_t value) {
    visibleFrameEnd = value;
    MarkValuesSet();
}
void AnimGlobals::SetFramesPerSecond(float value) {
    // The negated comparison also catches NaN, for which value > 0 is false; isfinite then stops
    // infinity. A refused value changes nothing, not even the values-set flag.
    if (!(value > 0.0f) || !std::isfinite(value)) return;
    framesPerSecond = value;
    MarkValuesSet();
}
void AnimGlobals::SetDisplayAsFrames(bool value) {
    displayAsFrames = value;
    MarkValuesSet();
}
void AnimGlobals::SetMotionBlurPasses(int32_t value) {
    motionBlurPasses = value;
    MarkValuesSet();
}
void AnimGlobals::SetMotionBlurShutter(double value) {
    motionBlurShutter = value;
    MarkValuesSet();
}

// Scene text.

NameTable* AnimGlobals::CommandTable() const {
    // One table serves all instances of the class, since it is a function-local static made on the
    // first call.
    static NameTable table(4096);
    return &table;
}

// Prints all lines even after one fails and reports the failure at the end. The frame start must
// precede the frame end, which is checked against it on reading, and must precede the work start,
// which reading a frame start can move. Whole frame numbers are printed with decimals, so the
// readers parse doubles and truncate.
int AnimGlobals::WriteBody(CommandIO& stream) {
    int failed = 0;
    failed |= stream.PrintLine("frameStart %f\n", double(frameStart));
    failed |= stream.PrintLine("frameEnd %f\n", double(frameEnd));
    failed |= stream.PrintLine("currFrame %f\n", currFrame);
    failed |= stream.PrintLine("workFrameStart %f\n", double(workFrameStart));
    failed |= stream.PrintLine("workFrameEnd %f\n", double(workFrameEnd));
    failed |= stream.PrintLine("visibleFrameStart %f\n", double(visibleFrameStart));
    failed |= stream.PrintLine("visibleFrameEnd %f\n", double(visibleFrameEnd));
    failed |= stream.PrintLine("framesPerSecond %f\n", double(framesPerSecond));
    failed |= stream.PrintLine("displayAsFrames %d\n", displayAsFrames ? 1 : 0);
    return failed != 0 ? -1 : 0;
}

// A frame number read as a double, truncated toward zero into the 32-bit range.
static bool ReadFrame(CommandIO& stream, int32_t& out) {
    double value = 0.0;
    // On failure out keeps its value, and the handlers count on that because they pass the field
    // itself and ignore the result. NaN has to be refused here since the clamps below would let it
    // through to the cast.
    if (stream.ReadDouble(&value) != kCommandOk || std::isnan(value)) return false;
    value = std::trunc(value);
    // Clamping comes before the cast because converting an out-of-range double to an integer is
    // undefined. For example 3e9 becomes 2147483647, while -2.7 has already become -2.
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();
    out = static_cast<int32_t>(value);
    return true;
}

// The downcast is unchecked, so a handler may only be run on an AnimGlobals. They are private and
// registered only by this class.
static AnimGlobals& Globals(CommandEnabler& object) { return static_cast<AnimGlobals&>(object); }

// The scene's frame range: beyond ten million frames (three days at 30 frames a second)
// no timeline or render can reach its end, and a range that ends before it starts holds
// no frame to draw.
static constexpr double kMaxSceneFrame = 1e7;

// A scene frame bound: a number within the range, truncated toward zero; false otherwise.
static bool ReadSceneFrame(CommandIO& stream, int32_t& out) {
    double value = 0.0;
    // Unlike ReadFrame, a number outside the limits fails instead of being clamped. What passes is
    // at most ten million in size, so the cast below fits 32 bits.
    if (scenetext::ReadDoubleInRange(stream, -kMaxSceneFrame, kMaxSceneFrame, value) != kCommandOk) return false;
    out = static_cast<int32_t>(std::trunc(value));
    return true;
}

int AnimGlobals::FrameStartCommand(CommandIO& stream, CommandEnabler& object) {
    AnimGlobals& globals = Globals(object);
    int32_t value = 0;
    if (!ReadSceneFrame(stream, value)) return kCommandFailed;
    // Goes through the setter so that a work start equal to the old frame start follows; a later
    // workFrameStart line then overrides it. The start is not compared with the current end: a
    // saved range of 400 to 500 is read while the end is still at its default of 300.
    globals.SetFrameStart(value);
    globals.MarkValuesSet();
    return kCommandOk;
}
int AnimGlobals::FrameEndCommand(CommandIO& stream, CommandEnabler& object) {
    AnimGlobals& globals = Globals(object);
    int32_t value = 0;
    // The writer puts the start first: an end before it is a damaged range.
    if (!ReadSceneFrame(stream, value)) return kCommandFailed;
    // An end equal to the start is accepted and gives a range of a single frame.
    if (value < globals.frameStart) {
        CommandEnabler::RefuseRead();
        return kCommandFailed;
    }
    globals.frameEnd = value;
    globals.MarkValuesSet();
    return kCommandOk;
}
int AnimGlobals::CurrFrameCommand(CommandIO& stream, CommandEnabler& object) {
    double value = 0.0;
    // An unreadable or non-finite number keeps the old frame, yet the line still succeeds and
    // marks the block as set. The same tolerance holds for the work area, visible range, display
    // and motion blur handlers.
    if (stream.ReadDouble(&value) == kCommandOk && std::isfinite(value)) Globals(object).currFrame = value;
    Globals(object).MarkValuesSet();
    return kCommandOk;
}
int AnimGlobals::WorkStartCommand(CommandIO& stream, CommandEnabler& object) {
    ReadFrame(stream, Globals(object).workFrameStart);
    Globals(object).MarkValuesSet();
    return kCommandOk;
}
int AnimGlobals::WorkEndCommand(CommandIO& stream, CommandEnabler& object) {
    ReadFrame(stream, Globals(object).workFrameEnd);
    Globals(object).MarkValuesSet();
    return kCommandOk;
}
int AnimGlobals::VisibleStartCommand(CommandIO& stream, CommandEnabler& object) {
    ReadFrame(stream, Globals(object).visibleFrameStart);
    Globals(object).MarkValuesSet();
    return kCommandOk;
}
int AnimGlobals::VisibleEndCommand(CommandIO& stream, CommandEnabler& object) {
    ReadFrame(stream, Globals(object).visibleFrameEnd);
    Globals(object).MarkValuesSet();
    return kCommandOk;
}
// The frame rates a scene can play at: a rate below a frame in a hundred seconds is saved
// by its six decimals as 0 (which the reader ignores), one of a million frames a second or
// more no timeline can show.
static constexpr double kMinFramesPerSecond = 0.01;
static constexpr double kMaxFramesPerSecond = 1e6;

int AnimGlobals::FramesPerSecondCommand(CommandIO& stream, CommandEnabler& object) {
    double value = 0.0;
    // A rate of 0 or below would divide every timecode conversion by zero: keep the old one.
    // A positive rate outside what a scene can play at fails the line.
    if (stream.ReadDouble(&value) == kCommandOk && value > 0.0) {
        // Zero, negative and NaN rates never get here and keep the old rate. The lower limit is
        // inclusive and the upper one exclusive, so 0.01 is taken while 0.005, 1000000 and
        // infinity fail the line.
        if (value < kMinFramesPerSecond || value >= kMaxFramesPerSecond) {
            CommandEnabler::RefuseRead();
            return kCommandFailed;
        }
        Globals(object).framesPerSecond = static_cast<float>(value);
    }
    Globals(object).MarkValuesSet();
    return kCommandOk;
}
int AnimGlobals::DisplayAsFramesCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) == kCommandOk) Globals(object).displayAsFrames = value != 0;
    Globals(object).MarkValuesSet();
    return kCommandOk;
}
int AnimGlobals::MotionBlurPassesCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) == kCommandOk) Globals(object).motionBlurPasses = value;
    Globals(object).MarkValuesSet();
    return kCommandOk;
}
int AnimGlobals::MotionBlurShutterCommand(CommandIO& stream, CommandEnabler& object) {
    double value = 0.0;
    if (stream.ReadDouble(&value) == kCommandOk && std::isfinite(value)) Globals(object).motionBlurShutter = value;
    Globals(object).MarkValuesSet();
    return kCommandOk;
}

// The keys must be spelled exactly as WriteBody prints them, or saved lines no longer find their
// handler.
void AnimGlobals::RegisterCommands() {
    RegisterCommand("frameStart", &FrameStartCommand);
    RegisterCommand("frameEnd", &FrameEndCommand);
    RegisterCommand("currFrame", &CurrFrameCommand);
    RegisterCommand("workFrameStart", &WorkStartCommand);
    RegisterCommand("workFrameEnd", &WorkEndCommand);
    RegisterCommand("visibleFrameStart", &VisibleStartCommand);
    RegisterCommand("visibleFrameEnd", &VisibleEndCommand);
    RegisterCommand("framesPerSecond", &FramesPerSecondCommand);
    RegisterCommand("displayAsFrames", &DisplayAsFramesCommand);
    RegisterCommand("motionBlurPasses", &MotionBlurPassesCommand);
    RegisterCommand("motionBlurShutter", &MotionBlurShutterCommand);
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler&) { return ReadEndOf(stream, "AnimGlobals"); });
}

// Timecode.

// Float to int toward zero, held inside the 32-bit range.
static int32_t TruncToInt(float value) {
    // NaN is the one value that differs from itself; it becomes 0 because casting it would be
    // undefined.
    if (!(value == value)) return 0;
    // This is the largest float below 2 to the power 31; the next one up no longer fits an
    // int32_t. The lower limit is exactly representable as a float.
    if (value >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

void AnimGlobals::FrameToTimecode(int32_t frames, char* text, int size, bool forceHours) const {
    if (text == nullptr || size <= 0) return;
    const float fps = framesPerSecond;
    // Hours come from the seconds: dividing the frames by 3600 first (and only then by the
    // rate) made fractional rates reach the first hour late.
    const int32_t hours = TruncToInt(float(frames) / fps / 3600.0f);
    // Each unit is taken off the rest before the next smaller one is computed. At 30 frames a
    // second, 3725 frames give 0 hours and 2 minutes, leaving 125; then 4 seconds, leaving 5:
    // "02:04:05", or "0:02:04:05" with forceHours.
    float rest = float(frames) - float(hours) * 3600.0f * fps;
    const int32_t minutes = TruncToInt(rest / 60.0f / fps);
    rest -= float(minutes * 60) * fps;
    const int32_t seconds = TruncToInt(rest / fps);
    rest -= float(seconds) * fps;
    const int32_t frameDigit = TruncToInt(rest);
    if (forceHours || hours != 0)
        std::snprintf(text, size_t(size), "%d:%02d:%02d:%02d", hours, minutes, seconds, frameDigit);
    else if (minutes != 0)
        std::snprintf(text, size_t(size), "%02d:%02d:%02d", minutes, seconds, frameDigit);
    else
        std::snprintf(text, size_t(size), "%02d:%02d", seconds, frameDigit);
}

int32_t AnimGlobals::TimecodeToFrame(const char* text) const {
    if (text == nullptr) return 0;
    constexpr size_t kMaxWorking = 63;
    constexpr int kMaxFieldDigits = 15;
    char working[kMaxWorking + 1] = {};
    size_t length = 0;
    // Text that has a colon is copied as it stands, cut to 63 characters to leave room for the
    // terminator.
    if (std::strchr(text, ':') != nullptr) {
        while (text[length] != '\0' && length < kMaxWorking) {
            working[length] = text[length];
            ++length;
        }
    } else {
        // A colon before the last four and before the last two characters (115 is 1:15).
        const size_t textLength = std::strlen(text);
        for (size_t i = 0; i < textLength && length < kMaxWorking; ++i) {
            working[length++] = text[i];
            const size_t remaining = textLength - i;
            // The count includes the character just copied, so the colon lands before the last
            // four or two. "12345" becomes "1:23:45". No colon is added for hours, so "1234567"
            // becomes "123:45:67" with 123 minutes.
            if ((remaining == 5 || remaining == 3) && length < kMaxWorking) working[length++] = ':';
        }
    }
    working[length] = '\0';

    // Fields from the right: frame digit, seconds, minutes, hours. Over-long digit runs keep
    // their first 15 digits so that a field can neither overflow nor run away.
    int64_t fields[4] = {0, 0, 0, 0};
    int field = 0;
    size_t end = length;
    while (field < 4) {
        size_t start = end;
        while (start > 0 && working[start - 1] >= '0' && working[start - 1] <= '9') --start;
        // An empty field counts as 0: "1::5" is 1 minute, 0 seconds and frame 5, or 1805 frames at
        // 30 a second. Fields above 59 are not refused.
        int64_t value = 0;
        for (size_t i = start, digits = 0; i < end && digits < size_t(kMaxFieldDigits); ++i, ++digits)
            value = value * 10 + (working[i] - '0');
        fields[field++] = value;
        if (start == 0) break;
        // Steps over exactly one separator, whatever character it is. Reaching the start of the
        // text ends the loop above, which also keeps this unsigned subtraction from wrapping.
        end = start - 1;
    }
    const float fps = framesPerSecond;
    float total = float(fields[0]) + float(fields[1]) * fps;
    total += float(fields[2] * 60) * fps;
    // With at most 15 digits a field stays below 1e15, so the product with 3600 stays below 3.6e18
    // and fits 64 bits.
    total += float(fields[3] * 3600) * fps;
    // Rounds to the nearest frame, which matters for fractional rates: "01:00" at 29.97 gives
    // 29.97 and becomes frame 30, and FrameToTimecode turns frame 30 back into "01:00".
    const double rounded = std::trunc(double(total) + 0.5);
    if (!(rounded < 2147483647.0)) return std::numeric_limits<int32_t>::max();
    if (!(rounded > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

double AnimGlobals::TimecodeToSeconds(const char* text) const {
    // The text is rounded to a whole frame before the division: "01:15" at 30 frames a second is
    // frame 45, hence 1.5 seconds.
    return double(float(TimecodeToFrame(text)) / framesPerSecond);
}

void AnimGlobals::SecondsToTimecode(double seconds, char* text, int size, bool forceHours) const {
    double frames = std::trunc(double(framesPerSecond) * seconds + 0.5);
    // The negated comparisons bring the value into the 32-bit range before the cast. NaN seconds
    // fail the first one and end up at the upper limit.
    if (!(frames < 2147483647.0)) frames = 2147483647.0;
    if (!(frames > -2147483648.0)) frames = -2147483648.0;
    FrameToTimecode(static_cast<int32_t>(frames), text, size, forceHours);
}
