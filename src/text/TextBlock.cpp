/*
 * Keeps a text block's characters, attributes, fonts and line starts, and pairs the block with a
 * second one, its editor block. The two are tied by names interned in the scene's name table: the
 * object block names its editor and the editor names its object block, so a block normally holds
 * one of the two links. New blocks get their editor by a plain copy, which makes no editor itself.
 * Loading appends child blocks to the lists, and the closing command fills an editor that is still
 * empty. Deleting an object block deletes its editor too.
 */
#include "text/TextBlock.h"

#include "text/Font.h"
#include "text/TextAttr.h"
#include "text/TextChar.h"

#include "text/internal/SceneTextFields.h"

#include "extrude/ObjectX.h"
#include "extrude/ProfileT.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/SceneX.h"
#include "foundation/CommandIO.h"
#include "foundation/SceneTextValues.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using scenetext::PrintQuoted;
using scenetext::ReadFiniteTriple;
using scenetext::ReadSwitchFlag;
using scenetext::ReadWholeInt;

// ---- Construction ------------------------------------------------------------------

static NameTable& BlockCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* TextBlock::CommandTable() const { return &BlockCommands(); }

// The editor is made by copying this block, so the fields must be set first. The copy goes through
// the PlainCopy constructor, which makes no editor; otherwise each editor would create another.
TextBlock::TextBlock(SceneX& scene, const char* name) : SceneMember(scene, kKindTextBlock, name) {
    InitFields();
    CreateEditorTextBlock(nullptr);
}

TextBlock::TextBlock(const TextBlock& source, PlainCopy)
    : SceneMember(*source.GetScene(), kKindTextBlock, source, 2) {
    InitFields();
    CopyContents(source);
}

TextBlock* TextBlock::TextBlockCopy(const TextBlock& source) { return new TextBlock(source, PlainCopy{}); }

// A source that has an object block is itself an editor, so its copy gets only a link to that name
// and no editor of its own. For other sources, copy mode 2 builds a new editor, while the other
// modes take over the name of the source's editor if it has one.
TextBlock::TextBlock(SceneX& scene, const TextBlock& source, int32_t copyMode)
    : SceneMember(scene, kKindTextBlock, source, copyMode) {
    InitFields();
    // Every mode copies the fonts with the attributes that name them: a copy that keeps
    // references (an undo step's) gives the block back as it stood, fonts and indexes.
    CopyContents(source);
    if (const TextBlock* object = source.ObjectBlock(); object != nullptr) {
        // The source is an editor block: the copy belongs to the target scene's block of
        // the same name.
        NameTable& table = scene.GetNameTable();
        ObjectTextBlock.Adopt(&table, table.Intern(object->GetName(), nullptr));
        return;
    }
    CreateEditorTextBlock(copyMode == 2 ? nullptr : &source);
    if (TextBlock* object = source.ObjectBlock(); object != nullptr) SetObjectTextBlock(object, true);
}

// Contents are copied before the editor is made, so the editor starts with the source's characters
// and not with an empty block.
TextBlock::TextBlock(SceneX& scene, const char* name, const TextBlock& source)
    : SceneMember(scene, kKindTextBlock, name) {
    InitFields();
    CopyContents(source);
    CreateEditorTextBlock(nullptr);
}

// Deleting an editor leaves its object block alive, but that block's links are released so that it
// does not go on naming the deleted one. DestroyBlock clears the editor's links first, which keeps
// the editor's destructor from changing this block halfway through its own.
TextBlock::~TextBlock() {
    if (TextBlock* editor = EditorBlock(); editor != nullptr) DestroyBlock(editor);
    if (TextBlock* object = ObjectBlock(); object != nullptr) object->ClearLinks();
    ClearLinks();
    DeleteContents();
}

