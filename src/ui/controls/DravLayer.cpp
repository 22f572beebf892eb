/*
 * Builds and runs the rows of a layer list: a row shows a scene node or a render item, owns its
 * child rows and its buttons, and places them by its depth in the tree. Button clicks come back
 * through HandleEvent, which finds the part from the id modulo 16, changes the node's flags and
 * tells the parent window; RefreshFromMember goes the other way, from the node's flags to the
 * buttons. Clicks and drops can make the list replace its rows while a handler still runs, so
 * handlers hold a reference to themselves and test letGo before going on.
 */
#include "ui/controls/DravLayer.h"

#include "ui/controls/DravLayerList.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "app/RenderItemUnit.h"
#include "anim/AnimTrack.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/MemberNames.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/qvEvent.h"

#include <algorithm>
#include <cstring>

namespace {

// SetFrame places buttons at the literal offsets 20, 40, 60 and 80, which are multiples of this
// width; a change here has to be made there too.
constexpr int32_t kButtonWidth = 20;

// Takes a size where qvRect takes its far edges: Box(20, 0, 20, 16) covers x from 20 to 40 and y
// from 0 to 16.
qvRect Box(int32_t x, int32_t y, int32_t width, int32_t height) { return qvRect(x, y, x + width, y + height); }

}  // namespace

// Puts three spaces per level before the name, so level 2 gives six if the maximum allows it. A
// negative level counts as 0, a null name yields the indent alone, and no more than 255 bytes of
// the name are read.
std::string IndentName(const char* name, int32_t level) {
    const int32_t levels = std::clamp(level, 0, DravLayer::kMaxIndentLevels);
    std::string out(size_t(levels) * 3, ' ');
    if (name != nullptr) out.append(name, strnlen(name, 255));
    return out;
}

DravLayer::DravLayer(const qvRect& frame, qvWindow* parent, int32_t id, int32_t rowKind, DravLayerList* owner)
    : qvDragCtl(frame, parent, "", id, kDragKind), list(owner), kind(rowKind) {
    // The base's Create needs its qualifier because the static DravLayer::Create hides it. The
    // window comes first, as the buttons take this row as their parent.
    qvWindow::Create();
    CreateButtons();
}

// Child rows go before this row's own buttons and field. The button members such as visibleButton,
// twirl and the entries of statusButtons only point into `buttons`, so they must not be used once
// it is cleared.
DravLayer::~DravLayer() {
    children.clear();
    buttons.clear();
    renameField.reset();
}

// Makes a new node only when both a name and a scene are at hand. Otherwise the row comes back
// without a member, and most of its operations do nothing until SetMember gives it one.
std::unique_ptr<DravLayer> DravLayer::Create(const qvRect& frame, qvWindow* parent, int32_t id, const char* name,
                                             int32_t kind, DravLayerList* list) {
    auto row = std::make_unique<DravLayer>(frame, parent, id, kind, list);
    SceneX* scene = list != nullptr ? list->Scene() : nullptr;
    if (name != nullptr && scene != nullptr) row->SetMember(CreateNullPrimitive(*scene, name, 12));
    return row;
}

// Accepts null because the buttons a row has depend on its kind; callers can pass any of them
// without testing first.
static void SetPressed(qvPictureButton* button, bool on) {
    if (button == nullptr) return;
    if (on) button->Press();
    else button->Release();
}

SceneX* DravLayer::Scene() const { return list != nullptr ? list->Scene() : nullptr; }

// Compares the whole id, not just the part, so it answers only for this row's current ids. The
// rename field is not in `buttons`, and its id gives null.
qvWindow* DravLayer::ButtonWithId(int32_t id) const {
    for (const auto& button : buttons)
        if (button->GetId() == id) return button.get();
    return nullptr;
}

namespace {

/// A button of a row. A row dragged over it is over the row's buttons, which the row itself
/// answers: a drop there asks for a new track.
template <typename Button>
class RowButton : public Button {
public:
    // The id given here is the bare part number. AssignIds later adds the row's base id to it.
    RowButton(const qvRect& frame, qvWindow* row, int32_t part, DravLayerList* list)
        : Button(frame, row, part), owner(list) {}
    // A double click's second press is one gesture with its first click (see
    // DravLayerList::SetSecondPress), from that press until its release.
    bool OnMouseDown(qvEvent& event) override {
        // A single press removes a mark left by an earlier gesture; only a press that arrives as a
        // double click sets it.
        MarkSecondPress(false);
        return Button::OnMouseDown(event);
    }
    bool OnDoubleClick(qvEvent& event) override {
        // Set before the base class handles the press, so that a notice sent during that handling
        // already finds this button marked.
        MarkSecondPress(true);
        return Button::OnDoubleClick(event);
    }
    bool OnMouseUp(qvEvent& event) override {
        // The click may rebuild the rows and this button with them: only the list is
        // touched after it.
        const qvWindowRef list(owner.Get());
        // `owner` is a member and would be gone with the button, so after this call only locals
        // are used: the reference copied to the stack and the stored result.
        const bool result = Button::OnMouseUp(event);
        if (auto* rows = list.As<DravLayerList>()) rows->SetSecondPress(nullptr);
        return result;
    }
    // Enter, over and leave are answered by the row with the point in the row's own pixels, which
    // is why they go through Forward while the drop below does not.
    bool OnDragEnter(qvEvent& event) override { return Forward(event, &qvWindow::OnDragEnter); }
    bool OnDragOver(qvEvent& event) override { return Forward(event, &qvWindow::OnDragOver); }
    bool OnDragLeave(qvEvent& event) override { return Forward(event, &qvWindow::OnDragLeave); }
    // The release arrives in the dragged row's pixels, as the row's own drop takes it.
    bool OnDrop(qvEvent& event) override { return this->GetParent() != nullptr && this->GetParent()->OnDrop(event); }

private:
    void MarkSecondPress(bool on) {
        if (auto* rows = owner.As<DravLayerList>()) rows->SetSecondPress(on ? this : nullptr);
    }
    bool Forward(qvEvent& event, bool (qvWindow::*operation)(qvEvent&)) {
        qvWindow* row = this->GetParent();
        if (row == nullptr) return false;
        // The mapping is done on a copy, so the caller's event keeps the position it came with.
        qvEvent mapped = event;
        this->MapPointToWindow(mapped.position, row);
        // A call through a pointer to a virtual member still dispatches on the object, so the
        // row's own override runs although the pointer names qvWindow.
        return (row->*operation)(mapped);
    }

    qvWindowRef owner;
};

}  // namespace

// The button starts in the top left corner and gets its place from SetFrame. One picture serves
// for both pressed and hovered-while-down, and a null tip or help text is left unset. `buttons`
// owns the button; the returned pointer is valid as long as the row keeps it there.
qvPictureButton* DravLayer::AddStateButton(int32_t part, int32_t up, int32_t down, const char* tip, const char* help) {
    auto button = std::make_unique<RowButton<qvPictureButton>>(Box(0, 0, kButtonWidth, kRowHeight), this, part, list);
    button->SetNormalPicture(up);
    button->SetPressedPicture(down);
    button->SetHoverDownPicture(down);
    button->SetButtonKind(2);
    if (tip != nullptr) button->SetToolTip(tip, false);
    if (help != nullptr) button->SetHelpText(help, false);
    qvPictureButton* raw = button.get();
    buttons.push_back(std::move(button));
    return raw;
}

// The pictures follow the state numbers: `first` for 0, `second` for 1 and `third` for 2, which
// SetSolo and SetEditorSolo use as off, solo and ghost. Tip and help are passed on untested here,
// so callers give both.
qvTriPictureButton* DravLayer::AddTriButton(int32_t part, int32_t first, int32_t second, int32_t third,
                                            const char* tip, const char* help) {
    auto button = std::make_unique<RowButton<qvTriPictureButton>>(Box(0, 0, kButtonWidth, kRowHeight), this, part, list);
    button->SetNormalPicture(first);
    button->SetStateOnePicture(second);
    button->SetStateTwoPicture(third);
    button->SetToolTip(tip, false);
    button->SetHelpText(help, false);
    qvTriPictureButton* raw = button.get();
    buttons.push_back(std::move(button));
    return raw;
}

