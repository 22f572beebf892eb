// The flattenings and bounds of a character's profile and of a profile of its own outline:
// what each kind hands out for a few outlines, through a run of calls that changes and
// restores the flattening settings, against the values recorded from the profiles.

#include "extrude/ProfileI.h"
#include "extrude/ProfileT.h"

#include "scene/SceneX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// A closed outline of one Bézier curve and one straight one.
InputProfile2 Blob() {
    // The four points make one cubic segment from (0, 0) to (40, 0). At t = 0.5 its y is 3/8 *
    // 20.5 + 3/8 * 20 = 15.1875, the upper bound recorded for the blob wherever a flattening has a
    // vertex at the middle.
    Curve2 bezier;
    bezier.type = Curve2::Bezier;
    const Point2 points[] = {{0, 0}, {10, 20.5}, {30.25, 20}, {40, 0}};
    for (const Point2& p : points) bezier.points.Append(CurvePoint::FromPoint(p));
    bezier.UpdateLength();
    Curve2 line;
    line.type = Curve2::Linear;
    // The line starts where the Bézier ends and runs back to its start, so the two curves join
    // into one loop.
    line.points.Append(CurvePoint::FromPoint(Point2{40, 0}));
    line.points.Append(CurvePoint::FromPoint(Point2{0, 0}));
    line.UpdateLength();
    CompositeCurve2 outline;
    outline.closed = 1;
    outline.curves.Append(bezier);
    outline.curves.Append(line);
    InputProfile2 profile;
    profile.outlines.Append(outline);
    return profile;
}

// The outline of a shape of the outline profile.
InputProfile2 Shape(int32_t type, double width, double height) {
    SceneX scene;
    auto* profile = new ProfileI(scene, "shape");  // the scene owns it
    profile->SetShape(type, width, height);
    // The outline is copied into the return value before the scene goes out of scope and takes the
    // profile with it; a returned reference would dangle.
    return *profile->Outline();
}

// Vertex and polygon counts and the sums of the coordinates; "-" for none.
std::string Print(const Shape2DB* geometry) {
    // A null geometry stays distinct from one that exists but holds nothing: the second prints
    // "0/0 0.0000 0.0000", as the empty case records.
    if (geometry == nullptr) return "-";
    double x = 0.0;
    double y = 0.0;
    // The sums do not depend on the order of the vertices. For an outline centred on the origin
    // they cancel out, as the rectangle's -5 and 5 do, so there only the counts tell one
    // flattening from another.
    for (int32_t i = 0; i < geometry->VertexCount(); ++i) {
        x += geometry->Vertex(i).x;
        y += geometry->Vertex(i).y;
    }
    // Rounded to four decimals, and a sum of zero without its sign, so that rounding in the
    // last bits does not show.
    const auto fixed = [](double v) { return std::round(v * 1e4) / 1e4 + 0.0; };
    char text[96];
    std::snprintf(text, sizeof text, "%d/%d %.4f %.4f", geometry->VertexCount(), geometry->PolygonCount(), fixed(x),
                  fixed(y));
    return text;
}

// Six significant digits are kept, so a bound of 122/9 prints as 13.5556. An empty outline shows
// its minimum above its maximum, 1e+20 against -1e+20.
std::string Print(const PolygonBox& box) {
    char text[96];
    std::snprintf(text, sizeof text, "[%.6g %.6g %.6g %.6g]", box.minX, box.maxX, box.minY, box.maxY);
    return text;
}

// Every level's flattening and the bounds, then flattenings asked with other settings,
// each followed by the bounds and the levels again.
std::string FlattenRun(Profile& profile) {
    PolygonBox box;
    std::string out;
    const auto levels = [&] {
        // The recorded columns stand in this order, mode 2 first and mode 0 last, with the bounds
        // asked after all three. Changing the order changes the strings, and may change what the
        // bounds are taken from.
        for (int mode : {2, 1, 0}) out += Print(profile.FlattenedForMode(mode)) + " | ";
        out += Print(profile.Bounds2D(box)) + "\n";
    };
    levels();
    // The bounds are asked straight after the flattening, before any level is asked again, so the
    // line shows whether this call has moved them.
    out += Print(profile.FlattenedByTolerance(true, false, false, 0.25, 20.0)) + " ";
    out += Print(profile.Bounds2D(box)) + "\n";
    levels();
    // The third argument cuts each curve into three. The Bézier's inner points, at t = 1/3 and
    // 2/3, then have y = 13.5556 and 13.4444, which add up to the recorded 27.0000. Neither
    // reaches 15.1875, so the bounds of the blob's own profile drop to 13.5556 while those of the
    // character stay.
    out += Print(profile.FlattenedBySegments(false, true, 3, 30.0, false)) + " ";
    out += Print(profile.Bounds2D(box)) + "\n";
    levels();
    // With 2.0 in place of 0.25 the blob comes out at 9 vertices instead of 27, and its own
    // profile's bounds return to 15.1875. No levels are asked after this last call.
    out += Print(profile.FlattenedByTolerance(false, false, true, 2.0, 45.0)) + " ";
    out += Print(profile.Bounds2D(box)) + "\n";
    return out;
}

