#pragma once

#include "foundation/CommandEnabler.h"

#include <cstdint>

/// How a transition launches its elements: in which order, how much their motions overlap,
/// how much the starts and ends scatter, whether they launch in clumps, how fractured
/// objects launch their fragments and how each element eases in and out.
class AnimSequenceParams : public CommandEnabler {
public:
    enum LaunchType : int32_t {
        kBirth = 0,
        kRevBirth,
        kRandom,
        kSelection,
        kRevSelection,
        kTopBottom,
        kBottomTop,
        kLeftRight,
        kRightLeft,
        kFrontBack,
        kBackFront,
        kInOut,
        kOutIn,
    };

    AnimSequenceParams();

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "AnimSequenceParams"; }

    void Reset();
    /// The word of a launch type ("Birth" outside the table), and back (Birth for others).
    static const char* LaunchTypeWord(int32_t type);
    static int32_t LaunchTypeFromWord(const char* word);

    bool minimizeRotations = true;
    double blendingRange = 0.25;
    int32_t launchType = kBirth;
    int32_t launchSeed = 0;
    double overlap = 0.0;
    bool fragOverlapCheck = false;
    double fragOverlap = 0.0;
    double startGaps = 0.0;
    double endGaps = 0.0;
    double clumps = 0.0;
    double startEase = 0.0;
    double endEase = 0.0;
    double easeAmount = 50.0;

private:
    void RegisterCommands();
};
