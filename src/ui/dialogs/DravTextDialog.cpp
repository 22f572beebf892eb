/*
 * Builds and runs the 3D text editor window, in which the font pane, the value fields and the text
 * editor are kept in step. A change in a control is written to currentAttr and to the editor,
 * while a notice from the editor runs the other way, through UpdateFromSelection, into the
 * controls. The typed text reaches the scene's block in Confirm, which hands it to the object
 * manager along with a copy taken when the dialog opened. RunTextDialog replaces missing fonts
 * before the loop and keeps the window's place, size and results in the session.
 */
#include "ui/dialogs/DravTextDialog.h"

#include "ui/dialogs/internal/DialogScripts.h"

#include "ui/dialogs/InputPrompts.h"

#include "ui/controls/DravFontPane.h"
#include "ui/controls/DravTextEdit.h"
#include "app/DravSceneManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTextManager.h"
#include "managers/MissingFonts.h"
#include "managers/DravTrackManager.h"
#include "app/TolbraneApp.h"
#include "scene/SceneX.h"
#include "text/CanonicalComposition.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"
#include "text/Font.h"
#include "foundation/AttentionMessage.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvScrollButton.h"
#include "toolkit/controls/qvWidthMarker.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvScrollbar.h"

#include "platform/FontCatalog.h"
#include "platform/win/WindowPresentation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

// A menu value of -25000 stands for 0 (0 itself means "no item").
static constexpr int32_t kZeroItem = -25000;
// Serves both as the menu value of "Auto" and as the number stored in TextAttr::Leading, so a
// leading of exactly -1000 cannot mean a distance.
static constexpr int32_t kAutoLeading = -1000;

// One adjustable text value: its caption, field, stepper and menu, plus where it lives and how it
// is applied. Horizontal offsets count from the font pane's right edge.
struct DravTextDialog::ValueRow {
    const char* label;
    int32_t top;
    int32_t captionOffset, captionWidth, fieldOffset, menuOffset;
    int32_t fieldId, menuId;
    double largeStep;  ///< the stepper's step with Shift held (1 without)
    std::vector<std::pair<const char*, int32_t>> items;
    // These two member pointers let FieldChanged and MenuChosen serve every row: the first names
    // the value in currentAttr, the second the editor call that changes the selection.
    double TextAttr::*value;
    void (DravTextEdit::*apply)(double);
};

static const std::vector<std::pair<const char*, int32_t>> kScaleItems{
    {" 25", 25}, {" 50", 50}, {" 75", 75}, {" 90", 90}, {" 100", 100}, {" 110", 110}, {" 125", 125}, {" 150", 150},
    {" 175", 175}, {" 200", 200}};
// Zero is listed as kZeroItem because MenuChosen takes a plain 0 as no choice.
static const std::vector<std::pair<const char*, int32_t>> kSpacingItems{
    {" -100", -100}, {" -75", -75},  {" -50", -50},   {" -20", -20},   {" -10", -10},  {" 0", kZeroItem},
    {" 50", 50},     {" 100", 100}, {" 200", 200}, {" 500", 500}, {" 1000", 1000}};
static const std::vector<std::pair<const char*, int32_t>> kKerningItems{
    {" -100", -100}, {" -75", -75}, {" -50", -50}, {" -20", -20}, {" -10", -10}, {" 0", kZeroItem},
    {" 10", 10},     {" 20", 20},   {" 50", 50},   {" 75", 75},   {" 100", 100}};

// The table is built on first use and then shared. Its order is the index into rowFields,
// rowSteppers and rowMenus, so those lists must be filled by walking it from start to end. A row's
// position may change, but its ids are also written out in UpdateFromSelection.
const std::vector<DravTextDialog::ValueRow>& DravTextDialog::Rows() {
    static const std::vector<ValueRow> rows{
        {"Size", 5, 222, 45, 267, 311, 14, 15, 4,
         {{" 60", 60}, {" 72", 72}, {" 100", 100}, {" 120", 120}, {" 150", 150}, {" 200", 200}},
         &TextAttr::Size, &DravTextEdit::SetSize},
        {"Leading", 25, 222, 45, 267, 311, 16, 17, 4,
         {{"Auto", kAutoLeading},
          {"---", qvMenu::kSeparatorValue},
          {" 60", 60},
          {" 72", 72},
          {" 100", 100},
          {" 120", 120},
          {" 150", 150},
          {" 200", 200}},
         &TextAttr::Leading, &DravTextEdit::SetLeading},
        {"Spacing", 45, 222, 45, 267, 311, 18, 19, 10, kSpacingItems, &TextAttr::Spacing, &DravTextEdit::SetSpacing},
        {"Kerning", 65, 222, 45, 267, 311, 26, 27, 10, kKerningItems, &TextAttr::Kerning, &DravTextEdit::SetKerning},
        {"Width Scale", 5, 345, 70, 412, 456, 20, 21, 5, kScaleItems, &TextAttr::WidthScale,
         &DravTextEdit::SetWidthScale},
        {"Height Scale", 25, 345, 70, 412, 456, 22, 23, 5, kScaleItems, &TextAttr::HeightScale,
         &DravTextEdit::SetHeightScale},
        {"Base Shift", 45, 345, 70, 412, 456, 24, 25, 2,
         {{" -50", -50}, {" -36", -36}, {" -20", -20}, {" -10", -10}, {" 0", kZeroItem}, {" 10", 10}, {" 20", 20},
          {" 36", 36}, {" 50", 50}},
         &TextAttr::BaseShift, &DravTextEdit::SetBaseShift},
    };
    return rows;
}

// The tool tip and help of a value row's caption (no help: null).
struct RowTexts {
    // The link to a value row is this text, compared letter by letter; a label changed in only one
    // of the two tables loses its tip.
    const char* label;
    const char* toolTip;
    const char* help;
};
static constexpr int32_t kBaseShiftFieldId = 24;
static constexpr RowTexts kRowTexts[] = {
    {"Size", "Scrub or type numbers to\rset the size of the text",
     "Using large sizes for text will create\rbetter 3D models. Stay above 72.\r\rEvery character can have its own "
     "Size, Font,\rScale, etc. In order to make a change to a\rcharacter it needs to be selected.\r\rSelect "
     "characters by dragging over them.\rDouble click to select entire words."},
    {"Leading", "Set the space between lines of text", nullptr},
    {"Spacing", "Set the space between the selected characters", nullptr},
    {"Kerning", "Set the space between two characters",
     "Use Option (Alt) and the left/right\rarrow keys to adjust kerning with\ryour keyboard."},
    {"Width Scale", "Adjust the width of the selected characters", nullptr},
    {"Height Scale", "Adjust the height of the selected characters", nullptr},
    {"Base Shift", "Move characters above or below the baseline", nullptr},
};