namespace {

// The status icons of a render row: the status each shows, its picture, tip and help.
struct RenderStatusIcon {
    // Compared with the render item's renderStatus to find the icon to show.
    int32_t status;
    int32_t picture;
    const char* tip;
    const char* help;
};
// The order counts: an entry's index is also the index of its button in statusButtons, and entry 0
// is what ShownStatusIcon falls back to.
const RenderStatusIcon kRenderStatusIcons[] = {
    {RenderItemUnit::kNotRendered, 20816, "This project is Queued and ready to render.",
     "It will be rendered in the next batch.\r\rIf you do not want to render this project\rin the next batch, click the "
     "Q to change\rthe status to \"Waiting.\""},
    {RenderItemUnit::kNotQueued, 20821, "This project is waiting to be rendered.",
     "If you'd like to render this project click\rthe dash to change the status to \"Queued\""},
    {RenderItemUnit::kRendering, 20817, "This project is currently rendering.", nullptr},
    {RenderItemUnit::kRenderedError, 20818, "Rendering this project failed with an error.",
     "While rendering this project, an error occurred.\rThe system may have run out of memory\ror the software may "
     "have crashed.\r\rIt will not be rendered in the next batch.\r\rClick the exclamation point to reset the status "
     "to Not Rendered."},
    {RenderItemUnit::kRenderedPartial, 20819, "This project has been partially rendered.",
     "A user interrupted this rendering.\r\rIt will not be be rendered in the next batch.\r\rClick the partially "
     "filled circle to reset the status to Not Rendered."},
    {RenderItemUnit::kRenderedOK, 20820, "This project has rendered successfully.",
     "If you'd like to render this project again,\rclick the check mark to change the status to Not Rendered."},
};

}  // namespace

// One button is made for each status, all hidden and all with the same part, so they also share an
// id after AssignIds. SetFrame shows the one that fits the render item.
void DravLayer::CreateRenderButtons() {
    for (const RenderStatusIcon& icon : kRenderStatusIcons) {
        qvPictureButton* button = AddStateButton(kPartRenderStatus, icon.picture, icon.picture, icon.tip, icon.help);
        button->SetButtonKind(0);
        button->Hide();
        statusButtons.push_back(button);
    }
    AddStateButton(kPartRenderOptions, 20823, 20823, "Change the output location and/or Quicktime options.", nullptr)
        ->SetButtonKind(0);
    AddStateButton(kPartTextBatch, 20822, 20822, "Set which Text Batch Number(s) to use when rendering.",
                   "The default is to render all Text Batches for the project,\rwhich will create one movie or image "
                   "sequence\rfor each Text Batch Index.")
        ->SetButtonKind(0);
}

// Gives an index into the status table, not a status value. A row without a render item is looked
// up as status 0.
int32_t DravLayer::ShownStatusIcon() const {
    const int32_t status = renderItem != nullptr ? renderItem->renderStatus : 0;
    for (size_t i = 0; i < std::size(kRenderStatusIcons); ++i) {
        if (kRenderStatusIcons[i].status == status) return int32_t(i);
    }
    return 0;  // the queued icon stands for any other value
}

// Which switches a row gets depends on its kind. The pointers to buttons that are not made have to
// stay null, because the layout, the setters and the refresh test them to learn what the row has.
void DravLayer::CreateButtons() {
    if (kind == kRenderRow) return CreateRenderButtons();
    visibleButton = AddStateButton(
        kPartVisible, 1174, 1175, "Object Visibility",
        "Turns off the visibility of the object in both\rthe 3D scene, and the 2D drawing window.\r\rNote that "
        "animation of an object's visibility\ris not done here, it is done in the Animation\rControls using a "
        "Visibility Action.");
    // A new row starts as visible, before it has a node; RefreshFromMember later replaces this
    // with the node's own flag.
    visibleButton->Press();
    if (kind == kTimelineRow) {
        soloButton = AddTriButton(kPartSolo, 1177, 1178, 1179, "Track Solo and Ghosting",
                                  "Solo makes all objects invisible except\rfor the ones with Solo enabled.  More\rthan "
                                  "one track can be soloed at a time.\r\rGhosting makes all tracks\rpartially "
                                  "transparent except\rfor the ones with Ghost enabled.\r\rThis setting only affects "
                                  "soloing in the\r3D Preview panel. It does not affect\rthe creation of the 3D objects.");
    }
    lockButton = AddStateButton(kPartLock, 1180, 1181, "2D and 3D Lock",
                                "Prevents selecting or editing\rof the locked object or track.");
    twirl = AddStateButton(kPartTwirl, 20496, 20495, nullptr, nullptr);
    twirl->SetButtonKind(5);
    // Pressed means open, so a new row starts out showing its children.
    twirl->Press();
    if (kind == kObjectListRow) {
        editorSoloButton = AddTriButton(
            kPartEditorSolo, 20492, 20493, 20494, "2D Editor Solo and Ghosting",
            "Solo makes all objects invisible except\rfor the ones with Solo enabled.  More\rthan one layer can be "
            "soloed at a time.\r\rGhosting makes all objects\rpartially transparent except\rfor the ones with Ghost "
            "enabled.\r\rThis setting only affects soloing in the\rObject Drawing panel. It does not affect\rthe "
            "creation of the 3D objects.");
        editorVisibleButton = AddStateButton(kPartEditorVisible, 20490, 20491, "Drawing Window Visibility",
                                             "Only affects the visibility in the Object\rDrawing panel.\r\rUsed to clean "
                                             "up the drawing window\rwithout affecting the 3D scene.");
        editorVisibleButton->Press();
        selectChildrenButton = AddStateButton(kPartSelectChildren, 20805, 20805, "Select All Children", nullptr);
        selectChildrenButton->SetDisabledPicture(20806);
        selectChildrenButton->SetButtonKind(1);
        // Stays hidden until UpdateLinkButtons finds that the node has children; the link button
        // below waits in the same way for a node that can be linked.
        selectChildrenButton->Hide();
        linkButton = AddStateButton(kPartLink, 20829, 20830, nullptr, nullptr);
        linkButton->SetButtonKind(1);
        linkButton->Hide();
    }
}

// Returns whether the children are linked, while outApplies says whether linking means anything
// for this node. The state lives in two places: a node flag for an object with fragments, tested
// first, and the text block's IsLinked for text. There only the value 2 means unlinked, so 0 and 1
// both read as linked.
bool DravLayer::LinkState(bool& outApplies) const {
    outApplies = false;
    const DAGNode* member = GetMember();
    if (member == nullptr) return false;
    const auto* object = dynamic_cast<const Object*>(member);
    if (object != nullptr && object->HasStateFlags(Object::kStateHasFragments)) {
        outApplies = true;
        return member->HasFlags(DAGNode::kFlagLinkChildren);
    }
    if (!IsTextObjectMember(member)) return false;
    const TextBlock* block = TextBlock::GetTextBlockOfObject(member);
    outApplies = block != nullptr;
    return block != nullptr && block->IsLinked != 2;
}

void DravLayer::UpdateLinkButtons() {
    const DAGNode* member = GetMember();
    // Needs both buttons, which only object-list rows have, so the call does nothing for the other
    // kinds.
    if (linkButton == nullptr || selectChildrenButton == nullptr || member == nullptr) return;
    bool applies = false;
    const bool linked = LinkState(applies);
    if (applies) {
        const auto* object = dynamic_cast<const Object*>(member);
        const bool fragments = object != nullptr && object->HasStateFlags(Object::kStateHasFragments);
        linkButton->SetToolTip(fragments ? "Link/Unlink Fragments" : "Link/Unlink Text Characters", false);
        SetPressed(linkButton, linked);
        linkButton->Show();
    } else {
        linkButton->Hide();
    }
    if (member->CountChildren(false) > 0)
        selectChildrenButton->Show();
    else
        selectChildrenButton->Hide();
    // While a group is linked its children are not picked separately, so the button stays in view
    // but cannot be pressed.
    if (applies && linked)
        selectChildrenButton->Disable();
    else
        selectChildrenButton->Enable();
}

// Writes to the same place LinkState reads from: the flag for an object with fragments, otherwise
// IsLinked with 2 for unlinked and 1 for linked. A node to which linking does not apply is left
// alone.
void DravLayer::ToggleLink() {
    DAGNode* member = GetMember();
    bool applies = false;
    const bool linked = LinkState(applies);
    if (member == nullptr || !applies) return;
    const auto* object = dynamic_cast<const Object*>(member);
    if (object != nullptr && object->HasStateFlags(Object::kStateHasFragments))
        member->SetFlags(DAGNode::kFlagLinkChildren, !linked);
    else if (TextBlock* block = TextBlock::GetTextBlockOfObject(member))
        block->IsLinked = linked ? 2 : 1;
    UpdateLinkButtons();
    // `linked` still holds the state from before the change, so this leaves when the link has just
    // been undone; only a new link affects the selection.
    if (linked) return;
    // Now linked: a selected child stands for its whole group.
    if (SceneX* scene = Scene()) scene->PromoteLinkedSelection();
    if (DravObjectManager* objects = list != nullptr ? list->ObjectManager() : nullptr) objects->SelectionChanged(false);
}

// Takes away the visibility and solo switches but leaves lock and twirl in place. Clearing
// `draggable` works both ways: the row can neither be dragged nor take a drop, since the drag
// handlers test the flag on source and target.
void DravLayer::DisableStateButtons() {
    for (qvControl* button : std::initializer_list<qvControl*>{visibleButton, editorVisibleButton, editorSoloButton,
                                                               kind == kTimelineRow ? soloButton : nullptr}) {
        if (button == nullptr) continue;
        button->Disable();
        button->SetToolTip("", false);
        button->Hide();
    }
    draggable = false;
}