void TextBlock::InitFields() {
    UniCode = false;
    MaxWidth = kDefaultMaxWidth;
    TopBaseline = 0.0;
    LockTopBaseline = false;
    CenterTextBlock = false;
    CreateWhitespaces = false;
    HasVariables = false;
    placeholder = false;
    IsLinked = 0;
    static const bool registered = (RegisterBlockCommands(), true);
    (void)registered;
}

// Frees the attributes, characters and fonts that the lists own, so pointers handed out by
// AddAttr, AddChar and AddFont are invalid afterwards. Settings and links stay as they are.
void TextBlock::DeleteContents() {
    attrs.clear();
    chars.clear();
    fonts.clear();
    lines.Clear();
}

void TextBlock::ClearLinks() {
    EditorTextBlock.Release();
    ObjectTextBlock.Release();
}

// The other block's links go first, so that its destructor cannot reach back to this
// block (a damaged scene may link two blocks to each other both ways).
void TextBlock::DestroyBlock(TextBlock* other) {
    if (other == nullptr || other == this) return;
    other->ClearLinks();
    delete other;
}

// A member name made of a stem and a suffix, held to 255 characters by cutting the
// stem: the suffix is what tells an editor block or a character object apart from its
// block, so it must survive a long official name.
static void JoinName(char (&out)[SceneMember::kNameSize], const char* stem, const char* suffix) {
    // With the limit of 255, the 19 characters of " - Editor TextBlock" leave 236 for the stem,
    // and " Block" leaves 249. Neither string may be null.
    const size_t suffixLength = std::strlen(suffix);
    const size_t room =
        SceneMember::kMaxNameLength > suffixLength ? SceneMember::kMaxNameLength - suffixLength : 0;
    size_t stemLength = std::strlen(stem);
    if (stemLength > room) stemLength = room;
    std::memcpy(out, stem, stemLength);
    const size_t tail = std::min(suffixLength, size_t(SceneMember::kMaxNameLength) - stemLength);
    std::memcpy(out + stemLength, suffix, tail);
    out[stemLength + tail] = '\0';
}

// ---- Names and links ---------------------------------------------------------------

static TextBlock* AsTextBlock(void* value) {
    auto* member = static_cast<SceneMember*>(value);
    if (member == nullptr || member->GetKind() != kKindTextBlock) return nullptr;
    return static_cast<TextBlock*>(member);
}

TextBlock* TextBlock::EditorBlock() const {
    // A block linked to itself counts as having no editor; otherwise it could be taken for its own
    // editor and copied or changed as such.
    TextBlock* block = AsTextBlock(EditorTextBlock.Value());
    return block != this ? block : nullptr;
}

TextBlock* TextBlock::ObjectBlock() const {
    TextBlock* block = AsTextBlock(ObjectTextBlock.Value());
    return block != this ? block : nullptr;
}

ByteString TextBlock::GetOfficialName(bool raw) const {
    if (raw) return OfficialName;
    static constexpr char kTextBlockPrefix[] = "TextBlock";
    // The name derived from the member name takes precedence over the stored one, unless the
    // stored one starts with "TextBlock". "Title Block.a" has 13 characters: the last 8 are
    // matched as " Block." plus any one character, and the first 5, "Title", are returned. At
    // least 9 characters are needed so that the derived name is not empty.
    if (OfficialName.View().substr(0, sizeof kTextBlockPrefix - 1) == kTextBlockPrefix) return OfficialName;
    const char* name = GetName();
    const size_t length = std::strlen(name);
    // "<official> Block.<c>": the scene's one-character suffix after " Block".
    if (length >= 9 && std::memcmp(name + length - 8, " Block.", 7) == 0)
        return ByteString::ConstructFromBytes(name, int32_t(length - 8));
    return OfficialName;
}

void TextBlock::RenameToOfficialName(const char* text) {
    SetOfficialName(ByteString(text));
    char name[kNameSize];
    JoinName(name, text != nullptr ? text : "", " Block");
    SetName(name);
}

