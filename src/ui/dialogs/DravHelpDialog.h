#pragma once

#include "toolkit/qvWindow.h"

#include <cstdint>
#include <functional>
#include <memory>

class qvButton;

/// A help page: a picture over the whole window with "Close" and "Online Docs" at the top
/// right. Close, or a click anywhere on the page, ends the modal loop; "Online Docs" opens
/// the online manual with the system's handler and leaves the page open.
class DravHelpDialog : public qvWindow {
public:
    static constexpr int32_t kCloseId = 1;
    static constexpr int32_t kOnlineDocsId = 2;

    DravHelpDialog(const qvRect& frame, const char* title, int32_t pictureId);
    ~DravHelpDialog() override;

    const char* GetTypeName() const override { return "DravHelpDialog"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;

private:
    std::unique_ptr<qvButton> closeButton;
    std::unique_ptr<qvButton> docsButton;
};

/// Works the next help page without a person; a page the script leaves open is closed.
using HelpDialogScript = std::function<void(DravHelpDialog& dialog)>;
void QueueHelpDialogScript(HelpDialogScript script);
void ClearHelpDialogScripts();

/// Shows the picture in a help page of that size and title until it is closed; false when
/// nobody is there to work it.
bool RunHelpDialog(const char* title, int32_t width, int32_t height, int32_t pictureId);