// The position in the table is the alignment value itself: 0 left, 1 centre, 2 right, then the two
// justified forms. The button ids follow the same order from kAlignLeftId.
struct AlignButtonSpec {
    int32_t offset;
    int32_t normalPicture;
    int32_t pressedPicture;
    const char* toolTip;
};
static constexpr AlignButtonSpec kAlignButtons[DravTextDialog::kAlignmentCount] = {
    {42, 346, 345, "Align Left"},
    {67, 344, 343, "Align Center"},
    {92, 342, 341, "Align Right"},
    {117, 1085, 1086, "Justify with last line\raligned left"},
    {142, 1202, 1203, "Justify all lines"}};

// Hovering changes nothing visible: each hover state gets the picture of the state beneath it.
static void SetStatePictures(qvPictureButton& button, int32_t normal, int32_t pressed) {
    button.SetNormalPicture(normal);
    button.SetHoverPicture(normal);
    button.SetPressedPicture(pressed);
    button.SetPressedHoverPicture(pressed);
    button.SetHoverDownPicture(pressed);
}

namespace {

/// Fills the dialog's font menu from the text manager's list.
class FontMenuFiller : public FontMenuTarget {
public:
    // The filler only borrows the menu, which has to outlive it; the items stay in the menu after
    // the filler is gone.
    FontMenuFiller(qvMenu& menu, qvWindow* owner) : menu(menu), owner(owner) {}
    void AddItem(const char* text, int32_t value) override { menu.AddItem(text, value); }
    void AddSeparator() override { menu.AddSeparator(); }
    // Returns a filler for the new submenu, so the text manager can fill nested levels with the
    // same calls. The reference is valid only as long as this filler, which owns the nested one.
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

// Shared by all text dialogs of the running program, so the warning appears once until
// ResetSizeWarning is called.
static bool sizeWarningShown = false;

void DravTextDialog::ResetSizeWarning() { sizeWarningShown = false; }

static DravTextManager* TextManager() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetTextManager() : nullptr;
}

// The face a letter of that name is built in: the name itself when the font list holds it,
// else the face the list puts in its place. The font field shows it, not a name that no
// installed font answers to.
static std::string FaceInUse(const char* name) {
    // If the list answers the name "A" with an entry called "B" that has no alternative name "A",
    // the result is "B". A match on either alternative name keeps the name as given, and so does a
    // lookup without an entry.
    const FontCatalogEntry* used = TextAttr::FontEntry(TextAttr::FindFont(name));
    if (used == nullptr || used->name == name || used->altName1 == name || used->altName2 == name) return name;
    return used->name;
}

// The controls are built first and laid out last: LayOut and UpdateFromSelection need the editor,
// the pane and the rows to exist. Until the pane exists, OnSize returns early, and the update
// methods do the same while there is no editor.
DravTextDialog::DravTextDialog(const qvRect& frame, const char* title, TextDialogSession& session)
    : qvTabbedWindow(frame, nullptr, title, false, true, false, false, true), session(session), block(session.block) {
    if (block != nullptr) savedCopy = TextBlock::TextBlockCopy(*block);  // the scene owns it
    Create();
    SetBackgroundColor(qvColor(1), true);

    DravTextManager* text = TextManager();
    fontMenu = std::make_unique<qvMenu>(qvRect(kPaneWidth, 4, kPaneWidth + 200, 21), this, kFontMenuId, false, true);
    fontCaption = std::make_unique<qvCaption>(qvRect(kPaneWidth, 4, kPaneWidth + 200, 21), this, "");
    // sideControls and sideOffsets run in parallel and hold what moves when the pane's width
    // changes; the caption sits directly at the pane's edge.
    sideControls.push_back(fontCaption.get());
    sideOffsets.push_back(0);
    if (text != nullptr) {
        FontMenuFiller filler(*fontMenu, this);
        text->BuildFontList(&filler, false);
    }
    const int32_t height = frame.bottom - frame.top;
    // Static because the pane is given a pointer to the list, which must stay valid after the
    // constructor returns.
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
    // The block's editor text is preferred when there is one; otherwise the block itself supplies
    // the characters.
    TextBlock* source = block != nullptr && block->EditorBlock() != nullptr ? block->EditorBlock() : block;
    if (source != nullptr && source->CharCount() > 0) currentAttr->Assign(*source->CharAttr(source->CharCount() - 1));
    // Index and EmWidth are derived from the font name and have to be worked out again whenever
    // Name is replaced.
    currentAttr->Index = TextAttr::FindFont(currentAttr->Name);
    currentAttr->EmWidth = currentAttr->GetEmWidth();
    if (text != nullptr) fontMenu->SelectValue(text->MenuIndexOfFace(currentAttr->Name) + 1);
    // The value indexes the alignment buttons, so a number outside the table is pulled to its
    // nearest end.
    alignment = std::clamp(currentAttr->Alignment, int32_t(0), kAlignmentCount - 1);

    // Registers a control with its distance from the pane, so that LayOut can place it again
    // later.
    auto side = [&](qvWindow* control, int32_t offset) {
        sideControls.push_back(control);
        sideOffsets.push_back(offset);
    };
    previewBox = std::make_unique<qvCheckbox>(qvRect(kPaneWidth + 39, 38, kPaneWidth + 179, 55), this,
                                              "Show Font Previews", kFontPreviewsId);
    side(previewBox.get(), 39);
    previewBox->SetToolTip("Turn off font previews", false);
    // The pane previews the fonts as the preferences say, and the box shows it.
    if (prefs == nullptr || prefs->showNativeFonts) previewBox->Check();
    pane->SetPreviewFonts(previewBox->IsChecked());
    centerBox = std::make_unique<qvCheckbox>(qvRect(kPaneWidth + 39, 55, kPaneWidth + 179, 72), this,
                                             "Center Text Block", kCenterTextBlockId);
    side(centerBox.get(), 39);
    if (session.centerTextBlock) centerBox->Check();
    centerBox->SetToolTip("Used when doing versioning", false);
    centerBox->SetHelpText(
        "When OFF, the baseline of the top line of\rtext is used as the registration point.\rGood for lower "
        "thirds.\r\rWhen ON, the center of the text block is\rused as the registration point.\rGood for doing main "
        "titles.",
        false);
    for (int32_t i = 0; i < kAlignmentCount; ++i) {
        const AlignButtonSpec& spec = kAlignButtons[i];
        alignButtons.push_back(std::make_unique<qvPictureButton>(
            qvRect(kPaneWidth + spec.offset, 24, kPaneWidth + spec.offset + 25, 37), this, kAlignLeftId + i));
        SetStatePictures(*alignButtons.back(), spec.normalPicture, spec.pressedPicture);
        alignButtons.back()->SetToolTip(spec.toolTip, false);
        side(alignButtons.back().get(), spec.offset);
    }
    ShowAlignment(alignment);
    // Every pass adds exactly one caption, field, stepper and menu, which keeps the lists on the
    // same index as the table.
    for (const ValueRow& row : Rows()) {
        rowCaptions.push_back(std::make_unique<qvCaption>(
            qvRect(kPaneWidth + row.captionOffset, row.top + 2, kPaneWidth + row.captionOffset + row.captionWidth,
                   row.top + 19),
            this, row.label));
        side(rowCaptions.back().get(), row.captionOffset);
        for (const RowTexts& texts : kRowTexts) {
            if (std::strcmp(texts.label, row.label) != 0) continue;
            rowCaptions.back()->SetToolTip(texts.toolTip, false);
            if (texts.help != nullptr) rowCaptions.back()->SetHelpText(texts.help, false);
        }
        rowFields.push_back(std::make_unique<qvEditField>(
            qvRect(kPaneWidth + row.fieldOffset, row.top, kPaneWidth + row.fieldOffset + 30, row.top + 17), this,
            row.fieldId));
        side(rowFields.back().get(), row.fieldOffset);
        AddToTabOrder(rowFields.back().get());
        // The parts touch each other: for Size the field spans 267 to 297, the stepper 297 to 311
        // and the menu 311 to 329, all counted from the pane's edge.
        const int32_t stepperOffset = row.fieldOffset + 30;
        // The stepper is built with its field's id as well as the field, so a notice under that id
        // reaches FieldChanged whichever of the two sent it. Size steps by 1, or by 4 with Shift.
        rowSteppers.push_back(std::make_unique<qvScrollButton>(
            qvRect(kPaneWidth + stepperOffset, row.top, kPaneWidth + stepperOffset + 14, row.top + 17), this,
            row.fieldId, rowFields.back().get(), 1.0, -1.0, row.largeStep, -row.largeStep));
        rowSteppers.back()->SetNormalPicture(1087);
        rowSteppers.back()->SetUpPressedPicture(1088);
        rowSteppers.back()->SetDownPressedPicture(1089);
        side(rowSteppers.back().get(), stepperOffset);
        rowMenus.push_back(std::make_unique<qvMenu>(
            qvRect(kPaneWidth + row.menuOffset, row.top, kPaneWidth + row.menuOffset + 18, row.top + 17), this,
            row.menuId));
        for (const auto& [label, value] : row.items) {
            if (value == qvMenu::kSeparatorValue)
                rowMenus.back()->AddSeparator();
            else
                rowMenus.back()->AddItem(label, value);
        }
        rowMenus.back()->SetNormalPicture(1090);
        rowMenus.back()->SetPressedPicture(1091);
        if (row.fieldId == kBaseShiftFieldId)
            rowMenus.back()->SetToolTip("Move characters above or below the baseline", false);
        side(rowMenus.back().get(), row.menuOffset);
    }
    favouriteButton = std::make_unique<qvButton>(qvRect(kPaneWidth + 348, 65, kPaneWidth + 474, 82), this,
                                                 "Add Font To Favorites", kAddFavouriteId);
    favouriteButton->SetToolTip("Turns the selected character into a Favorite", false);
    favouriteButton->SetHelpText(
        "A Favorite holds all character attributes:\rfont, size, scale, baseline shift, etc.\r\rFavorites are added "
        "to the top of the font list.\r\rFavorites can be deleted by selecting one\rand hitting the delete key.",
        false);
    side(favouriteButton.get(), 348);
    const int32_t width = frame.right - frame.left;
    // The buttons on the right hang on the window's right edge, not on the pane, so they are not
    // side controls; LayOut repeats these numbers and has to be changed with them.
    okButton = std::make_unique<qvButton>(qvRect(width - 80, 5, width - 10, 25), this, "OK", kOkId);
    cancelButton = std::make_unique<qvButton>(qvRect(width - 80, 30, width - 10, 50), this, "Cancel", kCancelId);
    rebuildBox = std::make_unique<qvCheckbox>(qvRect(width - 80, 55, width, 85), this, "Rebuild all\rcharacters",
                                              kRebuildAllId);
    if (session.rebuildAll) rebuildBox->Check();
    rebuildBox->SetToolTip("Resets the letters back\rto default position", false);
    rebuildBox->SetHelpText(
        "Strips away custom position, rotation\rand scale adjustments, for all\rcharacters in this text "
        "block.\r\rThis feature is used to reset objects when\rthey get out of alignment.  Especially when\ryou move "
        "one or two letters in a block,\rthen edit the words causing them to look\rout of position.\r\rWhen you use "
        "this feature you may have\rto re-apply any custom position changes\ryou made. However, it is usually easier "
        "to\rreposition all the words at once rather\rthan moving one or two letters to match\rthe others.\r\rWhen "
        "doing text substitution it is important\rnot to do custom positioning in the\rObject Drawing panel "
        "otherwise you may get\runexpected results.  Always move your\robjects around with the 3D controls.",
        false);

    // A block without a wrap width, or no block at all, gives 0, and the marker and the editor
    // then both start at 600.
    const int32_t wrap = source != nullptr ? int32_t(source->MaxWidth) : 0;
    widthMarker = std::make_unique<qvWidthMarker>(qvRect(kPaneWidth + 3, 90, width - 16, 100), this, kWidthMarkerId,
                                                  50.0, 10000.0, wrap > 0 ? wrap : 600);
    widthMarker->SetToolTip("Set the size of the Text Block", false);
    widthMarker->SetHelpText(
        "Sets where text will soft-wrap.\r\rEven though this is a text block,\rcharacters are not locked "
        "together.\rEvery object can be moved\rindependently in the 3D windows.\r\rIf doing Text Substitution be "
        "sure\rto make the block size large enough\rto handle the substituted text.",
        false);
    editor = std::make_unique<DravTextEdit>(qvRect(kPaneWidth, 100, width - 16, height - 16), this, kEditorId,
                                            wrap > 0 ? wrap : 600, source, *currentAttr);
    // Both bars start with an empty range; UpdateScrollBars gives them their real one once the
    // editor can be measured.
    verticalScroll = std::make_unique<qvScrollbar>(qvRect(width - 16, 100, width, height - 16), this,
                                                   kVerticalScrollId, true, 0, 0, 0);
    verticalScroll->SetPageSize(25);
    horizontalScroll = std::make_unique<qvScrollbar>(qvRect(kPaneWidth, height - 16, width - 16, height), this,
                                                     kHorizontalScrollId, false, 0, 0, 0);
    horizontalScroll->SetPageSize(25);
    MoveTo(session.left, session.top);
    // The session's size is meant for the client area, so it is set as such and the controls are
    // laid out for the same numbers.
    SetClientSize(width, height);
    LayOut(width, height);
    Show();
    UpdateFromSelection();
    // Called after Show, with the scene's own block, whose font list names what the text asks for.
    if (block != nullptr) ReportMissingFonts(*block);
    UpdateScrollBars(false);
    SetKeyboardFocusTo(editor.get());
}

// The pane was given a bare pointer to the font menu, so it is destroyed here while the menu still
// exists. The saved copy belongs to a scene and must be removed through it rather than deleted
// directly.
DravTextDialog::~DravTextDialog() {
    editor.reset();
    pane.reset();
    if (savedCopy != nullptr) savedCopy->GetScene()->DeleteMember(savedCopy);
}

// Finds the row by its field id and returns the control at the same index. An unknown id yields
// the first row's field, so a wrong id shows up as a change to Size.
qvEditField& DravTextDialog::ValueField(int32_t fieldId) const {
    for (size_t i = 0; i < Rows().size(); ++i)
        if (Rows()[i].fieldId == fieldId) return *rowFields[i];
    return *rowFields.front();
}

// Searches by the field's id, which the stepper shares, with the same fallback to the first row.
qvScrollButton& DravTextDialog::Stepper(int32_t fieldId) const {
    for (size_t i = 0; i < Rows().size(); ++i)
        if (Rows()[i].fieldId == fieldId) return *rowSteppers[i];
    return *rowSteppers.front();
}

// Searches by menu id, not field id: Size is 15 here and 14 in ValueField.
qvMenu& DravTextDialog::ValueMenu(int32_t menuId) const {
    for (size_t i = 0; i < Rows().size(); ++i)
        if (Rows()[i].menuId == menuId) return *rowMenus[i];
    return *rowMenus.front();
}


// Places everything for the given client size; zero or less means that the current client area is
// measured instead. The pane keeps the width it has and takes only the height, and all else is
// fitted to the right of it.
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
    widthMarker->SetFrame(qvRect(w + 3, 90, width - 16, 100));
    editor->SetFrame(qvRect(w, 100, width - 16, height - 16));
    verticalScroll->SetFrame(qvRect(width - 16, 100, width, height - 16));
    horizontalScroll->SetFrame(qvRect(w, height - 16, width - 16, height));
    // Only the left edge changes; top and size are read back from the control. With a pane 230
    // wide, an offset of 39 puts the control at 269.
    for (size_t i = 0; i < sideControls.size(); ++i) {
        qvRect r;
        sideControls[i]->GetFrame(r);
        const int32_t left = w + sideOffsets[i];
        sideControls[i]->SetFrame(qvRect(left, r.top, left + (r.right - r.left), r.bottom));
    }
    ShowAlignment(alignment);
    // A new editor size changes how far the text can scroll, so the ranges are worked out again
    // after the frames are set.
    UpdateScrollBars(false);
    UpdateFromSelection();
}

