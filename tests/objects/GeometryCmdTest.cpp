/*
 * Checks that GeometryCmd writes a mesh as text lines and reads such text back, and that malformed
 * text leaves the mesh sound. WriteMesh and ReadMesh wrap the two directions and run the command
 * over an in-memory stream; AddVertex and AddElement build meshes without going through the text.
 * Round trips compare elements through their vertex values, because the writer numbers vertices
 * anew in order of first use. The other tests compare hand-written text or feed single lines and
 * damaged blocks to the reader, which goes on after a failed line.
 */
#include "objects/GeometryCmd.h"

#include "mesh/GeometryInterface.h"
#include "mesh/PackedObjDB.h"
#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Lines indented below the null root, "#" comments skipped (the mesh text has them).
constexpr tolbtest::TextStreamOptions kMeshText{tolbtest::Indent::BelowRoot, true, false};

std::string WriteMesh(PackedObjDB& mesh) {
    tolbtest::TextStream stream({}, kMeshText);
    GeometryCmd cmd(&mesh);
    EXPECT_EQ(cmd.WriteBlock(stream), 0);
    return stream.output;
}

struct ReadOutcome {
    int failures = 0;         // commands that answered -1
    bool closed = false;      // "end GeometryCmd" popped the command
};

// Reads a block body into the mesh the way the scene reader does: the block's "begin"
// line has been taken by the owner; every line goes to the command until it is popped.
// Failed lines are counted and reading goes on, as the scene reader recovers.
ReadOutcome ReadMesh(PackedObjDB& mesh, const std::string& text) {
    std::string body = text;
    const std::string head = "begin GeometryCmd";
    const size_t at = body.find(head);
    if (at != std::string::npos) body.erase(0, at + head.size());
    tolbtest::TextStream stream(body, kMeshText);
    GeometryCmd cmd(&mesh);
    const int depth = stream.StackDepth();
    stream.PushObject(&cmd);
    ReadOutcome outcome;
    // The guard ends the loop if the reader should stop making progress on damaged text; the other
    // two conditions are the normal ends, input used up and block closed.
    for (int guard = 0; guard < 100000 && stream.HasInput() && stream.StackDepth() > depth; ++guard) {
        const int result = stream.ProcessNextCommand();
        if (result == kCommandFailed) ++outcome.failures;
    }
    outcome.closed = stream.StackDepth() == depth;
    return outcome;
}

PackedVertex Vertex(float x, float y, float z, float u, float v, float nx, float ny, float nz) {
    return PackedVertex{u, v, nx, ny, nz, x, y, z};
}

void AddVertex(PackedObjDB& mesh, const PackedVertex& v) {
    mesh.AddPackedVertex(Float3{v.px, v.py, v.pz}, Float2{v.u, v.v}, Float3{v.nx, v.ny, v.nz});
}

struct ElementSpec {
    int32_t kind;
    int32_t part;
    int32_t part2;
    uint8_t cutFace;
    uint8_t cutFlag2;
    std::vector<int32_t> corners;
};

// AddPolygonDirect makes a polygon, so the kind is set afterwards, which is how lines and points
// get into the test meshes. part2 ends up in basePart, and the two cut fields in sliceFlag and
// sliceFlag2. A failed add stops this helper before it writes to a missing face.
void AddElement(PackedObjDB& mesh, const ElementSpec& e) {
    const int32_t index =
        mesh.AddPolygonDirect(int32_t(e.corners.size()), e.corners.data(), e.part, e.part2, -1);
    ASSERT_GE(index, 0);
    mesh.faces[index].kind = uint16_t(e.kind);
    mesh.faces[index].sliceFlag = e.cutFace;
    mesh.faces[index].sliceFlag2 = e.cutFlag2;
}

