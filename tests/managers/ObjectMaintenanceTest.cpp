// The object manager's commands on objects in the scene: statistics, styles, the replace
// commands' result codes, and pictures imported as flat objects.

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "anim/AnimTrack.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "effects/FragmentationParams.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/BoundingBox.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"

#include "platform/UIServices.h"

#include "support/TestSupport.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the object manager's commands on a headless scene and checks what comes back: result codes,
// names, recorded messages and the state of the scene. Tests using the fixture get a default scene
// with an object manager and a track manager wired to it, create objects, select them and then
// call the command. The recorded messages and the last shown text live outside the fixture, so its
// constructor resets the UI services before a test counts messages. The test that imports readable
// pictures runs a whole application instead, because the import looks up picture sizes through the
// current one.
struct MaintainWorld {
    MaintainWorld() : scene(NewDefaultScene("maintain", false)) {
        DefaultHeadlessUIServices().Reset();
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
    }
    Object* Primitive(int32_t type, const char* name) {
        Object* made = nullptr;
        objects.CreatePrimitive(nullptr, true, type, false, false, nullptr, nullptr, &made, name);
        return made;
    }
    ObjectX* Vector(bool lathe) {
        return objects.CreateVectorObject(lathe, nullptr, true, nullptr, true, false, false, false, 0, 0, nullptr);
    }
    // The manager is told once, after the last member has been added, because the changes go
    // straight to the scene.
    void Select(std::initializer_list<SceneMember*> members) {
        scene->ClearSelection(true);
        for (SceneMember* m : members) scene->AddToSelection(m, true, false, false);
        objects.SelectionChanged(true);
    }
    // Declared first so that it is destroyed last: both managers were given its raw pointer and go
    // before it.
    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    DravTrackManager tracks;
};

// What the viewer was shown: the title, and the file's text while it was shown.
struct Shown {
    std::string title, path, text;
};
// The viewer callback is a plain function with no fixture to write to, so its result is kept in a
// static.
Shown& LastShown() {
    static Shown shown;
    return shown;
}
// The text has to be read during the callback, since the file no longer exists once
// ShowObjectStats returns.
void RememberShown(const char* title, const char* path) {
    LastShown() = {title, path, tolbtest::ReadWholeFile(path)};
}

// No pixels are set, as only the dimensions matter to the import. The bitmap is released whether
// or not the save succeeds.
bool WritePicture(const std::string& path, int width, int height) {
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
    if (bitmap == nullptr) return false;
    const bool ok = FreeImage_Save(FIF_PNG, bitmap, path.c_str()) != 0;
    FreeImage_Unload(bitmap);
    return ok;
}

}  // namespace

TEST(ObjectStats, ListsTheFirstTwentyElementsThroughATemporaryFile) {
    MaintainWorld w;
    Object* ball = w.Primitive(1, "Ball");
    Object* empty = w.Primitive(12, "Empty");
    const PackedObjDB* mesh = ball->MeshForMode(DAGNode::kModePreview);
    ASSERT_NE(mesh, nullptr);
    // Elements count from 0, so the twentieth is Elem 19. With 20 faces or fewer, a missing Elem
    // 20 would say nothing about the limit.
    ASSERT_GT(mesh->FaceCount(), 20);
    const std::string text = DravObjectManager::ObjectStatsText(*ball);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind("Object: Ball\r\r  Verts: ", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("\r  Elem 19:\r    Verts: "), std::string::npos);
    EXPECT_EQ(text.find("\r  Elem 20:"), std::string::npos);
    EXPECT_NE(text.find("  Global Bounds: ["), std::string::npos);
    EXPECT_EQ(DravObjectManager::ObjectStatsText(*empty), "Object: Empty\r\r");

    w.objects.SetTextFileViewer(RememberShown);
    w.Select({ball});
    EXPECT_EQ(w.objects.ShowObjectStats(), 0);
    EXPECT_EQ(LastShown().title, "Object Stats");
    EXPECT_EQ(LastShown().text, text);
    // The file was the call's own, in the temporary folder, and is gone again.
    EXPECT_EQ(std::filesystem::path(LastShown().path).parent_path(), std::filesystem::temp_directory_path());
    EXPECT_FALSE(std::filesystem::exists(LastShown().path));
}

