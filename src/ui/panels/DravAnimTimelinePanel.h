#pragma once

#include "toolkit/qvPanel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DravMultiTrackControl;
class DravTrackManager;
class qvButton;
class qvCaption;
class qvEditField;
class qvMenu;
class qvPictureButton;

/// Panel 2 of the Set-Up Window ("Animation Timeline"): the timeline rows and ruler of the
/// scene's tracks (a multi-track control handed to the track manager), the track commands,
/// the object and camera animation preset menus with their "TRY" buttons, the Start and
/// Duration fields, the transport buttons and the timebase menu. It plays the animation in
/// real time on a platform timer; each tick computes the frame from the clock, so extra ticks
/// never play faster.
class DravAnimTimelinePanel : public qvPanelChild {
public:
    // Control and command ids.
    static constexpr int32_t kZoomInId = 10013, kZoomOutId = 10014, kZoomToSelectionId = 10015;
    static constexpr int32_t kRulerId = 10016, kTrackCommandsId = 10029, kMotionPathsId = 10043;
    static constexpr int32_t kAddPoseId = 10049, kAddTransitionId = 10050, kSetStartId = 10053;
    static constexpr int32_t kReverseArchId = 10054, kTimebaseId = 10059;
    static constexpr int32_t kStartFieldId = 10080, kDurationFieldId = 10081;
    static constexpr int32_t kFirstFrameId = 10082, kPreviousFrameId = 10083, kPlayStopId = 10084;
    static constexpr int32_t kNextFrameId = 10085, kLastFrameId = 10086, kLoopNoPauseId = 10087;
    static constexpr int32_t kLoopPauseId = 10088, kPlayWorkAreaId = 10089;
    static constexpr int32_t kObjectAnimationsId = 10323, kObjectTryId = 10324;
    static constexpr int32_t kCameraAnimationsId = 10325, kCameraTryId = 10326, kSetWarpTargetId = 10329;
    static constexpr int32_t kConvertTrackId = 10072, kHorizontalScrollId = 10018;
    static constexpr int32_t kVerticalScrollId = 10019;
    // Values of the Track Commands menu and of the timebase menu.
    static constexpr int32_t kAddCameraTrack = 10032, kAddWarpTrack = 10033, kNewObjectTrack = 10036;
    static constexpr int32_t kDuplicateTrack = 10037, kResetTrack = 10038, kDeleteTrack = 10039;
    static constexpr int32_t kSelectAllTracks = 10040, kFlipSegments = 10041;
    static constexpr int32_t kShowTimeCode = 10066, kShowFrames = 10067;
    // Values of the preset menus: apply, rename, delete, append preset i; new category
    // (19000) and save into category k (19000 + k).
    static constexpr int32_t kSavePreset = 10334, kApplyPreset = 15000, kRenamePreset = 16000;
    static constexpr int32_t kDeletePreset = 17000, kAppendPreset = 18000, kSaveIntoCategory = 19000;
    /// The longest preset or category name a person may type (bytes).
    static constexpr size_t kMaxPresetNameLength = 63;

    DravAnimTimelinePanel(const qvRect& frame, qvWindow* parent);
    ~DravAnimTimelinePanel() override;

    const char* GetTypeName() const override { return "DravAnimTimelinePanel"; }
    bool HandleEvent(qvEvent& event) override;
    bool OnSize(qvEvent& event) override;
    bool OnKeyDown(qvEvent& event) override;
    bool OnKeyUp(qvEvent& event) override;
    void OnIdle() override;
    void OnIdleAll() override;
    void Init() override;
    void RebuildFromScene(int32_t) override { RefreshFromScene(false); }
    void Refresh(int32_t) override { RefreshFromScene(true); }
    using qvPanelChild::Refresh;