// trackRow changes several paths: Rename goes through the track, SyncTrackElements counts a new
// track from this row, and OnDragOver lets a dragged track land beside it and other rows go into
// it.
void DravLayer::SetTrackFlags(bool isTrackRow, bool isObjectOrWarpTrack, bool isObjectTrack) {
    trackRow = isTrackRow;
    objectOrWarpTrackRow = isObjectOrWarpTrack;
    objectTrackRow = isObjectTrack;
}

// A warp track's row is set in by one more twirl width, which shows at the next SetFrame. Its solo
// button is disabled and has the same picture for all three states, and RefreshFromMember and
// HandleEvent leave that state alone.
void DravLayer::SetWarpTrack(bool on) {
    warpTrackRow = on;
    if (soloButton == nullptr) return;
    if (on) {
        soloButton->Disable();
        soloButton->SetNormalPicture(1201);
        soloButton->SetStateOnePicture(1201);
        soloButton->SetStateTwoPicture(1201);
    } else {
        soloButton->Enable();
    }
}

void DravLayer::SuppressTwirl(bool on) {
    twirlSuppressed = on;
    UpdateTwirl();
}

// Object-list rows have visibility and lock on the left, timeline rows also solo between them. The
// twirl is not counted here, because its place depends on the depth.
int32_t DravLayer::LeftButtonCount() const { return kind == kObjectListRow ? 2 : (kind == kTimelineRow ? 3 : 0); }

// Two editor switches are counted for each object-list row, plus link and select-children where
// they apply. A node with children that cannot be linked gives 3, so its name area ends 60 pixels
// before the right edge.
int32_t DravLayer::RightButtonCount() const {
    if (kind != kObjectListRow) return 0;
    const DAGNode* member = GetMember();
    const auto* object = dynamic_cast<const Object*>(member);
    const bool linkable =
        member != nullptr && (IsTextObjectMember(member) || (object != nullptr && object->HasStateFlags(Object::kStateHasFragments)));
    const bool selectShown = member != nullptr && member->CountChildren(false) > 0;
    return 2 + (linkable ? 1 : 0) + (selectShown ? 1 : 0);
}

// The twirl takes the last indent step before the name. An object-list row at depth 1 has its
// twirl at x = 40 and its name area from 40 + kTwirlWidth + 1; a warp row adds one more step. Draw
// takes the final 1 off again to fill from the border on.
int32_t DravLayer::NameAreaLeft() const {
    const int32_t w = warpTrackRow ? 1 : 0;
    return LeftButtonCount() * kButtonWidth + kTwirlWidth * (depth + w) + 1;
}

// Places the buttons and the rename field as well as the row. SetRenderItem and OnDoubleClick call
// it with the unchanged frame just for that.
void DravLayer::SetFrame(const qvRect& rect) {
    qvDragCtl::SetFrame(rect);
    const int32_t width = rect.GetWidth();
    const int32_t w = warpTrackRow ? 1 : 0;
    if (visibleButton != nullptr) visibleButton->SetFrame(Box(0, 0, kButtonWidth, kRowHeight));
    if (soloButton != nullptr) soloButton->SetFrame(Box(20, 0, kButtonWidth, kRowHeight));
    // The lock closes up to x = 20 in object-list rows, which have no solo button between it and
    // the visibility switch.
    if (lockButton != nullptr) lockButton->SetFrame(Box(kind == kObjectListRow ? 20 : 40, 0, kButtonWidth, kRowHeight));
    if (twirl != nullptr)
        twirl->SetFrame(Box(LeftButtonCount() * kButtonWidth + kTwirlWidth * (depth - 1 + w), 0, kTwirlWidth, kRowHeight));
    if (editorSoloButton != nullptr) editorSoloButton->SetFrame(Box(width - 20, 0, kButtonWidth, kRowHeight));
    if (editorVisibleButton != nullptr) editorVisibleButton->SetFrame(Box(width - 40, 0, kButtonWidth, kRowHeight));
    if (selectChildrenButton != nullptr) selectChildrenButton->SetFrame(Box(width - 60, 0, kButtonWidth, kRowHeight));
    if (linkButton != nullptr) linkButton->SetFrame(Box(width - 80, 0, kButtonWidth, kRowHeight));
    if (kind == kRenderRow) {
        for (size_t i = 0; i < statusButtons.size(); ++i) {
            statusButtons[i]->SetFrame(Box(0, 0, kTwirlWidth, kRowHeight));
            // The status icons lie on top of each other at the left edge, so exactly one may be
            // shown. A new render status appears only when SetFrame runs again.
            if (int32_t(i) == ShownStatusIcon()) statusButtons[i]->Show();
            else statusButtons[i]->Hide();
        }
        for (auto& button : buttons) {
            // Holds for a bare part number as well as for an id from AssignIds, so the layout
            // works before and after the ids are given out.
            const int32_t part = button->GetId() % 16;
            if (part == kPartRenderOptions) button->SetFrame(Box(width - 20, 0, kButtonWidth, kRowHeight));
            if (part == kPartTextBatch) button->SetFrame(Box(width - 40, 0, kButtonWidth, kRowHeight));
        }
    }
    // The field covers the area where Draw puts the name: from the end of the indent to the first
    // button on the right.
    if (renameField != nullptr) {
        const int32_t left = NameAreaLeft();
        renameField->SetFrame(qvRect(left, 0, width - RightButtonCount() * kButtonWidth, kRowHeight));
    }
}

// Keeps the node's name reference instead of a pointer. Null clears the reference and returns
// before the link buttons are looked at.
void DravLayer::SetMember(DAGNode* newNode) {
    if (newNode == nullptr) {
        node = NameRef();
        return;
    }
    node = newNode->GetNameRef();
    UpdateLinkButtons();
}

// Looks the reference up at each call, and the result can be null, so callers test it. The cast
// relies on SetMember being given nothing but a DAGNode.
DAGNode* DravLayer::GetMember() const { return static_cast<DAGNode*>(node.Value()); }

// Takes over the item. Laying out again at the same frame is what brings up the icon for its
// status.
void DravLayer::SetRenderItem(std::unique_ptr<RenderItemUnit> item) {
    renderItem = std::move(item);
    SetFrame(frame);
}

// With withScene false only the row's own state changes. Otherwise the scene is asked first, so
// that a node already selected is not added a second time and ToggleSelection is called only where
// it will take the node out.
void DravLayer::SetSelected(bool state, bool withScene) {
    DAGNode* member = GetMember();
    SceneX* scene = Scene();
    if (withScene && member != nullptr && scene != nullptr) {
        const bool inScene = scene->IsInSelection(member);
        if (state && !inScene) scene->AddToSelection(member, false, false, false);
        if (!state && inScene) scene->ToggleSelection(member, false);
    }
    selected = state;
    // A row that is selected itself is not partly selected (its children's state no longer counts).
    if (state) partlySelected = false;
    // The render item carries its own copy of the selection, which has to follow the row.
    if (renderItem != nullptr) renderItem->selected = state;
}

bool DravLayer::IsSelected() const {
    if (kind != kTimelineRow) return selected;
    // A timeline-strip row is selected with its track and the track's node.
    SceneX* scene = Scene();
    DAGNode* member = GetMember();
    if (scene == nullptr || member == nullptr) return false;
    // The track is found by name: a node called Cube belongs to the track Cube_AnimTrack. Without
    // such a track the row counts as unselected, even if its node is in the scene's selection.
    AnimTrack* track = scene->FindAnimTrack((std::string(member->GetName()) + "_AnimTrack").c_str());
    return track != nullptr && track->IsSelected() && scene->IsInSelection(member);
}

bool DravLayer::IsSelectedInTree() const {
    if (IsSelected()) return true;
    return std::any_of(children.begin(), children.end(), [](const auto& c) { return c->IsSelectedInTree(); });
}

// A row whose twirl is never shown stays closed whatever its node's open flag says: nobody
// could close it again, and the timeline's column keeps one row beside each track's lane.
bool DravLayer::IsExpanded() const { return !twirlSuppressed && (twirl == nullptr || twirl->IsPressed()); }

// The node's flag stores the state beyond the life of the row, since RefreshFromMember presses the
// twirl from it. HandleEvent and OnKeyDown toggle the twirl first and then pass its new state in
// here.
void DravLayer::SetExpanded(bool state) {
    if (twirl != nullptr) {
        if (state) twirl->Press();
        else twirl->Release();
    }
    ApplyNodeFlag(DAGNode::kFlagOpenHierarchy, state);
}

void DravLayer::ApplyNodeFlag(uint32_t mask, bool on) {
    if (DAGNode* member = GetMember()) member->SetFlags(mask, on);
}


// Sets button and flag only. A click on the switch also rebuilds the node's track, which
// HandleEvent does through RebuildTrackAfterVisibility; other callers have to see to that
// themselves.
void DravLayer::SetVisible(bool on) {
    SetPressed(visibleButton, on);
    ApplyNodeFlag(DAGNode::kFlagVisible, on);
}

// Locking also drops the track's selection, and unlocking does not bring it back.
void DravLayer::SetLocked(bool on) {
    SetPressed(lockButton, on);
    ApplyNodeFlag(DAGNode::kFlagLocked, on);
    if (on) DeselectLockedTrack();
}

