// Opens the frame window of the docked panels on the screen with two panels, to try the
// docking by hand: drag tabs between frames and onto the layout's sides, drag the lines
// between frames, close tabs. With --screenshot PATH the window is drawn once, saved as a
// PNG and the program ends (with --driver offscreen no display is needed).

#include "foundation/qvColor.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFrameTree.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPanel.h"

#include "platform/win/WindowPresentation.h"

#include "SideBySideLayout.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

class DemoContent : public qvPanelChild {
public:
    DemoContent(const qvColor& color, qvWindow* panel) : qvPanelChild(qvRect(0, 0, 10, 10), panel, "content") {
        Create();
        SetBackgroundColor(color, false);
    }
    void RebuildFromScene(int32_t) override {}
    void Refresh(int32_t) override {}
};

class DemoFrameWindow : public qvFrameWindow {
public:
    using qvFrameWindow::qvFrameWindow;
    bool OnDestroy(qvEvent&) override {
        QuitMessageLoop();
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const char* driver = nullptr;
    const char* screenshot = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--driver") == 0) driver = argv[++i];
        else if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = argv[++i];
    }
    std::string error;
    if (!StartScreenPresentation(driver, &error)) {
        std::fprintf(stderr, "tolbrane-frame-window: cannot open the screen: %s\n", error.c_str());
        return 1;
    }
    int status = 0;
    {
        // The panels outlive the window whose frames hold them.
        std::map<int32_t, std::unique_ptr<qvPanel>> panels;
        DemoFrameWindow window(qvRect(60, 60, 960, 660), nullptr, "Tolbrane 3D - docked panels", false, nullptr);
        window.SetPanelSource([&](int32_t number) -> qvPanel* {
            static const char* const kTitles[] = {"Objects", "Materials"};
            static const qvColor kColors[] = {qvColor(0x8000, 0x9000, 0xB000, 0), qvColor(0xB000, 0x9000, 0x7000, 0)};
            if (number < 0 || number > 1) return nullptr;
            auto& panel = panels[number];
            if (panel == nullptr) {
                panel = std::make_unique<qvPanel>(qvRect(0, 0, 100, 100), window.LayoutArea(), kTitles[number], number);
                panel->AttachChild(new DemoContent(kColors[number], panel.get()));
            }
            return panel.get();
        });
        // Two frames side by side.
        qvFrameTree layout;
        const qvRect area = window.GetLayoutRect();
        const int32_t split = area.GetWidth() / 3;
        MakeSideBySideLayout(layout, area, split, 0, 1);
        window.ApplyWorkspace(layout);
        window.BuildWorkspaceMenu();
        window.Show();
        if (screenshot != nullptr) {
            if (!SaveWindowScreenshot(window.GetNativeHandle(), screenshot)) status = 1;
        } else {
            RunMainLoop(&window);
        }
    }
    StopScreenPresentation();
    return status;
}
