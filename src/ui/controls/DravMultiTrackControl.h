#pragma once

#include "toolkit/qvWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

class AnimTrack;
class DravLayerList;
class SceneClipboard;
class qvEditField;
class qvFill;
class qvPictureButton;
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
    /// The control's height that shows `rows` rows whole, between the ruler and the bars.
    static constexpr int32_t HeightShowingRows(int32_t rows) { return kFirstRowY + rows * kRowHeight + kBarThickness; }
    static constexpr int32_t kRulerId = 10016;
    static constexpr int32_t kHorizontalBarId = 10018;
    static constexpr int32_t kVerticalBarId = 10019;
    static constexpr int32_t kFrameFieldId = 10079;
    static constexpr int32_t kObjectColumnId = 10028;
    static constexpr int32_t kObjectColumnButtonId = 10026;
    /// The three buttons under the object column; their notifications go to the panel.
    static constexpr int32_t kButtonIds[3] = {10013, 10014, 10015};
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
    /// The object column: the animated objects, one entry per row, in the rows' order.
    DravLayerList* ObjectColumn() const { return objectColumn.get(); }
    qvEditField* FrameField() const { return frameField.get(); }
    /// The button of that id (`kButtonIds`), or null.
    qvPictureButton* Button(int32_t id) const;
    int32_t RowCount() const { return int32_t(rows.size()); }
    DravTrackControl* GetRow(int32_t index) const;
    int32_t FirstVisibleRow() const;
    int32_t ScrollRange() const;
    /// Rows that fit in a height (the control's own for a negative one).
    int32_t RowCapacity(int32_t height) const;

    /// A row for the track: camera tracks at the top, warp tracks after `position` when it is
    /// not negative, others at the bottom.
    DravTrackControl* AddTrackRow(AnimTrack* track, int32_t position, bool rebuild);
    /// Deletes a row: the row's first pose from the current frame on is applied to its
    /// objects, then its node object and the row go, and with them the row's track (the rows
    /// mirror the scene's tracks). Without a row, every row with a selection goes the same way
    /// (last to first), each showing its first pose from the scene's first frame on.
    void DeleteRow(DravTrackControl* row);
    /// Deletes every row; with delete content also their tracks' target objects and tracks.
    void RemoveAllRows(bool deleteContent);
    /// The scene is closing: the rows and the object column let go of its tracks and
    /// members (the next rebuild makes them from the scene that follows).
    void ForgetScene();
    /// Moves row (and scene track) `from` after `to`; with record undo, every track and
    /// track node is recorded first.
    void MoveRow(int32_t from, int32_t to, bool placeAfter, bool recordUndo = false);
    /// One row per scene track, in track order, each with its segment controls; then the
    /// object column is made again from the rows: each track is named after its node
    /// ("<node>_AnimTrack"), an object track without a node gets a null of the track's
    /// name, and each row's node heads an entry with the objects the row animates.
    void RebuildFromTracks();
    /// Puts the scene's objects in the order of the object column's entries.
    void ApplyRowOrderToScene();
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
    void RebuildObjectColumn();
    /// The sideways bar over the frames the tracks cover and two seconds more, its thumb at
    /// the first frame shown; the ruler's mark at the animation's end.
    void FitFramesBar(int32_t visibleStart, int32_t visibleEnd);

    DravTrackManager& manager;
    std::unique_ptr<qvEditField> frameField;
    std::unique_ptr<qvTimeline> ruler;
    std::unique_ptr<qvPictureButton> legend[3];
    std::unique_ptr<DravLayerList> objectColumn;
    std::unique_ptr<qvFill> headerLine;
    std::vector<std::unique_ptr<DravTrackControl>> rows;
    std::unique_ptr<qvScrollbar> verticalBar;
    std::unique_ptr<qvScrollbar> horizontalBar;
    std::unique_ptr<qvPictureButton> buttons[3];
    bool controlEditInProgress = false;
    std::unique_ptr<SceneClipboard> ownClipboard;
};
