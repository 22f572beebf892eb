// The bevel editor of the Material Splits panel through the Set-Up Window of the effect: the
// view shows the selected letter's bevel profiles; a click on an outline splits its
// material interval, a split dragged off the outlines goes again, a material dropped on the
// front face's marker gives the face that slot; a screenshot shows the profiles.

#include "SetupWindowFixture.h"
#include "VectorEditorFixture.h"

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
#include "managers/DravObjectManager.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "materials/MaterialX.h"
#include "ui/controls/DravSwatchControl.h"
#include "ui/panels/DravPalettePanel.h"
#include "objects/Profile.h"
#include "scene/Camera.h"
#include "toolkit/qvEvent.h"

#include "render/gl/GLProfileViews.h"
#include "render/gl/GLViewText.h"
#include "render/ViewRenderState.h"

#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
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

void Click(DravProfileViewer& viewer, ViewPoint at) {
    Press(viewer, at, true);
    Press(viewer, at, false);
}

// The pixel of the style's perimeter outline at a fraction of its length.
ViewPoint OnPerimeterOf(ProfilePointEditor& editor, const ObjectXStyle& style, double fraction) {
    CompositeCurve2 upward = style.PerimProfile()->Outline()->outlines[0];
    upward.MakeRunUpward();
    const Point2 p = upward.PointAtFraction(false, fraction);
    return PixelOf(editor, Point2{MirroredProfileX(p.x), p.y});
}

// The pixel of the front face's marker, where a dropped material gives the face its slot.
ViewPoint FrontFaceMarker(ProfilePointEditor& editor, const ObjectXStyle& style) {
    double u = 1.0;
    editor.PixelToPlane(0, 0, u);
    const double fx = style.IsLathe() ? -32.5 : -16.5;
    return PixelOf(editor, Point2{fx, editor.Marks().frontFaceY - 9.5 * u - 8.0 * u});
}

// Lays the panel out at the size the sessions use and shows the selection's profiles.
ProfilePointEditor* ShowProfiles(DravProfilePanel& panel) {
    qvEvent size;
    panel.SetFrame(qvRect(0, 0, 300, 241));
    panel.OnSize(size);
    panel.RebuildFromScene(0);
    return panel.Toolbar()->Editor();
}

TEST_F(SetupWindowSession, BevelEditorSplitsOutlinesAndTakesMaterials) {
    struct Results {
        bool ready = false;
        int intervalsBefore = 0, afterClick = 0, afterDragOff = 0;
        double split = -1.0;
        int32_t frontBefore = -1, frontAfter = -1;
        int32_t slot = -1;
    } r;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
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
        ProfilePointEditor* editor = ShowProfiles(*panel);
        DravProfileViewer& viewer = *panel->Viewer();
        ASSERT_NE(editor, nullptr);
        ObjectXStyle* style = letter->Style();
        ASSERT_EQ(editor->GetStyle(), style);
        ASSERT_NE(style->PerimProfile(), nullptr);

        // A click on the perimeter outline at a quarter of its length splits it there.
        MaterialIntervalRow* row = style->PerimProperty(0);
        ASSERT_NE(row, nullptr);
        r.intervalsBefore = row->intervals.Count();
        const ViewPoint at = OnPerimeterOf(*editor, *style, 0.25);
        Click(viewer, at);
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
        Click(viewer, FrontFaceMarker(*editor, *style));
        r.frontAfter = style->FrontMtlIdx();
        panel->Toolbar()->SetMode(DravProfileToolbar::kModeSplit);
        r.ready = true;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_TRUE(r.ready);
    EXPECT_EQ(r.afterClick, r.intervalsBefore + 1);
    EXPECT_NEAR(r.split, 0.25, 0.02);
    EXPECT_EQ(r.afterDragOff, r.intervalsBefore);
    EXPECT_EQ(r.frontAfter, r.slot);
}

