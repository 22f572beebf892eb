// Every profile of the built-in bevel library, as a scene receives it (a `ProfileL` copied
// in by name, or read back from scene text by its index and "load" line), must bevel a
// face into a closed solid: its ends sit exactly on the front and back faces, so the side
// rings meet the faces' edges without a hairline gap.

#include "extrude/ProfileL.h"

#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileT.h"

#include "text/Font.h"
#include "scene/BuiltinBevelScene.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"

#include "support/SceneTextStream.h"
#include "support/TestFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kLibrarySize = 107;
constexpr double kDepth = 8.0;

// ---- Outlines ------------------------------------------------------------------------

InputProfile2 ClosedPolygon(const std::vector<Point2>& corners) {
    Curve2 curve;
    curve.type = Curve2::Linear;
    curve.flags = Curve2::kClosed;
    for (const Point2& p : corners) curve.points.Append(CurvePoint::FromPoint(p));
    curve.points.Append(CurvePoint::FromPoint(corners.front()));
    curve.UpdateLength();
    CompositeCurve2 outline;
    outline.closed = 1;
    outline.curves.Append(curve);
    InputProfile2 profile;
    profile.outlines.Append(outline);
    return profile;
}

const std::vector<Point2> kRectangle = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
const std::vector<Point2> kHole = {{20, 15}, {80, 15}, {80, 35}, {20, 35}};

// A glyph with two holes and curved sides, at the size a text object gives it (72 points
// to the em).
using tolbtest::fonts::kDejaVuSans;

const tolbrane::Font& GlyphFont() {
    static const std::unique_ptr<tolbrane::Font> font = [] {
        tolbrane::CodeList codes;
        codes.Append(uint16_t('B'));
        return std::make_unique<tolbrane::Font>(false, tolbrane::Font::kTrueType, "DejaVu Sans", kDejaVuSans, &codes);
    }();
    return *font;
}

enum class Face { Rectangle, Frame, GlyphB };

InputProfile2 FaceOutline(Face kind) {
    if (kind == Face::GlyphB) {
        InputProfile2 glyph = GlyphFont().GlyphOutline('B');
        glyph.Scale(72.0, 72.0);
        return glyph;
    }
    InputProfile2 face = ClosedPolygon(kRectangle);
    if (kind == Face::Frame) face.outlines.Append(ClosedPolygon(kHole).outlines[0]);
    return face;
}

// Every point of the outline (anchors and handles), in order.
std::vector<Point2> AllPoints(const InputProfile2& profile) {
    std::vector<Point2> points;
    for (const CompositeCurve2& outline : profile.outlines)
        for (const Curve2& curve : outline.curves)
            for (int32_t k = 0; k < curve.PointCount(); ++k) points.push_back(curve.PointAt(k).XY());
    return points;
}

// The largest |x| of the bevel outline: how far it moves the face outline, in hundredths
// of the depth.
double LargestOffset(const InputProfile2& profile) {
    double largest = 0.0;
    for (const Point2& p : AllPoints(profile)) largest = std::max(largest, std::abs(p.x));
    return largest;
}

// ---- The solid ---------------------------------------------------------------------------

struct SolidReport {
    int32_t faces = 0;
    int32_t openEdges = 0;       ///< directed edges without their reverse
    int32_t repeatedEdges = 0;   ///< directed edges used more than once
    double volume = 0.0;
    std::string firstProblem;

    bool IsClosedAndOriented() const { return faces > 0 && openEdges == 0 && repeatedEdges == 0; }
};

// Corners within `tolerance` of each other are one corner (a hard edge has one packed
// vertex per face). The grid holds the first corner of every cell; a corner looks in the
// neighbouring cells as well, so two close corners on either side of a cell border meet.
class PositionWelder {
public:
    explicit PositionWelder(double tolerance) : tolerance(tolerance) {}

    int32_t IdOf(const PackedVertex& v) {
        const double x = v.px, y = v.py, z = v.pz;
        const auto cx = static_cast<int64_t>(std::floor(x / tolerance));
        const auto cy = static_cast<int64_t>(std::floor(y / tolerance));
        const auto cz = static_cast<int64_t>(std::floor(z / tolerance));
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const auto found = cells.find({cx + dx, cy + dy, cz + dz});
                    if (found == cells.end()) continue;
                    for (int32_t id : found->second) {
                        const Corner& c = corners[size_t(id)];
                        if (std::abs(c.x - x) <= tolerance && std::abs(c.y - y) <= tolerance &&
                            std::abs(c.z - z) <= tolerance)
                            return id;
                    }
                }
        const auto id = static_cast<int32_t>(corners.size());
        corners.push_back({x, y, z});
        cells[{cx, cy, cz}].push_back(id);
        return id;
    }

    struct Corner {
        double x, y, z;
    };
    std::vector<Corner> corners;

