/*
 * Shapes the curved way of an element and samples it. The settings feed Prepare, which resets the
 * profile to a straight line, draws any shuffled orders that are needed and then places the two
 * inner Bezier handles. Evaluate reads that finished profile, scales it and turns it about the x
 * axis by twist and bow direction, so Prepare must have run for the same element and count first.
 * Scene text stores only the settings and seeds; the profile and the orders are rebuilt from them.
 */
#include "anim/AnimPath.h"

#include "anim/internal/AnimReading.h"

#include "foundation/CommandIO.h"
#include "foundation/Matrix4.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"
#include "foundation/RandomUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

using namespace anim::detail;

// The degree factor the path code has always used (single-precision pi / 180).
static constexpr double kDegreesToRadians = 0.01745329278;

// Ordered like the Style codes, which start at 1, so the word for a code sits at code - 1.
static const char* const kStyleWords[] = {"same", "even", "reverse", "two_point", "three_point", "random"};

AnimPath::AnimPath() {
    RegisterCommands();
    ResetProfile();
}

AnimPath::AnimPath(const AnimPath& other) : CommandEnabler(other) { Assign(other); }

AnimPath& AnimPath::operator=(const AnimPath& other) {
    Assign(other);
    return *this;
}

// One static table is shared by every AnimPath.
NameTable* AnimPath::CommandTable() const {
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

// Resets the settings and seeds only. The profile and both orders keep their contents; the next
// Prepare rebuilds the profile.
void AnimPath::ResetDefaults() {
    bowAmount = 0.0;
    bowAmount2 = 100.0;
    bowAmountStyle = kSame;
    bowAmountStyleSeed = 0;
    bowCenter = 0.0;
    bowDirection = 0.0;
    bowDirection2 = 360.0;
    bowDirectionStyle = kSame;
    bowDirectionStyleSeed = 0;
    startOvershoot = endOvershoot = 0.0;
    startPinch = endPinch = 0.0;
    twist = 0.0;
    RegisterCommands();
}

// Kept out of line: inlined into Assign, GCC 12 at -O2 and above pairs neighbouring
// fields into vector conversions and folds the double-float-double round trip away.
[[gnu::noinline]] static double Single(double value) { return double(float(value)); }

void AnimPath::Assign(const AnimPath& other) {
    // Beyond saving work, this keeps a self-assignment from rounding the settings to single
    // precision, where 0.1 becomes about 0.10000000149.
    if (this == &other) return;
    bowAmount = Single(other.bowAmount);
    bowAmount2 = Single(other.bowAmount2);
    bowAmountStyle = other.bowAmountStyle;
    bowAmountStyleSeed = other.bowAmountStyleSeed;
    bowCenter = Single(other.bowCenter);
    bowDirection = Single(other.bowDirection);
    bowDirection2 = Single(other.bowDirection2);
    bowDirectionStyle = other.bowDirectionStyle;
    bowDirectionStyleSeed = other.bowDirectionStyleSeed;
    startOvershoot = Single(other.startOvershoot);
    endOvershoot = Single(other.endOvershoot);
    startPinch = Single(other.startPinch);
    endPinch = Single(other.endPinch);
    twist = Single(other.twist);
    amountOrder = other.amountOrder;
    directionOrder = other.directionOrder;
    // The profile is copied as built, not shaped again from the rounded settings.
    profile.Assign(other.profile);
}

void AnimPath::SetValues(double newBowAmount, double newBowAmount2, int32_t amountStyle, double newBowCenter,
                         double newBowDirection, double newBowDirection2, int32_t directionStyle,
                         double newStartOvershoot, double newEndOvershoot, double newStartPinch, double newEndPinch,
                         double newTwist) {
    bowAmount = newBowAmount;
    bowAmount2 = newBowAmount2;
    bowAmountStyle = amountStyle;
    bowCenter = newBowCenter;
    bowDirection = newBowDirection;
    bowDirection2 = newBowDirection2;
    bowDirectionStyle = directionStyle;
    startOvershoot = newStartOvershoot;
    endOvershoot = newEndOvershoot;
    startPinch = newStartPinch;
    endPinch = newEndPinch;
    twist = newTwist;
}

// Spreads a to b over n elements. With a 0, b 100 and n 5, element 1 gets 25 for even and 75 for
// reverse; two_point alternates 0 and 100, and three_point cycles 0, 50, 100. Random looks up the
// element's place in the order and takes the even value there, so a full order hands out each even
// value once.
double AnimPath::StyleValue(int32_t style, const std::vector<int32_t>& order, double a, double b, int32_t i,
                            int32_t n) {
    // Also keeps n - 1 from being zero in the division below.
    if (n < 2 || i < 0) return a;
    auto even = [&](int32_t k) { return a + double(k) * (b - a) / double(n - 1); };
    switch (style) {
        case kEven: return even(i);
        case kReverse: return even(n - 1 - i);
        case kTwoPoint: return i % 2 == 0 ? a : b;
        case kThreePoint: return i % 3 == 0 ? a : (i % 3 == 1 ? a + (b - a) * 0.5 : b);
        case kRandom:
            // An order drawn for another count does not cover every index.
            return size_t(i) < order.size() ? even(order[size_t(i)]) : a;
        default: return a;
    }
}

// The same style and any unknown code both give the first word.
const char* AnimPath::StyleWord(int32_t style) {
    return style >= kEven && style <= kRandom ? kStyleWords[style - 1] : kStyleWords[0];
}

// An unknown word falls back to same. The bound 6 must match the length of kStyleWords.
int32_t AnimPath::StyleFromWord(const char* word) {
    for (int32_t i = 0; i < 6; ++i)
        if (std::strcmp(word, kStyleWords[i]) == 0) return i + 1;
    return kSame;
}

// One shuffled order: 0 .. count - 1 with entries i and i - d swapped for a drawn d.
static void DrawOrder(std::vector<int32_t>& order, uint32_t seed, int32_t count) {
    // Called for its effect on the generator, with the result dropped; the RandomUnit(0) draws
    // below follow from it. Changing the number or sequence of draws would change the order a
    // saved seed gives.
    RandomUnit(int32_t(seed + 1));
    order.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) order[size_t(i)] = i;
    for (int32_t i = 1; i < count; ++i) {
        // A draw of exactly 1 would reach before the list: keep d within 0 .. i.
        const int32_t d = std::min(int32_t(RandomUnit(0) * float(i + 1)), i);
        // With i 2 and a draw of 0.5, d is int(0.5 * 3) = 1, so entries 2 and 1 trade places. A d
        // of 0 leaves the entry where it is.
        if (d != 0) std::swap(order[size_t(i)], order[size_t(i - d)]);
    }
}

