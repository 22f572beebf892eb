/*
 * Checks vertex welding from the bottom up: the bucket hash, the equality test, and
 * AddVertexWelded, which returns the index of an equal earlier vertex or appends a new one. Hash
 * and equality have to agree, since equal vertices in different buckets would not find each other.
 * The weld table is shared between meshes, so the later tests also look at what happens when a
 * pass ends with ClearSources or another mesh takes over.
 */
#include "mesh/PackedObjDB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <tuple>

namespace {

// The values follow the field order of PackedVertex: texture coordinate, normal, then position.
PackedVertex MakeVertex(float u, float v, float nx, float ny, float nz, float px, float py, float pz) {
    return PackedVertex{u, v, nx, ny, nz, px, py, pz};
}

// Expected buckets worked by hand: sum of value x weight truncated, remainder 4093.
TEST(Welding, HashPackedVertex) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        PackedVertex vertex;
        int32_t bucket;
    };
    // Each product is truncated to a 32-bit integer before the sum, so u = 0.5 gives 191.5 and
    // then 191. A negative remainder gets 4093 added, which keeps the bucket within 0 to 4092: two
    // saturated products sum to -2, hence 4091.
    const Case cases[] = {
        {"zero", MakeVertex(0, 0, 0, 0, 0, 0, 0, 0), 0},
        {"u one", MakeVertex(1, 0, 0, 0, 0, 0, 0, 0), 383},
        {"u half truncates", MakeVertex(0.5f, 0, 0, 0, 0, 0, 0, 0), 191},
        {"negative wraps up", MakeVertex(0, 0, 0, 0, 0, -1, 0, 0), 4093 - 331},
        {"all ones", MakeVertex(1, 1, 1, 1, 1, 1, 1, 1),
         (383 + 421 + 181 + 211 + 241 + 331 + 443 + 293) % 4093},
        // 1e9 x 331 is beyond 32 bits: it saturates to 2147483647 = 524671 x 4093 + 1151.
        {"huge product saturates", MakeVertex(0, 0, 0, 0, 0, 1e9f, 0, 0), 1151},
        // Two saturated products wrap to -2.
        {"saturated sum wraps", MakeVertex(0, 0, 0, 0, 0, 1e9f, 1e9f, 0), 4091},
        // -2147483648 = -524671 x 4093 - 1152.
        {"huge negative", MakeVertex(0, 0, 0, 0, 0, -1e9f, 0, 0), 4093 - 1152},
        {"infinity", MakeVertex(0, 0, 0, 0, 0, inf, 0, 0), 1151},
        {"nan counts as zero", MakeVertex(nan, 0, 0, 0, 0, 0, 0, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HashPackedVertex(c.vertex), c.bucket);
    }
}

TEST(Welding, PackedVertexEquals) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const PackedVertex a = MakeVertex(0, 1, 0, 0, 1, 2, 3, 4);
    PackedVertex negativeZero = a;
    negativeZero.u = -0.0f;
    PackedVertex otherV = a;
    // This is the next float above 1, so the comparison has no tolerance.
    otherV.v = 1.0000001f;
    PackedVertex withNan = a;
    withNan.pz = nan;
    EXPECT_TRUE(PackedVertexEquals(a, a));
    // Fields compare by value, not by bytes: -0.0f and 0.0f differ in their sign bit but are
    // equal. The same rule makes a vertex with a NaN unequal even to itself.
    EXPECT_TRUE(PackedVertexEquals(a, negativeZero));
    EXPECT_FALSE(PackedVertexEquals(a, otherV));
    EXPECT_FALSE(PackedVertexEquals(withNan, withNan));
}

TEST(Welding, EqualValuesWeld) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Point3 firstPosition;
        Point3 secondPosition;
        Point3 secondNormal;
        double secondV;
        bool welded;
    };
    // The first vertex has a zero normal and texture coordinate (0.5, 0.25) in each case. Negative
    // zero hashes like zero and compares equal, so it welds. NaN also hashes like zero, so both
    // vertices share a bucket, but the comparison keeps them apart.
    const Case cases[] = {
        {"identical", {1, 2, 3}, {1, 2, 3}, {0, 0, 0}, 0.25, true},
        {"negative zero", {1, 2, 3}, {1, 2, 3}, {0, -0.0, 0}, 0.25, true},
        {"differs only in v", {1, 2, 3}, {1, 2, 3}, {0, 0, 0}, 0.26, false},
        {"differs in position", {1, 2, 3}, {1, 2, 3.5}, {0, 0, 0}, 0.25, false},
        {"nan never welds", {nan, 2, 3}, {nan, 2, 3}, {0, 0, 0}, 0.25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedObjDB mesh;
        const int32_t a = mesh.AddVertexWelded(c.firstPosition, Point3{0, 0, 0}, 0.5, 0.25);
        const int32_t b = mesh.AddVertexWelded(c.secondPosition, c.secondNormal, 0.5, c.secondV);
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, c.welded ? 0 : 1);
        EXPECT_EQ(mesh.VertexCount(), c.welded ? 1 : 2);
        mesh.ClearSources();
    }
}

