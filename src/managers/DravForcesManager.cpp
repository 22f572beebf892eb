/*
 * Turns a wind preset and a seed into a gusting speed curve and answers what the wind speed is at
 * a frame. GenerateWindCurve fills two parallel key lists by walking the frames through
 * alternating calm and gust phases, and WindSpeedAtFrame interpolates between those keys or falls
 * back on the constant speed. Scene text carries just the settings, so reading the preset command
 * rebuilds the curve from the seed and frame range held at that moment.
 */
#include "managers/DravForcesManager.h"

#include "app/SceneTextValues.h"
#include "foundation/CommandIO.h"
#include "foundation/SceneTextValues.h"
#include "foundation/NameTable.h"
#include "foundation/RandomUnit.h"

#include <cmath>
#include <limits>

namespace {
/// The generator's parameters of one wind preset (speeds per second, lengths in seconds).
struct WindPreset {
    double base;
    double amplitude;
    // Rate of change away from the base, used for lulls below it as well as gusts above it.
    double rise;
    // Rate of the straight return to the base, which decides how early a gust has to turn.
    double fall;
    double minGust;
    double maxGust;
};
}  // namespace

// Presets 2..9; 0 and 1 use the constant wind speed.
static constexpr WindPreset kWindPresets[] = {
    {6, 4, 2, 4, 2, 6},     {5, 4, 1, 1, 4, 8},   {10, 7, 3, 5, 2, 6}, {10, 4, 1, 3, 4, 8},
    {14, 10, 10, 6, 1, 2}, {16, 6, 4, 4, 2, 4},  {20, 15, 20, 20, 1, 4}, {20, 8, 10, 10, 3, 5},
};
// Every preset's calm phase lasts 0 to 0 seconds.
static constexpr double kCalmMin = 0.0;
// With both limits 0 a calm phase adds no key, yet PhaseFrames still makes its random draw, which
// is part of the sequence.
static constexpr double kCalmMax = 0.0;
// Frames a curve may span; an end frame beyond it is a damaged animation range.
static constexpr int32_t kMaxCurveFrames = 10'000'000;

static NameTable& ForcesCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

static DravForcesManager& AsForces(CommandEnabler& object) { return static_cast<DravForcesManager&>(object); }

DravForcesManager::DravForcesManager() {
    if (ForcesCommands().Count() != 0) return;
    RegisterCommand("WindSpeed", [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadFiniteDouble(s, AsForces(o).windSpeed); });
    RegisterCommand("WindDirAngle",
                    [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadFiniteDouble(s, AsForces(o).windDirAngle); });
    RegisterCommand("WindDirElevation",
                    [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadFiniteDouble(s, AsForces(o).windDirElevation); });
    RegisterCommand("Gravity", [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadFiniteDouble(s, AsForces(o).gravity); });
    RegisterCommand("WindGeneratorSeed", [](CommandIO& s, CommandEnabler& o) {
        // Written as "%f" of the unsigned value: read the number and keep its integer part.
        double value = 0;
        // Testing with !(value >= 0.0) also refuses NaN, and the upper limit keeps the cast within
        // 32 bits.
        if (s.ReadDouble(&value) != kCommandOk || !(value >= 0.0) || value > 4294967295.0) return kCommandFailed;
        AsForces(o).windGeneratorSeed = static_cast<uint32_t>(value);
        return kCommandOk;
    });
    RegisterCommand("CurrentWindSpeedPreset", [](CommandIO& s, CommandEnabler& o) {
        DravForcesManager& forces = AsForces(o);
        int32_t preset = 0;
        if (scenetext::ReadSwitchInt(s, preset) != kCommandOk) return kCommandFailed;
        // The curve is made on the spot, so the seed has to be read earlier in the block, which is
        // the order WriteBody uses.
        forces.GenerateWindCurve(preset, forces.animationEndFrame, forces.animationFramesPerSecond);
        return kCommandOk;
    });
    RegisterCommand("end", ReadBlockEnd);
}

NameTable* DravForcesManager::CommandTable() const { return &ForcesCommands(); }

int DravForcesManager::WriteBody(CommandIO& stream) {
    stream.PrintLine("WindSpeed %f\n", windSpeed);
    stream.PrintLine("WindDirAngle %f\n", windDirAngle);
    stream.PrintLine("WindDirElevation %f\n", windDirElevation);
    stream.PrintLine("Gravity %f\n", gravity);
    stream.PrintLine("WindGeneratorSeed %f\n", static_cast<double>(windGeneratorSeed));
    stream.PrintLine("CurrentWindSpeedPreset %d\n", currentWindSpeedPreset);
    return 0;
}