// Given a source that has an editor, this only takes over that editor's name and creates nothing.
// Otherwise it copies the editor this block already has, or else the block itself, into a new
// block, names it and links the two both ways.
void TextBlock::CreateEditorTextBlock(const TextBlock* source) {
    if (source != nullptr) {
        if (const TextBlock* editor = source->EditorBlock(); editor != nullptr) {
            NameTable& table = GetScene()->GetNameTable();
            EditorTextBlock.Adopt(&table, table.Intern(editor->GetName(), nullptr));
            return;
        }
    }
    const TextBlock* model = EditorBlock();
    if (model == nullptr) model = this;
    TextBlock* editor = TextBlockCopy(*model);
    char name[kNameSize];
    JoinName(name, model->GetName(), " - Editor TextBlock");
    // Renaming does not check the name; a member that already holds it (a damaged or
    // merged scene) must keep it, or two members would share one name.
    if (GetScene()->IsNameInUse(name, false)) GetScene()->MakeUniqueName(name);
    editor->SetName(name);
    // A plain copy has no editor to destroy, hence false. The link below is taken after SetName,
    // so it holds the editor's final name.
    editor->SetObjectTextBlock(this, false);
    EditorTextBlock.Assign(editor->GetNameRef());
}

// Turns this block into an editor of the given member, or leaves it without links when member is
// null. The old editor has to be found and destroyed before its link is released, because
// EditorBlock() resolves it through that link.
void TextBlock::SetObjectTextBlock(SceneMember* member, bool destroyEditor) {
    if (destroyEditor) DestroyBlock(EditorBlock());
    EditorTextBlock.Release();
    if (member == nullptr) {
        ObjectTextBlock.Release();
        return;
    }
    NameTable& table = GetScene()->GetNameTable();
    ObjectTextBlock.Adopt(&table, table.Intern(member->GetName(), member));
}

// The mirror of SetObjectTextBlock: this block takes the object's role, so its own object link
// goes.
void TextBlock::SetEditorTextBlock(SceneMember* member, bool destroyObject) {
    if (destroyObject) DestroyBlock(ObjectBlock());
    ObjectTextBlock.Release();
    if (member == nullptr) {
        EditorTextBlock.Release();
        return;
    }
    NameTable& table = GetScene()->GetNameTable();
    EditorTextBlock.Adopt(&table, table.Intern(member->GetName(), member));
}

// ---- Lists -------------------------------------------------------------------------

TextAttr* TextBlock::AddAttr(TextAttr* attr) {
    // The list takes ownership of the pointer, and null adds a default attribute. The attribute
    // itself does not move when the list grows, so the returned pointer holds until the contents
    // are deleted.
    attrs.emplace_back(attr != nullptr ? attr : new TextAttr);
    return attrs.back().get();
}

TextChar* TextBlock::AddChar(TextChar* character) {
    chars.emplace_back(character != nullptr ? character : new TextChar);
    return chars.back().get();
}

tolbrane::Font* TextBlock::AddFont(tolbrane::Font* font) {
    fonts.emplace_back(font != nullptr ? font : new tolbrane::Font);
    return fonts.back().get();
}

// Both the character index and the attribute index stored in the character are range-checked, so
// callers must expect null even for a valid character.
TextAttr* TextBlock::CharAttr(int32_t index) const {
    if (index < 0 || index >= CharCount()) return nullptr;
    const int32_t attrIndex = chars[size_t(index)]->AttrIndex;
    if (attrIndex < 0 || attrIndex >= AttrCount()) return nullptr;
    return attrs[size_t(attrIndex)].get();
}

TextAttr* TextBlock::AttrOfChar(int32_t index) const {
    if (index < 0 || index >= CharCount()) return nullptr;
    // A return takes the attribute of the character after it: in 'A', 13, 'B', index 1 gives the
    // attribute of 'B'. A return at the end has no follower and uses its own.
    if (chars[size_t(index)]->Char == 13 && index + 1 < CharCount()) return CharAttr(index + 1);
    return CharAttr(index);
}