// A locked track can be neither selected nor edited: locking its timeline row lets go of
// the track and of its segments.
void DravLayer::DeselectLockedTrack() {
    DravTrackManager* tracks = list != nullptr ? list->TrackManager() : nullptr;
    // Only timeline rows that stand for a track go further; for other rows a lock is no more than
    // the button and the node's flag.
    if (kind != kTimelineRow || !trackRow || tracks == nullptr || GetMember() == nullptr) return;
    DravTrackControl* row = tracks->FindTrackControlOfObject(GetMember(), nullptr);
    if (row == nullptr || row->GetTrack() == nullptr) return;
    row->GetTrack()->SetSelected(false);
    for (int32_t i = 0; i < row->GetSegmentCount(); ++i) {
        row->GetSegment(i)->SetPrimary(false);
        row->GetSegment(i)->SetSegmentSelected(false);
    }
    row->RequestRedraw();
}

// A node shown or hidden: the selection's users hear of a selected node that went out of
// sight, and the node's track is rebuilt, which places its objects at the current frame
// again (a hidden track is not evaluated while the time marker moves).
void DravLayer::RebuildTrackAfterVisibility(DAGNode* member, bool hiddenWhileSelected) {
    DravTrackManager* tracks = list != nullptr ? list->TrackManager() : nullptr;
    DravObjectManager* objects = list != nullptr ? list->ObjectManager() : nullptr;
    if (hiddenWhileSelected && objects != nullptr) objects->SelectionChanged(false);
    if (tracks == nullptr || member == nullptr) return;
    // A timeline row finds its track by the name it shows, other rows by the node that the track
    // animates.
    DravTrackControl* row = kind == kTimelineRow ? tracks->FindRowByTrackName(DisplayName().c_str())
                                                 : tracks->FindTrackControlOfObject(member, nullptr);
    if (row != nullptr && row->GetTrack() != nullptr) tracks->RebuildTracks(row->GetTrack());
}

// Ghost wins if both are set: the button goes to state 2, the solo flag is cleared and the ghost
// flag is set. At most one of the two flags is therefore on afterwards.
void DravLayer::SetSolo(bool solo, bool ghost) {
    if (soloButton != nullptr) soloButton->SetState(ghost ? 2 : (solo ? 1 : 0));
    ApplyNodeFlag(DAGNode::kFlagSolo, solo && !ghost);
    ApplyNodeFlag(DAGNode::kFlagSoloGhost, ghost);
}

void DravLayer::SetEditorVisible(bool on) {
    SetPressed(editorVisibleButton, on);
    ApplyNodeFlag(DAGNode::kFlagEditorVisible, on);
}

// Uses the same states as SetSolo, with ghost again winning, but writes the editor flags, which
// are separate from the track's solo flags.
void DravLayer::SetEditorSolo(bool solo, bool ghost) {
    if (editorSoloButton != nullptr) editorSoloButton->SetState(ghost ? 2 : (solo ? 1 : 0));
    ApplyNodeFlag(DAGNode::kFlagEditorSolo, solo && !ghost);
    ApplyNodeFlag(DAGNode::kFlagEditorSoloGhost, ghost);
}

bool DravLayer::IsLockedDown() const { return lockButton != nullptr && lockButton->IsPressed(); }

// A row without a visibility switch counts as visible, while IsLockedDown counts a row without a
// lock as unlocked. Render rows have neither, so Draw does not grey them.
bool DravLayer::IsVisibleDown() const { return visibleButton == nullptr || visibleButton->IsPressed(); }

// Copies through the setters so that the node's flags change along with the button, and a copied
// lock also lets go of the track. A button missing in the source reads as visible for the two
// visibility parts and as off for the others.
void DravLayer::CopyButtonState(int32_t part, const DravLayer& source) {
    auto tri = [](const qvTriPictureButton* b) { return b != nullptr ? b->GetState() : 0; };
    switch (part) {
    case kPartVisible: SetVisible(source.visibleButton == nullptr || source.visibleButton->IsPressed()); break;
    case kPartLock: SetLocked(source.IsLockedDown()); break;
    case kPartSolo: SetSolo(tri(source.soloButton) == 1, tri(source.soloButton) == 2); break;
    case kPartEditorVisible:
        SetEditorVisible(source.editorVisibleButton == nullptr || source.editorVisibleButton->IsPressed());
        break;
    case kPartEditorSolo: SetEditorSolo(tri(source.editorSoloButton) == 1, tri(source.editorSoloButton) == 2); break;
    default: break;
    }
}

// The node itself is tested first, then its parents up to the root, so a lock on a group holds for
// what lies under it.
static bool LockedInTree(const DAGNode* member) {
    for (const DAGNode* n = member; n != nullptr; n = n->GetParent()) {
        if (n->HasFlags(DAGNode::kFlagLocked)) return true;
    }
    return false;
}

// Carries the node's flags to the buttons for this row and its subtree. Nothing is written to the
// node's flags here, but a locked node is taken out of the scene's selection.
void DravLayer::RefreshFromMember() {
    DAGNode* member = GetMember();
    if (member == nullptr) return;
    UpdateTwirl();
    SetPressed(twirl, member->HasFlags(DAGNode::kFlagOpenHierarchy));
    UpdateLinkButtons();
    SetPressed(visibleButton, member->HasFlags(DAGNode::kFlagVisible));
    SetPressed(lockButton, member->HasFlags(DAGNode::kFlagLocked));
    SetPressed(editorVisibleButton, member->HasFlags(DAGNode::kFlagEditorVisible));
    // Gives the button state 0, 1 or 2 as the setters use it. Solo is tested first, which matters
    // only for a node that carries both flags.
    auto triState = [&](uint32_t solo, uint32_t ghost) {
        return member->HasFlags(solo) ? 1 : (member->HasFlags(ghost) ? 2 : 0);
    };
    if (soloButton != nullptr && !warpTrackRow)
        soloButton->SetState(triState(DAGNode::kFlagSolo, DAGNode::kFlagSoloGhost));
    if (editorSoloButton != nullptr)
        editorSoloButton->SetState(triState(DAGNode::kFlagEditorSolo, DAGNode::kFlagEditorSoloGhost));
    SceneX* scene = Scene();
    // Must come before `selected` is read below, or a node locked itself or through a parent would
    // still show as selected.
    if (scene != nullptr && scene->IsInSelection(member) && LockedInTree(member)) scene->ToggleSelection(member, false);
    selected = scene != nullptr && scene->IsInSelection(member);
    // The children go first because the partly selected state is worked out from theirs.
    for (auto& child : children) child->RefreshFromMember();
    partlySelected = !IsSelected() &&
                     std::any_of(children.begin(), children.end(), [](const auto& c) { return c->IsSelectedInTree(); });
}

// Rows other than render rows show the node's name, or nothing without a node. A render row adds
// the output file in brackets and then the variable index, unless it is -1: an index of 3 appends
// "(3)" after four spaces.
std::string DravLayer::DisplayName() const {
    if (kind != kRenderRow) {
        const DAGNode* member = GetMember();
        return member != nullptr ? member->GetName() : "";
    }
    std::string name = renderName;
    if (renderItem == nullptr) return name;
    const RenderItemUnit& item = *renderItem;
    // Both kinds of slash are accepted, so "out/intro" and "out\intro" both give "intro". A path
    // without one is used whole.
    const size_t slash = item.outputPath.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? item.outputPath : item.outputPath.substr(slash + 1);
    name += "    [" + file + RenderItemUnit::OutputName(item.outputType, 0) + "]";
    if (item.variableIndex != -1) name += "    (" + std::to_string(item.variableIndex) + ")";
    return name;
}

void DravLayer::Rename(const char* text) {
    if (kind == kRenderRow) {
        SetRenderName(text);
        return;
    }
    DAGNode* member = GetMember();
    SceneX* scene = Scene();
    if (member == nullptr || scene == nullptr || text == nullptr || std::strcmp(text, member->GetName()) == 0) return;
    char name[SceneMember::kNameSize] = {};
    // Longer names are cut at kMaxNameLength. The buffer starts zeroed, which keeps a cut name
    // terminated as long as that limit is below kNameSize.
    std::strncpy(name, text, SceneMember::kMaxNameLength);
    DropInternalPrefix(name);
    // Tested again because dropping the prefix can lead back to the present name. FindMember would
    // then find this very node, and the name would be made unique for no reason.
    if (std::strcmp(name, member->GetName()) == 0) return;
    if (scene->FindMember(name) != nullptr) scene->MakeUniqueName(name);
    // Built from the old name, so it has to be read before the node is renamed. With a track, the
    // track renames itself together with its target; otherwise only the node changes.
    const std::string trackName = std::string(member->GetName()) + "_AnimTrack";
    AnimTrack* track = trackRow ? scene->FindAnimTrack(trackName.c_str()) : nullptr;
    if (track != nullptr) track->RenameWithTarget(name);
    else scene->RenameMember(member, name);
    NotifyList(0);
}

