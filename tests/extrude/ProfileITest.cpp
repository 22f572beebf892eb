/*
 * Checks ProfileI's scene text, its built-in shapes, its bounds and flattenings, and its copies.
 * Text tests write a profile with WriteText and feed the text to ReadIntoScene, which runs the
 * command reader with a scene at the bottom of its object stack and counts failed commands; the
 * profile is then looked up by name in that scene. Shape tests compare anchors and boxes within a
 * small tolerance. The last test reads the library of the built-in scene, which is global, so it
 * frees that scene before and after use.
 */
#include "extrude/ProfileI.h"

#include "scene/BuiltinBevelScene.h"
#include "scene/SceneX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "foundation/AFileIO.h"
#include "foundation/CommandIO.h"

#include "support/SceneTextStream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tolbtest::WriteText;

// The scene reader's loop over a file: every "begin" line makes a member through the class
// factory. The file reader is the one that turns an escaped quote back into a quote.
int ReadIntoScene(SceneX& scene, const std::string& text) {
    // The text goes through a temporary file, whose directory object lives until the function
    // returns. The scene must be pushed before the loop, because an empty stack ends the loop at
    // once.
    tolbtest::TempDir dir;
    const std::string path = dir.File("scene.txt");
    EXPECT_TRUE(tolbtest::WriteWholeFile(path, text));
    AFileIO stream(nullptr, 0);
    EXPECT_EQ(stream.OpenInput(path.c_str()), 0);
    stream.PushObject(&scene);
    int failures = 0;
    // The guard limits the loop to 100000 commands, so a reader that stops consuming its input
    // makes the test end and not hang. A failed command is counted and reading goes on with the
    // next line, which lets a test state the exact number of failures.
    for (int guard = 0; guard < 100000 && stream.HasInput() && stream.StackDepth() > 0; ++guard) {
        const int result = stream.ProcessNextCommand();
        if (result == kCommandFailed) ++failures;
        if (result == kCommandEndOfInput) break;
    }
    return failures;
}

// Neighbouring curves each store the anchor they share, so it can appear twice in the result. The
// tests therefore ask whether a point is present and do not compare counts.
std::vector<Point2> Anchors(const CompositeCurve2& outline) {
    std::vector<Point2> points;
    for (const Curve2& curve : outline.curves) {
        for (int32_t i = 0; i < curve.PointCount(); ++i) {
            if (curve.PointAt(i).IsAnchor()) points.push_back(curve.PointAt(i).XY());
        }
    }
    return points;
}

bool HasPoint(const std::vector<Point2>& points, Point2 p) {
    for (const Point2& q : points) {
        if (std::abs(q.x - p.x) < 1e-9 && std::abs(q.y - p.y) < 1e-9) return true;
    }
    return false;
}

}  // namespace

TEST(ProfileI, NewProfileWritesEmptyNamesAndAnEmptyOutline) {
    SceneX scene;
    auto* profile = new ProfileI(scene, "Face");
    const std::string text = WriteText(*profile);
    const std::string expected =
        "begin ProfileI\n"
        " name \"Face\"\n"
        " filename \"\"\n"
        " layer \"\"\n"
        " begin InputProfile2\n"
        "  autoHandle 0\n"
        "  pointModification 0\n"
        "  mirror 0\n"
        "  rotAngle 0\n"
        "  originalOffset 0 0\n"
        " end InputProfile2\n"
        "end ProfileI\n";
    EXPECT_EQ(text, expected);
    // A profile without outlines answers an inverted box, with the minimum above the maximum.
    // Merging any ordinary point into such a box gives just that point, which a box of zeros would
    // not do.
    PolygonBox box;
    profile->Bounds2D(box);
    EXPECT_EQ(box.minX, 1e20);
    EXPECT_EQ(box.maxX, -1e20);
    EXPECT_EQ(box.minY, 1e20);
    EXPECT_EQ(box.maxY, -1e20);
}

