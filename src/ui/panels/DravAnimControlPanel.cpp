// The animation control panel's behaviour: event routing, the page shown for the primary
// selected segment, the Start and End fields, Easy and Advanced, the twin controls of the
// limited pages and the steps every edit shares (undo, segment update, re-evaluation).

#include "ui/panels/DravAnimControlPanel.h"

#include "ui/panels/DravAnimPane.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/internal/AnimControlDetail.h"
#include "ui/controls/DravAnimValueControls.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"
#include "app/AppStrings.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimElementCache.h"
#include "anim/AnimGlobals.h"
#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "foundation/qvColor.h"
#include "toolkit/qvEvent.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/controls/qvTimeline.h"
#include "objects/Object.h"
#include "scene/CameraX.h"
#include "foundation/GrowArray.h"
#include "foundation/Matrix4.h"
#include "foundation/NameTable.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Windows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace panels::detail;


// Looked up anew at each call and null without an application, so callers test the result before
// they use it.
static DravTrackManager* Tracks() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetTrackManager() : nullptr;
}

static qvPanelChild* OpenPanel(int32_t number) {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    return frames != nullptr ? frames->GetPanel(number) : nullptr;
}

// A panel that cannot be found is skipped, so the closing steps of an edit can name panels without
// asking whether they are open.
static void RefreshPanel(int32_t number, int32_t code) {
    if (qvPanelChild* panel = OpenPanel(number)) panel->Refresh(code);
}

// A segment moves a camera or a light when its first element's camera reference resolves.
static bool IsCameraSegment(AnimTrackSegment& segment) {
    AnimElementList& elements = segment.GetElementCaches();
    if (elements.empty()) return false;
    return elements.front()->GetCamera() != nullptr;
}

// Version 3 and below count as old and get a conversion page in place of their controls; version 4
// is the first to get the normal pages.
static bool IsOldFormat(const AnimTrackSegment& segment) { return segment.VersionMajor() <= 3; }

// ---- Look-ups ------------------------------------------------------------------------------

qvWindow* DravAnimControlPanel::Control(int32_t id) const {
    // An id that was never entered gives null. SetShown and SetEnabled test for that, while
    // several page methods use the result directly, so the controls they name must be registered
    // before a page is shown.
    auto found = byId.find(id);
    return found != byId.end() ? found->second : nullptr;
}

// These four look-ups give null both for an unknown id and for a control of another type, since
// dynamic_cast passes null through.
qvSlider* DravAnimControlPanel::SliderOf(int32_t id) const { return dynamic_cast<qvSlider*>(Control(id)); }
qvMenu* DravAnimControlPanel::MenuOf(int32_t id) const { return dynamic_cast<qvMenu*>(Control(id)); }
qvCheckbox* DravAnimControlPanel::CheckboxOf(int32_t id) const { return dynamic_cast<qvCheckbox*>(Control(id)); }
qvEditField* DravAnimControlPanel::FieldOf(int32_t id) const { return dynamic_cast<qvEditField*>(Control(id)); }

// The Advanced button is where the panel keeps its mode. Whoever changes the mode must set the
// button before laying out or showing a page, because both ask this method.
bool DravAnimControlPanel::IsFullSet() const { return advancedButton != nullptr && advancedButton->IsChecked(); }

// Maps a kind of page to its window. In Easy the three transition kinds share one page. In
// Advanced the camera and warp transitions share one too, which RelabelCameraTransitionPage
// dresses for the kind shown. No segment has no window in Easy, hence the null.
DravAnimPane* DravAnimControlPanel::PageWindow(Page page, bool limited) const {
    switch (page) {
        case Page::None: return limited ? nullptr : fullSetPage;
        case Page::Conversion: return limited ? limitedConversionPage : conversionPage;
        case Page::ObjectPose: return limited ? limitedObjectPosePage : objectPosePage;
        case Page::CameraPose: return limited ? limitedCameraPosePage : cameraPosePage;
        case Page::WarpPose: return limited ? limitedWarpPosePage : warpPosePage;
        case Page::ObjectTransition: return limited ? limitedTransitionPage : objectTransitionPage;
        case Page::CameraTransition:
        case Page::WarpTransition: return limited ? limitedTransitionPage : cameraTransitionPage;
    }
    return nullptr;
}

bool DravAnimControlPanel::IsPageShown(Page page, bool limited) const { return ShownItself(PageWindow(page, limited)); }

bool DravAnimControlPanel::IsShownItself(int32_t id) const { return ShownItself(Control(id)); }

void DravAnimControlPanel::SetShown(int32_t id, bool shown) const {
    qvWindow* control = Control(id);
    if (control == nullptr) return;
    if (shown)
        control->Show();
    else
        control->Hide();
}

// Only a qvControl can be enabled or disabled; a plain window under this id is left as it is,
// whereas SetShown works on both.
void DravAnimControlPanel::SetEnabled(int32_t id, bool enabled) const {
    auto* control = dynamic_cast<qvControl*>(Control(id));
    if (control == nullptr) return;
    if (enabled)
        control->Enable();
    else
        control->Disable();
}

// The outputs are written only on success, so a caller that starts them at -1 can still tell that
// nothing was found. The row output is the row's number among the tracks, the index output the
// segment control's place within that row.
DravTrackControl* DravAnimControlPanel::PrimaryRow(int32_t* outRow, int32_t* outIndex) const {
    DravTrackManager* tracks = Tracks();
    int32_t row = -1;
    int32_t index = -1;
    DravTrackControl* control = tracks != nullptr ? tracks->FindPrimarySegment(&row, &index) : nullptr;
    if (control == nullptr || index < 0) return nullptr;
    if (outRow != nullptr) *outRow = row;
    if (outIndex != nullptr) *outIndex = index;
    return control;
}

// Goes from the primary segment control to the segment it stands for. Unlike PrimaryRow, the index
// given back counts the track's segments and not the row's controls.
AnimTrackSegment* DravAnimControlPanel::PrimarySegment(DravTrackControl** outRow, int32_t* outIndex) const {
    int32_t index = -1;
    DravTrackControl* row = PrimaryRow(nullptr, &index);
    DravTrackSegmentControl* control = row != nullptr ? row->GetSegment(index) : nullptr;
    if (control == nullptr || control->GetSegment() == nullptr) return nullptr;
    if (outRow != nullptr) *outRow = row;
    if (outIndex != nullptr) {
        *outIndex = -1;
        // The segment is found by identity, comparing pointers. The index stays -1 when the row
        // has no track or the track does not hold this segment.
        if (AnimTrack* track = row->GetTrack())
            for (int32_t i = 0; i < track->SegmentCount(); ++i)
                if (track->GetSegment(i) == control->GetSegment()) *outIndex = i;
    }
    return control->GetSegment();
}

// ---- The steps every edit shares -----------------------------------------------------------

void DravAnimControlPanel::RecordTracksUndo() const {
    // Set while the second press of a double click is handled. HandleEvent has then reopened the
    // step of the first click, and recording here would split one gesture into two steps.
    if (pressJoinsLast) return;
    if (DravTrackManager* tracks = Tracks()) tracks->RecordUndoForTracks();
}

