// The vector editor over several vector objects at once, and the scene selection of what
// the editor draws: a new Pen object stays selected on its own track.

#include "VectorEditorFixture.h"

#include "ui/views/DravSceneViewVector.h"

#include "app/DravSceneManager.h"
#include "extrude/ObjectX.h"
#include "geometry2d/InputProfile2.h"
#include "managers/DravTrackManager.h"
#include "objects/Profile.h"
#include "scene/SceneX.h"

#include "platform/win/WindowPresentation.h"

#include <cmath>
#include <utility>
#include <vector>

using namespace viewtest;

namespace {

class VectorEditorSelectionList : public VectorEditorFixture {
protected:
    // Two closed squares the view shows: left over pixels 30..100, right over 200..270, both
    // from pixel y 80 to 150 (scene -120..-50 and 50..120 by -50..20).
    void DrawTwoSquares() {
        DrawWithPen({{30, 150}, {100, 150}, {100, 80}, {30, 80}, {30, 150}});
        left = view->EditedObject();
        DrawWithPen({{200, 150}, {270, 150}, {270, 80}, {200, 80}, {200, 150}});
        right = view->EditedObject();
        ASSERT_NE(left, right);
        view->SetShownMembers({left, right}, false);
        view->SetEditorTool(DravSceneViewVector::kToolArrow, DravSceneViewVector::kSubToolObjectSelect);
    }
    static const InputProfile2& Outlines(ObjectX* object) { return *object->ShapeProfile()->Outline(); }
    static std::vector<Point2> AllPoints(ObjectX* object) {
        std::vector<Point2> out;
        for (const CompositeCurve2& outline : Outlines(object).outlines)
            for (const Point2& p : Points(outline)) out.push_back(p);
        return out;
    }
    static void ExpectMovedBy(const std::vector<Point2>& before, const std::vector<Point2>& after, Point2 by,
                              const char* what) {
        ASSERT_EQ(after.size(), before.size()) << what;
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_NEAR(after[i].x, before[i].x + by.x, 1e-9) << what << " point " << i;
            EXPECT_NEAR(after[i].y, before[i].y + by.y, 1e-9) << what << " point " << i;
        }
    }
    ObjectX* left = nullptr;
    ObjectX* right = nullptr;
};

// Shift-presses of the Selection tool gather several vector objects: the box frames all of
// them, a box drag and a nudge move every one, one undo takes a drag back from all, and a
// Shift-press on a selected object lets it go.
TEST_F(VectorEditorSelectionList, ShiftPressesGatherSeveralObjectsThatTheBoxMovesTogether) {
    DrawTwoSquares();
    Click(*view, 65, 150);  // the left square's bottom edge
    ASSERT_EQ(view->EditedObjects().size(), 1u);
    EXPECT_EQ(view->EditedObjects()[0], left);
    SetKeyStateDown(VK_SHIFT, true);
    Click(*view, 235, 80);  // the right square's top edge
    SetKeyStateDown(VK_SHIFT, false);
    ASSERT_EQ(Scene().SelectionCount(), 2);
    EXPECT_TRUE(left->IsSelected());
    EXPECT_TRUE(right->IsSelected());
    ASSERT_EQ(view->SelectedOutlines().size(), 2u);
    ASSERT_TRUE(view->BoxShown());
    // The box spans both squares; its pivot lies between them.
    const Point3* corners = view->BoxCorners();
    EXPECT_NEAR(corners[0].x, -120.0, 1e-9);
    EXPECT_NEAR(corners[1].x, 120.0, 1e-9);
    EXPECT_NEAR(corners[0].y, -50.0, 1e-9);
    EXPECT_NEAR(corners[2].y, 20.0, 1e-9);
    EXPECT_NEAR(view->Pivot().x, 0.0, 1e-9);
    qvEvent paint;
    view->Draw(paint);
    EXPECT_TRUE(SaveWindowScreenshot(view->GetNativeHandle(), OutputFolder() + "/vector-editor-two-objects.png"));

    const std::vector<Point2> leftStart = AllPoints(left), rightStart = AllPoints(right);
    Drag(*view, 65, 115, 85, 105);  // inside the box, over the left square
    ExpectMovedBy(leftStart, AllPoints(left), {20, 10}, "dragged left");
    ExpectMovedBy(rightStart, AllPoints(right), {20, 10}, "dragged right");
    view->TransformSelection(1, false, false);
    ExpectMovedBy(leftStart, AllPoints(left), {21, 10}, "nudged left");
    ExpectMovedBy(rightStart, AllPoints(right), {21, 10}, "nudged right");

    // One undo step holds both objects.
    ASSERT_GE(Manager().Undo(), 0);
    ExpectMovedBy(leftStart, AllPoints(left), {20, 10}, "nudge undone left");
    ExpectMovedBy(rightStart, AllPoints(right), {20, 10}, "nudge undone right");

    // A Shift-press on the right square takes it out again; a plain press on it edits it alone.
    view->RebuildSelectionBox(true);
    SetKeyStateDown(VK_SHIFT, true);
    Click(*view, 275, 140);
    SetKeyStateDown(VK_SHIFT, false);
    EXPECT_FALSE(right->IsSelected());
    EXPECT_TRUE(left->IsSelected());
    ASSERT_EQ(view->SelectedOutlines().size(), 1u);
    Click(*view, 275, 140);
    ASSERT_EQ(Scene().SelectionCount(), 1);
    EXPECT_EQ(Scene().GetSelected(0), right);
    EXPECT_EQ(view->EditedObjects().size(), 1u);
}