// Works on one style's seed and order, so the amount and direction shuffles do not depend on each
// other.
static void ShuffleOne(int32_t style, bool newSeed, uint32_t& seed, std::vector<int32_t>& order, int32_t count) {
    if (style != AnimPath::kRandom) return;
    // Keeps an order that already fits, so preparing the elements one after another with the same
    // count gives them all the same shuffle.
    if (!newSeed && !order.empty() && int32_t(order.size()) == count) return;
    if (count == -1) {
        // A zero seed is the mark that makes Prepare ask for a fresh one. The old order stays
        // until then.
        seed = 0;
        return;
    }
    if (count < 0) return;
    if (newSeed) seed = uint32_t(FreshSeed());
    DrawOrder(order, seed, count);
}

void AnimPath::Shuffle(bool newAmountSeed, bool newDirectionSeed, int32_t count) {
    ShuffleOne(bowAmountStyle, newAmountSeed, bowAmountStyleSeed, amountOrder, count);
    ShuffleOne(bowDirectionStyle, newDirectionSeed, bowDirectionStyleSeed, directionOrder, count);
}

// Lays all four control points on the line. ShapeProfile replaces only points 1 and 2, so this
// must run first and the ends stay at (0, 0) and (1, 0).
void AnimPath::ResetProfile() {
    profile.ClearPoints();
    profile.type = Curve2::Bezier;
    profile.AppendPoint(0.0, 0.0);
    profile.AppendPoint(0.25, 0.0);
    profile.AppendPoint(0.75, 0.0);
    profile.AppendPoint(1.0, 0.0);
}