// One step per command: a drag's press took it, and every later change of the drag is part
// of it; a button, arrow or knob clicked changes its segment without a press before it.
void DravAnimControlPanel::RecordTracksUndoOnce() const {
    DravTrackManager* tracks = Tracks();
    // An unsettled step already keeps the tracks as they stood before this command, so another
    // record would only store a state halfway through the change.
    if (tracks == nullptr || tracks->Scene() == nullptr || tracks->Scene()->GetUndoHistory().HasUnsettled()) return;
    tracks->RecordUndoForTracks();
}

void DravAnimControlPanel::RecordSceneUndo() const {
    if (pressJoinsLast) return;
    DravTrackManager* tracks = Tracks();
    if (tracks != nullptr && tracks->Scene() != nullptr) RecordUndoForScene(*tracks->Scene(), true);
}

// The index counts the track's segments. A missing manager, row, track or segment ends the call
// with nothing changed, so callers may pass on what they looked up.
void DravAnimControlPanel::UpdateSegment(DravTrackControl* row, int32_t index) const {
    DravTrackManager* tracks = Tracks();
    AnimTrack* track = row != nullptr ? row->GetTrack() : nullptr;
    AnimTrackSegment* segment = track != nullptr ? track->GetSegment(index) : nullptr;
    if (tracks == nullptr || segment == nullptr) return;
    // The segment and the transitions that lead into and out of a changed pose; the track's
    // parent chain is not rebuilt here, so a parent just chosen stays as it was stored.
    segment->SetChanged(true);
    track->UpdateSegments(-1, false);
}

// Going to the frame the time line is already at evaluates the scene again with the edited
// segment. The panels are refreshed after that, so that they show the new state.
void DravAnimControlPanel::FinishAtCurrentFrame() const {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr) return;
    tracks->GoToFrame(tracks->GetCurrentFrame(), true, false, true);
    RefreshPanel(2, 1);
    RefreshPanel(1, 1);
}

// Like FinishAtCurrentFrame, but follows the ruler's marker, which may stand on another frame than
// the manager's current one. Without a timeline or ruler the current frame is used.
void DravAnimControlPanel::FinishAtMarker() const {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr) return;
    double frame = tracks->GetCurrentFrame();
    if (DravMultiTrackControl* timeline = tracks->GetTimeline(); timeline != nullptr && timeline->Ruler() != nullptr)
        frame = timeline->Ruler()->GetCurrentFrame();
    // The upper bound is raised to the start when the end lies before it, because std::clamp
    // requires its bounds in order. With a start of 10 and an end of 5 both bounds are 10, and any
    // marker gives frame 10.
    frame = std::clamp(frame, double(tracks->GetFrameStart()), double(std::max(tracks->GetFrameStart(), tracks->GetFrameEnd())));
    tracks->GoToFrame(frame, true, false, true);
    RefreshPanel(1, 1);
}

void DravAnimControlPanel::SyncTimelineToSegment() const { animcontrols::SyncMarkerToSegment(); }

// ---- Refresh, layout and pages --------------------------------------------------------------

void DravAnimControlPanel::Refresh(int32_t) {
    TolbraneApp* app = GetApp();
    // The scene manager keeps the mode chosen last; without one the panel falls back to Easy. The
    // buttons are set first because the page calls further down read the mode from them.
    const bool full = app != nullptr && app->GetSceneManager() != nullptr &&
                      app->GetSceneManager()->IsAdvancedAnimationWindow();
    if (full) {
        advancedButton->Check();
        easyButton->Uncheck();
    } else {
        easyButton->Check();
        advancedButton->Uncheck();
    }
    FillParentMenus();
    ShowSegmentRange();
    ShowSegment(-1);
    if (qvWindow* holder = GetParent()) holder->RequestRedraw();
}

bool DravAnimControlPanel::OnSize(qvEvent&) {
    LayOutPages();
    return false;
}

int32_t DravAnimControlPanel::GetPageHeight() const { return IsFullSet() ? kFullPageHeight : kLimitedPageHeight; }

void DravAnimControlPanel::LayOutPages() {
    qvRect bounds;
    GetLocalBounds(bounds);
    const int32_t height = GetPageHeight();
    // The pages never get narrower than kPageWidth. A holder that is smaller has been told the
    // least content size below.
    const int32_t width = std::max(bounds.GetWidth(), kPageWidth);
    if (GetParent() != nullptr) {
        SetMinContentWidth(kPageWidth, false);
        // The 16 is the strip above the pages, the same offset the frame below starts at: a page
        // of height h ends at 16 + h, which is the content height asked for here.
        SetMinContentHeight(height + 16, false);
    }
    const qvRect frame(0, 16, width, 16 + height);
    // Only the Advanced column and the Easy pages are placed here. The detail pages shown along
    // with the column keep the frames they already have.
    for (DravAnimPane* page : {fullSetPage, limitedConversionPage, limitedObjectPosePage, limitedCameraPosePage,
                               limitedWarpPosePage, limitedTransitionPage})
        if (page != nullptr) page->SetFrame(frame);
}

// Hides the pages of both modes, not just the current one's, so that a change between Easy and
// Advanced leaves no page of the other behind. The methods that show a page start with this call.
void DravAnimControlPanel::HidePages() {
    for (DravAnimPane* page : {fullSetPage, limitedConversionPage, limitedObjectPosePage, limitedCameraPosePage,
                               limitedWarpPosePage, limitedTransitionPage, conversionPage, objectPosePage,
                               cameraPosePage, warpPosePage, objectTransitionPage, cameraTransitionPage})
        if (page != nullptr) page->Hide();
}

// Sets the buttons of the Advanced column for the kind of segment. An object pose passes true,
// true, false and gets the parent and pose buttons with both resets; a warp pose passes false,
// true, false and keeps the resets only. shownPage must be set before the call, as the loop below
// reads it.
void DravAnimControlPanel::ShowSegmentButtons(bool poseButtons, bool resetAll, bool transitionButtons) {
    SetShown(10074, poseButtons);
    SetShown(10073, poseButtons);
    resetPoseButton->Show();
    // The pose reset goes with either of the first two flags, so it is hidden again only when both
    // are false.
    if (!poseButtons && !resetAll) resetPoseButton->Hide();
    SetShown(10078, resetAll);
    SetShown(10075, transitionButtons);
    // The column's Reset Transition is the second control of that id (the limited page's
    // button came first).
    for (const auto& window : owned) {
        // A look-up by id yields a single window and cannot tell the two buttons apart. The loop
        // therefore goes through the owned windows and picks the one whose parent is the Advanced
        // column.
        auto* button = dynamic_cast<qvButton*>(window.get());
        if (button == nullptr || button->GetId() != 10077 || button->GetParent() != fullSetPage) continue;
        // Camera and warp transitions call with transitionButtons false, since they have no use
        // for the parent menu 10075, yet they keep this reset. That is why the page is tested as
        // well as the flag.
        if (transitionButtons || shownPage == Page::CameraTransition || shownPage == Page::WarpTransition)
            button->Show();
        else
            button->Hide();
    }
}

