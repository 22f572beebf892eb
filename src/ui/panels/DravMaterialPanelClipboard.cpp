// The Material Editor's copy and paste of a channel's whole block list, one block or one
// shader, through the application's clipboard, and the command menu that follows the
// selection.
#include "ui/panels/DravMaterialPanel.h"

#include "ui/controls/DravMaterialChannel.h"
#include "ui/controls/DravShaderBlock.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "app/SceneClipboard.h"
#include "app/TolbraneApp.h"
#include "materials/MaterialX.h"
#include "materials/Shader.h"
#include "materials/ShaderBlock.h"
#include "scene/UndoHistory.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"
#include "platform/UIServices.h"

#include <vector>

// Moves material blocks and shaders between the selected part of a channel pane and the
// application's clipboard. What is selected lives in the panes themselves, so each operation
// searches the shown panes again, top to bottom, for a thumbnail, a block row or a shader part.
// Copying reads from the pane found; pasting replaces its contents and then notifies the panel.
// Deleting and duplicating a row work by posting the pane's own control events. The menu state is
// computed from the same selection and clipboard tests.
static SceneClipboard* Clipboard() { return GetApp() != nullptr ? GetApp()->GetClipboard() : nullptr; }

// Hidden panes are not consulted. Each value in `shown` indexes `panes` directly, so it must be a
// valid channel whose pane exists. Within one pane a thumbnail outranks a row, and a row outranks
// a shader part.
int32_t DravMaterialPanel::SelectionKind() const {
    for (int32_t channel : shown) {
        const DravMaterialChannel& pane = *panes[size_t(channel)];
        if (pane.IsThumbnailSelected()) return kThumbnailSelected;
        if (pane.SelectedEntryBlock() != nullptr) return kRowSelected;
        if (pane.HasSelectedShaderThumbnail()) return kShaderSelected;
    }
    return kNothingSelected;
}

// The first shown pane that answers yes, or null.
template <typename Test>
static DravMaterialChannel* FirstPane(const std::vector<int32_t>& shown, const auto& panes, Test test) {
    for (int32_t channel : shown)
        if (test(*panes[size_t(channel)])) return panes[size_t(channel)].get();
    return nullptr;
}

// The clipboard's content and the selection must agree in kind: a single block on the clipboard
// does not make a selected thumbnail pasteable.
bool DravMaterialPanel::CanPasteSelection() const {
    const SceneClipboard* clipboard = Clipboard();
    if (clipboard == nullptr) return false;
    SceneClipboard::ShaderBlockArray blocks;
    clipboard->GetShaderBlocks(blocks);
    if (!blocks.empty() && FirstPane(shown, panes, [](auto& p) { return p.IsThumbnailSelected(); }) != nullptr)
        return true;
    if (clipboard->GetShaderBlock() != nullptr &&
        FirstPane(shown, panes, [](auto& p) { return p.SelectedEntryBlock() != nullptr; }) != nullptr)
        return true;
    return clipboard->GetShader() != nullptr &&
           FirstPane(shown, panes, [](auto& p) { return p.HasSelectedShaderThumbnail(); }) != nullptr;
}

bool DravMaterialPanel::CopySelection() {
    SceneClipboard* clipboard = Clipboard();
    if (clipboard == nullptr) return false;
    if (DravMaterialChannel* pane = FirstPane(shown, panes, [](auto& p) { return p.IsThumbnailSelected(); })) {
        clipboard->CopyShaderBlocks(pane->CopyBlocksIfSelected());
        return true;
    }
    if (DravMaterialChannel* pane = FirstPane(shown, panes, [](auto& p) { return p.SelectedEntryBlock() != nullptr; })) {
        clipboard->CopyShaderBlock(pane->SelectedEntryBlock());
        return true;
    }
    // Tests the shader pointer itself, so `CopyShader` is not handed null.
    if (DravMaterialChannel* pane = FirstPane(shown, panes, [](auto& p) { return p.SelectedShader() != nullptr; })) {
        clipboard->CopyShader(pane->SelectedShader());
        return true;
    }
    return false;
}

