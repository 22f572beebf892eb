/*
 * Draws one cell of a swatch bin, holding a style or a preset, and turns mouse work on it into
 * drags, drops, double-clicks and repairs. The setters store what the cell shows, and Draw reads
 * that state together with two drag flags, which OnDragEnter sets and OnDragLeave and OnDrop
 * clear. Drops and double-clicks meet in one helper that picks the receiving manager by drag kind.
 * A press on the badge of a style takes another path: it asks about repair, then either refreshes
 * the panels showing the style or deletes it. Managers may rebuild the bin during such calls, so a
 * cell finishes with its own state before handing over.
 */
#include "ui/controls/DravSwatchControl.h"

#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/DravObjectStyle.h"
#include "managers/swatches/DravPresetStyle.h"
#include "managers/swatches/StyleList.h"
#include "ui/dialogs/DravGradientEditor.h"
#include "ui/panels/DravMaterialPanel.h"
#include "ui/panels/DravObjectStylePanel.h"
#include "ui/panels/DravSwatchBinPanel.h"
#include "app/DravSceneManager.h"
#include "managers/DravFrameManager.h"
#include "managers/DravLightManager.h"
#include "managers/DravLightingStyleManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectStyleManager.h"
#include "app/TolbraneApp.h"
#include "managers/swatches/DravStyle.h"
#include "extrude/ObjectXStyle.h"
#include "materials/MaterialX.h"
#include "scene/SceneMember.h"
#include "toolkit/controls/ControlPaint.h"
#include "toolkit/qvPanel.h"
#include "toolkit/qvPicture.h"

#include "platform/UIServices.h"

#include <array>
#include <utility>

namespace {

using PenSet = std::array<int32_t, 5>;  // preset colours, outer ring to inner

// DrawFrame picks one pen per ring from these sets, so the frame width must not exceed the five
// entries. The highlight and the selected set hold the same pens, so a cell under a drag looks
// like the selected one.
constexpr PenSet kNormalPens{11, 12, 13, 14, 11};
constexpr PenSet kHighlightPens{6, 25, 25, 25, 6};
constexpr PenSet kSelectedPens{6, 25, 25, 25, 6};
constexpr PenSet kAlsoSelectedPens{6, 27, 27, 27, 6};

}  // namespace

// The flags steer later behaviour: `selection` lets the frame show the select state, `always`
// makes a filled cell light up under a drag like an empty one, which leaves `replace` without
// effect, and `across` moves the replace preview sideways instead of down.
DravSwatchControl::DravSwatchControl(const qvRect& frame, qvWindow* parent, int32_t id, int32_t dragKind,
                                     bool selection, bool always, bool replace, bool across)
    : qvDragCtl(frame, parent, "", id, dragKind), showSelection(selection), highlightAlways(always),
      offersReplace(replace), splitAcross(across) {
    SetAutoRepeatMouse(true);
    Create();
}

// Events go up to the parent. Without one they count as handled here, while OnKeyDown reports a
// key as not handled.
bool DravSwatchControl::HandleEvent(qvEvent& event) {
    return GetParent() != nullptr ? GetParent()->HandleEvent(event) : true;
}

bool DravSwatchControl::OnKeyDown(qvEvent& event) {
    return GetParent() != nullptr ? GetParent()->OnKeyDown(event) : false;
}

// A style takes precedence over a preset, here as in drawing and in the tool tip. The pointer
// loses its type, so whoever reads it must know which of the two it is before casting back.
void* DravSwatchControl::DragData() {
    if (style != nullptr) return style;
    return preset;
}

// Draw uses this picture only while the cell has neither style nor preset; 0 means there is none.
void DravSwatchControl::SetFallbackPicture(int32_t resource) {
    fallbackPicture = resource;
    SetBackgroundPictureId(resource);
}

void DravSwatchControl::UpdateToolTip() {
    const char* name = style != nullptr ? style->GetName() : (preset != nullptr ? preset->GetName() : "");
    SetToolTip(name != nullptr ? name : "", false);
}

// Only the pointer is stored and the preset stays as it was, so clearing the style lets a preset
// set earlier show again. The tool tip is updated even when no redraw is asked for.
void DravSwatchControl::SetStyle(DravStyle* record, bool redraw) {
    style = record;
    if (redraw) Redraw();
    UpdateToolTip();
}

void DravSwatchControl::SetPreset(DravPresetStyle* newPreset, bool redraw) {
    preset = newPreset;
    if (redraw) Redraw();
    UpdateToolTip();
}

// The row is also what OnDragOver hands to the bin to decide about scrolling.
void DravSwatchControl::SetCell(int32_t newRow, int32_t newColumn) {
    row = newRow;
    column = newColumn;
}

