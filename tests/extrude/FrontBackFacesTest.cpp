/*
 * Tests that the front and back faces of an extruded solid cover its outline, lie at the right
 * height, face outward and carry the right texture coordinates, part and tile numbers. A typical
 * test turns plain point loops into a PolyShape2 with OutlineOf, runs Build to get a PackedObjDB,
 * and reads that mesh back through PolygonsOf and SumSides. Coverage is judged by signed area, so
 * the result doesn't depend on how an outline is cut into convex pieces. The last two tests set up
 * a small scene and pull the mesh from an object's port instead.
 */
#include "extrude/FrontBackFaces.h"

#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileT.h"
#include "foundation/Point2.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "geometry2d/PolyShape2.h"
#include "mesh/PackedObjDB.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

using Loop = std::vector<Point2>;

// Shoelace formula: half the sum of the cross products of neighbouring points, positive for a
// counterclockwise loop and negative for a clockwise one. For Rectangle(0, 0, 100, 50) the four
// terms are 0, 5000, 5000 and 0, which gives 5000. Summing it over outer loops and clockwise holes
// subtracts the holes.
double SignedArea(const Loop& loop) {
    double sum = 0.0;
    for (size_t i = 0; i < loop.size(); ++i) {
        const Point2& p = loop[i];
        // The modulo joins the last point back to the first, so loops are given without repeating
        // their start. An empty loop never reaches this line and has area 0.
        const Point2& q = loop[(i + 1) % loop.size()];
        sum += p.x * q.y - q.x * p.y;
    }
    return 0.5 * sum;
}

// Both orders start at (x, y). The clockwise one goes up first and is what a hole needs, so that
// its SignedArea counts against the outer loop's.
Loop Rectangle(double x, double y, double w, double h, bool clockwise = false) {
    if (clockwise) return {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}};
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

// A face outline as the face port delivers it: outer loops counterclockwise, holes
// clockwise.
PolyShape2 OutlineOf(const std::vector<Loop>& loops) {
    // Points are added in the order given and no loop is turned round, so the caller must already
    // wind its holes clockwise.
    PolyShape2 outline;
    for (const Loop& loop : loops) {
        Point2Array points;
        for (const Point2& p : loop) points.Append(p);
        outline.AddLoop(points);
    }
    return outline;
}

// "B"-like: a stem with two bowls, each with a counter.
std::vector<Loop> GlyphB() {
    // The outer loop has area 1875 and each clockwise counter takes away 248, which leaves 1379 to
    // be covered. The notch at (35, 25) also makes the outer loop itself concave.
    return {
        {{0, 0}, {30, 0}, {40, 10}, {40, 20}, {35, 25}, {40, 30}, {40, 40}, {30, 50}, {0, 50}},
        {{10, 8}, {10, 20}, {28, 20}, {32, 16}, {32, 12}, {28, 8}},
        {{10, 30}, {10, 42}, {28, 42}, {32, 38}, {32, 34}, {28, 30}},
    };
}

// One mesh face unpacked for checking: the vertex numbers in order round the polygon, plus the
// labels the builder put on it. The tile number is read from the packed face's extra field.
struct Polygon {
    std::vector<int32_t> indices;
    int32_t part = 0;
    int32_t basePart = 0;
    int32_t tile = 0;
};

// Works through EXPECT_ checks only, because ASSERT_ needs a function that returns void. A face of
// another kind is therefore reported but still returned.
std::vector<Polygon> PolygonsOf(const PackedObjDB& mesh) {
    std::vector<Polygon> polygons;
    for (const PackedFace& face : mesh.faces) {
        Polygon polygon;
        // A face holds no vertices of its own: first and count pick a run out of the shared index
        // list, and the entries of that run number the vertices.
        for (int32_t k = 0; k < face.count; ++k) polygon.indices.push_back(mesh.indices[face.first + k]);
        polygon.part = face.part;
        polygon.basePart = face.basePart;
        polygon.tile = face.extra;
        EXPECT_EQ(face.kind, 0);
        polygons.push_back(polygon);
    }
    return polygons;
}

// Drops z, so a polygon is seen from +z whichever side it is on. That is why back polygons come
// out clockwise, with negative area.
Loop PositionsOf(const PackedObjDB& mesh, const Polygon& polygon) {
    Loop loop;
    for (int32_t index : polygon.indices) loop.push_back({mesh.vertices[index].px, mesh.vertices[index].py});
    return loop;
}

// Per side (sign of the vertex normals' z): the summed signed area of the polygons, seen
// from +z, after checking every polygon lies flat at z with normal (0, 0, ±1) and is convex.
struct SideSums {
    // The two areas are kept apart because they have opposite signs: a single total would cancel
    // to about zero even for a correct mesh.
    double frontArea = 0.0;
    double backArea = 0.0;
    int frontPolygons = 0;
    int backPolygons = 0;
};

