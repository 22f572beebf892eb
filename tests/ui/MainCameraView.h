#pragma once

// One view of the Set-Up Window's 3D panel, of the main camera (the view that draws the
// selection), looking straight at what a test counts pixels of.

#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "ui/panels/Drav3DPanel.h"
#include "ui/views/DravMultiSceneView.h"
#include "ui/views/DravSceneView.h"
#include "managers/DravFrameManager.h"
#include "render/ViewRenderState.h"
#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "toolkit/qvEvent.h"

#include "platform/win/WindowPresentation.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace setupinput {

/// The 3D panel shows one view, 240 x 180 pixels, through "dflt_cam" pointed at the box with
/// twice its larger side in sight; null when the panel or the camera is missing.
inline DravSceneView* ShowOneViewLookingAt(const BoundingBox& box) {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(1);
    auto* panel = dynamic_cast<Drav3DPanel*>(frames.GetPanel(1));
    Camera* camera = Scene().FindCamera<Camera>("dflt_cam");
    if (panel == nullptr || camera == nullptr) return nullptr;
    panel->PostNotify(Drav3DPanel::kViewCountMenuId, 1, qvEvent::kOther);
    panel->SetViewCamera(0, "dflt_cam", false);
    DravSceneView* view = panel->View(0);
    if (view == nullptr) return nullptr;
    panel->MultiView()->SetFrame(qvRect(0, 41, 240, 41 + 27 + 180));
    panel->MultiView()->Relayout();
    LookStraightAt(*camera, box, 2.0);
    view->SetCameraByName(&Scene(), "dflt_cam");
    return view;
}

/// Draws the view, writes it as a PNG of that name into the temporary folder's
/// "tolbrane-view-tests" and answers its pixels (0xRRGGBB); empty when either fails.
inline std::vector<uint32_t> DrawAndCapture(DravSceneView& view, const std::string& pngName) {
    qvEvent paint;
    view.Draw(paint);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!CaptureWindowPixels(view.GetNativeHandle(), pixels, w, h)) return {};
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-view-tests";
    std::filesystem::create_directories(folder);
    if (!SaveWindowScreenshot(view.GetNativeHandle(), (folder / pngName).string())) return {};
    return pixels;
}

/// Whether a captured pixel (0xRRGGBB) is the colour, within 3 of 255 in each channel.
inline bool IsNear(uint32_t pixel, const StateColor& c) {
    const int r = int(c.red * 255.0f), g = int(c.green * 255.0f), b = int(c.blue * 255.0f);
    const int pr = int((pixel >> 16) & 0xFF), pg = int((pixel >> 8) & 0xFF), pb = int(pixel & 0xFF);
    return std::abs(pr - r) <= 3 && std::abs(pg - g) <= 3 && std::abs(pb - b) <= 3;
}

}  // namespace setupinput
