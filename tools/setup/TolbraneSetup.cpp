// tolbrane-setup: opens a project in the Set-Up Window on the screen, as the host's effect
// options would, and saves the scene back when the person changed it (Cancel leaves the
// file as it was). A project that does not exist yet starts as the default scene of a text.
// With --screenshot the window is drawn once, saved as a PNG and closed with OK (with
// --driver offscreen no display is needed). With --effect-controls the host's effect
// controls show first: the effect's "Scene Preview" with its own tools, whose Set-Up button
// opens the Set-Up Window; closing them saves the project when it changed.
#include "ProjectWriteBack.h"
#include "RenderJob.h"

#include "ui/SetupWindowHooksImpl.h"
#include "ui/dialogs/DravEffectsWindow.h"
#include "ui/dialogs/EffectControlsWindow.h"
#include "ui/panels/DravFrameWindow.h"
#include "host/EffectMain.h"
#include "host/EffectParamSet.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"

#include "platform/StandInHost.h"
#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

static void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: tolbrane-setup [options] PROJECT\n"
                 "  PROJECT            the project file (.qvp) to edit; made when it does not exist\n"
                 "  --text TEXT        the text of a new project (default \"Tolbrane\")\n"
                 "  --font NAME        installed font of a new project (default \"DejaVu Sans\")\n"
                 "  --driver NAME      SDL video driver (\"offscreen\" needs no display)\n"
                 "  --screenshot PNG   draw the window once into the file and leave with OK; a\n"
                 "                     question on the way takes its first answer and is printed\n"
                 "  --effect-controls  show the effect's controls (the \"Scene Preview\") first; its\n"
                 "                     Set-Up button opens the Set-Up Window; with --screenshot\n"
                 "                     they are drawn into the file instead\n");
}

// A message's line breaks ("\r") as the terminal's.
static std::string Lines(std::string text) {
    for (char& c : text)
        if (c == '\r') c = '\n';
    while (!text.empty() && text.front() == '\n') text.erase(text.begin());
    return text;
}

static void ReportUnansweredQuestions() {
    const HeadlessUIServices& services = DefaultHeadlessUIServices();
    for (const HeadlessUIServices::Message& message : services.Messages())
        std::fprintf(stderr, "tolbrane-setup: message: %s\n", Lines(message.text).c_str());
    for (const HeadlessUIServices::Alert& alert : services.Alerts())
        std::fprintf(stderr, "tolbrane-setup: alert answered \"%s\": %s\n", alert.buttons[0].c_str(),
                     Lines(alert.message).c_str());
}

