#pragma once

#include "geometry2d/Curve2.h"

#include "foundation/CommandEnabler.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <vector>

/// The shape of the way an element travels in a transition: a unit cubic Bezier profile
/// from (0, 0) to (1, 0), x along the straight line from start to end and y the sideways
/// bow, both as fractions of the distance. Bow amount and direction can be spread over the
/// elements (same, even, reverse, two or three values, shuffled).
class AnimPath : public CommandEnabler {
public:
    enum Style : int32_t { kSame = 1, kEven = 2, kReverse = 3, kTwoPoint = 4, kThreePoint = 5, kRandom = 6 };

    AnimPath();
    AnimPath(const AnimPath& other);
    AnimPath& operator=(const AnimPath& other);

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "AnimPath"; }

    void ResetDefaults();
    /// Copies every value, both orders and the profile; the settings end up in single precision.
    void Assign(const AnimPath& other);
    void SetValues(double newBowAmount, double newBowAmount2, int32_t amountStyle, double newBowCenter,
                   double newBowDirection, double newBowDirection2, int32_t directionStyle, double newStartOvershoot,
                   double newEndOvershoot, double newStartPinch, double newEndPinch, double newTwist);
    /// Redraws the shuffled orders of the random styles; count -1 only clears the seeds so
    /// that the next preparation draws new ones.
    void Shuffle(bool newAmountSeed, bool newDirectionSeed, int32_t count);
    /// Builds the profile for element `index` of `count`.
    void Prepare(int32_t index, int32_t count, bool flat);
    /// The profile point at Bezier parameter x in the unit frame (x along the way), and the
    /// unit vectors across (`up`) and along (`forward`) the way there when asked for.
    Point3 Evaluate(double x, int32_t index, int32_t count, Point3* up, Point3* forward, bool planar,
                    double normalScale, bool reverse, double heightScale) const;

    /// A style's value for element i of n between a and b (`order` serves the random style).
    static double StyleValue(int32_t style, const std::vector<int32_t>& order, double a, double b, int32_t i,
                             int32_t n);
    static const char* StyleWord(int32_t style);
    static int32_t StyleFromWord(const char* word);

    const Curve2& Profile() const { return profile; }

    double bowAmount = 0.0;
    double bowAmount2 = 100.0;
    int32_t bowAmountStyle = kSame;
    uint32_t bowAmountStyleSeed = 0;
    double bowCenter = 0.0;
    double bowDirection = 0.0;
    double bowDirection2 = 360.0;
    int32_t bowDirectionStyle = kSame;
    uint32_t bowDirectionStyleSeed = 0;
    double startOvershoot = 0.0;
    double endOvershoot = 0.0;
    double startPinch = 0.0;
    double endPinch = 0.0;
    double twist = 0.0;
    std::vector<int32_t> amountOrder;
    std::vector<int32_t> directionOrder;

private:
    void RegisterCommands();
    void ResetProfile();
    /// Steps 3 to 6 of the preparation (bow, centre, pinch, overshoot).
    void ShapeProfile(int32_t index, int32_t count, bool flat);

    Curve2 profile;
};