void DravForcesManager::SetAnimationRange(int32_t endFrame, double framesPerSecond) {
    if (endFrame == animationEndFrame && framesPerSecond == animationFramesPerSecond) return;
    animationEndFrame = endFrame;
    animationFramesPerSecond = framesPerSecond;
    // The curve spans the scene's frames at its rate: a changed range or rate makes it again.
    if (!windKeyFrames.empty()) GenerateWindCurve(currentWindSpeedPreset, endFrame, framesPerSecond);
}

double DravForcesManager::WindSpeedAtFrame(double frame) const {
    if (windKeyFrames.empty() || frame < 0) return windSpeed;
    if (frame <= windKeyFrames.front()) return windKeySpeeds.front();
    if (frame >= windKeyFrames.back()) return windKeySpeeds.back();
    for (size_t i = 1; i < windKeyFrames.size(); ++i) {
        double f1 = windKeyFrames[i];
        if (frame > f1) continue;
        double f0 = windKeyFrames[i - 1];
        if (frame == f0) return windKeySpeeds[i - 1];
        // f0 < frame <= f1, so f1 > f0 and the division is safe.
        double t = (frame - f0) / (f1 - f0);
        // With keys (0, 6) and (60, 10), frame 15 gives t = 0.25 and a speed of 7.
        return windKeySpeeds[i - 1] + t * (windKeySpeeds[i] - windKeySpeeds[i - 1]);
    }
    return windKeySpeeds.back();
}

void DravForcesManager::AddKey(int32_t frame, double speed) {
    windKeyFrames.push_back(frame);
    windKeySpeeds.push_back(speed);
}

// Frames of a phase of r x (max - min) + min seconds, truncated.
static int32_t PhaseFrames(double minSeconds, double maxSeconds, double fps) {
    // A draw of 0.5 for a gust of 2 to 6 seconds at 30 frames per second gives 4 x 30 = 120
    // frames.
    double frames = (RandomUnit(0) * (maxSeconds - minSeconds) + minSeconds) * fps;
    if (!(frames < kMaxCurveFrames)) return kMaxCurveFrames;
    return static_cast<int32_t>(frames);
}

void DravForcesManager::GenerateWindCurve(int32_t preset, int32_t endFrame, double fps) {
    currentWindSpeedPreset = preset;
    windKeyFrames.clear();
    windKeySpeeds.clear();
    // The old keys are already gone here, so other presets leave the curve empty and
    // WindSpeedAtFrame returns windSpeed.
    if (preset < 2 || preset > 9) return;
    const WindPreset& p = kWindPresets[preset - 2];
    if (endFrame > kMaxCurveFrames) endFrame = kMaxCurveFrames;
    if (!(fps > 0.0) || fps > 1e6) fps = 30.0;
    // The draws below follow this call in a fixed order. Adding, dropping or moving one would
    // change the curve that an existing seed and preset give.
    RandomUnit(-static_cast<int32_t>(windGeneratorSeed));
    AddKey(0, p.base);
    double v = p.base;
    int32_t c = 0;
    bool calm = RandomUnit(0) > 0.5;
    while (c <= endFrame) {
        if (calm) {
            int32_t n = PhaseFrames(kCalmMin, kCalmMax, fps);
            if (n > 0) {
                c += n;
                AddKey(c, v);
            }
        } else {
            bool rising = RandomUnit(0) >= 0.5;
            int32_t n = PhaseFrames(p.minGust, p.maxGust, fps);
            if (n > 0) {
                const int32_t end = c + n;
                for (; c < end; ++c) {
                    const double remaining = end - c;
                    // The gust turns back at the first frame where the frames left are just enough
                    // to reach the base at the fall rate. Preset 2 (base 6, amplitude 4, rise 2,
                    // fall 4) at 30 frames per second, rising from frame 0 for 120 frames, reaches
                    // 10 near frame 60, turns at frame 90 because 10 - 30 x 4 / 30 = 6, and gets
                    // its closing key of 6 at frame 120.
                    bool turn = rising ? v - remaining * p.fall / fps >= p.base : v + remaining * p.fall / fps <= p.base;
                    if (turn) {
                        AddKey(c, v);
                        c = end;
                        v = p.base;
                        break;
                    }
                    if (rising && v < p.base + p.amplitude) {
                        v = std::fmin(v + p.rise / fps, p.base + p.amplitude);
                        // fmin returns the limit itself once it is reached, so this exact
                        // comparison works, and the test above keeps later frames from adding the
                        // key again.
                        if (v == p.base + p.amplitude) AddKey(c, v);
                    } else if (!rising && v > p.base - p.amplitude) {
                        v = std::fmax(v - p.rise / fps, p.base - p.amplitude);
                        if (v == p.base - p.amplitude) AddKey(c, v);
                    }
                }
                AddKey(c, v);
            }
        }
        calm = !calm;
        // Moves on even after a phase of no frames, so the loop still ends when neither phase
        // advances c.
        ++c;
    }
}