// With two letters selected, a split made on the first one's profile and a material
// dropped on its front face reach the other letter's style too, each edit as one undo
// step that takes it back from both. Space held at a press lends the Move or Size tool.
TEST_F(SetupWindowSession, BevelEditsReachEverySelectedLettersStyle) {
    struct Results {
        bool ready = false, ownStyles = false;
        int before = 0, edited = 0, other = 0, undoSteps = 0, editedUndone = 0, otherUndone = 0;
        int32_t otherFront = -1, slot = -1;
        std::vector<int32_t> spaceModes;
    } r;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        auto* panel = dynamic_cast<DravProfilePanel*>(frames.GetPanel(12));
        ASSERT_NE(panel, nullptr);
        auto* first = dynamic_cast<ObjectX*>(Scene().FindMember("TextBlock.1 T"));
        auto* second = dynamic_cast<ObjectX*>(Scene().FindMember("TextBlock.1 l"));
        ASSERT_TRUE(first != nullptr && second != nullptr);
        ObjectXStyle* style = first->Style();
        ObjectXStyle* otherStyle = second->Style();
        ASSERT_TRUE(style != nullptr && otherStyle != nullptr);
        r.ownStyles = style != otherStyle;
        Scene().ClearSelection(false);
        Scene().AddToSelection(first, false, false, false);
        Scene().AddToSelection(second, false, false, false);
        GetApp()->GetObjectManager()->SelectionChanged(true);
        ProfilePointEditor* editor = ShowProfiles(*panel);
        DravProfileViewer& viewer = *panel->Viewer();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->GetStyle(), style);
        ASSERT_TRUE(style->PerimProperty(0) != nullptr && otherStyle->PerimProperty(0) != nullptr);
        r.before = otherStyle->PerimProperty(0)->intervals.Count();
        int32_t undoBefore = 0, redo = 0;
        Scene().GetUndoState(undoBefore, redo);

        Click(viewer, OnPerimeterOf(*editor, *style, 0.25));
        r.edited = style->PerimProperty(0)->intervals.Count();
        r.other = otherStyle->PerimProperty(0)->intervals.Count();
        int32_t undoAfter = 0;
        Scene().GetUndoState(undoAfter, redo);
        r.undoSteps = undoAfter - undoBefore;
        GetApp()->GetSceneManager()->Undo();
        style = first->Style();
        otherStyle = second->Style();
        r.editedUndone = style->PerimProperty(0)->intervals.Count();
        r.otherUndone = otherStyle->PerimProperty(0)->intervals.Count();

        // The front face's marker takes the dropped slot on both letters.
        GetApp()->GetObjectManager()->SelectionChanged(true);
        panel->RebuildFromScene(0);
        editor = panel->Toolbar()->Editor();
        panel->Toolbar()->SetMode(DravProfileToolbar::kModeMaterial);
        r.slot = style->MaterialStacks(true).Count() > 1 ? 1 : 0;
        editor->SetCurrentMaterial(r.slot);
        Click(viewer, FrontFaceMarker(*editor, *style));
        r.otherFront = second->Style()->FrontMtlIdx();
        panel->Toolbar()->SetMode(DravProfileToolbar::kModeSplit);

        // Space held at a press moves the profile (with Ctrl sizes it) until the release.
        for (const bool control : {false, true}) {
            SetKeyStateDown(VK_SPACE, true);
            SetKeyStateDown(VK_CONTROL, control);
            Press(viewer, ViewPoint{10, 10}, true);
            r.spaceModes.push_back(panel->Toolbar()->GetMode());
            Press(viewer, ViewPoint{10, 10}, false);
            SetKeyStateDown(VK_CONTROL, false);
            SetKeyStateDown(VK_SPACE, false);
            r.spaceModes.push_back(panel->Toolbar()->GetMode());
        }
        r.ready = true;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_TRUE(r.ready);
    EXPECT_TRUE(r.ownStyles) << "each letter has a style of its own";
    EXPECT_EQ(r.edited, r.before + 1);
    EXPECT_EQ(r.other, r.before + 1) << "the other selected letter's style took the split";
    EXPECT_EQ(r.undoSteps, 1);
    EXPECT_EQ(r.editedUndone, r.before);
    EXPECT_EQ(r.otherUndone, r.before) << "one undo takes the split back from both";
    EXPECT_EQ(r.otherFront, r.slot);
    const std::vector<int32_t> spaceModes{DravProfileToolbar::kModeMove, DravProfileToolbar::kModeSplit,
                                          DravProfileToolbar::kModeSize, DravProfileToolbar::kModeSplit};
    EXPECT_EQ(r.spaceModes, spaceModes);
}

