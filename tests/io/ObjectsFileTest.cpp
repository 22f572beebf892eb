#include "io/ObjectsFile.h"

#include "objects/ObjectP.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "foundation/AttentionMessage.h"

#include "io/MeshIoTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int32_t CountObjectsNamed(SceneX& scene, const std::string& prefix) {
    int32_t n = 0;
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        if (std::string(scene.GetObject<SceneMember>(i)->GetName()).rfind(prefix, 0) == 0) ++n;
    }
    return n;
}

}  // namespace

TEST(ObjectsFile, ExportSelectedAndImportTwice) {
    SceneX source;
    auto* cube = new ObjectP(source, "Cube", iotest::TwoPartCube());
    new ObjectP(source, "Other", iotest::TwoPartCube());
    tolbtest::TempDir dir;
    const std::string path = dir.File("objects.qvo");
    PointerArray selection;
    selection.Append(cube);
    ASSERT_EQ(exportObjectsFile(path.c_str(), selection), 0);
    EXPECT_EQ(source.ObjectCount(), 2);  // the working scene is untouched
    const std::string text = tolbtest::ReadWholeFile(path);
    EXPECT_NE(text.find("begin ObjectP"), std::string::npos);
    EXPECT_EQ(text.find("Other"), std::string::npos);

    SceneX target;
    new ObjectP(target, "Cube", iotest::TwoPartCube());
    PointerArray added;
    ASSERT_EQ(importObjectsFile(path.c_str(), *target.GetRoot(), added), 0);
    ASSERT_EQ(importObjectsFile(path.c_str(), *target.GetRoot(), added), 0);
    ASSERT_EQ(added.Count(), 2);
    EXPECT_EQ(CountObjectsNamed(target, "Cube"), 3);
    EXPECT_STRNE(static_cast<SceneMember*>(added[0])->GetName(), "Cube");
    EXPECT_EQ(static_cast<ObjectP*>(added[0])->MeshForMode(1)->FaceCount(), 6);
}

TEST(ObjectsFile, EmptyMissingAndDamaged) {
    tolbtest::TempDir dir;
    const std::string path = dir.File("empty.qvo");
    ASSERT_EQ(exportObjectsFile(path.c_str(), PointerArray{}), 0);
    EXPECT_TRUE(tolbtest::ReadWholeFile(path).empty());
    SceneX target;
    PointerArray added;
    EXPECT_EQ(importObjectsFile(path.c_str(), *target.GetRoot(), added), 0);
    EXPECT_EQ(added.Count(), 0);
    EXPECT_EQ(importObjectsFile("/nonexistent/x.qvo", *target.GetRoot(), added), -1);
    EXPECT_EQ(exportObjectsFile("/nonexistent/dir/x.qvo", PointerArray{}), -1);

    SceneX source;
    auto* cube = new ObjectP(source, "Cube", iotest::TwoPartCube());
    const std::string good = dir.File("good.qvo");
    PointerArray selection;
    selection.Append(cube);
    ASSERT_EQ(exportObjectsFile(good.c_str(), selection), 0);
    const std::string bytes = tolbtest::ReadWholeFile(good);
    const std::string bad = dir.File("bad.qvo");
    SetAlertsSuppressed(true);
    for (const std::string& variant : iotest::DamagedVariants(bytes, 30, 5)) {
        ASSERT_TRUE(tolbtest::WriteWholeFile(bad, variant));
        SceneX scene;
        PointerArray objects;
        importObjectsFile(bad.c_str(), *scene.GetRoot(), objects);
    }
    SetAlertsSuppressed(false);
}