private:
    double tolerance;
    struct CellHash {
        size_t operator()(const std::tuple<int64_t, int64_t, int64_t>& cell) const {
            const auto [x, y, z] = cell;
            return std::hash<int64_t>()(x * 73856093 ^ y * 19349663 ^ z * 83492791);
        }
    };
    std::unordered_map<std::tuple<int64_t, int64_t, int64_t>, std::vector<int32_t>, CellHash> cells;
};

SolidReport AnalyzeSolid(const PackedObjDB& mesh, double tolerance) {
    SolidReport report;
    report.faces = mesh.FaceCount();
    PositionWelder welder(tolerance);
    std::vector<int32_t> ids(size_t(mesh.VertexCount()));
    for (int32_t v = 0; v < mesh.VertexCount(); ++v) ids[size_t(v)] = welder.IdOf(mesh.vertices[v]);
    std::map<std::pair<int32_t, int32_t>, int32_t> directed;
    for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
        const PackedFace& face = mesh.faces[f];
        const int32_t* corner = mesh.indices.Data() + face.first;
        for (int32_t i = 0; i < face.count; ++i) {
            const int32_t a = ids[size_t(corner[i])];
            const int32_t b = ids[size_t(corner[(i + 1) % face.count])];
            if (a != b) ++directed[{a, b}];
        }
        // Divergence theorem over the face's fan: V = sum p0 . (p1 x p2) / 6.
        const PackedVertex& p0 = mesh.vertices[corner[0]];
        for (int32_t i = 1; i + 1 < face.count; ++i) {
            const PackedVertex& p1 = mesh.vertices[corner[i]];
            const PackedVertex& p2 = mesh.vertices[corner[i + 1]];
            const double cx = double(p1.py) * p2.pz - double(p1.pz) * p2.py;
            const double cy = double(p1.pz) * p2.px - double(p1.px) * p2.pz;
            const double cz = double(p1.px) * p2.py - double(p1.py) * p2.px;
            report.volume += (double(p0.px) * cx + double(p0.py) * cy + double(p0.pz) * cz) / 6.0;
        }
    }
    for (const auto& [edge, count] : directed) {
        const auto reverse = directed.find({edge.second, edge.first});
        const bool open = reverse == directed.end();
        if (open) ++report.openEdges;
        if (count > 1) ++report.repeatedEdges;
        if ((open || count > 1) && report.firstProblem.empty()) {
            const auto& a = welder.corners[size_t(edge.first)];
            const auto& b = welder.corners[size_t(edge.second)];
            std::ostringstream text;
            text << (open ? "open" : "repeated") << " edge (" << a.x << ", " << a.y << ", " << a.z << ") - (" << b.x
                 << ", " << b.y << ", " << b.z << ")";
            report.firstProblem = text.str();
        }
    }
    return report;
}

// ---- How a scene receives a library profile ----------------------------------------------

enum class Delivery { CopiedByName, ReadFromSceneText };

const char* DeliveryName(Delivery delivery) {
    return delivery == Delivery::CopiedByName ? "copied by name" : "read from scene text";
}

// The scene's library profile of entry `index`, delivered the given way; null on failure.
ProfileL* DeliverLibraryProfile(SceneX& scene, int32_t index, Delivery delivery) {
    if (delivery == Delivery::CopiedByName) return dynamic_cast<ProfileL*>(GetOrCopyBuiltinBevel(&scene, index));
    auto* profile = new ProfileL(scene, "bevel");  // the scene owns it
    const tolbtest::ReadOutcome outcome = tolbtest::ReadText(
        *profile, "begin ProfileL\n libIdx " + std::to_string(index) + "\n load\nend ProfileL\n");
    if (outcome.failures != 0 || !outcome.closed) return nullptr;
    return profile;
}

class BevelLibraryExtrusion : public testing::Test {
protected:
    void SetUp() override {
        BuiltinBevelScene::Free();
        ASSERT_EQ(BuildBuiltinBevelScene(), 0);
        ASSERT_EQ(BuiltinBevelScene::Count(), kLibrarySize);
    }
    void TearDown() override { BuiltinBevelScene::Free(); }
};

}  // namespace

