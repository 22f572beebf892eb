#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>
#include <functional>
#include <memory>

class MaterialX;
class qvButton;
class qvSlider;

/// "Preview Texture": the size of the OpenGL texture that previews one material's
/// procedural shaders. A material without a size of its own shows the program-wide size
/// and offers "Don't Set" (keep following it) and "Set"; one with its own size offers
/// Cancel and OK.
class DravMaterialPrefsDialog : public qvTabbedWindow {
public:
    static constexpr int32_t kOkId = 1;
    static constexpr int32_t kCancelId = 2;
    static constexpr int32_t kWidthId = 3;
    static constexpr int32_t kHeightId = 4;
    static constexpr int32_t kWidth = 195;
    static constexpr int32_t kHeight = 115;
    static constexpr int32_t kSmallestSize = 8;
    static constexpr int32_t kLargestSize = 2048;

    DravMaterialPrefsDialog(const qvRect& frame, const char* title, MaterialX& material);
    ~DravMaterialPrefsDialog() override;

    const char* GetTypeName() const override { return "DravMaterialPrefsDialog"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnKeyDown(qvEvent& event) override;

    bool Accepted() const { return accepted; }
    qvSlider& WidthSlider() const { return *widthSlider; }
    qvSlider& HeightSlider() const { return *heightSlider; }
    qvButton& OkButton() const { return *okButton; }
    qvButton& CancelButton() const { return *cancelButton; }

private:
    void Finish(bool accept);

    MaterialX& material;
    bool accepted = false;
    bool closed = false;
    std::unique_ptr<qvSlider> widthSlider;
    std::unique_ptr<qvSlider> heightSlider;
    std::unique_ptr<qvButton> cancelButton;
    std::unique_ptr<qvButton> okButton;
};

/// Works the next preview-texture dialog without a person; a dialog the script leaves
/// open is cancelled.
using MaterialPrefsDialogScript = std::function<void(DravMaterialPrefsDialog& dialog)>;
void QueueMaterialPrefsDialogScript(MaterialPrefsDialogScript script);
void ClearMaterialPrefsDialogScripts();

/// Runs the dialog on the material; true when a size was set (the material then has its
/// own width and height), false when cancelled or when nobody is there to work it.
bool AskMaterialPreviewTextureSize(MaterialX& material);