    /// The ruler's current frame becomes the frame when it is not negative (clamped to its
    /// range); then the ruler's change is handled as a command, with the rows redrawn when
    /// `notify` is set.
    void GoToFrame(int32_t frame, bool notify);
    DravMultiTrackControl* GetMultiTrackControl() const { return multiTrack.get(); }
    void StopPlayback();
    /// With a tick count (not 0): playback starts at that tick from the current frame over
    /// the range the panel last played (the work area after "Play Work Area" or an applied
    /// preset, else the whole timeline); nothing while it plays. With 0 it stops.
    void SetPlaying(uint32_t tick);
    bool IsPlaying() const { return isPlaying && !isPlaybackSuspended; }
    bool IsPlayingWorkArea() const { return playWorkArea; }
    static bool IsPlaybackSuspended() { return isPlaybackSuspended; }
    static void SuspendPlayback() { isPlaybackSuspended = true; }
    static void ResumePlayback() { isPlaybackSuspended = false; }
    void RebuildTrackRows();
    void Layout(bool flag);
    /// The controls from the scene's timing; with `full` also the rows and the frame.
    void RefreshFromScene(bool full);
    void RebuildPresetMenus();
    void RebuildTrackCommandsMenu();
    /// With the "TimelineSync" setting on, the ruler goes to the primary segment's first frame.
    void SyncToSelectedSegment();
    /// One step of playback: the frame the clock gives is shown (only when it changed);
    /// false once playback has ended.
    bool PlaybackTick();
    /// The panel's commands; always false.
    bool HandleCommand(qvEvent& event);
    void HandlePresetMenu(qvEvent& event, bool isCamera);
    /// The space bar held (its tick count) or released (0) in a scene view.
    void SetSpaceHeld(uint32_t tick);
    uint32_t GetSpaceHeld() const { return spaceDownTick; }
    void HideMotionPaths();

    /// The milliseconds between playback ticks at a frame rate: 1000 / fps, truncated. A rate
    /// of 0 or below (or not a number) from a scene file plays at 30 frames per second.
    static uint32_t PlaybackTimerPeriod(double framesPerSecond);
    /// The frame rate playback runs at: the scene's, or 30 when it is not a positive number.
    static double PlaybackRate(double framesPerSecond);
    /// Whether a typed preset or category name can name a file of the library: not empty,
    /// at most `kMaxPresetNameLength` bytes, no path separator, not "." or "..".
    static bool IsUsablePresetName(const std::string& name);

    // Test and refresh access.
    uint32_t TimerPeriod() const { return timerPeriod; }
    bool HasTimer() const { return timerId != 0; }
    int32_t LastShownFrame() const { return lastShownFrame; }
    qvMenu* TrackCommandsMenu() const { return trackCommandsMenu.get(); }
    qvMenu* ObjectAnimationsMenu() const { return objectAnimationsMenu.get(); }
    qvMenu* CameraAnimationsMenu() const { return cameraAnimationsMenu.get(); }
    qvMenu* TimebaseMenu() const { return timebaseMenu.get(); }
    qvEditField* StartField() const { return startField.get(); }
    qvEditField* DurationField() const { return durationField.get(); }
    qvPictureButton* LoopNoPauseButton() const { return loopNoPauseButton.get(); }
    qvPictureButton* LoopPauseButton() const { return loopPauseButton.get(); }
    qvPictureButton* PlayStopButton() const { return playStopButton.get(); }
    qvPictureButton* PlayWorkAreaButton() const { return playWorkAreaButton.get(); }
    /// The presets listed in the object or camera menu, as "Category/Name" (object) or "Name".
    const std::vector<std::string>& PresetNames(bool isCamera) const {
        return isCamera ? cameraPresetNames : objectPresetNames;
    }
    const std::vector<std::string>& PresetCategories() const { return presetCategories; }
    const std::vector<int32_t>& TryOrder(bool isCamera) const { return isCamera ? cameraTryOrder : objectTryOrder; }
    int32_t TryIndex(bool isCamera) const { return isCamera ? cameraTryIndex : objectTryIndex; }

private:
    void StartPlayback(int32_t commandId);
    /// A run over the work area or the whole timeline from the current frame, its clock
    /// starting at the tick; the timer runs only when `play` is set.
    void BeginRun(bool workArea, bool play, uint32_t tick);
    void ShowTransportState();
    void ShowTimingFields();
    void GoToRulerFrame() { GoToFrame(-1, false); }
    void RulerFrameChanged(bool redrawRows);
    /// Goes to the frame typed into the current-frame field.
    void EnterCurrentFrame();
    void ApplyStartAndDuration();
    void ChangeTimebase(int32_t value);
    void AddPose(int32_t value);
    void AddTransition();
    void SetAsStartingPosition();
    void ReverseArchDirection();
    void HandleTrackCommand(int32_t value);
    void AddWarpTrack();
    /// Puts the selected objects on the track of that row (-1: a new object track); false
    /// when the command was refused.
    bool MoveObjectsToTrack(int32_t row);
    /// The selected tracks rebuild their segments: each segment takes its element groups
    /// from the one before.
    void ResetSelectedTracks(int32_t firstRow);
    void ConvertSelectedTrack();
    void SetWarpTarget();
    /// The horizontal scroll bar moves the visible range, at most to two seconds past the
    /// end of the animation.
    void ScrollVisibleRange(const qvEvent& event);
    /// The rows' bar only reports: the panel moves the first shown row, once per event.
    void ScrollRows(const qvEvent& event);
    void AfterTrackCommand();
    void TryPreset(bool isCamera, bool stepBack);
    // Presets (DravAnimTimelinePanelPresets.cpp).
    int32_t ChoosePresetRow(bool isCamera, bool addCameraTrack);
    std::string PresetPath(bool isCamera, int32_t index) const;
    void ApplyPreset(bool isCamera, int32_t index);
    void AppendPreset(bool isCamera, int32_t index);
    void RenamePreset(bool isCamera, int32_t index);
    void DeletePreset(bool isCamera, int32_t index);
    void SavePresetInto(bool isCamera, int32_t category);
    /// A camera preset of the camera as it stands, saved from a camera track made for it and
    /// taken away again: the scene and the undo list stay as they were.
    void SaveCameraPresetAside(const std::string& path);
    /// Restores the newest undo step, which the preset command recorded itself, and
    /// rebuilds the timeline at the frame.
    void TakeBackTrackStep(int32_t frame);
    void NewPresetCategory();
    void FillPresetMenu(qvMenu& menu, bool isCamera);
    static void UpdateTryOrder(std::vector<int32_t>& order, int32_t& index, int32_t count);