// Ends stored a hair off the faces (within 0.05 of (0, 0) or (0, 100)) arrive exactly on
// them; every other point arrives as stored.
TEST_F(BevelLibraryExtrusion, DeliveredOutlinesHaveTheirEndsOnTheFaces) {
    constexpr double kWindow = 0.05;
    for (Delivery delivery : {Delivery::CopiedByName, Delivery::ReadFromSceneText}) {
        SCOPED_TRACE(DeliveryName(delivery));
        for (int32_t i = 0; i < kLibrarySize; ++i) {
            SCOPED_TRACE(BuiltinBevelScene::NameAt(i));
            SceneX scene;
            ProfileL* profile = DeliverLibraryProfile(scene, i, delivery);
            ASSERT_NE(profile, nullptr);
            EXPECT_EQ(profile->LibIdx(), i);
            std::vector<Point2> expected = AllPoints(*GetBuiltinBevel(i)->Outline());
            ASSERT_GE(expected.size(), 2u);
            // The ends by hand: the library's outlines run from the front (y 0) to the back.
            Point2& first = expected.front();
            if (std::abs(first.x) <= kWindow && std::abs(first.y) <= kWindow) first = Point2{0.0, 0.0};
            Point2& last = expected.back();
            if (std::abs(last.x) <= kWindow && std::abs(last.y - 100.0) <= kWindow) last = Point2{0.0, 100.0};
            const std::vector<Point2> delivered = AllPoints(*profile->Outline());
            ASSERT_EQ(delivered.size(), expected.size());
            for (size_t k = 0; k < expected.size(); ++k) {
                EXPECT_EQ(delivered[k].x, expected[k].x) << "point " << k;
                EXPECT_EQ(delivered[k].y, expected[k].y) << "point " << k;
            }
        }
    }
}

// A 100 x 50 rectangle, the same with a 60 x 20 hole, and the glyph "B" bevelled at depth 8
// with each library profile: a closed, consistently oriented solid of positive volume; for
// the straight faces the volume lies between the prisms of the face moved in and out by
// the profile's largest offset.
TEST_F(BevelLibraryExtrusion, EveryProfileBevelsAFaceIntoAClosedSolid) {
    TOLB_REQUIRE_FONT(kDejaVuSans);
    struct Case {
        const char* name;
        Delivery delivery;
        int mode;
        Face face;
    };
    const Case kCases[] = {
        {"rectangle, copied, Preview", Delivery::CopiedByName, DAGNode::kModePreview, Face::Rectangle},
        {"rectangle, copied, Render", Delivery::CopiedByName, DAGNode::kModeRender, Face::Rectangle},
        {"rectangle, read back, Render", Delivery::ReadFromSceneText, DAGNode::kModeRender, Face::Rectangle},
        {"frame, copied, Render", Delivery::CopiedByName, DAGNode::kModeRender, Face::Frame},
        {"glyph B, copied, Render", Delivery::CopiedByName, DAGNode::kModeRender, Face::GlyphB},
    };
    ASSERT_EQ(GlyphFont().errorCode, 0) << kDejaVuSans;
    // Corners closer than this are one corner: float positions of magnitude 100 carry
    // about 1e-5 of noise, far below the 4e-4 by which an end stored 0.0049 % of the depth
    // off a face (at depth 8) misses that face.
    constexpr double kWeld = 1e-4;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (int32_t i = 0; i < kLibrarySize; ++i) {
            SCOPED_TRACE(BuiltinBevelScene::NameAt(i));
            SceneX scene;
            ProfileL* bevel = DeliverLibraryProfile(scene, i, c.delivery);
            ASSERT_NE(bevel, nullptr);
            auto* face = new ProfileT(scene, "face", nullptr, 0);  // the scene owns it
            face->SetOutline(FaceOutline(c.face));
            auto* style = new ObjectXStyle(scene, "style", kAllParts);
            style->SetDepth(kDepth);
            style->SetPerimProfile(bevel->GetName());
            style->SetHoleProfile(bevel->GetName());
            auto* object = new ObjectX(scene, "solid");
            object->SetFace("face");
            object->SetStyle("style");
            ASSERT_EQ(style->PerimProfile(), bevel);

            const PackedObjDB* mesh = object->MeshForMode(c.mode);
            ASSERT_NE(mesh, nullptr);
            const SolidReport report = AnalyzeSolid(*mesh, kWeld);
            EXPECT_TRUE(report.IsClosedAndOriented())
                << report.faces << " faces, " << report.openEdges << " open and " << report.repeatedEdges
                << " repeated edges; first: " << report.firstProblem;

            EXPECT_GT(report.volume, 0.0);
            if (c.face == Face::GlyphB) continue;
            // Bounds by hand: the face is pushed out by 0.03, the bevel moves it by at most
            // r = depth * x / 100 either way; a hole moves the opposite way.
            const double r = kDepth * LargestOffset(*bevel->Outline()) / 100.0;
            const double grow = r + 0.03;
            auto area = [](double w, double h) { return std::max(w, 0.0) * std::max(h, 0.0); };
            double least = area(100 - 2 * r, 50 - 2 * r);
            double most = area(100 + 2 * grow, 50 + 2 * grow);
            if (c.face == Face::Frame) {
                least -= area(60 + 2 * r, 20 + 2 * r);
                most -= area(60 - 2 * grow, 20 - 2 * grow);
            }
            EXPECT_GE(report.volume, least * kDepth * (1.0 - 1e-4));
            EXPECT_LE(report.volume, most * kDepth * (1.0 + 1e-4));
        }
    }
}
