/*
 * Builds primitives in a scratch SceneX, attaches WarpInstance records to them and checks the
 * meshes that come back. A warp is added with AddWarp, then announced with WarpsChanged, and only
 * then is MeshForMode asked for the result. The scene owns the objects, so the tests delete
 * nothing.
 */
#include "effects/WarpInstance.h"

#include "objects/ObjectP.h"
#include "objects/SceneUtilities.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An empty mesh gives -1e30. A NaN height is passed over, because std::max keeps y when the
// comparison is false, which is why the bend test also calls AllFinite.
double MaxY(const PackedObjDB& mesh) {
    double y = -1e30;
    for (const PackedVertex& v : mesh.vertices) y = std::max(y, double(v.py));
    return y;
}

bool AllFinite(const PackedObjDB& mesh) {
    for (const PackedVertex& v : mesh.vertices)
        if (!std::isfinite(v.px) || !std::isfinite(v.py) || !std::isfinite(v.pz) || !std::isfinite(v.nx))
            return false;
    return true;
}

}  // namespace

TEST(WarpObjects, AnObjectsWarpsDeformItsMeshUntilTheyAreCleared) {
    SceneX scene;
    ObjectP* cube = CreateCubePrimitive(scene, "Box", 200, 20, 20);  // owned by the scene
    ASSERT_NE(cube, nullptr);
    const double flatTop = MaxY(*cube->MeshForMode(DAGNode::kModePreview));

    WarpInstance bend;
    bend.style = int32_t(WarpStyle::BendFromCenter);
    bend.axis = WarpInstance::kAxisZ;
    bend.amount = 100;
    bend.extentLeft = bend.extentRight = 100;
    cube->AddWarp(bend);
    cube->WarpsChanged();
    const PackedObjDB* bent = cube->MeshForMode(DAGNode::kModePreview);
    ASSERT_NE(bent, nullptr);
    // The ends of the bar roll up to the top of a circle of diameter 200 / pi.
    EXPECT_GT(MaxY(*bent), 50.0);
    EXPECT_TRUE(AllFinite(*bent));

    // No WarpsChanged call follows here: clearing the scene's warps must by itself make the next
    // MeshForMode return the flat bar again.
    ClearAllWarps(scene);
    EXPECT_TRUE(cube->Warps().empty());
    EXPECT_NEAR(MaxY(*cube->MeshForMode(DAGNode::kModePreview)), flatTop, 1e-6);
}

TEST(WarpObjects, AWarpOnAnObjectWithoutGeometryDoesNothing) {
    SceneX scene;
    ObjectP* empty = new ObjectP(scene, "Empty");  // owned by the scene
    ObjectP* null = CreateNullPrimitive(scene, "Null", 0);
    WarpInstance spherify;
    spherify.style = int32_t(WarpStyle::Spherify);
    spherify.amount = 100;
    for (ObjectP* object : {empty, null}) {
        object->AddWarp(spherify);
        object->WarpsChanged();
        for (int mode : {DAGNode::kModePreview, DAGNode::kModeRender}) {
            const PackedObjDB* mesh = object->MeshForMode(mode);
            // Both a null mesh and a mesh with zero vertices count as "no geometry", in either
            // mode.
            if (mesh != nullptr) {
                EXPECT_EQ(mesh->VertexCount(), 0);
            }
        }
    }
}
