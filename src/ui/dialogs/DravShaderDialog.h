#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class DravShaderParam;
class Shader;
class qvButton;
class qvCheckbox;
class qvPicture;
class qvPictureFrame;

/// The editor of a procedural shader's settings: the shader's rows in one column beside a
/// 250 × 250 preview that evaluates the shader live ("Show RGBA" over a checkerboard, "Show
/// RGB", "Show Alpha"). Every change in a row goes to the shader at once; OK sets the
/// accepted flag, Cancel leaves the restoring to the shader, Apply (only with an owner
/// window) hands the values on without closing. The rows and the shader are the caller's.
class DravShaderDialog : public qvTabbedWindow {
public:
    static constexpr int32_t kOkId = 1;
    static constexpr int32_t kCancelId = 2;
    static constexpr int32_t kApplyId = 3;
    static constexpr int32_t kPreviewId = 4;
    static constexpr int32_t kShowRgbaId = 5;
    static constexpr int32_t kShowRgbId = 6;
    static constexpr int32_t kShowAlphaId = 7;
    static constexpr int32_t kFirstRowId = 100;
    static constexpr int32_t kPreviewSide = 250;

    DravShaderDialog(const qvRect& frame, const char* title, Shader& shader, std::span<DravShaderParam* const> rows,
                     qvWindow* owner, int32_t notifyId);
    ~DravShaderDialog() override;

    const char* GetTypeName() const override { return "DravShaderDialog"; }
    bool HandleEvent(qvEvent& event) override;
    bool OnKeyDown(qvEvent& event) override;

    /// Every row reads its control; `eventId` is the control of the event (-1: none).
    void ReadRows(int32_t eventId);
    /// Evaluates the shader over the preview and shows it.
    void RenderPreview();

    bool Accepted() const { return accepted; }
    const qvPicture& PreviewPicture() const { return *preview; }
    bool HasApplyButton() const { return applyButton != nullptr; }
    DravShaderParam& Row(size_t index) const { return *rows[index]; }
    /// The first control id and top of each row, in order.
    const std::vector<int32_t>& RowIds() const { return rowIds; }
    const std::vector<int32_t>& RowTops() const { return rowTops; }

private:
    void ApplyRows();

    Shader& shader;
    std::vector<DravShaderParam*> rows;
    qvWindow* owner;
    int32_t notifyId;
    bool accepted = false;
    std::vector<int32_t> rowIds;
    std::vector<int32_t> rowTops;
    std::unique_ptr<qvPicture> preview;
    std::unique_ptr<qvPictureFrame> previewFrame;
    std::unique_ptr<qvCheckbox> showRgba;
    std::unique_ptr<qvCheckbox> showRgb;
    std::unique_ptr<qvCheckbox> showAlpha;
    std::unique_ptr<qvButton> applyButton;
    std::unique_ptr<qvButton> cancelButton;
    std::unique_ptr<qvButton> okButton;
};

/// Works the next shader dialog without a person: called with the dialog once its loop
/// runs. A dialog the script leaves open is cancelled. Scripts are used in the order queued.
using ShaderDialogScript = std::function<void(DravShaderDialog& dialog)>;
void QueueShaderDialogScript(ShaderDialogScript script);
void ClearShaderDialogScripts();

/// Builds the dialog at the remembered place (-10000 centres it), runs it, keeps its place
/// and answers whether OK ended it; false without a screen or a script.
bool RunShaderDialog(Shader& shader, const char* title, int32_t width, int32_t height,
                     std::span<DravShaderParam* const> rows, qvWindow* owner, int32_t which, int32_t& left,
                     int32_t& top);