void DravSwatchControl::GetCell(int32_t& outRow, int32_t& outColumn) const {
    outRow = row;
    outColumn = column;
}

void DravSwatchControl::RedrawUnlessHidden() {
    if (!IsHidden()) Redraw();
}

int32_t DravSwatchControl::DrawFrame(HDC dc) {
    const PenSet* pens = &kNormalPens;
    // A preset gives only 0 or 1 here, so the "also selected" pens appear for styles alone, at a
    // state that is neither 0 nor 1.
    const int32_t state = style != nullptr ? style->GetSelectState() : (preset != nullptr && preset->IsSelected());
    // Selection wins over the drag highlight, which shows only on a cell whose selection is off or
    // not displayed.
    if (showSelection && state != 0) pens = state == 1 ? &kSelectedPens : &kAlsoSelectedPens;
    else if (dragHighlight) pens = &kHighlightPens;
    const int32_t w = frame.GetWidth();
    const int32_t h = frame.GetHeight();
    // Each ring lies one pixel further in: in a cell 60 wide, ring 0 spans 0 to 60 and ring 4
    // spans 4 to 56.
    for (int32_t i = 0; i < kFrameWidth; ++i) FrameBox(dc, i, i, w - i, h - i, PresetRef((*pens)[size_t(i)]));
    return kFrameWidth;
}

bool DravSwatchControl::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    const int32_t border = DrawFrame(dc);
    const int32_t w = frame.GetWidth() - 2 * border;
    const int32_t h = frame.GetHeight() - 2 * border;
    qvPicture* picture = nullptr;
    if (style != nullptr && w > 0 && h > 0) picture = style->GetThumbnail(w, h);
    else if (preset != nullptr) picture = preset->Thumbnail();
    if (picture != nullptr) {
        // With a border of 5, a cell 60 wide has a 50-wide thumbnail. Split across, dx is 60 / 2 -
        // 5 = 25, so the picture starts at 5 + 25 = 30, the middle of the cell. The area is filled
        // first so that the uncovered half keeps nothing of the old picture.
        if (replacePreview) {
            // The thumbnail slides half a cell aside, framed by two outlines.
            const int32_t dx = splitAcross ? frame.GetWidth() / 2 - border : 0;
            const int32_t dy = splitAcross ? 0 : frame.GetHeight() / 2 - border;
            FillBox(dc, border, border, border + w, border + h, PresetRef(29));
            FrameBox(dc, border + dx, border + dy, border + dx + w, border + dy + h, PresetRef(6));
            picture->Draw(canvas.Device(), border + dx, border + dy, w);
        } else {
            picture->Draw(canvas.Device(), border, border, w);
        }
        if (style != nullptr && style->QueryContent()) {
            if (qvPicture* badge = GetSharedPicture(kBadgePicture))
                badge->Draw(canvas.Device(), 4, picture->GetHeight() - 10, badge->GetWidth());
        }
        return true;
    }
    if (style == nullptr && preset == nullptr && fallbackPicture != 0) {
        if (qvPicture* fallback = GetSharedPicture(fallbackPicture)) {
            fallback->Draw(canvas.Device(), border, border, fallback->GetWidth());
            return true;
        }
    }
    FillBox(dc, 0, 0, frame.GetWidth(), frame.GetHeight(), PresetRef(29));
    return true;
}

bool DravSwatchControl::OnDragEnter(qvEvent&) {
    const qvDragCtl* source = CurrentDragSource();
    if (source == nullptr || source->GetDragKind() != GetDragKind()) return false;
    // An empty cell accepts any swatch of its kind and just lights up. A filled one gets here only
    // with `highlightAlways`; otherwise it must offer replacing or it refuses the drag.
    if ((style == nullptr && preset == nullptr) || highlightAlways) {
        dragHighlight = true;
        Redraw();
        return true;
    }
    if (!offersReplace) return false;
    const void* held = style != nullptr ? static_cast<const void*>(style) : preset;
    // A swatch dragged over its own cell is still accepted but shows no replace preview, since it
    // would only replace itself.
    replacePreview = held != CurrentDragData;
    Redraw();
    return true;
}

bool DravSwatchControl::OnDragLeave(qvEvent&) {
    dragHighlight = replacePreview = false;
    Redraw();
    return true;
}

// The bin panel that shows swatches of a drag kind, when it is open.
static DravSwatchBinPanel* BinPanelOfKind(int32_t kind) {
    // Pairs of drag kind and panel number. A kind not listed, such as the gradient presets' 6, has
    // no bin panel and so never scrolls one.
    static constexpr std::array<std::pair<int32_t, int32_t>, 4> kBins = {{{1, 8}, {3, 5}, {4, 11}, {5, 10}}};
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    for (const auto& [binKind, number] : kBins)
        if (binKind == kind && frames != nullptr) return dynamic_cast<DravSwatchBinPanel*>(frames->GetPanel(number));
    return nullptr;
}