TEST(ObjectStyles, UniqueResetAndApplied) {
    MaintainWorld w;
    ObjectX* vector = w.Vector(false);
    ObjectX* lathe = w.Vector(true);
    // The style names below are built from the object's name, so it is fixed here first.
    w.scene->RenameMember(vector, "Box");
    w.Select({vector});
    w.objects.MakeStylesUnique();
    EXPECT_STREQ(vector->Style()->GetName(), "Box-style.1");
    // The reset gives the object another numbered style; the count moves on to 2 and does not
    // reuse 1.
    w.objects.ResetStylesToDefault();
    EXPECT_STREQ(vector->Style()->GetName(), "Box-style.2");

    // A lathe and a vector object: the lathe message, and only the vector object styled.
    ObjectXStyle* library = new ObjectXStyle(*w.scene, "Chiselled", *w.scene->FindObjectStyle(ObjectX::kDefaultStyleName));
    // Copied before the command, so the later comparison still holds the old name if the lathe's
    // style were replaced.
    const std::string latheStyle = lathe->Style()->GetName();
    w.Select({lathe, vector});
    EXPECT_TRUE(w.objects.ApplyObjectStyle(library, true));
    EXPECT_EQ(vector->Style(), library);
    EXPECT_EQ(latheStyle, lathe->Style()->GetName());
    ASSERT_EQ(DefaultHeadlessUIServices().Messages().size(), 1u);
    EXPECT_NE(DefaultHeadlessUIServices().Messages()[0].text.find("Lathe Objects"), std::string::npos);
    // Not shared: the object gets a clone of its own.
    w.Select({vector});
    EXPECT_TRUE(w.objects.ApplyObjectStyle(library, false));
    EXPECT_NE(vector->Style(), library);
}

// Vector objects become lathes and back once the person agrees; "No" changes nothing;
// letters of a text are left out with a message, and a selection of letters only is told
// that text cannot be converted.
TEST(ObjectConvert, VectorAndLatheTurnIntoEachOther) {
    MaintainWorld w;
    // Nothing is selected yet, so the command only reports and no answer needs to be queued.
    w.objects.ConvertVectorLathe();
    ASSERT_EQ(DefaultHeadlessUIServices().Messages().size(), 1u);
    EXPECT_NE(DefaultHeadlessUIServices().Messages()[0].text.find("Nothing to convert"), std::string::npos);

    ObjectX* vector = w.Vector(false);
    ObjectX* lathe = w.Vector(true);
    ASSERT_TRUE(vector != nullptr && lathe != nullptr);
    ASSERT_FALSE(vector->IsLathe());
    ASSERT_TRUE(lathe->IsLathe());
    w.Select({vector, lathe});
    DefaultHeadlessUIServices().QueueAlertAnswer(2);  // "No"
    w.objects.ConvertVectorLathe();
    EXPECT_FALSE(vector->IsLathe());
    // Answers are queued before the call because the question is asked inside it. One agreed call
    // turns both objects, each into the other kind.
    DefaultHeadlessUIServices().QueueAlertAnswer(1);
    w.objects.ConvertVectorLathe();
    EXPECT_TRUE(vector->IsLathe());
    EXPECT_FALSE(lathe->IsLathe());

    Object* text = w.objects.MakeTextObjects("A", "Liberation Serif", 72.0);
    ASSERT_NE(text, nullptr);
    Object* letter = static_cast<Object*>(text->GetChild(0));
    ASSERT_NE(letter, nullptr);
    // The log already holds at least this test's first message, so the next check counts from
    // here.
    const size_t before = DefaultHeadlessUIServices().Messages().size();
    w.Select({letter});
    w.objects.ConvertVectorLathe();
    ASSERT_EQ(DefaultHeadlessUIServices().Messages().size(), before + 1);
    EXPECT_NE(DefaultHeadlessUIServices().Messages().back().text.find("Text objects cannot be converted.\r\rSelect"),
              std::string::npos);
    w.Select({letter, lathe});
    DefaultHeadlessUIServices().QueueAlertAnswer(1);
    w.objects.ConvertVectorLathe();
    // The lathe became a vector object in the agreed conversion above, so true here shows that it
    // was turned back although a letter was selected with it.
    EXPECT_TRUE(lathe->IsLathe());
    EXPECT_NE(DefaultHeadlessUIServices().Messages().back().text.find("The other non-text selected objects were converted"),
              std::string::npos);
}

