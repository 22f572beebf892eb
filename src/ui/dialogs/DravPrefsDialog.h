#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class BusyCursor;
class qvButton;
class qvCaption;
class qvCheckbox;
class qvControl;
class qvEditField;
class qvMenu;
class qvSlider;

/// The modal "User Preferences" window: the user's preferences, a few program-wide drawing
/// settings and the factory copies of the library folders. A change applies as its control
/// reports it (the GL shader settings on OK); the preferences reach the disk with the next
/// settings file. There is no Cancel: OK only closes.
class DravPrefsDialog : public qvTabbedWindow {
public:
    static constexpr int32_t kOkId = 1;
    static constexpr int32_t kSetMenuId = 2;
    static constexpr int32_t kShadowMenuId = 3;
    static constexpr int32_t kSaveModeMenuId = 5;
    static constexpr int32_t kRestoreId = 9;
    static constexpr int32_t kRestoreSwatchesId = 10;
    static constexpr int32_t kRestoreWorkspacesId = 11;
    static constexpr int32_t kRestoreGradientsId = 13;
    static constexpr int32_t kRestorePrefsId = 14;
    static constexpr int32_t kOffsetXId = 15, kOffsetYId = 16, kOffsetZId = 17;
    static constexpr int32_t kGroundId = 19;
    static constexpr int32_t kUndosId = 20;
    static constexpr int32_t kNearId = 21, kFarId = 22;
    static constexpr int32_t kShadowOffsetId = 23;
    static constexpr int32_t kRealtimeId = 34;
    static constexpr int32_t kToolTipsId = 37;
    static constexpr int32_t kDraftShadersId = 39, kDraftShadowsId = 40;
    static constexpr int32_t kFinalShadersId = 41, kFinalShadowsId = 42;
    static constexpr int32_t kHardShadingId = 43;
    static constexpr int32_t kTextureWidthId = 44, kTextureHeightId = 45;
    /// The largest shader texture side: what the preview size allows as well.
    static constexpr int32_t kMaxTextureSide = 2048;
    static constexpr int32_t kMinTextureSide = 8;

    DravPrefsDialog(const qvRect& frame, const char* title);
    ~DravPrefsDialog() override;

    const char* GetTypeName() const override { return "DravPrefsDialog"; }
    bool HandleEvent(qvEvent& event) override;

    /// Puts the factory values into the preferences and the controls.
    void ResetUserPrefs();
    /// Replaces the checked library folder groups with the factory files.
    void RestoreFactoryFiles(bool swatches, bool workspaces, bool unused, bool gradients, bool userPrefs);

    qvEditField& Field(int32_t id) const;
    qvCheckbox& Box(int32_t id) const;
    qvMenu& Menu(int32_t id) const;

private:
    void AddCaption(const char* text, int32_t x, int32_t y, int32_t w, int32_t h, const char* tip = nullptr,
                    const char* help = nullptr);
    qvEditField& AddField(int32_t id, int32_t x, int32_t y, int32_t w, bool digitsOnly);
    qvCheckbox& AddBox(int32_t id, const char* label, int32_t x, int32_t y, int32_t w, const char* tip);
    void ShowValues();
    void ShowClipping();
    void ApplyClipping(double nearClip, double farClip);
    void Restore();
    void ReadRestoredFiles(BusyCursor& busy);

    std::vector<std::unique_ptr<qvControl>> controls;
    qvSlider* shadowOffset = nullptr;
};

/// Builds the dialog (370 × 588, "User Preferences"), runs it modally and deletes it; false
/// without a screen or a queued script.
bool RunPrefsDialog();

/// Works the next preferences dialog without a person (left open, it is closed with OK).
void QueuePrefsDialogScript(std::function<void(DravPrefsDialog&)> script);
void ClearPrefsDialogScripts();
