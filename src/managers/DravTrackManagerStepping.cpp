// The track manager's row commands: rebuilding the track of one timeline row, selecting a
// row by its index, and stepping a row's segment selection forward or back (Alt with the
// arrow keys).

#include "managers/DravTrackManager.h"

#include "managers/internal/SwatchPanels.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"
#include "anim/AnimTrackSegment.h"

namespace {

constexpr int32_t kTimelinePanel = 2;
constexpr int32_t kAnimControlPanel = 3;

/// Shorter than one frame: skipped when stepping.
bool IsZeroLength(const DravTrackSegmentControl* control) {
    return control->GetSegment() == nullptr || control->GetSegment()->GetLength() < 1;
}

}  // namespace

int DravTrackManager::RebuildTrackOfRow(DravTrackControl* row, int32_t segmentIndex) {
    if (row == nullptr) return -1;
    return RebuildTrack(row->GetTrack(), segmentIndex);
}

void DravTrackManager::SelectTrackRowByIndex(int32_t index) {
    if (DravTrackControl* row = TrackControlAt(index); row != nullptr) SelectTrackRow(row, false, true);
}

void DravTrackManager::SelectNextSegment(DravTrackControl* row, bool extend) {
    if (row == nullptr) return;
    int32_t index = row->LastSelectedIndex() + 1;
    DravTrackSegmentControl* candidate = row->GetSegment(index);
    if (candidate == nullptr) return;
    while (candidate != nullptr && IsZeroLength(candidate)) candidate = row->GetSegment(++index);
    SelectSegmentControl(candidate, true, extend, true);
    ShowSteppedSegment();
}

void DravTrackManager::SelectPreviousSegment(DravTrackControl* row, bool extend) {
    if (row == nullptr) return;
    int32_t index = row->FirstSelectedIndex();
    if (index < 0) return;
    DravTrackSegmentControl* candidate = --index >= 0 ? row->GetSegment(index) : nullptr;
    if (candidate == nullptr) return;
    while (candidate != nullptr && IsZeroLength(candidate)) candidate = --index >= 0 ? row->GetSegment(index) : nullptr;
    SelectSegmentControl(candidate, true, extend, true);
    ShowSteppedSegment();
}

void DravTrackManager::ShowSteppedSegment() {
    managers::detail::RefreshPanel(kTimelinePanel, 0);
    managers::detail::RefreshPanel(kAnimControlPanel, 0);
}