void DravLayer::CommitRename() {
    if (renameField == nullptr || renameField->IsHidden()) return;
    const std::string text = renameField->GetText();
    // Hidden before Rename runs, because Rename notifies the list: a CommitRename set off by that
    // notice finds the field hidden and returns. The text has already been copied out.
    renameField->Hide();
    Rename(text.c_str());
}

// `index` names the child to insert after, not the new place: with three children, 0 puts the row
// second and 9 puts it last. A negative index appends. With `reparent` the nodes change too, not
// just the rows.
void DravLayer::AddChild(std::unique_ptr<DravLayer> row, int32_t index, bool reparent) {
    DAGNode* own = GetMember();
    if (reparent && own != nullptr && row->GetMember() != nullptr) row->GetMember()->SetParent(own->GetNameRef());
    row->SetParentWindow(GetParent());
    if (index < 0 || children.empty()) {
        children.push_back(std::move(row));
    } else {
        const int32_t after = std::min(index, ChildCount() - 1);
        children.insert(children.begin() + after + 1, std::move(row));
        if (reparent && own != nullptr) {
            // Gives the children's nodes their parent again one by one in row order, not only the
            // new one.
            for (auto& child : children) {
                if (DAGNode* n = child->GetMember()) n->SetParent(own->GetNameRef());
            }
        }
    }
    UpdateTwirl();
}

// Here the position is the place the row will have, unlike AddChild: 0 puts it first, and with
// three children 9 is brought down to 3, the end. The nodes keep their parents.
void DravLayer::InsertChild(std::unique_ptr<DravLayer> row, int32_t position) {
    row->SetParentWindow(GetParent());
    const int32_t at = std::clamp(position, 0, ChildCount());
    children.insert(children.begin() + at, std::move(row));
    UpdateTwirl();
}

// Searches depth first and hands the row over to the caller, who then owns it with its whole
// subtree. Null means it was not found; the row this is called on is not itself a candidate. The
// twirl is updated on the direct parent, which may have lost its last child.
std::unique_ptr<DravLayer> DravLayer::RemoveFromTree(DravLayer* row) {
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i].get() == row) {
            std::unique_ptr<DravLayer> out = std::move(children[i]);
            children.erase(children.begin() + long(i));
            UpdateTwirl();
            return out;
        }
        if (auto found = children[i]->RemoveFromTree(row)) return found;
    }
    return nullptr;
}

DravLayer* DravLayer::ChildAt(int32_t i) const { return i >= 0 && i < ChildCount() ? children[size_t(i)].get() : nullptr; }

int32_t DravLayer::IndexOfChild(const DravLayer* row) const {
    for (int32_t i = 0; i < ChildCount(); ++i) {
        if (children[size_t(i)].get() == row) return i;
    }
    return -1;
}

// Returns null when the row is not below this one, which includes asking for this row itself.
DravLayer* DravLayer::FindParentOf(const DravLayer* row) {
    for (auto& child : children) {
        if (child.get() == row) return this;
        if (DravLayer* found = child->FindParentOf(row)) return found;
    }
    return nullptr;
}

// A row is not its own descendant, so callers that want to include it compare the pointers as
// well.
bool DravLayer::HasDescendant(const DravLayer* row) const {
    return std::any_of(children.begin(), children.end(),
                       [row](const auto& c) { return c.get() == row || c->HasDescendant(row); });
}

// `y` runs on through the tree: an open row with two leaf children moves it down by three row
// heights, a closed one by one. The calls go in display order, since the rows after this one start
// where `y` ends up.
void DravLayer::LayOut(int32_t x, int32_t& y, int32_t width, int32_t newDepth, bool hidden) {
    if (hidden) {
        // Rows under a closed one are moved far out of view and take no height. Their depth is not
        // updated, but it is set again when they are next laid out as shown.
        SetFrame(qvRect(-100000, -100000, -99990, -99990));
        for (auto& child : children) child->LayOut(x, y, width, newDepth + 1, true);
        return;
    }
    // Set before SetFrame, which uses it to place the twirl and the rename field.
    depth = newDepth + 1;
    SetFrame(qvRect(x, y, x + width, y + kRowHeight));
    y += kRowHeight;
    Show();
    UpdateTwirl();
    const bool open = IsExpanded();
    for (auto& child : children) child->LayOut(x, y, width, depth, !open);
}

// Gives the row a block of 16 ids, the row itself having the first. The counter must start at a
// multiple of 16, since the part is read back as id modulo 16: with the counter at 32, part 3 gets
// 35, and 35 % 16 is 3 again. The next row starts at 48.
void DravLayer::AssignIds(int32_t& counter) {
    SetControlId(counter);
    if (renameField != nullptr) renameField->SetControlId(counter + kPartRename);
    for (auto& button : buttons) {
        const int32_t part = button->GetId() % 16;
        button->SetControlId(counter + part);
    }
    counter += 16;
    for (auto& child : children) child->AssignIds(counter);
}

void DravLayer::UpdateTwirl() {
    if (twirl == nullptr) return;
    const DAGNode* member = GetMember();
    // The kind is tested before the cast to Object. A node of type kTypeC hides its twirl even
    // when it has children.
    const bool cluster = member != nullptr && member->GetKind() == kKindObject &&
                         static_cast<const Object*>(member)->ObjectType() == Object::kTypeC;
    if (twirlSuppressed || children.empty() || cluster) twirl->Hide();
    else twirl->Show();
}

// Lists the row and then its subtree, parents before children, closed branches included.
// CollectShown uses the same order but stops at a closed row.
void DravLayer::CollectFlat(std::vector<DravLayer*>& out) {
    out.push_back(this);
    for (auto& child : children) child->CollectFlat(out);
}

// Brings the timeline in line with the rows, walked from top to bottom. Both counters are shared
// by the whole walk: a track row moves to the next track and resets the element to 0, so the first
// row under it is element 1. Starting trackIndex at -1 gives the first track row index 0.
void DravLayer::SyncTrackElements(int32_t& trackIndex, int32_t& elementIndex) {
    ++elementIndex;
    DravTrackManager* tracks = list != nullptr ? list->TrackManager() : nullptr;
    DAGNode* member = GetMember();
    if (trackRow) {
        ++trackIndex;
        elementIndex = 0;
    } else if (tracks != nullptr && member != nullptr && tracks->GetTrack(trackIndex) != nullptr) {
        AnimTrack* track = tracks->GetTrack(trackIndex);
        const double frameNow = tracks->GetCurrentFrame();
        // Collected anew for each row, because the calls made for the rows before it may have
        // moved elements.
        const std::vector<SceneMember*> elements = track->CollectAssociatedObjects(frameNow, false);
        const auto found = std::find(elements.begin(), elements.end(), member);
        const int32_t c = found == elements.end() ? -1 : int32_t(found - elements.begin());
        if (c < 0) {
            // The node comes from another track, with its subtree.
            SceneMember* anchor = elementIndex - 1 >= 0 && elementIndex - 1 < int32_t(elements.size())
                                      ? elements[size_t(elementIndex - 1)]
                                      : nullptr;
            std::vector<DravLayer*> subtree;
            CollectFlat(subtree);
            std::vector<SceneMember*> nodes;
            for (DravLayer* row : subtree) {
                if (row->GetMember() != nullptr) nodes.push_back(row->GetMember());
            }
            // Read before the nodes are detached and set again afterwards, so that the node keeps
            // its parent whatever the detaching does to it.
            DAGNode* parentNode = member->GetParent();
            tracks->DetachObjectsFromTracks(nodes);
            if (parentNode != nullptr) member->SetParent(parentNode->GetNameRef());
            tracks->PutObjectsOnTrack(trackIndex, nodes, anchor, true, true);
        } else if (c != elementIndex) {
            // The node is on the right track but at another place: with c = 4 and elementIndex = 2
            // it moves from 4 to 2.
            tracks->MoveTrackElement(trackIndex, c, elementIndex);
        }
        // `list` needs no test here, as `tracks` was obtained from it and is not null.
        if (DravLayer* parentRow = list->ParentRowOf(this); parentRow != nullptr && parentRow->GetMember() != nullptr)
            track->SetElementParentFor(member, parentRow->GetMember(), frameNow);
    }
    for (auto& child : children) child->SyncTrackElements(trackIndex, elementIndex);
}

// Marks this row and its subtree as replaced. Handlers still running in one of them see it after a
// notice and stop working on the row.
void DravLayer::MarkLetGo() {
    letGo = true;
    for (auto& child : children) child->MarkLetGo();
}

void DravLayer::CollectShown(std::vector<DravLayer*>& out) {
    out.push_back(this);
    if (!IsExpanded()) return;
    for (auto& child : children) child->CollectShown(out);
}

