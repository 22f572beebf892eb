#include "ProjectWriteBack.h"

#include "LineEdits.h"
#include "RenderJob.h"

#include "ui/dialogs/DravEffectsWindow.h"
#include "app/TolbraneApp.h"
#include "host/EffectParamSet.h"
#include "host/TolbranePlug.h"
#include "managers/DravFrameManager.h"
#include "toolkit/controls/qvPictureButton.h"
#include "foundation/FileReplacement.h"

#include "platform/StandInHost.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

bool ProjectTextOfRecord(const std::vector<uint8_t>& record, std::string& outText) {
    if (record.size() < 8 || std::memcmp(record.data(), "FLAT", 4) != 0) return false;
    outText.assign(record.begin() + 8, record.end());
    while (!outText.empty() && outText.back() == '\0') outText.pop_back();
    return !outText.empty();
}

bool SaveInstanceProjectText(StandInHost& host, std::string& outText) {
    const bool saved = host.SequenceFlatten() == kHostErrNone && ProjectTextOfRecord(host.SequenceBytes(), outText);
    // A flattened instance works again only once it is set up from its record.
    const bool resetUp = host.SequenceResetup() == kHostErrNone;
    return saved && resetUp;
}

TolbranePlug* LiveInstancePlug(const StandInHost& host) {
    const std::vector<uint8_t> bytes = host.SequenceBytes();
    LiveSequenceData live{};
    if (bytes.size() < sizeof live || std::memcmp(bytes.data(), "LIVE", 4) != 0) return nullptr;
    std::memcpy(&live, bytes.data(), sizeof live);
    return live.plug;
}

TolbraneApp* LiveInstanceApp(const StandInHost& host) {
    TolbranePlug* plug = LiveInstancePlug(host);
    return plug != nullptr ? plug->GetApp() : nullptr;
}

static const DravFrameManager* LiveFrameManager(const StandInHost& host) {
    TolbraneApp* app = LiveInstanceApp(host);
    return app != nullptr ? app->GetFrameManager() : nullptr;
}

bool SetupWindowLeftWithCancel(const StandInHost& host) {
    const DravFrameManager* frames = LiveFrameManager(host);
    return frames != nullptr && frames->IsCancelled();
}

bool SetupWindowLeftSceneUnchanged(const StandInHost& host) {
    const DravFrameManager* frames = LiveFrameManager(host);
    return frames != nullptr && frames->HasClosedFrame() && !frames->LastSessionChangedScene();
}

// Sets the instance up from a project text, as a host opens a saved instance.
static bool SetUpFromText(StandInHost& host, const std::string& text) {
    host.SequenceSetdown();
    host.SetSequenceBytes(FlatRecordOfProject(text));
    return host.SequenceResetup() == kHostErrNone;
}

// The scene a project text gives once read, as the writer writes it (the instance is set up
// from the text for it).
static bool ReadAndWrittenAgain(StandInHost& host, const std::string& text, std::string& outText) {
    return SetUpFromText(host, text) && SaveInstanceProjectText(host, outText);
}

bool ProjectWriteBack::Open(StandInHost& host, const std::string& projectPath, Judge judgeBy) {
    path = projectPath;
    judge = judgeBy;
    std::error_code ignored;
    existed = std::filesystem::exists(path, ignored);
    fileText.clear();
    fileReadAgain.clear();
    openedReadAgain.clear();
    if (existed && !ReadFile(path, fileText)) fileText.clear();
    if (!SaveInstanceProjectText(host, opened)) return false;
    if (!existed || judge != Judge::SetupWindow || fileText.empty()) return true;
    // What the window's edits will be judged against when they are carried into the file:
    // the file's scene and the scene as opened, each read and written again. They are taken
    // now, once; the instance is then set up again from the scene as opened.
    if (!ReadAndWrittenAgain(host, fileText, fileReadAgain) || !ReadAndWrittenAgain(host, opened, openedReadAgain)) {
        fileReadAgain.clear();
        openedReadAgain.clear();
    }
    return SetUpFromText(host, opened);
}

bool ProjectWriteBack::CarryWindowEdits(const StandInHost& host, std::string& outText, std::string& outWritersText) const {
    const DravFrameManager* frames = LiveFrameManager(host);
    if (fileText.empty() || frames == nullptr || frames->LastSessionOpenedText().empty()) return false;
    std::string carried, written, why;
    if (!CarryLineEdits(fileText, frames->LastSessionOpenedText(), frames->LastSessionLeftText(), carried)) return false;
    if (!CheckProjectText(carried, why)) return false;
    // The same edits placed in the scene as the writer wrote it at opening, where every line
    // but the window's own records is the window's line as it showed it: the scene the
    // window closed with, without those records.
    if (!CarryLineEdits(opened, frames->LastSessionOpenedText(), frames->LastSessionLeftText(), written)) return false;
    outText = std::move(carried);
    outWritersText = std::move(written);
    return true;
}

