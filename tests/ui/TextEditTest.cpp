// The in-view text editor driven by scripted keys and the system clipboard: typing, the
// selection, attribute setters, the undo list, the private scrap and the notifications.

#include "ui/controls/DravTextEdit.h"

#include "toolkit/qvEvent.h"

#include "toolkit/controls/ControlTestSupport.h"

#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/TextAttr.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"

#include "platform/win/Win32Clipboard.h"
#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tolbtest {
namespace {

constexpr const char* kRegular = "DejaVu Sans";
constexpr const char* kBold = "DejaVu Sans Bold";

class TextEditTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        ASSERT_NE(TextAttr::FontEntry(TextAttr::FindFont(kBold)), nullptr) << "the font must be installed";
        scene = NewDefaultScene("text", false);
        source = new TextBlock(*scene, "Text");  // the scene owns it
    }
    void TearDown() override {
        editor.reset();
        scene.reset();
        ControlsTest::TearDown();
    }
    DravTextEdit& Open(const char* text = "") {
        TextAttr attr;
        std::snprintf(attr.Name, sizeof(attr.Name), "%s", kRegular);
        attr.Size = 36;
        attr.Index = TextAttr::FindFont(kRegular);
        attr.UpdateGdiFont();
        for (const char* c = text; *c != '\0'; ++c) source->InsertChar(source->CharCount(), uint8_t(*c), &attr, false);
        editor = std::make_unique<DravTextEdit>(qvRect(10, 10, 410, 130), top.get(), 30, 380, source, attr);
        SetKeyboardFocusTo(editor.get());
        PumpAll();
        top->notices.clear();
        return *editor;
    }
    static void Key(int key, std::initializer_list<int> held = {}) {
        for (int k : held) SetKeyStateDown(k, true);
        SimulateKeyStroke(key);
        PumpAll();
        for (int k : held) SetKeyStateDown(k, false);
    }
    static void Type(const char* keys) {
        for (const char* k = keys; *k != '\0'; ++k) {
            if (*k >= 'A' && *k <= 'Z')
                Key(*k, {VK_SHIFT});
            else if (*k >= 'a' && *k <= 'z')
                Key(*k - 'a' + 'A');
            else
                Key(*k);
        }
    }
    static std::string Text(const TextBlock& block) {
        std::string out;
        for (const auto& c : block.chars) out += c->Char == 13 ? '|' : char(c->Char);
        return out;
    }
    // The clipboard holds exactly these 16-bit units, without a terminating zero.
    void PutClipboard(const std::u16string& units) {
        ASSERT_TRUE(OpenClipboard(top->GetNativeHandle()));
        EmptyClipboard();
        HGLOBAL data = GlobalAlloc(0, units.size() * 2);
        std::memcpy(GlobalLock(data), units.data(), units.size() * 2);
        GlobalUnlock(data);
        SetClipboardData(CF_UNICODETEXT, data);
        CloseClipboard();
    }

    std::unique_ptr<SceneX> scene;
    TextBlock* source = nullptr;
    std::unique_ptr<DravTextEdit> editor;
};

TEST_F(TextEditTest, TypeSelectMakeBoldPasteAndUndo) {
    DravTextEdit& edit = Open();
    Type("Hello");
    const TextBlock& block = *edit.GetTextBlock();
    EXPECT_EQ(Text(block), "Hello");
    for (const auto& c : block.chars) EXPECT_EQ(c->OrigIndex, -99) << "typed into an empty block";
    EXPECT_EQ(edit.StateCount(), 1) << "typing letters records nothing";
    EXPECT_EQ(Values(), std::vector<int32_t>(5, DravTextEdit::kNotifyKey));

    // "ell": one step left, then three with Shift.
    Key(VK_LEFT);
    for (int i = 0; i < 3; ++i) Key(VK_LEFT, {VK_SHIFT});
    EXPECT_EQ(edit.SelectionStart(), 1);
    EXPECT_EQ(edit.SelectionLength(), 3);

    edit.SetFontName(kBold);
    EXPECT_EQ(edit.StateCount(), 2);
    const auto fontOf = [&](int i) { return std::string(block.CharAttr(i)->Name); };
    EXPECT_EQ(fontOf(0), kRegular);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(fontOf(i), kBold);
    EXPECT_EQ(fontOf(4), kRegular) << "the characters outside keep theirs";
    EXPECT_EQ(edit.QueryFontIndex().value, TextAttr::FindFont(kBold));
    EXPECT_TRUE(edit.QueryFontIndex().uniform);

    // The clipboard's block has no terminating zero: the paste stops at its size. A line
    // feed becomes a return.
    PutClipboard(u"X\nY");
    Key('V', {VK_CONTROL});
    EXPECT_EQ(Text(block), "HX|Yo");
    EXPECT_EQ(edit.StateCount(), 3);
    EXPECT_EQ(fontOf(1), kBold) << "pasted with the typing attribute";
    EXPECT_EQ(fontOf(3), kBold);
    EXPECT_NE(block.chars[3]->AttrIndex, block.chars[1]->AttrIndex) << "after a return, a run of its own";
    EXPECT_EQ(block.chars[1]->OrigIndex, -99);

    Key('Z', {VK_CONTROL});
    EXPECT_EQ(Text(block), "Hello");
    EXPECT_EQ(fontOf(2), kBold);
    Key('Z', {VK_CONTROL});
    EXPECT_EQ(fontOf(2), kRegular);
    EXPECT_EQ(edit.CurrentState(), 0);
    Key('Y', {VK_CONTROL});
    EXPECT_EQ(fontOf(2), kBold) << "redo brings back the bold letters";
    EXPECT_EQ(Text(block), "Hello");
}