// An index that matches no button, such as the -1 passed for a mixed selection, releases all of
// them.
void DravTextDialog::ShowAlignment(int32_t index) {
    for (int32_t i = 0; i < kAlignmentCount; ++i) {
        if (i == index)
            alignButtons[size_t(i)]->Press();
        else
            alignButtons[size_t(i)]->Release();
    }
}

// Whole steps: a step is 10 pixels across and 20 down; a partial step still scrolls.
static int32_t StepsFor(int32_t pixels, int32_t step) { return pixels > 0 ? (pixels + step - 1) / step : 0; }

// Fits the scroll ranges to the text, optionally brings the caret into view, then passes the
// result to the editor and the width marker. The bars count in steps, the editor in pixels.
void DravTextDialog::UpdateScrollBars(bool scrollToCaret) {
    if (editor == nullptr || horizontalScroll == nullptr) return;
    qvRect r;
    editor->GetFrame(r);
    const int32_t editorWidth = r.right - r.left;
    const int32_t editorHeight = r.bottom - r.top;
    // A line can be longer than the wrap width, so the wider of the two decides.
    const int32_t contentWidth = std::max(editor->GetWrapWidth(), editor->GetMaxLineWidth());
    // A content width of 700 in an editor 600 wide gives 700 - 600 + 6 = 106 pixels, hence 11
    // steps of 10. Content that fits gives 0.
    horizontalScroll->SetRange(0, StepsFor(contentWidth - editorWidth + 6, 10));
    // The range may just have shrunk below the old position.
    horizontalScroll->ClampPosition();
    verticalScroll->SetRange(0, StepsFor(editor->GetTextHeight() - editorHeight, 20));
    verticalScroll->ClampPosition();
    if (scrollToCaret) {
        int32_t caretX = 0, caretY = 0, lineHeight = 0;
        editor->GetCaret(caretX, caretY, lineHeight);
        int32_t h = horizontalScroll->GetPosition();
        int32_t v = verticalScroll->GetPosition();
        // The caret's place inside the visible part. At caretX 700, position 0 and an editor width
        // of 600, h rises by 100 / 10 + 2 = 12, which puts the caret at 580.
        const int32_t x = caretX - h * 10;
        if (x - 10 < 0)
            h += x / 10 - 2;
        else if (x + 10 > editorWidth)
            h += (x - editorWidth) / 10 + 2;
        // Scrolling up starts when fewer than two line heights remain above the caret's y,
        // scrolling down when less than one remains beneath it. A text of 450 in an editor 400
        // high has 3 steps, and the clamp below holds v within them.
        const int32_t y = caretY - v * 20;
        if (y - 2 * lineHeight < 0)
            v += (y - lineHeight) / 20 - 2;
        else if (y + lineHeight > editorHeight)
            v += (y - editorHeight) / 20 + 2;
        horizontalScroll->SetPosition(std::clamp(h, 0, horizontalScroll->GetMaximum()));
        verticalScroll->SetPosition(std::clamp(v, 0, verticalScroll->GetMaximum()));
    }
    // Steps become pixels again: position 3 is 30 across or 60 down. The marker gets the
    // horizontal part only, so it stays aligned with the text.
    editor->SetScroll(horizontalScroll->GetPosition() * 10, verticalScroll->GetPosition() * 20);
    widthMarker->SetOffset(horizontalScroll->GetPosition() * 10);
    widthMarker->Redraw();
    horizontalScroll->Redraw();
    verticalScroll->Redraw();
}

