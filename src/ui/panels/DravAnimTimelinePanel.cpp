/*
 * Builds and runs the animation timeline: preset menus, transport buttons, timing fields and the
 * multi-track strip with its ruler. RefreshFromScene copies the track manager's and timing
 * globals' state into these controls, while GoToFrame goes the other way, moving the ruler and
 * posting a notification. Playback passes through BeginRun, which fixes the range and start time
 * and sets a timer; PlaybackTick then works out the frame from elapsed time until StopPlayback
 * ends the run. The playing and suspended flags are static, so panels of this class share them.
 * Many methods return early when the track manager, timing globals or strip is absent.
 */
#include "ui/panels/DravAnimTimelinePanel.h"

#include "ui/panels/internal/PanelServices.h"

#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"
#include "app/ProgramSettings.h"
#include "anim/AnimGlobals.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "managers/DravTrackManager.h"
#include "render/ViewRenderState.h"
#include "toolkit/qvEvent.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvTimeline.h"

#include <algorithm>
#include <cmath>
#include <exception>

using namespace panels::detail;

bool DravAnimTimelinePanel::isPlaying = false;
// While this is set, PlaybackTimerProc and OnIdleAll skip their ticks, but the timer itself is not
// killed.
bool DravAnimTimelinePanel::isPlaybackSuspended = false;

// Left, top, width and height as the panel places its controls.
static qvRect Box(int32_t left, int32_t top, int32_t width, int32_t height) {
    // The rectangle takes edges, not sizes, so Box(10, 39, 130, 17) becomes left 10, top 39, right
    // 140, bottom 56.
    return qvRect(left, top, left + width, top + height);
}

namespace {
// A transport button: its id, left edge, normal and pressed pictures and tool tip.
struct TransportButton {
    int32_t id;
    int32_t left;
    int32_t normal;
    int32_t pressed;
    const char* toolTip;
    const char* help;  // null: none
};
}  // namespace

// The rows' strip stands under the panel's two rows of controls.
static constexpr int32_t kMultiTrackTop = 68;
// A text's track, the text and a letter or a second track.
static constexpr int32_t kRowsShownAtFirst = 3;

static constexpr const char* kObjectPresetsHelp =
    "A preset is applied to all objects on a\rsingle animation track.\r\rOnce a preset is applied the Pose and\r"
    "Transition controls can be changed to\rcustomize the animation.\r\rIf your objects are not where the preset\r"
    "should start, move them there and choose\r\"Set As Starting Position\" before\rapplying a preset.\r\rIf an "
    "object animation looks off-centre,\rdelete the camera track and apply\rthe preset again.";
static constexpr const char* kCameraPresetsHelp =
    "Camera presets move the camera, not\rthe objects: mixing them with object\ranimation presets rarely looks "
    "right.\r\rCamera poses are usually one frame long.\rTo select them, click a segment of the\rcamera track and "
    "step to the next or\rprevious pose with Option/Alt and the\rright and left arrow keys.";

// The order matters: the constructor pairs each entry by index with a slot of its own array of
// button members, so a new or moved entry needs the same change there.
static constexpr TransportButton kTransport[] = {
    {DravAnimTimelinePanel::kFirstFrameId, 200, 1029, 1030, "Jump To First Frame", nullptr},
    {DravAnimTimelinePanel::kPreviousFrameId, 236, 1039, 1065, "Previous Frame", nullptr},
    {DravAnimTimelinePanel::kPlayWorkAreaId, 272, 1040, 1041, "Play Work Area",
     "Use the Green and Red markers on the\rTimeline to set the work area."},
    {DravAnimTimelinePanel::kPlayStopId, 308, 1042, 1031, "Play / Stop",
     "Plays to end of Timeline.\r\rIgnores Green and Red\rworkspace markers."},
    {DravAnimTimelinePanel::kNextFrameId, 344, 1032, 1033, "Next Frame", nullptr},
    {DravAnimTimelinePanel::kLastFrameId, 380, 1034, 1035, "Jump To Last Frame", nullptr},
    {DravAnimTimelinePanel::kLoopNoPauseId, 429, 1036, 1037, "Loop animation with no pause.", nullptr},
    {DravAnimTimelinePanel::kLoopPauseId, 465, 1050, 1043, "Loop animation. Pause between loops.", nullptr},
    {DravAnimTimelinePanel::kMotionPathsId, 514, 1200, 1199, "Show/Hide Motion Paths", nullptr},
};

