#pragma once

// A vector editor view of 300 by 200 pixels through a front orthographic camera of 300
// units: one unit a pixel, scene x = pixel x - 150, scene y = 100 - pixel y.

#include "ViewTestSupport.h"

#include "ui/views/DravSceneViewVector.h"

#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace viewtest {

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