// Uses up a counter value only for entries that can be picked, in the order of the rows. A
// top-level row with two leaf children becomes a sub-menu and takes none itself, while its
// children take two. Code that turns an id back into a row has to skip the same rows.
void DravLayer::AddToParentMenu(qvMenu& menu, int32_t level, int32_t& counter) {
    const DAGNode* member = GetMember();
    const char* name = member != nullptr ? member->GetName() : "";
    // Comes before the top-level test, so a top-level row without children is an ordinary entry
    // with an id and not an empty sub-menu.
    if (children.empty()) {
        menu.AddItem(IndentName(name, level).c_str(), counter++);
        return;
    }
    const DAGNode* parentNode = member != nullptr ? member->GetParent() : nullptr;
    const bool topLevel = parentNode != nullptr && parentNode->GetParent() == nullptr;
    if (topLevel) {
        // The menu owns the sub-menu, which lists the track's nodes.
        auto* sub = new qvMenu(qvRect(-100, -100, 43, -82), menu.GetParent(), -1);
        for (auto& child : children) child->AddToParentMenu(*sub, level, counter);
        menu.AddSubMenu(name, sub);
        return;
    }
    // A text object that has children is left out and takes no id, but its children are still
    // listed one level deeper.
    if (!IsTextObjectMember(member)) menu.AddItem(IndentName(name, level).c_str(), counter++);
    for (auto& child : children) child->AddToParentMenu(menu, level + 1, counter);
}

void DravLayer::NotifyList(int32_t value) { NotifyParent(value, qvEvent::kOther); }

// Selection by a click on the row, by the modifier keys held.
bool DravLayer::ClickRow(const qvEvent& event) {
    // The result tells the caller whether this row still stands: false means it was destroyed or
    // replaced during the notice below, and the caller has to leave at once. With Shift the range
    // runs from the first selected visible row to this one.
    if (event.shift && list != nullptr) {
        DravLayer* anchor = list->FirstSelectedVisibleRow();
        if (anchor == nullptr) {
            selected = true;
            std::vector<DravLayer*> tree;
            CollectFlat(tree);
            for (DravLayer* row : tree) row->SetSelected(true, true);
            return true;
        }
        const int32_t a = list->VisibleIndexOf(anchor);
        const int32_t b = list->VisibleIndexOf(this);
        list->DeselectAllRows();
        // Works in both directions: with the anchor at 5 and this row at 2 it covers 2 to 5. Each
        // row brings its subtree, so children hidden under a closed row are selected as well.
        for (int32_t i = std::min(a, b); i <= std::max(a, b); ++i) {
            DravLayer* row = list->VisibleRowAt(i);
            if (row == nullptr) continue;
            std::vector<DravLayer*> tree;
            row->CollectFlat(tree);
            for (DravLayer* r : tree) r->SetSelected(true, true);
        }
        return true;
    }
    if (event.control) {
        // The whole subtree takes the opposite of this row's own state. A child that was already
        // selected under an unselected row therefore stays selected instead of being flipped.
        const bool state = !selected;
        std::vector<DravLayer*> tree;
        CollectFlat(tree);
        for (DravLayer* row : tree) row->SetSelected(state, true);
        return true;
    }
    // The list hears of the click first and may make its rows again (a refresh the click
    // sets off), this one with them: the row that now shows the node takes the click.
    const qvWindowRef self(this);
    NotifyList(-100);
    if (!self) return false;
    // The object still exists here but the list has put another row in its place, so the click is
    // handed to the row that now shows the node.
    if (letGo) {
        DravLayer* again = list != nullptr && GetMember() != nullptr ? list->FindRowOfMember(GetMember()) : nullptr;
        if (again != nullptr && again != this) {
            if (event.alt) again->SelectAcrossTopLevelRow();
            else again->TakeOverClick();
        }
        return false;
    }
    if (event.alt) SelectAcrossTopLevelRow();
    else SelectWithDescendants();
    return true;
}

// Alt: everything under the top-level row that holds this one (that row itself left out),
// this row's node first in the scene's selection.
void DravLayer::SelectAcrossTopLevelRow() {
    DravLayer* top = this;
    for (int32_t i = 0; list != nullptr && i < list->RowCount(); ++i)
        if (DravLayer* row = list->RowAt(i); row != nullptr && (row == this || row->HasDescendant(this))) top = row;
    std::vector<DravLayer*> tree;
    top->CollectFlat(tree);
    for (DravLayer* row : tree)
        if (row != top) row->SetSelected(true, true);
    // Comes after the loop so that none of its additions to the selection can follow this call.
    if (SceneX* scene = Scene(); scene != nullptr && GetMember() != nullptr) scene->MakePrimarySelection(GetMember());
}

// Only adds to the selection. It does not let go of anything selected before.
void DravLayer::SelectWithDescendants() {
    selected = true;
    std::vector<DravLayer*> tree;
    CollectFlat(tree);
    for (DravLayer* row : tree) row->SetSelected(true, true);
}

// A plain click handed on by the row this one replaced: selected as that row would have
// been; its release went to the row that is gone (or comes here as a pressed row's), so the
// timeline shows the tracks of the selection now.
void DravLayer::TakeOverClick() {
    const qvWindowRef self(this);
    SelectWithDescendants();
    NotifyList(0);
    if (!self || letGo) return;
    // Marks the click as done, so that a release arriving here does not go through ClickRow a
    // second time.
    rowPressed = true;
    if (list != nullptr && list->TrackManager() != nullptr) list->TrackManager()->SelectRowsOfSelectedObjects();
}

bool DravLayer::OnMouseDown(qvEvent& event) {
    // Made first and therefore destroyed last, this scope object covers the whole handler on each
    // way out, including the early returns.
    const DravLayerList::RowEventScope handling(list);
    rowPressed = rowMoved = dropInto = false;
    qvDragCtl::OnMouseDown(event);
    // A press on the indent or the button area is only reported to the list; the selection stays
    // as it is.
    if (InButtonArea(event.position.x)) {
        NotifyList(-100);
        return true;
    }
    pressPoint = event.position;
    // A press on a selected row leaves the selection alone, so that several selected rows can be
    // dragged together. If the pointer does not move, OnMouseUp carries out the click, because
    // rowPressed is still false.
    if (IsSelected()) return true;
    const qvWindowRef self(this);
    if (kind == kTimelineRow) {
        SelectThroughTimelineRow(event);
        if (!self || letGo) return true;
    } else if (!ClickRow(event)) {
        return true;
    }
    NotifyList(0);
    if (!self || letGo) return true;
    rowPressed = true;
    return true;
}

// A press on a timeline-strip row selects its track through the timeline (the other tracks
// let go unless Shift is down) with the track's node, and lets go of every segment.
void DravLayer::SelectThroughTimelineRow(const qvEvent& event) {
    DravTrackManager* tracks = list != nullptr ? list->TrackManager() : nullptr;
    DravObjectManager* objects = list != nullptr ? list->ObjectManager() : nullptr;
    DAGNode* member = GetMember();
    SceneX* scene = Scene();
    if (member == nullptr || scene == nullptr) return;
    // Without a timeline control for the node, the track is looked up by name further down and
    // selected directly; no segments are touched in that case.
    DravTrackControl* row = tracks != nullptr ? tracks->FindTrackControlOfObject(member, nullptr) : nullptr;
    if (row != nullptr) {
        tracks->SelectTrackRow(row, event.shift, true);
        tracks->SelectAllSegments(-1, false);
    } else if (AnimTrack* track = scene->FindAnimTrack((std::string(member->GetName()) + "_AnimTrack").c_str())) {
        track->SetSelected(true);
    }
    // Cleared before the node is added, so without Shift the node ends up alone in the selection.
    if (!event.shift) scene->ClearSelection(false);
    scene->AddToSelection(member, false, false, false);
    if (event.alt && tracks != nullptr) tracks->SelectObjectsOfSelectedRows(nullptr);
    if (objects != nullptr) objects->SelectionChanged(false);
}

bool DravLayer::OnMouseMove(qvEvent& event) {
    if (!IsMouseDown()) return true;
    // Track rows do not start a drag while the timeline is in its set mode.
    if (trackRow && list != nullptr && list->TrackManager() != nullptr && list->TrackManager()->IsSetMode()) return true;
    qvDragCtl::OnMouseMove(event);
    // A move counts from five pixels on either axis: 4 across and 4 down is still a click, 5 down
    // is not. Once set, the flag stays for the rest of the press, so coming back to the start does
    // not make it a click again.
    if (std::abs(event.position.x - pressPoint.x) >= 5 || std::abs(event.position.y - pressPoint.y) >= 5)
        rowMoved = true;
    return true;
}

bool DravLayer::OnMouseUp(qvEvent& event) {
    const DravLayerList::RowEventScope handling(list);
    if (InButtonArea(event.position.x)) return qvDragCtl::OnMouseUp(event);
    // This is the click put off by OnMouseDown for a row that was already selected. It is left out
    // if the press has been dealt with, the pointer moved, the row is locked, or it is a timeline
    // row, whose selection goes through the track.
    if (!rowPressed && !rowMoved && !IsLockedDown() && kind != kTimelineRow) {
        if (!ClickRow(event)) return true;
        const qvWindowRef self(this);
        NotifyList(0);
        if (!self || letGo) return true;
    }
    // The timeline shows the tracks of what is now selected.
    if (kind != kRenderRow && list != nullptr && list->TrackManager() != nullptr)
        list->TrackManager()->SelectRowsOfSelectedObjects();
    SetKeyboardFocusTo(this);
    Redraw();
    rowPressed = rowMoved = dropInto = false;
    return qvDragCtl::OnMouseUp(event);
}

