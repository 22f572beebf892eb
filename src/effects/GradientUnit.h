#pragma once

#include "materials/Gradient.h"

#include "foundation/CommandEnabler.h"

#include <cstdint>

/// The settings record of a gradient effect: a colour `Gradient` with the target it is
/// drawn into, its geometry (start, size, rotation, angle, stretch, outer edges,
/// asymmetry), sampling and strength, and the blend of the result. The gradient shader
/// embeds one (and evaluates only its gradient); the gradient editor and manager edit and
/// store whole units. Written as "GradientUnit" with the gradient as a nested block;
/// reading a "Gradient" block first empties the gradient, because reading appends stops.
class GradientUnit : public CommandEnabler {
public:
    /// What the gradient is drawn into.
    enum TargetType : int32_t {
        kTargetNone = 1, kTargetAlpha, kTargetBrightness, kTargetBrightnessAlpha,
        kTargetCircle, kTargetCircleAlpha, kTargetSquare, kTargetSquareAlpha,
    };
    enum TargetProcessing : int32_t { kProcessNone = 1, kProcessInvert, kProcessEdgesOnly, kProcessInnerGlow,
                                      kProcessOuterGlow };
    /// What lies beyond the gradient's ends.
    enum OuterEdges : int32_t { kEdgesRepeat = 1, kEdgesMirror, kEdgesClamp, kEdgesNone };
    /// The blend of the gradient over the image (its own numbering: Add is 5).
    enum TransferMode : int32_t { kTransferNormal = 1, kTransferScreen, kTransferMultiply, kTransferOverlay,
                                  kTransferAdd, kTransferMagicGlue1, kTransferMagicGlue2, kTransferMagicGlue3 };
    static constexpr int kNameSize = 256;

    /// The defaults, named "Gradient"; the gradient gets the default stops.
    GradientUnit();
    /// The defaults under the name (cut to 255 characters).
    explicit GradientUnit(const char* unitName);
    GradientUnit(const GradientUnit& other) = default;
    GradientUnit& operator=(const GradientUnit& other) = default;
    ~GradientUnit() override = default;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "GradientUnit"; }

    /// Copies every setting and the gradient's content; the name stays.
    void Assign(const GradientUnit& other);
    /// Every setting and the gradient equal; the name is not compared.
    bool Equals(const GradientUnit& other) const;

    Gradient& GetGradient() { return gradient; }
    const Gradient& GetGradient() const { return gradient; }
    const char* Name() const { return name; }
    void SetName(const char* unitName);

    char name[kNameSize] = "Gradient";
    int32_t targetType = kTargetAlpha;
    int32_t targetProcessing = kProcessNone;
    double targetBrightCutoff = 1.0;
    double targetDarkCutoff = 0.25;
    double targetThickness = 1.0;
    double targetFeather = 0.0;
    double targetSizeH = 150.0;
    double targetSizeV = 150.0;
    double targetShear = 0.0;
    double targetPosition[2] = {0.5, 0.5};
    bool targetShowTarget = false;
    double startPosition[2] = {0.25, 0.5};
    double size = 100.0;
    double rotation = 0.0;
    double angle = 360.0;
    double stretch = 100.0;
    int32_t outerEdges = kEdgesRepeat;
    double scaleRepeats = 100.0;
    double asymDirection = 135.0;
    double asymAmount = 0.0;
    bool flip = false;
    double shift = 0.0;
    int32_t oversampling = 0;
    double boost = 0.0;
    int32_t transferMode = kTransferNormal;
    bool compositeOnOriginal = false;

private:
    void RegisterCommands();

    Gradient gradient;
};

/// The words of the target types, target processing and transfer modes; a value outside
/// gives the fallback word ("Alpha", "None", "Normal"), a word outside the fallback value.
const char* TargetTypeName(int32_t value);
int32_t TargetTypeFromName(const char* word);
const char* TargetProcessingName(int32_t value);
int32_t TargetProcessingFromName(const char* word);
const char* TransferModeName(int32_t value);
int32_t TransferModeFromName(const char* word);
