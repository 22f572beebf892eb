#pragma once

#include "foundation/NameTable.h"
#include "toolkit/controls/qvDragCtl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DAGNode;
class DravLayerList;
class RenderItemUnit;
class SceneX;
class qvEditField;
class qvMenu;
class qvPictureButton;
class qvTriPictureButton;

/// One row of a `DravLayerList`: a draggable control bound to a scene node (by name, so it
/// follows renames and resolves to null once the node is gone) or, in the render queue, to
/// a `RenderItemUnit` it owns. It shows the node's name, state buttons for the node's display
/// flags and a twirl over its child rows, which it owns: the rows of a list form a tree that
/// mirrors the scene hierarchy under each track's node.
class DravLayer : public qvDragCtl {
public:
    /// Row kinds: object list, timeline strip, render queue.
    enum RowKind : int32_t { kObjectListRow = 1, kTimelineRow = 2, kRenderRow = 3 };
    /// The parts of a row's block of 16 command ids (id modulo 16).
    enum RowPart : int32_t {
        kPartRow = 0, kPartRename = 1, kPartTwirl = 2, kPartVisible = 3, kPartLock = 4, kPartSolo = 5,
        kPartEditorVisible = 6, kPartEditorSolo = 7, kPartSelectChildren = 8, kPartLink = 9,
        kPartRenderStatus = 11, kPartRenderOptions = 12, kPartTextBatch = 13,
    };
    static constexpr int32_t kDragKind = 8;
    static constexpr int32_t kRowHeight = 20;
    static constexpr int32_t kTwirlWidth = 12;
    /// A name of up to 255 characters indented by three blanks for each of up to 64 levels.
    static constexpr int32_t kMaxIndentLevels = 64;
    static constexpr size_t kIndentNameSize = 3 * kMaxIndentLevels + 255 + 1;

    DravLayer(const qvRect& frame, qvWindow* parent, int32_t id, int32_t kind, DravLayerList* list);
    ~DravLayer() override;

    /// A new row; with a name it also creates a null node of that name in the list's scene
    /// and binds the row to it.
    static std::unique_ptr<DravLayer> Create(const qvRect& frame, qvWindow* parent, int32_t id, const char* name,
                                             int32_t kind, DravLayerList* list);

    const char* GetTypeName() const override { return "DravLayer"; }
    void SetFrame(const qvRect& rect) override;
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    bool OnDoubleClick(qvEvent& event) override;
    void OnEnter(const qvPoint& point) override;
    void OnLeave(const qvPoint& point) override;
    bool OnKeyDown(qvEvent& event) override;
    bool OnKeyUp(qvEvent& event) override;
    bool OnDragEnter(qvEvent& event) override;
    bool OnDragOver(qvEvent& event) override;
    bool OnDragLeave(qvEvent& event) override;
    bool OnDrop(qvEvent& event) override;
    bool CanDrag() override { return draggable; }

    // Binding.
    void SetMember(DAGNode* node);
    DAGNode* GetMember() const;
    void SetRenderItem(std::unique_ptr<RenderItemUnit> item);
    RenderItemUnit* GetRenderItem() const { return renderItem.get(); }
    int32_t GetKind() const { return kind; }

    // Flags.
    void SetDepth(int32_t n) { depth = n; }
    int32_t GetDepth() const { return depth; }
    void SetWarpTrack(bool on);
    void SuppressTwirl(bool on);
    void SetTrackFlags(bool isTrackRow, bool isObjectOrWarpTrack, bool isObjectTrack);
    bool IsTrackRow() const { return trackRow; }
    bool IsWarpTrackRow() const { return warpTrackRow; }
    bool IsObjectTrackRow() const { return objectTrackRow; }
    bool IsObjectOrWarpTrackRow() const { return objectOrWarpTrackRow; }
    void SetDraggable(bool on) { draggable = on; }
    bool IsDraggable() const { return draggable; }
    /// Takes the visibility and kind-specific drawing buttons out of use (camera rows).
    void DisableStateButtons();

    // Selection.
    void SetSelectedFlag(bool on) { selected = on; }
    void SetSelected(bool state, bool withScene);
    bool IsSelected() const;
    bool IsSelectedInTree() const;
    bool IsPartlySelected() const { return partlySelected; }
    bool IsExpanded() const;
    void SetExpanded(bool state);

    // Node states.
    void SetVisible(bool on);
    void SetLocked(bool on);
    void SetSolo(bool solo, bool ghost);
    void SetEditorVisible(bool on);
    void SetEditorSolo(bool solo, bool ghost);
    void CopyButtonState(int32_t part, const DravLayer& source);
    bool IsLockedDown() const;
    bool IsVisibleDown() const;

    void RefreshFromMember();
    std::string DisplayName() const;
    void Rename(const char* text);
    void CommitRename();
    void SetRenderName(const char* text) { renderName = text != nullptr ? text : ""; }

