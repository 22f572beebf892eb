#pragma once

#include "toolkit/qvControl.h"

#include "text/TextAttr.h"
#include "text/TextBlock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SceneMember;

/// One step of the text editor's undo list: a copy of the working block (none for a step
/// that only records the caret), the typing attribute, the selection and the wrap width.
class DravTextEditState {
public:
    std::unique_ptr<TextBlock> block;
    TextAttr attr;
    int32_t selStart = 0;
    int32_t selLen = 0;
    int32_t wrapWidth = 0;
};

/// The control in which the user types and styles 3D text. It edits a private copy of a
/// text block, lays it out and draws it, keeps a caret and a selection, applies character
/// attributes to the selection, keeps its own undo list and a private scrap for copy and
/// paste, and reports every change to its parent through notification values.
class DravTextEdit : public qvControl {
public:
    static constexpr int32_t kNotifyChanged = 0;
    static constexpr int32_t kNotifyKey = 12345;
    static constexpr int32_t kNotifyConfirm = -1;
    static constexpr int32_t kNotifyCancel = -1234567;
    static constexpr int32_t kNotifyJustify = -1234566;
    static constexpr int32_t kNotifyFontPane = -1234565;
    static constexpr int32_t kNotifyFavourite1 = -1234564;

    /// The working copy is made from the text block the source names (the source itself
    /// when it is a text block); typed characters get `defaultAttr` in an empty text.
    DravTextEdit(const qvRect& frame, qvWindow* parent, int32_t id, int32_t wrapWidth, SceneMember* source,
                 const TextAttr& defaultAttr);
    ~DravTextEdit() override;

    const char* GetTypeName() const override { return "DravTextEdit"; }
    void SetFrame(const qvRect& rect) override;
    bool Draw(qvEvent& event) override;
    bool OnDoubleClick(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    void OnSetFocus() override;
    void OnKillFocus() override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    void OnEnter(const qvPoint&) override {}
    void OnLeave(const qvPoint&) override {}
    bool OnKeyDown(qvEvent& event) override;
    void OnIdle() override;
    void OnIdleAll() override { OnIdle(); }

    TextBlock* GetTextBlock() const { return block.get(); }
    void GetCaret(int32_t& outX, int32_t& outY, int32_t& outHeight) const;
    int32_t GetMaxLineWidth() const;
    int32_t GetTextHeight() const;
    int32_t SelectionStart() const { return selStart; }
    int32_t SelectionLength() const { return selLen; }
    const TextAttr& CurrentAttr() const { return currentAttr; }
    int32_t StateCount() const { return int32_t(states.size()); }
    int32_t CurrentState() const { return currentState; }
    const DravTextEditState* State(int32_t index) const;
    void SelectAll();
    void Select(int32_t start, int32_t length);
    void SetWrapWidth(int32_t width, bool recordUndo);
    int32_t GetWrapWidth() const { return wrapWidth; }
    void SetScroll(int32_t x, int32_t y);
    void Undo();
    void Redo();

    /// An attribute value over the selection (the typing attribute without one) and whether
    /// every selected character has it.
    struct AttrValue {
        double value = 0.0;
        bool uniform = true;
    };
    AttrValue QueryFontIndex() const;
    AttrValue QueryAlignment() const;
    AttrValue QuerySize() const;
    AttrValue QueryLeading() const;
    AttrValue QuerySpacing() const;
    AttrValue QueryWidthScale() const;
    AttrValue QueryHeightScale() const;
    AttrValue QueryBaseShift() const;
    AttrValue QueryKerning() const;

    void ApplyAttribute(const TextAttr& attr);
    void SetFontName(const char* name);
    void SetAlignment(int32_t alignment);
    void SetSize(double size);
    void SetLeading(double leading);
    void SetSpacing(double spacing);
    void SetWidthScale(double scale);
    void SetHeightScale(double scale);
    void SetBaseShift(double shift);
    void SetKerning(double kerning);

    /// Replaces the private scrap by a copy of the block with the copied range.
    void SetPrivateScrap(const TextBlock& source, int32_t start, int32_t length);
    /// A new copy of the private scrap with its range; null when nothing was copied.
    std::unique_ptr<TextBlock> GetPrivateScrap(int32_t& outStart, int32_t& outLength) const;
    /// Deletes every undo state and the working block; nothing is drawn afterwards.
    void ClearUndoAndBlock();

private:
    enum class Range { Selection, SelectionOrCharBeforeCaret };
    void Notify(int32_t value);
    void PushState(bool withText);
    std::unique_ptr<DravTextEditState> Snapshot(bool withText) const;
    void Restore(DravTextEditState& state);
    std::unique_ptr<TextBlock> NewBlockCopy(const TextBlock& source, const char* name) const;
    /// Deletes the selection, answering the number new characters are given.
    int32_t ReplaceSelection();
    void InsertAtCaret(uint16_t code, const TextAttr& attr, bool newRun, int32_t& number);
    bool FollowsReturn(int32_t position) const;
    void DeleteSelectionOrChar(bool before);
    void PasteText();
    /// Inserts a typed character (a UTF-16 unit) at the caret in place of the selection;
    /// a character that code page 1252 holds takes its code there.
    void InsertTypedCharacter(uint16_t unit);
    void CopyToScrap();
    void FollowCaretAttr();
    void MoveCaretTo(int32_t position, bool extend);
    int32_t LineOf(int32_t position) const;
    int32_t LineStart(int32_t line) const;
    int32_t LineEndPosition(int32_t line) const;
    int32_t LineUpDown(bool up) const;
    int32_t ParagraphMove(bool up) const;
    int32_t PositionAt(int32_t x, int32_t y, bool dragging) const;
    double CharScreenX(int32_t index) const;
    void LayOut();
    void ComputeCaret();
    AttrValue Query(const std::function<double(const TextAttr&)>& field) const;
    void ChangeRange(Range range, const std::function<void(TextAttr&)>& change);

    std::unique_ptr<TextBlock> block;
    int32_t wrapWidth = 0;
    bool active = true;
    TextAttr currentAttr;
    uint32_t lastBlinkTick = 0;
    bool caretVisible = true;
    int32_t selStart = 0;
    int32_t selLen = 0;
    bool caretAtEnd = true;
    int32_t caretX = 0;
    int32_t caretY = 0;
    int32_t caretHeight = 0;
    int32_t caretLine = 0;
    int32_t scrollX = 0;
    int32_t scrollY = 0;
    LineRecordArray lines{10};
    int32_t pressX = 0;
    int32_t pressY = 0;
    int32_t anchor = 0;
    bool dragging = false;
    std::unique_ptr<TextBlock> privateScrap;
    int32_t scrapStart = 0;
    int32_t scrapLen = 0;
    std::vector<std::unique_ptr<DravTextEditState>> states;
    int32_t currentState = -1;
};
