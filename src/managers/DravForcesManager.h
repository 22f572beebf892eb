#pragma once

#include "foundation/CommandEnabler.h"

#include <cstdint>
#include <vector>

class NameTable;

/// The scene-wide forces on the cloth of flags: wind speed and direction, gravity and a
/// generated wind-speed curve that makes the wind vary in gusts and lulls. The curve is
/// not stored: it is regenerated from the preset and the seed whenever they are read.
/// Speeds and gravity are in the flag simulation's units; angles in degrees.
class DravForcesManager : public CommandEnabler {
public:
    DravForcesManager();
    ~DravForcesManager() override = default;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravForcesManager"; }

    /// The wind speed at a frame: `windSpeed` without keys or for a negative frame, else
    /// the curve (held at its ends, linear between keys).
    double WindSpeedAtFrame(double frame) const;
    /// Stores the preset and makes the curve over frames 0..endFrame for presets 2..9
    /// (none for others).
    void GenerateWindCurve(int32_t preset, int32_t endFrame, double framesPerSecond);
    /// The scene's end frame and frames per second, which the curve spans; a change makes
    /// the curve again (the flag unit manager passes the scene's before it asks for wind).
    void SetAnimationRange(int32_t endFrame, double framesPerSecond);

    int32_t currentWindSpeedPreset = 1;
    double windSpeed = 11.0;
    double windDirAngle = -85.0;
    double windDirElevation = 5.0;
    double gravity = 9.8;
    uint32_t windGeneratorSeed = 0;

    /// The wind-speed curve: one key per entry (frame, speed), frames not decreasing;
    /// both empty when there is no curve.
    std::vector<int32_t> windKeyFrames;
    std::vector<double> windKeySpeeds;

private:
    void AddKey(int32_t frame, double speed);

    int32_t animationEndFrame = 299;
    double animationFramesPerSecond = 30.0;
};