void PumpMessages() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Presses on one window and releases on another (window pixels), passing over the stops.
void DragAcross(qvWindow& from, ViewPoint start, std::initializer_list<std::pair<qvWindow*, ViewPoint>> stops) {
    int fx = 0, fy = 0;
    from.GetScreenPosition(fx, fy);
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    SimulateMouse(MouseAction::Move, fx + start.x, fy + start.y);
    SimulateMouse(MouseAction::LeftDown, fx + start.x, fy + start.y);
    PumpMessages();
    int lastX = fx + start.x, lastY = fy + start.y;
    for (const auto& [window, at] : stops) {
        int wx = 0, wy = 0;
        window->GetScreenPosition(wx, wy);
        for (int step = 1; step <= 4; ++step) {
            SimulateMouse(MouseAction::Move, lastX + (wx + at.x - lastX) * step / 4, lastY + (wy + at.y - lastY) * step / 4);
            PumpMessages();
        }
        lastX = wx + at.x, lastY = wy + at.y;
    }
    SimulateMouse(MouseAction::LeftUp, lastX, lastY);
    PumpMessages();
}

// The point editor alone on the bevel profiles of a vector object drawn with the Pen, in
// a 300 by 200 view of "profile_cam".
class ProfilePointEditing : public viewtest::VectorEditorFixture {
protected:
    void SetUp() override {
        VectorEditorFixture::SetUp();
        DrawWithPen({{100, 150}, {200, 150}, {200, 50}, {100, 50}, {100, 150}});
        ASSERT_NE(view->EditedObject(), nullptr);
        style = view->EditedObject()->Style();
        ASSERT_NE(style, nullptr);
        ASSERT_NE(style->PerimProfile(), nullptr);
        camera = Scene().FindCamera<Camera>("profile_cam");
        ASSERT_NE(camera, nullptr);
        camera->SetAspect(1.5);
        editor = std::make_unique<ProfilePointEditor>(camera, ViewRect(0, 299, 199, 0));
        editor->SetStyle(style, true);
        editor->SetMode(ProfilePointEditor::kModeSplit);
        ASSERT_NE(style->PerimProperty(0), nullptr);
    }
    // The pixel of the perimeter outline at a fraction of its length.
    ViewPoint OnPerimeter(double fraction) { return OnPerimeterOf(*editor, *style, fraction); }
    void Gesture(std::initializer_list<ViewPoint> path) {
        const ViewPoint* first = path.begin();
        editor->MouseDown(first->x, first->y, false);
        for (const ViewPoint* p = first + 1; p != path.end(); ++p) editor->MouseDrag(p->x, p->y);
        editor->MouseUp();
    }
    std::vector<double> Splits() {
        std::vector<double> out;
        const MaterialIntervalRow& row = *style->PerimProperty(0);
        for (int32_t k = 1; k < row.intervals.Count(); ++k) out.push_back(row.intervals[k].start);
        return out;
    }
    ObjectXStyle* style = nullptr;
    Camera* camera = nullptr;
    std::unique_ptr<ProfilePointEditor> editor;
};

TEST_F(ProfilePointEditing, ClicksSplitAnIntervalAwayFromItsEnds) {
    struct Case {
        double fraction;
        size_t splits;
    };
    for (const Case c : {Case{0.3, 1}, Case{0.0005, 0}, Case{0.9995, 0}}) {
        style->PerimProperty(0)->Reset();
        const ViewPoint at = OnPerimeter(c.fraction);
        Gesture({at});
        const std::vector<double> splits = Splits();
        ASSERT_EQ(splits.size(), c.splits) << c.fraction;
        if (c.splits == 1) {
            EXPECT_NEAR(splits[0], c.fraction, 0.02);
            // Both halves keep the slot of the interval they came from.
            EXPECT_EQ(style->PerimProperty(0)->intervals[0].type, style->PerimProperty(0)->intervals[1].type);
        }
    }
}

TEST_F(ProfilePointEditing, SplitsSlideAndGoWhenDraggedPastANeighbourOrOffTheOutlines) {
    Gesture({OnPerimeter(0.25)});
    Gesture({OnPerimeter(0.5)});
    ASSERT_EQ(Splits().size(), 2u);
    MaterialIntervalRow& row = *style->PerimProperty(0);
    for (int32_t k = 0; k < 3; ++k) row.intervals[k].type = k;
    // Slid between its neighbours: it follows.
    Gesture({OnPerimeter(0.25), OnPerimeter(0.3), OnPerimeter(0.35)});
    ASSERT_EQ(Splits().size(), 2u);
    EXPECT_NEAR(Splits()[0], 0.35, 0.02);
    // Dragged past the next split and released on the outline: it goes, the merged
    // interval takes the slot of the side it was dragged towards, a split is made there.
    Gesture({OnPerimeter(0.35), OnPerimeter(0.6), OnPerimeter(0.75)});
    ASSERT_EQ(Splits().size(), 2u);
    EXPECT_NEAR(Splits()[0], 0.5, 1e-9);
    EXPECT_NEAR(Splits()[1], 0.75, 0.02);
    EXPECT_EQ(row.intervals[0].type, 1);
    // Dragged far off every outline: it goes.
    Gesture({OnPerimeter(0.75), ViewPoint{5, 5}});
    EXPECT_EQ(Splits().size(), 1u);
}