int32_t TextBlock::BlankCount() const {
    int32_t n = 0;
    for (const auto& c : chars) n += c->IsBlank() ? 1 : 0;
    return n;
}

int32_t TextBlock::NonBlankCount() const { return CharCount() - BlankCount(); }

bool TextBlock::IsAllBlank() const { return NonBlankCount() == 0; }

bool TextBlock::HoldsWideCodes() const {
    return std::any_of(chars.begin(), chars.end(), [](const auto& c) { return c->Char > 255; });
}

// The result has its own coding: 1 when all characters are left-aligned, 2 when all are
// right-aligned, 0 for centred, mixed or empty text. It must not be stored as an Alignment, where
// 0 is left.
int32_t TextBlock::UniformAlignment() const {
    if (chars.empty()) return 0;
    bool allLeft = true;
    bool allRight = true;
    for (int32_t i = 0; i < CharCount(); ++i) {
        const TextAttr* attr = CharAttr(i);
        const int32_t alignment = attr != nullptr ? attr->Alignment : -1;
        allLeft = allLeft && alignment == 0;
        allRight = allRight && alignment == 2;
    }
    if (allLeft) return 1;
    if (allRight) return 2;
    return 0;
}

const char* TextBlock::LastFontName() const { return fonts.empty() ? "" : fonts.back()->name; }

void TextBlock::ComputeTopBaseline() {
    if (chars.empty()) {
        TopBaseline = 0.0;
        return;
    }
    // The smallest CharPosY wins: positions 158.4, 72 and 72 give 72. Starting at 1e8 makes that
    // value the upper limit of the result.
    double top = 1e8;
    for (const auto& c : chars) top = c->CharPosY < top ? c->CharPosY : top;
    TopBaseline = top;
}

// The start is not checked against the characters: WriteBody puts the line starts ahead of them,
// so on loading the characters are not there yet.
void TextBlock::AddLineStart(int32_t start) {
    TextLineRecord line;
    line.firstChar = start;
    line.startsParagraph = false;
    lines.Append(line);
}

// ---- Copies ------------------------------------------------------------------------

void TextBlock::CopyCharsAndAttrs(const TextBlock& source) {
    // A name already in use in the same scene is made unique, while a copy into another scene
    // takes it over unchanged. This stands before the self test, so copying a block to itself can
    // still renew its official name. An empty source name leaves this block's name alone.
    if (!source.OfficialName.IsEmpty()) {
        char name[kNameSize];
        source.OfficialName.CopyTo(name, sizeof name);
        if (source.GetScene() == GetScene() && GetScene()->GetNameTable().Contains(name, true, false) != 0)
            GetScene()->MakeUniqueName(name);
        SetOfficialName(ByteString(name));
    }
    // Without this test DeleteContents would empty the source before its lists are copied.
    if (&source == this) return;
    UniCode = source.UniCode;
    MaxWidth = source.MaxWidth;
    TopBaseline = source.TopBaseline;
    LockTopBaseline = source.LockTopBaseline;
    CenterTextBlock = source.CenterTextBlock;
    std::memcpy(FirstCharOffset, source.FirstCharOffset, sizeof FirstCharOffset);
    std::memcpy(LastCenterOffset, source.LastCenterOffset, sizeof LastCenterOffset);
    CreateWhitespaces = source.CreateWhitespaces;
    std::memcpy(Origin, source.Origin, sizeof Origin);
    IsLinked = source.IsLinked;
    DeleteContents();
    for (const auto& attr : source.attrs) {
        TextAttr* copy = AddAttr();
        copy->Assign(*attr);
        // Fonts are not copied here and this block's own were just deleted, so the index is set to
        // the name's place in the application's font list; an unknown name gives 0. CopyContents
        // puts the source's index back.
        copy->Index = TextAttr::FindFont(copy->Name);
    }
    for (const auto& character : source.chars) AddChar()->Assign(*character);
    lines.Assign(source.lines);
}