    // Tree.
    void AddChild(std::unique_ptr<DravLayer> row, int32_t index, bool reparent);
    /// Puts the row at that position among the children (clamped), without re-parenting.
    void InsertChild(std::unique_ptr<DravLayer> row, int32_t position);
    /// Takes the row out of this row's subtree (searching all depths); null when absent.
    std::unique_ptr<DravLayer> RemoveFromTree(DravLayer* row);
    int32_t ChildCount() const { return int32_t(children.size()); }
    DravLayer* ChildAt(int32_t i) const;
    int32_t IndexOfChild(const DravLayer* row) const;
    /// The row whose children hold `row`, searching this subtree; null when absent.
    DravLayer* FindParentOf(const DravLayer* row);
    bool HasDescendant(const DravLayer* row) const;
    void LayOut(int32_t x, int32_t& y, int32_t width, int32_t newDepth, bool hidden);
    void AssignIds(int32_t& counter);
    void UpdateTwirl();
    void CollectFlat(std::vector<DravLayer*>& out);
    /// Puts the nodes of this row's subtree on track `trackIndex` (the track of the nearest
    /// track row above) in row order, with their rows' parents. `trackIndex` and
    /// `elementIndex` run over the rows in flat order.
    void SyncTrackElements(int32_t& trackIndex, int32_t& elementIndex);
    void CollectShown(std::vector<DravLayer*>& out);
    void AddToParentMenu(qvMenu& menu, int32_t level, int32_t& counter);

    // Geometry.
    int32_t LeftButtonCount() const;
    int32_t RightButtonCount() const;
    int32_t NameAreaLeft() const;
    bool InButtonArea(int32_t x) const { return x < NameAreaLeft() - 1; }

    /// Set when the list let the row go during an event (it is hidden and destroyed once the
    /// event is over): the row's own handling stops.
    void MarkLetGo();

    bool IsDropActive() const { return dropActive; }
    bool IsDropAbove() const { return dropAbove; }
    bool IsDropInto() const { return dropInto; }
    void ClearDropFlags() { dropActive = dropAbove = dropInto = false; }

private:
    void CreateButtons();
    void CreateRenderButtons();
    int32_t ShownStatusIcon() const;
    qvPictureButton* AddStateButton(int32_t part, int32_t up, int32_t down, const char* tip, const char* help);
    qvTriPictureButton* AddTriButton(int32_t part, int32_t first, int32_t second, int32_t third, const char* tip,
                                     const char* help);
    /// False when the click's consequences destroyed the row (a list rebuilt by it, whose row
    /// for the same node then took the click).
    [[nodiscard]] bool ClickRow(const qvEvent& event);
    /// Selects every row under the top-level row holding this one, that row left out, with
    /// the scene; this row's node becomes the primary selection (an Alt-click).
    void SelectAcrossTopLevelRow();
    void SelectWithDescendants();
    void TakeOverClick();
    void SelectThroughTimelineRow(const qvEvent& event);
    void NotifyList(int32_t value);
    void ApplyNodeFlag(uint32_t mask, bool on);
    void TrackHighlight(bool& highlight, bool& ghost) const;
    void DeselectLockedTrack();
    void RebuildTrackAfterVisibility(DAGNode* member, bool hiddenWhileSelected);
    /// Shows the "Select All Children" button while the node has children, and the link
    /// button for a text object (its block's link state) or an object with fragments (its
    /// link-children flag); "Select All Children" is out of use while linked.
    void UpdateLinkButtons();
    /// Whether the node's children move as one: a linked text block, or fragments linked
    /// to their object; `outApplies` tells whether the node has such children at all.
    bool LinkState(bool& outApplies) const;
    void ToggleLink();
    SceneX* Scene() const;
    /// The row's button of that control id, or null.
    qvWindow* ButtonWithId(int32_t id) const;

    DravLayerList* list = nullptr;
    int32_t kind = kObjectListRow;
    int32_t depth = 0;
    bool twirlSuppressed = false;
    bool selected = false;
    bool partlySelected = false;
    bool trackRow = false;
    bool warpTrackRow = false;
    bool objectOrWarpTrackRow = true;
    bool objectTrackRow = true;
    bool draggable = true;
    bool rowPressed = false;
    bool rowMoved = false;
    bool dropActive = false;
    bool dropAbove = false;
    bool dropInto = false;
    bool letGo = false;
    std::vector<std::unique_ptr<DravLayer>> children;
    std::string renderName;
    qvPoint pressPoint;
    NameRef node;
    std::unique_ptr<RenderItemUnit> renderItem;
    qvPictureButton* twirl = nullptr;
    qvPictureButton* visibleButton = nullptr;
    qvPictureButton* lockButton = nullptr;
    qvTriPictureButton* soloButton = nullptr;
    qvPictureButton* selectChildrenButton = nullptr;
    qvPictureButton* linkButton = nullptr;
    qvPictureButton* editorVisibleButton = nullptr;
    qvTriPictureButton* editorSoloButton = nullptr;
    std::vector<std::unique_ptr<qvControl>> buttons;
    std::vector<qvPictureButton*> statusButtons;
    std::unique_ptr<qvEditField> renameField;
};

/// The name preceded by three blanks per level (at most `kMaxIndentLevels`), for the menus
/// that list nodes by depth; the name is cut to 255 characters.
std::string IndentName(const char* name, int32_t level);