// The depth must be the one the mesh was built with, since the faces are expected at half of it
// above and below z = 0. An empty mesh passes and gives all zeros, so a caller that expects faces
// has to check the sums or counts itself.
SideSums SumSides(const PackedObjDB& mesh, double depth) {
    SideSums sums;
    for (const Polygon& polygon : PolygonsOf(mesh)) {
        EXPECT_GE(polygon.indices.size(), 3u);
        // The first vertex decides the side for the whole polygon. The loop below then holds the
        // other vertices to the same height and normal, so a polygon that mixes front and back
        // vertices fails.
        const bool front = mesh.vertices[polygon.indices[0]].nz > 0.0f;
        for (int32_t index : polygon.indices) {
            const PackedVertex& v = mesh.vertices[index];
            // Depth 8 puts the front at z = 4 and the back at z = -4.
            EXPECT_FLOAT_EQ(v.pz, static_cast<float>(front ? depth / 2 : -depth / 2));
            EXPECT_EQ(v.nx, 0.0f);
            EXPECT_EQ(v.ny, 0.0f);
            EXPECT_EQ(v.nz, front ? 1.0f : -1.0f);
        }
        const Loop loop = PositionsOf(mesh, polygon);
        const double area = SignedArea(loop);
        // Convex and turning one way only: counterclockwise in front, clockwise behind.
        // (Grid cuts through a vertex can leave zero-area slivers; they add nothing.)
        for (size_t i = 0; std::fabs(area) > 1e-9 && i < loop.size(); ++i) {
            const Point2& a = loop[i];
            const Point2& b = loop[(i + 1) % loop.size()];
            const Point2& c = loop[(i + 2) % loop.size()];
            // The z part of the cross product of two consecutive edges: positive for a left turn,
            // negative for a right turn, zero where the three points lie on one line.
            const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
            // The sign is flipped for the back, so both sides must turn their own way. The small
            // negative allowance lets collinear corners pass despite rounding.
            EXPECT_GE(front ? cross : -cross, -1e-6);
        }
        if (front) {
            sums.frontArea += area;
            ++sums.frontPolygons;
        } else {
            sums.backArea += area;
            ++sums.backPolygons;
        }
    }
    return sums;
}

// Prepares a separate copy of the outline for each side, since the argument is const and the
// preparation needs an outline it may change. The path-end arrays stay empty, so tests of lathe
// caps call BuildFrontBackFaces themselves.
PackedObjDB Build(const FrontBackValues& values, const PolyShape2& outline,
                  const PartTilingQuery& tiling = {}) {
    PolyShape2 front = outline;
    PolyShape2 back = outline;
    PrepareFaceOutlineCopy(values, front);
    PrepareFaceOutlineCopy(values, back);
    PackedObjDB mesh;
    EXPECT_EQ(BuildFrontBackFaces(values, front, back, Point2Array{}, Point2Array{}, tiling, mesh), 0);
    return mesh;
}

// Builds the faces of an outline given as points and links (corners passed twice by a
// second link to the same point) and checks that each side covers the outline's area.
template <size_t PointCount, size_t LinkCount>
void ExpectFacesCoverOutline(const Point2 (&points)[PointCount], const PrecEntry (&links)[LinkCount]) {
    // The points and links are stored directly rather than through AddLoop, so that the outline
    // keeps exactly the link structure the test lists.
    PolyShape2 outline;
    for (const Point2& p : points) outline.points.Append(p);
    for (const PrecEntry& link : links) outline.prec.Append(link);
    Point2ArrayList loops;
    // The expected area is only meaningful if the links form proper loops, so a failure here ends
    // the check. ASSERT_ is possible because this helper returns void.
    ASSERT_EQ(outline.ExtractLoops(loops), 0);
    double expected = 0.0;
    // A corner passed twice doesn't disturb the sum, because the cross product of a point with
    // itself is zero.
    for (const Point2Array& each : loops) expected += SignedArea(Loop(each.begin(), each.end()));
    FrontBackValues values;
    values.depth = 8.0;
    const PackedObjDB mesh = Build(values, outline);
    const SideSums sums = SumSides(mesh, values.depth);
    EXPECT_NEAR(sums.frontArea, expected, 1e-3);
    EXPECT_NEAR(sums.backArea, -expected, 1e-3);
}

