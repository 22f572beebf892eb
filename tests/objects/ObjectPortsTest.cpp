/*
 * Pulls an object's per-level output ports and checks what they return and when they recompute.
 * The tests write vertices and faces straight into the built mesh of a level, and the dynamics
 * step turns that into the final mesh from which bounds, display geometry, gradients and
 * world-space arrays are derived. Pulls are lazy, so a mesh edit made after a pull has to be
 * announced with Changed() before the next one. Port stamps show whether a pull recomputed: an
 * equal stamp means the held value was reused, a greater one that it was computed again.
 */
#include "objects/Object.h"

#include "scene/SceneX.h"
#include "mesh/KdTree.h"

#include "ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using objecttest::AddPolygon;
using objecttest::AddVertex;
using objecttest::MeshObject;

namespace {

constexpr int kPreview = DAGNode::kModePreview;
constexpr int kRender = DAGNode::kModeRender;
// Used as the level with no mesh behind it; pulls for it are expected to give null.
constexpr int kPreview2D = DAGNode::kModePreview2D;

using Vertex = std::array<float, 5>;  // x, y, z, u, v

// Faces are passed on with their indices untouched, so they count from the mesh's first vertex and
// the mesh should be empty beforehand. One part number serves all faces of a call;
// PartOutlineEdges needs one per face and therefore adds its faces itself.
void Fill(PackedObjDB& mesh, const std::vector<Vertex>& vertices, const std::vector<std::vector<int32_t>>& faces,
          int32_t part = 0) {
    for (const Vertex& v : vertices) AddVertex(mesh, v[0], v[1], v[2], v[3], v[4]);
    for (const auto& face : faces) mesh.AddFaceDirect(0, part, int32_t(face.size()), face.data(), -1);
}

struct Fixture {
    // Must stay declared before the object, which takes a reference to it: members are constructed
    // in this order and destroyed in reverse, so the scene outlives the object.
    SceneX scene;
    MeshObject object{scene, "Thing"};

