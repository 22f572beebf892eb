#pragma once

#include "toolkit/qvWindow.h"

#include <cstdint>
#include <string>

class qvControl;

/// The toolkit's help balloon: a small pale-yellow pop-up with a control's tool-tip text and,
/// when there is help text, a "?" tab at its left; a click shows the help text in place. At
/// most one exists at a time (`CurrentToolTipWindow`).
class qvToolTipWindow : public qvWindow {
public:
    static constexpr int32_t kTabWidth = 10;

    /// A hidden pop-up of the tool-tip kind, created at once; becomes the current balloon.
    qvToolTipWindow(const qvRect& frame, qvControl* control);
    ~qvToolTipWindow() override;

    void Show() override { qvWindow::Show(); }
    void Hide() override { qvWindow::Hide(); }
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent&) override { return true; }
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;

    /// Moves the balloon to x, y, pulled back to stay 5 pixels inside the screen's right and
    /// bottom edges.
    void PlaceKeepingOnScreen(int32_t x, int32_t y);

    bool IsShowingHelp() const { return showingHelp; }
    bool HasTab() const { return !showingHelp && !help.empty(); }
    qvWindow* Anchor() const { return anchor.Get(); }
    qvControl* Control() const;

private:
    friend void ShowTipAt(qvToolTipWindow*, qvWindow*, const char*, const char*, int32_t, int32_t, bool);

    // The balloon may outlive what it was shown for (a panel rebuilt under the pointer).
    qvWindowRef control;
    qvWindowRef anchor;
    bool showingHelp = false;
    bool hoveringTab = false;
    std::string tip;
    std::string help;
};

/// The balloon that exists, or null.
qvToolTipWindow* CurrentToolTipWindow();
/// Shows the balloon for the anchor with the tip (or, with `showHelp`, the help text) near
/// the screen point x, y.
void ShowTipAt(qvToolTipWindow* balloon, qvWindow* anchor, const char* tipText, const char* helpText, int32_t x,
               int32_t y, bool showHelp);
