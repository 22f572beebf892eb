#pragma once

#include "toolkit/qvPanel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class AnimPathAction;
class AnimPose;
class AnimPoseSettings;
class AnimTrack;
class AnimTrackSegment;
class AnimTransition;
class DravAnimPane;
class DravTrackControl;
class WarpInstance;
class qvButton;
class qvCaption;
class qvCheckbox;
class qvColor;
class qvEditField;
class qvMenu;
class qvSlider;
class qvTabbedWindow;
struct qvSliderSetup;

/// Panel 3 of the Set-Up Window ("Animation Controls"): edits the primary selected segment of
/// the timeline, a pose or a transition of an object, camera, light or warp track, through a
/// limited ("Easy") or a full ("Advanced") set of controls. It keeps no animation data of its
/// own: every page is refilled from the segment each time it is shown, and every edit goes
/// into the segment at once (one undo step per press, menu or button).
class DravAnimControlPanel : public qvPanelChild {
public:
    static constexpr int32_t kPress = -12345;
    static constexpr int32_t kFullPageHeight = 235;
    static constexpr int32_t kLimitedPageHeight = 65;
    static constexpr int32_t kPageWidth = 950;
    /// The frame shown in the End field of a gap after the last segment never passes this.
    static constexpr int32_t kGapEndLimit = 500;

    enum class Page {
        None,
        Conversion,
        ObjectPose,
        CameraPose,
        WarpPose,
        ObjectTransition,
        CameraTransition,
        WarpTransition,
    };

    DravAnimControlPanel(const qvRect& frame, qvWindow* parent);
    ~DravAnimControlPanel() override;

    const char* GetTypeName() const override { return "DravAnimControlPanel"; }
    bool HandleEvent(qvEvent& event) override;
    bool OnSize(qvEvent& event) override;
    void Init() override {}
    void RebuildFromScene(int32_t) override {}
    /// Easy or Advanced from the scene manager's byte, then the primary segment's page.
    void Refresh(int32_t code) override;
    using qvPanelChild::Refresh;

    virtual void ShowEmptyPage();
    virtual void ShowPoseConversionPage(AnimTrackSegment& segment);
    virtual void ShowPosePage(AnimTrackSegment& segment);
    virtual void ShowTransitionConversionPage(AnimTrackSegment& segment);
    virtual void ShowTransitionPage(DravTrackControl* row, AnimTrackSegment& segment);
    virtual void LoadTransitionControls(DravTrackControl* row, AnimTransition& transition);
    virtual void ConfigurePathActionControls(bool changed);
    virtual void ResetPoseControls();
    virtual void LoadPoseControls(AnimTrackSegment& pose);
    virtual void ConfigurePoseControls(bool ignored, bool reset);
    virtual int32_t GetPageHeight() const;
    virtual void LayOutPages();
    virtual void ShowSegmentRange();
    /// Shows the primary selected segment (frame -1) or the segment of its row at a frame.
    virtual void ShowSegment(int32_t frame);
    virtual void RebuildPresetMenus();
    virtual void FillParentMenus();
    /// Asks for a preset name with `name` as the default; true with a non-empty name.
    virtual bool AskForPresetName(std::string& name);
    virtual bool HandleSegmentCommand(qvEvent& event);
    virtual bool HandlePoseCommand(qvEvent& event);
    virtual bool HandleTransitionCommand(qvEvent& event);
    virtual bool ForwardLimitedControl(qvEvent& event);
    virtual bool ForwardCameraTransitionControl(qvEvent& event);
    virtual bool HandlePosePresetMenu(qvEvent& event);
    virtual bool HandlePoseActionPresetMenu(qvEvent& event);
    virtual bool HandleTransitionPresetMenu(qvEvent& event);
    virtual bool HandlePathActionPresetMenu(qvEvent& event);
    virtual bool HandleFragmentationPresetMenu(qvEvent& event);

    /// The Start and End fields as timecode, or back as frame numbers.
    void ShowRangeAsTimecode();
    void ShowRangeAsFrames();

    /// The pose page's values read into records.
    void ReadPoseSettings(AnimPoseSettings& settings, int32_t eventId, int32_t eventValue);
    void ReadPoseActionControls(AnimPathAction& action, int32_t eventId);
    void ReadWarpControls(WarpInstance& warp);
    void ReadPathActionControls(AnimPathAction& action, int32_t eventId);

    /// The title a parent menu shows for an object: its name, or "..." and its last 11
    /// characters for a name of 12 or more.
    static std::string ParentMenuTitle(const std::string& name);