    PackedObjDB& Built(int mode) { return object.Built(mode).mesh; }
    // Announces a direct write into the built mesh, so that the ports depending on this level
    // recompute on their next pull.
    void Changed(int mode) { object.Built(mode).Changed(); }
};

TEST(ObjectPorts, BoundsOfTheFinalMesh) {
    struct Case {
        const char* name;
        std::vector<Vertex> vertices;
        // Initialised as minX, maxX, minY, maxY, minZ, maxZ. In the case "spread" the x values 1,
        // -4 and 2 give -4, 2, the y values -2, 5 and 0 give -2, 5, and the z values 3, 0.5 and -6
        // give -6, 3.
        BoundingBox expected;
    };
    const Case kCases[] = {
        {"no vertices: the zero box", {}, BoundingBox::Zero()},
        {"one vertex", {{1, 2, 3, 0, 0}}, {1, 1, 2, 2, 3, 3}},
        {"spread", {{1, -2, 3, 0, 0}, {-4, 5, 0.5f, 0, 0}, {2, 0, -6, 0, 0}}, {-4, 2, -2, 5, -6, 3}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Fill(f.Built(kPreview), c.vertices, {});
        f.Changed(kPreview);
        BoundingBox* box = f.object.PortBoundsForMode(kPreview);
        // A mesh without vertices still has a value, the zero box; null is what an unbound level
        // gives.
        ASSERT_NE(box, nullptr);
        // Exact comparison works because the coordinates are small integers or 0.5, which float
        // and double both hold exactly.
        EXPECT_EQ(box->minX, c.expected.minX);
        EXPECT_EQ(box->maxX, c.expected.maxX);
        EXPECT_EQ(box->minY, c.expected.minY);
        EXPECT_EQ(box->maxY, c.expected.maxY);
        EXPECT_EQ(box->minZ, c.expected.minZ);
        EXPECT_EQ(box->maxZ, c.expected.maxZ);
    }
}

TEST(ObjectPorts, UnboundLevelGivesNoValues) {
    Fixture f;
    EXPECT_EQ(f.object.PortBoundsForMode(kPreview2D), nullptr);
    // The port object exists for an unbound level too and can be inspected after the failed pull;
    // its box reads as empty.
    EXPECT_TRUE(f.object.BoundsPortFor(kPreview2D).box.IsEmpty());
    EXPECT_EQ(f.object.DisplayGeometryForMode(kPreview2D), nullptr);
    EXPECT_EQ(f.object.GradientsForMode(kPreview2D), nullptr);
    EXPECT_EQ(f.object.WorldVertexPortFor(kPreview2D).Get(), nullptr);
    EXPECT_EQ(f.object.WorldNormalPortFor(kPreview2D).Get(), nullptr);
}

TEST(ObjectPorts, BoundsDropTheRayTreeAndItsCaches) {
    Fixture f;
    Fill(f.Built(kPreview), {{1, 1, 1, 0, 0}}, {});
    Fill(f.Built(kRender), {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}}, {{0, 1, 2}});
    // Brings the Render mesh up to date before its caches are filled and its stamp is taken, so
    // that a later change of either can only come from the bounds pull.
    PackedObjDB* render = f.object.MeshForMode(kRender);
    ASSERT_NE(render, nullptr);
    // The contents of these caches don't matter; they only have to be non-empty for their removal
    // to show.
    render->worldVertices.Resize(3);
    render->worldVertexValid.Resize(3);
    render->faces[0].triangleList.Resize(1);
    f.object.FaceBoxes().Resize(1);
    f.object.SetRayTree(std::make_unique<KdTree>());
    uint32_t renderStamp = f.object.renderDyn.Stamp();
    // The first pull of the Preview bounds, so it does compute. Although it concerns Preview, it
    // also empties the caches held on the Render mesh, along with the object's ray tree and face
    // boxes.
    ASSERT_NE(f.object.PortBoundsForMode(kPreview), nullptr);
    EXPECT_EQ(f.object.RayTree(), nullptr);
    EXPECT_EQ(f.object.FaceBoxes().Count(), 0);
    EXPECT_EQ(render->worldVertices.Count(), 0);
    EXPECT_EQ(render->worldVertexValid.Count(), 0);
    EXPECT_EQ(render->faces[0].triangleList.Count(), 0);
    // The Render mesh was not recomputed on the way.
    EXPECT_EQ(f.object.renderDyn.Stamp(), renderStamp);
    // Only derived data is dropped; the vertices themselves stay.
    EXPECT_EQ(render->VertexCount(), 3);
}

// A change of one level's mesh recomputes that level's ports on their next pull, and no
// others; a second pull computes nothing.
TEST(ObjectPorts, ChangingOneLevelRecomputesOnlyItsPorts) {
    Fixture f;
    Fill(f.Built(kPreview), {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}}, {{0, 1, 2}});
    Fill(f.Built(kRender), {{0, 0, 0, 0, 0}, {2, 0, 0, 1, 0}, {0, 2, 0, 0, 1}}, {{0, 1, 2}});
    // Computes bounds and gradients of both levels once, so the stamps read below are a settled
    // baseline.
    for (int mode : {kPreview, kRender}) {
        ASSERT_NE(f.object.PortBoundsForMode(mode), nullptr);
        ASSERT_NE(f.object.GradientsForMode(mode), nullptr);
    }
    uint32_t previewBounds = f.object.BoundsPortFor(kPreview).Stamp();
    uint32_t renderBounds = f.object.BoundsPortFor(kRender).Stamp();
    uint32_t renderGradients = f.object.GradientsPortFor(kRender).Stamp();
    uint32_t renderDyn = f.object.renderDyn.Stamp();
    // Pulled twice without a change: nothing recomputes.
    f.object.PortBoundsForMode(kPreview);
    EXPECT_EQ(f.object.BoundsPortFor(kPreview).Stamp(), previewBounds);