TEST(FrontBackFaces, FacesCoverTheOutlineAtBothDepths) {
    struct Case {
        const char* name;
        std::vector<Loop> loops;
        bool meshing;
    };
    // Expected areas are worked out from the loops: the frame gives 10000 - 2500 = 7500, and the
    // thorn 26 - 6 = 20, its stem of 1 x 11 plus a bowl of 3 x 5 less a counter of 2 x 3.
    const Case cases[] = {
        {"100 x 50 rectangle", {Rectangle(0, 0, 100, 50)}, false},
        {"frame", {Rectangle(0, 0, 100, 100), Rectangle(25, 25, 50, 50, true)}, false},
        {"glyph B", GlyphB(), false},
        {"glyph B in 7 x 7 tiles", GlyphB(), true},
        {"frame in 25 x 25 tiles", {Rectangle(0, 0, 100, 100), Rectangle(25, 25, 50, 50, true)}, true},
        // A thorn: the counter's left side lies on the line of the stem's outer edges.
        {"thorn",
         {{{0, -3}, {1, -3}, {1, 0}, {4, 0}, {4, 5}, {1, 5}, {1, 8}, {0, 8}}, {{1, 1}, {1, 4}, {3, 4}, {3, 1}}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double expected = 0.0;
        for (const Loop& loop : c.loops) expected += SignedArea(loop);
        FrontBackValues values;
        values.depth = 8.0;
        values.meshing = c.meshing;
        // The loop count tells the two tiled cases apart: glyph B has three loops and gets 7, the
        // frame has two and gets 25. The 25 also matches the frame's hole, whose sides lie at 25
        // and 75.
        values.tileWidth = values.tileHeight = c.meshing && c.loops.size() == 3 ? 7.0 : 25.0;
        const PackedObjDB mesh = Build(values, OutlineOf(c.loops));
        const SideSums sums = SumSides(mesh, values.depth);
        // A missing piece lowers the sum, an overlap raises it, and a piece turned the wrong way
        // counts against it. The back is expected negative because it too is measured from +z.
        EXPECT_NEAR(sums.frontArea, expected, 1e-3);
        EXPECT_NEAR(sums.backArea, -expected, 1e-3);
        EXPECT_GT(sums.frontPolygons, 0);
        // Both sides start from the same outline, so they must be cut into the same number of
        // pieces.
        EXPECT_EQ(sums.frontPolygons, sums.backPolygons);
    }
}

// The face outline of a typewriter italic w as the face builder leaves it (corners passed
// twice by a second link to the same point): the deep notches between its strokes must
// not lead the convex cut across them, into pieces that face into the solid.
TEST(FrontBackFaces, NotchedItalicOutlineIsCutIntoOutwardPieces) {
    // The decimals are kept in full on purpose: near-equal values such as -0.030000000000001137
    // and -0.029999999999999999 are part of the shape being tested, and rounding them would make
    // it a different test.
    const Point2 points[] = {
        {3.4497107974012269, -0.030000000000001137}, {10.635534691414449, -0.029999999999999999}, {19.046404354695099, 16.404633224361831},
        {20.206720491854611, 18.74285101801733}, {21.331882503849734, 21.08108383382341}, {22.479271363546943, 23.54459520905565},
        {22.681058869267641, 21.05589793369332}, {22.89201676098223, 18.717790126071439}, {23.102986837661469, 16.555364219683089},
        {24.898854300939256, -0.030000000000001137}, {32.118550060829108, -0.029999999999999999}, {46.20323120685498, 38.069062499999994},
        {39.951587137285195, 38.069062500000001}, {32.245048185325246, 16.708929423106433}, {31.47143094325218, 14.317748475366704},
        {30.45182567872271, 11.135876873990249}, {29.467181244373148, 7.8830336533711662}, {28.846895435087706, 5.4345370377707374},
        {28.682282822485909, 8.298786004626761}, {28.524063299912182, 10.777558524948461}, {28.365803927208535, 12.729424121626806},
        {26.710458991835498, 27.697968750000001}, {19.880090556036219, 27.697968750000001}, {12.24265102736204, 12.77503992228076},
        {11.258091558971365, 10.788339566421005}, {10.097678136162047, 8.2741088975544201}, {8.81243799357566, 5.4399896087741828},
        {9.1528588784740048, 7.8715673580480701}, {9.4517856598235053, 11.177373968300945}, {9.6978992099468915, 14.359270580610445},
        {9.838556661776197, 16.697700717272639}, {10.718761018560684, 38.069062500000001}, {4.4004267747579746, 38.069062500000001},
    };
    // Each entry reads as {point, next link}. Link 0 is point 0 and leads to link 33, which is
    // point 1 again and leads to link 1, also point 1, so that corner is passed twice. Link 32
    // leads to link 45, which returns to link 0 and closes the single loop. Adding or removing an
    // entry shifts the numbers the others refer to.
    const PrecEntry links[] = {
        {0, 33}, {1, 2}, {2, 3}, {3, 4}, {4, 34}, {5, 6}, {6, 7}, {7, 8},
        {8, 35}, {9, 36}, {10, 37}, {11, 38}, {12, 13}, {13, 14}, {14, 15}, {15, 16},
        {16, 39}, {17, 18}, {18, 19}, {19, 20}, {20, 40}, {21, 41}, {22, 23}, {23, 24},
        {24, 25}, {25, 42}, {26, 27}, {27, 28}, {28, 29}, {29, 30}, {30, 43}, {31, 44},
        {32, 45}, {1, 1}, {5, 5}, {9, 9}, {10, 10}, {11, 11}, {12, 12}, {17, 17},
        {21, 21}, {22, 22}, {26, 26}, {31, 31}, {32, 32}, {0, 0},
    };
    ExpectFacesCoverOutline(points, links);
}

// The face outline of a bold thorn as the face builder leaves it: the counter's straight
// side lies on the line of the stem's outer edges, its points a rounding step off that
// line. The faces must keep the whole stem.
TEST(FrontBackFaces, ThornWhoseCounterLiesOnTheStemLineKeepsItsStem) {
    // Points 0 to 38 are the outer loop and 39 to 57 the counter. Points 39 and 40, the counter's
    // straight side, share x = 15.2175 with outer points 1, 2, 36 and 37, where point 1 differs
    // from the others in the last digits. Those digits must stay.
    const Point2 points[] = {
        {4.7864062499999998, -0.030000000000001137}, {15.217499999999998, -0.029999999999999999}, {15.217499999999999, 9.9192187500000006},
        {27.49254321921115, 9.9192187500000006}, {29.01709746818057, 9.9553780494947883}, {30.472254597308588, 10.063928077272482},
        {33.170775515030059, 10.498037964036373}, {35.58820322879258, 11.221701600033242}, {36.693988344553034, 11.680651351618778},
        {37.733264590916676, 12.188546240378411}, {39.611399193743466, 13.350642025877487}, {41.223748350824508, 14.708615709147198},
        {41.932205525384127, 15.457220422278951}, {42.577015881839657, 16.245974776303139}, {43.674832787380346, 17.942600903047854},
        {44.518183516402125, 19.79953789107957}, {44.846596190627075, 20.776944911090347}, {45.115250570900379, 21.770819312429278},
        {45.473211370752836, 23.807088124704691}, {45.592522902094778, 25.909709373763654}, {45.561704710508188, 27.054385061265492},
        {45.469237180256627, 28.163995424284259}, {45.099527735025951, 30.276620825602407}, {44.483235794979251, 32.248755033751834},
        {44.080274528923944, 33.177573407636316}, {43.611587149308065, 34.060586307790366}, {42.478315009030489, 35.687096063525551},
        {41.08283245984272, 37.129551377342345}, {40.285638007934942, 37.779842674721664}, {39.422002911600984, 38.379099680341149},
        {37.496959522904085, 39.423787860792523}, {35.306356559687217, 40.264822927027559}, {34.10886039581662, 40.60382000282916},
        {32.841152798822677, 40.881131039671587}, {30.096366810997768, 41.25062146110956}, {27.070922712546864, 41.373750000000001},
        {15.217499999999999, 41.373750000000001}, {15.217499999999999, 49.565156250000001}, {4.7864062499999989, 49.565156250000001},
        {15.217499999999999, 17.326875000000001}, {15.217499999999999, 33.966093749999999}, {25.909008642905711, 33.966093749999999},
        {27.054422197233869, 33.878333011861749}, {28.183134515403026, 33.626417802781013}, {29.280359766409408, 33.226936387807285},
        {30.330036764311242, 32.696630926812993}, {31.316087992487308, 32.052302314142146}, {32.22244131270098, 31.31080137526617},
        {33.033042021530058, 30.489022065747204}, {33.73186306934123, 29.603898770696443}, {34.302920457236326, 28.67240512558099},
        {34.730299969973444, 27.711545909092028}, {34.998196444807803, 26.738323026514109}, {35.09087037366244, 25.770431258328042},
        {34.565027182319028, 22.405034833730181}, {32.936963202007554, 19.726606995153247}, {30.170757917747977, 17.958336528632881},
        {26.189042167757311, 17.326875000000001},
    };
    // Two loops in {point, next link} form: link 38 goes through link 63 back to link 0 and closes
    // the outer loop, while link 57 goes through link 65 back to link 39 and closes the counter.
    const PrecEntry links[] = {
        {0, 58}, {1, 59}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8},
        {8, 9}, {9, 10}, {10, 11}, {11, 12}, {12, 13}, {13, 14}, {14, 15}, {15, 16},
        {16, 17}, {17, 18}, {18, 19}, {19, 20}, {20, 21}, {21, 22}, {22, 23}, {23, 24},
        {24, 25}, {25, 26}, {26, 27}, {27, 28}, {28, 29}, {29, 30}, {30, 31}, {31, 32},
        {32, 33}, {33, 34}, {34, 35}, {35, 60}, {36, 61}, {37, 62}, {38, 63}, {39, 64},
        {40, 41}, {41, 42}, {42, 43}, {43, 44}, {44, 45}, {45, 46}, {46, 47}, {47, 48},
        {48, 49}, {49, 50}, {50, 51}, {51, 52}, {52, 53}, {53, 54}, {54, 55}, {55, 56},
        {56, 57}, {57, 65}, {1, 1}, {2, 2}, {36, 36}, {37, 37}, {38, 38}, {0, 0},
        {40, 40}, {39, 39},
    };
    ExpectFacesCoverOutline(points, links);
}

TEST(FrontBackFaces, TextureCoordinatesSpanTheFaceBounds) {
    FrontBackValues values;
    values.depth = 8.0;
    // The two sides get different numbers so that the part on a polygon shows which setting it was
    // taken from.
    values.frontMtlIdx = 3;
    values.backMtlIdx = 5;
    // The rectangle starts away from the origin, so coordinates measured from zero instead of from
    // the face's bounds would fail. A vertex at x = 110 must have u = 1 in front and u = 0 behind.
    const PackedObjDB mesh = Build(values, OutlineOf({Rectangle(10, 20, 100, 50)}));
    ASSERT_EQ(mesh.vertices.Count(), 8);  // one vertex per outline point on each side
    for (const PackedVertex& v : mesh.vertices) {
        const double u = (v.px - 10.0) / 100.0;
        const double vv = (v.py - 20.0) / 50.0;
        EXPECT_NEAR(v.u, v.nz > 0 ? u : 1.0 - u, 1e-6);  // the back runs from 1 to 0
        EXPECT_NEAR(v.v, vv, 1e-6);
    }
    for (const Polygon& polygon : PolygonsOf(mesh)) {
        const bool front = mesh.vertices[polygon.indices[0]].nz > 0;
        EXPECT_EQ(polygon.part, front ? 3 : 5);
        EXPECT_EQ(polygon.basePart, polygon.part);
    }
}

TEST(FrontBackFaces, UvpTilingKeepsTheTextureAspect) {
    struct Case {
        const char* name;
        double width;
        double height;
        double uLow, uHigh, vLow, vHigh;
    };
    // The longer side keeps the range 0 to 1 and the shorter one is squeezed about 0.5 by the
    // ratio of the sides. For 100 x 50 that is 50 / 100 = 0.5, so v runs from 0.25 to 0.75.
    const Case cases[] = {
        {"wide face squeezes v", 100, 50, 0.0, 1.0, 0.25, 0.75},
        {"tall face squeezes u", 5, 10, 0.25, 0.75, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrontBackValues values;
        values.frontMtlIdx = 1;
        values.backMtlIdx = 1;  // same part: the back stays uncorrected
        // The query answers for one part at a time: it fills in the repeat counts, here 1 by 1,
        // and returns true only for part 1, which both sides use.
        const PartTilingQuery uvp = [](int32_t part, int32_t& x, int32_t& y) {
            x = 1;
            y = 1;
            return part == 1;
        };
        const PackedObjDB mesh = Build(values, OutlineOf({Rectangle(0, 0, c.width, c.height)}), uvp);
        for (const PackedVertex& v : mesh.vertices) {
            // Exact comparison works because the rectangle starts at 0, which floating point holds
            // exactly. With vertices only at the corners, anything not at 0 is at the far side.
            const bool left = v.px == 0.0f;
            const bool bottom = v.py == 0.0f;
            if (v.nz > 0) {
                EXPECT_NEAR(v.u, left ? c.uLow : c.uHigh, 1e-6);
                EXPECT_NEAR(v.v, bottom ? c.vLow : c.vHigh, 1e-6);
            } else {
                EXPECT_NEAR(v.u, left ? 1.0 : 0.0, 1e-6);
                EXPECT_NEAR(v.v, bottom ? 0.0 : 1.0, 1e-6);
            }
        }
    }
}

TEST(FrontBackFaces, PartsAnglesAndStylesThatBuildLess) {
    struct Case {
        const char* name;
        int32_t parts;
        double angleStart;
        double angleEnd;
        int32_t style;
        bool hasBack;
        int expectedVertices;
        int expectedFront;
        int expectedBack;
    };
    // Parts 1 asks for the front, 2 for the back and 3 for both. Leaving out one side's polygon
    // still leaves its four vertices, so the count stays 8, whereas hasBack = false drops the
    // back's vertices as well and gives 4. The rectangle is convex, so a side that is built is a
    // single polygon. A range from -90 to 400 spans 490 degrees and still builds both faces, but
    // equal angles build nothing.
    const Case cases[] = {
        {"front only keeps back vertices", 1, 0, 360, 0, true, 8, 1, 0},
        {"back only", 2, 0, 360, 0, true, 8, 0, 1},
        {"no back at all", 3, 0, 360, 0, false, 4, 1, 0},
        {"full turn and more", 3, -90, 400, 0, true, 8, 1, 1},
        {"equal build angles", 3, 90, 90, 0, true, 0, 0, 0},
        {"noodle", 3, 0, 360, 1, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrontBackValues values;
        values.parts = c.parts;
        values.buildAngleStart = c.angleStart;
        values.buildAngleEnd = c.angleEnd;
        values.extrusionStyle = c.style;
        values.hasBack = c.hasBack;
        const PackedObjDB mesh = Build(values, OutlineOf({Rectangle(0, 0, 100, 50)}));
        EXPECT_EQ(mesh.vertices.Count(), c.expectedVertices);
        const SideSums sums = SumSides(mesh, values.depth);
        EXPECT_EQ(sums.frontPolygons, c.expectedFront);
        EXPECT_EQ(sums.backPolygons, c.expectedBack);
    }
}

TEST(FrontBackFaces, TilesAreNumberedByCellAndBackTilesFollowFront) {
    FrontBackValues values;
    values.meshing = true;
    values.tileWidth = 25;
    values.tileHeight = 25;
    const PackedObjDB mesh = Build(values, OutlineOf({Rectangle(0, 0, 100, 50)}));
    // Grid over 0..100 x 0..50: first column trunc(-0.5) = 0, columns trunc(4.5) + 1 = 5,
    // rows trunc(2.5) + 1 = 3; tile = row * 5 + column + 1, back tiles offset by 15.
    std::set<int32_t> front;
    std::set<int32_t> back;
    for (const Polygon& polygon : PolygonsOf(mesh)) {
        const bool isFront = mesh.vertices[polygon.indices[0]].nz > 0;
        // Undoes the numbering. Back tile 22 becomes 7, which is column (7 - 1) % 5 = 1 and row (7
        // - 1) / 5 = 1, so its polygon must lie within x 25 to 50 and y 25 to 50.
        const int32_t tile = polygon.tile - (isFront ? 0 : 15);
        const int32_t column = (tile - 1) % 5;
        const int32_t row = (tile - 1) / 5;
        for (const Point2& p : PositionsOf(mesh, polygon)) {
            EXPECT_GE(p.x, column * 25.0 - 1e-4);
            EXPECT_LE(p.x, column * 25.0 + 25.0 + 1e-4);
            EXPECT_GE(p.y, row * 25.0 - 1e-4);
            EXPECT_LE(p.y, row * 25.0 + 25.0 + 1e-4);
        }
        (isFront ? front : back).insert(polygon.tile);
    }
    // Columns 0 to 3 of rows 0 and 1. The rectangle ends exactly where column 4 and row 2 begin,
    // so tiles 5, 10 and 11 to 15 exist in the numbering but hold no polygon.
    EXPECT_EQ(front, (std::set<int32_t>{1, 2, 3, 4, 6, 7, 8, 9}));
    EXPECT_EQ(back, (std::set<int32_t>{16, 17, 18, 19, 21, 22, 23, 24}));
}

TEST(FrontBackFaces, UnusableTileResolutionStillGivesWholeFaces) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double width;
        double height;
    };
    // These sizes break a plain division of the face by the tile: zero has no quotient,
    // not-a-number spreads through the arithmetic, and 100 / 1e-310 is about 1e312, more than a
    // double can hold.
    const Case cases[] = {
        {"zero", 0, 0},         {"zero width", 0, 25},
        {"negative", -5, -5},   {"not a number", nan, nan},
        {"infinite", inf, inf}, {"denormal", 1e-310, 1e-310},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrontBackValues values;
        values.meshing = true;
        values.tileWidth = c.width;
        values.tileHeight = c.height;
        const PackedObjDB mesh = Build(values, OutlineOf({Rectangle(0, 0, 100, 50)}));
        const SideSums sums = SumSides(mesh, values.depth);
        // The full 100 x 50 must be there on both sides. How it is tiled is left open, apart from
        // the range of tile numbers below.
        EXPECT_NEAR(sums.frontArea, 5000.0, 1e-3);
        EXPECT_NEAR(sums.backArea, -5000.0, 1e-3);
        for (const Polygon& polygon : PolygonsOf(mesh)) {
            // Applies to both sides, so back tiles must stay within 1000 with their offset
            // included.
            EXPECT_GE(polygon.tile, 1);
            EXPECT_LE(polygon.tile, 1000);
        }
    }
}

TEST(FrontBackFaces, TilingOfAHugeBoxStaysWithinItsField) {
    // The smallest allowed tile on a box 2e12 wide asks for far more cells than the counts can be
    // allowed to reach. A count that overflowed its integer type could turn up as zero or
    // negative, which the checks below would catch.
    const FaceTiling tiling = FaceTiling::ForBox(true, kMinTileSize, kMinTileSize, -1e12, 1e12, -1e12, 1e12);
    EXPECT_GT(tiling.columns, 0);
    EXPECT_GT(tiling.rows, 0);
    EXPECT_GT(tiling.TileCount(), 0);
    // The box's upper corner is the point furthest along both axes, so it is where a tile number
    // would first run past the grid.
    EXPECT_GE(tiling.TileOf(Point2{1e12, 1e12}), 1);
    EXPECT_LE(tiling.TileOf(Point2{1e12, 1e12}), tiling.TileCount());
}

TEST(FrontBackFaces, LatheCapsSitAtThePathEnds) {
    FrontBackValues values;
    values.extrusionStyle = 2;
    values.depth = 8.0;
    Point2Array starts;
    Point2Array ends;
    // A path point gives the radius in x and the position along the axis in y, so the start cap
    // has radius 20 and sits at z = -30.
    starts.Append(Point2{20, -30});
    ends.Append(Point2{10, 40});
    const PolyShape2 outline = OutlineOf({Rectangle(0, 0, 100, 50)});
    PackedObjDB mesh;
    // Called directly because Build would pass empty path ends.
    BuildFrontBackFaces(values, outline, outline, starts, ends, {}, mesh);
    // The start cap's larger side becomes 2 * 20 = 40 (area 40 x 20), at z = -30; the end
    // cap's 20 (area 20 x 10), at z = 40. Both face away from the body between them: the
    // start cap down the axis (clockwise seen from +z), the end cap up it.
    double startArea = 0.0;
    double endArea = 0.0;
    for (const Polygon& polygon : PolygonsOf(mesh)) {
        const float z = mesh.vertices[polygon.indices[0]].pz;
        const double area = SignedArea(PositionsOf(mesh, polygon));
        // Both heights are whole numbers that a float holds exactly, so the caps can be told apart
        // with ==. A polygon at any other height is left out of both sums.
        if (z == -30.0f) startArea += area;
        if (z == 40.0f) endArea += area;
    }
    EXPECT_NEAR(startArea, -800.0, 1e-3);
    EXPECT_NEAR(endArea, 200.0, 1e-3);
}

// A back marked as the front's own copy builds the mesh that a copy given as the back
// builds, lathe caps (each fitted to its own path end) included.
TEST(FrontBackFaces, BackMarkedAsTheFrontBuildsAsItsCopy) {
    struct Case {
        const char* name;
        int32_t extrusionStyle;
        bool hasBack;
        double angleEnd;
        bool meshing;
    };
    const Case cases[] = {
        {"plain", 0, true, 360, false},
        {"no back", 0, false, 360, false},
        {"half turn", 0, true, 180, false},
        {"tiled", 0, true, 360, true},
        {"lathe caps", 2, true, 360, false},
        {"lathe caps, no back", 2, false, 360, false},
    };
    Point2Array starts;
    Point2Array ends;
    starts.Append(Point2{20, -30});
    ends.Append(Point2{10, 40});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path ends are handed over in all cases, but they differ in radius, so in the lathe
        // cases the two caps have different sizes and the back can't simply repeat the front's
        // vertices.
        FrontBackValues values;
        values.extrusionStyle = c.extrusionStyle;
        values.hasBack = c.hasBack;
        values.buildAngleEnd = c.angleEnd;
        values.meshing = c.meshing;
        values.tileWidth = 15.0;
        values.tileHeight = 15.0;
        // Prepared once and used for both builds, so any difference between the meshes can only
        // come from how the back is given.
        PolyShape2 front = OutlineOf(GlyphB());
        PrepareFaceOutlineCopy(values, front);
        PackedObjDB copied;
        // The reference mesh: the same outline is passed as front and back while backIsFront still
        // has its default. It must be built before the flag is set below.
        ASSERT_EQ(BuildFrontBackFaces(values, front, front, starts, ends, {}, copied), 0);
        values.backIsFront = true;
        PackedObjDB marked;
        // With the flag set, the back argument is an empty shape, so a builder that still read it
        // would lose the back face and fail the counts below.
        ASSERT_EQ(BuildFrontBackFaces(values, front, PolyShape2(), starts, ends, {}, marked), 0);
        // Two empty meshes would also compare equal, so the reference has to contain something.
        ASSERT_GT(copied.faces.Count(), 0);
        // The counts are asserted before the element loops, which would otherwise read past the
        // end of the shorter array.
        ASSERT_EQ(marked.vertices.Count(), copied.vertices.Count());
        for (int32_t v = 0; v < copied.vertices.Count(); ++v)
            EXPECT_TRUE(PackedVertexEquals(marked.vertices[v], copied.vertices[v])) << v;
        EXPECT_TRUE(marked.indices.Equals(copied.indices));
        ASSERT_EQ(marked.faces.Count(), copied.faces.Count());
        for (int32_t f = 0; f < copied.faces.Count(); ++f) {
            EXPECT_EQ(marked.faces[f].first, copied.faces[f].first);
            EXPECT_EQ(marked.faces[f].count, copied.faces[f].count);
            EXPECT_EQ(marked.faces[f].part, copied.faces[f].part);
            EXPECT_EQ(marked.faces[f].extra, copied.faces[f].extra);
        }
    }
}