void TextBlock::CopyContents(const TextBlock& source) {
    if (&source == this) return;
    CopyCharsAndAttrs(source);
    // With the fonts copied too, each attribute keeps the index it names them by (in the
    // source's fonts once they are built, else in the application's list), so the copy
    // is the block as it stood.
    for (size_t a = 0; a < attrs.size() && a < source.attrs.size(); ++a) attrs[a]->Index = source.attrs[a]->Index;
    for (const auto& font : source.fonts) AddFont()->Assign(*font);
}

// Links are copied as names, with no new editor created. A source with an object block passes on
// that link; otherwise the stored editor name is passed on, even when it does not resolve to a
// block at the moment.
void TextBlock::AssignWithLink(const TextBlock& source) {
    CopyContents(source);
    NameTable& table = GetScene()->GetNameTable();
    if (const TextBlock* object = source.ObjectBlock(); object != nullptr) {
        ObjectTextBlock.Adopt(&table, table.Intern(object->GetName(), nullptr));
        EditorTextBlock.Release();
        return;
    }
    const char* editorName = source.EditorTextBlock.Name();
    if (editorName[0] != '\0')
        EditorTextBlock.Adopt(&table, table.Intern(editorName, nullptr));
    else
        EditorTextBlock.Release();
    ObjectTextBlock.Release();
}

// The caller's name is both input and output: it is left as it is, with false returned, when it
// already fits the character. For the official name "Title", code 65 gives "Title A", 92 gives
// "Title /" and 34 gives "Title ''".
bool TextBlock::MakeCharObjectName(uint16_t code, char (&name)[kNameSize]) const {
    char official[kNameSize];
    OfficialName.CopyTo(official, sizeof official);
    if (code == 92) code = 47;  // a backslash cannot stand in a member name
    char wanted[kNameSize];
    bool printable = false;
    // The order of the tests matters: a placeholder is named without regard to its code, and 13
    // must be caught before the range below 32.
    if (placeholder) {
        JoinName(wanted, official, " Empty Placeholder");
    } else if (code == 13) {
        JoinName(wanted, official, " Return");
    } else if (code < 32 || code > 126) {
        JoinName(wanted, official, " Char");
    } else if (code == 32) {
        JoinName(wanted, official, " space");
    } else {
        printable = true;
        const char letter[3] = {' ', char(code), '\0'};
        JoinName(wanted, official, code == 34 ? " ''" : letter);
    }
    // Only the length of the wanted name is compared, so a current name with further characters
    // after it, such as a suffix that made it unique, is kept.
    if (std::strncmp(name, wanted, std::strlen(wanted)) == 0) return false;
    if (printable && GetScene()->GetNameTable().Contains(wanted, true, false) == 0) {
        std::memcpy(name, wanted, sizeof wanted);
        return true;
    }
    GetScene()->MakeUniqueName(wanted);
    std::memcpy(name, wanted, sizeof wanted);
    return true;
}

// ---- Character objects -------------------------------------------------------------

// The text-character profile of an extruded object's face, or null.
ProfileT* TextBlock::CharProfileOf(const SceneMember* member) {
    // Each test guards the cast after it: the object kind, the extruded type, the face's member
    // kind and the profile code must all fit before the face is treated as a ProfileT.
    if (member == nullptr || member->GetKind() != kKindObject) return nullptr;
    const auto* object = static_cast<const Object*>(member);
    if (object->ObjectType() != Object::kTypeX) return nullptr;
    auto* face = static_cast<SceneMember*>(static_cast<const ObjectX*>(object)->FaceRef().Value());
    if (face == nullptr || face->GetKind() != kKindProfile) return nullptr;
    if (static_cast<Profile*>(face)->ProfileCode() != ProfileT::kProfileCode) return nullptr;
    return static_cast<ProfileT*>(face);
}