TEST_F(TextEditTest, MouseDragSelectsAndDoubleClickTakesTheWord) {
    DravTextEdit& edit = Open("Hello world");
    top->RedrawDirty(false);  // lays the text out
    const TextBlock& block = *edit.GetTextBlock();
    // A character's left edge in the editor: its place from the middle of the wrap width,
    // plus the 5-pixel margin.
    const auto xOf = [&](int i) { return int(block.chars[size_t(i)]->CharPosX + 380 * 0.5 - 2.5) + 5; };
    const int y = 20;
    Press(edit, xOf(1) + 1, y);
    MoveTo(edit, xOf(4) + 1, y);
    Release(edit, xOf(4) + 1, y);
    EXPECT_EQ(edit.SelectionStart(), 1);
    EXPECT_EQ(edit.SelectionLength(), 3);
    EXPECT_EQ(Values().back(), DravTextEdit::kNotifyChanged);
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    Mouse(MouseAction::LeftDown, edit, xOf(8), y);
    Mouse(MouseAction::LeftUp, edit, xOf(8), y);
    Mouse(MouseAction::LeftDown, edit, xOf(8), y);
    Mouse(MouseAction::LeftUp, edit, xOf(8), y);
    EXPECT_EQ(edit.SelectionStart(), 6) << "the word under a double click";
    EXPECT_EQ(edit.SelectionLength(), 5);
}

TEST_F(TextEditTest, CaretKeysOverLinesAndParagraphs) {
    DravTextEdit& edit = Open("ab");
    Key(VK_RETURN);
    Type("cd");
    ASSERT_EQ(Text(*edit.GetTextBlock()), "ab|cd");
    struct Step {
        int key;
        int caret;
    };
    // From the end (5): up to the end of the first line, then paragraph and line moves.
    const Step steps[] = {{VK_UP, 2},   {VK_PRIOR, 0}, {VK_NEXT, 2}, {VK_NEXT, 5}, {VK_HOME, 3},
                          {VK_END, 5},  {VK_HOME, 3},  {VK_UP, 0},   {VK_DOWN, 3}, {VK_DOWN, 5},
                          {VK_LEFT, 4}, {VK_RIGHT, 5}, {VK_RIGHT, 5}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        Key(s.key);
        EXPECT_EQ(edit.SelectionStart(), s.caret);
        EXPECT_EQ(edit.SelectionLength(), 0);
    }
    Key(VK_PRIOR, {VK_SHIFT});
    EXPECT_EQ(edit.SelectionStart(), 3);
    EXPECT_EQ(edit.SelectionLength(), 2) << "Shift extends from the caret";
}

TEST_F(TextEditTest, UndoStepsBackAWordAtATime) {
    DravTextEdit& edit = Open();
    Type("ab cd");
    EXPECT_EQ(edit.StateCount(), 2) << "the opening state and the one before the space";
    edit.Undo();
    EXPECT_EQ(Text(*edit.GetTextBlock()), "ab");
    edit.Redo();
    EXPECT_EQ(Text(*edit.GetTextBlock()), "ab cd");
    edit.Undo();
    edit.Undo();
    EXPECT_EQ(Text(*edit.GetTextBlock()), "");
    Type("x");
    Key(VK_BACK);
    EXPECT_EQ(edit.CurrentState(), edit.StateCount() - 1) << "a new change drops the redo steps";
}

