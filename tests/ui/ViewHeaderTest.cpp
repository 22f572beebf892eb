// The header strip over a scene view: the view menu's presets, fitting and named views
// (saved, recalled, replaced only when the person agrees), the lens menu's "Other..." entry,
// and what every command does to the view.

#include "ViewTestSupport.h"

#include "ui/dialogs/DravLensDialog.h"
#include "toolkit/controls/qvEditField.h"
#include "ui/views/DravSceneViewTopMenu.h"

#include "managers/DravCameraManager.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

// Builds one scene view on the main camera with its header strip; the tests send the strip menu
// commands and then read the view, the camera and the menus. The event id picks the menu: 1 for
// the cameras, 2 for the lenses, 3 for the view menu. The camera pointer is looked up once in
// SetUp and does not follow the view when a test switches it to another camera.
class ViewHeader : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        view = std::make_unique<DravSceneView>(qvRect(0, 30, 300, 230), top.get(), 1, "dflt_cam", false);
        strip = new DravSceneViewTopMenu(qvRect(0, 0, 400, 27), top.get(), "dflt_cam", view.get());
        view->SetTopMenu(strip);
        view->SelectStandardCamera(1);
        camera = view->FindCamera();
        // A fatal failure in SetUp keeps the test body from running, so the tests use the pointer
        // without checking it again.
        ASSERT_NE(camera, nullptr);
    }
    void TearDown() override {
        // The view was built on the base fixture's window, so it has to go before the base class
        // tears down; left to the destructor, it would outlive that step.
        view.reset();
        ViewFixture::TearDown();
    }
    void Choose(int32_t menu, int32_t value) {
        qvEvent event;
        event.id = menu;
        event.value = value;
        // Calls the strip directly, without the message loop, so a test can check the effects as
        // soon as this returns. It also checks that the strip claims the command.
        EXPECT_TRUE(strip->HandleEvent(event));
    }
    DravCameraManager& Cameras() { return *app->GetCameraManager(); }

    std::unique_ptr<DravSceneView> view;
    DravSceneViewTopMenu* strip = nullptr;  // the view owns it
    Camera* camera = nullptr;
};

TEST_F(ViewHeader, TheViewMenuSnapsFramesAndRecallsNamedViews) {
    qvMenu& menu = *strip->ViewMenu();
    for (int32_t value = 10512; value <= 10524; ++value) EXPECT_GE(menu.IndexOfValue(value), 0) << value;
    EXPECT_LT(menu.IndexOfValue(10526), 0) << "no saved view yet";

    // A preset direction moves the camera; the main camera then shows its decor.
    const Point3 before = camera->GetWorldMatrix().Translation();
    Choose(3, 10520);  // Top
    const Point3 top = camera->GetWorldMatrix().Translation();
    // Adds the travel in y and z, so a move along either axis counts.
    EXPECT_GT(std::abs(top.y - before.y) + std::abs(top.z - before.z), 1.0);
    EXPECT_TRUE(view->GetRenderState().drawBackground);

    // "Save View..." stores the camera under the typed name; the menu lists it.
    DefaultHeadlessUIServices().QueueTextAnswer("Overhead");
    // The name is queued beforehand because the prompt takes it before Choose returns.
    Choose(3, 10524);
    ASSERT_NE(Cameras().FindView("Overhead"), nullptr);
    const int32_t saved = menu.IndexOfValue(10526);
    ASSERT_GE(saved, 0);
    std::string name;
    menu.GetItemText(saved, name);
    EXPECT_EQ(name, "Overhead");

    // Another direction, then the saved view brings the camera back.
    Choose(3, 10512);  // Front
    // Shows that the camera has really left the saved place; otherwise the recall below could pass
    // without doing anything.
    EXPECT_GT(std::abs(camera->GetWorldMatrix().Translation().y - top.y) +
                  std::abs(camera->GetWorldMatrix().Translation().z - top.z),
              1.0);
    Choose(3, 10526);
    const Point3 back = camera->GetWorldMatrix().Translation();
    EXPECT_NEAR(back.x, top.x, 1e-6);
    EXPECT_NEAR(back.y, top.y, 1e-6);
    EXPECT_NEAR(back.z, top.z, 1e-6);

    // A cancelled prompt and an empty name save nothing.
    const int32_t count = Cameras().ViewCount();
    DefaultHeadlessUIServices().QueueTextCancel();
    Choose(3, 10524);
    DefaultHeadlessUIServices().QueueTextAnswer("");
    Choose(3, 10524);
    // One check serves both prompts, since a new view from either would raise the count.
    EXPECT_EQ(Cameras().ViewCount(), count);
}