// Two meshes are equal when their elements agree in kind, parts, flags and, corner by
// corner, in the packed vertex values (vertex numbering may differ).
void ExpectSameElements(const PackedObjDB& expected, const PackedObjDB& actual) {
    ASSERT_EQ(actual.faces.Count(), expected.faces.Count());
    for (int32_t f = 0; f < expected.faces.Count(); ++f) {
        SCOPED_TRACE("element " + std::to_string(f));
        const PackedFace& a = expected.faces[f];
        const PackedFace& b = actual.faces[f];
        EXPECT_EQ(b.kind, a.kind);
        ASSERT_EQ(b.count, a.count);
        EXPECT_EQ(b.part, a.part);
        EXPECT_EQ(b.basePart, a.basePart);
        EXPECT_EQ(b.sliceFlag, a.sliceFlag);
        EXPECT_EQ(b.sliceFlag2, a.sliceFlag2);
        EXPECT_EQ(b.extra, -1);
        for (int32_t k = 0; k < a.count; ++k) {
            const PackedVertex& va = expected.vertices[expected.indices[a.first + k]];
            const PackedVertex& vb = actual.vertices[actual.indices[b.first + k]];
            // The comparison is by bytes, so 0 and -0 differ and the text has to bring back each
            // float exactly.
            EXPECT_EQ(std::memcmp(&va, &vb, sizeof va), 0) << "corner " << k;
        }
    }
}

// Values with at most six decimals survive the text exactly.
PackedObjDB MixedMesh() {
    // The fractions are multiples of 1/8, which both float and six decimals hold exactly. The
    // elements cover several written forms: three, four and five polygon corners, a line, a point,
    // and two whose parts differ and need the full form. Vertex 4 is used by nothing, to show that
    // the writer drops it.
    PackedObjDB mesh;
    AddVertex(mesh, Vertex(0, 0, 0, 0, 0, 0, 0, 1));           // 0
    AddVertex(mesh, Vertex(1, 0, 0, 1, 0, 0, 0, 1));           // 1
    AddVertex(mesh, Vertex(1, 1, 0, 1, 1, 0, 0, 1));           // 2
    AddVertex(mesh, Vertex(0, 1, 0, 0, 1, 0, 0, 1));           // 3
    AddVertex(mesh, Vertex(9, 9, 9, 0.5f, 0.5f, 1, 0, 0));     // 4, used by nothing
    AddVertex(mesh, Vertex(-1.5f, 2.25f, 0.125f, 0.25f, 0.75f, 0, 1, 0));  // 5
    AddVertex(mesh, Vertex(2, -3, 4, 0, 0, 0, -1, 0));         // 6
    AddElement(mesh, {kMeshPolygon, 0, 0, 0, 0, {0, 1, 2}});
    AddElement(mesh, {kMeshPolygon, 1, 1, 0, 0, {0, 1, 2, 3}});
    AddElement(mesh, {kMeshPolygon, -1, -1, 0, 0, {0, 1, 2, 3, 5}});
    AddElement(mesh, {kMeshLine, 2, 2, 0, 0, {5, 6, 0}});
    AddElement(mesh, {kMeshPoint, 3, 3, 0, 0, {6}});
    AddElement(mesh, {kMeshPolygon, 4, 7, 1, 1, {3, 2, 5}});   // a cut face of two loops
    AddElement(mesh, {kMeshLine, 5, 6, 1, 0, {6, 5}});
    return mesh;
}

TEST(GeometryCmd, MixedMeshRoundTripKeepsEveryElementAndRewritesIdentically) {
    // Worked example of the renumbering: corners first appear in the order 0, 1, 2, 3, 5, 6, so
    // vertex 5 becomes 4 and 6 becomes 5. The line element on 5, 6, 0 with part 2 is therefore
    // written as pln 3 2 4 5 0, count first, then part, then corners. In the full form both parts
    // and both flags come before the corners, as in Pf3 4 7 1 1 3 2 4.
    PackedObjDB mesh = MixedMesh();
    const std::string first = WriteMesh(mesh);
    // Hand-written: vertices in order of first use (4 is dropped), polygons in the plain
    // forms, lines and points with their counts, parts or flags that differ in full forms.
    const std::string expected =
        "begin GeometryCmd\n"
        " pv 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 1.000000\n"
        " pv 1.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000\n"
        " pv 1.000000 1.000000 0.000000 1.000000 1.000000 0.000000 0.000000 1.000000\n"
        " pv 0.000000 1.000000 0.000000 0.000000 1.000000 0.000000 0.000000 1.000000\n"
        " pv -1.500000 2.250000 0.125000 0.250000 0.750000 0.000000 1.000000 0.000000\n"
        " pv 2.000000 -3.000000 4.000000 0.000000 0.000000 0.000000 -1.000000 0.000000\n"
        " # 6 packed vertices\n"
        " pf3 0 0 1 2\n"
        " pf4 1 0 1 2 3\n"
        " pfn 5 -1 0 1 2 3 4\n"
        " pln 3 2 4 5 0\n"
        " ppn 1 3 5\n"
        " Pf3 4 7 1 1 3 2 4\n"
        " Pln 2 5 6 1 0 5 4\n"
        " # 7 elements\n"
        "end GeometryCmd\n";
    EXPECT_EQ(first, expected);

    PackedObjDB read;
    const ReadOutcome outcome = ReadMesh(read, first);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(read.vertices.Count(), 6);
    ExpectSameElements(mesh, read);

    EXPECT_EQ(WriteMesh(read), first);
}