bool DravTextDialog::OnSize(qvEvent&) {
    if (pane == nullptr) return true;
    LayOut(0, 0);
    RECT client{};
    GetClientRect(GetNativeHandle(), &client);
    // Leaves 568 pixels for the controls beside the pane: a client area 1000 wide allows a pane of
    // at most 432.
    pane->SetMaxWidth(client.right - client.left - 568);
    MarkDirty();
    return true;
}

bool DravTextDialog::Draw(qvEvent& event) { return qvTabbedWindow::Draw(event); }

void DravTextDialog::OnSetFocus() {
    if (editor != nullptr) SetKeyboardFocusTo(editor.get());
}

// Keys that reach the dialog itself are typed into the editor, which also takes the focus for the
// keys that follow.
bool DravTextDialog::OnKeyDown(qvEvent& event) {
    SetKeyboardFocusTo(editor.get());
    editor->OnKeyDown(event);
    return true;
}

bool DravTextDialog::OnMouseUp(qvEvent& event) {
    qvRect r;
    editor->GetFrame(r);
    // The right and bottom edges do not belong to the editor; a release outside it cannot have
    // come from a click there and refreshes nothing.
    if (event.position.x >= r.left && event.position.x < r.right && event.position.y >= r.top &&
        event.position.y < r.bottom)
        UpdateFromSelection();
    return true;
}

