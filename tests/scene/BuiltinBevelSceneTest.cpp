/*
 * Checks the built-in scene tables first as text and then as the scene built from them. Small
 * helpers trim the table lines and collect the top-level blocks, and the scene tests take their
 * expectations from the same text, so both sides follow the tables. The built scene is shared
 * static state, which the fixture frees before and after each of its tests; a test has to build it
 * before looking anything up. The last part measures the packed meshes of the sphere and the two
 * arrows to prove their size, closedness and orientation.
 */
#include "scene/BuiltinBevelScene.h"

#include "scene/MemberRegistry.h"
#include "scene/SceneX.h"
#include "scene/internal/BuiltinSceneText.h"

#include "mesh/PackedObjDB.h"
#include "objects/ObjectP.h"
#include "objects/Profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The library in its published order; the library index is the position.
const char* const kLibraryNames[] = {
    "Basic, Flat Sides",
    "Basic, Highlight Edges",
    "Bead, Double Edge",
    "Bead, Medium",
    "Bead, Small",
    "Bevel, Small Front",
    "Bevel, Small",
    "Bevel, Medium Front",
    "Bevel, Medium",
    "Bevel, Large Front",
    "Bevel, Large",
    "Bevel, Power",
    "Bevel, Power Grooves",
    "Bevel, Flat",
    "Bevel, Flatter",
    "Bevel with In-Point",
    "Bevel with Point",
    "Bevel with Scoop",
    "Bowl, Crescent",
    "Bowl, L",
    "Bowl, T",
    "Bulb, Holiday",
    "Bulb, Light",
    "Chiseled",
    "Chiseled, Beveled",
    "Chiseled, Double",
    "Chiseled, Small Lip",
    "Chiseled, Medium Lip",
    "Chiseled, Large Lip",
    "Chiseled, Rounded",
    "Chiseled, Steps",
    "Circle, Rim",
    "Circle, Shallow",
    "Circle, Shallow Flanged",
    "Circle, Shallow Scooped",
    "Constructionist 1",
    "Constructionist 2",
    "Corrugated",
    "Deco 1",
    "Deco 2",
    "Fins, Thin",
    "Fins, Thin Stepped",
    "Fins, Medium",
    "Fins, Medium Stepped",
    "Fins, Large",
    "Fins, Large Stepped",
    "Flare, Curved",
    "Flare, Straight",
    "Grooves, Beveled",
    "Grooves, Small",
    "Grooves, Large",
    "Grooves, 3 Inlaid",
    "Halo",
    "Heart",
    "Heart, Clipped",
    "Outline",
    "Outline, Box",
    "Outline, Pressed Box",
    "Outline, Rounded Box",
    "Pipe, Full",
    "Piping, Small",
    "Piping, Large",
    "Pleats, 2",
    "Pleats, 3",
    "Pleats, 4",
    "Pleats, 10",
    "Point, Small",
    "Point, Medium",
    "Point, Wide",
    "Point, Full",
    "Round & Grooved",
    "Round Edges, Small",
    "Round Edges, Large",
    "Round Edges + 3 Grooves",
    "Round, Bubble Rims",
    "Round, Bumper",
    "Round, Butterfly Rims",
    "Round, Double",
    "Round, Half",
    "Round, Mushroom Cap",
    "Round, Quarter",
    "Scallops, 2 Point",
    "Scallops, 3 Point",
    "Scoop, Full",
    "Scoop, Half",
    "Semicircle",
    "Semicircle, 4 Stripe",
    "Semicircle, 6 Stripe",
    "Semicircle, Grooved",
    "Semicircle, Scooped",
    "Shrinkwrap",
    "Star, Overhang",
    "Star, Overhanging",
    "Star, Shallow",
    "Star, Sharp",
    "Steps",
    "Thrashed",
    "Threads",
    "Tiers, Beveled",
    "Tiers, Rounded",
    "Tongue, Beveled",
    "Tongue, Small",
    "Tongue, Large",
    "VexCave",
    "VexCave, Pouting",
    "Wacko",
    "Wavey",
};
// Catches a name dropped from or added to the list at compile time. The number 107 is also written
// out in the tests below, so a change to the library has to touch both.
static_assert(std::size(kLibraryNames) == 107);