// Values that six decimals do not hold exactly change once, on the first write; from
// then on the text is stable: the float read back prints as the same six decimals.
TEST(GeometryCmd, RewriteOfArbitraryFloatsIsByteIdentical) {
    PackedObjDB mesh;
    uint32_t state = 12345;
    auto next = [&state]() {
        // The top 24 bits fit a float exactly, so unit lies in [0, 1) and the result within half
        // of the chosen scale. Unsigned overflow wraps around, which the sequence relies on.
        state = state * 1664525u + 1013904223u;  // a fixed linear congruential sequence
        const float unit = float(state >> 8) / float(1 << 24);
        const float scales[] = {1e-7f, 0.1f, 3.0f, 1000.0f, 1e6f};
        return (unit - 0.5f) * scales[(state >> 4) % 5];
    };
    std::vector<int32_t> corners;
    for (int32_t i = 0; i < 300; ++i) {
        // C++ does not fix the order in which these eight calls run, so which value lands in which
        // field may vary between compilers. The test does not mind, as it compares the text only
        // with its own rewrite.
        AddVertex(mesh, Vertex(next(), next(), next(), next(), next(), next(), next(), next()));
        corners.push_back(i);
    }
    AddElement(mesh, {kMeshPolygon, 1, 1, 0, 0, corners});
    const std::string first = WriteMesh(mesh);
    PackedObjDB once;
    ASSERT_EQ(ReadMesh(once, first).failures, 0);
    const std::string second = WriteMesh(once);
    EXPECT_EQ(second, first);
}

// Indices in a block count from that block's first vertex. The text has six pv lines, so a corner
// written as 2 means vertex 2 after the first read and 2 + 6 = 8 after the second.
TEST(GeometryCmd, ASecondBlockNumbersItsOwnVertices) {
    PackedObjDB source = MixedMesh();
    const std::string text = WriteMesh(source);
    PackedObjDB mesh;
    ASSERT_EQ(ReadMesh(mesh, text).failures, 0);
    ASSERT_EQ(ReadMesh(mesh, text).failures, 0);
    ASSERT_EQ(mesh.faces.Count(), 2 * source.faces.Count());
    ASSERT_EQ(mesh.vertices.Count(), 12);
    for (int32_t f = 0; f < source.faces.Count(); ++f) {
        SCOPED_TRACE(f);
        const PackedFace& first = mesh.faces[f];
        const PackedFace& second = mesh.faces[f + source.faces.Count()];
        ASSERT_EQ(first.count, second.count);
        for (int32_t k = 0; k < first.count; ++k) {
            EXPECT_EQ(mesh.indices[second.first + k], mesh.indices[first.first + k] + 6);
        }
    }
}

struct WriteCase {
    const char* name;
    std::vector<PackedVertex> vertices;
    std::vector<ElementSpec> elements;
    const char* body;  // the lines between "begin" and "end", without indentation
};

const PackedVertex kV0 = Vertex(0, 0, 0, 0, 0, 0, 0, 0);
const PackedVertex kV1 = Vertex(1, 0, 0, 0, 0, 0, 0, 0);
const PackedVertex kV2 = Vertex(2, 0, 0, 0, 0, 0, 0, 0);

// In the second row vertex 5 has x = 1, vertex 2 has x = 2 and vertex 9 has x = 9, so the pv lines
// come out in the order 1, 2, 9 and the corners become 0 1 2. In the last row NaN and infinity are
// written as 0, which matters because the reader refuses values that are not finite.
const WriteCase kWriteCases[] = {
    {"empty mesh", {}, {}, "# 0 packed vertices\n# 0 elements\n"},
    {"triangle on vertices 5, 2, 9 keeps only those, in that order",
     {kV0, kV0, kV2, kV0, kV0, kV1, kV0, kV0, kV0, Vertex(9, 0, 0, 0, 0, 0, 0, 0)},
     {{kMeshPolygon, 6, 6, 0, 0, {5, 2, 9}}},
     "pv 1.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n"
     "pv 2.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n"
     "pv 9.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n"
     "# 3 packed vertices\npf3 6 0 1 2\n# 1 elements\n"},
    {"a tiny coordinate prints as zero, a NaN is stored as zero",
     {Vertex(1e-7f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(), 0, 0, 0, 0,
             0)},
     {{kMeshPoint, -1, -1, 0, 0, {0}}},
     "pv 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n"
     "# 1 packed vertices\nppn 1 -1 0\n# 1 elements\n"},
};