    // Moves this vertex from x = 1 to x = 5, which makes it the new maxX.
    f.Built(kPreview).vertices[1].px = 5;
    f.Changed(kPreview);
    BoundingBox* box = f.object.PortBoundsForMode(kPreview);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->maxX, 5.0);
    EXPECT_GT(f.object.BoundsPortFor(kPreview).Stamp(), previewBounds);
    // The pull updates the mesh first and then computes the box from it, so the port's stamp is
    // later than that of its input.
    EXPECT_GT(f.object.BoundsPortFor(kPreview).Stamp(), f.object.previewDyn.Stamp());
    // The first pass would reveal a recompute caused by the Preview change, the second one caused
    // by the Render pulls themselves.
    for (int pass = 0; pass < 2; ++pass) {
        f.object.PortBoundsForMode(kRender);
        f.object.GradientsForMode(kRender);
        EXPECT_EQ(f.object.BoundsPortFor(kRender).Stamp(), renderBounds);
        EXPECT_EQ(f.object.GradientsPortFor(kRender).Stamp(), renderGradients);
        EXPECT_EQ(f.object.renderDyn.Stamp(), renderDyn);
    }
    // The Preview gradients were not pulled, so they were not computed yet ...
    EXPECT_FALSE(f.object.GradientsPortFor(kPreview).IsUpToDate());
    // ... and are once they are.
    ASSERT_NE(f.object.GradientsForMode(kPreview), nullptr);
    EXPECT_TRUE(f.object.GradientsPortFor(kPreview).IsUpToDate());
}

// Each case calls Differs on the receiver. Flag words have to match, and a value such as the light
// direction or the grid counts only if its flag is set.
TEST(ObjectPorts, DisplaySettingsComparison) {
    using S = Object::DisplayGeometrySettings;
    auto make = [](int32_t flags) {
        S s;
        s.flags = flags;
        return s;
    };
    struct Case {
        const char* name;
        S receiver;
        S argument;
        bool differs;
    };
    std::vector<Case> cases;
    cases.push_back({"equal, no flags", make(0), make(0), false});
    {
        S a = make(S::kDisplayEdges), b = make(S::kDisplayEdges);
        b.edgeParameters.Append(Float3{1, 2, 3});
        cases.push_back({"edge parameters are not compared", a, b, false});
    }
    cases.push_back({"flag words differ", make(S::kGrid), make(S::kGrid | S::kPartOutlines), true});
    // Both sides are identical, so the force bit alone makes them differ.
    cases.push_back({"receiver forces", make(S::kForce), make(S::kForce), true});
    {
        S a = make(S::kCartoon), b = make(S::kCartoon);
        b.lightDirection = Point3{0, 0, 1};
        cases.push_back({"cartoon: light direction", a, b, true});
    }
    {
        S a = make(S::kCartoon), b = make(S::kCartoon);
        b.matrix.m[3][0] = 100;  // translation only: the 3x3 parts agree
        cases.push_back({"cartoon: translation is not compared", a, b, false});
        // The case above holds its own copies, so b can be edited further. Its translation of 100
        // is still there, but the difference that counts is this entry of the 3x3 part.
        b.matrix.m[0][1] = 0.5;
        cases.push_back({"cartoon: rotation part", a, b, true});
    }
    {
        S a = make(0), b = make(0);
        b.gridParameters = Point3{1, 1, 1};
        b.lightDirection = Point3{0, 1, 0};
        cases.push_back({"values of unset bits are not compared", a, b, false});
        // The same values as in the case before, but with the grid bit set on both sides the grid
        // parameters now count.
        a.flags = b.flags = S::kGrid;
        cases.push_back({"grid parameters", a, b, true});
    }
    {
        S a = make(S::kBackToFront), b = make(S::kBackToFront);
        // The eye point has a tolerance, unlike the world matrix in the next test: 1e-7 off still
        // counts as equal, 1e-3 does not.
        b.eyePoint = Point3{0, 0, 1e-7};
        cases.push_back({"eye within 1e-6", a, b, false});
        b.eyePoint = Point3{0, 0, 1e-3};
        cases.push_back({"eye point", a, b, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.receiver.Differs(c.argument), c.differs);
    }
    // Settings of another type count as different, even with no flags set.
    EXPECT_TRUE(make(0).Differs(Object::WorldCoordinateSettings()));
}

TEST(ObjectPorts, OtherSettingsComparisons) {
    Object::WorldCoordinateSettings a, b;
    EXPECT_FALSE(a.Differs(b));
    b.hardShadingAngle = 1;
    EXPECT_TRUE(a.Differs(b));
    // Resets the shading angle, so the matrix entry below is the only difference.
    b = a;
    b.worldMatrix.m[3][2] = 1e-12;  // exact comparison
    EXPECT_TRUE(a.Differs(b));

    Object::ObjectDynSettings p, q;
    EXPECT_FALSE(p.Differs(q));
    q.restoreSource = true;  // not compared
    EXPECT_FALSE(p.Differs(q));
    int image = 0;
    // The int merely supplies a non-null address for the pointer; nothing here reads an image
    // through it.
    q.displacementImage = reinterpret_cast<const ImageSampler*>(&image);
    EXPECT_TRUE(p.Differs(q));
    EXPECT_TRUE(q.Differs(q));  // a displaced object recomputes at every SetSettings
}

TEST(ObjectPorts, DisplayRecordMeshToDraw) {
    using S = Object::DisplayGeometrySettings;
    Fixture f;
    Fill(f.Built(kPreview), {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}}, {{0, 1, 2}});
    S plain;
    DisplayRecord* record = f.object.DisplayGeometryForMode(kPreview, &plain);
    ASSERT_NE(record, nullptr);
    // With no flags the record points at the level's final mesh itself and its own displayMesh
    // stays empty.
    EXPECT_EQ(record->meshToDraw, f.object.MeshForMode(kPreview));
    EXPECT_EQ(record->displayMesh.FaceCount(), 0);

    S outlines;
    outlines.flags = S::kPartOutlines;
    record = f.object.DisplayGeometryForMode(kPreview, &outlines);
    ASSERT_NE(record, nullptr);
    // Part outlines make the record draw its own mesh, which here holds the same one face and
    // three vertices as the source.
    EXPECT_EQ(record->meshToDraw, &record->displayMesh);
    EXPECT_EQ(record->displayMesh.FaceCount(), 1);
    EXPECT_EQ(record->displayMesh.VertexCount(), 3);
}

