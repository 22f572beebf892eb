/*
 * Writes selected scene objects to a file and reads them back, checking both the return codes and
 * what arrives in the receiving scene. The round trip goes through two scenes, so the imported
 * objects owe nothing to the source but the file. The same path is then tried with an empty
 * selection, missing paths, damaged bytes and character objects that have no text.
 */
#include "io/ObjectsFile.h"

#include "extrude/ObjectX.h"
#include "extrude/ProfileT.h"
#include "objects/ObjectP.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "foundation/AttentionMessage.h"
#include "platform/UIServices.h"

#include "io/MeshIoTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

int32_t CountObjectsNamed(SceneX& scene, const std::string& prefix) {
    int32_t n = 0;
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        // A search from position 0 can match only at the start of the name, so this is a prefix
        // test and also counts renamed copies.
        if (std::string(scene.GetObject<SceneMember>(i)->GetName()).rfind(prefix, 0) == 0) ++n;
    }
    return n;
}

}  // namespace

TEST(ObjectsFile, ExportSelectedAndImportTwice) {
    SceneX source;
    // Constructing an object with a scene adds it to that scene, so the bare new on the next line
    // is enough; the count of 2 below relies on it.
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
    // One cube made here plus one from each import: 1 + 2 = 3, with every name still starting with
    // "Cube".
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
    // Returns 0 where a missing path gives -1, so an export of nothing does leave a file behind.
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
        // A new scene for each variant keeps a partly read import from affecting the next one.
        SceneX scene;
        PointerArray objects;
        (void)importObjectsFile(bad.c_str(), *scene.GetRoot(), objects);  // refused or read: no crash
    }
    SetAlertsSuppressed(false);
}

// A character object whose text block is gone cannot be written: the export tells what it
// left out, and an export left with nothing fails instead of writing an empty file.
TEST(ObjectsFile, DroppedCharacterObjectsAreReported) {
    SceneX source;
    auto* glyph = new ProfileT(source, "glyph", nullptr, 0);
    // Created directly in the scene instead of through a text object, which gives a letter with a
    // face but no text.
    auto* letter = new ObjectX(source, "Letter");
    ASSERT_EQ(letter->SetFace(glyph->GetName()), 0);
    auto* cube = new ObjectP(source, "Cube", iotest::TwoPartCube());
    tolbtest::TempDir dir;
    struct Case {
        const char* name;
        std::vector<SceneMember*> selection;
        int result;
        bool written;
    };
    const Case cases[] = {
        {"only the letter", {letter}, -1, false},
        {"the letter and a cube", {letter, cube}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the messages of the previous case, so the count of one below belongs to this
        // export alone.
        DefaultHeadlessUIServices().Reset();
        const std::string path = dir.File(std::string(c.name) + ".qvo");
        PointerArray selection;
        for (SceneMember* member : c.selection) selection.Append(member);
        EXPECT_EQ(exportObjectsFile(path.c_str(), selection), c.result);
        EXPECT_EQ(std::filesystem::exists(path), c.written);
        // One message is due in both cases, even when the cube is written and the result is 0.
        ASSERT_EQ(DefaultHeadlessUIServices().Messages().size(), 1u);
        EXPECT_EQ(DefaultHeadlessUIServices().Messages()[0].text,
                  "\r1 character object without a text (\"Letter\") could not be exported.");
    }
}
