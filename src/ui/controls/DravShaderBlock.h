#pragma once

#include "materials/ShaderBlock.h"
#include "scene/NodeTransform.h"
#include "toolkit/qvControl.h"

#include <cstdint>
#include <functional>
#include <memory>

class DravTransformDialog;
class DravValueDialog;
class ImageBuffer;
class Shader;
class qvCaption;
class qvCheckbox;
class qvMenu;
class qvMenuSlider;
class qvPicture;
class qvPictureButton;
class qvPictureFrame;

/// One entry of a material channel's shader stack: an 80-pixel-high control holding a working
/// copy of a `ShaderBlock` with its on/off box, blend menu and opacity, the RGB and alpha
/// shader type menus, invert and repeat buttons and thumbnails of both shaders and of their
/// combination. It changes only its own copy; the pane (its parent's owner) hears every
/// change and writes the entries back into the channel.
class DravShaderBlock : public qvControl {
public:
    /// Child control ids; the entry notifies its parent with the id of the control used.
    enum ChildId : int32_t {
        kCombinedThumb = 9, kActiveBox = 10, kBlendMenu = 11, kMoveUp = 12, kMoveDown = 13, kDelete = 14,
        kRgbThumb = 15, kRgbSettings = 16, kRgbTransform = 17, kRgbBlur = 18, kRgbInvert = 19, kRgbRepeat = 20,
        kRgbType = 21, kAlphaThumb = 22, kAlphaSettings = 23, kAlphaTransform = 24, kAlphaBlur = 25,
        kAlphaInvert = 26, kAlphaRepeat = 27, kAlphaType = 28,
    };
    static constexpr int32_t kNotifySelecting = 7;
    static constexpr int32_t kNotifySelected = 8;
    static constexpr int32_t kThumbWidth = 36;
    static constexpr int32_t kThumbHeight = 32;
    static constexpr int32_t kHeight = 80;

    DravShaderBlock(const qvRect& frame, qvWindow* parent, int32_t id, bool greyValue);
    ~DravShaderBlock() override;

    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;

    /// Shows a block (copying it unless it is the entry's own; the entry keeps its own
    /// `useLumForAlpha`) and renders the thumbnails.
    void LoadFromBlock(const ShaderBlock& source, bool grey);
    /// Parts: 2 the RGB thumbnail, 4 the alpha thumbnail, 1 the combined one.
    void RenderThumbnails(bool grey, int32_t parts);
    /// The preview of one shader over a picture (white without a shader). u and v run over
    /// 0..1 across the picture, v up; repeat wraps transformed coordinates into 0..1.
    static void RenderShaderThumbnail(const Shader* shader, qvPicture& picture, bool grey, bool alphaMode, bool invert,
                                      bool repeat, bool lumForAlpha);
    /// A new shader of a type menu value (2 colour .. 7 grid, 8 and up a layer map), taking
    /// the current shader's settings when it is of the same type; none for "None".
    std::unique_ptr<Shader> CreateShader(int32_t type, int32_t editorEventId, const Shader* current);

    /// Runs the "Transform" dialog over a shader's texture transform (which: 1 RGB, 2 alpha);
    /// its changes apply live. The typed transform when accepted, else the one given (a copy:
    /// the shader's own changes while the dialog runs).
    NodeTransform EditTransform(NodeTransform current, int32_t which);
    /// Runs the "Shader Blur" dialog (event id 3 RGB, 4 alpha): the amount set when accepted,
    /// else the one given.
    double EditBlur(double current, int32_t eventId);
    /// The transform dialog while it runs, else null.
    DravTransformDialog* RunningTransformDialog() const { return transformDialog; }
    void SelectEntry();
    void DeselectAll();
    ShaderBlock* SelectedBlock();
    Shader* SelectedShader();
    bool HasSelectedShaderThumbnail() const;
    bool PasteShader(const Shader& shader);
    void RelinkImage(SceneX* scene) { block.RelinkImages(scene); }

    ShaderBlock& Block() { return block; }
    ImageBuffer& ThumbnailImage() { return *thumbnailImage; }
    qvPictureFrame* CombinedThumbnail() const { return combinedThumb; }
    qvPictureFrame* RgbThumbnail() const { return rgbThumb; }
    qvPictureFrame* AlphaThumbnail() const { return alphaThumb; }
    qvMenu* RgbTypeMenu() const { return rgbType; }
    qvMenu* AlphaTypeMenu() const { return alphaType; }

private:
    void BuildControls();
    bool EditShaderSettings(Shader* shader, int32_t editorEventId, bool fromThumbnail);
    void LoadTypeMenu(qvMenu& menu, const Shader* shader);

    ShaderBlock block;
    DravTransformDialog* transformDialog = nullptr;
    DravValueDialog* blurDialog = nullptr;
    bool greyValue = false;
    qvPictureFrame* combinedThumb = nullptr;
    qvCheckbox* activeBox = nullptr;
    qvMenuSlider* blendSlider = nullptr;
    qvPictureFrame* rgbThumb = nullptr;
    qvPictureFrame* alphaThumb = nullptr;
    qvMenu* rgbType = nullptr;
    qvMenu* alphaType = nullptr;
    qvPictureButton* invertButtons[2] = {};
    qvPictureButton* repeatButtons[2] = {};
    std::vector<std::unique_ptr<qvWindow>> children;
    std::unique_ptr<ImageBuffer> thumbnailImage;
};

/// A test's hands on the transform or blur dialog of a shader-block entry: each running
/// dialog takes the next queued script once its loop runs; a dialog the script leaves open
/// is cancelled. Without a script and without a screen the dialogs are not shown.
using ShaderBlockDialogScript = std::function<void(qvWindow& dialog)>;
void QueueShaderBlockDialogScript(ShaderBlockDialogScript script);
void ClearShaderBlockDialogScripts();
