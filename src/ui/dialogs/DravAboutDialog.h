#pragma once

#include "toolkit/qvWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class qvButton;
class qvCaption;

/// The About box: the product's name and the module's version as projects write it, and
/// an OK button that closes it.
class DravAboutDialog : public qvWindow {
public:
    static constexpr int32_t kOkId = 1;
    static constexpr int32_t kWidth = 600;
    static constexpr int32_t kHeight = 300;

    DravAboutDialog(const qvRect& frame, const char* title);
    ~DravAboutDialog() override;

    const char* GetTypeName() const override { return "DravAboutDialog"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;

    /// The version line the box shows ("Version 6.1.0").
    const std::string& VersionText() const { return versionText; }
    bool IsClosed() const { return closed; }

private:
    std::string versionText;
    bool closed = false;
    std::unique_ptr<qvCaption> nameCaption;
    std::unique_ptr<qvCaption> versionCaption;
    std::unique_ptr<qvButton> okButton;
};

/// Works the next About box without a person; a box the script leaves open is closed.
using AboutDialogScript = std::function<void(DravAboutDialog& dialog)>;
void QueueAboutDialogScript(AboutDialogScript script);
void ClearAboutDialogScripts();

/// Runs the About box modally when a person or a queued script can work it; false when
/// it did not run.
bool RunAboutDialog();