// A split dragged past its neighbour comes back onto the outline only where it keeps the
// gap a new split keeps: released on another split, or a hair beside it, nothing changes;
// released clear of the others, the split moves there. The mouse works the bevel view.
TEST_F(ProfilePointEditing, ASplitDraggedPastANeighbourLandsOnlyClearOfTheOtherSplits) {
    // Beside the drawing view, so that the pointer finds the bevel view.
    DravProfileToolbar toolbar(qvRect(320, 0, 620, 30), top.get());
    DravProfileViewer viewer(qvRect(320, 40, 620, 240), top.get(), toolbar);
    toolbar.RebuildEditors(Scene(), 300, 200);
    toolbar.SetMode(DravProfileToolbar::kModeSplit);
    toolbar.SetStyle(style);
    qvEvent paint;
    viewer.Draw(paint);
    ProfilePointEditor& bevel = *toolbar.Editor();
    const auto at = [&](double fraction) { return OnPerimeterOf(bevel, *style, fraction); };
    MaterialIntervalRow& row = *style->PerimProperty(0);
    const auto threeSplits = [&] {
        row.Reset();
        for (const double fraction : {0.25, 0.5, 0.75}) DragAcross(viewer, at(fraction), {});
    };
    struct Case {
        const char* name;
        double besideRelease;  // where the third split lies, from where the release lands
    };
    for (const Case c : {Case{"on a split", 0.0}, Case{"a hair after a split", 0.001},
                         Case{"a hair before a split", -0.001}}) {
        SCOPED_TRACE(c.name);
        threeSplits();
        ASSERT_EQ(Splits().size(), 3u);
        // Where a release at that pixel lands: the split the click there made.
        const double landing = Splits()[2];
        row.intervals[2].end = row.intervals[3].start = landing + c.besideRelease;
        for (int32_t k = 0; k < 4; ++k) row.intervals[k].type = k;
        const std::vector<double> before = Splits();
        // On its way the split slides up to its neighbour, then passes it.
        DragAcross(viewer, at(0.25), {{&viewer, at(0.6)}, {&viewer, at(0.75)}});
        const std::vector<double> after = Splits();
        ASSERT_EQ(after.size(), 3u) << "no split goes";
        EXPECT_LT(after[0], 0.5);
        EXPECT_EQ(after[1], before[1]);
        EXPECT_EQ(after[2], before[2]) << "no sliver is made beside the third split";
        for (int32_t k = 0; k < row.intervals.Count(); ++k)
            EXPECT_GE(row.intervals[k].end - row.intervals[k].start, MaterialIntervalRow::kMinGap) << k;
    }
    // Clear of the others, the dragged split leaves its interval and lands where it was let go.
    threeSplits();
    DragAcross(viewer, at(0.25), {{&viewer, at(0.6)}, {&viewer, at(0.65)}});
    const std::vector<double> moved = Splits();
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_NEAR(moved[0], 0.5, 0.02);
    EXPECT_NEAR(moved[1], 0.65, 0.02);
    EXPECT_NEAR(moved[2], 0.75, 0.02);
    SimulateMouse(MouseAction::Move, -50, -50);
    Pump();
}

TEST_F(ProfilePointEditing, MaterialsGoOnlyToSlotsTheStyleHas) {
    editor->SetMode(ProfilePointEditor::kModeMaterial);
    const int32_t stacks = style->MaterialStacks(true).Count();
    editor->SetCurrentMaterial(stacks);  // no such slot: kept
    EXPECT_EQ(editor->CurrentMaterial(), 0);
    editor->SetCurrentMaterial(stacks - 1);
    EXPECT_EQ(editor->CurrentMaterial(), stacks - 1);
    // Released away from every marker: nothing changes.
    const int32_t front = style->FrontMtlIdx(), back = style->BackMtlIdx();
    Gesture({ViewPoint{2, 100}});
    EXPECT_EQ(style->FrontMtlIdx(), front);
    EXPECT_EQ(style->BackMtlIdx(), back);
    EXPECT_EQ(style->PerimProperty(0)->intervals[0].type, 0);
}

