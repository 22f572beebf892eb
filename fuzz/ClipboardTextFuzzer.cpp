// Text another program left on the system clipboard, pasted into the in-view text editor:
// the bytes are the clipboard block's 16-bit units as they come (any length, no
// terminating zero promised), in a headless window system.

#include "ui/controls/DravTextEdit.h"

#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/TextAttr.h"
#include "text/TextBlock.h"
#include "toolkit/qvControl.h"
#include "toolkit/qvWindow.h"
#include "foundation/qvRect.h"

#include "platform/UIServices.h"
#include "platform/Win32Resources.h"
#include "platform/win/Win32Clipboard.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"

#include "FuzzSupport.h"

#include <cstdio>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tolbfuzz::AtCommandBoundary([&] {
        tolbfuzz::InstallHost();
        ResetWindowSystem();
        DefaultHeadlessUIServices().Reset();
        {
            // Small windows: every input paints them.
            qvTabbedWindow top(qvRect(0, 0, 200, 100), nullptr, "Clipboard", true, true);
            top.Create();
            std::unique_ptr<SceneX> scene(NewDefaultScene("clipboard", false));
            auto* block = new TextBlock(*scene, "Text");  // the scene owns it
            TextAttr attr;
            std::snprintf(attr.Name, sizeof(attr.Name), "%s", "DejaVu Sans");
            attr.Size = 36;
            attr.Index = TextAttr::FindFont(attr.Name);
            DravTextEdit edit(qvRect(4, 4, 196, 96), &top, 30, 180, block, attr);
            if (OpenClipboard(top.GetNativeHandle())) {
                EmptyClipboard();
                HGLOBAL units = GlobalAlloc(0, size);
                if (units != nullptr) {
                    if (size > 0) std::memcpy(GlobalLock(units), data, size);
                    GlobalUnlock(units);
                    SetClipboardData(CF_UNICODETEXT, units);
                }
                CloseClipboard();
            }
            // Ctrl+V with the editor in focus, dispatched as the main loop would.
            SetKeyboardFocusTo(&edit);
            SetKeyStateDown(VK_CONTROL, true);
            SimulateKeyStroke('V');
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            SetKeyStateDown(VK_CONTROL, false);
        }
        ResetWindowSystem();
    });
}