// Hovering shows the same picture as the state under it, so the only visible change is between
// normal and pressed. ShowTransportState calls this again to swap a button's whole set when
// playback starts or stops.
static void SetPictures(qvPictureButton& button, int32_t normal, int32_t pressed) {
    button.SetNormalPicture(normal);
    button.SetHoverPicture(normal);
    button.SetPressedPicture(pressed);
    button.SetPressedHoverPicture(pressed);
    button.SetHoverDownPicture(pressed);
}

DravAnimTimelinePanel::DravAnimTimelinePanel(const qvRect& frame, qvWindow* parentWindow)
    : qvPanelChild(frame, parentWindow, "AnimWin") {
    Create();
    SetPanelToolTip("This is where you set the timing\rof the animation");
    SetPanelHelpText(
        "Double click in the timeline to create Poses.\r\rA Transition is automatically created\rbetween two "
        "Poses.\r\rOnce a Pose or Transition is created, click\ron the bar in the timeline, then adjust the\rcontrols "
        "in the Animation Controls panel to\rmake your animation.\r\rClick the TRY button to choose a preset\ranimation "
        "at random.");
    const int32_t W = frame.GetWidth();

    trackCommandsMenu = std::make_unique<qvMenu>(Box(10, 39, 130, 17), this, kTrackCommandsId);
    trackCommandsMenu->SetTitle(UiText(283, "Track Commands"), false, false);
    trackCommandsMenu->SetToolTip("Contains commands that\roperate on the Timeline", false);

    objectAnimationsMenu = std::make_unique<qvMenu>(Box(200, 7, 160, 25), this, kObjectAnimationsId);
    objectAnimationsMenu->SetTitle(UiText(269, "Object Animations"), false, false);
    objectAnimationsMenu->SetToolTip("This menu contains animation presets\rfor Objects", false);
    objectAnimationsMenu->SetHelpText(kObjectPresetsHelp, false);
    objectTryButton = std::make_unique<qvButton>(Box(370, 7, 40, 25), this, UiText(344, "TRY"), kObjectTryId);
    objectTryButton->SetToolTip("The Object Animation TRY button", false);
    objectTryButton->SetHelpText(
        "Pressing this button chooses a preset at\rrandom from the list of Object Animations.\r\rHolding Option/Alt "
        "when clicking TRY will\rstep in reverse through the animations\rpreviously selected by the TRY button.",
        false);

    cameraAnimationsMenu = std::make_unique<qvMenu>(Box(435, 7, 160, 25), this, kCameraAnimationsId);
    cameraAnimationsMenu->SetTitle(UiText(270, "Camera Animations"), false, false);
    cameraAnimationsMenu->SetToolTip("This menu contains animation presets for\rthe Camera", false);
    cameraAnimationsMenu->SetHelpText(kCameraPresetsHelp, false);
    cameraTryButton = std::make_unique<qvButton>(Box(605, 7, 40, 25), this, "TRY", kCameraTryId);
    cameraTryButton->SetToolTip("The Camera Animation TRY button", false);
    cameraTryButton->SetHelpText(
        "Pressing this button chooses a preset at\rrandom from the list of Camera Animations.\r\rHolding Option/Alt "
        "when clicking TRY will\rstep in reverse through the animations\rpreviously selected by the TRY button.",
        false);

    setWarpTargetButton = std::make_unique<qvButton>(Box(670, 7, 160, 25), this, "Set Warp Target", kSetWarpTargetId);
    setWarpTargetButton->SetToolTip(
        "Click this to set the point where your\robjects are together and at a final\r\"target\" state.", false);
    setWarpTargetButton->SetHelpText("This is usually the point where you\rwant the warp to look the best.\r\rOn the "
                                     "Timeline the target point looks\rlike a thin yellow line on the warp track.",
                                     false);
    // Stays disabled until RefreshFromScene finds that the first row with a selection is a warp
    // track.
    setWarpTargetButton->Disable();

    startCaption = std::make_unique<qvCaption>(Box(W - 320, 39, 28, 12), this, UiText(312, "Start"));
    startField = std::make_unique<qvEditField>(Box(W - 290, 37, 60, 17), this, kStartFieldId);
    startField->SetToolTip("Set the start time for\rthe animation timeline.", false);
    // The tab order is given a raw pointer to a field this panel owns, which is why the destructor
    // clears the order before the members are destroyed.
    AddToTabOrder(startField.get());
    durationCaption = std::make_unique<qvCaption>(Box(W - 218, 39, 50, 12), this, UiText(314, "Duration"));
    durationField = std::make_unique<qvEditField>(Box(W - 174, 37, 60, 17), this, kDurationFieldId);
    durationField->SetToolTip("Set the duration of the\ranimation timeline.", false);
    // The duration is shown here but not typed in; ShowTimingFields fills it from the track
    // manager's first and last frames.
    durationField->Disable();

    // Slots for the finished buttons, in the same order as kTransport. A mismatch would still
    // compile, but would put a button with the wrong id and pictures behind a member.
    std::unique_ptr<qvPictureButton>* transport[] = {&firstFrameButton, &previousFrameButton, &playWorkAreaButton,
                                                     &playStopButton,   &nextFrameButton,     &lastFrameButton,
                                                     &loopNoPauseButton, &loopPauseButton,   &motionPathsButton};
    for (size_t i = 0; i < std::size(kTransport); ++i) {
        const TransportButton& t = kTransport[i];
        auto button = std::make_unique<qvPictureButton>(Box(t.left, 37, 36, 22), this, t.id);
        SetPictures(*button, t.normal, t.pressed);
        button->SetToolTip(t.toolTip, false);
        if (t.help != nullptr) button->SetHelpText(t.help, false);
        *transport[i] = std::move(button);
    }
    // The panel opens with looping without a pause on and motion paths shown; RefreshFromScene
    // later sets the motion path button from the render state.
    loopNoPauseButton->Press();
    motionPathsButton->Press();

    timebaseMenu = std::make_unique<qvMenu>(Box(W - 100, 37, 95, 17), this, kTimebaseId);
    // The order of the two items is relied on elsewhere: RefreshFromScene selects index 1 for
    // frames and index 0 for time code.
    timebaseMenu->AddItem(UiText(302, "Show Time Code"), kShowTimeCode);
    timebaseMenu->AddItem(UiText(303, "Show Frames"), kShowFrames);
    timebaseMenu->SelectIndex(0);
    timebaseMenu->SetToolTip("Choose the Timebase in Frames Per Second", false);

    // Without a track manager there is no strip and multiTrack stays null, so methods that use it
    // must test it first.
    if (DravTrackManager* tracks = Tracks())
        multiTrack = std::make_unique<DravMultiTrackControl>("Tracks", Box(0, kMultiTrackTop, std::max(W, 350), 75), this, 0,
                                                             *tracks);
    RebuildPresetMenus();
    RebuildTrackCommandsMenu();
    // Must come after the controls are made, since Layout uses the timebase menu, captions and
    // fields without null tests. It also replaces the provisional places given to them above.
    Layout(true);
}

