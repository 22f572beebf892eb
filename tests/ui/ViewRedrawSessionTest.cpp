// What a person sees of the Set-Up Window after each thing they do: every tab that comes to
// the front paints the whole of its panel, and the 3D views draw again after every change
// of what they show. Headless: the window system's own pixels, read as the screen shows them.
#include "SetupWindowFixture.h"

#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/views/DravMultiSceneView.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/DravSceneViewTopMenu.h"
#include "app/DravSceneManager.h"
#include "managers/DravCameraManager.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPanel.h"

#include "platform/gdi/Gdi.h"
#include "platform/win/WindowPresentation.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

Drav3DPanel* ThreeDPanel() { return dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1)); }

// A colour no panel draws: what still has it after a paint was left unpainted.
constexpr COLORREF kPoison = RGB(0x13, 0xF7, 0xA9);
constexpr uint32_t kPoisonPixel = 0x13F7A9;

void Poison(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(kPoison);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

// The window's client rectangle in its top window's client coordinates.
RECT RectInTop(HWND window, HWND top) {
    RECT r;
    GetClientRect(window, &r);
    MapWindowPoints(window, top, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int CountPixels(const std::vector<uint32_t>& pixels, int width, const RECT& r, uint32_t value) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += (pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF) == value;
    return n;
}

// Runs what the message loop runs after each message: the idle redraw, then the paints.
std::vector<uint32_t> PaintAndCapture(HWND top, int& outWidth, int& outHeight) {
    RedrawAllDirtyWindowsAndFocus();
    std::vector<uint32_t> pixels;
    CaptureWindowPixels(top, pixels, outWidth, outHeight);
    return pixels;
}

// Each tab in turn: the window is poisoned, the tab brought to the front through the frame
// manager (as the Panels menu does), and no poison may remain inside its panel.
TEST_F(PrivateSettingsSession, EveryTabPaintsAllOfItsPanelWhenItComesToTheFront) {
    struct Row {
        std::string title;
        int area = 0, unpainted = -1;
    };
    std::vector<Row> rows;
    int32_t frontAtOpening = -1;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        HWND top = frame.GetNativeHandle();
        std::vector<int32_t> order;
        for (int32_t i = 0; frames.DockedPanelNumberAt(i) >= 0; ++i) order.push_back(frames.DockedPanelNumberAt(i));
        // The tab in front at the opening comes last: showing it first would change nothing.
        for (int32_t number : order)
            if (qvPanel* holder = frames.GetPanelHolder(number, false); holder != nullptr && !holder->IsHidden())
                frontAtOpening = number;
        std::stable_partition(order.begin(), order.end(), [&](int32_t n) { return n != frontAtOpening; });
        int width = 0, height = 0;
        for (int32_t number : order) {
            qvPanel* holder = frames.GetPanelHolder(number, false);
            if (holder == nullptr) continue;
            PaintAndCapture(top, width, height);
            Poison(top);
            frames.ShowPanel(number);
            const std::vector<uint32_t> pixels = PaintAndCapture(top, width, height);
            Row row;
            row.title = DravFrameManager::Panel(number).title;
            const RECT r = RectInTop(holder->GetNativeHandle(), top);
            row.area = (r.right - r.left) * (r.bottom - r.top);
            row.unpainted = CountPixels(pixels, width, r, kPoisonPixel);
            rows.push_back(row);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(frontAtOpening, 1) << "a new window opens on the 3D Preview";
    EXPECT_GE(rows.size(), 14u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_GT(row.area, 0);
        EXPECT_EQ(row.unpainted, 0) << "pixels of the panel that nothing painted";
    }
}

// The views of the 3D Preview draw again after each thing that changes what they show,
// without any other step (no layout change, no click in them).
TEST_F(PrivateSettingsSession, The3DViewsDrawAgainAfterEveryChangeOfWhatTheyShow) {
    struct Row {
        const char* name;
        std::function<void(DravFrameWindow&, Drav3DPanel&)> act;
    };
    const Row kRows[] = {
        {"the tab shown again",
         [](DravFrameWindow&, Drav3DPanel&) {
             GetApp()->GetFrameManager()->ShowPanel(15);
             GetApp()->GetFrameManager()->ShowPanel(1);
         }},
        {"Edit > Select All", [](DravFrameWindow& frame, Drav3DPanel&) { frame.PostNotify(2000, 2015, qvEvent::kOther); }},
        {"Edit > Duplicate", [](DravFrameWindow& frame, Drav3DPanel&) { frame.PostNotify(2000, 2014, qvEvent::kOther); }},
        {"Edit > Undo", [](DravFrameWindow& frame, Drav3DPanel&) { frame.PostNotify(2000, 2001, qvEvent::kOther); }},
        // Replacing an object's face from a file or reloading it changes what the views
        // show but not the selection.
        {"an edit that kept the selection",
         [](DravFrameWindow&, Drav3DPanel&) { GetApp()->GetObjectManager()->RefreshAfterEdit(false, true); }},
        {"Edit > Deselect All",
         [](DravFrameWindow& frame, Drav3DPanel&) { frame.PostNotify(2000, 2017, qvEvent::kOther); }},
        {"the timeline's next frame",
         [](DravFrameWindow&, Drav3DPanel&) {
             GetApp()->GetFrameManager()->GetPanel(2)->PostNotify(DravAnimTimelinePanel::kNextFrameId, 0,
                                                                  qvEvent::kOther);
         }},
        {"a lens chosen in a view's header",
         [](DravFrameWindow&, Drav3DPanel& panel) {
             // The header strip of view 1 (the main camera's) chooses "Wide Angle".
             panel.View(1)->GetTopMenu()->PostNotify(2, 10504, qvEvent::kOther);
         }},
        {"No Split", [](DravFrameWindow&, Drav3DPanel& panel) {
             panel.PostNotify(Drav3DPanel::kViewCountMenuId, 1, qvEvent::kOther);
         }},
        {"Four Views", [](DravFrameWindow&, Drav3DPanel& panel) {
             panel.PostNotify(Drav3DPanel::kViewCountMenuId, 4, qvEvent::kOther);
         }},
    };
    struct Result {
        std::string name;
        std::vector<int32_t> before, after;
    };
    std::vector<Result> results;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Drav3DPanel* panel = ThreeDPanel();
        ASSERT_NE(panel, nullptr);
        HWND top = frame.GetNativeHandle();
        int width = 0, height = 0;
        PaintAndCapture(top, width, height);
        for (const Row& row : kRows) {
            Result result;
            result.name = row.name;
            for (int32_t i = 0; i < panel->MultiView()->ViewCount(); ++i)
                result.before.push_back(panel->View(i)->IsHidden() ? -1 : panel->View(i)->DrawCount());
            row.act(frame, *panel);
            PaintAndCapture(top, width, height);
            for (int32_t i = 0; i < panel->MultiView()->ViewCount(); ++i)
                result.after.push_back(panel->View(i)->IsHidden() ? -1 : panel->View(i)->DrawCount());
            results.push_back(result);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(results.size(), std::size(kRows));
    for (const Result& result : results) {
        SCOPED_TRACE(result.name);
        for (size_t i = 0; i < result.after.size(); ++i) {
            if (result.after[i] < 0) continue;  // hidden in this layout
            EXPECT_GT(result.after[i], result.before[i]) << "view " << i << " did not draw again";
        }
    }
}

// "No Split" gives its one view the whole area: the view's drawing fills it (no frame of the
// old quarter size in its corner), and no header strip of the hidden views stays on screen.
TEST_F(PrivateSettingsSession, NoSplitDrawsTheOneViewOverTheWholeArea) {
    int unpainted = -1, area = 0;
    bool othersHidden = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Drav3DPanel* panel = ThreeDPanel();
        ASSERT_NE(panel, nullptr);
        HWND top = frame.GetNativeHandle();
        int width = 0, height = 0;
        PaintAndCapture(top, width, height);
        Poison(top);
        panel->PostNotify(Drav3DPanel::kViewCountMenuId, 1, qvEvent::kOther);
        const std::vector<uint32_t> pixels = PaintAndCapture(top, width, height);
        const RECT r = RectInTop(panel->MultiView()->GetNativeHandle(), top);
        area = (r.right - r.left) * (r.bottom - r.top);
        unpainted = CountPixels(pixels, width, r, kPoisonPixel);
        othersHidden = true;
        for (int32_t i = 1; i < panel->MultiView()->ViewCount(); ++i)
            othersHidden = othersHidden && panel->View(i)->IsHidden();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_GT(area, 0);
    EXPECT_EQ(unpainted, 0) << "pixels of the views' area that the one view and its strip did not paint";
    EXPECT_TRUE(othersHidden);
}

}  // namespace