// Runs HandleEvent at once, before returning, unlike PostNotify. One kind of notice can thus be
// turned into another, such as an editor notice into OK.
void DravTextDialog::Notify(int32_t id, int32_t value) {
    qvEvent event;
    event.kind = qvEvent::kCommand;
    event.id = id;
    event.value = value;
    HandleEvent(event);
}

// The text is also kept in captionText, so the shown name is at hand without asking the control.
void DravTextDialog::SetCaption(const char* text) {
    captionText = text;
    fontCaption->SetText(text);
}

// Only the display changes to the substitute face; currentAttr keeps the name that the letter asks
// for.
void DravTextDialog::ShowFaceOf(const char* name) { SetCaption(FaceInUse(name).c_str()); }

static std::string FormatValue(double v) {
    char text[32];
    // Drops needless decimals: 72 is shown as "72" and 72.5 as "72.5", with at most six
    // significant digits.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Carries the selection's attributes into the controls. Where the selected characters differ, the
// control shows no value at all, so that no single one is taken for all of them.
void DravTextDialog::UpdateFromSelection() {
    if (editor == nullptr) return;
    const DravTextEdit::AttrValue font = editor->QueryFontIndex();
    if (!font.uniform) {
        SetCaption("multiple selected");
        pane->SelectByIndex(0);
    } else {
        const TextAttr& attr = editor->CurrentAttr();
        std::snprintf(currentAttr->Name, sizeof currentAttr->Name, "%s", attr.Name);
        ShowFaceOf(attr.Name);
        if (DravTextManager* text = TextManager(); text != nullptr) {
            const int32_t menuIndex = text->MenuIndexOfFace(attr.Name);
            // The pane is moved only when it shows another name, which avoids selecting the same
            // entry again on each caret move. The pane's index is one above the menu index.
            if (menuIndex > 0 && pane->GetSelectedName() != attr.Name) pane->SelectByIndex(menuIndex + 1);
        }
    }
    const DravTextEdit::AttrValue align = editor->QueryAlignment();
    // A mixed selection keeps the last known alignment, while all the buttons are shown released.
    if (align.uniform) alignment = std::clamp(int32_t(align.value), int32_t(0), kAlignmentCount - 1);
    ShowAlignment(align.uniform ? alignment : -1);
    // The numbers are the field ids of the Rows table. An id missing there would fall back to the
    // Size field in ValueField.
    const std::pair<int32_t, DravTextEdit::AttrValue (DravTextEdit::*)() const> queries[] = {
        {14, &DravTextEdit::QuerySize},        {16, &DravTextEdit::QueryLeading},
        {18, &DravTextEdit::QuerySpacing},     {26, &DravTextEdit::QueryKerning},
        {20, &DravTextEdit::QueryWidthScale},  {22, &DravTextEdit::QueryHeightScale},
        {24, &DravTextEdit::QueryBaseShift}};
    for (const auto& [fieldId, query] : queries) {
        const DravTextEdit::AttrValue v = (editor.get()->*query)();
        qvEditField& field = ValueField(fieldId);
        if (!v.uniform) {
            // An empty field is also what FieldChanged ignores, so blanking it cannot set a value
            // on the mixed selection.
            field.SetText("");
            continue;
        }
        if (fieldId == 16) {
            // Automatic leading shows 1.2 x Size in parentheses.
            double leading = v.value;
            // The minus sign is only a mark for the parentheses. At size 72 the automatic value
            // 86.4 becomes -86.4 and is shown as "(86)"; abs keeps the mark right if the value was
            // negative already.
            if (editor->CurrentAttr().Leading == kAutoLeading) leading = -std::abs(leading);
            char text[32];
            if (leading < 0)
                std::snprintf(text, sizeof text, "(%d)", int32_t(std::floor(-leading)));
            else
                std::snprintf(text, sizeof text, "%d", int32_t(leading));
            field.SetText(text);
            continue;
        }
        // Spacing and Kerning are cut to whole numbers towards zero: -12.7 shows as "-12".
        if (fieldId == 18 || fieldId == 26) {
            field.SetText(std::to_string(int32_t(v.value)).c_str());
            continue;
        }
        field.SetText(FormatValue(v.value).c_str());
    }
}

// Takes a typed, stepped or menu-supplied number from the field to currentAttr and on to the
// selected characters.
void DravTextDialog::FieldChanged(const ValueRow& row) {
    qvEditField& field = ValueField(row.fieldId);
    const std::string text = field.GetText();
    if (text.empty() || (text.front() == '(' && text.back() == ')')) return;  // the automatic value on show
    const double v = field.GetDouble();
    // Without a change nothing is applied and the focus stays in the field. The comparison is
    // exact and uses currentAttr, which the editor's notices keep up to date.
    if (v == currentAttr.get()->*row.value) return;
    currentAttr.get()->*row.value = v;
    (editor.get()->*row.apply)(v);
    // The automatic leading follows the size, so its field has to be shown anew.
    if (row.fieldId == kSizeFieldId) UpdateFromSelection();
    SetKeyboardFocusTo(editor.get());
}

// Turns a menu item into the field's text and lets FieldChanged do the work, so typed and chosen
// numbers take one path.
void DravTextDialog::MenuChosen(const ValueRow& row) {
    int32_t value = ValueMenu(row.menuId).GetSelectedValue();
    if (value == 0 || value == qvMenu::kSeparatorValue) return;
    // "Auto" cannot go through the field, which would show -1000; it is set directly, and the
    // refresh writes the parenthesised value.
    if (value == kAutoLeading) {
        currentAttr->Leading = kAutoLeading;
        editor->SetLeading(kAutoLeading);
        UpdateFromSelection();
        SetKeyboardFocusTo(editor.get());
        return;
    }
    // Translated only now, after the test for "no item" above has let it pass.
    if (value == kZeroItem) value = 0;
    ValueField(row.fieldId).SetText(std::to_string(value).c_str());
    FieldChanged(row);
}

// Reads the name from the pane even when the font menu sent the notice. An empty name, or the text
// shown for a mixed selection, is no font and leaves the letters alone.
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

void DravTextDialog::AlignmentChosen(int32_t index) {
    alignment = index;
    ShowAlignment(index);
    // Kept in currentAttr as well, so that it agrees with what the editor call below gives the
    // selected text.
    currentAttr->Alignment = index;
    editor->SetAlignment(index);
    SetKeyboardFocusTo(editor.get());
}

void DravTextDialog::Scrolled(qvScrollbar& bar, const qvEvent& event) {
    switch (event.kind) {
        case qvEvent::kScrollLineDown: bar.ScrollBy(1); break;
        case qvEvent::kScrollLineUp: bar.ScrollBy(-1); break;
        case qvEvent::kScrollPageDown: bar.ScrollByPages(1); break;
        case qvEvent::kScrollPageUp: bar.ScrollByPages(-1); break;
        case qvEvent::kScrollThumb:
        case qvEvent::kScrollAltThumb: bar.SetPosition(event.value); break;
        default: break;
    }
    // The caret is not followed here, or the view would jump back to it on every scroll. The call
    // still clamps the position and passes it to the editor.
    UpdateScrollBars(false);
    editor->Redraw();
}

// Gives the marked width to the scene's block, if there is one, and to the editor alike, so both
// wrap at the same place. The marker's value is cut to whole pixels first.
void DravTextDialog::WidthMarked(int32_t value) {
    const int32_t width = int32_t(widthMarker->GetValue());
    if (block != nullptr) block->SetMaxWidth(width);
    editor->SetWrapWidth(width, value != 0);
    UpdateScrollBars(false);
    SetKeyboardFocusTo(editor.get());
}

static DravPrefs* Prefs() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetPrefs() : nullptr;
}