// Removes spaces only, not tabs or line breaks. The result is a view into the same characters and
// owns nothing.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A table ends at a null pointer or at an empty string, whichever comes first. The returned views
// point into the table's own strings, so they are valid only as long as those are.
std::vector<std::string_view> TableLines(const char* const* table) {
    std::vector<std::string_view> lines;
    for (; *table != nullptr && **table != '\0'; ++table) lines.push_back(Trim(*table));
    return lines;
}

/// One top-level block of a table as the text states it.
struct BlockHead {
    std::string className;
    std::string name;
};

// Top-level blocks with the value of their first "name" line one level down.
std::vector<BlockHead> TopLevelBlocks(const char* const* table) {
    std::vector<BlockHead> heads;
    // Counts the open blocks. A block opened at depth 0 is a top-level one, and its own lines
    // stand at depth 1, so the names of nested blocks at depth 2 or more are passed over.
    int depth = 0;
    for (std::string_view line : TableLines(table)) {
        if (line.starts_with("begin ")) {
            // Takes what follows the six characters of "begin ". The name stays empty until a name
            // line is met, and a block without one keeps the empty name.
            if (depth == 0) heads.push_back({std::string(line.substr(6)), ""});
            ++depth;
        } else if (line.starts_with("end ")) {
            --depth;
        } else if (depth == 1 && line.starts_with("name \"") && line.ends_with('"') && !heads.empty() &&
                   heads.back().name.empty()) {
            // Cuts the six characters before the text and the closing quote after it. The line
            // name "sphere" has 13 characters, so 13 - 7 = 6 are kept, giving sphere. Once the
            // name is set, later name lines of the block are ignored.
            heads.back().name = std::string(line.substr(6, line.size() - 7));
        }
    }
    return heads;
}

// The member that the reader's duplicate rule renamed: its name is the original one with
// the duplicate suffix and a counter.
const SceneMember* FindRenamedDuplicate(const SceneX& scene, const std::string& name) {
    // Only the start of the name is compared, so the value of the counter after the suffix does
    // not matter.
    const std::string prefix = name + SceneMember::kDuplicateSuffix;
    // Walks the kinds from 0 up to and including kKindTextBlock and returns the first match. A
    // member of a higher kind would not be searched.
    for (int32_t kind = 0; kind <= kKindTextBlock; ++kind) {
        for (int32_t i = 0; i < scene.MemberCount(kind); ++i) {
            const SceneMember* member = scene.MemberAt(kind, i);
            if (std::string_view(member->GetName()).starts_with(prefix)) return member;
        }
    }
    // The caller asserts on null, so a duplicate that was not renamed shows up as a test failure.
    return nullptr;
}

// The scene outlives a single test because it is static. Freeing it in SetUp as well gives each
// test an empty start even if something earlier built it, so Free must also work when nothing has
// been built.
class BuiltinBevelSceneTest : public testing::Test {
protected:
    void SetUp() override { BuiltinBevelScene::Free(); }
    void TearDown() override { BuiltinBevelScene::Free(); }
};

}  // namespace

