#include "ui/dialogs/DravTextDialog.h"

#include "ui/dialogs/internal/DialogScripts.h"

#include "ui/controls/DravFontPane.h"
#include "ui/controls/DravTextEdit.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTextManager.h"
#include "managers/DravTrackManager.h"
#include "app/TolbraneApp.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"

#include "platform/win/WindowPresentation.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

// A menu value of -25000 stands for 0 (0 itself means "no item").
static constexpr int32_t kZeroItem = -25000;
static constexpr int32_t kAutoLeading = -1000;

struct DravTextDialog::ValueRow {
    const char* label;
    int32_t top;
    int32_t captionOffset, captionWidth, fieldOffset, menuOffset;
    int32_t fieldId, menuId;
    std::vector<std::pair<const char*, int32_t>> items;
    double TextAttr::*value;
    void (DravTextEdit::*apply)(double);
};

static const std::vector<std::pair<const char*, int32_t>> kScaleItems{
    {" 25", 25}, {" 50", 50}, {" 75", 75}, {" 90", 90}, {" 100", 100}, {" 110", 110}, {" 125", 125}, {" 150", 150},
    {" 175", 175}, {" 200", 200}};
static const std::vector<std::pair<const char*, int32_t>> kSpacingItems{
    {" -100", -100}, {" -75", -75},  {" -50", -50},   {" -20", -20},   {" -10", -10},  {" 0", kZeroItem},
    {" 50", 50},     {" 100", 100}, {" 200", 200}, {" 500", 500}, {" 1000", 1000}};
static const std::vector<std::pair<const char*, int32_t>> kKerningItems{
    {" -100", -100}, {" -75", -75}, {" -50", -50}, {" -20", -20}, {" -10", -10}, {" 0", kZeroItem},
    {" 10", 10},     {" 20", 20},   {" 50", 50},   {" 75", 75},   {" 100", 100}};

const std::vector<DravTextDialog::ValueRow>& DravTextDialog::Rows() {
    static const std::vector<ValueRow> rows{
        {"Size", 5, 222, 45, 267, 311, 14, 15,
         {{" 60", 60}, {" 72", 72}, {" 100", 100}, {" 120", 120}, {" 150", 150}, {" 200", 200}},
         &TextAttr::Size, &DravTextEdit::SetSize},
        {"Leading", 25, 222, 45, 267, 311, 16, 17,
         {{"Auto", kAutoLeading},
          {"---", qvMenu::kSeparatorValue},
          {" 60", 60},
          {" 72", 72},
          {" 100", 100},
          {" 120", 120},
          {" 150", 150},
          {" 200", 200}},
         &TextAttr::Leading, &DravTextEdit::SetLeading},
        {"Spacing", 45, 222, 45, 267, 311, 18, 19, kSpacingItems, &TextAttr::Spacing, &DravTextEdit::SetSpacing},
        {"Kerning", 65, 222, 45, 267, 311, 26, 27, kKerningItems, &TextAttr::Kerning, &DravTextEdit::SetKerning},
        {"Width Scale", 5, 345, 70, 412, 456, 20, 21, kScaleItems, &TextAttr::WidthScale,
         &DravTextEdit::SetWidthScale},
        {"Height Scale", 25, 345, 70, 412, 456, 22, 23, kScaleItems, &TextAttr::HeightScale,
         &DravTextEdit::SetHeightScale},
        {"Base Shift", 45, 345, 70, 412, 456, 24, 25,
         {{" -50", -50}, {" -36", -36}, {" -20", -20}, {" -10", -10}, {" 0", kZeroItem}, {" 10", 10}, {" 20", 20},
          {" 36", 36}, {" 50", 50}},
         &TextAttr::BaseShift, &DravTextEdit::SetBaseShift},
    };
    return rows;
}

namespace {

/// Fills the dialog's font menu from the text manager's list.
class FontMenuFiller : public FontMenuTarget {
public:
    FontMenuFiller(qvMenu& menu, qvWindow* owner) : menu(menu), owner(owner) {}
    void AddItem(const char* text, int32_t value) override { menu.AddItem(text, value); }
    void AddSeparator() override { menu.AddSeparator(); }
    FontMenuTarget& AddSubMenu(const char* text) override {
        auto* sub = new qvMenu(qvRect(0, 0, 0, 0), owner, 0, false, true);
        menu.AddSubMenu(text, sub);  // the menu owns it
        subs.push_back(std::make_unique<FontMenuFiller>(*sub, owner));
        return *subs.back();
    }

private:
    qvMenu& menu;
    qvWindow* owner;
    std::vector<std::unique_ptr<FontMenuFiller>> subs;
};

}  // namespace

