// The object drawing panel's canvas in the Set-Up Window: outlines drawn with the shelf's Pen
// become vector objects with rows in the object list and places on the canvas, and the
// Selection tool, or rows selected in the object list, take several of them into one edit,
// with one box around them all.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"
#include "TimelineWorld.h"

#include "anim/AnimElementCache.h"
#include "anim/AnimSequenceParams.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "managers/DravObjectManager.h"
#include "managers/DravFrameManager.h"
#include "toolkit/qvEvent.h"
#include "ui/controls/DravLayerList.h"
#include "ui/controls/DravToolShelf.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectEditorPanel.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/panels/DravProfilePanel.h"
#include "ui/views/DravProfileViewer.h"
#include "ui/views/DravSceneViewVector.h"
#include "managers/DravTrackManager.h"
#include "render/ViewRenderState.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/views/DravSceneView.h"

#include "platform/win/WindowPresentation.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using V = DravSceneViewVector;

// A click of the canvas at a pixel of its own, with or without Shift, as the window hands it on.
void ClickCanvas(V& canvas, int x, int y, bool shift = false) {
    qvRect bounds;
    canvas.GetBoundsInTopWindow(bounds, false);
    const int32_t dx = canvas.IsWindowless() ? bounds.left : 0, dy = canvas.IsWindowless() ? bounds.top : 0;
    qvEvent event;
    event.position = qvPoint(dx + x, dy + y);
    event.shift = shift;
    canvas.OnMouseDown(event);
    canvas.OnMouseUp(event);
}

// A drag with the mouse over the canvas between two of its pixels, through the window system.
void DragCanvas(V& canvas, int x0, int y0, int x1, int y1) {
    setupinput::DragBetween(setupinput::ScreenPoint(canvas, x0, y0), setupinput::ScreenPoint(canvas, x1, y1));
}

bool HasMember(const NameRefArray& members, const SceneMember* member) {
    for (int32_t i = 0; i < members.Count(); ++i)
        if (members[i].Value() == member) return true;
    return false;
}

// The object panels of a session, with two Pen triangles drawn on the canvas: the second
// has a style "Chunky" of its own; then the object-level Selection tool.
struct ObjectPanels {
    DravProfilePanel* profile = nullptr;
    DravObjectEditorPanel* drawing = nullptr;
    DravObjectListPanel* list = nullptr;
    std::vector<ObjectX*> drawn;
};

bool OpenWithTwoTrianglesOfTwoStyles(ObjectPanels& out) {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(14);
    frames.ShowPanel(15);
    out.profile = dynamic_cast<DravProfilePanel*>(frames.GetPanel(12));
    out.drawing = dynamic_cast<DravObjectEditorPanel*>(frames.GetPanel(14));
    out.list = dynamic_cast<DravObjectListPanel*>(frames.GetPanel(15));
    if (out.profile == nullptr || out.drawing == nullptr || out.list == nullptr) return false;
    V& canvas = *out.drawing->Canvas();
    qvRect local;
    canvas.GetLocalBounds(local);
    const int w = local.right - local.left, h = local.bottom - local.top;
    out.drawing->ToolShelf()->SetTool(14, V::kSubToolBezierPen, true);
    for (const int left : {w / 8, w * 5 / 8}) {
        canvas.DeselectAll();
        const std::pair<int, int> clicks[] = {{left, h / 2}, {left + w / 4, h / 2}, {left, h / 4}, {left, h / 2}};
        for (const auto& [x, y] : clicks) ClickCanvas(canvas, x, y);
        if (canvas.EditedObject() == nullptr) return false;
        out.drawn.push_back(canvas.EditedObject());
    }
    if (out.drawn[0]->Style() == nullptr) return false;
    auto* chunky = new ObjectXStyle(Scene(), "Chunky", *out.drawn[0]->Style());
    out.drawn[1]->SetStyle(chunky->GetName());
    if (out.drawn[1]->Style() != chunky) return false;
    out.drawing->ToolShelf()->SetTool(13, V::kSubToolObjectSelect, true);
    out.list->Refresh(2);
    return true;
}