TEST(GeometryCmd, WritesHandComputedText) {
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        PackedObjDB mesh;
        for (const PackedVertex& v : c.vertices) AddVertex(mesh, v);
        for (const ElementSpec& e : c.elements) AddElement(mesh, e);
        std::string expected = "begin GeometryCmd\n";
        // Puts one space in front of each body line, as the writer indents inside the block. Every
        // line of a body has to end in a newline, or strchr finds nothing and the pointer
        // arithmetic breaks.
        for (const char* p = c.body; *p != '\0';) {
            const char* eol = std::strchr(p, '\n');
            expected += " " + std::string(p, size_t(eol - p + 1));
            p = eol + 1;
        }
        expected += "end GeometryCmd\n";
        EXPECT_EQ(WriteMesh(mesh), expected);
    }
}

TEST(GeometryCmd, ElementLongerThanTheLineBufferRoundTrips) {
    // 20,000 corners of up to five digits do not fit one 50,000-character line.
    constexpr int32_t kCorners = 20000;
    PackedObjDB mesh;
    std::vector<int32_t> corners;
    // The corners are listed backwards, so vertex 19999 is used first and becomes 0. The written
    // numbers run from 0 to 19999; their digits come to 88,890 and the blanks to about 20,000,
    // some 109,000 characters and more than twice the line buffer.
    for (int32_t i = 0; i < kCorners; ++i) {
        AddVertex(mesh, Vertex(float(i), float(i % 7), 0, 0, 0, 0, 0, 1));
        corners.push_back(kCorners - 1 - i);
    }
    AddElement(mesh, {kMeshLine, 2, 2, 0, 0, corners});
    const std::string text = WriteMesh(mesh);
    PackedObjDB read;
    const ReadOutcome outcome = ReadMesh(read, text);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(outcome.closed);
    ExpectSameElements(mesh, read);
    EXPECT_EQ(WriteMesh(read), text);
}

TEST(GeometryCmd, FullPolygonFormReadsBothPartsAndFlags) {
    PackedObjDB mesh;
    const ReadOutcome outcome = ReadMesh(mesh,
                                         "pv 0 0 0 0 0 0 0 1\n"
                                         "pv 1 0 0 0 0 0 0 1\n"
                                         "pv 0 1 0 0 0 0 0 1\n"
                                         "Pf3 2 5 on 0 2 1 0\n"
                                         "end GeometryCmd\n");
    EXPECT_EQ(outcome.failures, 0);
    ASSERT_EQ(mesh.faces.Count(), 1);
    const PackedFace& face = mesh.faces[0];
    EXPECT_EQ(face.kind, kMeshPolygon);
    EXPECT_EQ(face.part, 2);
    EXPECT_EQ(face.basePart, 5);
    EXPECT_EQ(face.sliceFlag, 1);
    EXPECT_EQ(face.sliceFlag2, 0);
    EXPECT_EQ(face.extra, -1);
    ASSERT_EQ(face.count, 3);
    EXPECT_EQ(mesh.indices[face.first], 2);
    EXPECT_EQ(mesh.indices[face.first + 2], 0);
}