TEST(FrontBackFaces, MissingStyleBuildsNothing) {
    const PolyShape2 outline = OutlineOf({Rectangle(0, 0, 100, 50)});
    PackedObjDB mesh;
    // A null style is a valid request for nothing: the call reports success with 0 and leaves the
    // mesh empty.
    EXPECT_EQ(BuildFrontBackFacesForStyle(nullptr, FrontBackValues{}, outline, outline, {}, mesh), 0);
    EXPECT_EQ(mesh.vertices.Count(), 0);
    EXPECT_EQ(mesh.faces.Count(), 0);
}

// A scene with a 100 x 50 rectangle face, a style of depth 8 and an object using both.
// The scene owns the members.
struct World {
    // The scene member is already constructed when this body runs, so the profile, style and
    // object can be created in it.
    World() {
        Curve2 curve;
        curve.type = Curve2::Linear;
        curve.flags = Curve2::kClosed;
        // The first point is repeated at the end, so the four sides need five points, and the
        // curve is flagged closed as well.
        for (const Point2& p : {Point2{0, 0}, Point2{100, 0}, Point2{100, 50}, Point2{0, 50}, Point2{0, 0}})
            curve.points.Append(CurvePoint::FromPoint(p));
        curve.UpdateLength();
        CompositeCurve2 rectangle;
        rectangle.closed = 1;
        rectangle.curves.Append(curve);
        InputProfile2 outline;
        outline.outlines.Append(rectangle);
        face = new ProfileT(scene, "rect", nullptr, 0);
        face->SetOutline(outline);
        style = new ObjectXStyle(scene, "style1", kAllParts);
        object = new ObjectX(scene, "solid");
        // The object refers to its face and style by name, so these strings must match the names
        // given to the profile and the style above.
        object->SetFace("rect");
        object->SetStyle("style1");
    }
    SceneX scene;
    ProfileT* face = nullptr;
    ObjectXStyle* style = nullptr;
    ObjectX* object = nullptr;
};

