/*
 * Checks the camera node's stored state, its text form and its placement. The text tests write a
 * camera through WriteText, read it back with ReadText and compare texts or single values, so
 * writer and reader are held to each other. The placement tests set a mode and aiming values, then
 * call GetWorldMatrix, the query that brings the local transform up to date; where a test writes
 * the transform lines of an aimed camera, that query has to come before the write. The remaining
 * tests pin down which values each way of copying carries over, both between cameras and through
 * CameraState. Each test builds its own scenes, so no state passes from one to the next.
 */
#include "scene/CameraX.h"

#include "support/SceneTextStream.h"
#include "scene/Root.h"
#include "scene/SceneX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

using tolbtest::ReadOutcome;
using tolbtest::ReadText;
using tolbtest::WriteText;

namespace {

// Placements go through sin and cos of degrees with pi taken as 3.1415927 (an error of
// about 1e-8 relative); 1e-5 on distances of 100 is far above that.
constexpr double kTolerance = 1e-5;

// Compares each coordinate with an absolute tolerance, which suits placements of up to about 100
// units but not the far-out distances, so those are compared exactly instead.
void ExpectPoint(const Point3& actual, const Point3& expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// The text after the node's "parent" line: the camera's own lines.
std::string CameraLines(const std::string& block) {
    // With no "parent " in the block both finds give npos, and npos + 1 wraps to 0, so the result
    // would start at the top of the block and fail the comparison.
    size_t parent = block.find("parent ");
    size_t start = block.find('\n', parent) + 1;
    size_t end = block.rfind("end CameraX");
    // Backs up from "end CameraX" to the newline before it, so the end line's own indentation is
    // left out while the last camera line keeps its newline.
    end = block.rfind('\n', end) + 1;
    return block.substr(start, end - start);
}

TEST(Camera, NewCameraWritesTheDefaults) {
    SceneX scene;
    CameraX camera(scene, "cam");
    EXPECT_EQ(camera.GetKind(), kKindCamera);
    // The constructor has already registered the camera with the scene, so it can be looked up by
    // name without a further call.
    EXPECT_EQ(scene.FindCamera("cam"), &camera);
    // Compared as one string, this fixes the order of the lines, the single leading space and the
    // six decimals as well as the values. A changed default or a new line has to be entered here
    // too.
    const std::string expected =
        " mode ORBIT\n"
        " lens-type 3\n"
        " projection PERSPECTIVE\n"
        " aspect 1.000000\n"
        " lens 50.000000\n"
        " aperture 35.000000\n"
        " clip 0.100000 30000.000000\n"
        " eye 0.000000 0.000000 100.000000\n"
        " target 0.000000 0.000000 0.000000\n"
        " distance 100.000000\n"
        " tumble-left-right 0.000000\n"
        " tumble-up-down 0.000000\n"
        " roll 0.000000\n"
        " ortho-width 400.000000\n"
        " under-scan 0.000000\n"
        " scale-vertically 0\n";
    EXPECT_EQ(CameraLines(WriteText(camera)), expected);
    EXPECT_STREQ(camera.GetLocalTransform().GetRotateOrder(), "zyx");
    EXPECT_STREQ(camera.GetLocalTransform().GetTransformOrder(), "trs");
}

// Write, read into a fresh camera, write again: the same text. The cameras are queried
// before writing, so the stored transform lines carry a real placement.
TEST(Camera, WriteReadWriteGivesTheSameText) {
    // Each mode gets its own pair of scenes, and all the aiming values are set whatever the mode,
    // so values a mode does not use must survive the round trip as well.
    struct Case {
        const char* name;
        CameraMode mode;
    };
    const Case kCases[] = {{"orbit", CameraMode::Orbit},
                           {"handheld", CameraMode::Handheld},
                           {"lookat", CameraMode::LookAt},
                           {"transform", CameraMode::Transform}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        CameraX source(scene, "source");
        source.SetMode(c.mode);
        source.SetProjection(CameraProjection::Orthographic);
        source.SetLensType("#85.5");
        // 16/9 has no finite decimal form. The test compares texts rather than doubles, so a value
        // rounded on writing passes as long as it reads back to something that prints the same.
        source.SetAspect(16.0 / 9.0);
        EXPECT_EQ(source.SetLens(85.123456789), 0);
        EXPECT_EQ(source.SetAperture(36.0), 0);
        source.SetClip(0.5, 1234.5);
        source.SetEye({10.25, -3.5, 250.0});
        source.SetTarget({1.0, 2.0, -3.0});
        source.SetDistance(321.987654321);
        source.SetTumbleLeftRight(33.3);
        source.SetTumbleUpDown(-12.7);
        source.SetRoll(5.5);
        source.SetOrthoWidth(512.0);
        source.SetUnderScan(0.05);
        source.SetScaleVertically(true);
        source.SetLocked(true);
        // Only transform mode takes its placement from the node transform; in the aiming modes the
        // query below rebuilds it from eye, target and distance.
        if (c.mode == CameraMode::Transform) source.GetLocalTransform().SetTranslate({3, 4, 5});
        source.GetWorldMatrix();
        const std::string first = WriteText(source);

        SceneX other;
        CameraX copy(other, "copy");
        ReadOutcome outcome = ReadText(copy, first);
        EXPECT_TRUE(outcome.closed);
        EXPECT_EQ(outcome.failures, 0);
        std::string second = WriteText(copy);
        EXPECT_EQ(second, first);
        // A query in between rebuilds the transform from the read values: still the same.
        copy.GetWorldMatrix();
        // The query runs for each mode, but the text is compared again only in transform mode,
        // where the stored transform itself is the placement.
        if (c.mode == CameraMode::Transform) {
            EXPECT_EQ(WriteText(copy), first);
        }
    }
}

// Aiming values far out (a damaged or hand-made project) are written whole, and the node
// lines place the camera where those values put it: an orbit at distance d from the origin
// stands d along z.
TEST(Camera, FarAimingValuesPlaceTheCameraWhereTheirLinesSay) {
    // Returns the number at the given position after the key, counting from 0. The keys passed in
    // begin with a newline, so they match only at the start of a line, and the key has to occur in
    // the text.
    auto number = [](const std::string& text, const char* key, int index) {
        const char* at = std::strstr(text.c_str(), key) + std::strlen(key);
        double value = 0.0;
        // strtod moves the pointer past each number it reads, so index 2 makes three reads and
        // returns the third. The cast is there because strtod takes its end pointer as char**.
        for (int i = 0; i <= index; ++i) value = std::strtod(at, const_cast<char**>(&at));
        return value;
    };
    // In fixed notation 1e300 has 301 digits before the point, and its square overflows a double,
    // so neither a short number buffer nor a squared distance would get through. The negative
    // value puts the camera on the -z side.
    for (const double far : {1e70, -1e150, 1e300}) {
        SCOPED_TRACE(far);
        SceneX scene;
        CameraX source(scene, "source");
        source.SetDistance(far);
        source.GetWorldMatrix();
        const std::string first = WriteText(source);
        EXPECT_EQ(number(first, "\n distance ", 0), far);
        // Index 2 is z. With the target at the origin and no tumble the distance goes wholly into
        // z, so exact equality is expected.
        EXPECT_EQ(number(first, "\n translate ", 2), far);
        SceneX other;
        CameraX copy(other, "copy");
        EXPECT_EQ(ReadText(copy, first).failures, 0);
        copy.GetWorldMatrix();
        EXPECT_EQ(WriteText(copy), first);
    }
}

// The nested begin line alone must make the scene create and own a camera. The lines have no
// leading space, unlike the written ones, so reading must not depend on indentation.
TEST(Camera, SceneFactoryMakesCameras) {
    SceneX scene;
    const std::string text =
        "begin SceneX\n"
        "begin CameraX\n"
        "name \"view\"\n"
        "mode HANDHELD\n"
        "eye 1 2 3\n"
        "end CameraX\n"
        "end SceneX\n";
    ReadOutcome outcome = ReadText(scene, text);
    EXPECT_EQ(outcome.failures, 0);
    // An ASSERT, because the pointer fetched next is used at once.
    ASSERT_EQ(scene.CameraCount(), 1);
    CameraX* camera = scene.GetCamera(0);
    EXPECT_STREQ(camera->GetName(), "view");
    EXPECT_EQ(camera->GetMode(), CameraMode::Handheld);
    // In handheld mode the camera stands at its eye, so the translation shows that both the mode
    // line and the eye line took effect.
    ExpectPoint(camera->GetWorldMatrix().Translation(), {1, 2, 3});
}

// A lens line gives back the lens it was written from, a small one too: six decimals would
// make 1e-7 "0.000000", which the reader ignores, and drop the digits of a lens of 0.0123.
// A lens the six decimals hold keeps its usual line.
TEST(Camera, LensLineReadsBackAsTheLens) {
    struct Case {
        double lens;
        const char* line;  ///< the written line, where the usual form holds the lens
    };
    const Case kCases[] = {{50.0, "lens 50.000000"}, {37.52887, "lens 37.528870"}, {0.0123456789, nullptr},
                           {1e-7, nullptr}, {99999.5, "lens 99999.500000"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lens);
        SceneX scene;
        CameraX camera(scene, "cam");
        ASSERT_EQ(camera.SetLens(c.lens), 0);
        const std::string text = WriteText(camera);
        // The space after the word keeps the search from stopping at the " lens-type" line, which
        // is written earlier.
        const size_t at = text.find(" lens ");
        ASSERT_NE(at, std::string::npos);
        // Takes the text from the "l" up to the newline, without the leading space: "lens
        // 50.000000" for a lens of 50.
        const std::string line = text.substr(at + 1, text.find('\n', at) - at - 1);
        // Skips the five characters of "lens " and compares exactly, so the written digits must
        // give back the very same double.
        EXPECT_EQ(std::strtod(line.c_str() + 5, nullptr), c.lens) << line;
        if (c.line != nullptr) EXPECT_EQ(line, c.line);
    }
}

// One value line read into a default camera; the reader's loop reports failed lines and
// goes on.
TEST(Camera, ReadingValueLines) {
    // A refused line counts as a failure; a warning is only a message and leaves the count alone,
    // which is why the two are expected separately.
    struct Case {
        const char* text;
        int failures;
        bool warning;
        bool (*check)(const CameraX&);
    };
    // Three outcomes are told apart. "lens -5" is a readable number out of range: ignored without
    // a failure, and the lens stays 50. "lens abc" is a failure. An unknown mode word only warns,
    // while an unknown projection word fails. Lines with several numbers are taken whole or not at
    // all: "clip 1 far" leaves near at 0.1 although the 1 could be read.
    const Case kCases[] = {
        {"lens 85\n", 0, false, [](const CameraX& c) { return c.GetLens() == 85.0; }},
        {"lens -5\n", 0, false, [](const CameraX& c) { return c.GetLens() == 50.0; }},
        {"lens 0\n", 0, false, [](const CameraX& c) { return c.GetLens() == 50.0; }},
        {"aperture -1\n", 0, false, [](const CameraX& c) { return c.GetAperture() == 35.0; }},
        {"lens abc\n", 1, false, [](const CameraX& c) { return c.GetLens() == 50.0; }},
        {"aspect x1.5\n", 1, false, [](const CameraX& c) { return c.GetAspect() == 1.0; }},
        {"distance far\n", 1, false, [](const CameraX& c) { return c.GetDistance() == 100.0; }},
        {"clip 1 far\n", 1, false,
         [](const CameraX& c) { return c.GetClipNear() == 0.1 && c.GetClipFar() == 30000.0; }},
        {"clip 2 500\n", 0, false,
         [](const CameraX& c) { return c.GetClipNear() == 2.0 && c.GetClipFar() == 500.0; }},
        {"eye 1 2 z\n", 1, false,
         [](const CameraX& c) { return c.GetEye().z == 100.0 && c.GetEye().x == 0.0; }},
        {"target 4 5 6\n", 0, false, [](const CameraX& c) { return c.GetTarget().y == 5.0; }},
        {"mode LOOKAT\n", 0, false, [](const CameraX& c) { return c.GetMode() == CameraMode::LookAt; }},
        {"mode TRANSFORM\n", 0, false, [](const CameraX& c) { return c.GetMode() == CameraMode::Transform; }},
        {"mode handheld\n", 0, true, [](const CameraX& c) { return c.GetMode() == CameraMode::Orbit; }},
        {"mode orbit\nlens 70\n", 0, true, [](const CameraX& c) { return c.GetLens() == 70.0; }},
        {"projection ORTHOGRAPHIC\n", 0, false,
         [](const CameraX& c) { return c.GetProjection() == CameraProjection::Orthographic; }},
        {"projection orthographic\n", 1, false,
         [](const CameraX& c) { return c.GetProjection() == CameraProjection::Perspective; }},
        {"scale-vertically 5\n", 0, false, [](const CameraX& c) { return c.GetScaleVertically(); }},
        {"scale-vertically on\n", 0, false, [](const CameraX& c) { return c.GetScaleVertically(); }},
        {"scale-vertically maybe\n", 1, false, [](const CameraX& c) { return !c.GetScaleVertically(); }},
        {"tumble-up-down 12.5\n", 0, false, [](const CameraX& c) { return c.GetTumbleUpDown() == 12.5; }},
        {"under-scan 0.25\n", 0, false, [](const CameraX& c) { return c.GetUnderScan() == 0.25; }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        SceneX scene;
        CameraX camera(scene, "cam");
        ReadOutcome outcome = ReadText(camera, std::string(c.text) + "end CameraX\n");
        EXPECT_TRUE(outcome.closed);
        EXPECT_EQ(outcome.failures, c.failures);
        bool warned = false;
        // rfind with position 0 can match only at the start, so this asks whether a message begins
        // with "Warning:". One such message is enough.
        for (const std::string& message : outcome.messages) warned |= message.rfind("Warning:", 0) == 0;
        EXPECT_EQ(warned, c.warning);
        EXPECT_TRUE(c.check(camera));
    }
}

// The lens type lives in an 8-byte field; longer texts are cut, never written past it.
TEST(Camera, LensTypeStaysInItsField) {
    struct Case {
        const char* text;
        const char* stored;
        size_t outSize;
        const char* copied;
    };
    // Seven characters and the terminator fill the field, so "12345678" loses its last character.
    // A smaller output buffer cuts again: size 4 leaves "#12", and size 1 has room for the
    // terminator alone.
    const Case kCases[] = {
        {"3", "3", 8, "3"},
        {"1234567", "1234567", 8, "1234567"},
        {"12345678", "1234567", 8, "1234567"},
        {"#123.456789", "#123.45", 8, "#123.45"},
        {"#123.456789", "#123.45", 4, "#12"},
        {"abc", "abc", 1, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        SceneX scene;
        CameraX camera(scene, "cam");
        camera.SetLensType(c.text);
        char full[Camera::kLensTypeSize];
        camera.GetLensType(full);
        EXPECT_STREQ(full, c.stored);
        // Exactly sized heap buffer: a write past it is caught by the address sanitizer.
        auto out = std::make_unique<char[]>(c.outSize);
        camera.GetLensType(out.get(), c.outSize);
        EXPECT_STREQ(out.get(), c.copied);

        // The reader must cut at the same place as the setter, so the same text goes in through a
        // lens-type line.
        CameraX read(scene, "read");
        ReadText(read, std::string("lens-type ") + c.text + "\nend CameraX\n");
        read.GetLensType(full);
        EXPECT_STREQ(full, c.stored);
    }
    SceneX scene;
    CameraX camera(scene, "cam");
    // A null text is accepted and stored as an empty one.
    camera.SetLensType(nullptr);
    char out[Camera::kLensTypeSize];
    camera.GetLensType(out);
    EXPECT_STREQ(out, "");
}

TEST(Camera, LongNamesAreCutToTheNameField) {
    SceneX scene;
    CameraX camera(scene, "cam");
    const std::string longName(600, 'n');
    ReadOutcome outcome = ReadText(camera, "name \"" + longName + "\"\nend CameraX\n");
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(std::string(camera.GetName()), longName.substr(0, SceneMember::kMaxNameLength));
    SceneX other;
    CameraX copy(other, "copy");
    // The cut name must be stable: written and read once more, it may not get any shorter or the
    // texts would differ.
    const std::string text = WriteText(camera);
    ReadText(copy, text);
    EXPECT_EQ(WriteText(copy), text);
}

TEST(Camera, LensAndApertureRefuseNonPositiveValues) {
    // NaN compares false with everything, so a test for "value <= 0" would let it through; only a
    // check that the value is greater than 0 refuses it.
    const double kBad[] = {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()};
    for (double value : kBad) {
        SCOPED_TRACE(value);
        SceneX scene;
        CameraX camera(scene, "cam");
        EXPECT_EQ(camera.SetLens(value), -1);
        EXPECT_EQ(camera.SetAperture(value), -1);
        // The field of view is stored by way of the lens, as half the aperture over the tangent of
        // half the angle. An angle of 0 would divide by zero and a negative one would give a
        // negative lens, so the lens is checked after this call as well.
        EXPECT_EQ(camera.SetFieldOfView(value), -1);
        EXPECT_EQ(camera.GetLens(), 50.0);
        EXPECT_EQ(camera.GetAperture(), 35.0);
    }
}

// Where each aiming mode puts the camera and where it looks (its world -z axis).
TEST(Camera, AimingModesPlaceTheCamera) {
    struct Case {
        const char* name;
        CameraMode mode;
        Point3 eye;
        Point3 target;
        double distance;
        double leftRight;
        double upDown;
        double roll;
        Point3 position;
        Point3 look;
        Point3 right;  ///< world x axis
    };
    // Turning left-right by 90 swings the orbit from +z to +x: (100 sin 90, 0, 100 cos 90) = (100,
    // 0, 0), looking along -x with -z to the right. Tilting up-down by 90 takes it below the
    // target, looking up. Eye and target at the same point give no direction, so the axes stay
    // unturned; straight down is parallel to the y axis, and there the right-hand side stays +x.
    const Case kCases[] = {
        {"orbit", CameraMode::Orbit, {}, {0, 0, 0}, 100, 0, 0, 0, {0, 0, 100}, {0, 0, -1}, {1, 0, 0}},
        {"orbit tilted", CameraMode::Orbit, {}, {0, 0, 0}, 100, 0, 90, 0, {0, -100, 0}, {0, 1, 0}, {1, 0, 0}},
        {"orbit turned",
         CameraMode::Orbit,
         {},
         {0, 0, 0},
         100,
         90,
         0,
         0,
         {100, 0, 0},
         {-1, 0, 0},
         {0, 0, -1}},
        {"orbit moved target",
         CameraMode::Orbit,
         {},
         {5, 6, 7},
         10,
         0,
         0,
         0,
         {5, 6, 17},
         {0, 0, -1},
         {1, 0, 0}},
        {"orbit rolled", CameraMode::Orbit, {}, {0, 0, 0}, 100, 0, 0, 90, {0, 0, 100}, {0, 0, -1}, {0, 1, 0}},
        {"handheld", CameraMode::Handheld, {1, 2, 3}, {}, 0, 0, 0, 0, {1, 2, 3}, {0, 0, -1}, {1, 0, 0}},
        {"handheld turned",
         CameraMode::Handheld,
         {1, 2, 3},
         {},
         0,
         90,
         0,
         0,
         {1, 2, 3},
         {-1, 0, 0},
         {0, 0, -1}},
        {"lookat from +x",
         CameraMode::LookAt,
         {100, 0, 0},
         {0, 0, 0},
         0,
         0,
         0,
         0,
         {100, 0, 0},
         {-1, 0, 0},
         {0, 0, -1}},
        {"lookat same point",
         CameraMode::LookAt,
         {3, 3, 3},
         {3, 3, 3},
         0,
         0,
         0,
         0,
         {3, 3, 3},
         {0, 0, -1},
         {1, 0, 0}},
        {"lookat from above",
         CameraMode::LookAt,
         {0, 50, 0},
         {0, 0, 0},
         0,
         0,
         0,
         0,
         {0, 50, 0},
         {0, -1, 0},
         {1, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        CameraX camera(scene, "cam");
        camera.SetMode(c.mode);
        camera.SetEye(c.eye);
        camera.SetTarget(c.target);
        camera.SetDistance(c.distance);
        camera.SetTumbleLeftRight(c.leftRight);
        camera.SetTumbleUpDown(c.upDown);
        camera.SetRoll(c.roll);
        const Matrix4& world = camera.GetWorldMatrix();
        ExpectPoint(world.Translation(), c.position);
        // The rows of the matrix are the camera's axes in world space, and the camera looks along
        // its negative z.
        ExpectPoint(-world.Row(2), c.look);
        // Position and look leave the roll open: "orbit" and "orbit rolled" differ only in this
        // axis.
        ExpectPoint(world.Row(0), c.right);
    }
}

// The eye and distance are set after the transform and must have no effect; in orbit mode the same
// distance would put the camera at (0, 0, 5).
TEST(Camera, TransformModeKeepsTheNodeTransform) {
    SceneX scene;
    CameraX camera(scene, "cam");
    camera.SetMode(CameraMode::Transform);
    camera.GetLocalTransform().SetTranslate({7, 8, 9});
    camera.SetEye({1, 1, 1});
    camera.SetDistance(5);
    ExpectPoint(camera.GetWorldMatrix().Translation(), {7, 8, 9});
}

TEST(Camera, CopiesAndDepthOfField) {
    SceneX scene;
    CameraX source(scene, "source");
    source.SetLens(24);
    source.SetLensType("5");
    source.SetDistance(42);
    source.SetUnsavedFlag(true);
    source.SetUnsavedValueA(12.5);
    source.SetUnsavedValueB(0.3);

    CameraX target(scene, "target");
    // CopyCameraValues carries the lens, lens type and distance but leaves the unsaved values at
    // the target's defaults.
    target.CopyCameraValues(source);
    EXPECT_EQ(target.GetLens(), 24.0);
    EXPECT_EQ(target.GetDistance(), 42.0);
    char lensType[Camera::kLensTypeSize];
    target.GetLensType(lensType);
    EXPECT_STREQ(lensType, "5");
    EXPECT_FALSE(target.GetUnsavedFlag());
    EXPECT_EQ(target.GetUnsavedValueA(), 0.0);
    EXPECT_EQ(target.GetUnsavedValueB(), 0.0);

    // Constructing from another camera, unlike copying values into an existing one, takes the
    // unsaved values along.
    CameraX named(scene, "named", source);
    EXPECT_TRUE(named.GetUnsavedFlag());
    EXPECT_EQ(named.GetUnsavedValueA(), 12.5);
    EXPECT_EQ(named.GetLens(), 24.0);

    SceneX other;
    // The copy keeps the source's name and is registered in the scene it is given, not in the
    // source's.
    CameraX moved(other, source, kCopyKeepName);
    EXPECT_STREQ(moved.GetName(), "source");
    EXPECT_EQ(moved.GetUnsavedValueB(), 0.3);
    EXPECT_EQ(other.CameraCount(), 1);

    CameraX assigned(scene, "assigned");
    // Assignment behaves like CopyCameraValues: the camera keeps its own name and its unsaved
    // flag.
    assigned = source;
    EXPECT_EQ(assigned.GetDistance(), 42.0);
    EXPECT_FALSE(assigned.GetUnsavedFlag());
    EXPECT_STREQ(assigned.GetName(), "assigned");
}

TEST(CameraState, AssignmentCopiesTheViewPartOnly) {
    SceneX scene;
    CameraX camera(scene, "cam");
    camera.SetMode(CameraMode::LookAt);
    camera.SetProjection(CameraProjection::Orthographic);
    camera.SetLensType("#35");
    camera.SetAperture(24);
    camera.SetOrthoWidth(99);
    camera.SetEye({1, 2, 3});
    camera.SetRoll(15);
    camera.SetUnsavedValueA(4);

    CameraState captured;
    CameraState::Capture(camera, captured, true);
    CameraState destination;
    // Values unlike the captured ones, so that an assignment that overwrote mode, aperture or lens
    // type would show.
    destination.mode = 3;
    destination.aperture = 10;
    std::strcpy(destination.lensType, "6");
    destination = captured;
    EXPECT_EQ(destination.mode, 3);
    EXPECT_EQ(destination.aperture, 10.0);
    EXPECT_STREQ(destination.lensType, "6");
    ExpectPoint(destination.eye, {1, 2, 3});
    EXPECT_EQ(destination.roll, 15.0);
    // The camera's unsaved value A, set to 4 above, is what a captured state holds as its focus
    // distance.
    EXPECT_EQ(destination.focusDistance, 4.0);

    // A state's lens type may fill all eight bytes without a terminator.
    CameraX applied(scene, "applied");
    // Done only after the assignment checks, as it changes the captured state. Applying it must
    // stop at the eighth byte and keep seven characters, since the camera's field needs the last
    // one for the terminator.
    std::memcpy(captured.lensType, "ABCDEFGH", 8);
    CameraState::ApplyTo(applied, captured, true);
    char lensType[Camera::kLensTypeSize];
    applied.GetLensType(lensType);
    EXPECT_STREQ(lensType, "ABCDEFG");
    EXPECT_EQ(applied.GetMode(), CameraMode::LookAt);
    EXPECT_EQ(applied.GetAperture(), 24.0);
    EXPECT_EQ(applied.GetOrthoWidth(), 99.0);
    ExpectPoint(applied.GetEye(), {1, 2, 3});

    CameraX viewOnly(scene, "viewOnly");
    // With false the view part alone is applied: the roll of 15 arrives, but the captured LookAt
    // mode does not replace the default orbit.
    CameraState::ApplyTo(viewOnly, captured, false);
    EXPECT_EQ(viewOnly.GetMode(), CameraMode::Orbit);
    EXPECT_EQ(viewOnly.GetRoll(), 15.0);
}

}  // namespace
