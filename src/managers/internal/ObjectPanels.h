#pragma once

class ObjectXStyle;

// What the object manager needs of the Set-Up Window's object panels: each call does
// nothing while its panel is not open.
namespace managers::detail {

/// The Material Splits panel shows the style's bevel profiles.
void ShowStyleInProfilePanel(ObjectXStyle* style);
/// The Material Splits panel is open with its profile editor.
bool ProfileEditorIsOpen();
/// The Object Drawing panel shows the style of the current object.
void ShowStyleInDrawingPanel(ObjectXStyle* style);
/// The Object Drawing panel draws its views and tool shelf again.
void ResetDrawingPanelViews();

/// The Object List builds its rows again from the scene, and the Animation Controls show
/// the result; false while the list is not open.
bool RebuildObjectList();
/// The Object List hears that the current frame changed: with a per-segment track it drops
/// from the selection what no track holds now and builds its rows again at the next idle.
void ObjectListFrameChanged();
/// The 3D Preview draws the edited scene again and the timeline shows its tracks as they
/// now are.
void RefreshPreviewAndTimeline();
/// The Object List drops rows whose nodes are gone and deletes the groups left without
/// members; true when anything went.
bool RemoveEmptyObjectListLayers();
/// The Object List's rows draw themselves again: a row shows whether its track or a
/// segment of it is selected in the timeline.
void RedrawObjectListRows();

/// How the timeline played before `StopTimelinePlayback`.
struct StoppedPlayback {
    bool stopped = false;
    bool workArea = false;
};
/// Stops the timeline's playback, when it plays, for a modal edit.
StoppedPlayback StopTimelinePlayback();
/// Plays again as it played before `StopTimelinePlayback`.
void RestartTimelinePlayback(const StoppedPlayback& before);

}  // namespace managers::detail