// Whether the file's text with the edits carried into it reads back as the scene the window
// closed with: each text is read and written again, the file's before and after the edits and
// the writer's before and after them, and what the edits change in the file's scene must be
// what they change in the writer's. A line placed where the reader does not take it (a
// command the file gives twice, of which the reader keeps the last) fails this, and so does
// anything else the placement would read otherwise. The befores were taken at `Open`. The
// instance is left set up from `saved`, the scene as it was saved at the close.
bool ProjectWriteBack::CarriedTextReadsAsTheScene(StandInHost& host, const std::string& carried,
                                                  const std::string& writersText, const std::string& saved) const {
    if (fileReadAgain.empty() || openedReadAgain.empty()) return false;
    std::string fileAfter, writerAfter, expected;
    const bool read = ReadAndWrittenAgain(host, carried, fileAfter) && ReadAndWrittenAgain(host, writersText, writerAfter);
    const bool same =
        read && CarryLineEdits(fileReadAgain, openedReadAgain, writerAfter, expected) && expected == fileAfter;
    // Not the record the instance holds now: a live instance's record names the instance,
    // which the first reading above set down.
    const bool restored = SetUpFromText(host, saved);
    return same && restored;
}

bool ProjectWriteBack::Close(StandInHost& host, bool& outWritten, std::string& outError) {
    outWritten = false;
    // Cancel put the scene back; what the window itself keeps (its layout, its views) is
    // no reason to rewrite the person's file.
    if (existed && SetupWindowLeftWithCancel(host)) return true;
    // Nor is what the window did on its own as it opened (the records of the swatch
    // libraries, its views' cameras): when the person left the scene as the window first
    // showed it, the file keeps its bytes.
    if (existed && judge == Judge::SetupWindow && SetupWindowLeftSceneUnchanged(host)) return true;
    // What the person changed in the window goes into the file as it was; the rest of the
    // file is kept, not rewritten with what the window adds on its own as it opens (its
    // layout, its panels' and views' records and cameras) or with how the scene's writer
    // writes what the file holds otherwise. Where the edits cannot be placed in the file's
    // own text, the scene is written whole. (Saving sets the instance up again, without
    // the window's record.)
    std::string carried, writersText;
    const bool carriedEdits = existed && judge == Judge::SetupWindow && CarryWindowEdits(host, carried, writersText);
    std::string saved;
    if (!SaveInstanceProjectText(host, saved)) {
        outError = "the scene could not be written";
        return false;
    }
    // The scene as it would be written, against the scene as it was opened: whatever the
    // session changed is kept, and a session that changed nothing leaves the file's bytes.
    if (existed && saved == opened) return true;
    if (carriedEdits && CarriedTextReadsAsTheScene(host, carried, writersText, saved)) saved = std::move(carried);
    if (!ReplaceFileWith(path, saved.data(), saved.size(), outError)) return false;
    outWritten = true;
    return true;
}

void PressEffectUpdateButtons(StandInHost& host) {
    TolbraneApp* app = LiveInstanceApp(host);
    auto* window = app != nullptr ? dynamic_cast<DravEffectsWindow*>(app->GetEffectsWindow()) : nullptr;
    if (window == nullptr) return;
    constexpr int32_t kLeft = 12, kTop = 12;
    for (const int32_t id :
         {DravEffectsWindow::kUpdateCameraId, DravEffectsWindow::kUpdateLightsId, DravEffectsWindow::kUpdateObjectsId}) {
        const qvPictureButton* button = window->Button(id);
        if (button == nullptr) continue;
        qvRect frame;
        button->GetFrame(frame);
        HostEventExtra event;
        event.effectWin.index = EffectParams::kScenePreview;
        event.effectWin.currentFrame = {kLeft, kTop, kLeft + DravEffectsWindow::kWidth, kTop + DravEffectsWindow::kHeight};
        event.doClick.h = kLeft + (frame.left + frame.right) / 2;
        event.doClick.v = kTop + (frame.top + frame.bottom) / 2;
        for (const int32_t type : {kEventClick, kEventDrag}) {
            event.eType = type;
            event.doClick.lastTime = type == kEventDrag ? 1 : 0;
            host.Event(event);
        }
    }
}
