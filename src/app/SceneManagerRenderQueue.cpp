/*
 * Renders a queued project to numbered pictures and passes queue items that have been read on to a
 * receiver. RenderQueueItem opens the project and makes one pass per text batch, or a single pass
 * without batches; a pass renders its frames in order, shows them in a window and saves them for
 * picture types. Escape, the caller's flag or the progress report can stop the work, and the abort
 * then leaves through the steps that restore the renderer state and the timeline. The frame times
 * collected on the way go to the log writer when the preferences ask for logs.
 */
#include "app/DravSceneManager.h"

#include "app/RenderImageWindow.h"
#include "app/RenderItemUnit.h"
#include "app/TolbraneApp.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "anim/AnimGlobals.h"
#include "extrude/ProfileM.h"
#include "scene/Camera.h"
#include "scene/Progress.h"
#include "scene/SceneX.h"
#include "foundation/AFile.h"
#include "foundation/ByteString.h"
#include "foundation/FilePaths.h"
#include "foundation/PathString.h"

#include "platform/UIServices.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

static constexpr int kVirtualKeyEscape = 0x1B;
// The progress value a render window closed by the user leaves behind: it has removed
// itself from the application's windows already.
static constexpr int32_t kWindowClosedProgress = -10000;

void DravSceneManager::SetRenderQueueReceiver(std::function<void(std::unique_ptr<RenderItemUnit>)> receiver) {
    // Replaces any earlier receiver; an empty function is allowed, since AcceptReadRenderItem
    // tests it before the call.
    renderQueueReceiver = std::move(receiver);
}

// Ownership moves from the waiting list to the receiver. The raw pointer serves just to find the
// entry, and a pointer that is not in the list changes nothing.
void DravSceneManager::AcceptReadRenderItem(RenderItemUnit* item) {
    for (auto it = renderItemsBeingRead.begin(); it != renderItemsBeingRead.end(); ++it) {
        if (it->get() != item) continue;
        std::unique_ptr<RenderItemUnit> taken = std::move(*it);
        // The entry leaves the list before the receiver runs, so the receiver finds the list
        // already without it. The erase also invalidates the iterator, which is why the function
        // returns instead of looping on.
        renderItemsBeingRead.erase(it);
        // Without a receiver the item is destroyed when this function returns.
        if (renderQueueReceiver) renderQueueReceiver(std::move(taken));
        return;
    }
}

namespace {
/// The frames of one text batch with their render times, for the render log.
struct BatchTimes {
    // Runs parallel to milliseconds: entry i of both belongs to the same rendered frame, so the
    // two must grow together.
    std::vector<double> frames;
    std::vector<uint32_t> milliseconds;
};
}  // namespace

static void ShowManagerMessage(const std::string& text) {
    // With no application there is nobody to show the text to, and the message is dropped.
    if (TolbraneApp* app = GetApp(); app != nullptr) app->ShowMessage(text.c_str(), false);
}

// The file name ending of the type without its frame digits (".png" of "_%04d.png").
static std::string TypeExtension(int32_t type) {
    // Frame 0 just fills the digits: "_0000.png" is cut at its last dot to ".png". An ending
    // without a dot gives an empty string.
    const std::string ending = RenderItemUnit::OutputName(type, 0);
    const size_t dot = ending.rfind('.');
    return dot == std::string::npos ? std::string() : ending.substr(dot);
}