DravAnimTimelinePanel::~DravAnimTimelinePanel() {
    // Playback ends while the buttons, strip and window are still there, because stopping redraws
    // the transport buttons and kills the window's timer. The strip is then released explicitly,
    // ahead of the other members.
    StopPlayback();
    ClearTabOrder();
    multiTrack.reset();
}

// Puts the run state back to idle and drops a pending work area request and the remembered preset
// texts. As the two playback flags are static, this resets them for other panels of the class too.
void DravAnimTimelinePanel::Init() {
    spaceDownTick = 0;
    isPlaying = false;
    isPlaybackSuspended = false;
    playWorkAreaRequested = false;
    lastObjectPresetText.clear();
    lastCameraPresetText.clear();
}

// ---- Events, layout, refresh -------------------------------------------------------------

static bool IsPanelCommand(int32_t id) {
    static constexpr int32_t kIds[] = {10011, 10012, 10013, 10014, 10015, 10016, 10018, 10019, 10022, 10029,
                                       10043, 10049, 10050, 10053, 10054, 10057, 10058, 10059, 10069, 10071,
                                       10072, 10323, 10324, 10325, 10326, 10329};
    // Both ends of this run count. An id outside it must be listed in kIds, or HandleEvent returns
    // false and the command does not reach HandleCommand from there.
    if (id >= 10079 && id <= 10089) return true;
    return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

bool DravAnimTimelinePanel::HandleEvent(qvEvent& event) {
    // The base class has the first say; a command it takes is not handled a second time here.
    if (qvPanelChild::HandleEvent(event)) return true;
    if (!IsPanelCommand(event.id)) return false;
    return HandleCommand(event);
}

bool DravAnimTimelinePanel::OnSize(qvEvent& event) {
    Layout(event.value != 0);
    return true;
}

void DravAnimTimelinePanel::Layout(bool flag) {
    // The minimum of 143 is the strip's top, 68, plus the 75 the strip is given at least. The same
    // 143 bounds H below, so the strip's height cannot fall under 75.
    if (GetParent() != nullptr) SetMinContentHeight(143, false);
    // Along the bottom of a small screen's window the timeline opens showing a text's track
    // and rows under it whole, not just the first row.
    SetUsefulContentHeight(kMultiTrackTop + DravMultiTrackControl::HeightShowingRows(kRowsShownAtFirst));
    qvRect local;
    GetLocalBounds(local);
    const int32_t W = std::max(local.GetWidth(), 350);
    const int32_t H = std::max(local.GetHeight(), 143);
    if (multiTrack != nullptr) {
        multiTrack->SetFrame(Box(0, kMultiTrackTop, W, H - kMultiTrackTop));
        multiTrack->LayOut(flag);
    }
    // The right-hand controls are placed as if the panel were at least 975 wide. At that width the
    // Start caption begins at 615, clear of the last transport button, which ends at 550. In a
    // narrower panel they keep these places and run past the right edge instead of sliding over
    // the buttons.
    const int32_t wide = std::max(W, 975);
    timebaseMenu->SetFrame(Box(wide - 130, 37, 120, 17));
    startCaption->SetFrame(Box(wide - 360, 39, 28, 15));
    startField->SetFrame(Box(wide - 330, 37, 70, 17));
    durationCaption->SetFrame(Box(wide - 253, 39, 50, 15));
    durationField->SetFrame(Box(wide - 209, 37, 70, 17));
}

void DravAnimTimelinePanel::RebuildTrackRows() {
    if (multiTrack != nullptr) multiTrack->Rebuild();
}

// Writes the current frame, start and duration either as plain numbers or as time code, following
// the display setting. The current frame is read from the ruler, not the track manager, so the
// ruler must be up to date before this is called.
void DravAnimTimelinePanel::ShowTimingFields() {
    DravTrackManager* tracks = Tracks();
    AnimGlobals* globals = Timing();
    if (tracks == nullptr || globals == nullptr) return;
    const int32_t first = tracks->GetFrameStart();
    const int32_t last = tracks->GetFrameEnd();
    qvEditField* frameField = multiTrack != nullptr ? multiTrack->FrameField() : nullptr;
    const int32_t current = multiTrack != nullptr ? multiTrack->Ruler()->GetCurrentFrame() : 0;
    if (globals->GetDisplayAsFrames()) {
        if (frameField != nullptr) frameField->SetInt(current);
        startField->SetInt(first);
        // Duration is the distance between the two ends, not a count of frames with both included:
        // a timeline from 10 to 100 shows 90.
        durationField->SetInt(last - first);
        return;
    }
    char text[AnimGlobals::kTimecodeSize];
    if (frameField != nullptr) {
        tracks->FormatTimecode(current, text, sizeof text, false);
        frameField->SetText(text);
    }
    tracks->FormatTimecode(first, text, sizeof text, false);
    startField->SetText(text);
    tracks->FormatTimecode(last - first, text, sizeof text, false);
    durationField->SetText(text);
}

void DravAnimTimelinePanel::RefreshFromScene(bool full) {
    DravTrackManager* tracks = Tracks();
    AnimGlobals* globals = Timing();
    if (tracks == nullptr || globals == nullptr || multiTrack == nullptr) return;
    // A new scene, an undo or a read may have replaced the tracks the rows show: the rows
    // are made anew before anything reads them.
    multiTrack->Rebuild();
    // A negative row means that nothing is selected, and the warp target button is then disabled.
    const int32_t selectedRow = tracks->FirstRowWithSelection(false);
    AnimTrack* selectedTrack = selectedRow >= 0 ? tracks->GetTrack(selectedRow) : nullptr;
    if (selectedTrack != nullptr && selectedTrack->GetTrackType() == DravTrackManager::kWarpTrack)
        setWarpTargetButton->Enable();
    else
        setWarpTargetButton->Disable();
    // The row count is tested first so that track 0 is not asked for when there are no rows. A
    // lock state of 2 on that track takes both camera preset controls out of use.
    AnimTrack* firstTrack = multiTrack->RowCount() > 0 ? tracks->GetTrack(0) : nullptr;
    if (firstTrack != nullptr && firstTrack->GetLockState() == 2) {
        cameraAnimationsMenu->Disable();
        cameraTryButton->Disable();
    } else {
        cameraAnimationsMenu->Enable();
        cameraTryButton->Enable();
    }
    // Style 4 is the one that HideMotionPaths sets, so the button is released for it. With any
    // other style, or with no render state, it is shown pressed.
    if (ViewRenderState* state = RendererState(); state != nullptr && state->motionPathStyle == 4)
        motionPathsButton->Release();
    else
        motionPathsButton->Press();
    timebaseMenu->SelectIndex(globals->GetDisplayAsFrames() ? 1 : 0);

    qvTimeline& ruler = *multiTrack->Ruler();
    ruler.SetShowFrameNumbers(globals->GetDisplayAsFrames());
    ruler.SetFramesPerSecond(PlaybackRate(tracks->GetFramesPerSecond()));
    ruler.SetStartFrame(tracks->GetFrameStart());
    ruler.SetEndFrame(tracks->GetFrameEnd());
    ruler.SetVisibleRange(tracks->GetVisibleFrameStart(), tracks->GetVisibleFrameEnd());
    ruler.SetWorkStart(globals->GetWorkFrameStart());
    ruler.SetWorkEnd(globals->GetWorkFrameEnd());
    // The ruler gets its rate, ends, visible range and work area before the current frame, and
    // ShowTimingFields comes last because it reads that frame back from the ruler.
    ruler.SetCurrentFrame(int32_t(tracks->GetCurrentFrame()));
    ShowTimingFields();
    multiTrack->MarkDirty();
    if (!IsHidden()) multiTrack->Show();
    // A full refresh also refreshes the track controls and posts the current frame through
    // GoToFrame. The preset menus are rebuilt only by a refresh that is not full.
    if (full) {
        tracks->RefreshTrackControl(nullptr);
        GoToFrame(int32_t(tracks->GetCurrentFrame()), false);
    }
    RebuildTrackCommandsMenu();
    if (!full) RebuildPresetMenus();
}

// Moves only the ruler; anything further is up to whoever handles the posted kRulerId
// notification. A negative frame leaves the ruler where it is but still posts. The notify flag
// does not hold the post back either: it travels with it as 1 or 0.
void DravAnimTimelinePanel::GoToFrame(int32_t frame, bool notify) {
    if (multiTrack == nullptr) return;
    if (frame >= 0) multiTrack->Ruler()->SetCurrentFrame(frame);
    PostNotify(kRulerId, notify ? 1 : 0, qvEvent::kOther);
}

// Brings the ruler to the first frame of the primary segment, if the timelineSync setting is on.
// When the ruler is already there nothing is posted, which spares a needless notification.
void DravAnimTimelinePanel::SyncToSelectedSegment() {
    DravTrackManager* tracks = Tracks();
    if (!GetProgramSettings().timelineSync || tracks == nullptr || multiTrack == nullptr) return;
    int32_t row = -1;
    int32_t index = -1;
    if (tracks->FindPrimarySegment(&row, &index) == nullptr) return;
    const AnimTrackSegment* segment = tracks->GetTrack(row)->GetSegment(index);
    if (segment != nullptr && multiTrack->Ruler()->GetCurrentFrame() != segment->GetFrameStart())
        GoToFrame(segment->GetFrameStart(), false);
}

void DravAnimTimelinePanel::SetSpaceHeld(uint32_t tick) {
    // Only a change between held and not held counts. If the key is held since tick 5000, a repeat
    // with 5033 returns here and 5000 is kept; a tick of 0 means released.
    if ((tick != 0) == (spaceDownTick != 0)) return;
    spaceDownTick = tick;
    RefreshPanel(1, 0);
}

void DravAnimTimelinePanel::HideMotionPaths() {
    motionPathsButton->Release();
    if (ViewRenderState* state = RendererState()) state->motionPathStyle = 4;
    StopPlayback();
    // Without a strip there is no frame to read, so -1 is passed. The style is already set to 4 by
    // now, so whatever answers the notification finds the paths hidden.
    GoToFrame(multiTrack != nullptr ? multiTrack->Ruler()->GetCurrentFrame() : -1, true);
    RefreshPanel(1, 1);
}

// ---- Keys ------------------------------------------------------------------------------

static constexpr int32_t kKeyBackspace = 8, kKeyHome = 1036, kKeyUp = 1038, kKeyDown = 1040, kKeyDelete = 1046;

// Acts on the key yet returns false on every path, so the caller sees the key as not taken. Keys
// with no meaning here go on to ForwardKeyToFrame, as key releases do in OnKeyUp.
bool DravAnimTimelinePanel::OnKeyDown(qvEvent& event) {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr || multiTrack == nullptr) return false;
    qvTimeline& ruler = *multiTrack->Ruler();
    const int32_t key = event.keyCode;
    if (key == kKeyBackspace || key == kKeyDelete) {
        // Selected segments are deleted first; the key goes on to the frame only when no segment
        // is selected.
        if (tracks->FindSelectedSegment(nullptr, nullptr) != nullptr)
            tracks->DeleteSelectedSegmentsAsStep();
        else
            ForwardKeyToFrame(event, true);
        return false;
    }
    if (key == kKeyHome) {
        GoToFrame(event.shift ? ruler.GetWorkStart() : ruler.GetStartFrame(), false);
        return false;
    }
    if ((key == kKeyUp || key == kKeyDown) && event.control) {
        const int32_t step = event.shift ? 10 : 1;
        const int32_t current = ruler.GetCurrentFrame();
        // With Control, Up steps back and Down steps forward, by 10 frames if Shift is held, and
        // the result is kept within the timeline. From frame 4 with a start of 0, Shift and Up
        // give max(0, -6), so 0; from 95 with an end of 100, Shift and Down give 100.
        const int32_t next = key == kKeyUp ? std::max(ruler.GetStartFrame(), current - step)
                                           : std::min(ruler.GetEndFrame(), current + step);
        GoToFrame(next, false);
        return false;
    }
    if (key == kKeyUp || key == kKeyDown) {
        // Without Control the arrows belong to the selected segment's control; with none selected
        // they do nothing.
        if (DravTrackSegmentControl* segment = tracks->FindSelectedSegmentControl(nullptr, nullptr))
            segment->OnKeyDown(event);
        return false;
    }
    ForwardKeyToFrame(event, true);
    return false;
}