// Every "begin X" is closed by "end X" at the same depth, and every table ends at the top.
TEST(BuiltinSceneText, EveryBlockIsClosedByItsOwnEnd) {
    for (int32_t t = 0; t < scene::detail::kBuiltinSceneTableCount; ++t) {
        SCOPED_TRACE("table " + std::to_string(t + 1));
        const char* const* table = scene::detail::BuiltinSceneTable(t);
        ASSERT_NE(table, nullptr);
        // A stack of the class names still open. Each end line must name the one on top, which
        // catches crossed blocks that a plain depth count would miss.
        std::vector<std::string> open;
        int lineNumber = 0;
        for (std::string_view line : TableLines(table)) {
            ++lineNumber;
            if (line.starts_with("begin ")) {
                std::string_view cls = line.substr(6);
                // Keeps the first word after begin. Without a further space, find returns npos and
                // substr keeps the whole rest, so begin Curve2 gives Curve2.
                open.emplace_back(cls.substr(0, cls.find(' ')));
            } else if (line.starts_with("end")) {
                // This has to stop the test, because back and pop_back on an empty vector are
                // undefined.
                ASSERT_FALSE(open.empty()) << "line " << lineNumber << " closes nothing";
                EXPECT_EQ(std::string(line.substr(4)), open.back()) << "line " << lineNumber;
                open.pop_back();
            } else {
                EXPECT_FALSE(open.empty()) << "line " << lineNumber << " lies outside every block";
            }
        }
        EXPECT_TRUE(open.empty()) << open.size() << " block(s) left open";
        // An empty table would pass the checks above without testing anything.
        EXPECT_GT(lineNumber, 0);
    }
    // The valid indices are 0 to 4, so -1 and 5 are the nearest ones outside and must give null.
    EXPECT_EQ(scene::detail::BuiltinSceneTable(-1), nullptr);
    EXPECT_EQ(scene::detail::BuiltinSceneTable(5), nullptr);
}

