#pragma once

// A vector editor view of 300 by 200 pixels through a front orthographic camera of 300
// units: one unit a pixel, scene x = pixel x - 150, scene y = 100 - pixel y.

#include "ViewTestSupport.h"

#include "ui/views/DravSceneViewVector.h"

#include "extrude/ObjectX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace viewtest {

struct Bounds {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};

class VectorEditorFixture : public ViewFixture {
protected:
    static constexpr int kW = 300;
    static constexpr int kH = 200;

    void SetUp() override {
        ViewFixture::SetUp();
        FrontCamera("|CamFront", true, 300.0);
        view = std::make_unique<DravSceneViewVector>(qvRect(10, 10, 10 + kW, 10 + kH), top.get(), "|CamFront");
        view->SetCameraByName(&Scene(), "|CamFront");
        view->SetEditorTool(DravSceneViewVector::kToolPen, DravSceneViewVector::kSubToolBezierPen);
    }
    void TearDown() override {
        view.reset();
        ViewFixture::TearDown();
    }
    /// Pen clicks at view pixels into a new object (a click on the first anchor closes it).
    void DrawWithPen(std::initializer_list<std::pair<int, int>> clicks) {
        view->DeselectAll();
        view->SetEditorTool(DravSceneViewVector::kToolPen, DravSceneViewVector::kSubToolBezierPen);
        for (const auto& c : clicks) Click(*view, c.first, c.second);
    }
    /// The view shows every vector object drawn so far, as the drawing panel has it do.
    void ShowDrawnObjects() {
        std::vector<SceneMember*> shown;
        for (int32_t i = 0; i < Scene().ObjectCount(); ++i)
            if (auto* object = dynamic_cast<ObjectX*>(Scene().GetObject(i)); object != nullptr)
                shown.push_back(object);
        view->SetShownMembers(shown, false);
    }
    /// A closed square of the Pen from (-50, -50) to (50, 50), then the Path Selection tool.
    void DrawSquare() {
        view->DeselectAll();
        view->SetEditorTool(DravSceneViewVector::kToolPen, DravSceneViewVector::kSubToolBezierPen);
        const int clicks[][2] = {{100, 150}, {200, 150}, {200, 50}, {100, 50}, {100, 150}};
        for (const auto& c : clicks) Click(*view, c[0], c[1]);
        ASSERT_EQ(view->EditedOutline()->closed, 1);
        view->SetEditorTool(DravSceneViewVector::kToolArrow, DravSceneViewVector::kSubToolPathSelect);
    }
    static Bounds BoundsOf(const CompositeCurve2& outline) {
        Bounds b;
        for (const Point2& p : Points(outline)) {
            b.minX = std::min(b.minX, p.x), b.maxX = std::max(b.maxX, p.x);
            b.minY = std::min(b.minY, p.y), b.maxY = std::max(b.maxY, p.y);
        }
        return b;
    }
    /// Two presses in quick succession: the second arrives as a double click. With a
    /// running clock a modal dialog it opens can start its script on a timer (the clock
    /// restarts behind the frozen one, so the first press stays a single one).
    void DoubleClick(int x, int y, bool runningClock = false) {
        int sx = 0, sy = 0;
        view->GetScreenPosition(sx, sy);
        if (runningClock)
            DefaultHeadlessUIServices().Reset();
        else
            DefaultHeadlessUIServices().AdvanceTickCount(1000);
        SimulateMouse(MouseAction::Move, sx + x, sy + y);
        for (int i = 0; i < 2; ++i) {
            SimulateMouse(MouseAction::LeftDown, sx + x, sy + y);
            Pump();
            SimulateMouse(MouseAction::LeftUp, sx + x, sy + y);
            Pump();
        }
    }
    /// The scene point of a view pixel, and back.
    static Point2 SceneAt(int x, int y) { return {x - 150.0, 100.0 - y}; }
    static std::pair<int, int> PixelAt(double x, double y) {
        return {static_cast<int>(std::lround(x + 150.0)), static_cast<int>(std::lround(100.0 - y))};
    }
    /// Every point of the outline's curves, in order.
    static std::vector<Point2> Points(const CompositeCurve2& outline) {
        std::vector<Point2> out;
        for (const Curve2& curve : outline.curves)
            for (int32_t i = 0; i < curve.PointCount(); ++i) out.push_back({curve.PointAt(i).x, curve.PointAt(i).y});
        return out;
    }
    std::unique_ptr<DravSceneViewVector> view;
};

}  // namespace viewtest