static bool sizeWarningShown = false;

void DravTextDialog::ResetSizeWarning() { sizeWarningShown = false; }

static DravTextManager* TextManager() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetTextManager() : nullptr;
}

DravTextDialog::DravTextDialog(const qvRect& frame, const char* title, TextDialogSession& session)
    : qvTabbedWindow(frame, nullptr, title, false, true, false, false, true), session(session), block(session.block) {
    if (block != nullptr) savedCopy = TextBlock::TextBlockCopy(*block);  // the scene owns it
    Create();
    SetBackgroundColor(qvColor(1), true);

    DravTextManager* text = TextManager();
    fontMenu = std::make_unique<qvMenu>(qvRect(kPaneWidth, 4, kPaneWidth + 200, 21), this, kFontMenuId, false, true);
    fontCaption = std::make_unique<qvCaption>(qvRect(kPaneWidth, 4, kPaneWidth + 200, 21), this, "");
    sideControls.push_back(fontCaption.get());
    sideOffsets.push_back(0);
    if (text != nullptr) {
        FontMenuFiller filler(*fontMenu, this);
        text->BuildFontList(&filler, false);
    }
    const int32_t height = frame.bottom - frame.top;
    static const FontList noFonts;
    pane = std::make_unique<DravFontPane>(qvRect(0, 0, kPaneWidth, height), this, kFontPaneId, fontMenu.get(),
                                          text != nullptr ? &text->GetMenuFontList() : &noFonts);
    DravPrefs* prefs = GetApp() != nullptr ? GetApp()->GetPrefs() : nullptr;
    pane->SetFavouriteCount(prefs != nullptr ? prefs->GetTextAttrCount() : 0, false);

    // The first attributes: the given font at 72, else the defaults; a block's last
    // character's attributes when it has characters.
    currentAttr = std::make_unique<TextAttr>();
    currentAttr->Size = 72;
    currentAttr->Alignment = 1;
    if (!session.fontName.empty() && session.fontName[0] != ' ')
        std::snprintf(currentAttr->Name, sizeof currentAttr->Name, "%s", session.fontName.c_str());
    TextBlock* source = block != nullptr && block->EditorBlock() != nullptr ? block->EditorBlock() : block;
    if (source != nullptr && source->CharCount() > 0) currentAttr->Assign(*source->CharAttr(source->CharCount() - 1));
    currentAttr->Index = TextAttr::FindFont(currentAttr->Name);
    currentAttr->EmWidth = currentAttr->GetEmWidth();
    if (text != nullptr) fontMenu->SelectValue(text->MenuIndexOfFace(currentAttr->Name) + 1);

    auto side = [&](qvWindow* control, int32_t offset) {
        sideControls.push_back(control);
        sideOffsets.push_back(offset);
    };
    previewBox = std::make_unique<qvCheckbox>(qvRect(kPaneWidth + 39, 38, kPaneWidth + 179, 55), this,
                                              "Show Font Previews", kFontPreviewsId);
    side(previewBox.get(), 39);
    centerBox = std::make_unique<qvCheckbox>(qvRect(kPaneWidth + 39, 55, kPaneWidth + 179, 72), this,
                                             "Center Text Block", kCenterTextBlockId);
    side(centerBox.get(), 39);
    if (session.centerTextBlock) centerBox->Check();
    for (const ValueRow& row : Rows()) {
        rowCaptions.push_back(std::make_unique<qvCaption>(
            qvRect(kPaneWidth + row.captionOffset, row.top + 2, kPaneWidth + row.captionOffset + row.captionWidth,
                   row.top + 19),
            this, row.label));
        side(rowCaptions.back().get(), row.captionOffset);
        rowFields.push_back(std::make_unique<qvEditField>(
            qvRect(kPaneWidth + row.fieldOffset, row.top, kPaneWidth + row.fieldOffset + 30, row.top + 17), this,
            row.fieldId));
        side(rowFields.back().get(), row.fieldOffset);
        AddToTabOrder(rowFields.back().get());
        rowMenus.push_back(std::make_unique<qvMenu>(
            qvRect(kPaneWidth + row.menuOffset, row.top, kPaneWidth + row.menuOffset + 18, row.top + 17), this,
            row.menuId));
        for (const auto& [label, value] : row.items) {
            if (value == qvMenu::kSeparatorValue)
                rowMenus.back()->AddSeparator();
            else
                rowMenus.back()->AddItem(label, value);
        }
        side(rowMenus.back().get(), row.menuOffset);
    }
    const int32_t width = frame.right - frame.left;
    okButton = std::make_unique<qvButton>(qvRect(width - 80, 5, width - 10, 25), this, "OK", kOkId);
    cancelButton = std::make_unique<qvButton>(qvRect(width - 80, 30, width - 10, 50), this, "Cancel", kCancelId);
    rebuildBox = std::make_unique<qvCheckbox>(qvRect(width - 80, 55, width, 85), this, "Rebuild all\rcharacters",
                                              kRebuildAllId);
    if (session.rebuildAll) rebuildBox->Check();

    const int32_t wrap = source != nullptr ? int32_t(source->MaxWidth) : 0;
    editor = std::make_unique<DravTextEdit>(qvRect(kPaneWidth, 100, width - 16, height - 16), this, kEditorId,
                                            wrap > 0 ? wrap : 600, source, *currentAttr);
    MoveTo(session.left, session.top);
    SetClientSize(width, height);
    LayOut(width, height);
    Show();
    UpdateFromSelection();
    SetKeyboardFocusTo(editor.get());
}