void DravTextDialog::PreviewsSwitched() {
    pane->SetPreviewFonts(previewBox->IsChecked());
    pane->Redraw();
    DravPrefs* prefs = Prefs();
    // The pane has already changed; the preferences are written only when the setting really
    // differs from the stored one.
    if (prefs == nullptr || prefs->showNativeFonts == previewBox->IsChecked()) return;
    prefs->showNativeFonts = previewBox->IsChecked();
    if (TolbraneApp* app = GetApp(); app != nullptr && app->GetSceneManager() != nullptr)
        app->GetSceneManager()->SavePrefs();
}

// Gives the selection all attributes of a stored favourite. An index without a favourite does
// nothing, so the caller need not check it.
void DravTextDialog::LoadFavourite(int32_t index) {
    DravPrefs* prefs = Prefs();
    const TextAttr* favourite = prefs != nullptr ? prefs->GetTextAttr(index) : nullptr;
    if (favourite == nullptr) return;
    editor->ApplyAttribute(*favourite);
    if (pane->GetSelectedIndex() >= 0) fontMenu->SelectValue(pane->GetSelectedIndex() + 1);
    // Treats the change as the editor's own, so currentAttr, the width marker, the scroll bars and
    // the fields are refreshed in one place.
    Notify(kEditorId, DravTextEdit::kNotifyChanged);
}

// The font menu and the pane follow the favourites; `pick` (>= 0) is then chosen in the
// pane as if the person had clicked it.
void DravTextDialog::FavouritesChanged(int32_t pick) {
    DravTextManager* text = TextManager();
    DravPrefs* prefs = Prefs();
    if (text == nullptr || prefs == nullptr) return;
    // The list is rebuilt from nothing, as filling it again would add every entry a second time.
    fontMenu->Clear();
    FontMenuFiller filler(*fontMenu, this);
    text->BuildFontList(&filler, false);
    pane->SetFavouriteCount(prefs->GetTextAttrCount(), true);
    // The pick counts from 0 and the pane's favourites from 1. Deleting a favourite passes -1, and
    // then nothing is picked.
    if (pick >= 0) pane->SelectFavourite(pick + 1);  // the pane reports the pick to the dialog
    pane->UpdateScrollBars();
    pane->ScrollIntoView(false);
    SetCaption(pane->GetSelectedName().c_str());
    // Saved after each change to the favourites, whether or not the dialog is later left with
    // Cancel.
    if (TolbraneApp* app = GetApp(); app != nullptr && app->GetSceneManager() != nullptr)
        app->GetSceneManager()->SavePrefs();
}

// A favourite's name fills a 256-byte record: a long font name is cut so that the size
// and the counter still fit.
static std::string FavouriteName(const std::string& base, const std::string& suffix) {
    // One byte is kept for the terminating zero. The base gives way to the suffix: with "-72" it
    // may use kLimit - 3 characters, and a suffix as long as the limit leaves none of it.
    constexpr size_t kLimit = TextAttr::kNameSize - 1;
    return base.substr(0, kLimit - std::min(kLimit, suffix.size())) + suffix;
}

/// "Font-Size", else "Font-Size n" with the first n from 1 that names neither a favourite
/// nor a font.
static std::string ProposeFavouriteName(const TextAttr& attr, const DravPrefs& prefs, const DravTextManager* text) {
    char size[32];
    std::snprintf(size, sizeof size, "-%g", attr.Size);
    const std::string base = FavouriteName(attr.Name, size);
    // A name counts as taken if either a font or a favourite has it, the same two tests that
    // AddFavourite makes on the typed answer.
    auto taken = [&](const std::string& name) {
        bool isFont = false;
        if (text != nullptr) text->FindFont(name.c_str(), &isFont);
        return isFont || prefs.HasTextAttrNamed(name.c_str());
    };
    if (!taken(base)) return base;
    // If "Font-72" and "Font-72 1" are taken, the result is "Font-72 2". The search is bounded,
    // and when every number is taken the plain base comes back for AddFavourite to question.
    for (int32_t n = 1; n < 100000; ++n) {
        std::string name = FavouriteName(base, " " + std::to_string(n));
        if (!taken(name)) return name;
    }
    return base;
}

