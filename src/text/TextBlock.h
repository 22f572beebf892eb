#pragma once

#include "foundation/ByteString.h"
#include "foundation/GrowArray.h"
#include "foundation/NameTable.h"
#include "scene/SceneMember.h"

#include <cstdint>
#include <memory>
#include <vector>

class CommandIO;
class NameTable;
class ProfileT;
class SceneX;
class TextAttr;
class TextChar;

namespace tolbrane {
class Font;
}

/// One laid-out line of a text block (`LayOutTextBlock`, text/TextLayout.h): pixel
/// measures of the system's screen fonts. Only `firstChar` is saved ("LineCharStart"); the
/// layout fills the rest.
struct TextLineRecord {
    int32_t xOffset = 0;    ///< start offset from the line's alignment, written by placement
    int32_t width = 0;      ///< width of the line's words and blanks (trailing blanks taken off on a wrap)
    int32_t height = 0;     ///< largest ascent + descent + external leading
    int32_t ascent = 0;     ///< largest ascent
    int32_t descent = 0;    ///< largest descent + external leading
    int32_t firstChar = 0;  ///< index of the line's first character
    double leading = 0.0;   ///< previous baseline to this one; line 0: top of the block to its baseline
    bool startsParagraph = true;  ///< false for a line made by wrapping
};

/// The line records of a layout. `Assign` makes one array equal to another.
using LineRecordArray = GrowArray<TextLineRecord>;

/// A range of character positions: first and last (inclusive) or first and end.
struct TextSpan {
    int32_t first = 0;
    int32_t last = 0;
};

/// The scene member (kind 15) holding one piece of 3D text: its characters, the attribute
/// runs they point into, the fonts of those attributes and the start of every laid-out
/// line. Blocks come in pairs linked by name: the object text block, whose characters
/// match the character objects, and its hidden editor text block holding the text as
/// typed (with variable references). The block owns its attributes, characters, fonts
/// and lines.
class TextBlock : public SceneMember {
public:
    static constexpr int32_t kKind = kKindTextBlock;
    /// `OrigIndex` of an editor character that was part of a variable reference.
    static constexpr int32_t kVariableOrigIndex = -100000;
    static constexpr int32_t kDefaultMaxWidth = 525;

    ByteString OfficialName;
    bool UniCode = false;
    int32_t MaxWidth = kDefaultMaxWidth;
    double TopBaseline = 0.0;
    bool LockTopBaseline = false;
    bool CenterTextBlock = false;
    bool CreateWhitespaces = false;
    double Origin[3] = {0.0, 0.0, 0.0};
    std::vector<std::unique_ptr<TextAttr>> attrs;
    std::vector<std::unique_ptr<TextChar>> chars;
    std::vector<std::unique_ptr<tolbrane::Font>> fonts;
    LineRecordArray lines{10};
    NameRef EditorTextBlock;  ///< on an object block: its editor block
    NameRef ObjectTextBlock;  ///< on an editor block: its object block
    double FirstCharOffset[3] = {0.0, 0.0, 0.0};
    double LastCenterOffset[3] = {0.0, 0.0, 0.0};
    bool HasVariables = false;
    bool placeholder = false;
    int32_t IsLinked = 0;  ///< 1 linked, 2 not linked, 0 (never set) counts as linked