bool DravAnimTimelinePanel::OnKeyUp(qvEvent& event) {
    ForwardKeyToFrame(event, false);
    return false;
}

// ---- Playback ----------------------------------------------------------------------------

double DravAnimTimelinePanel::PlaybackRate(double framesPerSecond) {
    // A rate that is NaN, infinite, zero or negative becomes 30, so callers can divide by the
    // result and multiply by it without a check of their own.
    return std::isfinite(framesPerSecond) && framesPerSecond > 0.0 ? framesPerSecond : 30.0;
}

uint32_t DravAnimTimelinePanel::PlaybackTimerPeriod(double framesPerSecond) {
    // The fraction is dropped: 30 fps gives 33 ms and 24 fps gives 41 ms. Very low rates are
    // capped at 60000 ms, so 0.01 fps waits a minute and not 100 seconds. Speed does not depend on
    // this rounding, as PlaybackTick measures the time that has really passed.
    const double period = 1000.0 / PlaybackRate(framesPerSecond);
    // Above 1000 fps the period would truncate to 0, a timer that never waits.
    return std::max<uint32_t>(1, uint32_t(std::min(period, 60000.0)));
}

// The platform timer's procedure: a tick of the panel bound to the window. Nothing thrown
// by a tick may cross back into the message loop.
static void PlaybackTimerProc(HWND window, UINT, UINT_PTR, DWORD) {
    auto* panel = dynamic_cast<DravAnimTimelinePanel*>(WindowObjectOf(window));
    if (panel == nullptr || DravAnimTimelinePanel::IsPlaybackSuspended()) return;
    try {
        panel->PlaybackTick();
    } catch (...) {
        // Ending the run keeps a tick that throws from being tried again at each timer period.
        panel->StopPlayback();
    }
}