bool DravLayer::OnDoubleClick(qvEvent& event) {
    const DravLayerList::RowEventScope handling(list);
    const qvWindowRef self(this);
    // The second press is treated as a finished click before the name is opened. That can replace
    // the row, hence the test that follows.
    OnMouseUp(event);
    if (!self || letGo) return true;
    if (InButtonArea(event.position.x) || kind == kRenderRow) return true;
    if (trackRow && list != nullptr && list->TrackManager() != nullptr && list->TrackManager()->IsSetMode()) return true;
    // Closes a rename still open in another row first, so that its text is stored before this one
    // opens.
    if (list != nullptr) list->CommitRenames();
    if (renameField == nullptr) {
        renameField = std::make_unique<qvEditField>(qvRect(0, 0, 10, 10), this, GetId() + kPartRename);
        renameField->Hide();
        // The field was made with a stand-by rectangle; a new layout at the same frame puts it
        // over the name.
        SetFrame(frame);
    }
    renameField->SetText(DisplayName().c_str());
    renameField->Show();
    SetKeyboardFocusTo(renameField.get());
    Redraw();
    return true;
}

void DravLayer::OnEnter(const qvPoint& point) {
    qvDragCtl::OnEnter(point);
    Redraw();
}

void DravLayer::OnLeave(const qvPoint& point) {
    // Moving the pointer off the row ends an open rename by keeping the typed text, not by
    // dropping it.
    CommitRename();
    qvDragCtl::OnLeave(point);
}

// Navigation keys (arrows, Delete, Tab, paging) arrive 1000 above their virtual-key code.
static int32_t PlainKey(int32_t code) { return code >= 1000 ? code - 1000 : code; }

bool DravLayer::OnKeyDown(qvEvent& event) {
    const DravLayerList::RowEventScope handling(list);
    // Delete, virtual-key code 46, arrives as 1046 and becomes 46 again; Space stays at 32. The
    // comparisons below can therefore use the plain VK constants.
    const int32_t key = PlainKey(event.keyCode);
    if (kind == kRenderRow && (key == VK_BACK || key == VK_DELETE)) {
        NotifyList(-106);
        return true;
    }
    if (key == VK_SPACE && twirl != nullptr) {
        twirl->TogglePressed();
        SetExpanded(twirl->IsPressed());
        NotifyParent(-102, qvEvent::kOther);
        return true;
    }
    if (key == VK_UP || key == VK_DOWN) {
        // The row does not move the selection itself. The parent gets a copy of the event with
        // this row's id, and -107 for up or -108 for down.
        qvEvent move = event;
        move.id = GetId();
        move.value = key == VK_UP ? -107 : -108;
        if (GetParent() != nullptr) GetParent()->HandleEvent(move);
        return true;
    }
    return qvDragCtl::OnKeyDown(event);
}

bool DravLayer::OnKeyUp(qvEvent& event) {
    // Swallows the release of the key whose press worked the twirl.
    if (PlainKey(event.keyCode) == VK_SPACE) return true;
    return qvDragCtl::OnKeyUp(event);
}

bool DravLayer::HandleEvent(qvEvent& event) {
    const DravLayerList::RowEventScope handling(list);
    // Recovers the part from the block of 16 ids that AssignIds gave the row.
    const int32_t part = event.id % 16;
    if (event.value == kBeforeChangeValue) {
        NotifyParent(kBeforeChangeValue, qvEvent::kOther);
        return true;
    }
    // Relies on the numeric order of the parts: those from kPartRename to kPartEditorSolo store an
    // open rename before they act. Changing the part numbers can move a button out of this range.
    if (part >= kPartRename && part <= kPartEditorSolo && list != nullptr) list->CommitRenames();
    if (part == kPartRename) return true;
    // The copy keeps the button's id, so the parent can tell both row and part. Some branches
    // change its value before it is passed on.
    qvEvent forward = event;
    auto passOn = [&] {
        if (GetParent() != nullptr) GetParent()->HandleEvent(forward);
    };
    auto selectedRowTells = [&] {
        if (IsSelected() && kind != kTimelineRow) {
            forward.value = -102;
            passOn();
        }
    };
    qvWindow* control = ButtonWithId(event.id);
    // A double click on a switch presses it twice; its notice drags across no rows.
    if (event.value == qvControl::kDoubleClickValue && list != nullptr && list->InSecondPress(control)) return true;
    // Below this point the value is 0, the plain click. Other notices go to the parent unchanged.
    if (event.value != 0) {
        passOn();
        return true;
    }
    // A switch of the row changes its node, the other selected rows' nodes that follow it and
    // the tracks rebuilt for them: one undo step before the change. Opening a row (the
    // twirl) is the list's view, no edit.
    const bool switches = part == kPartVisible || part == kPartLock || (part == kPartSolo && !warpTrackRow) ||
                          part == kPartEditorVisible || part == kPartEditorSolo || part == kPartLink;
    if (switches && kind != kRenderRow && list != nullptr) {
        // A link click is recorded only if linking applies to the node, since ToggleLink would
        // otherwise change nothing and leave an empty undo step.
        bool linkApplies = part != kPartLink;
        if (part == kPartLink) (void)LinkState(linkApplies);
        if (linkApplies) list->RecordSwitchStep(control);
    }
    switch (part) {
    case kPartTwirl:
        twirl->TogglePressed();
        SetExpanded(twirl->IsPressed());
        forward.value = -102;
        passOn();
        return true;
    case kPartVisible: {
        DAGNode* member = GetMember();
        SceneX* scene = Scene();
        // Read before the flag changes and the parent is told, as either could alter the
        // selection.
        const bool wasSelected = member != nullptr && scene != nullptr && scene->IsInSelection(member);
        visibleButton->TogglePressed();
        const bool visible = visibleButton->IsPressed();
        ApplyNodeFlag(DAGNode::kFlagVisible, visible);
        selectedRowTells();
        RebuildTrackAfterVisibility(member, !visible && wasSelected);
        return true;
    }
    case kPartLock:
        lockButton->TogglePressed();
        ApplyNodeFlag(DAGNode::kFlagLocked, lockButton->IsPressed());
        if (lockButton->IsPressed()) DeselectLockedTrack();
        selectedRowTells();
        return true;
    case kPartSolo:
        if (warpTrackRow) return true;
        // Goes round through off, solo and ghost: 0, 1, 2 and back to 0. SetSolo then writes the
        // matching flags to the node.
        soloButton->SetState((soloButton->GetState() + 1) % 3);
        SetSolo(soloButton->GetState() == 1, soloButton->GetState() == 2);
        selectedRowTells();
        return true;
    case kPartEditorVisible:
        editorVisibleButton->TogglePressed();
        ApplyNodeFlag(DAGNode::kFlagEditorVisible, editorVisibleButton->IsPressed());
        selectedRowTells();
        return true;
    case kPartEditorSolo:
        editorSoloButton->SetState((editorSoloButton->GetState() + 1) % 3);
        SetEditorSolo(editorSoloButton->GetState() == 1, editorSoloButton->GetState() == 2);
        selectedRowTells();
        return true;
    case kPartSelectChildren:
        if (DravObjectManager* objects = list != nullptr ? list->ObjectManager() : nullptr)
            objects->SelectGroupMembers(GetMember(), true);
        passOn();
        return true;
    case kPartLink:
        ToggleLink();
        passOn();
        return true;
    default:
        // The render row's parts end up here: the row does nothing about them and leaves the
        // answer to the parent.
        passOn();
        return true;
    }
}

// True for a node whose parent is a root. A root itself, having no parent, is not top level.
static bool IsTopLevelMember(const DAGNode* node) {
    return node != nullptr && node->GetParent() != nullptr && node->GetParent()->GetParent() == nullptr;
}

// A row whose node a timeline track animates shows that track's selection: highlighted with
// the track, or pink (ghost) while only segments of the track are selected.
void DravLayer::TrackHighlight(bool& highlight, bool& ghost) const {
    DravTrackManager* tracks = list != nullptr ? list->TrackManager() : nullptr;
    const DAGNode* member = GetMember();
    // Leaves both results as the caller set them when the node has no track, so Draw's own values
    // then stand.
    if (tracks == nullptr || member == nullptr) return;
    DravTrackControl* row = tracks->FindTrackControlOfObject(member, nullptr);
    const AnimTrack* track = row != nullptr ? row->GetTrack() : nullptr;
    if (track == nullptr) return;
    const bool trackSelected = track->IsSelected();
    const Object* node = track->GetTargetObject();
    SceneX* scene = Scene();
    const bool topLevel = IsTopLevelMember(member);
    // The cases go from strongest to weakest. A track of another type just follows its own
    // selection. For an object track, a target in the scene's selection gives the full highlight;
    // a selected segment, or a selected track without its target, gives only the ghost; after that
    // the row's own selection decides.
    if (track->GetTrackType() != DravTrackManager::kObjectTrack) {
        highlight = trackSelected;
        ghost = false;
    } else if (node != nullptr && scene != nullptr && scene->IsInSelection(const_cast<Object*>(node))) {
        highlight = true;
        ghost = false;
    } else if (topLevel && row->FirstSelectedIndex() >= 0) {
        highlight = false;
        ghost = true;
    } else if (kind == kTimelineRow && trackSelected) {
        highlight = false;
        ghost = true;
    } else {
        highlight = IsSelected();
        if (kind == kObjectListRow && topLevel) {
            ghost = trackSelected;
            if (trackSelected) highlight = false;
        }
    }
}

