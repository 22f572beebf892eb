#pragma once

#include "ui/controls/DravToolShelf.h"
#include "ui/views/DravSceneView.h"

/// How a tool shelf drives one scene view: modes and tools reach the view's controller, the
/// shading button its render state, and every change marks the view for drawing.
class SceneViewShelfLink : public DravToolShelfView {
public:
    explicit SceneViewShelfLink(DravSceneView& view) : view(view) {}
    void SetControllerMode(int32_t mode) override { view.GetController().SetMode(ControllerMode(mode)); }
    void SetControllerTool(int32_t tool) override { view.GetController().SetTool(ControllerTool(tool)); }
    void UpdateFromToolShelf(bool, bool, bool) override { view.MarkDirty(); }
    void SetShadingMode(int32_t mode) override { view.GetRenderState().shadingMode = mode; }
    void SetDrawingQuality(bool, bool) override {}
    void SetAutoFit(bool) override {}
    void SetFinalQuality(bool) override {}
    void FitView() override {}
    void RedrawView() override { view.MarkDirty(); }
    Camera* ViewCamera() override { return view.ViewCamera(); }
    void SetBackground(const Background& background) override { view.SetBackground(background); }
    void SetColorScheme(int32_t scheme, bool showGrid) override { view.SetColorScheme(scheme, showGrid); }
    void SetObjectOpacity(bool selected, double opacity) override { view.SetObjectOpacity(selected, opacity); }
    bool GetColors(Colors& out) const override { return view.GetColors(out); }
    DravSceneView& View() const { return view; }

private:
    DravSceneView& view;
};
