#pragma once

#include "toolkit/qvControl.h"
#include "ui/controls/internal/EditForwarding.h"

#include "platform/win/Win32Windows.h"

#include <cstdint>
#include <memory>

class AnimTrackSegment;
class DravTrackControl;
class DravTrackManager;
class qvEditField;

/// One pose or transition of a timeline row: a child window laid over the row at the
/// segment's frames. It draws the segment, edits its description in place and takes part in
/// drags: the left and right edges move the first and last frame (in and out handles), the
/// body moves the segment, Alt turns a body drag into a copy. A drag spans every selected
/// segment of every row: the pressed control classifies the press and the track manager
/// replays the press, each move and the release on every taking part control as events whose
/// x is `kReplayed`. The segment is borrowed from the row's track.
class DravTrackSegmentControl : public controls::detail::ForwardsEditCommands<qvControl> {
public:
    static constexpr int32_t kReplayed = -10000;
    static constexpr int32_t kNameEditorId = 10101;
    /// Drag zones.
    enum Zone : int32_t { kNoZone = 0, kInHandle = 1, kOutHandle = 2, kBody = 3 };

    DravTrackSegmentControl(const qvRect& frame, DravTrackControl* row, const char* name, int32_t id,
                            AnimTrackSegment* segment, int32_t index, bool isPose);
    ~DravTrackSegmentControl() override;

    const char* GetTypeName() const override { return "DravTrackSegmentControl"; }
    void SetFrame(const qvRect& rect) override;
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnDoubleClick(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;

    /// Paints the segment into `dc` over `r` with the colours of the track type.
    virtual void DrawSegment(HDC dc, const qvRect& r, int32_t trackType);

    AnimTrackSegment* GetSegment() const { return segment; }
    DravTrackControl* Row() const { return row; }
    bool IsSelected() const { return selected; }
    bool IsPrimary() const { return primary; }
    bool IsPose() const { return isPose; }
    /// Mirrored into the segment's stored selected flag; redraws.
    void SetSegmentSelected(bool flag);
    /// Mirrored into the segment's stored primary flag.
    void SetPrimary(bool flag);
    /// Stores the text as the segment's description (cleaned by the model) and shows it in
    /// the name editor.
    void SetDescription(const char* text);
    /// Stores the name editor's text and hides the editor.
    void CommitNameEditor();
    bool IsNameEditorShown();
    void ResetDragState();
    /// Takes the other control's kind and segment settings, keeping this segment's frames.
    void CopySegmentFrom(DravTrackSegmentControl& other);
    /// The grab width of the handles: 5 pixels, a third of a control narrower than 15.
    static int32_t GrabWidth(int32_t width) { return width < 15 ? width / 3 : 5; }

    // The drag record; the track manager's drag steps read and write it.
    bool shiftDown = false;
    bool altDown = false;
    bool ctrlDown = false;
    bool undoRecorded = false;
    int32_t zone = kNoZone;
    int32_t pressX = 0;
    int32_t pendingStart = 0;
    int32_t pendingEnd = 0;
    int32_t dropStart = 0;
    int32_t dropEnd = 0;
    bool copyDrag = false;
    bool dropBlocked = false;
    /// The first and last selected segments of the row when a body drag began; a rebuild of
    /// the row during the drag destroys them, and the drag then goes on without them.
    qvWindowRef firstSelected;
    int32_t firstSelectedIndex = -1;
    qvWindowRef lastSelected;
    int32_t lastSelectedIndex = -1;
    bool prevAdjacent = false;
    int32_t prevStart = -1;
    int32_t prevEnd = -1;
    bool nextAdjacent = false;
    int32_t nextStart = -1;
    int32_t nextEnd = -1;
    int32_t selectionStart = 100000;
    int32_t selectionEnd = -1;
    bool keepAttached = true;
    bool pressedFlag = false;
    int32_t dragCorrection = 0;

    /// The moving origin of the selection frames' hatch, shared by every segment control.
    static int32_t selectionPatternOffset;

private:
    DravTrackManager* Manager() const;
    /// Stores the name editor's text as the description, with an undo step when it changes.
    void TakeTypedDescription();
    /// The description, cut to "..." when it does not fit.
    void DrawDescription(HDC dc, const qvRect& r) const;
    int32_t ComputeZone(int32_t x, bool alt);
    void SetUpDrag();
    void ReplayedMove(qvEvent& event);
    void AutoScroll();
    void ReplayedRelease(qvEvent& event);
    void RealRelease(qvEvent& event);

    DravTrackControl* row = nullptr;
    AnimTrackSegment* segment = nullptr;
    bool selected = false;
    bool primary = false;
    bool isPose = true;
    std::unique_ptr<qvEditField> nameEditor;
};