// Drags of a Material Docks dock (drag kind 2) over the bevel view: only the drop changes
// anything; a swatch of the bins finds no dock without the docks panel and is refused.
TEST_F(ProfilePointEditing, MaterialDragsChangeNothingBeforeTheDrop) {
    DravProfileToolbar toolbar(qvRect(0, 0, 300, 30), top.get());
    DravProfileViewer viewer(qvRect(0, 40, 300, 240), top.get(), toolbar);
    toolbar.RebuildEditors(Scene(), 300, 200);
    toolbar.SetMode(DravProfileToolbar::kModeSplit);
    toolbar.SetStyle(style);
    ProfilePointEditor& bevel = *toolbar.Editor();
    qvEvent paint;
    viewer.Draw(paint);
    ASSERT_EQ(viewer.DrawCount(), 1);
    EXPECT_TRUE(SaveWindowScreenshot(viewer.GetNativeHandle(), OutputFolder() + "/bevel-editor.png"));
    auto* material = new MaterialX(Scene(), "Probe");
    DravMaterialStyle probe(&Scene(), *material, 1);
    DravSwatchControl swatch(qvRect(200, 250, 236, 280), top.get(), 20001, 1, true, false, true, false);
    swatch.SetStyle(&probe, false);
    DravSwatchControl dock(qvRect(240, 250, 276, 280), top.get(), DravPalettePanel::kFirstDockId, 2, true, false,
                           true, false);
    dock.SetStyle(&probe, false);
    const int32_t materials = Scene().MaterialCount();
    style->SetFrontMtlIdx(2);

    DragAcross(swatch, ViewPoint{15, 15}, {{&viewer, ViewPoint{150, 100}}, {&swatch, ViewPoint{15, 15}}});
    EXPECT_EQ(Scene().MaterialCount(), materials);
    EXPECT_EQ(toolbar.GetMode(), DravProfileToolbar::kModeSplit) << "refused: no dock to take it";

    DragAcross(dock, ViewPoint{15, 15}, {{&viewer, ViewPoint{150, 100}}, {&dock, ViewPoint{15, 15}}});
    EXPECT_EQ(Scene().MaterialCount(), materials);
    EXPECT_EQ(style->FrontMtlIdx(), 2);
    EXPECT_EQ(toolbar.GetMode(), DravProfileToolbar::kModeMaterial) << "accepted, then left";

    // Dropped on the front face's marker: the face takes the dock's slot (0, the one
    // material stack of a vector object's style).
    {
        double u = 1.0;
        bevel.PixelToPlane(0, 0, u);
        const double fx = style->IsLathe() ? -32.5 : -16.5;
        const ViewPoint marker = PixelOf(bevel, Point2{fx, bevel.Marks().frontFaceY - 17.5 * u});
        DragAcross(dock, ViewPoint{15, 15}, {{&viewer, marker}});
        EXPECT_EQ(style->FrontMtlIdx(), 0);
        EXPECT_EQ(toolbar.GetMode(), DravProfileToolbar::kModeSplit);
    }
    SimulateMouse(MouseAction::Move, -50, -50);
    Pump();
}