// A swatch dragged to the top or bottom edge of its own bin scrolls the bin a row, at most
// once every 100 milliseconds, so that it reaches the cells out of sight.
bool DravSwatchControl::OnDragOver(qvEvent& event) {
    static constexpr uint32_t kScrollInterval = 100;
    static uint32_t lastScroll = 0;  // one pace for every bin
    const qvDragCtl* source = CurrentDragSource();
    if (source == nullptr || source->GetDragKind() != GetDragKind()) return true;
    DravSwatchBinPanel* bin = BinPanelOfKind(GetDragKind());
    bool inBin = false;
    // The walk compares only parents that exist, so a null `bin` never matches and `bin` can be
    // used without a check below.
    for (qvWindow* up = GetParent(); up != nullptr && !inBin; up = up->GetParent()) inBin = up == bin;
    if (!inBin) return true;
    const uint32_t now = GetUIServices().TickCount();
    // Unsigned subtraction keeps the interval right when the tick count wraps: from 0xFFFFFFF0 to
    // 0x54 gives 100, enough to scroll again.
    if (now - lastScroll < kScrollInterval) return true;
    // The time is kept only when the bin reports a scroll, so a refused try does not delay the
    // next one.
    if (bin->ScrollForDrag(row, event.position.y)) lastScroll = now;
    return true;
}

// The swatch manager of the kind takes a drop (or, without target, a double-click). The
// manager may rebuild the bin, so the controls are not touched afterwards.
static bool HandOverToManager(DravSwatchControl* source, DravSwatchControl* target) {
    if (source == nullptr) return false;
    if (source->GetDragKind() == 6) {
        // Gradient presets belong to the gradient editor that shows them.
        for (qvWindow* up = source->GetParent(); up != nullptr; up = up->GetParent())
            if (auto* editor = dynamic_cast<DravGradientEditor*>(up)) return editor->DropPreset(*source, target);
        return false;
    }
    TolbraneApp* app = GetApp();
    if (app == nullptr) return false;
    // A manager that does not exist makes the hand-over fail with false instead of being called.
    switch (source->GetDragKind()) {
        case 1: return app->GetMaterialManager() != nullptr && app->GetMaterialManager()->DropStyle(source, target);
        case 3:
            return app->GetObjectStyleManager() != nullptr &&
                   app->GetObjectStyleManager()->HandleSwatchDrop(source, target, source->WasAltAtPress());
        case 4:
            return app->GetLightingStyleManager() != nullptr &&
                   app->GetLightingStyleManager()->DropStyle(source, target);
        case 5: return app->GetLightManager() != nullptr && app->GetLightManager()->DropStyle(source, target);
        default: return false;
    }
}

bool DravSwatchControl::OnDrop(qvEvent&) {
    // The flags are cleared and the cell redrawn before the hand-over, because this control may no
    // longer exist after it.
    dragHighlight = replacePreview = false;
    Redraw();
    auto* source = dynamic_cast<DravSwatchControl*>(CurrentDragSource());
    if (source == nullptr || source->GetDragKind() != GetDragKind()) return false;
    return HandOverToManager(source, this);
}

bool DravSwatchControl::OnDoubleClick(qvEvent& event) {
    // The press is ended first, then the cell's data is published as if it were being dragged, so
    // the manager finds it as it would in a drop. It is cleared again afterwards, and the
    // double-click counts as handled whatever the manager answers.
    qvDragCtl::OnMouseUp(event);
    SetCurrentDragData();
    const bool handled = HandOverToManager(this, nullptr);
    CurrentDragData = nullptr;
    (void)handled;
    return true;
}

static void RefreshPanelIfOpen(DravFrameManager* frames, int32_t number) {
    if (qvPanelChild* panel = frames != nullptr ? frames->GetPanel(number) : nullptr) panel->Refresh(0);
}