TEST_F(TextEditTest, DeletingAtTheEdgesAndNumbering) {
    DravTextEdit& edit = Open("Hello");
    const TextBlock& block = *edit.GetTextBlock();
    EXPECT_EQ(edit.SelectionStart(), 5) << "the caret starts at the end";
    Key(VK_DELETE);
    EXPECT_EQ(Text(block), "Hello") << "Delete at the end removes nothing";
    Type("ab");
    EXPECT_EQ(block.chars[5]->OrigIndex, -104) << "after the character numbered 4";
    EXPECT_EQ(block.chars[6]->OrigIndex, -104);
    Key(VK_HOME);
    EXPECT_EQ(edit.SelectionStart(), 0);
    const int32_t states = edit.StateCount();
    Key(VK_BACK);
    EXPECT_EQ(Text(block), "Helloab") << "Backspace at 0 removes nothing";
    EXPECT_EQ(edit.StateCount(), states + 1) << "but records a state";
    Key(VK_END);
    Key(VK_RIGHT, {VK_SHIFT});
    EXPECT_EQ(edit.SelectionLength(), 0) << "Shift+Right at the end";
}

TEST_F(TextEditTest, NotificationsOfTheDialogKeys) {
    DravTextEdit& edit = Open("Hi");
    // Ctrl+Enter reaches the editor as a line feed, as Windows translates it.
    qvEvent lineFeed;
    lineFeed.kind = qvEvent::kKeyDown;
    lineFeed.keyCode = 10;
    edit.OnKeyDown(lineFeed);
    Key('J', {VK_CONTROL});
    Key(VK_ESCAPE);
    Key('1', {VK_CONTROL});
    Key('5', {VK_CONTROL});
    Key('F', {VK_CONTROL});
    EXPECT_EQ(Values(), (std::vector<int32_t>{-1, -1234566, -1234567, -1234564, -1234560, -1234565}));
}

TEST_F(TextEditTest, PrivateScrapWinsOverTheClipboard) {
    DravTextEdit& edit = Open("abc");
    edit.Select(0, 2);
    Key('C', {VK_CONTROL});
    PutClipboard(u"zzz");
    Key(VK_END);
    Key('V', {VK_CONTROL});
    EXPECT_EQ(Text(*edit.GetTextBlock()), "abcab");
    int32_t start = 0, length = 0;
    std::unique_ptr<TextBlock> scrap = edit.GetPrivateScrap(start, length);
    ASSERT_NE(scrap, nullptr);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 2);
}

TEST_F(TextEditTest, UndoListHoldsAtMostTheUndoCount) {
    DravTextEdit& edit = Open();
    for (int i = 0; i < 49; ++i) edit.SetSize(10 + i);
    EXPECT_EQ(edit.StateCount(), 50);
    EXPECT_EQ(edit.State(0)->block->CharCount(), 0);
    edit.SetSize(99);
    EXPECT_EQ(edit.StateCount(), 50) << "the oldest state went";
}

TEST_F(TextEditTest, AltArrowsStepLeadingAndKerning) {
    DravTextEdit& edit = Open("Hi");
    edit.SelectAll();
    edit.SetSize(72);
    Key(VK_UP, {VK_MENU});
    const TextBlock& block = *edit.GetTextBlock();
    EXPECT_NEAR(block.CharAttr(0)->Leading, 84.4, 1e-9) << "72 x 1.2 - 2";
    edit.Select(2, 0);
    Key(VK_RIGHT, {VK_MENU});
    EXPECT_EQ(block.CharAttr(1)->Kerning, 20.0) << "kerning of the character before the caret";
    EXPECT_EQ(block.CharAttr(0)->Kerning, 0.0);
}

TEST_F(TextEditTest, DrawsTextSelectionAndWrapMargin) {
    DravTextEdit& edit = Open("Tolbrane");
    edit.Select(2, 3);
    edit.SetFontName(kBold);
    top->RedrawDirty(false);  // the idle redraw of the message loop
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(CaptureWindowPixels(edit.GetNativeHandle(), pixels, width, height));
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), 0xC5C5C5u), 50) << "the selection's grey";
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), 0x000000u), 50) << "black glyphs";
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "text_edit.png").string();
    ASSERT_TRUE(SaveWindowScreenshot(edit.GetNativeHandle(), path));
    std::printf("text editor screenshot: %s\n", path.c_str());
}

