#pragma once

#include "toolkit/qvControl.h"

#include "text/TextAttr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DravFontPane;
class DravTextEdit;
class qvButton;
class qvCaption;
class qvCheckbox;
class qvEditField;
class qvMenu;
class qvPictureButton;
class qvScrollbar;
class qvScrollButton;
class qvWidthMarker;
class TextBlock;
struct TextDialogSession;

/// The "3D Text" dialog: the font pane with the favourites on the left, the rows of
/// character values, the check boxes and the text editor on the right, OK and Cancel. It
/// edits the session's text block; OK turns the typed text into the block's objects
/// through the object manager and ends the modal loop, Cancel leaves the scene as it was.
class DravTextDialog : public qvTabbedWindow {
public:
    static constexpr int32_t kOkId = 1;
    static constexpr int32_t kCancelId = 2;
    static constexpr int32_t kRebuildAllId = 3;
    static constexpr int32_t kFontMenuId = 4;
    static constexpr int32_t kAlignLeftId = 5;  ///< 5 to 9: left, centre, right, justify, justify all
    static constexpr int32_t kAlignmentCount = 5;
    static constexpr int32_t kCenterTextBlockId = 11;
    static constexpr int32_t kFontPreviewsId = 13;
    static constexpr int32_t kSizeFieldId = 14;
    static constexpr int32_t kSizeMenuId = 15;
    static constexpr int32_t kAddFavouriteId = 28;
    static constexpr int32_t kWidthMarkerId = 29;
    static constexpr int32_t kEditorId = 30;
    static constexpr int32_t kHorizontalScrollId = 31;
    static constexpr int32_t kVerticalScrollId = 32;
    static constexpr int32_t kFontPaneId = 34;
    static constexpr int32_t kPaneWidth = 400;

    /// Opens on the session's block at the session's place; the session's font names the
    /// first attributes of a new text.
    DravTextDialog(const qvRect& frame, const char* title, TextDialogSession& session);
    ~DravTextDialog() override;

    const char* GetTypeName() const override { return "DravTextDialog"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnSize(qvEvent& event) override;
    void OnSetFocus() override;
    bool OnKeyDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;

    /// Shows the attributes of the editor's selection in the controls.
    void UpdateFromSelection();
    void LayOut(int32_t width, int32_t height);
    /// Sets the scroll bars' ranges from the editor's text (10 pixels a horizontal step, 20
    /// a vertical one), optionally scrolls the caret into view, and scrolls the editor.
    void UpdateScrollBars(bool scrollToCaret);
    /// Replaces the fonts of the editor's text that the font list does not hold by the
    /// default font; true.
    bool SubstituteMissingFonts();
    /// Substitutes missing fonts, then takes the attributes of the text's last character
    /// as the current ones.
    void ReloadFonts();

    DravTextEdit& Editor() const { return *editor; }
    DravFontPane& FontPane() const { return *pane; }
    qvEditField& ValueField(int32_t fieldId) const;
    qvMenu& ValueMenu(int32_t menuId) const;
    qvButton& OkButton() const { return *okButton; }
    qvCheckbox& CenterTextBlockBox() const { return *centerBox; }
    qvCheckbox& FontPreviewsBox() const { return *previewBox; }
    qvPictureButton& AlignButton(int32_t alignment) const { return *alignButtons[size_t(alignment)]; }
    int32_t AlignmentIndex() const { return alignment; }
    qvScrollButton& Stepper(int32_t fieldId) const;
    qvWidthMarker& WidthMarker() const { return *widthMarker; }
    qvScrollbar& HorizontalScroll() const { return *horizontalScroll; }
    qvScrollbar& VerticalScroll() const { return *verticalScroll; }
    const std::string& FontCaptionText() const { return captionText; }
    const TextAttr& CurrentAttr() const { return *currentAttr; }
    bool Accepted() const { return okFlag; }

    /// Forgets that the small-size warning was shown (it is shown once a process).
    static void ResetSizeWarning();

private:
    struct ValueRow;
    static const std::vector<ValueRow>& Rows();
    void Notify(int32_t id, int32_t value);
    void FieldChanged(const ValueRow& row);
    void MenuChosen(const ValueRow& row);
    void FontChosen();
    void AlignmentChosen(int32_t index);
    void ShowAlignment(int32_t index);  ///< -1 releases every button
    void Scrolled(qvScrollbar& bar, const qvEvent& event);
    // The previews box: the pane and the saved preferences follow it.
    void PreviewsSwitched();
    void LoadFavourite(int32_t index);
    void WidthMarked(int32_t value);
    void AddFavourite();
    void FavouritesChanged(int32_t pick);
    void ReportMissingFonts(const TextBlock& source) const;
    void Confirm();
    void SetCaption(const char* text);
    /// Shows the face that letters of the font name are built in.
    void ShowFaceOf(const char* name);
    bool SizeWarningDeclined() const;

    TextDialogSession& session;
    TextBlock* block = nullptr;
    TextBlock* savedCopy = nullptr;  // the scene owns it; deleted with the dialog
    std::unique_ptr<TextAttr> currentAttr;
    bool okFlag = false;
    int32_t alignment = 1;
    std::string captionText;
    std::vector<qvWindow*> sideControls;
    std::vector<int32_t> sideOffsets;
    std::unique_ptr<qvMenu> fontMenu;
    std::unique_ptr<qvCaption> fontCaption;
    std::unique_ptr<DravFontPane> pane;
    std::unique_ptr<qvCheckbox> previewBox;
    std::unique_ptr<qvCheckbox> centerBox;
    std::unique_ptr<qvCheckbox> rebuildBox;
    std::unique_ptr<qvButton> okButton;
    std::unique_ptr<qvButton> cancelButton;
    std::vector<std::unique_ptr<qvCaption>> rowCaptions;
    std::vector<std::unique_ptr<qvEditField>> rowFields;
    std::vector<std::unique_ptr<qvMenu>> rowMenus;
    std::vector<std::unique_ptr<qvScrollButton>> rowSteppers;
    std::vector<std::unique_ptr<qvPictureButton>> alignButtons;
    std::unique_ptr<qvButton> favouriteButton;
    std::unique_ptr<qvWidthMarker> widthMarker;
    std::unique_ptr<qvScrollbar> horizontalScroll;
    std::unique_ptr<qvScrollbar> verticalScroll;
    std::unique_ptr<DravTextEdit> editor;
};

/// Works the next text dialog without a person: called with the dialog once its loop runs;
/// it may type, pick fonts and values, and end the dialog with OK or Cancel. A dialog the
/// script leaves open is cancelled. Scripts are used in the order queued.
using TextDialogScript = std::function<void(DravTextDialog& dialog)>;
void QueueTextDialogScript(TextDialogScript script);
void ClearTextDialogScripts();

/// Builds the dialog for the session, runs its modal loop (when a person or a queued
/// script can work it) and fills in the session's answers; false when it did not run.
bool RunTextDialog(TextDialogSession& session);