// Positive degrees turn counterclockwise with y pointing up.
static Point2 TurnAbout(const Point2& p, const Point2& centre, double degrees) {
    const double r = degrees * kDegreesToRadians;
    const double c = std::cos(r), s = std::sin(r);
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    return {centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
}

void AnimPath::ShapeProfile(int32_t index, int32_t count, bool flat) {
    const double f = StyleValue(bowAmountStyle, amountOrder, bowAmount, bowAmount2, index, count);
    Point2 p1, p2;
    // A flat profile uses the amount directly as the handle height, with the handles straight
    // above the two ends.
    if (flat) {
        p1 = {0.0, f};
        p2 = {1.0, f};
    } else {
        // The unit vector turned so that amount 0 leaves the handles almost on the line
        // (x 0.218 and 0.782) and 100 lifts them to (0, 1.718) and (1, 1.718).
        const double r = (f * 0.9 - 14.47751218403955) * kDegreesToRadians;
        const double g = std::cos(r), h = std::sin(r);
        double x = g, y = h;
        // From an amount of about 62 the handle would pass x 0. It is held there and the missing
        // width, 0.75 - g, is added to the height, so the shape grows without a jump. Below that
        // the handles just follow the arc: amount 50 gives about (0.111, 0.758) and (0.889,
        // 0.758).
        if (g < 0.75) {
            x = 0.75;
            y = 0.75 - g + h;
        }
        p1 = {x - 0.75, y + 0.25};
        p2 = {1.0 - (x - 0.75), y + 0.25};
    }
    // The centre is a percentage of the room left on the side it moves to. At 100 both handles
    // reach x 1, at -100 both reach x 0. For amount 0 and centre 50 the shift is about 0.391,
    // which takes the first handle from 0.218 to 0.609.
    const float shift = bowCenter >= 0.0 ? float(bowCenter * 0.01 * (1.0 - p1.x)) : float(bowCenter * 0.01 * p2.x);
    p1.x = std::clamp(p1.x + shift, 0.0, 1.0);
    // The second handle usually has less room than the shift asks for, so it stops at 1 while the
    // first goes on moving.
    p2.x = std::clamp(p2.x + shift, 0.0, 1.0);
    // Each handle turns about its own end point, and the opposite sign makes equal pinches mirror
    // each other. This comes after the clamp, so a pinch may carry a handle outside 0 to 1.
    p1 = TurnAbout(p1, {0.0, 0.0}, startPinch);
    p2 = TurnAbout(p2, {1.0, 0.0}, -endPinch);
    // Takes a percentage off the pinched height: 50 halves it, 100 puts the handle on the line and
    // 150 places it half as far on the other side.
    p1.y -= double(float(startOvershoot * 0.01 * p1.y));
    p2.y -= double(float(endOvershoot * 0.01 * p2.y));
    profile.SetPointXY(p1, 1);
    profile.SetPointXY(p2, 2);
}

void AnimPath::Prepare(int32_t index, int32_t count, bool flat) {
    ResetProfile();
    // Only a random style reacts. A seed of 0 asks for a new one, while a nonzero seed read from
    // scene text recreates its order.
    Shuffle(bowAmountStyleSeed == 0, bowDirectionStyleSeed == 0, count);
    ShapeProfile(index, count, flat);
}

// The point turned about the x axis (the way) by degrees.
static Point3 TurnAboutWay(const Point3& p, double degrees) {
    Matrix4 turn;
    turn.SetEulerRotation(degrees, 0.0, 0.0, "xyz");
    Point3 out;
    TransformPoint3(out, turn, p);
    return out;
}

// The result stays in the unit frame; heightScale stretches only the sideways part. The const
// method draws nothing, so a random direction relies on the order left by an earlier Shuffle.
Point3 AnimPath::Evaluate(double x, int32_t index, int32_t count, Point3* up, Point3* forward, bool planar,
                          double normalScale, bool reverse, double heightScale) const {
    Point2 normal{0.0, 0.0};
    const Point2 at = profile.Evaluate(x, &normal);
    Point3 point{at.x, at.y * heightScale, 0.0};
    // Scales the normal along the way and makes it unit length again; a zero-length normal is left
    // as it is.
    if (normalScale != 1.0) {
        const double nx = normal.x * normalScale, ny = normal.y;
        const double length = std::sqrt(nx * nx + ny * ny);
        if (length > 0.0) normal = {nx / length, ny / length};
    }
    // Twist builds up along the way: a twist of 90 gives 45 degrees at x 0.5.
    const double twistAngle = double(float(twist * x));
    point = TurnAboutWay(point, twistAngle);
    // Reverse mirrors the direction for the point alone. The up and forward vectors below use the
    // stored, unreversed angle.
    const double a = reverse ? -bowDirection : bowDirection;
    const double b = reverse ? -bowDirection2 : bowDirection2;
    point = TurnAboutWay(point, StyleValue(bowDirectionStyle, directionOrder, a, b, index, count));
    const double stored = StyleValue(bowDirectionStyle, directionOrder, bowDirection, bowDirection2, index, count);
    // For a planar request the vectors stay in the profile's own plane, without twist or
    // direction.
    auto frameVector = [&](Point3 v) { return planar ? v : TurnAboutWay(TurnAboutWay(v, twistAngle), stored); };
    if (up != nullptr) *up = frameVector(Point3{normal.x, normal.y, 0.0});
    // Forward is the normal turned a quarter clockwise: on a straight profile a normal of (0, 1)
    // gives (1, 0).
    if (forward != nullptr) *forward = frameVector(Point3{normal.y, -normal.x, 0.0});
    return point;
}

// Scene text.

int AnimPath::WriteBody(CommandIO& stream) {
    // Neither order is written, since the seeds suffice to draw them again.
    int failed = stream.PrintLine("bowAmount %f\n", bowAmount);
    failed |= stream.PrintLine("bowAmount2 %f\n", bowAmount2);
    failed |= stream.PrintLine("bowAmountStyle \"%s\"\n", StyleWord(bowAmountStyle));
    failed |= stream.PrintLine("bowAmountStyleSeed %ld\n", long(bowAmountStyleSeed));
    failed |= stream.PrintLine("bowCenter %f\n", bowCenter);
    failed |= stream.PrintLine("bowDirection %f\n", bowDirection);
    failed |= stream.PrintLine("bowDirection2 %f\n", bowDirection2);
    failed |= stream.PrintLine("bowDirectionStyle \"%s\"\n", StyleWord(bowDirectionStyle));
    failed |= stream.PrintLine("bowDirectionStyleSeed %ld\n", long(bowDirectionStyleSeed));
    failed |= stream.PrintLine("startOvershoot %f\n", startOvershoot);
    failed |= stream.PrintLine("endOvershoot %f\n", endOvershoot);
    failed |= stream.PrintLine("startPinch %f\n", startPinch);
    failed |= stream.PrintLine("endPinch %f\n", endPinch);
    failed |= stream.PrintLine("twist %f\n", twist);
    return failed != 0 ? -1 : 0;
}

static AnimPath& PathOf(CommandEnabler& object) { return static_cast<AnimPath&>(object); }

// One handler is generated per field. It reports success whatever the read did, so a bad number
// does not end the block.
template <double AnimPath::*Field>
static int NumberCommand(CommandIO& stream, CommandEnabler& object) {
    ReadSingle(stream, PathOf(object).*Field);
    return kCommandOk;
}

// A missing word sets the style to same instead of keeping the old one.
template <int32_t AnimPath::*Field>
static int StyleCommand(CommandIO& stream, CommandEnabler& object) {
    char word[CommandIO::kTokenSize];
    PathOf(object).*Field = ReadWord(stream, word, sizeof word) ? AnimPath::StyleFromWord(word) : AnimPath::kSame;
    return kCommandOk;
}

template <uint32_t AnimPath::*Field>
static int SeedCommand(CommandIO& stream, CommandEnabler& object) {
    (void)scenetext::ReadSeed(stream, PathOf(object).*Field);  // a seed that cannot be read stays
    return kCommandOk;
}

void AnimPath::RegisterCommands() {
    RegisterCommand("bowAmount", &NumberCommand<&AnimPath::bowAmount>);
    RegisterCommand("bowAmount2", &NumberCommand<&AnimPath::bowAmount2>);
    RegisterCommand("bowAmountStyle", &StyleCommand<&AnimPath::bowAmountStyle>);
    RegisterCommand("bowAmountStyleSeed", &SeedCommand<&AnimPath::bowAmountStyleSeed>);
    RegisterCommand("bowCenter", &NumberCommand<&AnimPath::bowCenter>);
    RegisterCommand("bowDirection", &NumberCommand<&AnimPath::bowDirection>);
    RegisterCommand("bowDirection2", &NumberCommand<&AnimPath::bowDirection2>);
    RegisterCommand("bowDirectionStyle", &StyleCommand<&AnimPath::bowDirectionStyle>);
    RegisterCommand("bowDirectionStyleSeed", &SeedCommand<&AnimPath::bowDirectionStyleSeed>);
    RegisterCommand("startOvershoot", &NumberCommand<&AnimPath::startOvershoot>);
    RegisterCommand("endOvershoot", &NumberCommand<&AnimPath::endOvershoot>);
    RegisterCommand("startPinch", &NumberCommand<&AnimPath::startPinch>);
    RegisterCommand("endPinch", &NumberCommand<&AnimPath::endPinch>);
    RegisterCommand("twist", &NumberCommand<&AnimPath::twist>);
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler& object) {
        const int result = ReadEndOf(stream, "AnimPath");
        if (result == kCommandOk) {
            AnimPath& path = PathOf(object);
            // Gives a freshly read path a usable profile before any Prepare. With count 0
            // StyleValue returns bowAmount itself, so no shuffled order is needed.
            path.ResetProfile();
            path.ShapeProfile(0, 0, false);
        }
        return result;
    });
}