TEST(FrontBackGeometryPort, RectangleObjectGetsBothFaces) {
    World w;
    // The mesh stays behind the port and is only looked at here through a pointer, so it must not
    // be deleted.
    const auto* mesh = w.object->FrontBackPortFor(DAGNode::kModePreview).GetAs<PackedObjDB>();
    ASSERT_NE(mesh, nullptr);
    // The face grows by the smallest front-face offset, 0.03 on every side.
    const SideSums sums = SumSides(*mesh, 8.0);
    // 0.03 on both ends of each axis makes 100 x 50 into 100.06 x 50.06, about 5009.0. A face that
    // wasn't grown would give 5000, far outside the tolerance.
    EXPECT_NEAR(sums.frontArea, 100.06 * 50.06, 1e-2);
    EXPECT_NEAR(sums.backArea, -100.06 * 50.06, 1e-2);
}

TEST(FrontBackGeometryPort, DeletedStyleGivesAnEmptyMesh) {
    World w;
    // From here on w.style points at a deleted object and must not be used.
    delete w.style;  // as the scene deletes its members; the object still names it
    // The ports are bound again before the rebuild, so that the rebuild runs with bindings made
    // after the style was gone.
    w.object->BindPorts();
    w.object->Rebuild();
    // The object has a port for each of these modes, and none of them may still show faces from
    // before the deletion.
    for (int mode : {DAGNode::kModePreview2D, DAGNode::kModePreview, DAGNode::kModeRender}) {
        SCOPED_TRACE(mode);
        const auto* mesh = w.object->FrontBackPortFor(mode).GetAs<PackedObjDB>();
        if (mesh == nullptr) continue;  // failing the pull is as good as an empty mesh
        EXPECT_EQ(mesh->faces.Count(), 0);
        EXPECT_EQ(mesh->vertices.Count(), 0);
    }
}

}  // namespace