bool TextBlock::IsTextCharObject(const SceneMember* member, TextBlock** outBlock) {
    const ProfileT* profile = CharProfileOf(member);
    if (profile == nullptr) return false;
    if (outBlock != nullptr) *outBlock = profile->TextBlock();
    return true;
}

// The first text block whose official name is the object's name: a text-block null is
// named like the text it stands for.
static TextBlock* FindTextBlockForObject(const SceneX& scene, const char* name) {
    for (int32_t i = 0; i < scene.TextBlockCount(); ++i) {
        TextBlock* block = scene.GetTextBlock(i);
        if (std::strcmp(block->GetOfficialName(false).CStr(), name) == 0) return block;
    }
    return nullptr;
}

TextBlock* TextBlock::GetTextBlockOfObject(const SceneMember* object) {
    if (object == nullptr) return nullptr;
    if (IsTextObjectMember(object)) return FindTextBlockForObject(*object->GetScene(), object->GetName());
    if (const ProfileT* profile = CharProfileOf(object); profile != nullptr) return profile->TextBlock();
    return nullptr;
}

void TextBlock::CollectCharObjects(PointerArray& list) const {
    const SceneX& scene = *GetScene();
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        SceneMember* object = scene.GetObject<SceneMember>(i);
        const ProfileT* profile = CharProfileOf(object);
        if (profile != nullptr && profile->TextBlock() == this) list.Append(object);
    }
}

bool TextBlock::CollectCharObjectsChecked(PointerArray& list) const {
    CollectCharObjects(list);
    return true;
}

// ---- Scene-command text ------------------------------------------------------------

int TextBlock::WriteBody(CommandIO& stream) {
    // A failed child block turns the result to -1 but does not stop the writing, so the remaining
    // blocks are still attempted. Attributes are written in list order, which keeps the attribute
    // indexes held by the characters meaningful after loading.
    int result = SceneMember::WriteBody(stream);
    char official[kNameSize];
    GetOfficialName(true).CopyTo(official, sizeof official);
    PrintQuoted(stream, "OfficialName", official);
    // A link is written only if it resolves to another text block, so a stale name is not saved.
    if (const TextBlock* editor = EditorBlock(); editor != nullptr)
        PrintQuoted(stream, "EditorTextBlock", editor->GetName());
    if (const TextBlock* object = ObjectBlock(); object != nullptr)
        PrintQuoted(stream, "ObjectTextBlock", object->GetName());
    stream.PrintLine("HasVariables %d\n", HasVariables ? 1 : 0);
    // Only 2 is written as 0, so a block still at its initial 0 is written as 1 and reads back as
    // 1.
    stream.PrintLine("IsLinked %d\n", IsLinked == 2 ? 0 : 1);
    stream.PrintLine("UniCode %d\n", UniCode ? 1 : 0);
    stream.PrintLine("MaxWidth %d\n", MaxWidth);
    stream.PrintLine("TopBaseline %f\n", TopBaseline);
    stream.PrintLine("CenterTextBlock %d\n", CenterTextBlock ? 1 : 0);
    stream.PrintLine("FirstCharOffset %f %f %f\n", FirstCharOffset[0], FirstCharOffset[1],
                     FirstCharOffset[2]);
    stream.PrintLine("LastCenterOffset %f %f %f\n", LastCenterOffset[0], LastCenterOffset[1],
                     LastCenterOffset[2]);
    stream.PrintLine("CreateWhitespaces %d\n", CreateWhitespaces ? 1 : 0);
    stream.PrintLine("Origin %f %f %f\n", Origin[0], Origin[1], Origin[2]);
    for (const TextLineRecord& line : lines) stream.PrintLine("LineCharStart %d\n", line.firstChar);
    for (const auto& attr : attrs) {
        if (attr->WriteBlock(stream) != 0) result = -1;
    }
    for (const auto& character : chars) {
        if (character->WriteBlock(stream) != 0) result = -1;
    }
    for (const auto& font : fonts) {
        if (font->WriteBlock(stream) != 0) result = -1;
    }
    return result;
}

