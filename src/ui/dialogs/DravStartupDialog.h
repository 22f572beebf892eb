#pragma once

#include "toolkit/qvWindow.h"

#include <cstdint>
#include <functional>
#include <memory>

class qvButton;
class qvDivider;
class qvMenu;

/// The small modal window that asks how to begin when the Set-Up Window opens without a
/// scene: 3D text, an Illustrator file, a primitive or an empty scene; the digit keys open
/// a recent scene and Ctrl with a letter chooses too. It only records the choice; the
/// application carries it out.
class DravStartupDialog : public qvWindow {
public:
    /// Choice codes (13: the dialog was closed without a choice).
    static constexpr int32_t kEmptyScene = 1;
    static constexpr int32_t kOpenScene = 2;
    static constexpr int32_t kIllustratorFile = 3;
    static constexpr int32_t kText = 6;
    static constexpr int32_t kPrimitive = 8;
    static constexpr int32_t kIllustratorLayerCycle = 11;
    static constexpr int32_t kRecentScene = 12;
    static constexpr int32_t kNoChoice = 13;
    static constexpr int32_t kWidth = 294;
    static constexpr int32_t kHeight = 189;

    DravStartupDialog(const qvRect& frame, const char* title);
    ~DravStartupDialog() override;

    const char* GetTypeName() const override { return "DravStartupDialog"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    void OnKillFocus() override {}
    bool OnKeyDown(qvEvent& event) override;

    int32_t Choice() const { return choice; }
    int32_t ChoiceValue() const { return choiceValue; }
    int32_t RecentSceneIndex() const { return recentIndex; }
    qvMenu& PrimitiveMenu() const { return *primitiveMenu; }
    /// Whether a choice (or the close) has ended the dialog's loop.
    bool IsFinished() const { return finished; }

private:
    void Choose(int32_t id, int32_t value);

    int32_t choice = kNoChoice;
    int32_t choiceValue = 0;
    int32_t recentIndex = -1;
    bool finished = false;
    std::unique_ptr<qvButton> textButton;
    std::unique_ptr<qvButton> illustratorButton;
    std::unique_ptr<qvMenu> primitiveMenu;
    std::unique_ptr<qvDivider> divider;
    std::unique_ptr<qvButton> emptyButton;
};

/// The answers of one run of the start-up dialog.
struct StartupDialogResult {
    int32_t choice = DravStartupDialog::kNoChoice;
    int32_t value = 0;
    int32_t recentIndex = -1;
};

/// Works the next start-up dialog without a person: called with the dialog once its loop
/// runs. A dialog the script leaves open is closed without a choice.
using StartupDialogScript = std::function<void(DravStartupDialog& dialog)>;
void QueueStartupDialogScript(StartupDialogScript script);
void ClearStartupDialogScripts();

/// Builds the dialog (294 × 189, the title given), runs its modal loop when a person or a
/// queued script can work it, and gives its answers; false when it did not run.
bool RunStartupDialog(const char* title, StartupDialogResult& out);