// Written, read into another scene and written again, every kind of content gives the
// same text; quotes in the names survive because they are escaped.
TEST(ProfileI, SceneTextRoundTripsByteIdentical) {
    struct Case {
        const char* name;
        int32_t shape;
        const char* fileName;
        const char* layer;
    };
    const Case cases[] = {
        {"empty", 0, "", ""},
        {"rectangle", 4, "C:/art/logo.ai", "Layer 1"},
        {"ellipse", 6, "/home/me/x.ai", "outer"},
        {"arch", 1, "", ""},
        {"round rect", 5, "", ""},
        {"star", 9, "", ""},
        {"quotes", 7, "/tmp/a\"b.ai", "say \"hi\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        auto* profile = new ProfileI(scene, "P");
        profile->SetShape(c.shape, 40, 30);
        profile->SetFileName(c.fileName);
        profile->SetLayerName(c.layer);
        // Reading normalises the handle types; the source is given normalised ones so
        // that the first text can be compared too.
        profile->Outline()->NormalizeHandles();
        const std::string text = WriteText(*profile);

        SceneX other;
        EXPECT_EQ(ReadIntoScene(other, text), 0);
        // The lookup gives a base class pointer, so the cast also proves that the class factory
        // made a ProfileI for the "begin" line.
        auto* read = dynamic_cast<ProfileI*>(other.FindProfile("P"));
        ASSERT_NE(read, nullptr);
        EXPECT_STREQ(read->FileName(), c.fileName);
        EXPECT_STREQ(read->LayerName(), c.layer);
        EXPECT_EQ(read->Outline()->outlines.Count(), profile->Outline()->outlines.Count());
        EXPECT_EQ(WriteText(*read), text);
    }
}

TEST(ProfileI, ShapesHaveTheirCornersAndBounds) {
    struct Case {
        const char* name;
        int32_t type;
        double width, height;
        int32_t outlines;
        bool closed;
        std::vector<Point2> anchors;  ///< anchors the outline must hold
        PolygonBox box;               ///< of the Preview flattening
    };
    // Shapes are centred on the origin, so a 10 by 20 rectangle has corners at ±5 and ±10. The
    // horizontal line is given a height of 3 but lies flat at y = 0. The listed anchors must be
    // present, though others may be too. For the unknown type the empty braces make a default box,
    // which the bounds of a profile without outlines have to match.
    const Case cases[] = {
        {"rectangle", 4, 10, 20, 1, true, {{-5, -10}, {5, -10}, {5, 10}, {-5, 10}}, {-5, 5, -10, 10}},
        {"vertical line", 2, 0, 8, 1, false, {{0, -4}, {0, 4}}, {0, 0, -4, 4}},
        {"horizontal line", 2, 6, 3, 1, false, {{-3, 0}, {3, 0}}, {-3, 3, 0, 0}},
        {"triangle", 7, 10, 8, 1, true, {{0, 4}, {5, -4}, {-5, -4}}, {-5, 5, -4, 4}},
        // The ellipse's extremes are its four anchors, so the flattening reaches them.
        {"ellipse", 6, 20, 10, 1, true, {{10, 0}, {0, 5}, {-10, 0}, {0, -5}}, {-10, 10, -5, 5}},
        {"unknown type", 11, 1, 1, 0, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        auto* profile = new ProfileI(scene, "Shape");
        profile->SetShape(c.type, c.width, c.height);
        const InputProfile2& outline = *profile->Outline();
        ASSERT_EQ(outline.outlines.Count(), c.outlines);
        if (c.outlines > 0) {
            EXPECT_EQ((outline.outlines[0].closed & 1) != 0, c.closed);
            const std::vector<Point2> anchors = Anchors(outline.outlines[0]);
            for (const Point2& p : c.anchors) EXPECT_TRUE(HasPoint(anchors, p)) << p.x << ", " << p.y;
        }
        PolygonBox box;
        profile->Bounds2D(box);
        EXPECT_NEAR(box.minX, c.box.minX, 1e-9);
        EXPECT_NEAR(box.maxX, c.box.maxX, 1e-9);
        EXPECT_NEAR(box.minY, c.box.minY, 1e-9);
        EXPECT_NEAR(box.maxY, c.box.maxY, 1e-9);
    }
}

// The flat editing view adds the anchor box's corners as two loose vertices; the 3D
// levels do not.
TEST(ProfileI, OnlyThePreview2DFlatteningAddsTheBoxCorners) {
    SceneX scene;
    auto* profile = new ProfileI(scene, "Box");
    profile->SetShape(4, 10, 20);
    // Mode 2 is the flat editing view. Its two additional vertices come last, the minimum corner
    // (-5, -10) before the maximum corner (5, 10); modes 0 and 1 must have exactly two vertices
    // fewer.
    ProfileGeometry* flat = profile->FlattenedForMode(2);
    ASSERT_NE(flat, nullptr);
    const int32_t flatVertices = flat->VertexCount();
    ASSERT_GE(flatVertices, 2);
    EXPECT_EQ(flat->Vertex(flatVertices - 2).x, -5);
    EXPECT_EQ(flat->Vertex(flatVertices - 2).y, -10);
    EXPECT_EQ(flat->Vertex(flatVertices - 1).x, 5);
    EXPECT_EQ(flat->Vertex(flatVertices - 1).y, 10);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        ProfileGeometry* geometry = profile->FlattenedForMode(mode);
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->VertexCount(), flatVertices - 2);
    }
}

