#pragma once

#include "foundation/CommandEnabler.h"

#include <cstdint>

/// The visibility action of one segment: shown, hidden, faded in or faded out over a part of
/// the segment's progress (percent). Held by value in its pose or transition.
class AnimVis : public CommandEnabler {
public:
    enum VisType : int32_t { kOn = 0, kOff = 1, kFadeOn = 2, kFadeOff = 3 };

    AnimVis();

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "AnimVis"; }

    AnimVis& Assign(const AnimVis& other);
    void Reset();

    /// The factor of a fade parameter h (0 to 1): On 1, Off 0, FadeOn h, FadeOff 1 - h.
    double FadeFactor(double h) const;
    /// The fade parameter of a progress g (0 to 1) through the start and end percentages.
    /// With `guardShortFade` (transitions) a fade shorter than 1e-5 gives 0 inside it.
    double FadeParameter(double g, bool guardShortFade) const;

    int32_t visType = kOn;
    double startTime = 0.0;
    double endTime = 100.0;

private:
    void RegisterCommands();
};