void DravAnimTimelinePanel::ShowTransportState() {
    if (playStopButton == nullptr || playWorkAreaButton == nullptr) return;
    // At most one of the two buttons shows its running pictures, since playWorkArea says which
    // range the run covers.
    const bool playingAll = isPlaying && !playWorkArea;
    const bool playingWork = isPlaying && playWorkArea;
    SetPictures(*playStopButton, playingAll ? 1053 : 1042, playingAll ? 1054 : 1031);
    SetPictures(*playWorkAreaButton, playingWork ? 1060 : 1040, playingWork ? 1061 : 1041);
    playStopButton->MarkDirty();
    playWorkAreaButton->MarkDirty();
}

void DravAnimTimelinePanel::StartPlayback(int32_t commandId) {
    const bool wantsWorkArea = commandId == kPlayWorkAreaId;
    const bool otherRange = isPlaying && wantsWorkArea != playWorkArea;
    // The button of the range being played stops it, while the other button switches ranges. With
    // the work area playing, kPlayWorkAreaId passes false for play and ends the run; kPlayStopId
    // passes true and plays the whole timeline.
    BeginRun(wantsWorkArea, !isPlaying || otherRange, GetTickCount());
}

// Zero stops; any other value starts a run over the range used last and is ignored if one is
// already going. The tick becomes the run's start time, so it must come from the same clock as
// GetTickCount, which PlaybackTick compares it with.
void DravAnimTimelinePanel::SetPlaying(uint32_t tick) {
    if (tick == 0) {
        StopPlayback();
        return;
    }
    if (!isPlaying) BeginRun(playWorkArea, true, tick);
}