// A null tip or help leaves the text set for an earlier page in place. The empty and conversion
// pages use this, as they change only the caption and its colour.
void DravAnimControlPanel::SetSegmentTitle(Page page, const char* toolTip, const char* helpText) {
    struct Look {
        const char* text;
        const qvColor* color;
    };
    static const qvColor kGrey(1);
    // The look for no segment, which stays when the page is None.
    Look look{GetAppString(334), &kGrey};
    switch (page) {
        case Page::None: break;
        case Page::Conversion:
        case Page::ObjectPose: look = {GetAppString(335), &kObjectPoseColor}; break;
        case Page::CameraPose: look = {GetAppString(336), &kCameraPoseColor}; break;
        case Page::WarpPose: look = {"Warp\rPose", &kWarpColor}; break;
        case Page::ObjectTransition: look = {GetAppString(416), &kTransitionColor}; break;
        case Page::CameraTransition: look = {GetAppString(417), &kCameraTransitionColor}; break;
        case Page::WarpTransition: look = {"Warp\rTransition", &kWarpTransitionColor}; break;
    }
    segmentTitle->SetText(look.text);
    segmentTitle->SetFillColor(look.color);
    if (toolTip != nullptr) segmentTitle->SetToolTip(toolTip, true);
    if (helpText != nullptr) segmentTitle->SetHelpText(helpText, true);
    segmentTitle->Refresh();
}

// In Easy the panel is left with no page at all; in Advanced the column stays, with its segment
// buttons hidden and the title reset.
void DravAnimControlPanel::ShowEmptyPage() {
    HidePages();
    shownPage = Page::None;
    if (IsFullSet()) {
        fullSetPage->Show();
        ShowSegmentButtons(false, false, false);
        SetSegmentTitle(Page::None, nullptr, nullptr);
    }
}

// titleOf chooses only the caption and colour of the title. The page remembered as shown is
// Conversion, whatever kind of segment is to be converted.
void DravAnimControlPanel::ShowConversionPage(Page titleOf) {
    HidePages();
    shownPage = Page::Conversion;
    if (!IsFullSet()) {
        limitedConversionPage->Show();
        return;
    }
    fullSetPage->Show();
    conversionPage->Show();
    conversionButton->Show();
    ShowSegmentButtons(false, false, false);
    SetSegmentTitle(titleOf, nullptr, nullptr);
}

// Pose and transition share one conversion page and differ in the title alone, so the segment
// itself is not needed.
void DravAnimControlPanel::ShowPoseConversionPage(AnimTrackSegment&) { ShowConversionPage(Page::ObjectPose); }

void DravAnimControlPanel::ShowTransitionConversionPage(AnimTrackSegment&) { ShowConversionPage(Page::ObjectTransition); }

// Chooses the page from what the segment drives. The camera test comes first, so a segment whose
// first element resolves to a camera counts as a camera pose even if it also has a warp instance.
void DravAnimControlPanel::ShowPosePage(AnimTrackSegment& segment) {
    HidePages();
    const bool camera = IsCameraSegment(segment);
    const bool warp = !camera && segment.GetWarpInstance() != nullptr;
    shownPage = camera ? Page::CameraPose : warp ? Page::WarpPose : Page::ObjectPose;
    FillParentMenus();
    static constexpr const char* kObjectTip = "An Object Pose sets the position\rof all objects on a track.";
    static constexpr const char* kObjectHelp =
        "Select a pose in the time line then\rmove the objects by adjusting the\rcontrols in the Animation "
        "Controls\rpanel.\r\rDouble click in the time line to\rcreate a new pose.";
    if (!IsFullSet()) {
        PageWindow(shownPage, true)->Show();
        SetSegmentTitle(shownPage, kObjectTip, kObjectHelp);
        return;
    }
    fullSetPage->Show();
    // shownPage has been set by now, so PageWindow and the switch below agree on the kind.
    PageWindow(shownPage, false)->Show();
    switch (shownPage) {
        case Page::CameraPose:
            ShowSegmentButtons(false, false, false);
            SetSegmentTitle(shownPage, "A Camera Pose sets the position\rand view angle of the camera.",
                            "Create a pose in the time line then \rmanipulate the camera by dragging\rin the 3D "
                            "Preview window.\r\rDouble click in the time line to\rcreate a new pose.");
            break;
        case Page::WarpPose:
            ShowSegmentButtons(false, true, false);
            SetShown(10074, false);
            SetSegmentTitle(shownPage, "Animate from one warp pose to another.",
                            "When animating warps, use the Set Warp\rTarget button to choose where the warp\rshould "
                            "look its best. Like where the objects\rare together at their final \"target\" "
                            "state.\r\rFor instance, if a group of letters start\roff screen and fly to center "
                            "screen, move\rthe Time Marker to the point when they\rland at center screen then click "
                            "the Set\rWarp Target button.");
            break;
        // Object poses are what is left, as shownPage can hold only the three pose kinds here.
        default:
            ShowSegmentButtons(true, true, false);
            SetSegmentTitle(shownPage, kObjectTip, kObjectHelp);
            break;
    }
}

// Works like ShowPosePage, except that the warp is asked of the track and not of the segment. A
// null row therefore never yields a warp transition.
void DravAnimControlPanel::ShowTransitionPage(DravTrackControl* row, AnimTrackSegment& segment) {
    HidePages();
    const bool camera = IsCameraSegment(segment);
    AnimTrack* track = row != nullptr ? row->GetTrack() : nullptr;
    const bool warp = !camera && track != nullptr && track->GetWarpInstance() != nullptr;
    shownPage = camera ? Page::CameraTransition : warp ? Page::WarpTransition : Page::ObjectTransition;
    FillParentMenus();
    static constexpr const char* kObjectTip =
        "An Object Transition controls the\rpaths which objects move along\rwhen traveling from one pose to\rthe next.";
    static constexpr const char* kObjectHelp =
        "A transition is automatically\rcreated between two poses on\rthe time line.\r\rChange the length of a "
        "transition\rby dragging one of its ends.\r\rMaking the transition shorter\rmakes the objects move "
        "faster.\r\rYou can create \"jumps\" in the\rmotion by dragging two poses\runtil they touch.\r\rHold the "
        "Shift key when dragging\rthe line between two touching poses\rto bring the transition back.";
    if (!IsFullSet()) {
        limitedTransitionPage->Show();
        SetSegmentTitle(shownPage, kObjectTip, kObjectHelp);
        return;
    }
    fullSetPage->Show();
    PageWindow(shownPage, false)->Show();
    switch (shownPage) {
        case Page::ObjectTransition:
            ShowSegmentButtons(false, false, true);
            SetSegmentTitle(shownPage, kObjectTip, kObjectHelp);
            break;
        case Page::CameraTransition:
            ShowSegmentButtons(false, false, false);
            // Needed each time and not just once: the page may still carry the captions and hints
            // of a warp transition shown before.
            RelabelCameraTransitionPage(false);
            SetSegmentTitle(shownPage, "A Camera Transition is the path\rthe camera moves along when\rgoing from one "
                                       "pose to the next.",
                            "A transition is automatically\rcreated between two poses.\r\rChange the length of a "
                            "transition\rby moving the poses on either side.\r\rMaking the transition shorter\rmakes "
                            "the camera move faster.\r\rYou can create \"cuts\" by dragging\rtwo poses until they "
                            "touch.\r\rHold the Shift key when dragging\rthe line between two touching poses\rto bring "
                            "the transition back.");
            break;
        // Warp transitions arrive here and reuse the camera's page under warp captions.
        default:
            ShowSegmentButtons(false, false, false);
            RelabelCameraTransitionPage(true);
            SetSegmentTitle(shownPage, "A Warp Transition controls\rthe blending from one warp\rpose to the next.",
                            "A transition is automatically\rcreated between two poses.\r\rChange the length of a "
                            "transition\rby dragging one of its ends.\r\rMaking the transition shorter\rmakes the "
                            "warp change faster.");
            break;
    }
}