// The mesh command's code follows the selection: nothing gives 203, two primitives 202, a lone
// vector object 204 and a lone primitive 209.
TEST(ObjectReplace, MeshReplaceResultCodes) {
    MaintainWorld w;
    EXPECT_EQ(w.objects.ReplaceMeshObjectFile(), 203);
    Object* a = w.Primitive(4, "A");
    Object* b = w.Primitive(4, "B");
    ObjectX* vector = w.Vector(false);
    w.Select({a, b});
    EXPECT_EQ(w.objects.ReplaceMeshObjectFile(), 202);
    w.Select({vector});
    EXPECT_EQ(w.objects.ReplaceMeshObjectFile(), 204);
    EXPECT_EQ(w.objects.ReplaceFaceFromFile("/nonexistent.ai"), w.objects.ReplaceFaceFromFile("/nonexistent.ai"));
    w.Select({a});
    EXPECT_EQ(w.objects.ReplaceMeshObjectFile(), 209);
    EXPECT_EQ(w.objects.ReplaceFaceFromFile("/nonexistent.ai"), 204);
}

TEST(ImageImport, PicturesBecomeFlatObjectsOfTheirAspect) {
    tolbtest::TempDir folder;
    const std::string wide = folder.File("wide.png"), tall = folder.File("tall.png");
    const std::string hidden = folder.File(".hidden.png"), broken = folder.File("broken.png");
    ASSERT_TRUE(WritePicture(wide, 400, 100));
    ASSERT_TRUE(WritePicture(tall, 100, 400));
    ASSERT_TRUE(WritePicture(hidden, 10, 10));
    // The name ends in .png but the content is text, so the extension alone must not get it
    // imported.
    ASSERT_TRUE(tolbtest::WriteWholeFile(broken, "not a picture"));
    // The pictures' sizes come from the media cache of the current application.
    TolbraneApp app;
    app.Initialise(true);
    SetCurrentApp(&app);
    app.GetSceneManager()->SetScene(NewDefaultScene("pictures", false));
    DravObjectManager& objects = *app.GetObjectManager();
    DravTrackManager& tracks = *app.GetTrackManager();
    PointerArray created;
    // The hidden and the unreadable file are skipped without failing the call, which still returns
    // 0.
    EXPECT_EQ(objects.ImportImageFiles({hidden, wide, broken, tall}, nullptr, created), 0);
    // Cleared before the first ASSERT that could return early, as the global pointer would
    // otherwise outlive the local application.
    SetCurrentApp(nullptr);
    ASSERT_EQ(created.Count(), 2);
    // The longer side comes out at 200: 400 by 100 is halved to 200 by 50, and 100 by 400 to 50 by
    // 200. Numbers go to imported pictures only, so the fourth file becomes Image.2.
    const struct {
        const char* name;
        double width, height;
    } expected[] = {{"Image.1", 200, 50}, {"Image.2", 50, 200}};
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto* object = static_cast<ObjectX*>(created[i]);
        EXPECT_STREQ(object->GetName(), expected[i].name);
        BoundingBox box;
        object->GetLocalBounds(box, DAGNode::kModePreview);
        EXPECT_NEAR(box.maxX - box.minX, expected[i].width, 0.5);
        EXPECT_NEAR(box.maxY - box.minY, expected[i].height, 0.5);
        EXPECT_NEAR(box.maxZ - box.minZ, 0.0, 0.5);
        EXPECT_NE(tracks.FindTrackOfObject(object), nullptr);
    }
}