TEST(ObjectPorts, ForcedDisplayRequestRecomputesOnce) {
    using S = Object::DisplayGeometrySettings;
    Fixture f;
    Fill(f.Built(kPreview), {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}}, {{0, 1, 2}});
    S request;
    request.flags = S::kPartOutlines;
    ASSERT_NE(f.object.DisplayGeometryForMode(kPreview, &request), nullptr);
    OutputPort& port = f.object.DisplayGeometryPortFor(kPreview);
    uint32_t first = port.Stamp();
    // An equal request reuses the held record, so the stamp stays.
    f.object.DisplayGeometryForMode(kPreview, &request);
    EXPECT_EQ(port.Stamp(), first);

    S forced = request;
    forced.flags |= S::kForce;
    f.object.DisplayGeometryForMode(kPreview, &forced);
    uint32_t second = port.Stamp();
    EXPECT_GT(second, first);
    auto* held = static_cast<S*>(port.CachedSettings());
    EXPECT_EQ(held->flags, S::kPartOutlines);  // the port's copy lost the force bit
    // The held copy now has the same flag word as the plain request, so nothing recomputes. Had
    // the force bit stayed in it, the flag words would differ and this pull would compute again.
    f.object.DisplayGeometryForMode(kPreview, &request);
    EXPECT_EQ(port.Stamp(), second);
}