// Turns the one page shared by camera and warp transitions into the kind asked for. Whatever one
// kind changes or hides must be set again for the other, or it would show through when the
// selection moves between them. The controls 10127, 10130, 10150 and 10152 must exist, as they are
// used without a test.
void DravAnimControlPanel::RelabelCameraTransitionPage(bool warp) {
    const qvColor& color = warp ? kWarpTransitionColor : kCameraTransitionColor;
    for (qvCaption* caption : {cameraTimingCaption, cameraPathCaption, cameraThirdCaption}) caption->SetFillColor(&color);
    cameraTimingCaption->SetText(warp ? "  Warp Timing" : "  Camera Timing");
    cameraTimingCaption->SetToolTip(warp ? "Controls how the warp blending speeds\rup or slows down between warp poses."
                                         : "These controls adjust how the\rcamera speeds up and slows down\rduring the "
                                           "transition.",
                                    true);
    cameraPathCaption->SetText(warp ? "  Warp Interpolation" : "  Camera Path");
    cameraPathCaption->SetToolTip(warp ? "Sets how smoothly the warp\rparameters change.\r\rA setting of 0 creates "
                                         "linear\rblending from pose to pose.\r\rA setting of 100 creates "
                                         "smooth\rtransitions between poses."
                                       : "These controls adjust the shape\rof the camera's path.",
                                  true);
    // The helps that name the camera give way to the warp's; the warp keeps the others as
    // they were.
    if (!warp) {
        cameraTimingCaption->SetHelpText("Set poses to control the\rmovement of the camera.\r\rThe length of the "
                                         "camera transition\rsets the time it takes for the\rcamera to move between "
                                         "poses.\r\rIf you need the camera to move\rfaster, make the transition "
                                         "shorter.",
                                         true);
        cameraPathCaption->SetHelpText(
            "Changes will affect only the\rselected transition segment,\rnot the entire path.", true);
        for (const int32_t id : {10127, 10130})
            Control(id)->SetHelpText("A value of 0 gives you straight path.\rHigher values give you curved path.",
                                     true);
    }
    Control(10127)->SetToolTip(warp ? "Adds smoothing to the beginning\rof the transition segment."
                                    : "Adds smoothing to the beginning of the\rtransition segment.",
                               true);
    Control(10130)->SetToolTip(warp ? "Adds smoothing to the end\rof the transition segment."
                                    : "Adds smoothing to the end of the\rtransition segment.",
                               true);
    Control(10150)->SetToolTip("Sets the start ease and end ease for the\rselected transition.", true);
    Control(10150)->SetHelpText(
        warp ? "The line represents the duration\rof the transition segment.\r\rThe white arrow sets how long\rit "
               "takes the warp to start changing.\r\rThe black arrow sets how long\rit takes the warp to finish "
               "changing\ras it gets to the next pose."
             : "The line represents the duration of the\rtransition segment.\r\rThe white arrow sets how long it "
               "takes the\rmove to ramp up to full speed.\r\rThe black arrow sets how long it takes the\rmove to slow "
               "down from full speed as it gets\rto the next pose.",
        true);
    Control(10152)->SetToolTip("Sets how extreme the ease is.", true);
    Control(10152)->SetHelpText(
        warp ? "0 produces no Ease. Warp blending\rstarts and stops abruptly.\r\r100 produces a lot of Ease, "
               "where\r the warp blending starts and stops\rvery slowly, but changes quickly\rin the center of the "
               "transition.\r\r50 is a typical, gentle ease."
             : "0 produces no ease. The move starts and\rstops with no acceleration.\r\r100 produces a lot of ease, "
               "where the move\rstarts and stops very slowly.\r\r50 is a typical, gentle ease.",
        true);
    // The dividers and the third caption belong to the camera's layout only. They are shown
    // explicitly for a camera because an earlier warp may have hidden them.
    for (qvWindow* divider : cameraTransitionDividers) {
        if (warp)
            divider->Hide();
        else
            divider->Show();
    }
    if (warp)
        cameraThirdCaption->Hide();
    else
        cameraThirdCaption->Show();
}

// Shows either the two offset fields or the knob with its box, never both. The timing control is
// enabled in either case.
void DravAnimControlPanel::ShowKnobOrOffsets(bool offset, int32_t offsetY, int32_t offsetX, int32_t knob,
                                             qvWindow* knobBox, int32_t timing) {
    SetShown(offsetY, offset);
    SetShown(offsetX, offset);
    SetShown(knob, !offset);
    offset ? knobBox->Hide() : knobBox->Show();
    SetEnabled(timing, true);
}

// ---- Start and End -------------------------------------------------------------------------

bool DravAnimControlPanel::ShowsTimecode() const {
    DravTrackManager* tracks = Tracks();
    SceneX* scene = tracks != nullptr ? tracks->Scene() : nullptr;
    auto* globals = scene != nullptr ? dynamic_cast<AnimGlobals*>(scene->GetAnimGlobals()) : nullptr;
    return globals != nullptr && !globals->GetDisplayAsFrames();
}

// Both ends are inclusive frames and are written as given: 10 and 40 name a range of 31 frames.
// The format chosen here must match what ReadFrameField expects, which is why both ask
// ShowsTimecode.
void DravAnimControlPanel::SetRangeFields(int32_t first, int32_t last) {
    DravTrackManager* tracks = Tracks();
    char text[64];
    for (auto [id, frame] : {std::pair{10069, first}, std::pair{10071, last}}) {
        if (ShowsTimecode() && tracks != nullptr)
            tracks->FormatTimecode(frame, text, sizeof text, false);
        else
            std::snprintf(text, sizeof text, "%d", frame);
        FieldOf(id)->SetText(text);
    }
}

// The inverse of SetRangeFields. It reads the text by the display mode of this moment, so it gives
// the right frame only while the fields are still written in that mode.
int32_t DravAnimControlPanel::ReadFrameField(int32_t id) const {
    const std::string text = FieldOf(id)->GetText();
    DravTrackManager* tracks = Tracks();
    if (ShowsTimecode() && tracks != nullptr) return tracks->ParseTimecode(text.c_str());
    return FieldOf(id)->GetInt();
}

// Without a primary segment the fields keep their text; emptying them is left to ShowSegment.
void DravAnimControlPanel::ShowSegmentRange() {
    AnimTrackSegment* segment = PrimarySegment();
    if (segment == nullptr) return;
    SetRangeFields(segment->GetFrameStart(), segment->GetFrameEnd());
}

