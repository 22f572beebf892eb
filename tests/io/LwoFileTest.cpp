#include "io/LwoFile.h"

#include "objects/ObjectP.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"

#include "io/MeshIoTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string U16(uint32_t v) { return std::string{char((v >> 8) & 0xFF), char(v & 0xFF)}; }
std::string U32(uint32_t v) { return U16(v >> 16) + U16(v & 0xFFFF); }
std::string F32(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    return U32(bits);
}
std::string Chunk(const char* id, const std::string& content) {
    return std::string(id, 4) + U32(uint32_t(content.size())) + content + (content.size() % 2 ? std::string(1, '\0') : "");
}
std::string Form(const char* type, const std::string& chunks) { return Chunk("FORM", std::string(type, 4) + chunks); }

using Read = iotest::ReadResult;

void ReadBytes(Read& r, const std::string& bytes) {
    iotest::ReadBytesWith(r, bytes, "in.lwo", [](const char* p, SceneMember& parent, PointerArray& c) { return read_lwo(p, parent, c, nullptr); });
}

/// Four points of a unit square in z = 0 (file axes).
std::string SquarePoints() {
    std::string p;
    const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : xy) p += F32(c[0]) + F32(c[1]) + F32(0);
    return Chunk("PNTS", p);
}

}  // namespace

// An "LWOB" file: polygons carry their surface number; each surface of "SRFS" makes one
// object.
TEST(LwoRead, OldFormSurfaces) {
    const std::string polygons = U16(3) + U16(0) + U16(1) + U16(2) + U16(1) + U16(3) + U16(0) + U16(2) + U16(3) + U16(2);
    const std::string file =
        Form("LWOB", Chunk("SRFS", std::string("Red\0Blue\0\0", 10)) + SquarePoints() + Chunk("POLS", polygons));
    Read r;
    ReadBytes(r, file);
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(r.created.Count(), 2);
    EXPECT_EQ(static_cast<ObjectP*>(r.created[0])->MeshForMode(1)->FaceCount(), 1);
}

// Texture coordinates count whether the map comes before or after the polygons.
TEST(LwoRead, MapAfterPolygons) {
    std::string vmap = std::string("TXUV") + U16(2) + std::string("uv\0\0", 4);
    const float uv[4][2] = {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}};
    for (uint32_t i = 0; i < 4; ++i) vmap += U16(i) + F32(uv[i][0]) + F32(uv[i][1]);
    const std::string pols = std::string("FACE") + U16(4) + U16(0) + U16(1) + U16(2) + U16(3);
    const std::string layer = U16(0) + U16(0) + F32(0) + F32(0) + F32(0) + std::string("L\0", 2) + U16(0xFFFF);
    const std::string file = Form("LWO2", Chunk("TAGS", std::string("S\0", 2)) + Chunk("LAYR", layer) + SquarePoints() +
                                              Chunk("POLS", pols) + Chunk("VMAP", vmap));
    Read r;
    ReadBytes(r, file);
    ASSERT_EQ(r.created.Count(), 1);
    const PackedObjDB* mesh = static_cast<ObjectP*>(r.created[0])->MeshForMode(1);
    float maxU = 0;
    for (const PackedVertex& v : mesh->vertices) maxU = std::max(maxU, v.u);
    EXPECT_FLOAT_EQ(maxU, 0.5f);
}

