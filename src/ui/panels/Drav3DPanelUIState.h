#pragma once

#include "toolkit/qvUIState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qvPicture;

/// The saved state of the 3D panel: tool shelf mode and tools, shading, background colour
/// and image (with a thumbnail of it), the view layout with its splits and the camera of
/// every view of every layout, the floor and the overlay grids, and (in memory only) the
/// names of the selected members. The frame manager writes it into workspaces, projects and
/// the settings file and reads it back.
class Drav3DPanelUIState : public qvUIState {
public:
    Drav3DPanelUIState();
    ~Drav3DPanelUIState() override;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "Drav3DPanelUIState"; }

    /// Replaces the thumbnail (null: none).
    void SetThumbnail(std::unique_ptr<qvPicture> picture);
    qvPicture* Thumbnail() const { return thumbnail.get(); }

    std::vector<std::string> selectedNames;
    int32_t Mode = 0;
    int32_t Tool = 4;
    int32_t SubTool = 4;
    int32_t ViewQuality = 2;
    std::array<float, 4> BackgroundColor{0.9f, 0.9f, 0.9f, 1.0f};
    std::string BackgroundImage;
    double BackgroundOpacity = 1.0;
    bool BackgroundImageOn = true;
    bool BackgroundImageLocked = false;
    bool ObjectAxisMode = false;
    bool SimulationOn = true;
    int32_t ViewsActive = 4;
    double ViewsHorizPercent = 0.5;
    double ViewsVertPercent = 0.5;
    /// OneCamera, TwoVertCamera1, TwoVertCamera2, TwoHorizCamera1, TwoHorizCamera2,
    /// FourCamera1 .. FourCamera4, in this order.
    std::array<std::string, 9> cameras;
    bool ShowFloor = true;
    bool AlphaCheckers = false;
    bool GridActionSafe = false;
    bool GridTitleSafe = false;
    bool GridLowerThird = false;
    bool GridUpperThird = false;
    bool Grid12Field = false;
    bool Grid4x3Inside16x9 = false;

    /// The keys of the nine camera names, in the order of `cameras`.
    static const std::array<const char*, 9>& CameraKeys();
    /// The initial camera names, in the order of `cameras`.
    static const std::array<const char*, 9>& DefaultCameras();

private:
    std::unique_ptr<qvPicture> thumbnail;
};

/// A new record with the defaults (null when it cannot be made).
std::unique_ptr<qvUIState> CreateDrav3DPanelUIState();
