// The bevel editor of the Material Splits panel through the Set-Up Window of the effect: the
// view shows the selected letter's bevel profiles; a click on an outline splits its
// material interval, a split dragged off the outlines goes again, a material dropped on the
// front face's marker gives the face that slot; the screenshot shows the profiles.

#include "SetupWindowFixture.h"

#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravProfilePanel.h"
#include "ui/views/DravProfileViewer.h"
#include "ui/views/ProfilePointEditor.h"

#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileProperty.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/InputProfile2.h"
#include "managers/DravFrameManager.h"
#include "objects/Profile.h"
#include "scene/Camera.h"
#include "toolkit/qvEvent.h"

#include "platform/win/WindowPresentation.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct ViewPoint {
    int32_t x = 0, y = 0;
};

// The view pixel of a profile-plane point (the inverse of the editor's mapping).
ViewPoint PixelOf(ProfilePointEditor& editor, const Point2& p) {
    double u = 1.0;
    const Point2 origin = editor.PixelToPlane(0, 0, u);
    return ViewPoint{static_cast<int32_t>(std::lround((p.x - origin.x) / u)),
                     static_cast<int32_t>(std::lround((origin.y - p.y) / u))};
}

void Press(DravProfileViewer& viewer, ViewPoint at, bool down) {
    qvEvent event;
    event.position = qvPoint(at.x, at.y);
    if (down)
        viewer.OnMouseDown(event);
    else
        viewer.OnMouseUp(event);
}

void MoveTo(DravProfileViewer& viewer, ViewPoint at) {
    qvEvent event;
    event.position = qvPoint(at.x, at.y);
    viewer.OnMouseMove(event);
}

TEST_F(SetupWindowSession, BevelEditorSplitsOutlinesAndTakesMaterials) {
    struct Results {
        bool ready = false;
        int drawn = 0;
        int intervalsBefore = 0, afterClick = 0, afterDragOff = 0;
        double split = -1.0;
        int32_t frontBefore = -1, frontAfter = -1;
        int32_t slot = -1;
        bool screenshot = false;
    } r;
    const std::string png =
        (std::filesystem::temp_directory_path() / "tolbrane-view-tests" / "bevel-editor.png").string();
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        // The panels in front now are brought back to the front at the end: the layout
        // lasts for the process.
        std::vector<int32_t> inFront;
        for (int32_t number = 0; number < 32; ++number)
            if (qvPanelChild* shown = frames.GetPanel(number); shown != nullptr && !shown->IsHidden())
                inFront.push_back(number);
        frames.ShowPanel(12);
        auto* panel = dynamic_cast<DravProfilePanel*>(frames.GetPanel(12));
        ASSERT_NE(panel, nullptr);
        // The first letter, selected.
        ObjectX* letter = nullptr;
        for (int32_t i = 0; i < Scene().ObjectCount() && letter == nullptr; ++i) {
            auto* object = dynamic_cast<ObjectX*>(Scene().GetObject(i));
            if (object != nullptr && object->ObjectType() == 2 && object->Style() != nullptr) letter = object;
        }
        ASSERT_NE(letter, nullptr);
        Scene().ClearSelection(false);
        Scene().AddToSelection(letter, false, false, false);
        qvEvent size;
        panel->SetFrame(qvRect(0, 0, 300, 241));
        panel->OnSize(size);
        panel->RebuildFromScene(0);
        DravProfileViewer& viewer = *panel->Viewer();
        ProfilePointEditor* editor = panel->Toolbar()->Editor();
        ASSERT_NE(editor, nullptr);
        ObjectXStyle* style = letter->Style();
        ASSERT_EQ(editor->GetStyle(), style);
        ASSERT_NE(style->PerimProfile(), nullptr);
        qvEvent paint;
        viewer.Draw(paint);
        r.drawn = viewer.DrawCount();
        std::filesystem::create_directories(std::filesystem::path(png).parent_path());
        r.screenshot = SaveWindowScreenshot(viewer.GetNativeHandle(), png);

        // A click on the perimeter outline at a quarter of its length splits it there.
        MaterialIntervalRow* row = style->PerimProperty(0);
        ASSERT_NE(row, nullptr);
        r.intervalsBefore = row->intervals.Count();
        CompositeCurve2 upward = style->PerimProfile()->Outline()->outlines[0];
        upward.MakeRunUpward();
        const Point2 onOutline = upward.PointAtFraction(false, 0.25);
        const ViewPoint at = PixelOf(*editor, Point2{MirroredProfileX(onOutline.x), onOutline.y});
        Press(viewer, at, true);
        Press(viewer, at, false);
        r.afterClick = row->intervals.Count();
        if (r.afterClick > 1) r.split = row->intervals[1].start;
        // Pressed again it slides; dragged far off the outlines and released it goes.
        Press(viewer, at, true);
        MoveTo(viewer, ViewPoint{at.x, at.y - 40});
        MoveTo(viewer, ViewPoint{at.x - 5, 235});
        Press(viewer, ViewPoint{at.x - 5, 235}, false);
        r.afterDragOff = row->intervals.Count();

        // A material dragged onto the front face's marker gives the front face its slot.
        r.frontBefore = style->FrontMtlIdx();
        panel->Toolbar()->SetMode(DravProfileToolbar::kModeMaterial);
        const int32_t slot = style->MaterialStacks(true).Count() > 1 ? 1 : 0;
        editor->SetCurrentMaterial(slot);
        r.slot = editor->CurrentMaterial();
        double u = 1.0;
        editor->PixelToPlane(0, 0, u);
        const double fx = style->IsLathe() ? -32.5 : -16.5;
        const ViewPoint marker =
            PixelOf(*editor, Point2{fx, editor->Marks().frontFaceY - 9.5 * u - 8.0 * u});
        Press(viewer, marker, true);
        Press(viewer, marker, false);
        r.frontAfter = style->FrontMtlIdx();
        panel->Toolbar()->SetMode(DravProfileToolbar::kModeSplit);
        for (int32_t number : inFront) frames.ShowPanel(number);
        r.ready = true;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_TRUE(r.ready);
    EXPECT_GE(r.drawn, 1);
    EXPECT_TRUE(r.screenshot) << png;
    EXPECT_EQ(r.afterClick, r.intervalsBefore + 1);
    EXPECT_NEAR(r.split, 0.25, 0.02);
    EXPECT_EQ(r.afterDragOff, r.intervalsBefore);
    EXPECT_EQ(r.frontAfter, r.slot);
}

}  // namespace