// At the path level a Shift-press adds one outline of another object; Alt-drag copies each
// selected outline into its own object; Delete with whole objects selected deletes them.
TEST_F(VectorEditorSelectionList, CopiesAndDeletionFollowEachOutlinesObject) {
    DrawTwoSquares();
    view->SetEditorTool(DravSceneViewVector::kToolArrow, DravSceneViewVector::kSubToolPathSelect);
    Click(*view, 65, 150);
    SetKeyStateDown(VK_SHIFT, true);
    Click(*view, 235, 150);
    SetKeyStateDown(VK_SHIFT, false);
    ASSERT_EQ(view->SelectedOutlines().size(), 2u);
    Drag(*view, 65, 115, 65, 175, VK_MENU);  // an Alt-drag copies, the copies move 60 down
    ASSERT_EQ(Outlines(left).outlines.Count(), 2);
    ASSERT_EQ(Outlines(right).outlines.Count(), 2);
    EXPECT_NEAR(BoundsOf(Outlines(left).outlines[1]).minY, -110.0, 1e-9);
    EXPECT_NEAR(BoundsOf(Outlines(right).outlines[1]).minY, -110.0, 1e-9);
    EXPECT_NEAR(BoundsOf(Outlines(left).outlines[0]).minY, -50.0, 1e-9) << "the original stays";

    // The object level takes both objects whole; Delete deletes both.
    view->SetEditorTool(DravSceneViewVector::kToolArrow, DravSceneViewVector::kSubToolObjectSelect);
    view->SelectAll();
    ASSERT_EQ(view->SelectedOutlines().size(), 4u);
    const int32_t objectsBefore = Scene().ObjectCount();
    view->DeleteSelection(true);
    EXPECT_EQ(Scene().FindMember("Vector Object.1"), nullptr);
    EXPECT_EQ(Scene().FindMember("Vector Object.2"), nullptr);
    EXPECT_LT(Scene().ObjectCount(), objectsBefore);
    EXPECT_TRUE(view->EditedObjects().empty());
}