    // ---- What tests and the other panels look at.
    Page ShownPage() const { return shownPage; }
    bool IsFullSet() const;
    /// The first control created with that id (the limited copies have ids of their own).
    qvWindow* Control(int32_t id) const;
    qvSlider* SliderOf(int32_t id) const;
    qvMenu* MenuOf(int32_t id) const;
    qvCheckbox* CheckboxOf(int32_t id) const;
    qvEditField* FieldOf(int32_t id) const;
    qvCaption* SegmentTitle() const { return segmentTitle; }
    DravAnimPane* PageWindow(Page page, bool limited) const;
    /// Whether the page, or the first control of that id, is itself shown (the panel may be
    /// hidden in its holder).
    bool IsPageShown(Page page, bool limited) const;
    bool IsShownItself(int32_t id) const;

private:

    // Construction (one function per part of the panel).
    void BuildTopBar();
    void BuildSegmentColumn();
    void BuildConversionPages();
    void BuildLimitedPosePages();
    void BuildSegmentButtons();
    void BuildObjectPosePage();
    void BuildPoseActionPages();
    void BuildCameraAndWarpPosePages();
    void BuildLimitedTransitionPage();
    void BuildObjectTransitionPage();
    void BuildPathActionPages();
    void BuildCameraTransitionPage();
    void ApplyHelpTexts();

    // Construction helpers: each control is owned by the panel and registered by its id.
    template <class T>
    T* Own(std::unique_ptr<T> window, int32_t id);
    DravAnimPane* AddPage(qvWindow* parent, int32_t x, int32_t y, int32_t width, int32_t height);
    qvCaption* AddCaption(qvWindow* page, int32_t x, int32_t y, int32_t width, int32_t height, const char* text,
                          int32_t kind, const qvColor* fill);
    qvCaption* AddTitleBar(qvWindow* page, int32_t x, int32_t width, const char* text, const qvColor& color,
                           const char* toolTip);
    void AddDivider(qvWindow* page, int32_t x, bool twoBars);
    void AddCellDivider(qvWindow* page, int32_t x);
    void AddGroupBox(qvWindow* page, int32_t x, int32_t y, int32_t width, int32_t height);
    qvSlider* AddSlider(qvWindow* page, const char* label, int32_t x, int32_t y, int32_t width, int32_t id,
                        const qvSliderSetup& setup, const char* toolTip);
    qvMenu* AddMenu(qvWindow* page, int32_t x, int32_t y, int32_t width, int32_t id, const char* title,
                    const char* const* items, const int32_t* values, int32_t count, const char* toolTip);
    qvCheckbox* AddCheckbox(qvWindow* page, const char* label, int32_t x, int32_t y, int32_t width, int32_t height,
                            int32_t id, bool boxLeft, bool radio, const char* toolTip);
    qvButton* AddButton(qvWindow* page, const char* label, int32_t x, int32_t y, int32_t width, int32_t id,
                        const char* toolTip);
    /// Where a motion-action sub-page puts its controls (the pose's and the path's differ
    /// only in ids, places and texts): timing, knob, the three sliders, Use Common Center.
    struct MotionActionLayout {
        int32_t timing, knob, amount, offsetY, offsetX, commonCenter;
        int32_t x, boxY, knobY, slidersY;
        double timingValue;
        const char* toolTips[6];
    };
    /// The controls of a motion-action sub-page; answers the knob's group box.
    qvWindow* AddMotionActionControls(qvWindow* page, qvTabbedWindow* tabOwner, const MotionActionLayout& layout);
    void AddVisibilityControls(qvWindow* page, qvTabbedWindow* tabOwner, int32_t menuId, int32_t timingId, int32_t x,
                               const char* timingTip);
    qvMenu* AddPresetMenu(qvWindow* page, int32_t x, int32_t y, int32_t width, int32_t id, const char* title,
                          const char* toolTip);