// Repaired, a swatch's textures and thumbnail are made again from the pictures found, the
// panels that show it follow, and its library file says where the pictures are now.
static void AfterRepair(DravStyle& style, int32_t kind) {
    TolbraneApp& app = *GetApp();
    DravFrameManager* frames = app.GetFrameManager();
    if (kind == 1) {
        // The casts by kind hold because AskToRepair lets only kinds 1 and 3 through; it has also
        // checked the application and scene manager used here.
        if (MaterialX* material = static_cast<DravMaterialStyle&>(style).GetMaterial()) material->SetTexturesDirty(true);
        style.SetThumbnailStale(true);
        auto* editor = dynamic_cast<DravMaterialPanel*>(frames != nullptr ? frames->GetPanel(6) : nullptr);
        // The material panel is reloaded only if it is showing this very style, so another
        // material being edited there is left alone.
        if (editor != nullptr && editor->CurrentStyle() == &style) {
            editor->SetMaterialStyle(static_cast<DravMaterialStyle*>(&style));
            editor->RedrawSwatch();
        }
    } else {
        auto& objectStyle = static_cast<DravObjectStyle&>(style);
        if (ObjectXStyle* styled = objectStyle.GetStyledObject()) {
            // Front and other materials are collected separately, and both need new textures.
            // References that are empty or name something other than a material are passed over.
            for (const bool front : {true, false}) {
                for (const NameRef& reference : styled->CollectMaterials(front)) {
                    auto* member = static_cast<SceneMember*>(reference.Value());
                    if (member != nullptr && member->GetKind() == kKindMaterial)
                        static_cast<MaterialX*>(member)->SetTexturesDirty(true);
                }
            }
        }
        style.SetThumbnailStale(true);
        objectStyle.SetNeedsUpdate(true);
        if (auto* bin = dynamic_cast<DravObjectStylePanel*>(frames != nullptr ? frames->GetPanel(5) : nullptr))
            bin->RefreshSwatchControls(&style);
    }
    RefreshPanelIfOpen(frames, 7);
    RefreshPanelIfOpen(frames, 1);
    if (kind == 1)
        app.GetSceneManager()->WriteMaterialSwatchIndex(nullptr, false);
    else
        app.GetSceneManager()->WriteObjectStyleSwatchIndex(nullptr, false);
}

// Deleted, the swatch goes from its bin with its file.
static void DeleteSwatch(DravStyle& style, int32_t kind) {
    TolbraneApp& app = *GetApp();
    if (kind == 1) {
        DravMaterialManager* materials = app.GetMaterialManager();
        if (materials == nullptr) return;
        // DeleteStyles is not told which style to remove, so the selection has to be narrowed to
        // this one first; other selected swatches would otherwise be at stake. `style` must not be
        // used after the deletion.
        materials->Styles().DeselectAll();
        materials->Styles().SelectOnly(&style);
        RefreshPanelIfOpen(app.GetFrameManager(), 6);
        RefreshPanelIfOpen(app.GetFrameManager(), 7);
        materials->DeleteStyles(true, true);
        app.GetSceneManager()->WriteMaterialSwatchIndex(nullptr, true);
        return;
    }
    DravObjectStyleManager* objectStyles = app.GetObjectStyleManager();
    if (objectStyles == nullptr) return;
    objectStyles->Styles().DeselectAll();
    objectStyles->Styles().SelectOnly(&style);
    objectStyles->DeleteStyles(true, true);
    app.GetSceneManager()->WriteObjectStyleSwatchIndex(nullptr, true);
}

bool DravSwatchControl::OnMouseDown(qvEvent& event) {
    if (style != nullptr && style->QueryContent()) {
        qvPicture* badge = GetSharedPicture(kBadgePicture);
        const int32_t badgeWidth = badge != nullptr ? badge->GetWidth() : 0;
        const int32_t badgeHeight = badge != nullptr ? badge->GetHeight() : 0;
        // The badge's corner reacts slightly wider than the picture: with a 16 by 12 badge in a
        // cell 60 high, x up to 21 and y from 48 count. Such a press ends here, so it neither
        // takes the focus nor starts a drag.
        if (event.position.x <= badgeWidth + 5 && event.position.y >= frame.GetHeight() - badgeHeight) {
            AskToRepair();
            return true;
        }
    }
    SetKeyboardFocusTo(this);
    return qvDragCtl::OnMouseDown(event);
}

void DravSwatchControl::AskToRepair() {
    TolbraneApp* app = GetApp();
    const int32_t kind = GetDragKind();
    if (app == nullptr || app->GetSceneManager() == nullptr || style == nullptr || (kind != 1 && kind != 3)) return;
    // The reference outlasts the `style` member, which is cleared below before the deletion still
    // needs the object. Answer 1 leads to the refresh, 2 to the deletion, and any other changes
    // nothing here.
    DravStyle& asked = *style;
    const int32_t answer = app->GetSceneManager()->AskRepairSwatch(&asked, kind == 1 ? "Material" : "Object Style");
    if (answer == 1) AfterRepair(asked, kind);
    if (answer != 2) return;
    // The bin rebuilds its cells when the swatch goes: this one lets go of it first.
    SetStyle(nullptr, false);
    DeleteSwatch(asked, kind);
}
