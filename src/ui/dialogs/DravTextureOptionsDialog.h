#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ImageMap;
class qvButton;
class qvCheckbox;
class qvEditField;

/// "Movie Options": when a movie texture starts (a time code at the scene's rate) and
/// whether it holds its first and last frames and loops. OK writes the map's timing;
/// Cancel leaves it.
class DravTextureOptionsDialog : public qvTabbedWindow {
public:
    static constexpr int32_t kOkId = 1;
    static constexpr int32_t kCancelId = 2;
    static constexpr int32_t kStartTimeId = 3;
    static constexpr int32_t kHoldFirstId = 4;
    static constexpr int32_t kHoldLastId = 5;
    static constexpr int32_t kLoopId = 6;
    static constexpr int32_t kWidth = 180;
    static constexpr int32_t kHeight = 150;

    /// The time code is read and written at the rate of the map's scene; the opener's
    /// `framesPerSecond` is not needed for it.
    DravTextureOptionsDialog(const qvRect& frame, const char* title, double framesPerSecond, ImageMap& map);
    ~DravTextureOptionsDialog() override;

    const char* GetTypeName() const override { return "DravTextureOptionsDialog"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnKeyDown(qvEvent& event) override;

    bool Accepted() const { return accepted; }
    qvEditField& StartTimeField() const { return *startField; }
    qvCheckbox& Box(int32_t id) const;

private:
    void Finish(bool accept);

    ImageMap& map;
    bool accepted = false;
    bool closed = false;
    std::unique_ptr<qvEditField> startField;
    std::vector<std::unique_ptr<qvControl>> controls;
    std::unique_ptr<qvCheckbox> boxes[3];
};

/// Works the next movie-options dialog without a person; a dialog the script leaves open
/// is cancelled.
using TextureOptionsDialogScript = std::function<void(DravTextureOptionsDialog& dialog)>;
void QueueTextureOptionsDialogScript(TextureOptionsDialogScript script);
void ClearTextureOptionsDialogScripts();

/// Runs the dialog on a movie's map at the working scene's rate; true when the map took
/// the settings, false when cancelled or when nobody is there to work it.
bool RunTextureOptionsDialog(ImageMap& map);