DravTextDialog::~DravTextDialog() {
    editor.reset();
    pane.reset();
    if (savedCopy != nullptr) savedCopy->GetScene()->DeleteMember(savedCopy);
}

qvEditField& DravTextDialog::ValueField(int32_t fieldId) const {
    for (size_t i = 0; i < Rows().size(); ++i)
        if (Rows()[i].fieldId == fieldId) return *rowFields[i];
    return *rowFields.front();
}

qvMenu& DravTextDialog::ValueMenu(int32_t menuId) const {
    for (size_t i = 0; i < Rows().size(); ++i)
        if (Rows()[i].menuId == menuId) return *rowMenus[i];
    return *rowMenus.front();
}


void DravTextDialog::LayOut(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        RECT client{};
        GetClientRect(GetNativeHandle(), &client);
        width = client.right - client.left;
        height = client.bottom - client.top;
    }
    qvRect paneFrame;
    pane->GetFrame(paneFrame);
    const int32_t w = paneFrame.right - paneFrame.left;
    pane->SetFrame(qvRect(0, 0, w, height));
    okButton->SetFrame(qvRect(width - 80, 5, width - 10, 25));
    cancelButton->SetFrame(qvRect(width - 80, 30, width - 10, 50));
    rebuildBox->SetFrame(qvRect(width - 80, 55, width, 85));
    editor->SetFrame(qvRect(w, 100, width - 16, height - 16));
    for (size_t i = 0; i < sideControls.size(); ++i) {
        qvRect r;
        sideControls[i]->GetFrame(r);
        const int32_t left = w + sideOffsets[i];
        sideControls[i]->SetFrame(qvRect(left, r.top, left + (r.right - r.left), r.bottom));
    }
    UpdateFromSelection();
}

bool DravTextDialog::OnSize(qvEvent&) {
    if (pane == nullptr) return true;
    LayOut(0, 0);
    RECT client{};
    GetClientRect(GetNativeHandle(), &client);
    pane->SetMaxWidth(client.right - client.left - 568);
    MarkDirty();
    return true;
}

bool DravTextDialog::Draw(qvEvent& event) { return qvTabbedWindow::Draw(event); }

void DravTextDialog::OnSetFocus() {
    if (editor != nullptr) SetKeyboardFocusTo(editor.get());
}

bool DravTextDialog::OnKeyDown(qvEvent& event) {
    SetKeyboardFocusTo(editor.get());
    editor->OnKeyDown(event);
    return true;
}

bool DravTextDialog::OnMouseUp(qvEvent& event) {
    qvRect r;
    editor->GetFrame(r);
    if (event.position.x >= r.left && event.position.x < r.right && event.position.y >= r.top &&
        event.position.y < r.bottom)
        UpdateFromSelection();
    return true;
}

void DravTextDialog::Notify(int32_t id, int32_t value) {
    qvEvent event;
    event.kind = qvEvent::kCommand;
    event.id = id;
    event.value = value;
    HandleEvent(event);
}

void DravTextDialog::SetCaption(const char* text) {
    captionText = text;
    fontCaption->SetText(text);
}