static TextBlock& AsBlock(CommandEnabler& object) { return static_cast<TextBlock&>(object); }

static int HandleOfficialName(CommandIO& stream, CommandEnabler& object) {
    // The official name is held to 254 characters so that " Block" and the scene's
    // suffix still fit in a member name of 255.
    char token[255];
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    AsBlock(object).SetOfficialName(ByteString(token));
    return kCommandOk;
}

int TextBlock::EditorCommand(CommandIO& stream, CommandEnabler& object) {
    TextBlock& block = AsBlock(object);
    char token[kNameSize];
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    // A block that names its object block is an editor block, whose own editor the
    // "ObjectTextBlock" line drops: the claim is dropped in either order of the two lines.
    if (block.ObjectTextBlock.IsBound()) return kCommandOk;
    // The editor made by the constructor gives way to the named one, and it must be destroyed
    // while the link still leads to it.
    block.DestroyBlock(block.EditorBlock());
    NameTable& table = block.GetScene()->GetNameTable();
    block.EditorTextBlock.Adopt(&table, InternMemberReference(table, token, KindBit(kKindTextBlock)));
    return kCommandOk;
}

int TextBlock::ObjectCommand(CommandIO& stream, CommandEnabler& object) {
    TextBlock& block = AsBlock(object);
    char token[kNameSize];
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    // A block naming itself is no editor block: the line is not read.
    if (std::strcmp(token, block.GetName()) == 0) return kCommandOk;
    block.DestroyBlock(block.EditorBlock());
    block.DestroyBlock(block.ObjectBlock());
    block.EditorTextBlock.Release();
    NameTable& table = block.GetScene()->GetNameTable();
    block.ObjectTextBlock.Adopt(&table, InternMemberReference(table, token, KindBit(kKindTextBlock)));
    // An object block cut short before its "EditorTextBlock" line kept the empty editor
    // every new block is made with: this block is its editor, and the empty one goes, or
    // every save would hold one editor more than the load before it. An editor the object
    // block holds that does not name it back (a block that took the editor's name for a
    // while, then another) is not its editor: this block, which names it, is.
    if (TextBlock* owner = block.ObjectBlock(); owner != nullptr) {
        TextBlock* current = owner->EditorBlock();
        // current may be null here, which DestroyBlock ignores. An editor that has characters is
        // not deleted by this branch.
        if (current == nullptr || (current != &block && current->chars.empty())) {
            owner->DestroyBlock(current);
            owner->EditorTextBlock.Assign(block.GetNameRef());
        } else if (current != &block && current->ObjectBlock() != owner) {
            owner->EditorTextBlock.Assign(block.GetNameRef());
        }
    }
    return kCommandOk;
}

static int HandleIsLinked(CommandIO& stream, CommandEnabler& object) {
    int32_t value = 0;
    if (ReadWholeInt(stream, value) != kCommandOk) return kCommandFailed;
    // Zero becomes 2 so that it stays distinct from the initial 0, and WriteBody turns 2 back into
    // 0.
    AsBlock(object).IsLinked = value != 0 ? 1 : 2;
    return kCommandOk;
}

static int HandleLockTopBaseline(CommandIO& stream, CommandEnabler& object) {
    int32_t value = 0;
    if (ReadWholeInt(stream, value) != kCommandOk) return kCommandFailed;
    AsBlock(object).LockTopBaseline = true;
    return kCommandOk;
}

static int HandleTopBaseline(CommandIO& stream, CommandEnabler& object) {
    double value = 0.0;
    if (stream.ReadDouble(&value) != kCommandOk) return kCommandFailed;
    AsBlock(object).TopBaseline = value;
    return kCommandOk;
}

static int HandleLineCharStart(CommandIO& stream, CommandEnabler& object) {
    int32_t value = 0;
    if (ReadWholeInt(stream, value) != kCommandOk) return kCommandFailed;
    AsBlock(object).AddLineStart(value);
    return kCommandOk;
}

