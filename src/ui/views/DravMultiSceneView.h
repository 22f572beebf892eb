#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>
#include <vector>

class DravSceneView;
class DravSceneViewTopMenu;

/// The container of the 3D panel's scene views: one, two (stacked or side by side) or four
/// views with movable dividers, each view with an optional header strip above it; layout 5
/// is one view filling the container.
class DravMultiSceneView : public qvControl {
public:
    static constexpr int32_t kDividerHalfWidth = 3;
    static constexpr int32_t kStripHeight = 27;

    DravMultiSceneView(const qvRect& frame, qvWindow* parent, int32_t controlId);
    ~DravMultiSceneView() override;

    const char* GetTypeName() const override { return "DravMultiSceneView"; }
    void SetFrame(const qvRect& rect) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnDoubleClick(qvEvent& event) override;
    /// Id 1 in layout 5 enters the single view; a view's notice marks every view for
    /// redrawing; every notice goes on to the parent.
    bool HandleEvent(qvEvent& event) override;
    /// Paints the dividers the layout shows, with their grips (the views are children).
    bool Draw(qvEvent& event) override;

    /// Adds a view made as a child of this container (the container owns it); with a strip,
    /// a header strip is made for it.
    void AddView(DravSceneView* view, bool withStrip);
    /// Makes the four standard views of the 3D panel (main, user 1, front, top) with strips.
    void AddStandardViews(bool drawsWithGL);
    int32_t ViewCount() const { return int32_t(views.size()); }
    DravSceneView* GetView(int32_t i) const;

    void SetLayout(int32_t n, bool relayout);
    int32_t GetLayout() const { return layout; }
    void SetHorizontalSplit(double value);
    void SetVerticalSplit(double value);
    double GetHorizontalSplit() const { return horizontalSplit; }
    double GetVerticalSplit() const { return verticalSplit; }
    void Relayout();

private:
    static int32_t ViewsNeeded(int32_t n);

    std::vector<DravSceneView*> views;
    std::vector<DravSceneViewTopMenu*> headerStrips;
    int32_t layout = 1;
    double horizontalSplit = 0.5;
    double verticalSplit = 0.5;
    int32_t dragState = 0;
    int32_t dragOffsetX = 0;
    int32_t dragOffsetY = 0;
};