void DravAnimTimelinePanel::BeginRun(bool wantsWorkArea, bool play, uint32_t tick) {
    DravTrackManager* tracks = Tracks();
    AnimGlobals* globals = Timing();
    if (tracks == nullptr || globals == nullptr || multiTrack == nullptr) return;
    // Read before StopPlayback, which may itself send the track manager to a frame.
    const int32_t current = int32_t(tracks->GetCurrentFrame());
    StopPlayback();
    isPlaying = play;
    startTick = tick;
    startFrame = current;
    playWorkArea = wantsWorkArea;
    rangeStart = wantsWorkArea ? globals->GetWorkFrameStart() : tracks->GetFrameStart();
    rangeEnd = wantsWorkArea ? globals->GetWorkFrameEnd() : tracks->GetFrameEnd();
    // A start outside the range, or on its last frame, goes back to the beginning. For a range of
    // 0 to 100, a current frame of 100 starts at 0 and one of 40 starts at 40.
    if (startFrame < rangeStart || startFrame >= rangeEnd) startFrame = rangeStart;
    ShowTransportState();
    GoToFrame(startFrame, false);
    pausingAtEnd = false;
    // Has to match the frame just given to the ruler, otherwise the first tick would take the
    // difference for a move made by hand.
    lastShownFrame = startFrame;
    // When play is false the work ends here: the old run is stopped and the range and ruler are
    // set, but no timer is started.
    if (!isPlaying) return;
    const double rate = PlaybackRate(tracks->GetFramesPerSecond());
    framesPerMillisecond = rate / 1000.0;
    timerPeriod = PlaybackTimerPeriod(rate);
    // Timer id 0 on this window is the one StopPlayback kills, so the two calls must keep the same
    // id.
    timerId = SetTimer(GetNativeHandle(), 0, timerPeriod, PlaybackTimerProc);
}