// A concave polygon comes in as triangles that cover it once, all turned its way: an
// L-shaped hexagon of area 3 listed from the corner next to its notch, which does not see
// the far corners (a fan from it gave four triangles over area 4, one turned over).
TEST(LwoRead, ConcavePolygonsCoverTheirAreaOnceAndKeepTheirSide) {
    // The L in its own (u, v): [0, 2] x [0, 2] without [1, 2] x [1, 2], listed counter-
    // clockwise from (2, 1).
    const double l[6][2] = {{2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}};
    struct Case {
        const char* name;
        Point3 u;  ///< the plane's axes in file space
        Point3 v;
        bool clockwise;
    };
    const Case cases[] = {
        {"in the plane z = 0", {1, 0, 0}, {0, 1, 0}, false},
        {"in the plane z = 0, listed clockwise", {1, 0, 0}, {0, 1, 0}, true},
        {"standing in the plane x = 0", {0, 0, 1}, {0, 1, 0}, false},
        {"tilted", {0.6, 0, 0.8}, {0, 1, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string points;
        std::vector<Point3> read;  // where the reader puts each corner: file z turns over
        for (const auto& uv : l) {
            const Point3 p = c.u * uv[0] + c.v * uv[1];
            points += F32(float(p.x)) + F32(float(p.y)) + F32(float(p.z));
            read.push_back({p.x, p.y, -p.z});
        }
        std::string pols = std::string("FACE") + U16(6);
        for (int k = 0; k < 6; ++k) pols += U16(uint32_t(c.clockwise ? 5 - k : k));
        if (c.clockwise) std::reverse(read.begin(), read.end());
        Point3 expected;  // the L's own side, by Newell's sums over its corners in order
        for (size_t k = 0; k < read.size(); ++k) expected = expected + Cross(read[k], read[(k + 1) % read.size()]);
        expected = expected * (1.0 / std::sqrt(Dot(expected, expected)));

        const std::string file =
            Form("LWO2", Chunk("TAGS", std::string("S\0", 2)) + Chunk("PNTS", points) + Chunk("POLS", pols));
        Read r;
        ReadBytes(r, file);
        EXPECT_EQ(r.result, 0);
        ASSERT_EQ(r.created.Count(), 1);
        const PackedObjDB& mesh = *static_cast<ObjectP*>(r.created[0])->MeshForMode(1);
        double covered = 0.0;
        Point3 side;
        for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
            IntArray corners{4};
            int32_t kind = 0, part = 0;
            mesh.GetFaceIndices(f, kind, part, corners);
            ASSERT_EQ(corners.Count(), 3);
            Point3 p[3];
            for (int k = 0; k < 3; ++k) {
                const PackedVertex& v = mesh.vertices[corners[k]];
                p[k] = {v.px, v.py, v.pz};
            }
            const Point3 cross = Cross(p[1] - p[0], p[2] - p[0]);
            covered += std::sqrt(Dot(cross, cross)) / 2;
            side = side + cross * 0.5;
            EXPECT_GE(Dot(cross, expected), -1e-6) << "triangle " << f << " turned over";
            // Its centre lies inside the L.
            const Point3 centre = (p[0] + p[1] + p[2]) * (1.0 / 3);
            const Point3 file{centre.x, centre.y, -centre.z};
            const double u = Dot(file, c.u), v = Dot(file, c.v);
            EXPECT_TRUE(u > 0 && u < 2 && v > 0 && v < 2 && !(u > 1 && v > 1))
                << "triangle " << f << " centred at (" << u << ", " << v << ")";
        }
        // Single-precision corners.
        EXPECT_NEAR(covered, 3.0, 1e-5);
        EXPECT_NEAR(Dot(side, expected), 3.0, 1e-5);
    }
}

// Chunk lengths beyond the file stop the read with an error.
TEST(LwoRead, BadLengths) {
    std::string file = Form("LWO2", Chunk("TAGS", std::string("S\0", 2)) + SquarePoints());
    std::string longer = file;
    longer[26] = char(0x7F);  // the PNTS length's top byte
    Read r;
    ReadBytes(r, longer);
    EXPECT_EQ(r.result, -1);
    Read missing;
    EXPECT_EQ(read_lwo("/nonexistent/in.lwo", *missing.scene.GetRoot(), missing.created, nullptr), -1);
}

// Index encoding, name padding and the smoothing angle in radians.
TEST(LwoWrite, FieldEncodings) {
    SceneX scene;
    auto* cube = new ObjectP(scene, "Cube", iotest::TwoPartCube());
    tolbtest::TempDir dir;
    const std::string path = dir.File("cube.lwo");
    PointerArray list;
    list.Append(cube);
    ASSERT_EQ(write_lwo(path.c_str(), list, 40.0f, false, 1), 0);
    const std::string bytes = tolbtest::ReadWholeFile(path);
    EXPECT_EQ(bytes.substr(0, 4), "FORM");
    EXPECT_EQ(bytes.substr(8, 4), "LWO2");
    EXPECT_EQ(uint32_t(uint8_t(bytes[4])) << 24 | uint32_t(uint8_t(bytes[5])) << 16 | uint32_t(uint8_t(bytes[6])) << 8 |
                  uint8_t(bytes[7]),
              bytes.size() - 8);
    // "Cube-Section 1" has 14 characters: its S0 takes 16 bytes in the layer chunk.
    EXPECT_NE(bytes.find(std::string("Cube-Section 1\0\0\xFF\xFF", 18)), std::string::npos);
    EXPECT_EQ(write_lwo("/nonexistent/dir/cube.lwo", PointerArray{}, 40.0f, false, 1), -1);
}

// The corner count of a polygon keeps ten bits: an n-gon of more corners is written as a
// fan of pieces and reads back with its whole surface.
TEST(LwoWrite, PolygonsBeyondTheCornerFieldAreSplit) {
    for (int corners : {1023, 1024, 1500, 2046, 3000}) {
        SCOPED_TRACE(corners);
        SceneX scene;
        PackedObjDB mesh;
        std::vector<int32_t> ring;
        for (int k = 0; k < corners; ++k) {
            const double angle = k * 6.283185307179586 / corners;
            ring.push_back(mesh.AddPackedVertex(Float3{float(std::cos(angle)), float(std::sin(angle)), 0}, Float2{},
                                                Float3{0, 0, 1}));
        }
        mesh.AddFaceDirect(0, 0, int32_t(ring.size()), ring.data(), -1);
        const double area = iotest::SurfaceArea(mesh);
        PointerArray list;
        list.Append(new ObjectP(scene, "Disc", mesh));
        tolbtest::TempDir dir;
        const std::string path = dir.File("disc.lwo");
        ASSERT_EQ(write_lwo(path.c_str(), list, 40.0f, false, 1), 0);

        SceneX target;
        PointerArray created;
        ASSERT_EQ(read_lwo(path.c_str(), *target.GetRoot(), created, nullptr), 0);
        const PackedObjDB read = iotest::MergedMesh(created);
        EXPECT_NEAR(iotest::SurfaceArea(read), area, 1e-4);
        EXPECT_EQ(iotest::TriangleCount(read), corners - 2);
    }
}
