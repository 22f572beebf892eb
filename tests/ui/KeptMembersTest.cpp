// What a view keeps between events outlives nothing: the Object Drawing canvas's edited
// object and the light drag's light are looked up again, so deleting them elsewhere, undoing
// their creation or opening a new scene leaves the view with nothing instead of freed memory
// (the sanitizer build reads any freed object as a failure).

#include "VectorEditorFixture.h"

#include "ui/views/LightDirectionTracker.h"
#include "ui/views/SceneViewController.h"

#include "managers/DravObjectManager.h"
#include "scene/Camera.h"
#include "scene/Light.h"

#include <functional>

using namespace viewtest;

namespace {

class KeptMembers : public VectorEditorFixture {
protected:
    // A closed outline drawn with the Pen: the canvas edits its new object.
    ObjectX* DrawObject() {
        const int clicks[][2] = {{50, 150}, {250, 150}, {250, 50}, {50, 50}, {51, 149}};
        for (const auto& c : clicks) Click(*view, c[0], c[1]);
        return view->EditedObject();
    }
};

TEST_F(KeptMembers, TheCanvasLetsGoOfAnObjectThatWentElsewhere) {
    struct Case {
        const char* name;
        std::function<void()> remove;
    };
    const Case kCases[] = {
        {"deleted from Object Controls",
         [&] { app->GetObjectManager()->DeleteSelectedObjects(false, true, true); }},
        {"its drawing undone",
         [&] {
             // Back through the steps the drawing recorded, to before the object.
             const std::string name = view->EditedObject() != nullptr ? view->EditedObject()->GetName() : "";
             for (int i = 0; i < 10 && Scene().FindMember(name.c_str()) != nullptr; ++i) Manager().Undo();
         }},
        {"a new scene", [&] { ASSERT_EQ(Manager().OpenProject(nullptr, false, true, false, true, true, false), 0); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        view->SetCameraByName(&Scene(), "|CamFront");
        ObjectX* drawn = DrawObject();
        ASSERT_NE(drawn, nullptr);
        const std::string name = drawn->GetName();
        Scene().SelectOnly(drawn, true);
        c.remove();
        ASSERT_EQ(Scene().FindMember(name.c_str()), nullptr) << "the object is gone";
        // What the Object Drawing panel does on the next selection change.
        view->ReleaseUnselectedEditedObject();
        view->RebuildSelectionBox(true);
        EXPECT_EQ(view->EditedObject(), nullptr);
        EXPECT_EQ(view->EditedOutline(), nullptr);
        FrontCamera("|CamFront", true, 300.0);
    }
}

TEST_F(KeptMembers, TheLightDragKeepsNoLightAcrossASceneChange) {
    LightDirectionTracker* tracker = view->GetController().GetLightTracker();
    ASSERT_NE(tracker, nullptr);
    ASSERT_GT(Scene().LightCount(), 1);
    Light* light = Scene().GetLight(1);
    tracker->SetLight(light);
    ASSERT_EQ(tracker->GetLight(), light);
    const std::string name = light->GetName();
    ASSERT_EQ(Manager().OpenProject(nullptr, false, true, false, true, true, false), 0);
    // The new scene's light of that name, or none: never the old scene's.
    Light* now = tracker->GetLight();
    EXPECT_EQ(now, Scene().FindLight(name.c_str()));
    tracker->BeginDrag(10, 10, false);
    tracker->Drag(40, 30);
    if (now != nullptr) EXPECT_EQ(now->GetScene(), &Scene());
}

// A view that nothing told of a new scene: its camera drag moves the new scene's camera
// of its name, never the old scene's freed one.
TEST_F(KeptMembers, AViewOutlivesItsScene) {
    DravSceneView plain(qvRect(320, 10, 520, 160), top.get(), 1, "|CamAlt1", false);
    FrontCamera("|CamAlt1", true, 400.0);
    plain.SetCameraByName(&Scene(), "|CamAlt1");
    plain.GetController().SetMode(ControllerMode::Camera);
    plain.GetController().SetTool(ControllerTool::Track);

    ASSERT_EQ(Manager().OpenProject(nullptr, false, true, false, true, true, false), 0);
    auto* camera = Scene().FindCamera<Camera>("|CamAlt1");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(plain.GetController().GetCamera(), camera);
    const Point3 eyeBefore = camera->GetWorldMatrix().Translation();
    Drag(plain, 100, 75, 140, 95);
    const Point3 eyeAfter = camera->GetWorldMatrix().Translation();
    EXPECT_TRUE(eyeAfter.x != eyeBefore.x || eyeAfter.y != eyeBefore.y) << "the new scene's camera moved";
}

}  // namespace
