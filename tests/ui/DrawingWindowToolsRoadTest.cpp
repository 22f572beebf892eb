// The drawing window's tool options and edit commands as a person uses them: the Pencil's
// tightness slider dragged on the shelf before a stroke, and Duplicate chosen from the Edit
// menu or typed as Ctrl+D while the drawing window has the keyboard.
#include "BothScreens.h"
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "extrude/ObjectX.h"
#include "geometry2d/InputProfile2.h"
#include "objects/Profile.h"
#include "managers/DravFrameManager.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureSlider.h"
#include "ui/controls/DravToolShelf.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectEditorPanel.h"
#include "ui/views/DravSceneViewVector.h"

#include "platform/win/WindowInput.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using setupinput::ClickAt;
using setupinput::ClickMiddleOf;
using setupinput::PumpAll;
using setupinput::ScreenPoint;
using V = DravSceneViewVector;

constexpr int32_t kDrawingPanel = 14;
constexpr int32_t kPencilTool = 15;
constexpr int32_t kPencilSlider = 48;
constexpr int32_t kEditMenu = 2000;
constexpr int32_t kDuplicateCommand = 2014;

DravObjectEditorPanel& ShownDrawingWindow() {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(kDrawingPanel);
    PumpAll();
    return *dynamic_cast<DravObjectEditorPanel*>(frames.GetPanel(kDrawingPanel));
}

int32_t PointCount(const CompositeCurve2& outline) {
    int32_t count = 0;
    for (int32_t i = 0; i < outline.curves.Count(); ++i) count += outline.curves[i].PointCount();
    return count;
}

// Presses at the first point, moves through the others one message at a time and releases
// at the last, as a hand drawing a stroke.
void StrokeThrough(const std::vector<POINT>& path) {
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    SimulateMouse(MouseAction::Move, path.front().x, path.front().y);
    SimulateMouse(MouseAction::LeftDown, path.front().x, path.front().y);
    PumpAll();
    for (const POINT& p : path) {
        SimulateMouse(MouseAction::Move, p.x, p.y);
        PumpAll();
    }
    SimulateMouse(MouseAction::LeftUp, path.back().x, path.back().y);
    PumpAll();
}

class DrawingWindowSession : public PrivateSettingsSession {};
using DrawingWindowRoad = screens::OnScreen<DrawingWindowSession>;

