#pragma once

#include "ui/panels/ShelfPanelUIState.h"
#include "managers/DravViewSet.h"
#include "toolkit/qvPanel.h"
#include "foundation/NameTable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class DAGNode;
class DravLayer;
class DravLayerList;
class DravSceneView;
class DravToolShelf;
class Object;
class SceneMember;
class SceneX;
class qvCaption;
class qvFill;
class qvPictureButton;

/// The object list panel's saved state: the preview's height, tool and quality, and the
/// eight view sets as member names (bound to the scene when restored).
class DravObjectListPanelUIState : public ShelfPanelUIState {
public:
    static constexpr int32_t kViewSetCount = 8;

    DravObjectListPanelUIState();
    ~DravObjectListPanelUIState() override = default;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravObjectListPanelUIState"; }

    int32_t previewHeight = 185;
    bool autoFit = true;
    /// Empty until a panel saved its sets; then exactly eight.
    std::vector<DravViewSetFlat> viewSets;
    /// Where a "ViewSet" line with an index outside 0 to 7 sends its block, so that the
    /// lines after it are read and dropped rather than taken for the record's own.
    DravViewSetFlat discarded;
};

/// Panel 15 of the Set-Up Window ("Object List"): a row per animation track with the objects
/// it animates nested below, a small preview of the scene above, and eight view-set buttons
/// that store and restore every row's display state.
class DravObjectListPanel : public qvPanelChild {
public:
    static constexpr int32_t kToolShelfId = 1;
    static constexpr int32_t kPreviewId = 2;
    static constexpr int32_t kLayerListId = 3;
    static constexpr int32_t kFirstViewSetId = 5;
    static constexpr int32_t kViewSetCount = DravObjectListPanelUIState::kViewSetCount;
    static constexpr int32_t kMinPreviewHeight = 20;
    /// Taller than any screen: a saved height above it comes from a damaged file, and the
    /// panel's layout sums would leave the 32-bit range.
    static constexpr int32_t kMaxPreviewHeight = 1 << 15;

    DravObjectListPanel(const qvRect& frame, qvWindow* parent);
    ~DravObjectListPanel() override;

    const char* GetTypeName() const override { return "DravObjectListPanel"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnSize(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    void OnIdle() override;
    void RebuildFromScene(int32_t code) override;
    void Refresh(int32_t code) override;
    using qvPanelChild::Refresh;
    void ResetUIState(qvUIState* state) override;
    void SaveUIState(qvUIState* state) override;
    void RestoreUIState(qvUIState* state) override;

    /// Rebuilds every row from the tracks (track and node names put in step first). The
    /// scene's object list keeps its order, whatever the callers ask: rows made again after
    /// an edit, an undo or a twirl change no byte of the project.
    void RebuildLayerList();
    /// Puts the scene's object list in the rows' order (objects without a row after them):
    /// only when a person moved rows, the one change of order the person asked for.
    void SyncSceneObjectOrder();
    void ApplyLayerOrderToTracks();
    void GroupSelectedLayers(bool flag);
    void UngroupSelectedLayers(bool flag);
    bool HasRowForMember(const SceneMember* member) const;
    /// The Object Visibility state of the row showing the member; false without one.
    bool IsMemberRowVisible(const SceneMember* member) const;
    void OnFrameChanged();
    /// Fits the preview's camera to its objects: with `force` always, else only while the
    /// preview fits itself (the shelf's Auto-Fit box). The views call it after an object
    /// was dragged.
    void FitPreview(bool force);
    /// Replaces the child rows of the row that shows the object.
    void RebuildChildRows(Object& object);
    void ResetViewSets(SceneX& scene);
    /// Before the working scene goes: drops the rows and the view sets, which refer to the
    /// scene's members by name.
    void SceneClosing();
    void UpdateViewSetButtons();
    /// Asks for a name, then stores every row's state into set i.
    void StoreViewSet(int32_t index);
    void ApplyViewSet(int32_t index);
    void AskClearViewSet(int32_t index);

    /// The scene's objects the preview shows: every object but nulls and fragments that
    /// are not active pieces, in the scene's order.
    static std::vector<SceneMember*> PreviewMembers(SceneX& scene);
    /// The members last handed to the preview.
    const NameRefArray& ShownMembers() const { return shownMembers; }

    DravLayerList* LayerList() const { return layerList.get(); }
    DravSceneView* Preview() const { return preview.get(); }
    DravToolShelf* ToolShelf() const { return toolShelf.get(); }
    qvPictureButton* ViewSetButton(int32_t index) const;
    const DravViewSet* ViewSetAt(int32_t index) const;
    int32_t PreviewHeight() const { return previewHeight; }

private:
    bool IsStored(int32_t index) const;
    bool PreviewAutoFit() const;
    void LayOut();
    /// Keeps the members as the shown ones; true when they differ from those kept before.
    bool KeepShownMembers(const std::vector<SceneMember*>& members);
    /// Whether every track the rows would show has its row (a track made by a command
    /// elsewhere has none yet).
    bool RowsCoverTracks() const;
    int32_t SplitterTop() const { return 41 + previewHeight; }

    bool reorderPending = false;
    bool rebuildPending = false;
    bool dragging = false;
    int32_t dragOffset = 0;
    int32_t previewHeight = 185;
    std::vector<DravViewSet> viewSets;
    NameRefArray shownMembers;
    std::unique_ptr<DravToolShelf> toolShelf;
    std::unique_ptr<DravSceneView> preview;
    std::unique_ptr<qvCaption> viewSetCaption;
    std::array<std::unique_ptr<qvPictureButton>, kViewSetCount> viewSetButtons;
    std::unique_ptr<qvFill> separator;
    std::unique_ptr<DravLayerList> layerList;
};

/// The scene member a row shows (its reference followed through renames), or null.
SceneMember* GetLayerMember(const DravLayer* row);