// Pixels of the editor's text area (inside its frame, left of the wrap margin) of a colour.
static int CountTextPixels(HWND window, int wrapWidth, const std::function<bool(uint32_t)>& test) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!CaptureWindowPixels(window, pixels, width, height)) return -1;
    int count = 0;
    for (int y = 2; y < height - 2; ++y)
        for (int x = 2; x < std::min(width, wrapWidth); ++x) count += test(pixels[size_t(y * width + x)]) ? 1 : 0;
    return count;
}

// Keeps the window's picture in the test output folder for a look.
static void SaveForALook(HWND window, const char* file) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / file).string();
    ASSERT_TRUE(SaveWindowScreenshot(window, path));
    std::printf("text editor screenshot: %s\n", path.c_str());
}

static bool IsDark(uint32_t p) { return ((p >> 16) & 0xFF) < 64 && ((p >> 8) & 0xFF) < 64 && (p & 0xFF) < 64; }

TEST_F(TextEditTest, StretchedVariableAndInactiveGlyphs) {
    DravTextEdit& edit = Open("Hi <<1:name>>");
    edit.Select(0, 0);
    top->RedrawDirty(false);
    const HWND window = edit.GetNativeHandle();
    const int natural = CountTextPixels(window, 380, IsDark);
    const auto isRed = [](uint32_t p) { return p == 0xC04040u || p == 0x4040C0u; };
    EXPECT_GT(CountTextPixels(window, 380, isRed), 50) << "the variable reference is red";

    // "Hi" twice as wide: the stretched glyphs keep their black.
    edit.Select(0, 2);
    edit.SetWidthScale(200.0);
    edit.Select(0, 0);
    top->RedrawDirty(false);
    const int wide = CountTextPixels(window, 380, IsDark);
    EXPECT_GT(wide, natural * 3 / 2) << "natural " << natural << ", stretched " << wide;
    EXPECT_GT(CountTextPixels(window, 380, isRed), 50);
    SaveForALook(window, "text_edit_glyphs.png");

    // Without the focus the text turns grey; the variable stays red.
    SetKeyboardFocusTo(top.get());
    PumpAll();
    top->RedrawDirty(false);
    EXPECT_EQ(CountTextPixels(window, 380, IsDark), 0);
    EXPECT_GT(CountTextPixels(window, 380, [](uint32_t p) { return p == 0x808080u; }), 50);
    EXPECT_GT(CountTextPixels(window, 380, isRed), 50);
}

// Characters beyond the 8-bit code page: typed (a key of the layout that gives one), an
// input method's result of one unit or of several, and pasted. Each keeps its own code
// (the code page's where it has one); Cyrillic "A" and "Zhe" share their codes with the
// Down and Delete keys and must still be taken as letters. The editor draws them.
TEST_F(TextEditTest, CharactersBeyondTheCodePage) {
    DravTextEdit& edit = Open("ab");
    const TextBlock& block = *edit.GetTextBlock();
    edit.Select(2, 0);
    const auto codes = [&block] {
        std::vector<int> out;
        for (const auto& c : block.chars) out.push_back(c->Char);
        return out;
    };
    SimulateTextInput(u"\u0410");  // one unit: handled as the character itself
    PumpAll();
    SimulateTextInput(u"\u0416\u00E9\u20AC\u4E2D");  // several: one character each
    PumpAll();
    EXPECT_EQ(codes(), (std::vector<int>{'a', 'b', 0x410, 0x416, 0xE9, 0x80, 0x4E2D}));
    EXPECT_EQ(edit.SelectionStart(), 7);
    EXPECT_EQ(block.CharCount(), 7) << "no key of the same code deleted anything";

    // A selected range is replaced, and a pasted unit goes in as it is.
    edit.Select(0, 2);
    PutClipboard(u"\u03A9\u0142");
    Key('V', {VK_CONTROL});
    EXPECT_EQ(codes(), (std::vector<int>{0x3A9, 0x142, 0x410, 0x416, 0xE9, 0x80, 0x4E2D}));

    // Each letter the font has is laid out with its own width and drawn (it lacks the last).
    edit.Select(0, 0);
    top->RedrawDirty(false);
    for (int i = 0; i < 6; ++i) EXPECT_GT(block.chars[size_t(i)]->CharWidth, 0.0) << block.chars[size_t(i)]->Char;
    const HWND window = edit.GetNativeHandle();
    EXPECT_GT(CountTextPixels(window, 380, IsDark), 200);
    SaveForALook(window, "text_edit_beyond_code_page.png");
}

}  // namespace
}  // namespace tolbtest
