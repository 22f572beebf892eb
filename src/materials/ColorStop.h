#pragma once

#include "foundation/CommandEnabler.h"
#include "foundation/GrowArray.h"
#include "foundation/qvColor.h"

#include <cstdint>

/// One stop of a gradient ramp: a colour at a position in 0..1, with the midpoint (the
/// fraction of the way to the next stop where the two colours mix half and half) and the
/// editors' selection flag. An opacity stop is the same record; its opacity is the red
/// channel (65535 opaque). Written as "ColorStop" (or, inside a gradient, "OpacityStop").
class ColorStop : public CommandEnabler {
public:
    /// Mid grey (32896, 32896, 32896) in the RGB model at position 0, midpoint 0.5.
    ColorStop();
    /// The defaults, then the position and the RGB colour.
    ColorStop(double position, uint16_t red, uint16_t green, uint16_t blue);
    ColorStop(const ColorStop& other) = default;
    ColorStop& operator=(const ColorStop& other) = default;
    ~ColorStop() override = default;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ColorStop"; }

    /// Copies colour, position, midpoint and selection.
    void Assign(const ColorStop& other) { *this = other; }
    /// Same colour (`qvColor::Equals` in this stop's model) and exactly the same
    /// position; midpoint and selection are not compared.
    bool Equals(const ColorStop& other) const;

    qvColor color{32896, 32896, 32896, qvColor::kModelRGB};
    double position = 0.0;
    double midPoint = 0.5;
    bool selected = false;

private:
    void RegisterCommands();
};

using ColorStopArray = GrowArray<ColorStop>;