TEST(ObjectPorts, PartOutlineEdges) {
    using S = Object::DisplayGeometrySettings;
    struct Face {
        int32_t part;
        std::vector<int32_t> corners;
    };
    using Edges = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        const char* name;
        std::vector<Face> faces;
        // The first case, traced: face 0,1,2 gives (2,0), (0,1), (1,2). Face 0,2,3 then gives
        // (3,0), (0,2), (2,3), where (0,2) cancels (2,0), leaving (0,1), (1,2), (3,0), (2,3).
        std::vector<Edges> expected;  // per part
    };
    // Unit square 0 (0,0), 1 (1,0), 2 (1,1), 3 (0,1). Edges run from the last corner to the
    // first, then along the face; an edge cancels the earliest opposite edge of its part.
    const Case kCases[] = {
        {"shared edge in opposite directions",
         {{0, {0, 1, 2}}, {0, {0, 2, 3}}},
         {{{0, 1}, {1, 2}, {3, 0}, {2, 3}}}},
        {"shared edge in the same direction stays twice",
         {{0, {0, 1, 2}}, {0, {3, 2, 0}}},
         {{{2, 0}, {0, 1}, {1, 2}, {0, 3}, {3, 2}, {2, 0}}}},
        {"parts apart; part 1 absent; no part and bad parts left out",
         {{2, {0, 1, 2}}, {0, {0, 2, 3}}, {-1, {1, 2, 3}}, {-5, {0, 1, 3}}},
         {{{3, 0}, {0, 2}, {2, 3}}, {}, {{2, 0}, {0, 1}, {1, 2}}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        PackedObjDB& mesh = f.Built(kPreview);
        Fill(mesh, {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {0, 1, 0, 0, 0}}, {});
        for (const Face& face : c.faces) mesh.AddFaceDirect(0, face.part, int32_t(face.corners.size()), face.corners.data(), -1);
        S request;
        request.flags = S::kPartOutlines;
        DisplayRecord* record = f.object.DisplayGeometryForMode(kPreview, &request);
        ASSERT_NE(record, nullptr);
        // The count is the highest part number plus one: parts 0 and 2 make three, with an empty
        // list for part 1. It is asserted because the loop indexes the expected lists by part.
        ASSERT_EQ(record->PartCount(), int32_t(c.expected.size()));
        for (int32_t part = 0; part < record->PartCount(); ++part) {
            SCOPED_TRACE(part);
            Edges got;
            for (const VertexPair& e : *record->PartEdges(part)) got.emplace_back(e.first, e.second);
            // Compares whole lists, so the order of the edges is checked as well as their
            // presence.
            EXPECT_EQ(got, c.expected[size_t(part)]);
        }
        // Outside the range the result is null, whereas an absent part inside it has a list that
        // is merely empty.
        EXPECT_EQ(record->PartEdges(-1), nullptr);
        EXPECT_EQ(record->PartEdges(record->PartCount()), nullptr);
    }
}

TEST(ObjectPorts, TextureGradients) {
    struct Case {
        const char* name;
        std::vector<Vertex> vertices;
        std::vector<std::vector<int32_t>> faces;
        std::vector<Float3> u;  // expected per texture coordinate
        // In the shared corner case v is 0 at all vertices, so its gradients have no length; they
        // are expected to stay zero rather than be divided by it.
        std::vector<Float3> v;
    };
    // One over the square root of two. The shared corner adds (1,0,0) and (0,1,0) to (1,1,0), and
    // normalising that gives r in x and y.
    const float r = 0.70710678f;
    const Case kCases[] = {
        // u = x / 2, v = y over a quad: gradients (1,0,0) and (0,1,0) after normalising.
        {"quad, u along x",
         {{0, 0, 0, 0, 0}, {2, 0, 0, 1, 0}, {2, 1, 0, 1, 1}, {0, 1, 0, 0, 1}},
         {{0, 1, 2, 3}},
         {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}},
         {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}},
        {"swapped mapping, u = y, v = x",
         {{0, 0, 0, 0, 0}, {3, 0, 0, 0, 3}, {0, 3, 0, 3, 0}},
         {{0, 1, 2}},
         {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}},
         {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
        {"degenerate face adds nothing",
         {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {2, 0, 0, 0, 1}},
         {{0, 1, 2}},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        // Corner 0 belongs to a triangle with u = x and one with u = y: the normalised sum.
        {"shared corner",
         {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 0}, {-1, 0, 0, 0, 0}, {0, -1, 0, -1, 0}},
         {{0, 1, 2}, {0, 3, 4}},
         {{r, r, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Fill(f.Built(kPreview), c.vertices, c.faces);
        Object::Gradients* g = f.object.GradientsForMode(kPreview);
        ASSERT_NE(g, nullptr);
        // There is one gradient per vertex, and the loop below indexes by that count, so a
        // mismatch has to end the test here.
        ASSERT_EQ(g->u.Count(), int32_t(c.u.size()));
        ASSERT_EQ(g->v.Count(), int32_t(c.v.size()));
        // Tolerance: the gradients are stored as floats.
        for (size_t i = 0; i < c.u.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(g->u[int32_t(i)].x, c.u[i].x, 1e-6);
            EXPECT_NEAR(g->u[int32_t(i)].y, c.u[i].y, 1e-6);
            EXPECT_NEAR(g->u[int32_t(i)].z, c.u[i].z, 1e-6);
            EXPECT_NEAR(g->v[int32_t(i)].x, c.v[i].x, 1e-6);
            EXPECT_NEAR(g->v[int32_t(i)].y, c.v[i].y, 1e-6);
            EXPECT_NEAR(g->v[int32_t(i)].z, c.v[i].z, 1e-6);
        }
    }
}

TEST(ObjectPorts, GradientsWithoutTextureCoordinates) {
    Fixture f;
    Fill(f.Built(kPreview), {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}}, {{0, 1, 2}});
    // With no flags the mesh declares no texture coordinates. The port still returns a value, but
    // with both arrays empty. This has to happen before the first pull, as the change is not
    // announced.
    f.Built(kPreview).flags = 0;
    Object::Gradients* g = f.object.GradientsForMode(kPreview);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->u.Count(), 0);
    EXPECT_EQ(g->v.Count(), 0);
}

TEST(ObjectPorts, WorldVerticesAndNormals) {
    Fixture f;
    PackedObjDB& mesh = f.Built(kPreview);
    mesh.flags = PackedObjDB::kHasNormals;
    mesh.AddPackedVertex(Float3{1, 1, 1}, Float2{}, Float3{1, 0, 0});
    mesh.AddPackedVertex(Float3{0, 0, 0}, Float2{}, Float3{0, 0, 1});
    OutputPort& vertices = f.object.WorldVertexPortFor(kPreview);
    OutputPort& normals = f.object.WorldNormalPortFor(kPreview);
    // No world placement pushed yet: no values.
    EXPECT_EQ(vertices.Get(), nullptr);
    EXPECT_EQ(normals.Get(), nullptr);

    // Scale x by 2, then move by (10, 0, 0) (row vectors: translation in the fourth row).
    Object::WorldCoordinateSettings world;
    world.worldMatrix.SetScale(2, 1, 1);
    world.worldMatrix.m[3][0] = 10;
    auto* points = static_cast<Float3Array*>(vertices.GetWith(world));
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->Count(), 2);
    // 1 * 2 + 10 = 12; the second vertex, at the origin, shows the translation alone.
    EXPECT_EQ((*points)[0].x, 12.0f);
    EXPECT_EQ((*points)[0].y, 1.0f);
    EXPECT_EQ((*points)[1].x, 10.0f);
    // Normals take the inverse transpose and are not normalised.
    auto* n = static_cast<Float3Array*>(normals.GetWith(world));
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->Count(), 2);
    // The inverse of the scale by 2 halves x, so (1,0,0) becomes (0.5,0,0); the translation has no
    // effect on a normal.
    EXPECT_FLOAT_EQ((*n)[0].x, 0.5f);
    EXPECT_FLOAT_EQ((*n)[0].y, 0.0f);
    EXPECT_FLOAT_EQ((*n)[1].z, 1.0f);

    // A placement that squashes an axis to nothing has no normals.
    Object::WorldCoordinateSettings flat;
    flat.worldMatrix.SetScale(1, 0, 1);
    // Scaling y by 0 leaves a matrix with no inverse, which normals need. Vertices are only
    // multiplied by the matrix, so they still get values.
    EXPECT_EQ(normals.GetWith(flat), nullptr);
    EXPECT_NE(vertices.GetWith(flat), nullptr);
}

TEST(ObjectPorts, DynamicsRestoresAnEmptiedSource) {
    struct Case {
        const char* name;
        bool restore;
        int32_t builtAfter;
        int32_t finalAfter;
    };
    const Case kCases[] = {
        {"restore flag set", true, 3, 3},
        {"restore flag clear", false, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        // Built without the Fixture because the restore flag is a constructor argument.
        MeshObject object(scene, "Custom", c.restore);
        PackedObjDB& built = object.Built(kPreview).mesh;
        Fill(built, {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}}, {{0, 1, 2}});
        // This pull lets the dynamics step see the full mesh while it still has its three
        // vertices; after Clear() the built mesh can't supply them any more.
        ASSERT_NE(object.MeshForMode(kPreview), nullptr);
        built.Clear();
        object.Built(kPreview).Changed();
        PackedObjDB* final = object.MeshForMode(kPreview);
        ASSERT_NE(final, nullptr);
        // The restore writes back into the built mesh itself, which is why the count is checked
        // through the same reference that was cleared. Without the flag both meshes stay empty,
        // though the final one is still returned.
        EXPECT_EQ(built.VertexCount(), c.builtAfter);
        EXPECT_EQ(final->VertexCount(), c.finalAfter);
    }
}

}  // namespace