TEST(ImageImport, NothingImportedReCutsNoFragmentedObject) {
    tolbtest::TempDir folder;
    const std::string broken = folder.File("broken.png");
    ASSERT_TRUE(tolbtest::WriteWholeFile(broken, "not a picture"));
    MaintainWorld w;
    Object* cube = w.Primitive(4, "Cube");
    FragmentationParams params;
    params.enabled = true;
    w.tracks.FindTrackOfObject(cube)->SetFragmentationParams(params);
    PointerArray list;
    list.Append(cube);
    // The pieces are cut here, so the object count taken next includes them.
    ASSERT_TRUE(w.objects.UpdateFragmentedObjects(list));
    const int32_t objectsBefore = w.scene->ObjectCount();
    // The count alone could hide a new cut that yields equally many pieces, so the last object's
    // identity is compared too.
    const Object* lastPiece = w.scene->GetObject(objectsBefore - 1);
    PointerArray created;
    // An import that creates nothing also returns 0; only the empty list tells the difference.
    EXPECT_EQ(w.objects.ImportImageFiles({broken}, nullptr, created), 0);
    EXPECT_TRUE(created.IsEmpty());
    // The pieces were not cut again: the same objects are there.
    EXPECT_EQ(w.scene->ObjectCount(), objectsBefore);
    EXPECT_EQ(w.scene->GetObject(objectsBefore - 1), lastPiece);
}

TEST(ObjectSelection, LockedAndHiddenTracksInTheSelectionCommandsAndTheList) {
    MaintainWorld w;
    Object* ball = w.Primitive(1, "Ball");
    Object* cube = w.Primitive(4, "Cube");
    ASSERT_NE(w.tracks.FindTrackOfObject(ball), nullptr);
    // The cube on a track of its own, locked.
    w.tracks.PutObjectsOnTrack(-1, {cube}, nullptr, true, false);
    AnimTrack* cubeTrack = w.tracks.FindTrackOfObject(cube);
    ASSERT_NE(cubeTrack, nullptr);
    // On a shared track the lock would cover the ball too, and the selection checks below would
    // fail.
    ASSERT_NE(cubeTrack, w.tracks.FindTrackOfObject(ball));
    // Here 0 is the value that locks, while the visibility call further down hides with 1.
    cubeTrack->SetLockState(0);

    w.objects.SelectAllObjects(true, false);
    EXPECT_TRUE(w.scene->IsInSelection(ball));
    EXPECT_FALSE(w.scene->IsInSelection(cube));
    EXPECT_FALSE(w.objects.SelectObjectByName("Cube", false));
    EXPECT_TRUE(w.objects.SelectObjectByName("Ball", false));
    char name[64] = "x";
    EXPECT_TRUE(w.objects.GetFirstSelectedName(name, sizeof name));
    EXPECT_STREQ(name, "Ball");
    w.objects.DeselectAll();
    // The buffer still holds "Ball" from the call above, so the empty string shows that a failed
    // lookup clears it.
    EXPECT_FALSE(w.objects.GetFirstSelectedName(name, sizeof name));
    EXPECT_STREQ(name, "");

    // The list rows: the hidden track's objects are not shown.
    w.tracks.FindTrackOfObject(ball)->SetVisState(1);
    int32_t cursor = 0;
    // Both flags start as true so that the false expected below must have been written by the
    // call.
    bool selected = true, shown = true, sawBall = false;
    while (w.objects.NextObjectListEntry(cursor, name, sizeof name, selected, shown)) {
        EXPECT_FALSE(selected) << name;
        // An object on a hidden track still gets a row; only its shown flag is false. A lock does
        // not affect that flag, as the cube shows.
        if (std::string(name) == "Ball") {
            sawBall = true;
            EXPECT_FALSE(shown);
        }
        if (std::string(name) == "Cube") {
            EXPECT_TRUE(shown);
        }
    }
    // Without this, a list that left the ball out would skip its check in the loop and still pass.
    EXPECT_TRUE(sawBall);
}