// Rewrites the two fields in place, taking their text for frame numbers. It does not look at the
// display mode, so it must run once, while they still hold frames; a second run would read
// timecode as a number.
void DravAnimControlPanel::ShowRangeAsTimecode() {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr) return;
    char text[64];
    for (int32_t id : {10069, 10071}) {
        if (FieldOf(id)->GetText().empty()) continue;  // no segment shown
        tracks->FormatTimecode(FieldOf(id)->GetInt(), text, sizeof text, false);
        FieldOf(id)->SetText(text);
    }
}

// The way back from ShowRangeAsTimecode: the fields must hold timecode when this is called. Empty
// fields stay empty.
void DravAnimControlPanel::ShowRangeAsFrames() {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr) return;
    for (int32_t id : {10069, 10071})
        if (!FieldOf(id)->GetText().empty())
            FieldOf(id)->SetInt(tracks->ParseTimecode(FieldOf(id)->GetText().c_str()));
}

// Brings the panel in line with the time line. A frame of -1 means the primary selected segment;
// any other value is looked up on the primary segment's track and may fall into a gap, for which a
// free range is offered. Without a primary segment the page and both fields are emptied.
void DravAnimControlPanel::ShowSegment(int32_t frame) {
    LayOutPages();
    RequestRedraw();
    int32_t index = -1;
    DravTrackControl* row = PrimaryRow(nullptr, &index);
    if (row == nullptr) {
        ShowEmptyPage();
        FieldOf(10069)->SetText("");
        FieldOf(10071)->SetText("");
        return;
    }
    AnimTrackSegment* segment = nullptr;
    if (frame == -1) {
        DravTrackSegmentControl* control = row->GetSegment(index);
        segment = control != nullptr ? control->GetSegment() : nullptr;
    } else if (AnimTrack* track = row->GetTrack()) {
        // The segment found by frame may be another one than the primary, which here only supplies
        // the track.
        segment = track->FindSegmentAtFrame(frame);
    }
    if (segment != nullptr) {
        // A segment shorter than one frame has no range to show, so it is treated like no segment.
        if (segment->GetLength() < 1) {
            FieldOf(10069)->SetText("");
            FieldOf(10071)->SetText("");
            ShowEmptyPage();
            return;
        }
        SetRangeFields(segment->GetFrameStart(), segment->GetFrameEnd());
        // An old segment still has its values loaded below; only the page differs, offering the
        // conversion.
        const bool old = IsOldFormat(*segment);
        if (segment->IsTransition()) {
            // The segment has just said that it is a transition, which is what makes this
            // static_cast valid. The values are loaded before the page that holds them is shown.
            LoadTransitionControls(row, static_cast<AnimTransition&>(*segment));
            if (old)
                ShowTransitionConversionPage(*segment);
            else
                ShowTransitionPage(row, *segment);
        } else {
            LoadPoseControls(*segment);
            if (old)
                ShowPoseConversionPage(*segment);
            else
                ShowPosePage(*segment);
        }
        return;
    }
    if (frame == -1) {
        ShowEmptyPage();
        return;
    }
    // The frame lies in a gap: offer the gap's range, the span typed last kept where no
    // segment bounds it.
    const int32_t span = std::max(0, ReadFrameField(10071) - ReadFrameField(10069));
    ShowEmptyPage();
    DravTrackManager* tracks = Tracks();
    // The first selected row wins over the primary one, so the gap offered is the one on the track
    // the user has selected.
    DravTrackControl* first = tracks != nullptr ? tracks->FirstSelectedRow(nullptr) : nullptr;
    AnimTrack* track = first != nullptr ? first->GetTrack() : row->GetTrack();
    if (track == nullptr) return;
    AnimTrackSegment* before = track->FindSegmentNearFrame(frame, true);
    // The search for a near segment may return one that does not end before the frame. Such a
    // segment does not bound the gap on this side and is dropped; the test for the segment after
    // mirrors this.
    if (before != nullptr && before->GetFrameEnd() >= frame) before = nullptr;
    AnimTrackSegment* after = track->FindSegmentNearFrame(frame, false);
    if (after != nullptr && after->GetFrameStart() <= frame) after = nullptr;
    // Ranges are inclusive, so the gap starts one frame past its neighbour. Between a segment that
    // ends at 50 and one that starts at 100, the gap offered is 51 to 99.
    const int32_t start = before != nullptr ? before->GetFrameEnd() + 1 : 0;
    int32_t end = 0;
    if (after != nullptr) {
        end = after->GetFrameStart() - 1;
    } else {
        int32_t marker = frame;
        // The manager needs no test here: PrimaryRow found a row, which it can do only through the
        // manager.
        if (DravMultiTrackControl* timeline = tracks->GetTimeline(); timeline != nullptr && timeline->Ruler() != nullptr)
            marker = timeline->Ruler()->GetCurrentFrame();
        end = marker + span;
        // The usual cap of the offered range gives way where the gap itself starts later:
        // an End before the Start would name no range at all.
        if (end >= kGapEndLimit) end = std::max(kGapEndLimit, start);
    }
    // The marker may stand before the gap. With a start of 51, a marker at 30 and a span of 5 the
    // end would be 35, so it is raised to 51 and the range holds one frame.
    SetRangeFields(start, std::max(end, start));
}

// ---- Events --------------------------------------------------------------------------------

static bool InRanges(int32_t id, std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
    for (const auto& [low, high] : ranges)
        if (id >= low && id <= high) return true;
    return false;
}

// Wraps the handling of a control's notice in the bookkeeping for undo. The base class is asked
// first. Then the notice is compared with the last one to see whether it goes on with the same
// gesture, handled by HandleControlEvent, and remembered for the next comparison.
bool DravAnimControlPanel::HandleEvent(qvEvent& event) {
    if (qvPanelChild::HandleEvent(event)) return true;
    // A twin control's notice comes back here under its twin's id, inside the first.
    if (noticeDepth > 0) return HandleControlEvent(event);
    DravTrackManager* tracks = Tracks();
    SceneX* scene = tracks != nullptr ? tracks->Scene() : nullptr;
    // Without a scene there is no undo history to keep, so the notice is only routed.
    if (scene == nullptr) return HandleControlEvent(event);
    UndoHistory& history = scene->GetUndoHistory();
    const uint32_t now = GetUIServices().TickCount();
    const int32_t id = event.id;  // a twin's handling renames the event
    // A notice from the control the last one came from, within a double click's time, while
    // the step that control's last gesture kept is still the newest (nothing was undone or
    // recorded since): a double click's second click goes on with its first, in one step.
    const bool again = id == lastNoticeId && now - lastNoticeTick <= GetDoubleClickTime() &&
                       lastNoticeTop > 0 && history.Top() == lastNoticeTop && history.RedoCount() == 0;
    // Must happen before the handler runs, so that what the handler changes still falls into the
    // reopened step.
    if (again) history.ReopenNewest();
    // Only the press needs the flag. The changes that follow it go through RecordTracksUndoOnce,
    // which sees the reopened step by itself.
    pressJoinsLast = again && event.value == kPress;
    // The destructor takes both marks back on any way out of this method, so a handler that leaves
    // early cannot leave the panel believing it is inside a notice.
    struct Depth {
        int32_t& depth;
        bool& joins;
        ~Depth() {
            --depth;
            joins = false;
        }
    } depth{++noticeDepth, pressJoinsLast};
    const bool handled = HandleControlEvent(event);
    // The id saved at the start, not event.id: a notice from 10195 leaves the handler as 10194,
    // and the second click, again from 10195, would never match.
    lastNoticeId = id;
    lastNoticeTick = now;
    // Taken after the handling so that it names the step this notice has recorded, if it recorded
    // one.
    lastNoticeTop = history.Top();
    return handled;
}

