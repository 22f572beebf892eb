#pragma once

#include "toolkit/qvWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

class AnimTrack;
class SceneClipboard;
class DravTrackControl;
class DravTrackManager;
class qvScrollbar;
class qvTimeline;

/// The timeline strip: a time ruler across the top, one track row per animation track under
/// it and scroll bars. It owns the rows and keeps them in the scene's track order (row i shows
/// track i), scrolls them, handles the keys of segment editing and copies and pastes segments
/// through the scene clipboard's segment scrap. The track manager given at construction holds
/// the control as its timeline while it lives and drives it.
class DravMultiTrackControl : public qvWindow {
public:
    static constexpr int32_t kHeaderHeight = 24;
    static constexpr int32_t kTopMargin = 5;
    static constexpr int32_t kRowHeight = 20;
    static constexpr int32_t kBarThickness = 16;
    static constexpr int32_t kColumnWidth = 200;
    static constexpr int32_t kFirstRowY = kTopMargin + kHeaderHeight;
    static constexpr int32_t kRulerId = 10016;
    static constexpr int32_t kHorizontalBarId = 10018;
    static constexpr int32_t kVerticalBarId = 10019;
    /// The timeline panel's command that puts a pose at the time marker.
    static constexpr int32_t kPlacePoseCommand = 10049;

    DravMultiTrackControl(const char* name, const qvRect& frame, qvWindow* parent, int32_t initialRows,
                          DravTrackManager& manager);
    ~DravMultiTrackControl() override;

    const char* GetTypeName() const override { return "DravMultiTrackControl"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnWheel(float dx, float dy) override;
    bool OnKeyDown(qvEvent& event) override;
    /// Copy and paste of segments through the scene clipboard's segment scrap: Copy puts
    /// copies of the selected segments there (Cut does the same: segments are deleted with
    /// the Delete key); Paste gives the selected segments, in order, the content of the
    /// scrap's, keeping their own frames, while kinds and track types match.
    bool TakesEditCommands() override { return true; }
    bool CanCopy() override;
    bool CanPaste() override;
    bool Cut() override { return Copy(); }
    bool Copy() override;
    bool Paste() override;
    bool Duplicate() override { return false; }
    /// The application's clipboard, else one the control keeps.
    SceneClipboard& SegmentClipboard();

    DravTrackManager& Manager() const { return manager; }
    qvTimeline* Ruler() const { return ruler.get(); }
    int32_t RowCount() const { return int32_t(rows.size()); }
    DravTrackControl* GetRow(int32_t index) const;
    int32_t FirstVisibleRow() const;
    int32_t ScrollRange() const;
    /// Rows that fit in a height (the control's own for a negative one).
    int32_t RowCapacity(int32_t height) const;

    /// A row for the track: camera tracks at the top, warp tracks after `position` when it is
    /// not negative, others at the bottom.
    DravTrackControl* AddTrackRow(AnimTrack* track, int32_t position, bool rebuild);
    /// Deletes every row; with delete content also their tracks' target objects and tracks.
    void RemoveAllRows(bool deleteContent);
    /// Moves row (and scene track) `from` after `to`; with record undo, every track and
    /// track node is recorded first.
    void MoveRow(int32_t from, int32_t to, bool placeAfter, bool recordUndo = false);
    /// One row per scene track, in track order, each with its segment controls.
    void RebuildFromTracks();
    void Rebuild() { RebuildFromTracks(); }
    void ScrollRowsTo(int32_t first, bool rebuild);
    void LayOut(bool rebuild);
    void UpdateScrollRanges();
    void LayOutRows(int32_t visibleStart, int32_t visibleEnd, int32_t sceneStart, int32_t sceneEnd);
    void RedrawRows();
    void RefreshAllSegmentNames();
    /// Moves the time marker to the frame without evaluating the scene.
    void SetTimeMarker(int32_t frame);
    /// Moves the time marker to the frame under a row-relative x, unless the marker already
    /// stands within 10 pixels of it.
    void SetTimeMarkerNear(DravTrackControl& row, int32_t x);
    /// Asks the timeline panel (the parent) to put a pose at the time marker.
    void RequestPlacePose();
    /// Set while an animation value control is being handled (from its press to its release).
    void SetControlEditInProgress(bool flag) { controlEditInProgress = flag; }
    bool ControlEditInProgress() const { return controlEditInProgress; }

private:
    DravTrackManager& manager;
    std::unique_ptr<qvTimeline> ruler;
    std::vector<std::unique_ptr<DravTrackControl>> rows;
    std::unique_ptr<qvScrollbar> verticalBar;
    std::unique_ptr<qvScrollbar> horizontalBar;
    bool controlEditInProgress = false;
    std::unique_ptr<SceneClipboard> ownClipboard;
};