static std::string FormatValue(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

void DravTextDialog::UpdateFromSelection() {
    if (editor == nullptr) return;
    const DravTextEdit::AttrValue font = editor->QueryFontIndex();
    if (!font.uniform) {
        SetCaption("multiple selected");
        pane->SelectByIndex(0);
    } else {
        const TextAttr& attr = editor->CurrentAttr();
        std::snprintf(currentAttr->Name, sizeof currentAttr->Name, "%s", attr.Name);
        SetCaption(attr.Name);
        if (DravTextManager* text = TextManager(); text != nullptr) {
            const int32_t menuIndex = text->MenuIndexOfFace(attr.Name);
            if (menuIndex > 0 && pane->GetSelectedName() != attr.Name) pane->SelectByIndex(menuIndex + 1);
        }
    }
    const std::pair<int32_t, DravTextEdit::AttrValue (DravTextEdit::*)() const> queries[] = {
        {14, &DravTextEdit::QuerySize},        {16, &DravTextEdit::QueryLeading},
        {18, &DravTextEdit::QuerySpacing},     {26, &DravTextEdit::QueryKerning},
        {20, &DravTextEdit::QueryWidthScale},  {22, &DravTextEdit::QueryHeightScale},
        {24, &DravTextEdit::QueryBaseShift}};
    for (const auto& [fieldId, query] : queries) {
        const DravTextEdit::AttrValue v = (editor.get()->*query)();
        qvEditField& field = ValueField(fieldId);
        if (!v.uniform) {
            field.SetText("");
            continue;
        }
        if (fieldId == 16) {
            // Automatic leading shows 1.2 x Size in parentheses.
            double leading = v.value;
            if (editor->CurrentAttr().Leading == kAutoLeading) leading = -std::abs(leading);
            char text[32];
            if (leading < 0)
                std::snprintf(text, sizeof text, "(%d)", int32_t(std::floor(-leading)));
            else
                std::snprintf(text, sizeof text, "%d", int32_t(leading));
            field.SetText(text);
            continue;
        }
        if (fieldId == 18 || fieldId == 26) {
            field.SetText(std::to_string(int32_t(v.value)).c_str());
            continue;
        }
        field.SetText(FormatValue(v.value).c_str());
    }
}

void DravTextDialog::FieldChanged(const ValueRow& row) {
    qvEditField& field = ValueField(row.fieldId);
    const std::string text = field.GetText();
    if (text.empty() || (text.front() == '(' && text.back() == ')')) return;  // the automatic value on show
    const double v = field.GetDouble();
    if (v == currentAttr.get()->*row.value) return;
    currentAttr.get()->*row.value = v;
    (editor.get()->*row.apply)(v);
    if (row.fieldId == kSizeFieldId) UpdateFromSelection();
    SetKeyboardFocusTo(editor.get());
}

void DravTextDialog::MenuChosen(const ValueRow& row) {
    int32_t value = ValueMenu(row.menuId).GetSelectedValue();
    if (value == 0 || value == qvMenu::kSeparatorValue) return;
    if (value == kAutoLeading) {
        currentAttr->Leading = kAutoLeading;
        editor->SetLeading(kAutoLeading);
        UpdateFromSelection();
        SetKeyboardFocusTo(editor.get());
        return;
    }
    if (value == kZeroItem) value = 0;
    ValueField(row.fieldId).SetText(std::to_string(value).c_str());
    FieldChanged(row);
}

void DravTextDialog::FontChosen() {
    const std::string name = pane->GetSelectedName();
    if (name.empty() || name == "multiple selected") return;
    SetCaption(name.c_str());
    std::snprintf(currentAttr->Name, sizeof currentAttr->Name, "%s", name.c_str());
    currentAttr->Index = TextAttr::FindFont(currentAttr->Name);
    currentAttr->EmWidth = currentAttr->GetEmWidth();
    editor->SetFontName(currentAttr->Name);
    editor->Redraw();
}

bool DravTextDialog::SizeWarningDeclined() const {
    if (sizeWarningShown) return false;
    const TextBlock* text = editor->GetTextBlock();
    bool small = false;
    for (int32_t i = 0; text != nullptr && i < text->CharCount(); ++i)
        if (const TextAttr* attr = text->CharAttr(i); attr != nullptr && attr->Size < 60) small = true;
    if (!small) return false;
    sizeWarningShown = true;
    const int32_t answer = ShowAlert(
        const_cast<DravTextDialog*>(this),
        "Warning: You have set the font size below 60.\rPresets and smoothing are designed to work with\r72 point "
        "letters. Using smaller values will\rmake your letters look blocky and will require\rextra adjustments. Only "
        "use values smaller than 72\rwhen you know what you're doing.",
        "OK", "Edit", nullptr, 0, nullptr);
    return answer == 2;
}

void DravTextDialog::Confirm() {
    if (SizeWarningDeclined()) {
        SetKeyboardFocusTo(editor.get());
        return;
    }
    TolbraneApp* app = GetApp();
    DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr;
    if (block == nullptr || objects == nullptr || savedCopy == nullptr) {
        QuitMessageLoop();
        return;
    }
    DravTrackManager* tracks = app->GetTrackManager();
    TextEditOptions options;
    options.temporary = session.temporary;
    options.keepTrackUnchosen = session.buildFlag;
    options.centerTextBlock = centerBox->IsChecked();
    options.rebuildAll = rebuildBox->IsChecked();
    if (tracks != nullptr) options.targetTrack = tracks->FindTargetTrack(&options.targetObject);
    session.targetTrack = options.targetTrack;
    session.targetObject = options.targetObject;
    objects->DeselectAll();
    okFlag = true;
    // The typed text becomes the block's editor text.
    if (TextBlock* typed = block->EditorBlock(); typed != nullptr && editor->GetTextBlock() != nullptr)
        typed->CopyContents(*editor->GetTextBlock());
    const TextEditResult result = objects->ApplyTextEdit(*block, *savedCopy, options);
    if (result == TextEditResult::Cancelled) {
        okFlag = false;
        SetKeyboardFocusTo(editor.get());
        return;
    }
    session.blockDeleted = result == TextEditResult::BlockDeleted;
    if (session.blockDeleted) block = nullptr;
    if (!session.temporary && tracks != nullptr) {
        tracks->ResetAllTracks();
        tracks->RemoveEmptyTracks(false);
        tracks->GoToFrame(tracks->GetCurrentFrame(), true, false, true);
    }
    QuitMessageLoop();
}

bool DravTextDialog::HandleEvent(qvEvent& event) {
    if (event.value == qvControl::kTabValue && !qvTabbedWindow::HandleEvent(event)) return false;
    if (event.value == DravTextEdit::kNotifyFontPane) {
        SetKeyboardFocusTo(pane.get());
        return false;
    }
    if (event.value == DravTextEdit::kNotifyCancel) {
        Notify(kCancelId, 0);
        return false;
    }
    if (event.value == DravTextEdit::kNotifyJustify) {
        Notify(kOkId, 0);
        return false;
    }
    for (const ValueRow& row : Rows()) {
        if (event.id == row.fieldId && event.value != -12345 && event.value != qvControl::kTabValue) {
            FieldChanged(row);
            return false;
        }
        if (event.id == row.menuId) {
            MenuChosen(row);
            return false;
        }
    }
    switch (event.id) {
        case kOkId: Confirm(); return false;
        case kCancelId: QuitMessageLoop(); return false;
        case kFontMenuId: FontChosen(); return false;
        case kFontPreviewsId: pane->SetPreviewFonts(previewBox->IsChecked()); pane->Redraw(); return false;
        case kEditorId:
            if (event.value == DravTextEdit::kNotifyConfirm) {
                Notify(kOkId, 0);
                return false;
            }
            currentAttr->Assign(editor->CurrentAttr());
            UpdateFromSelection();
            editor->Redraw();
            return false;
        case kFontPaneId:
            switch (event.value) {
                case DravFontPane::kNotifyResized: LayOut(0, 0); return false;
                case DravFontPane::kNotifyCtrlTab: Notify(kOkId, 0); return false;
                case DravFontPane::kNotifyTab: SetKeyboardFocusTo(editor.get()); return false;
                case DravFontPane::kNotifyUndo: editor->Undo(); return false;
                case DravFontPane::kNotifyRedo: editor->Redo(); return false;
                default: FontChosen(); return false;
            }
        default: return true;
    }
}

// ---- Running the dialog --------------------------------------------------------------------------

using Scripts = dialogs::detail::DialogScripts<DravTextDialog>;

void QueueTextDialogScript(TextDialogScript script) { Scripts::Queue(std::move(script)); }
void ClearTextDialogScripts() { Scripts::Clear(); }

// A dialog the script left open is cancelled, as a person pressing Cancel would.
static void CancelLeftOpen(DravTextDialog& dialog) {
    dialog.PostNotify(DravTextDialog::kCancelId, 0, qvEvent::kCommand);
}

bool RunTextDialog(TextDialogSession& session) {
    const bool scripted = Scripts::HasWaiting();
    if (!scripted && GetWindowPresenter() == nullptr) return false;  // nobody is there to work it
    DravTextDialog dialog(qvRect(0, 0, session.width, session.height), "3D Text", session);
    Scripts::Arm(dialog, 0x7E7, CancelLeftOpen);
    Scripts::RunLoop(dialog);
    session.accepted = dialog.Accepted();
    session.centerTextBlock = dialog.CenterTextBlockBox().IsChecked();
    int32_t x = 0, y = 0, w = 0, h = 0;
    dialog.GetScreenPosition(x, y);
    dialog.GetScreenSize(w, h);
    session.left = x;
    session.top = y;
    session.width = w;
    session.height = h - 32;
    dialog.Hide();
    return true;
}