// v, vt and vn lines fill source lists, and a corner written as v/t/n picks one entry from each;
// an empty place means none. The number of corners is part of the word in f3 and l2 and a separate
// number in fn; p takes one corner. The third texture number, 7, is not among the values a packed
// vertex keeps, which are u and v.
TEST(GeometryCmd, UnpackedFormPacksCornersThroughTheMesh) {
    PackedObjDB mesh;
    const ReadOutcome outcome = ReadMesh(mesh,
                                         "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\n"
                                         "vt 0.5 0.25 7\nvn 0 0 1\n"
                                         "f3 1 0/0/0 1/0/0 2/0/0\n"
                                         "l2 2 0// 3//\n"
                                         "p 4 3//\n"
                                         "fn 3 6 0//0 1//0 3//0\n"
                                         "end GeometryCmd\n");
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(outcome.closed);
    ASSERT_EQ(mesh.FaceCount(), 4);
    const int32_t expectedKinds[] = {kMeshPolygon, kMeshLine, kMeshPoint, kMeshPolygon};
    const int32_t expectedParts[] = {1, 2, 4, 6};
    const int32_t expectedCounts[] = {3, 2, 1, 3};
    for (int32_t f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(mesh.faces[f].kind, expectedKinds[f]);
        EXPECT_EQ(mesh.faces[f].part, expectedParts[f]);
        EXPECT_EQ(mesh.faces[f].count, expectedCounts[f]);
    }
    // The point element sits on source vertex 3 = (5, 5, 5).
    const PackedVertex& point = mesh.vertices[mesh.indices[mesh.faces[2].first]];
    EXPECT_EQ(point.px, 5.0f);
    // The triangle's corners carry texture coordinate 0 and normal 0.
    const PackedVertex& corner = mesh.vertices[mesh.indices[mesh.faces[0].first + 1]];
    EXPECT_EQ(corner.px, 1.0f);
    EXPECT_EQ(corner.u, 0.5f);
    EXPECT_EQ(corner.v, 0.25f);
    EXPECT_EQ(corner.nz, 1.0f);
}

struct BadCase {
    const char* name;
    const char* line;
};

// Each line follows three good packed vertices and three source positions with one
// texture coordinate and one normal; none may add anything.
const BadCase kBadLines[] = {
    {"packed index past the vertices", "pf3 0 0 1 3"},
    {"negative packed index", "pf3 0 -1 0 1"},
    {"packed index beyond 32 bits", "pf3 0 0 1 99999999999999999999"},
    {"packed index that is a word", "pf3 0 0 1 pv"},
    {"huge corner count", "pfn 2000000000 0 0 1 2"},
    {"negative corner count", "pfn -5 0 0 1 2"},
    {"corner count past 16 bits", "Pfn 70000 0 0 0 0 0 1 2"},
    {"part past 16 bits", "pf3 70000 0 1 2"},
    {"line index past the vertices", "pln 2 0 0 8"},
    {"point count huge", "ppn 1000000 0 0"},
    {"NaN position", "pv nan 0 0 0 0 0 0 1"},
    {"infinite normal", "pv 0 0 0 0 0 0 0 inf"},
    {"value beyond float range", "pv 1e300 0 0 0 0 0 0 1"},
    {"non-numeric value", "pv 0 0 zero 0 0 0 0 1"},
    {"NaN source position", "v 0 nan 0"},
    {"texture coordinate of two numbers", "vt 0.5 0.5 f3 0 0// 1// 2//"},
    {"corner without a slash", "f3 0 0 1// 2//"},
    {"texture index without second slash", "f3 0 0/0 1/0/ 2/0/"},
    {"source vertex past the list", "f3 0 0// 1// 9//"},
    {"texture index past the list", "f3 0 0/4/ 1/4/ 2/4/"},
    {"normal index past the list", "f3 0 0//2 1//2 2//2"},
    {"huge unpacked count", "fn 2147483647 0 0// 1// 2//"},
    {"element cut short by the end of input", "pf3 0 0 1"},
};

// A first read loads good vertices and sources, then a second one gets the bad line alone. The
// sizes noted in between must not change and no element may appear, so a line must not add
// anything before it has proved good. The number of failures is left open, as ReadMesh goes on
// after a failure while there is input.
TEST(GeometryCmd, BadLinesFailWithoutTouchingTheMesh) {
    for (const BadCase& c : kBadLines) {
        SCOPED_TRACE(c.name);
        PackedObjDB mesh;
        const std::string prefix =
            "pv 0 0 0 0 0 0 0 1\npv 1 0 0 0 0 0 0 1\npv 0 1 0 0 0 0 0 1\n"
            "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0 0\nvn 0 0 1\n";
        ASSERT_EQ(ReadMesh(mesh, prefix).failures, 0);
        const int32_t vertices = mesh.VertexCount();
        const int32_t sources = mesh.SourceVertexCount();
        const ReadOutcome outcome = ReadMesh(mesh, std::string(c.line) + "\n");
        EXPECT_GE(outcome.failures, 1);
        EXPECT_EQ(mesh.FaceCount(), 0);
        EXPECT_EQ(mesh.VertexCount(), vertices);
        EXPECT_EQ(mesh.SourceVertexCount(), sources);
    }
}