// Asks for a name and repeats until the favourite is stored or the person gives up. Each new
// answer passes through both name checks again, since it may clash in another way than the last.
void DravTextDialog::AddFavourite() {
    DravPrefs* prefs = Prefs();
    if (prefs == nullptr) return;
    const DravTextManager* text = TextManager();
    char answer[TextAttr::kNameSize] = "";
    const std::string proposal = ProposeFavouriteName(*currentAttr, *prefs, text);
    if (!AskForText(this, "Favorite Name", "Give this favorite a name:", 0, proposal.c_str(), answer)) return;
    for (;;) {
        bool isFont = false;
        if (text != nullptr) text->FindFont(answer, &isFont);
        // Favourites are tested before fonts, so a name that is both leads to the offer to
        // replace.
        if (prefs->HasTextAttrNamed(answer)) {
            const int32_t choice = ShowAlert(this,
                                             "\rThis favorite already exists. Would you like to replace it with this "
                                             "favorite or would you like to pick another name?",
                                             "Replace", "Pick Another", "Cancel", 0, nullptr);
            if (choice == 1) {
                // The returned index selects the replaced favourite in the pane.
                FavouritesChanged(prefs->StoreTextAttr(answer, *currentAttr));
                break;
            }
            if (choice != 2) break;
            if (!AskForText(this, "Favorite Name", "Give this favorite a name:", 0, answer, answer)) return;
            continue;
        }
        if (!isFont) {
            // Only DisplayName takes the typed name; Name still holds the font the letters are
            // built in.
            TextAttr favourite(*currentAttr);
            std::snprintf(favourite.DisplayName, sizeof favourite.DisplayName, "%s", answer);
            prefs->AddTextAttr(favourite);
            // The count is read after the addition, so this is the last index of the grown list.
            FavouritesChanged(prefs->GetTextAttrCount() - 1);
            break;
        }
        if (ShowAlert(this, "\rThis name already exists as a font name. Please choose another name.", "OK", "Cancel",
                      nullptr, 0, nullptr) != 1)
            break;
        // A fresh proposal is made rather than offering the refused font name again.
        const std::string next = ProposeFavouriteName(*currentAttr, *prefs, text);
        if (!AskForText(this, "Favorite Name", "Give this favorite a name:", 0, next.c_str(), answer)) return;
    }
    favouriteButton->Redraw();
    SetKeyboardFocusTo(editor.get());
}

// Gathers the names of fonts that the text manager cannot find into a single message; without any,
// nothing is shown. Replacing them is left to SubstituteMissingFonts.
void DravTextDialog::ReportMissingFonts(const TextBlock& source) const {
    const DravTextManager* text = TextManager();
    if (text == nullptr) return;
    std::string notice =
        "This text uses fonts that are not available on this computer. NOTE: There was a change in how fonts were "
        "tracked between version 4 and version 5, so sometimes this message appears even though the font is "
        "installed on your computer.  Not to worry, just reselect the font and everything will work fine.\r\r\r\r\r"
        "Missing fonts: ";
    bool missing = false;
    for (const auto& font : source.fonts) {
        if (font == nullptr) continue;
        bool found = false;
        text->FindFont(font->name, &found);
        if (found) continue;
        // The name sits in a fixed array, and the bounded length stops at its end even if no zero
        // follows.
        std::string name(font->name, strnlen(font->name, sizeof font->name));
        // Bytes outside ASCII become spaces, one for each byte, so a letter stored in two bytes
        // leaves two spaces.
        for (char& c : name)
            if (static_cast<unsigned char>(c) >= 128) c = ' ';
        const std::string entry = (missing ? ", " : "") + name;
        // The message is held below 512 bytes: the first name that would reach the limit ends the
        // list.
        if (notice.size() + entry.size() >= 512) break;
        notice += entry;
        missing = true;
    }
    if (missing) ShowAttentionMessage(notice.c_str(), this);
}

// Works on the editor's text, not on the scene's block. The answer is true whether or not a font
// was replaced, so it says nothing about a change.
bool DravTextDialog::SubstituteMissingFonts() {
    Invalidate();
    TextBlock* text = editor->GetTextBlock();
    DravTextManager* manager = TextManager();
    if (text != nullptr && manager != nullptr) (void)CheckMissingFonts(*manager, {text}, this, false, true);
    return true;
}

// Brings currentAttr, the font menu and the caption in line with the text after fonts were
// replaced. The last character decides, as it does when the dialog opens; an empty text leaves
// them as they are.
void DravTextDialog::ReloadFonts() {
    SubstituteMissingFonts();
    const TextBlock* text = editor->GetTextBlock();
    if (text == nullptr || text->CharCount() == 0) return;
    currentAttr->Assign(*text->CharAttr(text->CharCount() - 1));
    if (DravTextManager* manager = TextManager(); manager != nullptr)
        fontMenu->SelectValue(manager->MenuIndexOfFace(currentAttr->Name) + 1);
    ShowFaceOf(currentAttr->Name);
    currentAttr->EmWidth = currentAttr->GetEmWidth();
}

// True only when the person answers "Edit", which keeps the dialog open. A single character below
// 60 is enough: 59.5 warns and 60 does not.
bool DravTextDialog::SizeWarningDeclined() const {
    if (sizeWarningShown) return false;
    const TextBlock* text = editor->GetTextBlock();
    bool small = false;
    for (int32_t i = 0; text != nullptr && i < text->CharCount(); ++i)
        if (const TextAttr* attr = text->CharAttr(i); attr != nullptr && attr->Size < 60) small = true;
    if (!small) return false;
    // Set before the alert opens, so after "Edit" the next OK goes through without asking again.
    sizeWarningShown = true;
    // The alert needs a window that it may change, while this method is const; hence the cast.
    const int32_t answer = ShowAlert(
        const_cast<DravTextDialog*>(this),
        "Warning: You have set the font size below 60.\rPresets and smoothing are designed to work with\r72 point "
        "letters. Using smaller values will\rmake your letters look blocky and will require\rextra adjustments. Only "
        "use values smaller than 72\rwhen you know what you're doing.",
        "OK", "Edit", nullptr, 0, nullptr);
    return answer == 2;
}

