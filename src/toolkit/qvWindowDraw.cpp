#include "toolkit/qvWindow.h"

#include "toolkit/qvEvent.h"

// Drawing of the window base over the drawing devices.

bool qvWindow::Draw(qvEvent&) { return false; }

bool qvWindow::DrawInto(HDC) { return false; }

bool qvWindow::DrawInheritedBackground(qvDevice&) { return false; }

void qvWindow::SetDrawingContext(HDC context, bool owned) {
    qvWindow* top = this;
    while (top->GetTopWindow() != top) top = top->GetTopWindow();
    top->drawingContext = context;
    top->ownsDrawingContext = owned;
}

const uint8_t* qvWindow::GetBackBufferPixels() { return pixelBuffer.empty() ? nullptr : pixelBuffer.data(); }
