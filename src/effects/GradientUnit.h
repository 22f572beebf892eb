#pragma once

#include "materials/Gradient.h"

#include "foundation/CommandEnabler.h"

/// A gradient settings record owning one `Gradient`, shared by the gradient shader and
/// the deformers and glints. Written as "GradientUnit" with the gradient as a block;
/// reading a "Gradient" block first empties the gradient, because reading appends stops.
class GradientUnit : public CommandEnabler {
public:
    /// The gradient starts as `Gradient::SetUnitDefault`.
    GradientUnit();
    GradientUnit(const GradientUnit& other);
    GradientUnit& operator=(const GradientUnit& other);
    ~GradientUnit() override = default;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "GradientUnit"; }

    /// Copies every setting and the gradient.
    void Assign(const GradientUnit& other);
    bool Equals(const GradientUnit& other) const;

    Gradient& GetGradient() { return gradient; }
    const Gradient& GetGradient() const { return gradient; }

private:
    void RegisterCommands();

    Gradient gradient;
};