    /// An empty block with its editor block.
    TextBlock(SceneX& scene, const char* name);
    /// A copy into a scene by the copy mode: characters, attributes and fonts, then the
    /// editor link (see the copy rules).
    TextBlock(SceneX& scene, const TextBlock& source, int32_t copyMode);
    /// A copy of source's contents under the name, with an editor block of its own.
    TextBlock(SceneX& scene, const char* name, const TextBlock& source);
    /// A copy of source into source's scene under a unique name, without an editor block.
    static TextBlock* TextBlockCopy(const TextBlock& source);
    /// Destroys the editor block (and unlinks the object block) of the pair.
    ~TextBlock() override;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "TextBlock"; }
    int32_t GetKind() const override { return kKindTextBlock; }
    void MarkChanged() override { SetChanged(true); }

    // Names and links.
    void SetOfficialName(const ByteString& text) { OfficialName = text; }
    /// raw: `OfficialName`. Otherwise the member name without its " Block.x" ending when
    /// it has one (and the official name does not begin with "TextBlock").
    ByteString GetOfficialName(bool raw) const;
    /// Sets the official name and renames the member to it followed by " Block".
    void RenameToOfficialName(const char* text);
    /// Links this block to an editor block: the source's, or a new copy of this block.
    void CreateEditorTextBlock(const TextBlock* source);
    /// Makes this an editor block of the member (or of none); destroyEditor first deletes
    /// the current editor block.
    void SetObjectTextBlock(SceneMember* member, bool destroyEditor);
    /// The mirror image of `SetObjectTextBlock`.
    void SetEditorTextBlock(SceneMember* member, bool destroyObject);
    bool HasEditorTextBlock() const { return EditorBlock() != nullptr; }
    /// The text block the editor link names (never this block), or null.
    TextBlock* EditorBlock() const;
    /// The text block the object link names (never this block), or null.
    TextBlock* ObjectBlock() const;

    /// How the animation takes the text apart: 1 block, 2 paragraph, 3 line, 4 word,
    /// 5 character, 0 not set. Written by the animation's element caches.
    int32_t GetAnimateBy() const { return animateBy; }
    void SetAnimateBy(int32_t value) { animateBy = value; }
    int32_t GetMaxWidth() const { return MaxWidth; }
    void SetMaxWidth(int32_t width) { MaxWidth = width; }

    // Lists.
    /// Appends the object (a new default one when null) and answers it.
    TextAttr* AddAttr(TextAttr* attr = nullptr);
    TextChar* AddChar(TextChar* character = nullptr);
    tolbrane::Font* AddFont(tolbrane::Font* font = nullptr);
    int32_t CharCount() const { return int32_t(chars.size()); }
    int32_t AttrCount() const { return int32_t(attrs.size()); }
    /// The attribute of a position: null outside; a return that is not the last
    /// character counts with the next character's attribute.
    TextAttr* AttrOfChar(int32_t index) const;
    /// The character's own attribute; null outside or for a bad attribute index.
    TextAttr* CharAttr(int32_t index) const;
    int32_t BlankCount() const;
    int32_t NonBlankCount() const;
    bool IsAllBlank() const;
    /// Some character's code lies above 255 (beyond the 8-bit code page).
    bool HoldsWideCodes() const;
    /// 1 all left-aligned, 2 all right-aligned, else (mixed, other, empty) 0.
    int32_t UniformAlignment() const;
    /// `name` of the last font, or "".
    const char* LastFontName() const;
    /// `TopBaseline` = the smallest `CharPosY`, or 0 without characters.
    void ComputeTopBaseline();
    void AddLineStart(int32_t start);

    /// Replaces the block's fonts by fonts loaded for its attributes: one font per entry
    /// of the application's font list that an attribute names, a TrueType or OpenType font
    /// holding only the glyphs of the characters set in it. Each attribute's `Index` then
    /// names its font in `fonts`. Raises the failure exception when a font cannot be read
    /// (TextBlockFonts.cpp).
    void RebuildFonts();
    /// The font of the character's attribute among `fonts`, or null.
    tolbrane::Font* FontOfChar(int32_t index) const;

    // Copies.
    /// Settings, attributes (with their font-list index), characters and lines of the
    /// source; this block is left without fonts.
    void CopyCharsAndAttrs(const TextBlock& source);
    /// `CopyCharsAndAttrs`, then copies of the source's fonts; the attributes keep the
    /// source's indices, which name those fonts.
    void CopyContents(const TextBlock& source);
    /// `CopyContents`, then the source's link names interned in this block's scene.
    void AssignWithLink(const TextBlock& source);
    /// Decides the name of the object of one character; name (a member-name buffer)
    /// holds the object's current name and receives the new one. False when the current
    /// name already begins with the wanted one.
    bool MakeCharObjectName(uint16_t code, char (&name)[SceneMember::kNameSize]) const;

    // Character objects: extruded objects whose face profile is a `ProfileT`.
    /// Appends the scene's character objects of this block (`SceneMember*`), in the
    /// scene's object order.
    void CollectCharObjects(PointerArray& list) const;
    /// `CollectCharObjects`; true.
    bool CollectCharObjectsChecked(PointerArray& list) const;
    /// True when the member is an extruded object whose face profile is a `ProfileT`;
    /// outBlock (when given) receives that profile's text block (possibly null).
    static bool IsTextCharObject(const SceneMember* member, TextBlock** outBlock = nullptr);
    /// The block of a text-block null (by its name) or of a character object; else null.
    static TextBlock* GetTextBlockOfObject(const SceneMember* object);
    /// The text-character profile that is the face of an extruded object, or null.
    static ProfileT* CharProfileOf(const SceneMember* member);

    // Editing (TextEditing.cpp).
    /// Inserts a character of that code at index with attribute A (see the run rules).
    void InsertChar(int32_t index, uint16_t code, const TextAttr* attr, bool forceNewAttr);
    /// Deletes a character (and its editor counterpart); true when the block is empty
    /// afterwards or the index lies outside the list.
    bool RemoveChar(int32_t index);
    /// Deletes up to n characters from index on, then `PruneUnusedAttrs`.
    void RemoveChars(int32_t index, int32_t n);
    /// Deletes the character before index (nothing for index <= 0), then prunes.
    void RemoveCharBefore(int32_t index);
    /// Deletes every attribute no character uses and renumbers the characters.
    void PruneUnusedAttrs();
    /// Gives the characters index .. index + n - 1 attributes nobody outside shares.
    void IsolateAttrRange(int32_t index, int32_t n);
    /// Rebuilds this object block from its editor block, expanding the variable
    /// references "<<n>>" (1-based into values) when values is not empty. False when a
    /// reference was not closed (errorText receives it as typed) or there is no editor.
    bool SetText(const ByteStringArray& values, ByteString& errorText);
    /// Flags the characters of variable references; true when a "<<" was found.
    bool FlagVariableChars();
    /// The word around a position: first and last index.
    TextSpan WordBounds(int32_t position) const;
    /// The text line around a position: first index and the index of its return (or
    /// the count) as `last`.
    TextSpan LineBounds(int32_t position) const;
    /// The text as bytes with 13 at every line break, at most size - 1 bytes and a zero;
    /// answers the bytes written.
    int32_t CopyTextToBuffer(char* buffer, int32_t size) const;
    void ClearOrigIndexes();
    void RenumberChars();
    /// Replace a selection of this block's character objects (in `CollectCharObjects`
    /// order) by the objects of the next word, text line or laid-out line; the first one
    /// when the selection is empty. True when the new selection is not empty.
    bool NextWordCharObjects(PointerArray& list) const;
    bool NextLineCharObjects(PointerArray& list) const;
    bool NextLayoutLineCharObjects(PointerArray& list) const;

private:
    struct PlainCopy {};
    TextBlock(const TextBlock& source, PlainCopy);

    void InitFields();
    void RegisterBlockCommands();
    void DeleteContents();
    /// Clears both links of this block.
    void ClearLinks();
    /// Clears the other block's links and deletes it; never this block.
    void DestroyBlock(TextBlock* other);

    enum class NextKind { Word, Line, LayoutLine };
    bool NextCharObjects(PointerArray& list, NextKind kind) const;

    static int BeginCommand(CommandIO& stream, CommandEnabler& object);
    static int EndCommand(CommandIO& stream, CommandEnabler& object);
    static int EditorCommand(CommandIO& stream, CommandEnabler& object);
    static int ObjectCommand(CommandIO& stream, CommandEnabler& object);

    int32_t animateBy = 0;
};