void DravAnimTimelinePanel::StopPlayback() {
    // Remembered before the flag is cleared, because the buttons must be drawn as idle while the
    // final GoToFrame on the track manager is wanted only if a run was really going. This lets the
    // method be called when nothing is playing.
    const bool wasPlaying = isPlaying;
    isPlaying = false;
    ShowTransportState();
    if (GetNativeHandle() != nullptr) KillTimer(GetNativeHandle(), 0);
    timerId = 0;
    if (wasPlaying)
        if (DravTrackManager* tracks = Tracks()) tracks->GoToFrame(tracks->GetCurrentFrame(), true, true, true);
}

// Shows the frame that is due now and returns true while the run goes on. The timer and OnIdleAll
// both call it; extra calls do not speed playback up, since the frame comes from the clock and not
// from the number of ticks.
bool DravAnimTimelinePanel::PlaybackTick() {
    DravTrackManager* tracks = Tracks();
    AnimGlobals* globals = Timing();
    if (!isPlaying || tracks == nullptr || globals == nullptr || multiTrack == nullptr) return false;
    qvTimeline& ruler = *multiTrack->Ruler();
    const uint32_t now = GetTickCount();
    // The test is left out during the hold at the end, so moving the ruler then does not restart
    // the count.
    if (!pausingAtEnd && ruler.GetCurrentFrame() != lastShownFrame) {
        // The person moved the ruler: time runs on from there.
        startTick = now;
        startFrame = ruler.GetCurrentFrame();
    }
    const double rate = PlaybackRate(tracks->GetFramesPerSecond());
    framesPerMillisecond = rate / 1000.0;
    // Elapsed time times rate, plus the start frame: 510 ms at 30 fps from frame 10 gives 15.3 +
    // 10, cut to 25. A late tick therefore skips frames and does not slow the animation. The
    // unsigned subtraction stays right when the tick count wraps round to zero.
    int32_t frame = int32_t(double(uint32_t(now - startTick)) * framesPerMillisecond + startFrame);
    // Read again at each tick, so a change to the work area or the timeline's ends takes effect
    // during a run.
    rangeStart = playWorkArea ? globals->GetWorkFrameStart() : tracks->GetFrameStart();
    rangeEnd = playWorkArea ? globals->GetWorkFrameEnd() : tracks->GetFrameEnd();
    if (startFrame < rangeStart || startFrame >= rangeEnd) startFrame = rangeStart;
    if (frame > rangeEnd) {
        // Sets frame as well as the start values, so the first frame of the new loop is shown by
        // this same tick further down.
        const auto restart = [&] {
            pausingAtEnd = false;
            startTick = now;
            frame = startFrame = rangeStart;
        };
        // Tested first, so looping without a pause wins if both loop buttons are pressed. With
        // neither pressed, the last frame is shown and the run ends.
        if (loopNoPauseButton->IsPressed()) {
            restart();
        } else if (!loopPauseButton->IsPressed()) {
            pausingAtEnd = false;
            GoToFrame(rangeEnd, false);
            lastShownFrame = rangeEnd;
            isPlaying = false;
        } else {
            // The hold shows the last frame itself, which a tick may have stepped over.
            if (!pausingAtEnd && lastShownFrame != rangeEnd) {
                GoToFrame(rangeEnd, false);
                lastShownFrame = rangeEnd;
            }
            pausingAtEnd = true;
            // The frame number keeps counting past the end during the hold, so 2 * rate frames
            // amount to two seconds. At 30 fps with a range ending at 100, the loop restarts once
            // the count reaches 160.
            if (frame >= rangeEnd + 2 * rate) restart();
        }
    }
    if (isPlaying) {
        // A tick that lands on the frame already shown leaves the scene as it is.
        if (!pausingAtEnd && frame != lastShownFrame) {
            GoToFrame(frame, false);
            lastShownFrame = frame;
        }
        multiTrack->MarkDirty();
        return true;
    }
    // Reached when the run has played out. The flag is already false, so StopPlayback resets the
    // buttons and kills the timer but skips its own GoToFrame; the next line posts the ruler's
    // frame instead.
    StopPlayback();
    GoToFrame(ruler.GetCurrentFrame(), false);
    return false;
}

void DravAnimTimelinePanel::OnIdle() {
    if (!playWorkAreaRequested) return;
    // Cleared before posting, so one request leads to one notification however many idle calls
    // follow.
    playWorkAreaRequested = false;
    PostNotify(kPlayWorkAreaId, 0, qvEvent::kOther);
}

void DravAnimTimelinePanel::OnIdleAll() {
    if (!isPlaybackSuspended) PlaybackTick();
}