// The two kinds differ in what an asked flattening leaves behind. For the blob the first tolerance
// call gives 27 vertices; the character's mode 0 then answers with its 15 again, while the own
// profile's mode 0 stays at 27, and at 7 after the segments call. Modes 1 and 2 keep their counts
// in both.
TEST(ProfilePorts, CharacterAndOutlineProfilesFlattenAsRecorded) {
    struct Case {
        const char* name;
        // A function rather than a stored outline: it is called once for each of the two profiles,
        // so each starts from a freshly made one.
        std::function<InputProfile2()> outline;
        const char* character;  ///< the run on a character's profile
        const char* own;        ///< the run on a profile of its own outline
    };
    // Shapes are centred on the origin: the 10 by 20 rectangle is bounded by -5 to 5 and -10 to
    // 10. The line is asked with a height of 3, yet its bounds are [-3 3 0 0], so only its width
    // counts.
    const Case cases[] = {
        {"blob", Blob,
          "42/2 802.3034 437.5092 | 15/2 300.7448 120.6563 | 15/2 300.7448 120.6563 | [0 40 0 15.1875]\n"
          "27/2 541.4974 242.5781 [0 40 0 15.1875]\n"
          "42/2 802.3034 437.5092 | 15/2 300.7448 120.6563 | 15/2 300.7448 120.6563 | [0 40 0 15.1875]\n"
          "7/2 160.1667 27.0000 [0 40 0 15.1875]\n"
          "42/2 802.3034 437.5092 | 15/2 300.7448 120.6563 | 15/2 300.7448 120.6563 | [0 40 0 15.1875]\n"
          "9/2 180.3646 59.0625 [0 40 0 15.1875]\n",
          "44/2 842.3034 458.0092 | 15/2 300.7448 120.6563 | 15/2 300.7448 120.6563 | [0 40 0 15.1875]\n"
          "27/2 541.4974 242.5781 [0 40 0 15.1875]\n"
          "44/2 842.3034 458.0092 | 15/2 300.7448 120.6563 | 27/2 541.4974 242.5781 | [0 40 0 15.1875]\n"
          "7/2 160.1667 27.0000 [0 40 0 13.5556]\n"
          "44/2 842.3034 458.0092 | 15/2 300.7448 120.6563 | 7/2 160.1667 27.0000 | [0 40 0 13.5556]\n"
          "9/2 180.3646 59.0625 [0 40 0 15.1875]\n"},
        {"rectangle", [] { return Shape(4, 10, 20); },
          "8/1 0.0000 0.0000 | 8/1 0.0000 0.0000 | 8/1 0.0000 0.0000 | [-5 5 -10 10]\n"
          "8/1 0.0000 0.0000 [-5 5 -10 10]\n"
          "8/1 0.0000 0.0000 | 8/1 0.0000 0.0000 | 8/1 0.0000 0.0000 | [-5 5 -10 10]\n"
          "16/1 0.0000 0.0000 [-5 5 -10 10]\n"
          "8/1 0.0000 0.0000 | 8/1 0.0000 0.0000 | 8/1 0.0000 0.0000 | [-5 5 -10 10]\n"
          "8/1 0.0000 0.0000 [-5 5 -10 10]\n",
          "10/1 0.0000 0.0000 | 8/1 0.0000 0.0000 | 8/1 0.0000 0.0000 | [-5 5 -10 10]\n"
          "8/1 0.0000 0.0000 [-5 5 -10 10]\n"
          "10/1 0.0000 0.0000 | 8/1 0.0000 0.0000 | 8/1 0.0000 0.0000 | [-5 5 -10 10]\n"
          "16/1 0.0000 0.0000 [-5 5 -10 10]\n"
          "10/1 0.0000 0.0000 | 8/1 0.0000 0.0000 | 16/1 0.0000 0.0000 | [-5 5 -10 10]\n"
          "8/1 0.0000 0.0000 [-5 5 -10 10]\n"},
        {"ellipse", [] { return Shape(6, 20, 10); },
          "49/1 0.0000 5.0000 | 17/1 0.0000 5.0000 | 17/1 0.0000 5.0000 | [-10 10 -5 5]\n"
          "37/1 0.0000 5.0000 [-10 10 -5 5]\n"
          "49/1 0.0000 5.0000 | 17/1 0.0000 5.0000 | 17/1 0.0000 5.0000 | [-10 10 -5 5]\n"
          "12/1 0.0000 0.0000 [-10 10 -5 5]\n"
          "49/1 0.0000 5.0000 | 17/1 0.0000 5.0000 | 17/1 0.0000 5.0000 | [-10 10 -5 5]\n"
          "5/1 0.0000 5.0000 [-10 10 -5 5]\n",
          "51/1 0.0000 5.0000 | 17/1 0.0000 5.0000 | 17/1 0.0000 5.0000 | [-10 10 -5 5]\n"
          "37/1 0.0000 5.0000 [-10 10 -5 5]\n"
          "51/1 0.0000 5.0000 | 17/1 0.0000 5.0000 | 37/1 0.0000 5.0000 | [-10 10 -5 5]\n"
          "12/1 0.0000 0.0000 [-10 10 -5 5]\n"
          "51/1 0.0000 5.0000 | 17/1 0.0000 5.0000 | 12/1 0.0000 0.0000 | [-10 10 -5 5]\n"
          "5/1 0.0000 5.0000 [-10 10 -5 5]\n"},
        {"line", [] { return Shape(2, 6, 3); },
          "2/1 0.0000 0.0000 | 2/1 0.0000 0.0000 | 2/1 0.0000 0.0000 | [-3 3 0 0]\n"
          "2/1 0.0000 0.0000 [-3 3 0 0]\n"
          "2/1 0.0000 0.0000 | 2/1 0.0000 0.0000 | 2/1 0.0000 0.0000 | [-3 3 0 0]\n"
          "4/1 0.0000 0.0000 [-3 3 0 0]\n"
          "2/1 0.0000 0.0000 | 2/1 0.0000 0.0000 | 2/1 0.0000 0.0000 | [-3 3 0 0]\n"
          "2/1 0.0000 0.0000 [-3 3 0 0]\n",
          "4/1 0.0000 0.0000 | 2/1 0.0000 0.0000 | 2/1 0.0000 0.0000 | [-3 3 0 0]\n"
          "2/1 0.0000 0.0000 [-3 3 0 0]\n"
          "4/1 0.0000 0.0000 | 2/1 0.0000 0.0000 | 2/1 0.0000 0.0000 | [-3 3 0 0]\n"
          "4/1 0.0000 0.0000 [-3 3 0 0]\n"
          "4/1 0.0000 0.0000 | 2/1 0.0000 0.0000 | 4/1 0.0000 0.0000 | [-3 3 0 0]\n"
          "2/1 0.0000 0.0000 [-3 3 0 0]\n"},
        {"empty", [] { return InputProfile2(); },
          "0/0 0.0000 0.0000 | 0/0 0.0000 0.0000 | 0/0 0.0000 0.0000 | [1e+20 -1e+20 1e+20 -1e+20]\n"
          "0/0 0.0000 0.0000 [1e+20 -1e+20 1e+20 -1e+20]\n"
          "0/0 0.0000 0.0000 | 0/0 0.0000 0.0000 | 0/0 0.0000 0.0000 | [1e+20 -1e+20 1e+20 -1e+20]\n"
          "0/0 0.0000 0.0000 [1e+20 -1e+20 1e+20 -1e+20]\n"
          "0/0 0.0000 0.0000 | 0/0 0.0000 0.0000 | 0/0 0.0000 0.0000 | [1e+20 -1e+20 1e+20 -1e+20]\n"
          "0/0 0.0000 0.0000 [1e+20 -1e+20 1e+20 -1e+20]\n",
          "0/0 0.0000 0.0000 | 0/0 0.0000 0.0000 | 0/0 0.0000 0.0000 | [1e+20 -1e+20 1e+20 -1e+20]\n"
          "0/0 0.0000 0.0000 [1e+20 -1e+20 1e+20 -1e+20]\n"
          "0/0 0.0000 0.0000 | 0/0 0.0000 0.0000 | 0/0 0.0000 0.0000 | [1e+20 -1e+20 1e+20 -1e+20]\n"
          "0/0 0.0000 0.0000 [1e+20 -1e+20 1e+20 -1e+20]\n"
          "0/0 0.0000 0.0000 | 0/0 0.0000 0.0000 | 0/0 0.0000 0.0000 | [1e+20 -1e+20 1e+20 -1e+20]\n"
          "0/0 0.0000 0.0000 [1e+20 -1e+20 1e+20 -1e+20]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        auto* character = new ProfileT(scene, "character", nullptr, 0);  // the scene owns it
        character->SetOutline(c.outline());
        auto* own = new ProfileI(scene, "own");
        own->SetOutline(c.outline());
        // Both runs finish before either is compared, and the comparisons do not stop the test, so
        // a difference in the character's run does not hide one in the other.
        const std::string characterRun = FlattenRun(*character);
        const std::string ownRun = FlattenRun(*own);
        EXPECT_EQ(characterRun, c.character);
        EXPECT_EQ(ownRun, c.own);
    }
}

}  // namespace