// The child joins its list before its body is read, and PushObject makes it the object that the
// following commands act on. The list owns the child, so the stream must not outlive it with that
// pointer in use. A class name other than these three fails without adding anything.
int TextBlock::BeginCommand(CommandIO& stream, CommandEnabler& object) {
    TextBlock& block = AsBlock(object);
    char className[64];
    if (stream.NextToken(className, sizeof className) != kCommandOk) return kCommandFailed;
    className[sizeof className - 1] = '\0';
    CommandEnabler* child = nullptr;
    if (std::strcmp(className, "TextChar") == 0)
        child = block.AddChar();
    else if (std::strcmp(className, "TextAttr") == 0)
        child = block.AddAttr();
    else if (std::strcmp(className, "Font") == 0)
        child = block.AddFont();
    if (child == nullptr) return kCommandFailed;
    stream.PushObject(child);
    return kCommandOk;
}

// The constructor made the editor from a block that was still empty, so it is filled here, after
// the children have been read. An editor that already has characters keeps them, and a block
// without characters copies nothing.
int TextBlock::EndCommand(CommandIO& stream, CommandEnabler& object) {
    TextBlock& block = AsBlock(object);
    char token[64];
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    if (std::strcmp(token, "TextBlock") != 0) return kCommandFailed;
    stream.PopObject();
    if (TextBlock* editor = block.EditorBlock();
        editor != nullptr && editor->chars.empty() && !block.chars.empty())
        editor->CopyContents(block);
    return kCommandOk;
}

// The handlers receive the block they act on, so this object only gives access to the shared
// table. The keywords must match those WriteBody prints, or saved values will not be read back.
void TextBlock::RegisterBlockCommands() {
    TextBlock& block = *this;
    block.RegisterCommand("name", &SceneMember::NameCommand);
    block.RegisterCommand("OfficialName", HandleOfficialName);
    block.RegisterCommand("EditorTextBlock", &EditorCommand);
    block.RegisterCommand(
        "HasVariables", [](CommandIO& s, CommandEnabler& o) { return ReadSwitchFlag(s, AsBlock(o).HasVariables); });
    block.RegisterCommand("IsLinked", HandleIsLinked);
    block.RegisterCommand("UniCode",
                          [](CommandIO& s, CommandEnabler& o) { return ReadSwitchFlag(s, AsBlock(o).UniCode); });
    block.RegisterCommand("MaxWidth",
                          [](CommandIO& s, CommandEnabler& o) { return ReadWholeInt(s, AsBlock(o).MaxWidth); });
    block.RegisterCommand("TopBaseline", HandleTopBaseline);
    block.RegisterCommand("LockTopBaseline", HandleLockTopBaseline);
    block.RegisterCommand("CenterTextBlock", [](CommandIO& s, CommandEnabler& o) {
        return ReadSwitchFlag(s, AsBlock(o).CenterTextBlock);
    });
    block.RegisterCommand("FirstCharOffset", [](CommandIO& s, CommandEnabler& o) {
        return ReadFiniteTriple(s, AsBlock(o).FirstCharOffset);
    });
    block.RegisterCommand("LastCenterOffset", [](CommandIO& s, CommandEnabler& o) {
        return ReadFiniteTriple(s, AsBlock(o).LastCenterOffset);
    });
    block.RegisterCommand("CreateWhitespaces", [](CommandIO& s, CommandEnabler& o) {
        return ReadSwitchFlag(s, AsBlock(o).CreateWhitespaces);
    });
    block.RegisterCommand("Origin",
                          [](CommandIO& s, CommandEnabler& o) { return ReadFiniteTriple(s, AsBlock(o).Origin); });
    block.RegisterCommand("ObjectTextBlock", &ObjectCommand);
    block.RegisterCommand("LineCharStart", HandleLineCharStart);
    block.RegisterCommand("begin", &BeginCommand);
    block.RegisterCommand("end", &EndCommand);
}