TEST(Welding, BoundsGrowOnlyWithNewVertices) {
    PackedObjDB mesh;
    mesh.AddVertexWelded(Point3{1, -2, 3}, Point3{}, 0, 0);
    mesh.AddVertexWelded(Point3{1, -2, 3}, Point3{}, 0, 0);
    mesh.AddVertexWelded(Point3{-1, 5, 3}, Point3{}, 0, 0);
    // The order is min and max of x, then of y, then of z. The range 3 to 3 in z shows that bounds
    // start from the first vertex and not from the origin.
    const double expected[6] = {-1, 1, -2, 5, 3, 3};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(mesh.bounds[k], expected[k]);
    mesh.ClearSources();
}

// Many vertices with repeats: each gets the index of the first occurrence of its value,
// in order of first occurrence, however large the table has grown.
TEST(Welding, ManyVerticesMatchAReferenceWeld) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 49999);
    PackedObjDB mesh;
    std::map<std::tuple<int, int>, int32_t> firstIndex;
    for (int i = 0; i < 200000; ++i) {
        const int value = pick(random);
        const int normalKind = value % 3;
        // The position alone identifies the value, and normal and v are derived from it, so equal
        // values give equal vertices and different values never weld. Value 12345 gives position
        // (45, 123, 0.25), normal z 0 and v 4.
        const Point3 position{double(value % 100), double(value / 100), 0.25};
        const Point3 normal{0, 0, double(normalKind)};
        const int32_t index = mesh.AddVertexWelded(position, normal, 0.0, double(value % 7));
        const auto key = std::make_tuple(value, 0);
        const auto found = firstIndex.find(key);
        if (found == firstIndex.end()) {
            // A new value must get the next free index, which is the number of distinct values
            // seen so far.
            const int32_t expected = int32_t(firstIndex.size());
            firstIndex.emplace(key, expected);
            ASSERT_EQ(index, expected) << i;
        } else {
            ASSERT_EQ(index, found->second) << i;
        }
    }
    EXPECT_EQ(mesh.VertexCount(), int32_t(firstIndex.size()));
    mesh.ClearSources();
    // A new pass starts from an empty table.
    const int32_t before = mesh.VertexCount();
    // These are the fields of value 0 from the loop. ClearSources keeps the mesh's vertices but
    // forgets them for welding, so the vertex is appended at the old count instead of matching an
    // earlier one.
    EXPECT_EQ(mesh.AddVertexWelded(Point3{0, 0, 0.25}, Point3{}, 0, 0), before);
    mesh.ClearSources();
}

// The weld table serves one mesh at a time; a second mesh must not weld against the
// first one's vertices (or read them out of range).
TEST(Welding, SecondMeshDoesNotWeldAgainstTheFirst) {
    PackedObjDB big;
    for (int i = 0; i < 1000; ++i) big.AddVertexWelded(Point3{double(i), 0, 0}, Point3{}, 0, 0);
    PackedObjDB small;
    // A match against the first mesh would return 500 here, an index this mesh does not have. The
    // repeat two lines down returns 0, so welding within the second mesh works.
    EXPECT_EQ(small.AddVertexWelded(Point3{500, 0, 0}, Point3{}, 0, 0), 0);
    EXPECT_EQ(small.AddVertexWelded(Point3{999, 0, 0}, Point3{}, 0, 0), 1);
    EXPECT_EQ(small.AddVertexWelded(Point3{500, 0, 0}, Point3{}, 0, 0), 0);
    {
        PackedObjDB transient;
        transient.AddVertexWelded(Point3{1, 1, 1}, Point3{}, 0, 0);
    }
    // The destroyed mesh held this same vertex at index 0; the result must be the next index of
    // this mesh, 2.
    EXPECT_EQ(small.AddVertexWelded(Point3{1, 1, 1}, Point3{}, 0, 0), 2);
    small.ClearSources();
}

}  // namespace