// Carries out OK: the typed text is copied into the block and the object manager applies it to the
// scene. The dialog stays open if the size warning or the object manager's own step is cancelled.
void DravTextDialog::Confirm() {
    if (SizeWarningDeclined()) {
        SetKeyboardFocusTo(editor.get());
        return;
    }
    TolbraneApp* app = GetApp();
    DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr;
    // Without a block, its copy or the object manager there is nothing to apply, so the loop ends
    // and okFlag is not set.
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
    // Fills the track and, through the pointer, the object; without a track manager both keep
    // their defaults. The session gets the same pair for its caller.
    if (tracks != nullptr) options.targetTrack = tracks->FindTargetTrack(&options.targetObject);
    session.targetTrack = options.targetTrack;
    session.targetObject = options.targetObject;
    objects->DeselectAll();
    okFlag = true;
    // The typed text becomes the block's editor text.
    if (TextBlock* typed = block->EditorBlock(); typed != nullptr && editor->GetTextBlock() != nullptr) {
        // Must come before ApplyTextEdit, which is given the block and the copy from before the
        // edit. ComposeTypedMarks then works on the block's text, not on the editor's.
        typed->CopyContents(*editor->GetTextBlock());
        ComposeTypedMarks(*typed);
    }
    const TextEditResult result = objects->ApplyTextEdit(*block, *savedCopy, options);
    if (result == TextEditResult::Cancelled) {
        // Takes back the flag set before the call, so a later Cancel is not reported as accepted.
        okFlag = false;
        SetKeyboardFocusTo(editor.get());
        return;
    }
    session.blockDeleted = result == TextEditResult::BlockDeleted;
    // The object is gone, so the pointer is dropped before anything, such as the width marker, can
    // use it again.
    if (session.blockDeleted) block = nullptr;
    // A temporary edit leaves the tracks alone. Otherwise they are reset, emptied ones are removed
    // and the current frame is visited again.
    if (!session.temporary && tracks != nullptr) {
        tracks->ResetAllTracks();
        tracks->RemoveEmptyTracks(false);
        tracks->GoToFrame(tracks->GetCurrentFrame(), true, false, true);
    }
    QuitMessageLoop();
}

// Sorts notices first by value, then by row and alignment id, and last by the remaining ids. False
// means that the notice was dealt with, and true is the answer for ids not known here.
bool DravTextDialog::HandleEvent(qvEvent& event) {
    if (event.value == qvControl::kTabValue && !qvTabbedWindow::HandleEvent(event)) return false;
    // The editor's special requests are recognised by value alone, so they are tested before any
    // id.
    if (event.value == DravTextEdit::kNotifyFontPane) {
        SetKeyboardFocusTo(pane.get());
        return false;
    }
    if (event.value == DravTextEdit::kNotifyCancel) {
        Notify(kCancelId, 0);
        return false;
    }
    // Ends in the same OK path as kNotifyConfirm further down.
    if (event.value == DravTextEdit::kNotifyJustify) {
        Notify(kOkId, 0);
        return false;
    }
    // Ctrl+1 to Ctrl+5 in the editor pick favourites 1 to 5; the notice then goes on as
    // the editor's own.
    constexpr int32_t kFavouriteKeys = 5;
    // The first key's notice gives favourite 1 and the third gives 3, matching the pane's count
    // from 1.
    if (event.value >= DravTextEdit::kNotifyFavourite1 && event.value < DravTextEdit::kNotifyFavourite1 + kFavouriteKeys)
        pane->SelectFavourite(event.value - DravTextEdit::kNotifyFavourite1 + 1);
    for (const ValueRow& row : Rows()) {
        // A Tab notice or the value -12345 under a field's id is not a changed number and must not
        // be applied.
        if (event.id == row.fieldId && event.value != -12345 && event.value != qvControl::kTabValue) {
            FieldChanged(row);
            return false;
        }
        if (event.id == row.menuId) {
            MenuChosen(row);
            return false;
        }
    }
    if (event.id >= kAlignLeftId && event.id < kAlignLeftId + kAlignmentCount) {
        AlignmentChosen(event.id - kAlignLeftId);
        return false;
    }
    switch (event.id) {
        case kOkId: Confirm(); return false;
        case kAddFavouriteId: AddFavourite(); return false;
        case kWidthMarkerId: WidthMarked(event.value); return false;
        case kHorizontalScrollId: Scrolled(*horizontalScroll, event); return false;
        case kVerticalScrollId: Scrolled(*verticalScroll, event); return false;
        case kCancelId: QuitMessageLoop(); return false;
        case kFontMenuId: FontChosen(); return false;
        case kFontPreviewsId: PreviewsSwitched(); return false;
        case kEditorId:
            if (event.value == DravTextEdit::kNotifyConfirm) {
                Notify(kOkId, 0);
                return false;
            }
            // currentAttr is refreshed before the fields, because FieldChanged compares against it
            // to decide whether something changed.
            currentAttr->Assign(editor->CurrentAttr());
            widthMarker->SetValue(editor->GetWrapWidth());
            // Only a key press brings the caret into view; other editor notices leave the scroll
            // position to the person.
            UpdateScrollBars(event.value == DravTextEdit::kNotifyKey);
            UpdateFromSelection();
            editor->Redraw();
            return false;
        case kFontPaneId:
            // Values from 0 up to kNotifyResized are tried as a favourite's index. Those without a
            // notice of their own then reach FontChosen as well, after the favourite's attributes
            // are in place.
            if (event.value >= 0 && event.value < DravFontPane::kNotifyResized) LoadFavourite(event.value);
            switch (event.value) {
                case DravFontPane::kNotifyFavouriteDeleted: FavouritesChanged(-1); return false;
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

// False means that the dialog did not run and the session is unchanged. After a run the answer is
// true even for Cancel; session.accepted tells the two apart.
bool RunTextDialog(TextDialogSession& session) {
    const bool scripted = Scripts::HasWaiting();
    if (!scripted && GetWindowPresenter() == nullptr) return false;  // nobody is there to work it
    DravTextDialog dialog(qvRect(0, 0, session.width, session.height), "3D Text", session);
    // It opens over the middle of the window that asks, as every dialog of the window does.
    CentreDialogOverOwner(dialog);
    // Missing fonts are replaced before the loop starts, so the person begins with usable faces.
    // The first test always passes, so what counts is whether the editor holds any characters.
    if (dialog.SubstituteMissingFonts() && dialog.Editor().GetTextBlock() != nullptr &&
        dialog.Editor().GetTextBlock()->CharCount() > 0)
        dialog.ReloadFonts();
    Scripts::Arm(dialog, 0x7E7, CancelLeftOpen);
    Scripts::RunLoop(dialog);
    session.accepted = dialog.Accepted();
    // The box, the place and the size are kept after Cancel too, and must be read while the dialog
    // still exists.
    session.centerTextBlock = dialog.CenterTextBlockBox().IsChecked();
    int32_t x = 0, y = 0;
    dialog.GetScreenPosition(x, y);
    session.left = x;
    session.top = y;
    // The size is the client area's, which the next opening gives the dialog: the outer
    // size less a guessed caption made it change at every opening.
    RECT client{};
    // An empty client area, as a minimised window has, leaves the session's earlier size in force.
    if (GetClientRect(dialog.GetNativeHandle(), &client) && client.right > 0 && client.bottom > 0) {
        session.width = client.right;
        session.height = client.bottom;
    }
    dialog.Hide();
    return true;
}