bool DravLayer::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    const int32_t width = frame.GetWidth();
    const DAGNode* member = GetMember();
    // The node may be gone while the row is still there. The canvas is then discarded, so nothing
    // half drawn appears.
    if (kind != kRenderRow && member == nullptr) {
        canvas.Discard();
        return true;
    }
    const int32_t left = NameAreaLeft() - 1;
    FillBox(dc, 0, 0, left, kRowHeight, GreyRef(0x7E7E));
    bool highlight = selected;
    bool ancestorSelected = false;
    bool ghost = false;
    if (kind != kRenderRow) {
        SceneX* scene = Scene();
        // Only object-list rows look at their ancestors; the kind stands in the loop condition, so
        // the loop does not run for the others.
        for (const DAGNode* n = member->GetParent(); kind == kObjectListRow && scene != nullptr && n != nullptr;
             n = n->GetParent()) {
            if (scene->IsInSelection(n)) ancestorSelected = true;
        }
        highlight = kind == kObjectListRow && IsSelected();
        if (kind == kTimelineRow && IsSelected()) highlight = true;
        TrackHighlight(highlight, ghost);
    }
    const int32_t right = width - RightButtonCount() * kButtonWidth;
    COLORREF fill = GreyRef(0xEEEE);
    bool dark = false;
    // The first match wins: a drop into the row, then selection, then the ghost and partly
    // selected tint. `dark` also switches the name to white further down.
    if (dropActive && dropInto) {
        fill = RGB(0x7F, 0x4C, 0x4C);
        dark = true;
    } else if (highlight || ancestorSelected) {
        dark = true;
        const DravObjectManager* objects = list != nullptr ? list->ObjectManager() : nullptr;
        const bool current = objects != nullptr && member != nullptr &&
                             static_cast<const SceneMember*>(objects->CurrentObject()) == member;
        // Among selected rows, grey for locked or hidden comes before the other colours, so the
        // state of the switches can be seen in the selection too. A row coloured only for its
        // ancestor gets violet, the current object or a render row red, the rest green.
        if (IsLockedDown() || !IsVisibleDown()) fill = GreyRef(0x9D9D);
        else if (ancestorSelected && !highlight) fill = RGB(0x78, 0x6A, 0xD6);
        else if (kind == kRenderRow || current) fill = RGB(0x99, 0x20, 0x1F);
        else fill = RGB(0x55, 0x95, 0x6E);
    } else if (ghost || partlySelected) {
        fill = RGB(0xC0, 0xA7, 0xA7);
    }
    FillBox(dc, left, 0, right, kRowHeight, fill);
    PenPath(dc, PresetRef(9), {{left, 0}, {right - 1, 0}, {right - 1, kRowHeight - 1}});
    PenPath(dc, RGB(0, 0, 0), {{left, 0}, {left, kRowHeight - 1}, {right - 1, kRowHeight - 1}});
    if (dropActive && !dropInto) {
        // A drop between rows shows as a bar three pixels high, at the top edge or at the bottom
        // one, which starts at kRowHeight - 3.
        const int32_t y = dropAbove ? 0 : kRowHeight - 3;
        FillBox(dc, left, y, right, y + 3, RGB(0xFF, 0xE8, 0));
    }
    const std::string name = DisplayName();
    // DT_NOPREFIX keeps an ampersand in a name as it is; otherwise Windows would take it as an
    // underline mark for the next letter.
    DrawLabel(dc, name.c_str(), RECT{left + 5, 3, right, kRowHeight - 1}, 0, dark ? RGB(255, 255, 255) : RGB(0, 0, 0),
              DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    return true;
}

// ---- Drag and drop -------------------------------------------------------------------

static DravLayer* RowSource() { return dynamic_cast<DravLayer*>(CurrentDragSource()); }

// A row without a node, like a null row, counts as unlocked.
static bool LockedByTree(const DravLayer* row) {
    const DAGNode* member = row != nullptr ? row->GetMember() : nullptr;
    return member != nullptr && LockedInTree(member);
}

bool DravLayer::OnDragEnter(qvEvent& event) {
    DravLayer* source = RowSource();
    if (source == nullptr || !source->IsDraggable() || !draggable) return false;
    // Locks are tested on entry only and not again in OnDragOver. A lock on a parent of either
    // node is enough to refuse the drag.
    if (LockedByTree(source) || LockedByTree(this)) return false;
    // The row takes the drag wherever it enters: over the buttons or the indent there is
    // no place among the rows, but a drop there still asks for a new track.
    OnDragOver(event);
    return true;
}

bool DravLayer::OnDragOver(qvEvent& event) {
    DravLayer* source = RowSource();
    if (source == nullptr || !source->IsDraggable() || !draggable) return false;
    HideDragOutline();
    const int32_t x = event.position.x;
    const int32_t y = event.position.y;
    const int32_t h = frame.GetHeight();
    if (InButtonArea(x)) {
        ClearDropFlags();
        Redraw();
        return false;
    }
    // A dragged track can only land beside another track, above it in the upper half of the row
    // and below it in the lower half. A warp track's row accepts only other warp tracks.
    if (source->IsTrackRow()) {
        if (!trackRow) return false;
        if (warpTrackRow && !source->IsWarpTrackRow()) return false;
        dropActive = true;
        dropAbove = y <= h / 2;
        dropInto = false;
        // An object track may go below a track of another type but not above it, so that place is
        // refused and its marker removed.
        if (source->IsObjectTrackRow() && !objectTrackRow && dropAbove) {
            ClearDropFlags();
            Redraw();
            return false;
        }
    } else if (trackRow) {
        // Rows that are not tracks go into a track wherever the pointer is on its row; there is no
        // place above or below it for them.
        dropActive = dropInto = true;
        dropAbove = false;
        if (source->IsObjectTrackRow() && !objectTrackRow) {
            ClearDropFlags();
            Redraw();
            return false;
        }
    } else {
        dropActive = true;
        // Splits the row in three: with a height of 20, y from 0 to 5 is above, 6 to 14 into and
        // 15 to 19 below.
        dropAbove = y <= 5;
        dropInto = !dropAbove && y < h - 5;
    }
    // Render rows hold no children, so the middle of the row counts as below.
    if (kind == kRenderRow) dropInto = false;
    Redraw();
    return true;
}

bool DravLayer::OnDragLeave(qvEvent&) {
    // Clearing this one flag is enough, since the drawing and the drop look at dropAbove and
    // dropInto only while it is set.
    dropActive = false;
    Redraw();
    return true;
}

bool DravLayer::OnDrop(qvEvent& event) {
    const DravLayerList::RowEventScope handling(list);
    DravLayer* source = RowSource();
    // A row let go over itself has not moved anywhere, so only the flags are reset and the list is
    // not told.
    if (source == this) {
        rowPressed = rowMoved = false;
        ClearDropFlags();
        Redraw();
        return true;
    }
    // The release arrives in the grabbed row's pixels.
    qvPoint at = event.position;
    if (source != nullptr) source->MapPointToWindow(at, this);
    if (kind == kObjectListRow && InButtonArea(at.x)) {
        // Rows dropped on another row's buttons or indent go onto a track of their own.
        ClearDropFlags();
        Redraw();
        if (list != nullptr) list->RequestNewObjectTrack();
        return true;
    }
    // The selected rows are the ones being moved, so a drop into a selected row is cancelled; rows
    // cannot end up inside one of themselves.
    if (dropActive && dropInto && IsSelected()) dropActive = false;
    if (source != nullptr) source->Redraw();
    Redraw();
    // The list answers the drop by moving rows about: what comes after it reads nothing of
    // this row.
    DravLayerList* owner = kind != kRenderRow ? list : nullptr;
    if (dropActive) {
        dropActive = false;
        qvEvent drop = event;
        drop.id = GetId();
        // 15 asks for a place inside the row, 14 for one beside it. The value does not say above
        // or below; that remains in dropAbove.
        drop.value = dropInto ? 15 : 14;
        if (GetParent() != nullptr) GetParent()->HandleEvent(drop);
    }
    // Uses the local copy taken before the drop was passed on. It is null for render rows, which
    // need no refresh of this kind.
    if (owner != nullptr) owner->RefreshAfterRowDrop();
    return true;
}