    static bool isPlaying;
    static bool isPlaybackSuspended;

    std::vector<std::string> objectPresetNames;
    std::vector<std::string> presetCategories;
    std::vector<std::string> cameraPresetNames;
    std::unique_ptr<qvMenu> trackCommandsMenu;
    qvMenu* moveToTrackMenu = nullptr;  // owned by its menu
    qvMenu* selectSegmentsMenu = nullptr;  // owned by its menu
    std::unique_ptr<qvMenu> objectAnimationsMenu;
    qvMenu* objectSaveIntoMenu = nullptr;  // owned by its menu
    qvMenu* objectRenameMenu = nullptr;  // owned by its menu
    qvMenu* objectDeleteMenu = nullptr;  // owned by its menu
    qvMenu* objectAppendMenu = nullptr;  // owned by its menu
    std::unique_ptr<qvButton> objectTryButton;
    std::string lastObjectPresetText;
    std::string lastObjectPreset;
    std::unique_ptr<qvMenu> cameraAnimationsMenu;
    qvMenu* cameraRenameMenu = nullptr;  // owned by its menu
    qvMenu* cameraDeleteMenu = nullptr;  // owned by its menu
    qvMenu* cameraAppendMenu = nullptr;  // owned by its menu
    std::unique_ptr<qvButton> cameraTryButton;
    std::string lastCameraPresetText;
    std::string lastCameraPreset;
    std::unique_ptr<qvButton> setWarpTargetButton;
    std::unique_ptr<qvMenu> timebaseMenu;
    std::unique_ptr<qvCaption> startCaption;
    std::unique_ptr<qvEditField> startField;
    std::unique_ptr<qvCaption> durationCaption;
    std::unique_ptr<qvEditField> durationField;
    std::unique_ptr<qvPictureButton> firstFrameButton;
    std::unique_ptr<qvPictureButton> previousFrameButton;
    std::unique_ptr<qvPictureButton> playWorkAreaButton;
    std::unique_ptr<qvPictureButton> playStopButton;
    std::unique_ptr<qvPictureButton> nextFrameButton;
    std::unique_ptr<qvPictureButton> lastFrameButton;
    std::unique_ptr<qvPictureButton> loopNoPauseButton;
    std::unique_ptr<qvPictureButton> loopPauseButton;
    std::unique_ptr<qvPictureButton> motionPathsButton;
    std::unique_ptr<DravMultiTrackControl> multiTrack;
    uint32_t spaceDownTick = 0;
    bool playWorkArea = false;
    bool pausingAtEnd = false;
    double framesPerMillisecond = 0.03;
    uint32_t startTick = 0;
    int32_t startFrame = 0;
    int32_t rangeStart = 0;
    int32_t rangeEnd = 0;
    int32_t lastShownFrame = 0;
    uintptr_t timerId = 0;
    uint32_t timerPeriod = 0;
    std::vector<int32_t> objectTryOrder;
    int32_t objectTryIndex = 0;
    std::vector<int32_t> cameraTryOrder;
    int32_t cameraTryIndex = 0;
    bool playWorkAreaRequested = false;
    /// The ruler's press whose work area drag took its undo step.
    int32_t workAreaStepPress = -1;
};