    // Shared steps of the handlers.
    DravTrackControl* PrimaryRow(int32_t* outRow, int32_t* outIndex) const;
    AnimTrackSegment* PrimarySegment(DravTrackControl** outRow = nullptr, int32_t* outIndex = nullptr) const;
    AnimTrack* PrimaryTrack(AnimTrackSegment*& outSegment) const;
    void RecordTracksUndo() const;
    /// The tracks' undo step of a segment edit, taken before its change unless the command
    /// already took one (a slider's press does; a click or a key on a control does not).
    void RecordTracksUndoOnce() const;
    void RecordSceneUndo() const;
    /// The control's notice, a press among them, handled; see HandleEvent.
    bool HandleControlEvent(qvEvent& event);
    void UpdateSegment(DravTrackControl* row, int32_t index) const;
    void FinishAtCurrentFrame() const;
    void FinishAtMarker() const;
    void SyncTimelineToSegment() const;
    void HidePages();
    void ShowSegmentButtons(bool poseButtons, bool resetAll, bool transitionButtons);
    void SetSegmentTitle(Page page, const char* toolTip, const char* helpText);
    void SetRangeFields(int32_t first, int32_t last);
    int32_t ReadFrameField(int32_t id) const;
    bool ShowsTimecode() const;
    void SetShown(int32_t id, bool shown) const;
    void SetEnabled(int32_t id, bool enabled) const;
    void SelectShuffle(int32_t shuffleType);
    void SetDirectionButtons(double elevation, double azimuth);
    void LoadWarpControls(WarpInstance& warp);
    void ApplyPoseSettings(int32_t eventId, int32_t eventValue);
    void ResetSelectedPoses(bool completely);
    void RelabelCameraTransitionPage(bool warp);
    void ShowConversionPage(Page titleOf);
    /// The segment's parent selected in a parent menu (10074 or 10075).
    void ShowParentInMenu(int32_t menuId, AnimTrackSegment& segment);
    /// The parent menu's choice stored in the track's segments (with Shift the selected
    /// ones only), each with the matrix that keeps it where it was.
    void ChooseParent(qvEvent& event, bool transition);
    /// An offset action shows its two extra sliders, every other one the rotation knob;
    /// the action's timing is enabled either way.
    void ShowKnobOrOffsets(bool offset, int32_t offsetY, int32_t offsetX, int32_t knob, qvWindow* knobBox,
                           int32_t timing);
    bool HandlePresetMenu(int32_t kind, qvEvent& event);
    void ShowPoseActionTab(int32_t tab);
    /// Fragmentation on or off for the primary segment's track: value 0 takes the check
    /// box's state, any other the state stored in the segment.
    void SwitchFragmentation(int32_t value);
    /// "Options...": the fragmentation dialog on the primary segment's parameters; accepted
    /// settings turn fragmentation on for the whole track and cut its objects again.
    void EditFragmentationOptions();

    DravAnimPane* fullSetPage = nullptr;
    DravAnimPane* conversionPage = nullptr;
    DravAnimPane* objectPosePage = nullptr;
    DravAnimPane* poseMotionActionPage = nullptr;
    DravAnimPane* poseVisibilityActionPage = nullptr;
    DravAnimPane* poseFragmentationPage = nullptr;
    DravAnimPane* cameraPosePage = nullptr;
    DravAnimPane* warpPosePage = nullptr;
    DravAnimPane* objectTransitionPage = nullptr;
    DravAnimPane* pathMotionActionPage = nullptr;
    DravAnimPane* pathVisibilityActionPage = nullptr;
    DravAnimPane* cameraTransitionPage = nullptr;
    DravAnimPane* limitedConversionPage = nullptr;
    DravAnimPane* limitedObjectPosePage = nullptr;
    DravAnimPane* limitedCameraPosePage = nullptr;
    DravAnimPane* limitedWarpPosePage = nullptr;
    DravAnimPane* limitedTransitionPage = nullptr;

    qvCheckbox* easyButton = nullptr;
    qvCheckbox* advancedButton = nullptr;
    qvCaption* segmentTitle = nullptr;
    qvButton* resetPoseButton = nullptr;
    qvButton* conversionButton = nullptr;
    qvCaption* cameraTimingCaption = nullptr;
    qvCaption* cameraPathCaption = nullptr;
    qvCaption* cameraThirdCaption = nullptr;
    std::vector<qvWindow*> cameraTransitionDividers;
    std::vector<qvWindow*> pathControls;
    std::vector<qvWindow*> pathGroupBoxes;
    std::vector<qvWindow*> moveNumberEntries;
    std::vector<qvWindow*> cylinderControls;
    std::vector<qvWindow*> fragmentationControls;
    qvWindow* poseKnobBox = nullptr;
    qvWindow* pathKnobBox = nullptr;
    std::vector<qvEditField*> moveFields;
    qvMenu* presetMenus[5] = {};
    std::vector<std::string> presetNames[5];

    std::vector<std::unique_ptr<qvWindow>> owned;
    std::unordered_map<int32_t, qvWindow*> byId;
    Page shownPage = Page::None;
    // The last notice from a control: a double click's second click on the same control goes
    // on with its first click, so the step the first click kept is the step of both and a
    // press of the second takes none (see HandleEvent).
    int32_t lastNoticeId = 0;
    uint32_t lastNoticeTick = 0;
    int32_t lastNoticeTop = 0;
    bool pressJoinsLast = false;
    int32_t noticeDepth = 0;
};