TEST(ProfileI, ForeignBlocksAndLoadLinesFail) {
    struct Case {
        const char* name;
        const char* text;
        int failures;
    };
    // Each bad line costs one failure and must leave the profile open. A foreign "begin" opens no
    // nested block and a foreign "end" closes nothing, so the "end ProfileI" after it still
    // matches and adds no second failure. The name is read before the bad line, which is why "A"
    // can be found in all four cases.
    const Case cases[] = {
        {"load", "begin ProfileI\n name \"A\"\n load\nend ProfileI\n", 1},
        {"begin of another class", "begin ProfileI\n name \"A\"\n begin CompositeCurve2\nend ProfileI\n", 1},
        {"end of another class", "begin ProfileI\n name \"A\"\n end ProfileL\nend ProfileI\n", 1},
        {"well formed", "begin ProfileI\n name \"A\"\n filename \"x.ai\"\nend ProfileI\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        EXPECT_EQ(ReadIntoScene(scene, c.text), c.failures);
        EXPECT_NE(scene.FindProfile("A"), nullptr);
    }
}

// The file name holds 260 characters and its terminator; longer names from a file are
// cut, never written past the field.
TEST(ProfileI, LongNamesAreCutToTheirFields) {
    SceneX scene;
    auto* profile = new ProfileI(scene, "Long");
    const std::string file300(300, 'f');
    const std::string layer300(300, 'l');
    profile->SetFileName(file300.c_str());
    profile->SetLayerName(layer300.c_str());
    // The setters cut 300 characters to 260 for the file name and 256 for the layer. Reading from
    // text cuts the same layer name to 256 but the file name to 259, and cutting does not count as
    // a failed command.
    EXPECT_EQ(std::string(profile->FileName()), std::string(260, 'f'));
    EXPECT_EQ(std::string(profile->LayerName()), std::string(256, 'l'));

    SceneX other;
    const std::string text = "begin ProfileI\n name \"Long\"\n filename \"" + file300 + "\"\n layer \"" + layer300 +
                             "\"\nend ProfileI\n";
    EXPECT_EQ(ReadIntoScene(other, text), 0);
    auto* read = dynamic_cast<ProfileI*>(other.FindProfile("Long"));
    ASSERT_NE(read, nullptr);
    // Paths pass through the system's path form, which holds 259 characters.
    EXPECT_EQ(std::string(read->FileName()), std::string(259, 'f'));
    EXPECT_EQ(std::string(read->LayerName()), std::string(256, 'l'));
}

TEST(ProfileI, CopiesTakeNamesAndOutlineWithANewStamp) {
    SceneX scene;
    auto* profile = new ProfileI(scene, "Orig");
    profile->SetShape(6, 20, 10);
    profile->SetFileName("a/b.ai");
    profile->SetLayerName("L");
    // Taken before the copies are made. Each copy must get a higher stamp, so that the stamps
    // differ even though the outlines are equal.
    const uint32_t stamp = profile->OutlineStamp();

    auto* named = new ProfileI(scene, "Named", *profile);
    SceneX other;
    // The clone goes into a second scene, where it can keep the name "Orig" that is already in use
    // in the first.
    auto* cloned = new ProfileI(other, *profile, kCopyKeepName);
    auto* assigned = new ProfileI(scene, "Assigned");
    assigned->AssignFrom(*profile);
    for (ProfileI* copy : {named, cloned, assigned}) {
        SCOPED_TRACE(copy->GetName());
        EXPECT_STREQ(copy->FileName(), "a/b.ai");
        EXPECT_STREQ(copy->LayerName(), "L");
        EXPECT_TRUE(copy->Outline()->Equals(*profile->Outline()));
        EXPECT_GT(copy->OutlineStamp(), stamp);
    }
    EXPECT_STREQ(cloned->GetName(), "Orig");
}

// The library of the built-in scene is 107 profiles of one open outline each, starting at
// the origin and drawn about 100 units high.
TEST(ProfileI, LibraryProfilesReadAsOpenOutlinesFromTheOrigin) {
    // Drops a built-in scene that an earlier test may have left, so the count below comes from a
    // fresh build.
    BuiltinBevelScene::Free();
    ASSERT_EQ(BuildBuiltinBevelScene(), 0);
    ASSERT_EQ(BuiltinBevelScene::Count(), 107);
    for (int32_t i = 0; i < 107; ++i) {
        auto* profile = dynamic_cast<ProfileI*>(GetBuiltinBevel(i));
        ASSERT_NE(profile, nullptr) << i;
        SCOPED_TRACE(profile->GetName());
        const InputProfile2& outline = *profile->Outline();
        ASSERT_EQ(outline.outlines.Count(), 1);
        EXPECT_EQ(outline.outlines[0].closed & 1, 0);
        ASSERT_GT(outline.outlines[0].curves.Count(), 0);
        const CurvePoint& first = outline.outlines[0].curves[0].PointAt(0);
        EXPECT_NEAR(first.x, 0.0, 0.005);
        EXPECT_NEAR(first.y, 0.0, 0.005);
        PolygonBox box;
        profile->Bounds2D(box);
        // A deliberately loose bound: it catches profiles that were read flat or empty without
        // fixing their exact height. An empty one would give a hugely negative difference, as its
        // box is inverted.
        EXPECT_GT(box.maxY - box.minY, 10.0);
    }
    BuiltinBevelScene::Free();
}
