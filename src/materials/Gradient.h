#pragma once

#include "materials/ColorStop.h"

#include "foundation/CommandEnabler.h"
#include "foundation/FloatColor.h"
#include "foundation/GrowArray.h"
#include "foundation/qvColor.h"

#include <cstdint>

/// A one-dimensional colour ramp over the positions 0..1: a list of colour stops and an
/// independent list of opacity stops (opacity = red channel / 65535). `type` only says how
/// the gradient mapping lays the ramp over a surface; evaluation works on positions.
/// Editing operations keep each list sorted by position; a gradient read from scene
/// text keeps the stops in the order of the file.
class Gradient : public CommandEnabler {
public:
    enum Type : int32_t { kLinear = 0, kRadial = 1, kMirrorWrap = 2, kCircle = 3, kSquare = 4, kTriangle = 5 };
    enum InterpType : int32_t { kInterpRGB = 0, kInterpHSV = 1, kInterpSpecialRGB = 2, kInterpColorWheel = 3 };
    /// Wrap modes of the evaluation: 1 repeat, 2 mirror, 3 clamp then offset, 4 nothing
    /// outside 0..1; any other value uses the position as it is.
    enum Wrap : int32_t { kWrapRepeat = 1, kWrapMirror = 2, kWrapClamp = 3, kWrapInsideOnly = 4 };

    /// No stops, type "Linear", model "Special RGB", smoothness 1.
    Gradient();
    Gradient(const Gradient& other);
    Gradient& operator=(const Gradient& other);
    ~Gradient() override = default;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "Gradient"; }

    // Evaluation.
    /// The colour of one stop list at position x (in 0..65535 channels). forceRGB
    /// interpolates in RGB whatever `interpType` says (opacity lists always do). An empty
    /// list gives white.
    qvColor EvaluateStops(const ColorStopArray& stops, double x, bool forceRGB, double offset, int32_t wrap) const;
    /// Red, green, blue of the colour stops and, as alpha, the opacity, all in 0..1.
    void EvaluateFloat(double x, FloatColor& out, double offset, int32_t wrap) const;
    /// The opacity alone, in 0..1.
    void EvaluateOpacity(double x, float& out, double offset, int32_t wrap) const;
    void EvaluateColorAndOpacity(double x, qvColor& outColor, double& outOpacity, double offset, int32_t wrap) const;
    /// The colour (and opacity, out[3]) at a 2D point: the point (written back) is moved
    /// into shape space, measured by the gradient type, mapped through the shape's size or
    /// rings and looked up with the wrap mode. Without `fullColour` only out[3] is written.
    /// Points beyond the last ring are transparent. Defined with `GradientShape`.
    void EvaluateShape(double point[2], bool fullColour, int32_t mode, const struct GradientShape& shape,
                       float out[4], int32_t* outIndexA, int32_t* outIndexB, bool keepRaw) const;
    /// Red, green, blue and opacity as bytes (channel × 255 / 65535, truncated).
    void EvaluateBytes(double x, uint8_t* outRgba, double offset, int32_t wrap) const;
    void EvaluateOpacityByte(double x, uint8_t& out, double offset, int32_t wrap) const;
    /// True when any opacity stop has a red, green or blue channel below 65535.
    bool HasOpacityVariation() const;
    /// The first or last opacity stop whose red channel is 65535, or null.
    const ColorStop* FirstOpaqueOpacityStop() const;
    const ColorStop* LastOpaqueOpacityStop() const;

    // Editing (the ramp control and the gradient editor).
    /// Index of the first stop equal to the given one (`ColorStop::Equals`), or -1.
    int32_t FindColorStop(const ColorStop& stop) const;
    int32_t FindOpacityStop(const ColorStop& stop) const;
    void ClearSelection();
    /// Without extend the selection of both lists is cleared first. Nothing is selected
    /// for an index outside the list.
    void SelectColorStop(int32_t index, bool extend);
    void SelectOpacityStop(int32_t index, bool extend);
    void SelectMatchingColorStops(const ColorStop& stop, bool extend);
    void SelectMatchingOpacityStops(const ColorStop& stop, bool extend);
    int32_t FirstSelectedColorStop() const;
    int32_t FirstSelectedOpacityStop() const;
    bool IsColorStopSelected(int32_t index) const;
    bool IsOpacityStopSelected(int32_t index) const;
    IntArray SelectedColorStopIndices() const;
    IntArray SelectedOpacityStopIndices() const;
    GrowArray<double> SelectedColorStopPositions() const;
    GrowArray<double> SelectedOpacityStopPositions() const;
    /// Appends a copy, sorts, and returns the first stop equal to the added one (valid
    /// until the list next changes).
    ColorStop* AddColorStop(const ColorStop& stop);
    ColorStop* AddOpacityStop(const ColorStop& stop);
    /// Copies the stop over the one at index, sorts, and returns the index of the first
    /// equal stop; -1 for an index outside the list.
    int32_t ReplaceColorStop(int32_t index, const ColorStop& stop);
    int32_t ReplaceOpacityStop(int32_t index, const ColorStop& stop);
    /// Nothing happens for an index outside the list.
    void RemoveColorStopAt(int32_t index);
    void RemoveOpacityStopAt(int32_t index);
    void RemoveColorStop(const ColorStop& stop);
    void RemoveOpacityStop(const ColorStop& stop);
    ColorStopArray CopySelectedColorStops() const;
    ColorStopArray CopySelectedOpacityStops() const;
    /// Adds a copy of every selected stop (leaving one of each equal pair unselected);
    /// returns the last stop found, or null when none was selected.
    ColorStop* DuplicateSelectedColorStops();
    ColorStop* DuplicateSelectedOpacityStops();
    void SetSelectedColorStopsColor(const qvColor& color);
    void SetSelectedOpacityStopsColor(const qvColor& color);
    /// Nudges one channel of every selected stop, then of extra when given: amount is
    /// in 8-bit steps. Colour channels 1..3 red, green, blue; 4 hue (turning round);
    /// 5, 6 saturation, value. Opacity: channel 7 moves red, green and blue together.
    void AdjustSelectedColorStops(int32_t channel, double amount, ColorStop* extra);
    void AdjustSelectedOpacityStops(int32_t channel, double amount, ColorStop* extra);
    void SortColorStops();
    void SortOpacityStops();

    /// Copies type, model, smoothness and both lists.
    void Assign(const Gradient& other);
    /// Same type, model, smoothness and the same stops in the same order (colour,
    /// position and midpoint of each).
    bool Equals(const Gradient& other) const;
    /// Empties both lists and restores type 0, model 2 and smoothness 1. Owners call it
    /// before reading a gradient, because reading appends stops.
    void Clear();

    // Built-in gradients.
    void SetSolidWhite();
    void SetUnitDefault();
    void SetGlintDefault();
    void SetWhiteToBlack();
    void SetBlackWhiteBlack();

    int32_t type = kLinear;
    int32_t interpType = kInterpSpecialRGB;
    double interpSmoothness = 1.0;
    ColorStopArray colorStops;
    ColorStopArray opacityStops;

private:
    void RegisterCommands();
};

/// The name of a gradient type ("Linear" .. "Triangle"), or null outside 0..5.
const char* GradientTypeName(int32_t type);

/// The angle in degrees, in [0, 360), of the direction (x, y) measured from (0, -1)
/// towards +x. (0, 0) gives 90.
double DirectionAngleDegrees(double x, double y);