// The log of one batch: the output named with "####" for its frame digits, then the total,
// fastest, slowest and average times and one line per frame.
static void WriteRenderLog(std::string outputName, int32_t type, uint32_t totalMs, const BatchTimes& times) {
    PathString named(outputName.c_str());
    // A movie's name has no frame digits, so overwriting its tail would destroy part of the real
    // name.
    if (type != RenderItemUnit::kTypeMOV) OverwriteBaseNameTail(named, "####");
    outputName = named.CStr();
    // The log gets its own copy of the path, so the heading inside the log still shows the
    // output's extension.
    PathString logPath(named.CStr());
    ReplaceExtension(logPath, "log");
    AFile file(logPath.CStr());
    if (file.OpenWrite() != 0) {
        ShowManagerMessage("Error writing render log:\r" + outputName);
        return;
    }
    std::string text = "*** Output File: " + outputName + "\n\n";
    text += "** Total Render Time: " + FormatRenderDuration(totalMs) + "\n\n";
    const size_t count = times.milliseconds.size();
    char line[512];
    // A batch stopped before its first finished frame has no times; the guard keeps the indexing
    // and the division by count away from empty lists.
    if (count > 0) {
        size_t fastest = 0, slowest = 0;
        uint32_t sum = 0;
        for (size_t i = 0; i < count; ++i) {
            // The strict comparisons leave a tie with the earlier frame. Times of 120, 80 and 80
            // ms make index 1 the fastest, index 0 the slowest, and the average 280 / 3 = 93 ms.
            if (times.milliseconds[i] < times.milliseconds[fastest]) fastest = i;
            if (times.milliseconds[i] > times.milliseconds[slowest]) slowest = i;
            sum += times.milliseconds[i];
        }
        std::snprintf(line, sizeof line, "* Fastest Frame: %d %s\n\n", int(times.frames[fastest]),
                      FormatRenderDuration(times.milliseconds[fastest]).c_str());
        text += line;
        std::snprintf(line, sizeof line, "* Slowest Frame: %d %s\n\n", int(times.frames[slowest]),
                      FormatRenderDuration(times.milliseconds[slowest]).c_str());
        text += line;
        text += "* Per Frame Average: " + FormatRenderDuration(sum / uint32_t(count)) + "\n\n";
    }
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "Frame %g - %s\n", times.frames[i],
                      FormatRenderDuration(times.milliseconds[i]).c_str());
        text += line;
    }
    // One message covers both a short write and a close that fails.
    if (file.Write(text.data(), int(text.size())) != int(text.size()) || file.Close() != 0)
        ShowManagerMessage("Error writing render log:\r" + outputName);
}