// Sends a notice on by its id to the segment, pose or transition handler or to one of the two that
// forward twins. The first list that holds the id wins, so a new control's id must go into exactly
// one. What belongs to none goes up to the holder, unless its value is negative.
bool DravAnimControlPanel::HandleControlEvent(qvEvent& event) {
    const int32_t id = event.id;
    if (id == 1 || id == 2 || id == 10069 || id == 10071) return HandleSegmentCommand(event);
    if (InRanges(id, {{10073, 10074}, {10076, 10076}, {10078, 10078}, {10092, 10092}, {10190, 10194}, {10196, 10196},
                      {10204, 10204}, {10208, 10210}, {10236, 10241}, {10256, 10259}, {10261, 10267}, {10269, 10269},
                      {10275, 10276}, {10278, 10281}, {10295, 10304}, {10309, 10320}, {10330, 10331},
                      {10348, 10366}}))
        return HandlePoseCommand(event);
    if (InRanges(id, {{10075, 10075}, {10077, 10077}, {10107, 10109}, {10124, 10125}, {10128, 10128}, {10131, 10131},
                      {10133, 10134}, {10136, 10143}, {10145, 10148}, {10151, 10151}, {10154, 10155}, {10165, 10171},
                      {10182, 10182}, {10184, 10184}, {10189, 10189}, {10321, 10322}, {10332, 10333}}))
        return HandleTransitionCommand(event);
    if (InRanges(id, {{10110, 10110}, {10126, 10126}, {10129, 10129}, {10132, 10132}, {10135, 10135}, {10144, 10144},
                      {10149, 10149}, {10195, 10195}, {10197, 10197}, {10260, 10260}, {10268, 10268}, {10270, 10274},
                      {10277, 10277}, {10343, 10347}}))
        return ForwardLimitedControl(event);
    if (id == 10127 || id == 10130 || id == 10150 || id == 10152) return ForwardCameraTransitionControl(event);
    // Convert Track belongs to the timeline, whichever holder this panel is docked in.
    if (id == DravAnimTimelinePanel::kConvertTrackId && event.value >= 0) {
        TolbraneApp* app = GetApp();
        DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
        // Without the timeline panel the notice falls through to the holder like any unknown one.
        if (qvPanelChild* timeline = frames != nullptr ? frames->GetPanel(2) : nullptr) return timeline->HandleEvent(event);
    }
    if (event.value >= 0 && GetParent() != nullptr) return GetParent()->HandleEvent(event);
    return false;
}

// Handles the Easy and Advanced buttons and the typed range. It reports false in each case, also
// when it has acted on the event.
bool DravAnimControlPanel::HandleSegmentCommand(qvEvent& event) {
    TolbraneApp* app = GetApp();
    DravSceneManager* scenes = app != nullptr ? app->GetSceneManager() : nullptr;
    switch (event.id) {
        case 1:
        case 2: {
            // Both buttons are set here, as they exclude each other. This has to come before
            // ShowSegment, which chooses its pages by the Advanced button.
            const bool full = event.id == 2;
            (full ? advancedButton : easyButton)->Check();
            (full ? easyButton : advancedButton)->Uncheck();
            if (scenes != nullptr) scenes->SetAdvancedAnimationWindow(full);
            ShowSegment(-1);
            // The two modes have pages of different height, so the holder must lay itself out
            // again.
            if (auto* holder = dynamic_cast<qvPanel*>(GetParent())) holder->UpdateLayout();
            return false;
        }
        case 10069:
        case 10071: {
            // Only a typed value that was taken (Enter); the field's closing report and a
            // lost focus change nothing.
            if (event.value != qvEditField::kTakenValue) return false;
            DravTrackManager* tracks = Tracks();
            int32_t rowIndex = -1;
            DravTrackControl* row = PrimaryRow(&rowIndex, nullptr);
            if (tracks == nullptr || row == nullptr) return false;
            RecordTracksUndo();
            // The edit goes to the first selected segment of the primary row, which with several
            // selected need not be the primary one.
            const int32_t index = row->FirstSelectedIndex();
            DravTrackSegmentControl* control = row->GetSegment(index);
            if (control == nullptr || control->GetSegment() == nullptr) return false;
            const int32_t frame = ReadFrameField(event.id);
            // The End field shows the last frame of the segment, while the manager takes the frame
            // after it: a typed 99 is passed on as 100.
            if (event.id == 10069)
                tracks->MoveRowSegmentTo(row, index, frame);
            else
                tracks->MoveRowSegmentEndTo(row, index, frame + 1);
            tracks->RebuildTracks(row->GetTrack());
            tracks->RefreshTrackControl(row);
            AnimTrackSegment* segment = control->GetSegment();
            // The fields are filled from the segment and not from the typed value, so they show
            // where the move really left it.
            SetRangeFields(segment->GetFrameStart(), segment->GetFrameEnd());
            FinishAtMarker();
            return false;
        }
        default: return false;
    }
}

// ---- Twin controls -------------------------------------------------------------------------