// At the point level Shift-presses select anchors of two objects: Delete removes the object
// whose every point is selected and only the selected anchor of the other, which stays
// selected.
TEST_F(VectorEditorSelectionList, DeleteTakesWholeObjectsAndOnlyTheSelectedPointsOfOthers) {
    DrawTwoSquares();
    view->SetEditorTool(DravSceneViewVector::kToolArrow, DravSceneViewVector::kSubToolPointSelect);
    Click(*view, 65, 150);          // the left square's edge makes it the edited object
    Drag(*view, 20, 70, 110, 160);  // a band around it selects every point of it
    SetKeyStateDown(VK_SHIFT, true);
    Click(*view, 200, 150);  // the right square's bottom-left anchor joins
    SetKeyStateDown(VK_SHIFT, false);
    ASSERT_TRUE(left->IsSelected());
    ASSERT_TRUE(right->IsSelected());
    ASSERT_TRUE(left->ShapeProfile()->AllSelected());
    ASSERT_FALSE(right->ShapeProfile()->AllSelected());
    view->DeleteSelection(true);
    EXPECT_EQ(Scene().FindMember("Vector Object.1"), nullptr) << "the whole left square went";
    ASSERT_EQ(Scene().FindMember("Vector Object.2"), right);
    EXPECT_TRUE(right->IsSelected());
    ASSERT_EQ(Outlines(right).outlines.Count(), 1);
    const std::vector<Point2> rest = Points(Outlines(right).outlines[0]);
    for (const Point2& p : rest) EXPECT_FALSE(std::fabs(p.x - 50.0) < 1e-9 && std::fabs(p.y + 50.0) < 1e-9);
    EXPECT_GE(rest.size(), 3u);
}

// An object hidden in the scene or only in the editor takes no part in the edit, though it
// stays selected and listed by the view: the box frames the visible one alone, and a hidden
// edited object leaves the editing at the next rebuild.
TEST_F(VectorEditorSelectionList, HiddenObjectsTakeNoPartInTheEdit) {
    DrawTwoSquares();
    struct Case {
        const char* name;
        void (*hide)(ObjectX&, bool hidden);
    };
    const Case cases[] = {
        {"hidden", [](ObjectX& o, bool hidden) { o.SetVisible(!hidden); }},
        {"hidden in the editor", [](ObjectX& o, bool hidden) { o.SetEditorVisible(!hidden); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The right square is the edited object; both are selected.
        Click(*view, 235, 80);
        ASSERT_EQ(view->EditedObject(), right);
        Scene().AddToSelection(left, false, false, false);
        view->RebuildSelectionBox(true);
        ASSERT_EQ(view->EditedObjects().size(), 2u);

        c.hide(*right, true);
        view->RebuildSelectionBox(true);
        EXPECT_TRUE(right->IsSelected());
        EXPECT_EQ(view->EditedObjects(), std::vector<ObjectX*>{left});
        EXPECT_EQ(view->EditedObject(), left);
        ASSERT_EQ(view->SelectedOutlines().size(), 1u);
        ASSERT_TRUE(view->BoxShown());
        EXPECT_NEAR(view->BoxCorners()[0].x, -120.0, 1e-9);
        EXPECT_NEAR(view->BoxCorners()[1].x, -50.0, 1e-9);
        // A drag of the box leaves the hidden square where it was.
        const std::vector<Point2> hiddenStart = AllPoints(right);
        Drag(*view, 65, 115, 75, 115);
        ExpectMovedBy(hiddenStart, AllPoints(right), {0, 0}, "hidden square");

        c.hide(*right, false);
        Manager().Undo();
    }
}

TEST_F(VectorEditorSelectionList, APenObjectStaysSelectedOnItsOwnTrack) {
    DravTrackManager* tracks = app->GetTrackManager();
    ASSERT_NE(tracks, nullptr);
    // An empty object track (its node alone) that the next edit tidies away.
    ASSERT_EQ(tracks->NewTrack("Empty", {}, 0, true, false, true, false, -1, true), 0);
    const int32_t before = tracks->TrackCount();
    DrawWithPen({{100, 150}, {200, 150}, {200, 50}});
    ObjectX* object = view->EditedObject();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsSelected());
    EXPECT_NE(tracks->FindTrackOfObject(object), nullptr);
    EXPECT_EQ(tracks->TrackCount(), before);  // the empty row went, the new object has its own
}

}  // namespace