TEST_F(SetupWindowSession, PenDrawnObjectsGetRowsAndTheSelectionToolEditsSeveral) {
    std::vector<std::string> failures;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(14);
        frames.ShowPanel(15);
        auto* panel = dynamic_cast<DravObjectEditorPanel*>(frames.GetPanel(14));
        auto* list = dynamic_cast<DravObjectListPanel*>(frames.GetPanel(15));
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(list, nullptr);
        V& canvas = *panel->Canvas();
        qvRect local;
        canvas.GetLocalBounds(local);
        const int w = local.right - local.left, h = local.bottom - local.top;
        ASSERT_GT(w, 100);
        ASSERT_GT(h, 100);
        // Two closed squares with the shelf's Pen, one in each half of the canvas.
        panel->ToolShelf()->SetTool(14, V::kSubToolBezierPen, true);
        const int top = h * 3 / 10, bottom = h * 6 / 10;
        const int lefts[2] = {w / 8, w * 5 / 8}, side = w / 4;
        std::vector<ObjectX*> drawn;
        for (int left : lefts) {
            canvas.DeselectAll();
            const std::pair<int, int> clicks[] = {
                {left, bottom}, {left + side, bottom}, {left + side, top}, {left, top}, {left, bottom}};
            for (const auto& [x, y] : clicks) ClickCanvas(canvas, x, y);
            ASSERT_NE(canvas.EditedObject(), nullptr);
            ASSERT_NE(canvas.EditedOutline(), nullptr);
            EXPECT_EQ(canvas.EditedOutline()->closed, 1);
            drawn.push_back(canvas.EditedObject());
        }
        ASSERT_NE(drawn[0], drawn[1]);
        // Each has its row under a track in the object list and its place on the canvas.
        list->Refresh(2);
        panel->Refresh(0);
        for (ObjectX* object : drawn) {
            SCOPED_TRACE(object->GetName());
            DravLayer* row = list->LayerList()->FindRowOfMember(object);
            EXPECT_NE(row, nullptr) << "a row in the object list";
            if (row != nullptr) {
                EXPECT_NE(list->LayerList()->ParentRowOf(row), nullptr) << "under its track";
            }
            EXPECT_TRUE(HasMember(canvas.ShownMembers(), object)) << "shown on the canvas";
        }
        // The Selection tool: a click on the left square's edge edits it alone, a Shift click
        // on the right one's edge adds it; the box then spans both.
        panel->ToolShelf()->SetTool(13, V::kSubToolObjectSelect, true);
        ClickCanvas(canvas, lefts[0] + side / 2, bottom);
        EXPECT_EQ(Scene().SelectionCount(), 1);
        EXPECT_TRUE(drawn[0]->IsSelected());
        ClickCanvas(canvas, lefts[1] + side, (top + bottom) / 2, true);
        EXPECT_TRUE(drawn[0]->IsSelected());
        EXPECT_TRUE(drawn[1]->IsSelected());
        const std::vector<ObjectX*> edited = canvas.EditedObjects();
        EXPECT_EQ(edited.size(), 2u);
        EXPECT_TRUE(canvas.BoxShown());
        double lowX = 1e300, highX = -1e300;
        for (int k = 0; k < 4; ++k) {
            lowX = std::min(lowX, canvas.BoxCorners()[k].x);
            highX = std::max(highX, canvas.BoxCorners()[k].x);
        }
        // The box reaches from the left square's left edge to the right square's right edge.
        double pixel = 1.0;
        const Point3 a = canvas.ScreenToScene(qvPoint(lefts[0], bottom), &pixel);
        const Point3 b = canvas.ScreenToScene(qvPoint(lefts[1] + side, bottom), &pixel);
        EXPECT_NEAR(lowX, a.x, 2 * pixel);
        EXPECT_NEAR(highX, b.x, 2 * pixel);
        // A press on empty space lets go of both; rows selected in the object list bring them
        // back into the edit, every outline of each.
        ClickCanvas(canvas, w / 2, h - 5);
        EXPECT_EQ(Scene().SelectionCount(), 0);
        EXPECT_FALSE(canvas.BoxShown());
        for (ObjectX* object : drawn)
            if (DravLayer* row = list->LayerList()->FindRowOfMember(object)) row->SetSelected(true, true);
        list->PostNotify(DravObjectListPanel::kLayerListId, DravLayerList::kNotifyChanged, qvEvent::kOther);
        EXPECT_EQ(canvas.SelectedOutlines().size(), 2u);
        EXPECT_TRUE(canvas.BoxShown());
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// A selection made through the object manager reaches the object panels: the Material Splits
// editor shows the selected object's style, the canvas takes that object into its edit, and
// the object list's rows mirror the selection.
TEST_F(SetupWindowSession, SelectingAnObjectOfAnotherStyleRefreshesTheObjectPanels) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        ObjectPanels panels;
        ASSERT_TRUE(OpenWithTwoTrianglesOfTwoStyles(panels));
        DravProfilePanel* profile = panels.profile;
        DravObjectListPanel* list = panels.list;
        V& canvas = *panels.drawing->Canvas();
        const std::vector<ObjectX*>& drawn = panels.drawn;

        DravObjectManager& objects = *GetApp()->GetObjectManager();
        for (const auto& [picked, other] : {std::pair{drawn[1], drawn[0]}, std::pair{drawn[0], drawn[1]}}) {
            SCOPED_TRACE(picked->GetName());
            objects.DeselectAll();
            ASSERT_TRUE(objects.SelectObjectByName(picked->GetName(), false));
            objects.SelectionChanged(false);
            EXPECT_EQ(profile->Toolbar()->Editor()->GetStyle(), picked->Style());
            const std::vector<ObjectX*> edited = canvas.EditedObjects();
            EXPECT_EQ(edited, std::vector<ObjectX*>{picked}) << "the canvas edits the selected object alone";
            EXPECT_TRUE(canvas.BoxShown());
            DravLayer* row = list->LayerList()->FindRowOfMember(picked);
            DravLayer* otherRow = list->LayerList()->FindRowOfMember(other);
            ASSERT_TRUE(row != nullptr && otherRow != nullptr);
            EXPECT_TRUE(row->IsSelected()) << "the list row mirrors the selection";
            EXPECT_FALSE(otherRow->IsSelected());
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// A style edit shows the current style again in Material Splits and on the drawing canvas:
// after the current object changed without a selection announcement, a tracking switch of
// the style brings that object's style into the bevel editor and the canvas lets go of the
// object it was editing for the one now selected.
TEST_F(SetupWindowSession, AStyleEditShowsTheCurrentStyleInTheObjectPanels) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        ObjectPanels panels;
        ASSERT_TRUE(OpenWithTwoTrianglesOfTwoStyles(panels));
        DravProfilePanel* profile = panels.profile;
        V& canvas = *panels.drawing->Canvas();
        const std::vector<ObjectX*>& drawn = panels.drawn;
        ObjectXStyle* chunky = drawn[1]->Style();

        DravObjectManager& objects = *GetApp()->GetObjectManager();
        objects.DeselectAll();
        ASSERT_TRUE(objects.SelectObjectByName(drawn[0]->GetName(), false));
        objects.SelectionChanged(false);
        ASSERT_EQ(profile->Toolbar()->Editor()->GetStyle(), drawn[0]->Style());
        ASSERT_EQ(canvas.EditedObject(), drawn[0]);

        // The scene selection and the current object move to the second object unannounced.
        Scene().ClearSelection(false);
        Scene().AddToSelection(drawn[1], false, false, false);
        objects.SetCurrentObject(drawn[1]);
        ASSERT_EQ(objects.CurrentStyle(), chunky);
        ASSERT_TRUE(chunky->TrackProperties());
        objects.SetSelectedStyleTracking(1, false);
        EXPECT_FALSE(chunky->TrackProperties());
        EXPECT_EQ(profile->Toolbar()->Editor()->GetStyle(), chunky);
        EXPECT_EQ(canvas.EditedObjects(), std::vector<ObjectX*>{drawn[1]});
        EXPECT_TRUE(canvas.BoxShown());
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// The names of a transition's objects in the order it launches them.
std::vector<std::string> LaunchedNames(AnimTransition& transition) {
    std::vector<std::string> names;
    for (const int32_t entry : transition.launchOrder)
        if (const Object* object = transition.GetElementCaches()[size_t(entry)]->GetObject())
            names.emplace_back(object->GetName());
    return names;
}

// The world box of a scene object found by name (undo puts copies in the scene).
BoundingBox WorldBoxOf(const std::string& name) {
    BoundingBox box;
    if (auto* object = dynamic_cast<Object*>(Scene().FindObject(name.c_str())))
        object->BoundsAtQuality(box, DAGNode::kModeRender);
    return box;
}

// Reshaping drawn objects reaches the track that animates them: two triangles on one track
// whose transition launches them left to right swap places in the launch order when the left
// one is dragged past the right one, and Edit > Undo brings the old order back. A drag of an
// object on no track leaves the track as it was.
TEST_F(SetupWindowSession, DraggingADrawnObjectRelaunchesItsTrack) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        ObjectPanels panels;
        ASSERT_TRUE(OpenWithTwoTrianglesOfTwoStyles(panels));
        V& canvas = *panels.drawing->Canvas();
        DravTrackManager& tracks = *GetApp()->GetTrackManager();
        const std::string left = panels.drawn[0]->GetName(), right = panels.drawn[1]->GetName();
        qvRect local;
        canvas.GetLocalBounds(local);
        const int w = local.GetWidth(), h = local.GetHeight();
        // A third triangle, low on the canvas, on no track.
        canvas.DeselectAll();
        panels.drawing->ToolShelf()->SetTool(14, V::kSubToolBezierPen, true);
        const std::pair<int, int> clicks[] = {
            {w / 8, h * 7 / 8}, {w / 4, h * 7 / 8}, {w / 8, h * 3 / 4}, {w / 8, h * 7 / 8}};
        for (const auto& [x, y] : clicks) ClickCanvas(canvas, x, y);
        ObjectX* loose = canvas.EditedObject();
        ASSERT_NE(loose, nullptr);
        const std::string looseName = loose->GetName();
        tracks.RemoveObjectsFromTracks({loose});
        ASSERT_EQ(tracks.FindTrackOfObject(loose), nullptr);

        AnimTrack* track = tracks.FindTrackOfObject(panels.drawn[0]);
        ASSERT_NE(track, nullptr);
        ASSERT_EQ(tracks.FindTrackOfObject(panels.drawn[1]), track) << "both triangles on one track";
        tolbtest::ReplaceSegments(Scene(), *track, "P0-29 T30-59 P60-89");
        tracks.RebuildTimeline();
        auto& transition = static_cast<AnimTransition&>(*track->GetSegment(1));
        transition.GetSequence().launchType = AnimSequenceParams::kLeftRight;
        tracks.RebuildTracks(track);
        ASSERT_EQ(LaunchedNames(transition), (std::vector<std::string>{left, right}));
        const BoundingBox rightBox = WorldBoxOf(right);
        GetApp()->GetFrameManager()->ShowPanel(14);  // the drawing canvas in front
        setupinput::PumpAll();
        panels.drawing->ToolShelf()->SetTool(13, V::kSubToolObjectSelect, true);

        // The Selection tool drags the loose triangle by its bottom edge across both: the
        // track neither takes it in nor changes.
        canvas.DeselectAll();
        DragCanvas(canvas, w * 3 / 16, h * 7 / 8, w * 3 / 16 + w * 5 / 8, h * 7 / 8);
        EXPECT_GT(WorldBoxOf(looseName).minX, rightBox.minX) << "the drag moved the loose outline";
        EXPECT_EQ(tracks.FindTrackOfObject(loose), nullptr);
        EXPECT_EQ(transition.GetElementCaches().size(), 3u) << "the track's node and its two triangles";
        EXPECT_EQ(LaunchedNames(transition), (std::vector<std::string>{left, right}));

        // The left triangle dragged past the right one launches second.
        canvas.DeselectAll();
        DragCanvas(canvas, w / 4, h / 2, w / 4 + w * 5 / 8, h / 2);
        EXPECT_GT(WorldBoxOf(left).minX, rightBox.minX) << "the drag moved the outline";
        EXPECT_EQ(LaunchedNames(transition), (std::vector<std::string>{right, left}));

        frame.PostNotify(2000, 2001, qvEvent::kOther);  // Edit > Undo
        track = tracks.FindTrackOfObject(Scene().FindObject(left.c_str()));
        ASSERT_NE(track, nullptr);
        EXPECT_LT(WorldBoxOf(left).minX, rightBox.minX);
        EXPECT_EQ(LaunchedNames(static_cast<AnimTransition&>(*track->GetSegment(1))),
                  (std::vector<std::string>{left, right}))
            << "undo launches as before";
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// The drawing window as a person finds it: the shelf shows the Selection tool and a drag
// over empty canvas draws nothing. With the shelf's Shape tool a drag draws a square that
// at once has its row in the object list, is the selection and is among what the 3D view
// draws, which shows it when its tab is brought up.
TEST_F(PrivateSettingsSession, TheCanvasDrawsWithTheShelfsToolAndShowsWhatItDrewAtOnce) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        // 3D Preview, the Object List and Object Drawing share the window's tabs; the
        // drawing panel is the one in front.
        frames.ShowPanel(1);
        setupinput::PumpAll();
        auto* preview = dynamic_cast<Drav3DPanel*>(frames.GetPanel(1));
        ASSERT_NE(preview, nullptr);
        DravSceneView& view = *preview->View(0);
        std::vector<uint32_t> before, after;
        int fw = 0, fh = 0;
        ASSERT_TRUE(CaptureWindowPixels(frame.GetNativeHandle(), before, fw, fh));
        frames.ShowPanel(15);
        frames.ShowPanel(14);
        auto* panel = dynamic_cast<DravObjectEditorPanel*>(frames.GetPanel(14));
        auto* list = dynamic_cast<DravObjectListPanel*>(frames.GetPanel(15));
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(list, nullptr);
        setupinput::PumpAll();
        V& canvas = *panel->Canvas();
        DravToolShelf& shelf = *panel->ToolShelf();
        EXPECT_EQ(shelf.GetTool(), 13);
        EXPECT_EQ(canvas.GetEditorTool(), shelf.GetTool()) << "the canvas draws with the shelf's tool";
        EXPECT_EQ(canvas.GetEditorSubTool(), shelf.GetSubTool());
        qvRect local;
        canvas.GetLocalBounds(local);
        const int w = local.GetWidth(), h = local.GetHeight();
        ASSERT_GT(w, 100);
        ASSERT_GT(h, 100);
        const int32_t objectsBefore = Scene().ObjectCount();
        DragCanvas(canvas, w / 8, h / 8, w / 4, h / 4);
        EXPECT_EQ(Scene().ObjectCount(), objectsBefore) << "a Selection drag draws nothing";

        ASSERT_NE(shelf.FindItem(17), nullptr);
        setupinput::ClickMiddleOf(*shelf.FindItem(17));  // the shelf's Shape tool
        ASSERT_EQ(shelf.GetTool(), 17);
        ASSERT_EQ(canvas.GetEditorTool(), 17);
        DragCanvas(canvas, w / 2, h / 2, w / 2 + w / 5, h / 2 + w / 5);
        ObjectX* drawn = canvas.EditedObject();
        ASSERT_NE(drawn, nullptr) << "the Shape tool drew an object";
        EXPECT_GT(Scene().ObjectCount(), objectsBefore);
        // No refresh by hand: the release brought the list, the selection and the style up.
        DravLayer* row = list->LayerList()->FindRowOfMember(drawn);
        EXPECT_NE(row, nullptr) << "the object list has its row";
        EXPECT_TRUE(row != nullptr && row->IsSelected()) << "and shows it selected";
        EXPECT_TRUE(drawn->IsSelected());
        EXPECT_NE(drawn->Style(), nullptr);
        const ViewRenderState& shown = view.GetRenderState();
        EXPECT_TRUE(!shown.useMemberList || HasMember(shown.memberList, drawn)) << "the 3D view lists the square";
        // The 3D Preview's tab brought to the front shows the square.
        frames.ShowPanel(1);
        setupinput::PumpAll();
        ASSERT_TRUE(CaptureWindowPixels(frame.GetNativeHandle(), after, fw, fh));
        ASSERT_EQ(before.size(), after.size());
        qvRect inFrame;
        view.GetBoundsInTopWindow(inFrame, false);
        int32_t changed = 0;
        for (int y = std::max(0, int(inFrame.top)); y < std::min(fh, int(inFrame.bottom)); ++y)
            for (int x = std::max(0, int(inFrame.left)); x < std::min(fw, int(inFrame.right)); ++x)
                changed += before[size_t(y) * size_t(fw) + size_t(x)] != after[size_t(y) * size_t(fw) + size_t(x)];
        EXPECT_GT(changed, 50) << "the 3D view draws the square";
        EXPECT_TRUE(SaveWindowScreenshot(
            frame.GetNativeHandle(),
            (std::filesystem::temp_directory_path() / "tolbrane-drawn-square.png").string()));
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

}  // namespace