TEST_F(ViewHeader, ANamedViewIsReplacedOnlyWhenThePersonSaysYes) {
    DefaultHeadlessUIServices().QueueTextAnswer("Mine");
    ASSERT_TRUE(view->SaveNamedView());
    // The save went to the view directly, not through the strip, so the menu is refilled before
    // its items are counted.
    strip->RefillViewMenu();
    const int32_t items = strip->ViewMenu()->GetItemCount();
    const double firstDistance = Cameras().FindView("Mine")->distance;
    // Moves the camera so that a kept and a replaced view differ: with a first distance of 1000,
    // No leaves 1000 and Yes stores 1500.
    camera->SetDistance(firstDistance + 500.0);
    SetAlertsSuppressed(false);
    struct Case {
        int answer;  // 1 "Yes", 2 "No"
        bool replaced;
    };
    // No has to come first, because Yes overwrites the distance that the No case expects to find.
    for (const Case c : {Case{2, false}, Case{1, true}}) {
        DefaultHeadlessUIServices().QueueTextAnswer("Mine");
        DefaultHeadlessUIServices().QueueAlertAnswer(c.answer);
        EXPECT_EQ(view->SaveNamedView(), c.replaced);
        strip->RefillViewMenu();
        EXPECT_EQ(strip->ViewMenu()->GetItemCount(), items) << "still one saved view";
        EXPECT_NEAR(Cameras().FindView("Mine")->distance, c.replaced ? firstDistance + 500.0 : firstDistance, 1e-6);
    }
    SetAlertsSuppressed(true);
}

TEST_F(ViewHeader, OtherLensAsksForMillimetresAndNamesThemInTheStrip) {
    DefaultHeadlessUIServices().UseRealClock();  // the dialog's script starts from a timer
    struct Case {
        const char* answer;  // null: Cancel
        const char* title;
        const char* lensText;
    };
    // The order matters: the cancelled row expects the 35 mm that the row before it set.
    const Case cases[] = {
        {"35", "35 mm", "#35"},
        {nullptr, "35 mm", "#35"},  // cancelled: nothing changes
        {"9000", "9000 mm", "#9000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer != nullptr ? c.answer : "cancel");
        // The script holds references to this loop's locals; it runs inside the Choose below,
        // while they still exist.
        QueueLensDialogScript([&](DravLensDialog& dialog) {
            if (c.answer != nullptr) {
                dialog.Field().SetText(c.answer);
                dialog.PostNotify(DravLensDialog::kOkId, 0, qvEvent::kCommand);
            } else {
                dialog.PostNotify(DravLensDialog::kCancelId, 0, qvEvent::kCommand);
            }
        });
        Choose(2, DravSceneViewTopMenu::kLensOther);
        EXPECT_EQ(strip->LensMenu()->LabelText(), c.title);
        char lens[Camera::kLensTypeSize + 1] = {};
        camera->GetLensType(lens, sizeof lens);
        EXPECT_STREQ(lens, c.lensText);
    }
    // Drops any script that never ran, so a later test's dialog cannot call one whose captured
    // locals are gone.
    ClearLensDialogScripts();
}

TEST_F(ViewHeader, EveryCommandEndsThePreview) {
    view->SetPreviewPicture(new qvPicture(10, 10, 24));
    view->SetPreviewShown(true);
    Choose(1, -12345);  // no choice, still a command
    EXPECT_FALSE(view->IsPreviewShown());
    EXPECT_STREQ(view->GetCameraName(), "dflt_cam");
    Choose(1, 4);
    EXPECT_STREQ(view->GetCameraName(), "|CamFront");
    EXPECT_TRUE(strip->ViewMenu()->IsHidden()) << "side views offer only the camera menu";
    qvEvent other;
    // No menu of the strip uses id 9, so the event must be refused; Choose cannot send it because
    // it expects acceptance.
    other.id = 9;
    EXPECT_FALSE(strip->HandleEvent(other));
}

}  // namespace