// A dock whose slot the style has no stack for yet, dropped beside every marker, leaves
// the style as it was; dropped on the front face's marker, the style gets the stacks up to
// that slot and the face takes it, and one undo step takes both back.
TEST_F(ProfilePointEditing, AMaterialDroppedBesideTheMarkersAddsNoStack) {
    DravProfileToolbar toolbar(qvRect(0, 0, 300, 30), top.get());
    DravProfileViewer viewer(qvRect(0, 40, 300, 240), top.get(), toolbar);
    toolbar.RebuildEditors(Scene(), 300, 200);
    toolbar.SetStyle(style);
    qvEvent paint;
    viewer.Draw(paint);
    auto* material = new MaterialX(Scene(), "Probe");
    DravMaterialStyle probe(&Scene(), *material, 1);
    constexpr int32_t kSlot = 3;
    DravSwatchControl dock(qvRect(240, 250, 276, 280), top.get(), DravPalettePanel::kFirstDockId + kSlot, 2, true,
                           false, true, false);
    dock.SetStyle(&probe, false);
    const int32_t stacks = style->MaterialStacks(true).Count();
    ASSERT_LE(stacks, kSlot) << "the slot is new to the style";
    const int32_t front = style->FrontMtlIdx();
    int32_t undoBefore = 0, redo = 0;
    Scene().GetUndoState(undoBefore, redo);

    DragAcross(dock, ViewPoint{15, 15}, {{&viewer, ViewPoint{2, 100}}});
    EXPECT_EQ(style->MaterialStacks(true).Count(), stacks) << "beside the markers";
    EXPECT_EQ(style->FrontMtlIdx(), front);
    int32_t undo = 0;
    Scene().GetUndoState(undo, redo);
    EXPECT_EQ(undo, undoBefore) << "nothing changed, nothing to undo";

    DragAcross(dock, ViewPoint{15, 15}, {{&viewer, FrontFaceMarker(*toolbar.Editor(), *style)}});
    EXPECT_EQ(style->MaterialStacks(true).Count(), kSlot + 1);
    EXPECT_EQ(style->FrontMtlIdx(), kSlot);
    Scene().GetUndoState(undo, redo);
    ASSERT_EQ(undo, undoBefore + 1) << "one step for the drop";
    Scene().Undo();
    // The undo puts the style's record back in place: it is found again by its name.
    style = view->EditedObject()->Style();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->MaterialStacks(true).Count(), stacks);
    EXPECT_EQ(style->FrontMtlIdx(), front);
    SimulateMouse(MouseAction::Move, -50, -50);
    Pump();
}

// The viewer names the faces and the two profiles in the view font, each label in its own
// place: zoomed out so that the profiles lie closer than 75 pixels, the labels shrink and
// OUTSIDE keeps clear of FRONT.
TEST_F(ProfilePointEditing, TheViewerLabelsTheSidesInTheViewFont) {
    DravProfileToolbar toolbar(qvRect(0, 0, 300, 30), top.get());
    DravProfileViewer viewer(qvRect(0, 40, 300, 240), top.get(), toolbar);
    toolbar.RebuildEditors(Scene(), 300, 200);
    toolbar.SetStyle(style);
    ProfilePointEditor& bevel = *toolbar.Editor();
    qvEvent paint;
    viewer.Draw(paint);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(CaptureWindowPixels(viewer.GetNativeHandle(), pixels, width, height));
    EXPECT_TRUE(SaveWindowScreenshot(viewer.GetNativeHandle(), OutputFolder() + "/bevel-editor-labels.png"));
    double u = 1.0;
    bevel.PixelToPlane(0, 0, u);
    ASSERT_GT(u, 33.0 / 75.0) << "the profiles lie closer than 75 pixels";
    ViewRenderState state;
    state.orthoUnitsPerPixel = u;
    const std::vector<BevelGridLabel> labels =
        ProfileViewerLabels(state, false, bevel.Marks().frontFaceY, bevel.Marks().backFaceY);
    ASSERT_EQ(labels.size(), 4u);
    for (const BevelGridLabel& label : labels) {
        SCOPED_TRACE(label.text);
        EXPECT_LT(label.scale, 1.0);
        // Grey ink (the small glyphs of the dark grey label colour, smoothed, on the light
        // background; the dashed axes are lighter) inside the label's quads.
        int32_t ink = 0;
        for (const SceneGlyph& glyph :
             SceneTextGlyphs(state, label.text, label.point, label.vertical, nullptr, label.scale)) {
            const ViewPoint a = PixelOf(bevel, Point2{glyph.corners[3].x, glyph.corners[3].y});
            const ViewPoint b = PixelOf(bevel, Point2{glyph.corners[1].x, glyph.corners[1].y});
            for (int32_t y = std::max(a.y, 0); y <= std::min(b.y, height - 1); ++y)
                for (int32_t x = std::max(a.x, 0); x <= std::min(b.x, width - 1); ++x) {
                    const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
                    const int r = int((p >> 16) & 0xff), g = int((p >> 8) & 0xff), bl = int(p & 0xff);
                    ink += r < 0xb0 && std::abs(r - g) < 8 && std::abs(g - bl) < 8 ? 1 : 0;
                }
        }
        EXPECT_GE(ink, 4 * int32_t(std::strlen(label.text)));
    }
}

}  // namespace