bool DravAnimControlPanel::ForwardLimitedControl(qvEvent& event) {
    const int32_t copyId = event.id;
    auto copySlider = [&](int32_t twin) {
        // Both values are copied, because a slider can have two handles. If either control is
        // missing or no slider, nothing is copied, yet the event is still forwarded.
        if (qvSlider* from = SliderOf(copyId); from != nullptr && SliderOf(twin) != nullptr) {
            SliderOf(twin)->SetValue(from->GetValue());
            SliderOf(twin)->SetValue2(from->GetValue2());
        }
    };
    auto copyMenu = [&](int32_t twin) {
        if (qvMenu* from = MenuOf(copyId); from != nullptr && MenuOf(twin) != nullptr)
            MenuOf(twin)->SelectValue(from->GetSelectedValue());
    };
    int32_t handledAs = 0;
    switch (copyId) {
        // The control that takes the value and the id the event is handled under may differ: 10195
        // fills 10191 and is handled as 10194, as 10144 fills 10141 and is handled as 10143.
        case 10195: copySlider(10191), handledAs = 10194; break;
        case 10260: copySlider(10256), handledAs = 10259; break;
        case 10268: copySlider(10267), handledAs = 10267; break;
        case 10197: copyMenu(10196), handledAs = 10196; break;
        case 10277: {
            auto* from = dynamic_cast<qvTripleControl*>(Control(10277));
            auto* twin = dynamic_cast<qvTripleControl*>(Control(10276));
            if (from != nullptr && twin != nullptr) twin->SetValuesFrom(from->GetValues());
            handledAs = 10276;
            break;
        }
        case 10270:
        case 10271:
        case 10272:
        case 10273:
        case 10274: {
            // Pairs of elevation and azimuth in the order of the ids 10270 to 10273, so 10273
            // gives 0 and -90. SetDirectionButtons has the same table, and the two must stay equal
            // or the wrong button would be pressed.
            static constexpr double kAngles[][2] = {{90, 0}, {0, 90}, {-90, 0}, {0, -90}};
            double elevation = 0.0;
            double azimuth = 0.0;
            if (copyId < 10274) {
                elevation = kAngles[copyId - 10270][0];
                azimuth = kAngles[copyId - 10270][1];
            } else if (event.value == 1) {
                azimuth = 180.0;
            }
            if (auto* direction = dynamic_cast<qvDirection*>(Control(10269))) direction->SetAngles(elevation, azimuth);
            SetDirectionButtons(elevation, azimuth);
            handledAs = 10269;
            break;
        }
        case 10343: copyMenu(10348), handledAs = 10348; break;
        case 10344: copyMenu(10349), handledAs = 10349; break;
        case 10345: copySlider(10352), handledAs = 10352; break;
        case 10346: copySlider(10353), handledAs = 10353; break;
        case 10347: copySlider(10354), handledAs = 10354; break;
        case 10110: copyMenu(10109), handledAs = 10109; break;
        case 10126: copySlider(10125), handledAs = 10125; break;
        case 10129: copySlider(10128), handledAs = 10128; break;
        case 10132:
            copySlider(10131);
            handledAs = 10131;
            // Anything but a press is passed on as 0, so the twin's handler never sees this
            // control's other values.
            if (event.value != kPress) event.value = 0;
            break;
        case 10135: {
            auto* from = dynamic_cast<qvDirectionKnob*>(Control(10135));
            auto* twin = dynamic_cast<qvDirectionKnob*>(Control(10134));
            if (from != nullptr && twin != nullptr) {
                twin->SetArcMode(from->IsArcMode());
                twin->SetAngle(from->GetAngle());
                twin->SetSecondAngle(from->GetSecondAngle());
            }
            handledAs = 10134;
            break;
        }
        case 10144: copySlider(10141), handledAs = 10143; break;
        case 10149: copySlider(10148), handledAs = 10148; break;
        default: return false;
    }
    // The ids in handledAs belong to the pose and transition lists, so the second pass ends in one
    // of those handlers and does not come back here. A new entry must keep to that, or the call
    // would go round in circles.
    event.id = handledAs;
    HandleEvent(event);
    return false;
}

// The same forwarding for the shared camera and warp transition page: value to the twin, then the
// event under the twin's id. Slider 10150 carries the start and end ease as two arrows, so its
// second value matters too.
bool DravAnimControlPanel::ForwardCameraTransitionControl(qvEvent& event) {
    static constexpr int32_t kTwins[][2] = {{10127, 10125}, {10130, 10128}, {10150, 10148}, {10152, 10151}};
    for (const auto& [copy, twin] : kTwins) {
        if (event.id != copy) continue;
        if (qvSlider* from = SliderOf(copy); from != nullptr && SliderOf(twin) != nullptr) {
            SliderOf(twin)->SetValue(from->GetValue());
            SliderOf(twin)->SetValue2(from->GetValue2());
        }
        event.id = twin;
        HandleEvent(event);
        return false;
    }
    return false;
}

// Presses the button that stands for a direction and releases the other four. The comparison is
// exact: 90 and 0 press 10270, while 89.5 and 0 press none.
void DravAnimControlPanel::SetDirectionButtons(double elevation, double azimuth) {
    static constexpr double kAngles[][2] = {{90, 0}, {0, 90}, {-90, 0}, {0, -90}};
    int32_t down = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (elevation == kAngles[i][0] && azimuth == kAngles[i][1]) down = 10270 + i;
    auto* centre = dynamic_cast<qvPictureButton*>(Control(10274));
    // The centre stands for two directions, front and back, and its pressed picture tells which.
    // The picture must be set before the button is pressed in the loop below.
    if (down == 0 && elevation == 0.0 && (azimuth == 0.0 || azimuth == 180.0)) {
        down = 10274;
        if (centre != nullptr) centre->SetPressedPicture(azimuth == 180.0 ? 1066 : 1052);
    }
    // A direction that has no button puts the centre's pictures back, undoing the one for the back
    // view that an earlier call may have set.
    if (down == 0 && centre != nullptr) {
        centre->SetNormalPicture(1051);
        centre->SetHoverPicture(1051);
        centre->SetPressedPicture(1052);
        centre->SetHoverDownPicture(1052);
    }
    for (int32_t id = 10270; id <= 10274; ++id) {
        auto* button = dynamic_cast<qvPictureButton*>(Control(id));
        if (button == nullptr) continue;
        if (id == down)
            button->Press();
        else
            button->Release();
    }
}

// ---- Parent menus --------------------------------------------------------------------------

static constexpr int32_t kExternalTracker = 32000;

// A node and its children as menu items, three blanks of indent a level.
static void AddNodeItems(qvMenu& menu, const DAGNode& node, int32_t level, int32_t& value) {
    if (level > 64) return;  // a damaged scene's cycle ends here
    menu.AddItem((std::string(size_t(3 * level), ' ') + node.GetName()).c_str(), value++);
    for (int32_t i = 0; i < node.GetChildRefs().Count(); ++i)
        if (const DAGNode* child = node.GetChild(i)) AddNodeItems(menu, *child, level + 1, value);
}

// The parent menus offer no parent, the camera, the objects of the other tracks and the
// host's external trackers. They are filled while the object list panel is open, as it
// lists the same objects; without it they are left as they are.
void DravAnimControlPanel::FillParentMenus() {
    int32_t rowIndex = -1;
    DravTrackControl* row = PrimaryRow(&rowIndex, nullptr);
    DravTrackManager* tracks = Tracks();
    // Tested before the menus are cleared, so that a panel that cannot fill them does not empty
    // them.
    if (row == nullptr || tracks == nullptr || OpenPanel(15) == nullptr) return;
    for (int32_t id : {10074, 10075}) {
        qvMenu* menu = MenuOf(id);
        if (menu == nullptr) continue;
        menu->Clear();
        menu->AddItem("No Parent", 1);
        menu->AddSeparator();
        menu->AddItem("Camera", 2);
        // Values 1 and 2 are taken by No Parent and Camera. The count starts again for the second
        // menu, so an object has the same value in both.
        int32_t value = 3;
        for (int32_t i = 0; i < tracks->TrackCount(); ++i) {
            // The row number doubles as the track number. The segment's own track is left out, so
            // its objects are not offered as their own parent.
            const Object* node = i != rowIndex ? tracks->GetTrack(i)->GetTargetObject() : nullptr;
            if (node != nullptr) AddNodeItems(*menu, *node, 0, value);
        }
        if (TolbraneApp* app = GetApp(); app != nullptr && app->GetSceneManager() != nullptr)
            for (int32_t number : app->GetSceneManager()->GetExternalTrackerIndices())
                menu->AddItem(("External Tracker " + std::to_string(number)).c_str(), kExternalTracker + number);
    }
}