int main(int argc, char** argv) {
    RenderJob job;
    const char* driver = nullptr;
    const char* screenshot = nullptr;
    bool effectControls = false;
    std::string project;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--help") == 0) {
            Usage(stdout);
            return 0;
        } else if (std::strcmp(argv[i], "--text") == 0 && hasValue) {
            job.text = argv[++i];
        } else if (std::strcmp(argv[i], "--font") == 0 && hasValue) {
            job.fontName = argv[++i];
        } else if (std::strcmp(argv[i], "--driver") == 0 && hasValue) {
            driver = argv[++i];
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && hasValue) {
            screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--effect-controls") == 0) {
            effectControls = true;
        } else if (argv[i][0] != '-' && project.empty()) {
            project = argv[i];
        } else {
            Usage(stderr);
            return 2;
        }
    }
    if (project.empty()) {
        Usage(stderr);
        return 2;
    }
    std::error_code ignored;
    if (std::filesystem::exists(project, ignored)) job.projectPath = project;
    // The screen first: without one the program ends at once, before the scene is built.
    std::string error;
    if (!StartScreenPresentation(driver, &error)) {
        std::fprintf(stderr,
                     "tolbrane-setup: cannot open the screen: %s\n"
                     "(--driver offscreen --screenshot PNG draws the window without a display)\n",
                     error.c_str());
        return 1;
    }
    // A screenshot run has nobody to answer a question: what would ask is answered with
    // its first button and told on standard error instead of waiting for a click.
    if (screenshot != nullptr) DefaultHeadlessUIServices().SetUnattended(true);
    int status = 0;
    {
        // The effect runs in this process, so that its Set-Up Window shows on this screen; it
        // is told the module it was built as, whose folder holds the factory content.
        StandInHost host;
        host.UseEntry(&EffectMain, DefaultEffectModulePath(argv[0]));
        host.SetLayerSize(1280, 720);
        host.SetTiming(1, 30, 300);
        if (host.GlobalSetup() != kHostErrNone || host.ParamsSetup() != kHostErrNone) {
            std::fprintf(stderr, "tolbrane-setup: the effect did not set up: %s\n", host.ReturnMessage());
            status = 1;
        }
        // The project is made once the effect's set-up has filled a new user's libraries:
        // a new project takes its swatches from them.
        std::string text;
        if (status == 0 && !BuildProjectText(job, text, error)) {
            std::fprintf(stderr, "tolbrane-setup: %s\n", error.c_str());
            status = 1;
        }
        if (status == 0) {
            host.SetSequenceBytes(FlatRecordOfProject(text));
            if (host.SequenceResetup() != kHostErrNone) {
                std::fprintf(stderr, "tolbrane-setup: the project could not be read: %s\n", host.ReturnMessage());
                status = 1;
            }
        }
        // The effect's parameters take the project's camera, lights and sets, as the render
        // tool gives them: the host keeps no parameters of its own beside the project, and
        // the effect's controls would otherwise draw the scene with their first values.
        if (status == 0 && effectControls) host.UserChangedParam(EffectParams::kScenePreview);
        // The host's controls of the instance, as a person sees them beside the composition.
        // The effect draws them once before the project is taken as opened, as the Set-Up
        // Window does: what that first drawing works out for the scene (the main camera's
        // placement from its values) is no change of the person's. They show once the
        // project is open, when they answer the mouse.
        std::optional<EffectControlsWindow> controls;
        if (status == 0 && effectControls) {
            controls.emplace(host, EffectParams::kScenePreview, 80, 80, DravEffectsWindow::kWidth,
                             DravEffectsWindow::kHeight);
            (void)controls->DrawParameter();
        }
        ProjectWriteBack writeBack;
        // The Set-Up Window alone tells whether the person changed anything; the effect's
        // controls change the scene unseen by it.
        const ProjectWriteBack::Judge judge =
            effectControls ? ProjectWriteBack::Judge::SceneText : ProjectWriteBack::Judge::SetupWindow;
        if (status == 0 && !writeBack.Open(host, project, judge)) {
            std::fprintf(stderr, "tolbrane-setup: the project could not be read: %s\n", host.ReturnMessage());
            status = 1;
        }
        if (status == 0 && controls) {
            // The instance was set up again from the project as opened: the host draws its
            // controls before a person can click them. The loop ends when the window is closed.
            (void)controls->DrawParameter();
            controls->Show();
            if (screenshot != nullptr) {
                controls->RedrawDirty(true);
                if (!SaveWindowScreenshot(controls->GetNativeHandle(), screenshot)) status = 1;
            } else {
                controls->SetLoopRunning(true);
                RunMainLoop(&*controls);
                controls->SetLoopRunning(false);
            }
            controls.reset();
        } else if (status == 0 && screenshot != nullptr) {
            const std::string path = screenshot;
            QueueSetupWindowScript([path, &status](DravFrameWindow& frame) {
                if (!SaveWindowScreenshot(frame.GetNativeHandle(), path)) status = 1;
                frame.PostNotify(0, 0, qvEvent::kOther);
            });
        }
        if (status == 0 && !effectControls && host.DoDialog() != kHostErrNone) {
            std::fprintf(stderr, "tolbrane-setup: the Set-Up Window failed: %s\n", host.ReturnMessage());
            status = 1;
        }
        if (status == 0 && !effectControls && !SetupWindowLeftWithCancel(host)) PressEffectUpdateButtons(host);
        bool written = false;
        if (status == 0 && !writeBack.Close(host, written, error)) {
            std::fprintf(stderr, "tolbrane-setup: cannot write %s: %s\n", project.c_str(), error.c_str());
            status = 1;
        }
        host.SequenceSetdown();
        host.GlobalSetdown();
    }
    StopScreenPresentation();
    if (screenshot != nullptr) ReportUnansweredQuestions();
    return status;
}
