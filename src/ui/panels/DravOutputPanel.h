#pragma once

#include "toolkit/qvPanel.h"

#include <cstdint>
#include <memory>

class ImageBuffer;
class qvCaption;
class qvMenu;

/// Panel 0 of the Set-Up Window ("Output Settings"): the final render's anti-alias preset
/// and the renderer's name; the output size and frame range belong to the host. It also
/// renders the current frame into a scene view for the 3D panel's test render.
class DravOutputPanel : public qvPanelChild {
public:
    static constexpr int32_t kAntiAliasMenuId = 7;
    static constexpr int32_t kRenderCommand = 11;

    DravOutputPanel(const qvRect& frame, qvWindow* parent);
    ~DravOutputPanel() override;

    const char* GetTypeName() const override { return "DravOutputPanel"; }
    /// 7: the anti-alias preset (a negative value changes nothing); 11: Render.
    bool HandleEvent(qvEvent& event) override;
    bool OnSize(qvEvent& event) override;
    void RebuildFromScene(int32_t) override { Refresh(0); }
    /// The menu shows the renderer's preset; the final render uses the software renderer.
    void Refresh(int32_t reason) override;
    using qvPanelChild::Refresh;

    qvMenu* AntiAliasMenu() const { return antiAliasMenu.get(); }
    bool IsRendering() const { return rendering; }
    /// Clears the rendering flag (the frame manager's closing step).
    void StopRendering() { rendering = false; }

    /// Where a rendered image sits in a view: its size and the border left and right
    /// (borderX) or above and below (borderY).
    struct ViewImage {
        int32_t width = 0;
        int32_t height = 0;
        int32_t borderX = 0;
        int32_t borderY = 0;
    };
    /// The image of a view of that size for an image aspect (width / height): as tall as
    /// the view when the view is wider than the image, else as wide.
    static ViewImage FitImageToView(int32_t viewWidth, int32_t viewHeight, double imageAspect);
    /// Renders the current frame through the named camera as a final render of that size
    /// (pixel aspect 1); the scene returns to its frame. Null, after telling the user, when
    /// the render failed.
    std::unique_ptr<ImageBuffer> RenderViewImage(const char* cameraName, int32_t width, int32_t height);
    /// The Render command: with no view involved nothing is rendered and the scene goes
    /// back to its current frame.
    void RenderCurrentFrame();

private:
    std::unique_ptr<qvMenu> antiAliasMenu;
    std::unique_ptr<qvCaption> rendererCaption;
    bool rendering = false;
};