TEST(BuiltinSceneText, TablesHoldTheirBlocksInOrder) {
    struct Case {
        int32_t table;
        std::vector<BlockHead> blocks;
    };
    // The first table is expected to hold one ProfileI block for each library name, in the same
    // order, because the position is the library index.
    std::vector<BlockHead> library;
    for (const char* name : kLibraryNames) library.push_back({"ProfileI", name});
    const Case cases[] = {
        {0, library},
        {1, {{"ObjectP", "sphere"}}},
        {2, {{"ObjectP", "lightIcon"}}},
        {3, {{"ObjectP", "directionIcon"}}},
        {4,
         {{"MaterialX", "defaultMtl"},
          {"MaterialX", "Black.7"},
          {"MaterialX", "Black.2"},
          {"ObjectXStyle", "defaultObjXStyle"},
          {"ObjectX", "defaultObjXStyleObject"},
          {"ProfileL", "Basic, Highlight Edges"},
          {"ProfileT", "ProfileT.1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("table " + std::to_string(c.table + 1));
        const std::vector<BlockHead> heads = TopLevelBlocks(scene::detail::BuiltinSceneTable(c.table));
        // The sizes must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(heads.size(), c.blocks.size());
        for (size_t i = 0; i < heads.size(); ++i) {
            SCOPED_TRACE("block " + std::to_string(i));
            EXPECT_EQ(heads[i].className, c.blocks[i].className);
            EXPECT_EQ(heads[i].name, c.blocks[i].name);
        }
    }
}

TEST(BuiltinSceneText, FirstProfileIsTheStraightSide) {
    const std::vector<std::string_view> expected = {
        "begin ProfileI",
        "name \"Basic, Flat Sides\"",
        "filename \",0,0\"",
        "layer \"\"",
        "begin InputProfile2",
        "begin CompositeCurve2",
        "closed 0",
        "begin Curve2",
        "type Linear",
        "p 0.000000 0.004900",
        "p 0.000000 99.996101",
        "attachedHead 0",
        "attachedTail 0",
        "closed 0",
        "end Curve2",
        "end CompositeCurve2",
        "end InputProfile2",
        "end ProfileI",
    };
    const std::vector<std::string_view> lines = TableLines(scene::detail::kBuiltinProfilesText);
    // Only the beginning of the table is compared, since the other profiles follow. The lines are
    // trimmed first, so indentation is not part of the check.
    ASSERT_GE(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i;
}

// Before a build the lookups answer with null or 0, so callers can ask at any time and test the
// result.
TEST_F(BuiltinBevelSceneTest, LookupsBeforeTheBuildFindNothing) {
    EXPECT_EQ(BuiltinBevelScene::Scene(), nullptr);
    EXPECT_EQ(BuiltinBevelScene::Count(), 0);
    EXPECT_EQ(BuiltinBevelScene::NameAt(0), nullptr);
    EXPECT_EQ(GetBuiltinBevel(0), nullptr);
    EXPECT_EQ(FindBuiltinObject("sphere"), nullptr);
}

TEST_F(BuiltinBevelSceneTest, BuildsOnceUntilFreed) {
    ASSERT_EQ(BuildBuiltinBevelScene(), 0);
    SceneX* first = BuiltinBevelScene::Scene();
    ASSERT_NE(first, nullptr);
    const int32_t objects = first->ObjectCount();
    // A second build reports -1 and must leave the existing scene alone: the same pointer and the
    // same number of objects, not a second reading on top of the first.
    EXPECT_EQ(BuildBuiltinBevelScene(), -1);
    EXPECT_EQ(BuiltinBevelScene::Scene(), first);
    EXPECT_EQ(first->ObjectCount(), objects);

    BuiltinBevelScene::Free();
    EXPECT_EQ(BuiltinBevelScene::Scene(), nullptr);
    EXPECT_EQ(FindBuiltinObject("sphere"), nullptr);
    ASSERT_EQ(BuildBuiltinBevelScene(), 0);
    // The new scene is not compared with the old pointer, because the allocator may hand out the
    // same address again.
    EXPECT_NE(BuiltinBevelScene::Scene(), nullptr);
}

// The library reads into the scene's profile list in library order. Until the profile
// classes exist, their blocks are passed over and listed, in the same order and names.
TEST_F(BuiltinBevelSceneTest, LibraryIsReadInOrderOrListedAsSkipped) {
    ASSERT_EQ(BuildBuiltinBevelScene(), 0);
    // The registry decides which branch applies, so the test holds both with and without a reader
    // for the profile class.
    const bool profilesReadable = scene::FindMemberClass("ProfileI") != nullptr;
    if (profilesReadable) {
        ASSERT_EQ(BuiltinBevelScene::Count(), 107);
        for (int32_t i = 0; i < 107; ++i) {
            SCOPED_TRACE(kLibraryNames[i]);
            ASSERT_NE(BuiltinBevelScene::NameAt(i), nullptr);
            EXPECT_STREQ(BuiltinBevelScene::NameAt(i), kLibraryNames[i]);
            // The lookup must return the scene's own profile at that index, so pointers are
            // compared and not names.
            EXPECT_EQ(GetBuiltinBevel(i), BuiltinBevelScene::Scene()->GetProfile(i));
        }
    } else {
        EXPECT_EQ(BuiltinBevelScene::Count(), 0);
        std::vector<std::string> skippedProfiles;
        for (const BuiltinBevelScene::SkippedBlock& block : BuiltinBevelScene::SkippedBlocks()) {
            // The skipped list can also hold other classes, such as the ProfileL and ProfileT
            // blocks of the last table, so it is filtered before counting.
            if (block.className == "ProfileI") skippedProfiles.push_back(block.name);
        }
        ASSERT_EQ(skippedProfiles.size(), 107u);
        for (size_t i = 0; i < 107; ++i) EXPECT_EQ(skippedProfiles[i], kLibraryNames[i]);
    }
    struct Edge {
        int32_t index;
    };
    // The index 107 is the first one past the library. These lookups must give null in both
    // branches above.
    for (Edge edge : {Edge{-1}, Edge{107}, Edge{1000}}) {
        SCOPED_TRACE(edge.index);
        EXPECT_EQ(GetBuiltinBevel(edge.index), nullptr);
        EXPECT_EQ(BuiltinBevelScene::NameAt(edge.index), nullptr);
    }
}

// Only blocks of classes the factory cannot make are passed over; every other block is
// read into a member of its class.
TEST_F(BuiltinBevelSceneTest, SkipsExactlyTheBlocksOfUnknownClasses) {
    ASSERT_EQ(BuildBuiltinBevelScene(), 0);
    std::vector<BlockHead> expectedSkipped;
    // Names of the readable blocks so far, in table order. A name already in here marks its next
    // block as a duplicate.
    std::vector<std::string> namesRead;
    SceneX* scene = BuiltinBevelScene::Scene();
    for (int32_t t = 0; t < scene::detail::kBuiltinSceneTableCount; ++t) {
        for (const BlockHead& head : TopLevelBlocks(scene::detail::BuiltinSceneTable(t))) {
            // Asks the registry whether the class can be made, so the expected list adapts when a
            // class is added or removed.
            if (scene::FindMemberClass(head.className.c_str()) == nullptr) {
                expectedSkipped.push_back(head);
                continue;
            }
            SCOPED_TRACE(head.name);
            // Table 5's library profile "Basic, Highlight Edges" repeats the name of a
            // library entry: the reader's duplicate rule gives the later member a name of
            // its own, so the style that names the profile finds the library entry.
            const SceneMember* member = scene->FindMember(head.name.c_str());
            // Without this step FindMember would return the earlier member of that name, the
            // ProfileI entry from the library, and the class check below would fail for the
            // ProfileL block.
            if (std::find(namesRead.begin(), namesRead.end(), head.name) != namesRead.end())
                member = FindRenamedDuplicate(*scene, head.name);
            // Added only after the search above; added earlier, each name would look like its own
            // duplicate.
            namesRead.push_back(head.name);
            ASSERT_NE(member, nullptr) << "a readable block became no member";
            EXPECT_STREQ(member->ClassName(), head.className.c_str());
        }
    }
    const auto& skipped = BuiltinBevelScene::SkippedBlocks();
    // The skipped blocks must match in order too, since they are compared by index across the
    // tables.
    ASSERT_EQ(skipped.size(), expectedSkipped.size());
    for (size_t i = 0; i < skipped.size(); ++i) {
        EXPECT_EQ(skipped[i].className, expectedSkipped[i].className);
        EXPECT_EQ(skipped[i].name, expectedSkipped[i].name);
    }
    for (const char* name : {"sphere", "lightIcon", "directionIcon"}) {
        SCOPED_TRACE(name);
        // Casting a null pointer gives null, so this single check covers both a missing object and
        // one of the wrong class.
        EXPECT_NE(dynamic_cast<ObjectP*>(FindBuiltinObject(name)), nullptr);
    }
    // The lookup is case-sensitive, and a null name finds nothing.
    EXPECT_EQ(FindBuiltinObject("Sphere"), nullptr);
    EXPECT_EQ(FindBuiltinObject(nullptr), nullptr);
}

namespace {

// The smallest radius starts very large and the largest at 0, so the first vertex replaces both. A
// mesh without vertices keeps these values and fails the radius checks of the sphere.
struct MeshFacts {
    int32_t faces = 0;
    int32_t triangles = 0;
    double signedVolume = 0.0;  ///< positive for a closed mesh whose faces face outward
    double minRadius = 1e30;    ///< of the packed positions
    double maxRadius = 0.0;
    int32_t outwardFaces = 0;  ///< faces whose normal points away from the origin
};

// Radii come from the packed vertices, whether or not a face uses them. Volume and orientation
// come from the triangles alone, so a face with another corner count raises faces but not
// triangles, and a caller can compare the two.
MeshFacts Measure(PackedObjDB& mesh) {
    MeshFacts facts;
    facts.faces = mesh.faces.Count();
    for (const PackedVertex& v : mesh.vertices) {
        const double r = std::sqrt(double(v.px) * v.px + double(v.py) * v.py + double(v.pz) * v.pz);
        facts.minRadius = std::min(facts.minRadius, r);
        facts.maxRadius = std::max(facts.maxRadius, r);
    }
    for (const PackedFace& face : mesh.faces) {
        if (face.count != 3) continue;
        ++facts.triangles;
        std::array<std::array<double, 3>, 3> p{};
        for (int k = 0; k < 3; ++k) {
            // A face holds no vertices itself: first is its offset in the index list, and the
            // three entries from there select the vertices.
            const PackedVertex& v = mesh.vertices[mesh.indices[face.first + k]];
            p[size_t(k)] = {v.px, v.py, v.pz};
        }
        // For a = (1, 0, 0), b = (0, 1, 0), c = (0, 0, 1) the sum below is 1 and the volume 1/6;
        // eight such faces make the octahedron's 4/3. A face turned the other way counts negative,
        // so over a closed mesh the parts outside the body cancel.
        const auto& [a, b, c] = p;
        // Signed volume of the tetrahedron (origin, a, b, c).
        facts.signedVolume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                               a[2] * (b[0] * c[1] - b[1] * c[0])) /
                              6.0;
        const std::array<double, 3> e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const std::array<double, 3> e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product of two edges is left at its own length, because only the sign of the
        // product below is used.
        const std::array<double, 3> n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                      e1[0] * e2[1] - e1[1] * e2[0]};
        // The sum of the corners is three times the centroid, which does not change the sign. For
        // the three unit points, n = (1, 1, 1) and the corner sum is (1, 1, 1), giving 3, so the
        // face points outward. A face whose plane passes through the origin gives 0 and is not
        // counted.
        const double centroidDot =
            n[0] * (a[0] + b[0] + c[0]) + n[1] * (a[1] + b[1] + c[1]) + n[2] * (a[2] + b[2] + c[2]);
        if (centroidDot > 0) ++facts.outwardFaces;
    }
    return facts;
}

}  // namespace

TEST_F(BuiltinBevelSceneTest, SphereIsAClosedUnitSphereFacingOutward) {
    ASSERT_EQ(BuildBuiltinBevelScene(), 0);
    auto* sphere = dynamic_cast<ObjectP*>(FindBuiltinObject("sphere"));
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->PrimitiveType(), PrimitiveType::Custom);
    PackedObjDB* mesh = sphere->MeshForMode(0);
    ASSERT_NE(mesh, nullptr);
    const MeshFacts facts = Measure(*mesh);
    EXPECT_EQ(facts.faces, 800);
    // Equal counts prove that each face is a triangle, so the volume below leaves none out.
    EXPECT_EQ(facts.triangles, 800);
    EXPECT_EQ(facts.outwardFaces, 800);
    // Positions are written with six decimals.
    EXPECT_NEAR(facts.minRadius, 1.0, 1e-5);
    EXPECT_NEAR(facts.maxRadius, 1.0, 1e-5);
    // A polyhedron inscribed in the unit ball: a little less than 4/3 pi, well above
    // the volume of the inscribed octahedron (4/3).
    EXPECT_LT(facts.signedVolume, 4.0 / 3.0 * std::numbers::pi);
    // The limits are about 3.979 and 4.189. A hole or a group of reversed faces would lower the
    // sum, while flat faces inside the ball cost only a little volume.
    EXPECT_GT(facts.signedVolume, 0.95 * 4.0 / 3.0 * std::numbers::pi);
}

// The arrow: a 9-sided prism shaft of radius 1.5 and length 12 and a 9-sided pyramid head
// of radius 3.5 and length 8; its volume (closed and facing outward) by hand:
// A(r) = 9/2 r^2 sin(40 degrees); V = A(1.5) * 12 + A(3.5) * 8 / 3.
TEST_F(BuiltinBevelSceneTest, ArrowsAreClosedAndFaceOutward) {
    ASSERT_EQ(BuildBuiltinBevelScene(), 0);
    // Nine sides make sectors of 360 / 9 = 40 degrees, converted here because std::sin takes
    // radians.
    const double sector = std::sin(40.0 * std::numbers::pi / 180.0);
    // The shaft gives about 78.099 and the head about 94.490, together about 172.588.
    const double expectedVolume = 4.5 * 1.5 * 1.5 * sector * 12.0 + 4.5 * 3.5 * 3.5 * sector * 8.0 / 3.0;
    for (const char* name : {"lightIcon", "directionIcon"}) {
        SCOPED_TRACE(name);
        auto* arrow = dynamic_cast<ObjectP*>(FindBuiltinObject(name));
        ASSERT_NE(arrow, nullptr);
        PackedObjDB* mesh = arrow->MeshForMode(0);
        ASSERT_NE(mesh, nullptr);
        const MeshFacts facts = Measure(*mesh);
        // The outward count is not checked here as it is for the sphere: the arrow is not convex,
        // so a correct face may turn towards the origin. The signed volume of a closed mesh holds
        // wherever the origin lies.
        EXPECT_EQ(facts.faces, 52);
        // Six decimals in the text leave the volume good to about 1e-4.
        EXPECT_NEAR(facts.signedVolume, expectedVolume, 1e-3);
    }
}