// Corners of one element may differ in shape: 1//0 has no texture index and 2/0/ no normal index.
// The missing values must come out as 0 and not be taken from the corner before.
TEST(GeometryCmd, MixedCornerShapesAreCompletedWithNone) {
    PackedObjDB mesh;
    const ReadOutcome outcome = ReadMesh(mesh,
                                         "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.25 0\nvn 0 0 1\n"
                                         "f3 3 0/0/0 1//0 2/0/\n");
    EXPECT_EQ(outcome.failures, 0);
    ASSERT_EQ(mesh.FaceCount(), 1);
    ASSERT_EQ(mesh.faces[0].count, 3);
    EXPECT_EQ(mesh.faces[0].part, 3);
    const int32_t* corners = mesh.indices.Data() + mesh.faces[0].first;
    // Corner 1 names no texture coordinate, corner 2 no normal: those values are zero.
    EXPECT_EQ(mesh.vertices[corners[0]].u, 0.5f);
    EXPECT_EQ(mesh.vertices[corners[1]].u, 0.0f);
    EXPECT_EQ(mesh.vertices[corners[1]].nz, 1.0f);
    EXPECT_EQ(mesh.vertices[corners[2]].u, 0.5f);
    EXPECT_EQ(mesh.vertices[corners[2]].nz, 0.0f);
    EXPECT_EQ(mesh.vertices[corners[2]].py, 1.0f);
}

TEST(GeometryCmd, ReadingGoesOnAfterABadElement) {
    PackedObjDB mesh;
    const ReadOutcome outcome = ReadMesh(mesh,
                                         "pv 0 0 0 0 0 0 0 1\npv 1 0 0 0 0 0 0 1\npv 0 1 0 0 0 0 0 1\n"
                                         "pf3 0 0 7 2\n"
                                         "pf3 1 0 1 2\n"
                                         "end GeometryCmd\n");
    // Exactly one failure means that the 2 left over after the bad index 7 did not count as a
    // failed command of its own.
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_TRUE(outcome.closed);
    ASSERT_EQ(mesh.FaceCount(), 1);
    EXPECT_EQ(mesh.faces[0].part, 1);
}

// An end line closes the block only if it names this command's class; a wrong name counts as a
// failure and the block waits for the right one. In the first read the input runs out before that,
// so it stays open.
TEST(GeometryCmd, EndNamingAnotherClassKeepsTheBlockOpen) {
    PackedObjDB mesh;
    ReadOutcome outcome = ReadMesh(mesh, "end ObjectP\n");
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_FALSE(outcome.closed);
    outcome = ReadMesh(mesh, "end ObjectP\nend GeometryCmd\n");
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_TRUE(outcome.closed);
}

// Every prefix of a valid block, and the block with one byte changed, reads without a
// crash (ASan/UBSan watch the reads) and never leaves an element on a missing vertex.
TEST(GeometryCmd, TruncatedAndFlippedTextNeverBreaksTheMesh) {
    PackedObjDB source = MixedMesh();
    const std::string text = WriteMesh(source);
    // The outcome of the read is ignored, because a damaged text may still be valid. What must
    // hold in every case is that each face's index range ends inside indices and each index names
    // an existing vertex.
    auto check = [](const std::string& variant) {
        PackedObjDB mesh;
        ReadMesh(mesh, variant);
        for (const PackedFace& face : mesh.faces) {
            ASSERT_LE(int64_t(face.first) + face.count, mesh.indices.Count());
            for (int32_t k = 0; k < face.count; ++k) {
                ASSERT_GE(mesh.indices[face.first + k], 0);
                ASSERT_LT(mesh.indices[face.first + k], mesh.VertexCount());
            }
        }
    };
    for (size_t length = 0; length < text.size(); length += 3) check(text.substr(0, length));
    const char replacements[] = {'9', '-', ' ', 'x', '/', '#'};
    for (size_t at = 0; at < text.size(); at += 5) {
        std::string flipped = text;
        // Positions go up in steps of 5 and there are six replacements, so the remainder runs
        // through all of them in turn. A change within the first 17 characters spoils the begin
        // line, which ReadMesh then no longer finds and hands to the command with the rest.
        flipped[at] = replacements[at % sizeof replacements];
        check(flipped);
    }
}

} // namespace