bool DravMaterialPanel::PasteSelection() {
    SceneClipboard* clipboard = Clipboard();
    MaterialX* material = currentStyle != nullptr ? currentStyle->GetMaterial() : nullptr;
    // Checked before the undo record, so a paste refused here leaves no undo step behind.
    if (clipboard == nullptr || material == nullptr || !CanPasteSelection()) return false;
    SceneClipboard::ShaderBlockArray blocks;
    clipboard->GetShaderBlocks(blocks);
    DravMaterialChannel* target = nullptr;
    // Has to come before any pane is changed, so that the step holds the material as it was.
    RecordUndoForMember(*material, false);
    if (DravMaterialChannel* pane = FirstPane(shown, panes, [](auto& p) { return p.IsThumbnailSelected(); });
        pane != nullptr && !blocks.empty()) {
        pane->ReplaceBlocks(blocks);
        target = pane;
    } else if (DravMaterialChannel* row = FirstPane(shown, panes, [](auto& p) { return p.SelectedEntryBlock() != nullptr; });
               row != nullptr && clipboard->GetShaderBlock() != nullptr) {
        // The selected row takes the block; the rest of the stack stays.
        std::vector<ShaderBlock> stack;
        // Rows are matched by address, not by value, so two blocks with equal settings stay
        // distinct. With rows A, B, C, the second selected and X on the clipboard, the stack
        // becomes A, X, C.
        for (int32_t i = 0; i < row->EntryCount(); ++i)
            stack.push_back(&row->Entry(i)->Block() == row->SelectedEntryBlock() ? *clipboard->GetShaderBlock()
                                                                                 : row->Entry(i)->Block());
        row->ReplaceBlocks(stack);
        target = row;
    } else if (DravMaterialChannel* shader = FirstPane(shown, panes, [](auto& p) { return p.HasSelectedShaderThumbnail(); });
               shader != nullptr && clipboard->GetShader() != nullptr && shader->PasteShader(*clipboard->GetShader())) {
        target = shader;
    }
    if (target == nullptr) return false;
    // The images are linked against the edited material's scene before the change is announced.
    target->RelinkImages(material->GetScene());
    // Sent under the pane's id, as if the pane itself had reported a changed value.
    PostNotify(target->GetId(), DravMaterialChannel::kNotifyValue, qvEvent::kOther);
    return true;
}

// Must run again whenever the selection or clipboard changes. With just a thumbnail selected and
// only a single block on the clipboard, item 6 is enabled while 4, 5 and 7 are disabled.
void DravMaterialPanel::UpdateCommandMenu() {
    const int32_t kind = SelectionKind();
    const bool paste = CanPasteSelection();
    menu->EnableItem(4, kind == kRowSelected);
    menu->EnableItem(5, kind == kRowSelected);
    menu->EnableItem(6, kind != kNothingSelected);
    menu->EnableItem(7, kind != kNothingSelected && paste);
}

// The first shown pane with a selected block row, and that row.
static DravMaterialChannel* PaneWithSelectedRow(const std::vector<int32_t>& shown, const auto& panes,
                                                int32_t& outRow) {
    for (int32_t channel : shown) {
        DravMaterialChannel& pane = *panes[size_t(channel)];
        const ShaderBlock* selected = pane.SelectedEntryBlock();
        if (selected == nullptr) continue;
        for (int32_t row = 0; row < pane.EntryCount(); ++row) {
            // `outRow` is written only on a match, which is found by address; otherwise the search
            // goes on to the next pane.
            if (&pane.Entry(row)->Block() != selected) continue;
            outRow = row;
            return &pane;
        }
    }
    return nullptr;
}

bool DravMaterialPanel::DeleteSelectedBlock() {
    int32_t row = -1;
    DravMaterialChannel* pane = PaneWithSelectedRow(shown, panes, row);
    if (pane == nullptr) return false;
    // The row's own delete: the pane records the undo step and writes the channel.
    pane->PostNotify(DravMaterialChannel::kFirstEntryId + row, DravShaderBlock::kDelete, qvEvent::kOther);
    // Deleting the row can change the selection, so the entries are worked out again.
    UpdateCommandMenu();
    return true;
}

bool DravMaterialPanel::DuplicateSelectedBlock() {
    int32_t row = -1;
    DravMaterialChannel* pane = PaneWithSelectedRow(shown, panes, row);
    if (pane == nullptr) return false;
    // Copies while the original row is still selected, since the next call clears the selection.
    // This replaces what the clipboard held.
    CopySelection();
    DeselectAllBlocks();
    // The pane's add button with a place inserts a block after the row and selects it;
    // the paste then gives it the copied settings.
    pane->PostNotify(DravMaterialChannel::kAddButtonId, row + 1, qvEvent::kOther);
    PasteSelection();
    UpdateCommandMenu();
    return true;
}

bool DravMaterialPanel::DeleteSelection() {
    const int32_t kind = SelectionKind();
    if (kind == kNothingSelected) return false;
    // For a row the delete is tried first and the beep sounds only if it fails; for other kinds
    // the test short-circuits straight to the beep.
    if (kind != kRowSelected || !DeleteSelectedBlock()) GetUIServices().Beep();
    return true;
}