// The scene's name table holds each member under its name.
static SceneMember* MemberNamed(const NameRef& reference) { return static_cast<SceneMember*>(reference.Value()); }
static constexpr const char* kTrackerPrefix = "|ExtTracker";

// Selects the menu item for the parent stored in a segment. The name is tried in turn as none, an
// external tracker, the main camera and an object. The menu must have been filled before, as the
// items are found by value or text.
void DravAnimControlPanel::ShowParentInMenu(int32_t menuId, AnimTrackSegment& segment) {
    qvMenu* menu = MenuOf(menuId);
    if (menu == nullptr) return;
    const std::string name = segment.ParentNodeRef().Name() != nullptr ? segment.ParentNodeRef().Name() : "";
    SceneX& scene = segment.GetScene();
    CameraX* mainCamera = scene.GetCamera(0);
    // A name that leads to no member counts as No Parent, except for a tracker's, which is known
    // by its prefix and need not be a member of the scene.
    if (name.empty() || MemberNamed(segment.ParentNodeRef()) == nullptr) {
        if (name.rfind(kTrackerPrefix, 0) != 0) {
            menu->SelectValue(1);
            return;
        }
    }
    if (name.rfind(kTrackerPrefix, 0) == 0) {
        // The number follows the prefix directly: "|ExtTracker3" selects the value 32003 and shows
        // the title "External 3".
        const int32_t number = std::atoi(name.c_str() + std::strlen(kTrackerPrefix));
        menu->SelectValue(kExternalTracker + number);
        menu->SetTitle(("External " + std::to_string(number)).c_str(), false, false);
        return;
    }
    if (mainCamera != nullptr && name == mainCamera->GetName()) {
        menu->SelectValue(2);
        return;
    }
    // The object's item carries its name indented by three blanks a level.
    for (int32_t level = 0; level < 10; ++level) {
        const std::string item = std::string(size_t(3 * level), ' ') + name;
        const int32_t index = menu->IndexOfText(item.c_str());
        if (index < 0) continue;
        menu->SelectIndex(index);
        menu->SetTitle(ParentMenuTitle(name).c_str(), false, false);
        return;
    }
}

// Names of up to 11 characters stay whole. Longer ones keep their last 11 behind three dots:
// "LeftShoulderPad" becomes "...ShoulderPad".
std::string DravAnimControlPanel::ParentMenuTitle(const std::string& name) {
    return name.size() < 12 ? name : "..." + name.substr(name.size() - 11);
}

// Gives the chosen parent to the segments of the primary row. It works out the range of segments,
// a matrix that makes up for the parent before that range, and a reference to the new parent, then
// sets each segment and evaluates again. The time line is moved on the way, because the world
// matrices depend on the frame.
void DravAnimControlPanel::ChooseParent(qvEvent& event, bool transition) {
    DravTrackManager* tracks = Tracks();
    int32_t index = -1;
    DravTrackControl* row = PrimaryRow(nullptr, &index);
    AnimTrack* track = row != nullptr ? row->GetTrack() : nullptr;
    if (tracks == nullptr || track == nullptr || track->GetSegment(index) == nullptr) return;
    SceneX& scene = track->GetSegment(index)->GetScene();
    // Taken by the kind of the primary segment, as only one of the two menus holds the choice just
    // made.
    qvMenu* menu = MenuOf(track->GetSegment(index)->IsTransition() ? 10075 : 10074);
    std::string text;
    menu->GetItemText(menu->GetSelectedIndex(), text);
    // Removes the indent that AddNodeItems put before the name, since the scene knows the object
    // without it. A text of blanks only becomes empty.
    text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
    const bool shift = event.shift;
    // With Shift the change covers the span from the first to the last selected segment, with
    // whatever lies between them; without it, the whole track.
    const int32_t first = shift ? row->FirstSelectedIndex() : 0;
    const int32_t last = shift ? row->LastSelectedIndex() : track->SegmentCount() - 1;
    if (first < 0 || last < first) return;
    // The choice is the change: its step keeps the tracks as they stood before it.
    RecordTracksUndoOnce();
    // Saved before the GoToFrame calls below, which move the time line away from it.
    const double frameBefore = tracks->GetCurrentFrame();

    // Stays the identity when the range starts the track or when the segment before it has no
    // parent. Without Shift the range starts at 0, so the matrix is then always the identity.
    Matrix4 compensation;
    compensation.SetIdentity();
    if (first > 0) {
        AnimTrackSegment* before = track->GetSegment(first - 1);
        if (Object* parent = before->GetParentObject()) {
            // The parent has to stand as it does at the last frame of the segment before, since
            // its world matrix is read right after this.
            tracks->GoToFrame(before->GetFrameEnd(), true, false, true);
            Matrix4 inverse;
            inverse.AssignInverse(parent->GetWorldMatrix());
            MultiplyMatrix4(compensation, inverse, before->GetParentMatrix());
        }
    }
    std::string parentName;
    if (event.value == 2) {
        // Without a main camera the name stays empty, and the segments end up with no parent.
        if (CameraX* camera = scene.GetCamera(0)) parentName = camera->GetName();
    } else if (event.value >= kExternalTracker) {
        parentName = kTrackerPrefix + std::to_string(event.value - kExternalTracker);
    } else if (event.value != 1) {
        parentName = text;
    }
    // Left unbound for No Parent; the loop then passes a null reference together with an identity
    // matrix.
    NameRef reference;
    if (!parentName.empty()) {
        NameTable& table = scene.GetNameTable();
        reference.Adopt(&table, table.Intern(parentName.c_str(), nullptr));
    }
    for (int32_t i = first; i <= last; ++i) {
        // Goes back to the first segment's start on each pass, so the new parent's matrix is read
        // at the same frame for the whole range, also after UpdateSegment has changed the track.
        tracks->GoToFrame(track->GetSegment(first)->GetFrameStart(), true, false, true);
        Matrix4 matrix;
        matrix.SetIdentity();
        // A name that leads to no Object, such as a tracker without a member in the scene, gives
        // null here. The segment then gets the reference with an identity matrix.
        if (auto* parent = dynamic_cast<Object*>(reference.IsBound() ? MemberNamed(reference) : nullptr))
            MultiplyMatrix4(matrix, parent->GetWorldMatrix(), compensation);
        track->GetSegment(i)->SetParentNode(reference.IsBound() ? &reference : nullptr, matrix, !shift);
        UpdateSegment(row, i);
    }
    AnimTrackSegment* firstSegment = track->GetSegment(first);
    // The controls are loaded from the first segment of the range, which need not be the primary
    // one. Its own kind is tested, so transition values are never read from a pose.
    if (transition && firstSegment->IsTransition())
        LoadTransitionControls(row, static_cast<AnimTransition&>(*firstSegment));
    else if (!firstSegment->IsTransition())
        LoadPoseControls(*firstSegment);
    // After a pose's choice the time line returns to the frame it stood at before; after a
    // transition's it stays where the loop left it.
    tracks->GoToFrame(transition ? tracks->GetCurrentFrame() : frameBefore, true, false, true);
    RefreshPanel(1, 1);
}