// Gives -3 when there is no application, the project does not open or the run is aborted;
// otherwise the result of the last picture save, or 0 if none was tried. keepGoing may be null,
// and is read again at each check so that a caller can clear it during the run.
int DravSceneManager::RenderQueueItem(RenderItemUnit& item, bool* keepGoing) {
    TolbraneApp* app = GetApp();
    UIServices& ui = GetUIServices();
    bool aborted = false;
    const auto keepGoingCleared = [keepGoing] { return keepGoing != nullptr && !*keepGoing; };
    const auto escapeDown = [&ui] { return ui.IsKeyDown(kVirtualKeyEscape); };
    const auto progressAborts = [] { return ReportProgress(0, 0) != 0; };

    // The render window and the managers belong to the application.
    if (app == nullptr) return -3;
    if (OpenProject(item.projectPath.c_str(), true, true, false, true, true, true) != 0 || scene == nullptr)
        return -3;
    app->SetProjectPath(item.projectPath.c_str());
    DravTrackManager* tracks = app->GetTrackManager();
    DravObjectManager* objects = app->GetObjectManager();
    if (tracks != nullptr) tracks->RebuildTracks();

    const int32_t type = item.outputType;
    const bool movie = type == RenderItemUnit::kTypeMOV;
    const bool batched = !textVariableRows.empty();
    // Without batches both bounds stay 0, which gives one pass that applies no text row. With
    // three rows, a negative index runs batches 1 to 3, and index 2 runs batch 2 alone.
    int32_t first = 0, last = 0;
    if (batched) {
        first = item.variableIndex < 0 ? 1 : item.variableIndex;
        last = item.variableIndex < 0 ? int32_t(textVariableRows.size()) : item.variableIndex;
    }
    char baseName[257];
    GetFileNameOfPath(item.outputPath.c_str(), baseName, sizeof baseName);
    DravPrefs* prefs = app->GetPrefs();
    int result = 0;

    for (int32_t b = first; b <= last; ++b) {
        const uint32_t batchStart = ui.TickCount();
        // An abort seen here does not leave at once: the frame loop skips the render and breaks,
        // and the restoring steps after it still run.
        if (keepGoingCleared()) aborted = true;
        if (b > 0) {
            // The number is set before the row is fetched, because b itself is not passed to
            // GetTextVariableRow.
            textVariableBatchNumber = b;
            if (objects != nullptr) {
                ByteStringArray row;
                for (const std::string& field : GetTextVariableRow(-1)) row.Append(ByteString(field.c_str()));
                objects->ApplyTextVariables(row);
            }
        }
        std::string savedPath;
        // The name the window shows and the picture files take, before the frame digits.
        std::string stem = baseName;
        if (batched) stem += "_" + std::to_string(b);

        auto* globals = dynamic_cast<AnimGlobals*>(scene->GetAnimGlobals());
        // Without animation globals both ends stay 0, so a still scene renders the single frame 0.
        int32_t start = 0, end = 0;
        if (globals != nullptr) {
            const bool workArea = renderer->state.renderWhat == 1;
            start = workArea ? globals->GetWorkFrameStart() : globals->GetFrameStart();
            end = workArea ? globals->GetWorkFrameEnd() : globals->GetFrameEnd();
        }
        // Rounded down to a whole frame and gone back to after the pass: 12.7 returns as 12.
        const double notedFrame = std::floor(tracks != nullptr ? tracks->GetCurrentFrame() : 0.0);
        const bool wasFinal = renderer->state.isFinal;
        // Set before the frame loop because each frame copies the renderer's state. The old value
        // comes back after the loop, which its breaks also reach.
        renderer->state.isFinal = true;

        BatchTimes times;
        RenderImageWindow* window = nullptr;
        for (int32_t f = start; f <= end; ++f) {
            if (keepGoingCleared()) aborted = true;
            SetProgressStatus(0, 0);
            // A fresh copy for each frame, so the camera name set below does not end up in the
            // renderer's own state.
            ViewRenderState state = renderer->state;
            if (Camera* camera = GetMainCamera(); camera != nullptr) state.cameraName = ByteString(camera->GetName());
            DravSceneRenderer::PrepareFinalRenderState(state, int32_t(renderer->state.outputWidth),
                                                       int32_t(renderer->state.outputHeight),
                                                       renderer->state.pixelAspect);
            if (tracks != nullptr) tracks->GoToFrame(f, true, false, true);
            std::unique_ptr<ImageBuffer> image;
            // The image stays null when the run is aborted, Escape is down or the render throws;
            // the test after this block turns a null image into an abort.
            if (!aborted && !escapeDown()) {
                // The scene counts from the start of the range: with start 30, frame 45 is set as
                // 15.
                SetCurrentFrameClamped(f - start, scene.get());
                uint32_t elapsed = 0;
                try {
                    image = renderer->RenderSceneToImage(*scene, state, &elapsed);
                    // Recorded after the render returns, so a frame that throws leaves no entry in
                    // either list.
                    times.frames.push_back(f);
                    times.milliseconds.push_back(elapsed);
                } catch (...) {
                    aborted = true;
                }
            }
            // The progress call stands first so that it runs for every frame, even one already
            // aborted.
            if (progressAborts() || aborted || image == nullptr) {
                aborted = true;
                break;
            }

            const std::string name = stem + (movie ? TypeExtension(type) : RenderItemUnit::OutputName(type, f));
            // An image exists at this point, so the last entry is the time of this very frame.
            const std::string elapsedText = FormatRenderDuration(times.milliseconds.back());
            char title[1024];
            // Frames are shown relative to the start: a range of 10 to 14 reads "Frame 0 of 4" up
            // to "Frame 4 of 4".
            if (batched && first == last)
                std::snprintf(title, sizeof title, "%s - Text Batch %d - Frame %d of %d - %s", name.c_str(), b,
                              f - start, end - start, elapsedText.c_str());
            else if (batched)
                std::snprintf(title, sizeof title, "%s - Text Batch %d of %d - Frame %d of %d - %s", name.c_str(), b,
                              last, f - start, end - start, elapsedText.c_str());
            else
                std::snprintf(title, sizeof title, "%s - Frame %d of %d - %s", name.c_str(), f - start, end - start,
                              elapsedText.c_str());
            std::string fullTitle = std::string(title) + " (press ESCAPE to abort)";
            if (window == nullptr) {
                FloatColor background{state.backgroundColor.red, state.backgroundColor.green,
                                      state.backgroundColor.blue, state.backgroundColor.alpha};
                SceneMember* backgroundMap = GetDefaultBackgroundImageMap();
                if (state.useBackgroundMedia && backgroundMap != nullptr) background = {0, 0, 0, 0};
                auto made = std::make_unique<RenderImageWindow>(fullTitle.c_str(), std::move(image),
                                                                !state.flattenOnBackground, background);
                // The application takes ownership in AddWindow; this plain pointer is kept for the
                // later frames of the pass.
                window = made.get();
                app->AddWindow(std::move(made));
            } else {
                app->SetWindowTitle(window, -1, fullTitle.c_str());
                // Asked again before the pointer is used, since a window closed by the user has
                // already left the application's list.
                if (progressAborts()) {
                    aborted = true;
                    break;
                }
                window->SetImage(std::move(image));
            }

            if (!aborted && !escapeDown()) {
                if (!movie) {
                    char picture[300];
                    // For base name "Title", batch 2 and frame 7 this gives "Title_2_0007", or
                    // "Title_0007" without batches.
                    if (batched)
                        std::snprintf(picture, sizeof picture, "%s_%d_%04d", baseName, b, f);
                    else
                        std::snprintf(picture, sizeof picture, "%s_%04d", baseName, f);
                    std::string path = item.outputPath;
                    const size_t slash = path.rfind('/');
                    // The folder keeps its slash, and a path without one gives a bare file name.
                    // The extension comes from the type and not from the item's path.
                    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + picture +
                           TypeExtension(type);
                    // Noted before the save is tried, so the log takes its name from this picture
                    // whatever the save returns.
                    savedPath = path;
                    // A path the 260-byte reference buffers cannot hold would be cut: no save.
                    result = path.size() < size_t(kPathSize) ? window->SaveImage(type, path.c_str()) : -1;
                }
                if (keepGoingCleared() || progressAborts()) aborted = true;
            }
            if (aborted) break;
        }

        renderer->state.isFinal = wasFinal;
        if (tracks != nullptr) tracks->GoToFrame(notedFrame, true, false, true);
        // Each pass makes its own window and removes it here. One that the user closed has removed
        // itself, and its pointer must not be used again.
        if (window != nullptr && GetProgressValue() != kWindowClosedProgress)
            app->RemoveWindow(window);
        // Written after an abort too, with the frames finished so far. The total is clock time
        // since the pass began, so it also covers the saving and display between renders.
        if (prefs != nullptr && prefs->saveRenderLogs) {
            std::string outputName = savedPath;
            if (outputName.empty()) {
                // Nothing was saved (a movie, or an abort before the first picture): the log
                // is named after the pictures the batch would have made.
                outputName = item.outputPath + (batched ? "_" + std::to_string(b) : std::string()) +
                             (movie ? TypeExtension(type) : RenderItemUnit::OutputName(type, start));
            }
            WriteRenderLog(outputName, type, ui.TickCount() - batchStart, times);
        }
        if (aborted) break;
    }
    return progressAborts() || aborted ? -3 : result;
}