// The same stroke drawn twice with the Pencil, once after the slider was dragged to its loose
// end and once to its tight end. The stroke runs straight in 3-pixel steps with a spike of
// 15 pixels just before one of the points a loose stroke keeps (every seventh from the end,
// as the loose end passes over points within about 21 pixels of the last one kept): the
// loose stroke passes the spike over and is fitted with one segment, the tight one keeps it.
TEST_P(DrawingWindowRoad, PencilSliderSetsHowTightlyTheStrokeIsFitted) {
    constexpr int kStrokeSteps = 70, kSpikeAt = 35, kSpikeHeight = 15;
    struct Case {
        const char* end;
        bool toRight;
        double value;
        int32_t points = 0;
    };
    std::vector<Case> cases = {{"loose", false, 1.0}, {"tight", true, 100.0}};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectEditorPanel& drawing = ShownDrawingWindow();
        DravToolShelf& shelf = *drawing.ToolShelf();
        ClickMiddleOf(*shelf.FindItem(kPencilTool));
        ASSERT_EQ(shelf.GetTool(), kPencilTool);
        auto* slider = dynamic_cast<qvPictureSlider*>(shelf.FindSubToolItem(kPencilSlider));
        ASSERT_NE(slider, nullptr);
        ASSERT_FALSE(slider->IsHidden());
        V& canvas = *drawing.Canvas();
        qvRect local;
        canvas.GetLocalBounds(local);
        const int w = local.GetWidth(), h = local.GetHeight();
        ASSERT_GT(w, 200);
        ASSERT_GT(h, 100);
        for (size_t k = 0; k < cases.size(); ++k) {
            Case& c = cases[k];
            qvRect bounds;
            slider->GetLocalBounds(bounds);
            const int beyond = c.toRight ? bounds.GetWidth() + 20 : -20;
            setupinput::DragBetween(ScreenPoint(*slider, slider->HandleX(), 2), ScreenPoint(*slider, beyond, 2));
            EXPECT_DOUBLE_EQ(slider->GetValue(), c.value) << c.end;
            // Each stroke in a band of its own, away from the other's outline.
            const int base = h * int(k + 1) * 2 / 5;
            std::vector<POINT> path;
            for (int i = 0; i <= kStrokeSteps; ++i) {
                const int x = w / 4 + 3 * i;
                if (i == kSpikeAt)
                    for (const int dx : {-2, -1}) path.push_back(ScreenPoint(canvas, x + dx, base - kSpikeHeight));
                path.push_back(ScreenPoint(canvas, x, base));
            }
            StrokeThrough(path);
            ObjectX* drawn = canvas.EditedObject();
            ASSERT_NE(drawn, nullptr) << c.end;
            const InputProfile2& outlines = *drawn->ShapeProfile()->Outline();
            ASSERT_EQ(outlines.outlines.Count(), 1) << c.end;
            c.points = PointCount(outlines.outlines[0]);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(cases[0].points, 4) << "the loose stroke is one segment";
    EXPECT_GT(cases[1].points, cases[0].points) << "the tight stroke follows the spike";
}

// A Pen outline in the drawing window, then Duplicate by either road: both copy the outline
// into the same object, and neither makes a new object.
TEST_P(DrawingWindowRoad, DuplicateFromTheMenuDoesWhatCtrlDDoes) {
    struct Road {
        const char* name;
        bool menu;
        int32_t outlinesAdded = -1, objectsAdded = -1;
    };
    std::vector<Road> roads = {{"Ctrl+D", false}, {"Edit > Duplicate", true}};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        qvMenu* editMenu = nullptr;
        for (const auto& menu : frame.BarMenus())
            if (menu->GetId() == kEditMenu) editMenu = dynamic_cast<qvMenu*>(menu.get());
        ASSERT_NE(editMenu, nullptr);
        DravObjectEditorPanel& drawing = ShownDrawingWindow();
        V& canvas = *drawing.Canvas();
        qvRect local;
        canvas.GetLocalBounds(local);
        const int w = local.GetWidth(), h = local.GetHeight();
        SceneX& scene = *GetApp()->GetSceneManager()->GetScene();
        for (Road& road : roads) {
            drawing.ToolShelf()->SetTool(V::kToolPen, V::kSubToolBezierPen, true);
            canvas.DeselectAll();
            for (const auto& [x, y] : {std::pair{w / 4, h / 2}, {w / 2, h / 2}, {w / 4, h / 4}, {w / 4, h / 2}})
                ClickAt(ScreenPoint(canvas, x, y));
            ObjectX* drawn = canvas.EditedObject();
            ASSERT_NE(drawn, nullptr) << road.name;
            const InputProfile2& outlines = *drawn->ShapeProfile()->Outline();
            const int32_t outlinesBefore = outlines.outlines.Count(), objectsBefore = scene.ObjectCount();
            if (road.menu) {
                ASSERT_TRUE(setupinput::ClickMenuAndChoose(*editMenu, kDuplicateCommand)) << road.name;
                PumpAll();
            } else {
                SimulateKey(VK_CONTROL, true);
                SimulateKeyStroke('D');
                PumpAll();
                SimulateKey(VK_CONTROL, false);
                PumpAll();
            }
            road.outlinesAdded = outlines.outlines.Count() - outlinesBefore;
            road.objectsAdded = scene.ObjectCount() - objectsBefore;
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        EXPECT_EQ(road.outlinesAdded, 1) << "a copy of the outline in the drawn object";
        EXPECT_EQ(road.objectsAdded, 0) << "no new object";
    }
}

RUN_ON_BOTH_SCREENS(DrawingWindowRoad);

}  // namespace
