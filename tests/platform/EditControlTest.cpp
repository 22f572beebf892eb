/*
 * Tests the edit field and the clipboard from the outside, by simulated keys, window messages and
 * captured pixels. The fixture makes a visible parent window, and each edit is its child with the
 * focus, so keys put in the queue reach the newest edit once they are pumped. Notifications come
 * back through the parent's window procedure into a global list. Text, selection and clipboard
 * contents are then read with the usual Windows calls.
 */
#include "platform/win/Win32Clipboard.h"
#include "platform/win/Win32Edit.h"
#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Holds codes without their sender, so when a test makes several edits their notices are mixed in
// one list. Cleared in SetUp.
std::vector<WORD> notices;  // edit notifications the parent heard

// A control's WM_COMMAND carries its id in the low word and the notification code in the high
// word; 7 is the id MakeEdit gives. The message still goes on to the default procedure.
LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == 7) notices.push_back(HIWORD(wParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

class EditControl : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowSystem();
        notices.clear();
        WNDCLASSA wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "edit host";
        RegisterClassA(&wc);
        top = CreateWindowExA(0, "edit host", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
    }
    void TearDown() override { ResetWindowSystem(); }

    // For a child window the menu argument is the control id, and 7 must match the one ParentProc
    // listens for. Taking the focus means that a later edit takes the keys away from an earlier
    // one.
    HWND MakeEdit(DWORD style, int width = 160, int height = 24) {
        HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | style, 10, 10, width, height,
                                    top, reinterpret_cast<HMENU>(7), nullptr, nullptr);
        SetFocus(edit);
        return edit;
    }
    // Empties the queue and returns, where a GetMessage loop would wait for more. TranslateMessage
    // turns key presses into the WM_CHAR messages that carry typed characters, so without it
    // letters would not arrive.
    static void Pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // A capital is typed with Shift held, and the stroke is pumped before Shift is let go so that
    // it is handled while Shift is down. Works for letters, digits and spaces, whose key codes
    // follow from the character.
    static void Type(const char* text) {
        for (const char* c = text; *c != '\0'; ++c) {
            const bool upper = *c >= 'A' && *c <= 'Z';
            const int key = *c == ' ' ? VK_SPACE : std::toupper(static_cast<unsigned char>(*c));
            if (upper) SimulateKey(VK_SHIFT, true);
            SimulateKeyStroke(key);
            Pump();
            if (upper) SimulateKey(VK_SHIFT, false);
        }
        Pump();
    }
    // Queues the strokes and pumps them while the modifier is still down; releasing it first could
    // turn Ctrl+C into a plain c. Five times Shift+Left extends the selection by five characters.
    static void Chord(int modifier, int key, int times = 1) {
        SimulateKey(modifier, true);
        for (int i = 0; i < times; ++i) SimulateKeyStroke(key);
        Pump();
        SimulateKey(modifier, false);
        Pump();
    }
    static void Key(int key, int times = 1) {
        for (int i = 0; i < times; ++i) SimulateKeyStroke(key);
        Pump();
    }
    // Text beyond 511 characters would be cut off here.
    static std::string Text(HWND window) {
        char buffer[512];
        GetWindowTextA(window, buffer, sizeof buffer);
        return buffer;
    }
    // Passing pointers yields full 32-bit positions, whereas the packed return value has 16 bits
    // for each. Equal start and end mean a bare caret with nothing selected.
    static std::pair<DWORD, DWORD> Selection(HWND edit) {
        DWORD start = 0, end = 0;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    // Gives an empty string both when the clipboard cannot be opened and when it holds no text.
    // The block belongs to the clipboard, so its text is copied before closing and the handle is
    // not freed.
    static std::string ClipboardText() {
        std::string out;
        if (!OpenClipboard(nullptr)) return out;
        if (HANDLE block = GetClipboardData(CF_TEXT)) out = static_cast<const char*>(GlobalLock(block));
        CloseClipboard();
        return out;
    }

    HWND top = nullptr;
};

TEST_F(EditControl, TypedTextSelectionCutCopyPasteAndUndo) {
    HWND edit = MakeEdit(ES_AUTOHSCROLL);
    Type("Hello world");
    EXPECT_EQ(Text(edit), "Hello world");
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD(11), DWORD(11)));

    Chord(VK_SHIFT, VK_LEFT, 5);  // select "world"
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD(6), DWORD(11)));
    Chord(VK_CONTROL, 'C');
    EXPECT_EQ(ClipboardText(), "world");
    Chord(VK_CONTROL, 'X');
    EXPECT_EQ(Text(edit), "Hello ");
    // Moves the caret to 0, so the paste lands in front of "Hello " and leaves the caret at 5,
    // just after the five pasted letters.
    Key(VK_HOME);
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(Text(edit), "worldHello ");
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD(5), DWORD(5)));
    Chord(VK_CONTROL, 'Z');  // undoes the paste
    EXPECT_EQ(Text(edit), "Hello ");
    Chord(VK_CONTROL, 'Z');  // and a second undo redoes it
    EXPECT_EQ(Text(edit), "worldHello ");

    // Typing replaces the selection; the typed run is one undo step.
    Chord(VK_CONTROL, 'A');
    Type("abc");
    EXPECT_EQ(Text(edit), "abc");
    // Backspace turns "abc" into "ab", two steps left bring the caret to 0, and Delete removes the
    // a. Undo then brings back "ab" and not "abc": it takes back the Delete alone.
    Key(VK_BACK);
    Key(VK_LEFT, 2);
    Key(VK_DELETE);
    EXPECT_EQ(Text(edit), "b");
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(Text(edit), "ab");
    EXPECT_FALSE(notices.empty());
    EXPECT_EQ(std::count(notices.begin(), notices.end(), EN_CHANGE) > 0, true);
}

TEST_F(EditControl, SelectionMessages) {
    HWND edit = MakeEdit(ES_AUTOHSCROLL);
    // Each row sets the text, selects start to end and replaces that range. The caret is expected
    // right after the inserted text, with nothing selected.
    struct Case {
        const char* name;
        const char* text;
        int start, end;
        const char* replacement;
        const char* expected;
        DWORD caret;
    };
    // In the reversed row, 4 to 1 is taken as 1 to 4: "bcd" goes, "-" comes in, and the caret is
    // at 1 + 1 = 2. In the last row the insertion stops at the line break, so just the c is added
    // to "ab".
    const Case cases[] = {
        {"replace a middle range", "abcdef", 1, 3, "XY", "aXYdef", 3},
        {"end -1 is the end of the text", "abcdef", 2, -1, "", "ab", 2},
        {"start -1 keeps the caret and inserts there", "abcdef", -1, 0, "Z", "Zabcdef", 1},
        {"reversed range", "abcdef", 4, 1, "-", "a-ef", 2},
        {"range past the end is clamped", "abc", 1, 99, "!", "a!", 2},
        {"a single-line field keeps the first line", "ab", 2, 2, "c\r\nd", "abc", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also puts the caret back to 0. The row with start -1 depends on this, as its Z goes in
        // wherever the caret is.
        SetWindowTextA(edit, c.text);
        SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(c.start), static_cast<LPARAM>(c.end));
        SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(c.replacement));
        EXPECT_EQ(Text(edit), c.expected);
        EXPECT_EQ(Selection(edit), std::make_pair(c.caret, c.caret));
    }
    SetWindowTextA(edit, "abcdef");
    SendMessageA(edit, EM_SETSEL, 1, 4);
    // With no pointers given, the answer is packed into the return value: start in the low word,
    // end in the high word.
    const LRESULT packed = SendMessageA(edit, EM_GETSEL, 0, 0);
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(packed)), 1);
    EXPECT_EQ(HIWORD(static_cast<uintptr_t>(packed)), 4);
}

TEST_F(EditControl, LimitAndFilters) {
    HWND edit = MakeEdit(ES_AUTOHSCROLL | ES_UPPERCASE);
    // Five of the seven letters fit; a refused one is reported to the parent as EN_MAXTEXT. The
    // keys are typed without Shift, so the capitals come from ES_UPPERCASE.
    SendMessageA(edit, EM_LIMITTEXT, 5, 0);
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 5);
    Type("abcdefg");
    EXPECT_EQ(Text(edit), "ABCDE");
    EXPECT_NE(std::find(notices.begin(), notices.end(), EN_MAXTEXT), notices.end());

    // The letter and the space are dropped one by one while the digits around them are kept.
    HWND numbers = MakeEdit(ES_NUMBER);
    Type("1a2 3");
    EXPECT_EQ(Text(numbers), "123");

    // The style blocks the keyboard but not the program: SetWindowTextA still fills the field.
    HWND readOnly = MakeEdit(ES_READONLY);
    SetWindowTextA(readOnly, "fixed");
    Type("x");
    Key(VK_BACK);
    EXPECT_EQ(Text(readOnly), "fixed");
}

TEST_F(EditControl, MultiLineEditingAndScrolling) {
    HWND edit = MakeEdit(ES_MULTILINE | ES_AUTOVSCROLL, 160, 60);
    Type("one");
    Key(VK_RETURN);
    Type("two");
    Key(VK_RETURN);
    Type("three");
    EXPECT_EQ(Text(edit), "one\r\ntwo\r\nthree");
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 3);
    // Positions count both characters of a line break: "one" and "two" take 3 + 2 each, so the
    // third line starts at 10.
    EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, 2, 0), 10);
    Key(VK_UP);  // from the end of "three" to the end of "two"
    // The second line starts at 5 and has 3 characters, so its end is 8, although the caret came
    // from column 5 of "three".
    EXPECT_EQ(Selection(edit).first, 8u);
    // Takes the o off "two". Home then goes to position 5, and the next Backspace removes the
    // carriage return and line feed together, joining the lines into "onetw".
    Key(VK_BACK);  // a line break is one step for the caret
    Key(VK_HOME);
    Key(VK_BACK);
    EXPECT_EQ(Text(edit), "onetw\r\nthree");
    // Many more lines than fit: the view follows the caret down.
    for (int i = 0; i < 8; ++i) Key(VK_RETURN);
    // Eight more breaks make ten lines in a field 60 pixels high, so the first visible line must
    // have moved. Ctrl+Home brings the caret and the view back to the top.
    EXPECT_GT(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    Chord(VK_CONTROL, VK_HOME);
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(EditControl, DrawsTextSelectionAndCaret) {
    HWND edit = MakeEdit(ES_AUTOHSCROLL, 160, 24);
    Type("Selected text");
    // Covers the eight letters of "Selected" and leaves the rest of the text on the plain ground,
    // so both colours appear in one capture.
    SendMessageA(edit, EM_SETSEL, 0, 8);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(CaptureWindowPixels(edit, pixels, width, height));
    // Counts exact matches of a 0xRRGGBB colour. The checks use lower bounds, so they do not
    // depend on the precise shapes of the letters.
    const auto count = [&](uint32_t colour) { return std::count(pixels.begin(), pixels.end(), colour); };
    EXPECT_GT(count(0x0066CCu), 50);  // the selection's highlight
    EXPECT_GT(count(0xFFFFFFu), 200);  // the field's white ground
    const std::string path = (std::filesystem::temp_directory_path() / "tolbrane-edit-field.png").string();
    EXPECT_TRUE(SaveWindowScreenshot(top, path));
    // A text far longer than the field scrolls so that its end (where the caret is) shows.
    SetWindowTextA(edit, "");
    Type("wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww");
    ASSERT_TRUE(CaptureWindowPixels(edit, pixels, width, height));
    // Looks at the right-hand quarter, staying 4 pixels clear of the edges: for a capture 160 wide
    // that is x from 120 to 155. The low byte is blue, and below 100 it counts as dark, so neither
    // the white ground nor the highlight with its 0xCC is taken for text.
    int darkInLastQuarter = 0;
    for (int y = 4; y < height - 4; ++y)
        for (int x = width * 3 / 4; x < width - 4; ++x)
            if ((pixels[size_t(y * width + x)] & 0xFF) < 100) ++darkInLastQuarter;
    EXPECT_GT(darkInLastQuarter, 10);
}

TEST_F(EditControl, ClipboardFormats) {
    // Registered formats get numbers from 0xC000 up. The name is matched without regard to case,
    // so both spellings give one number, and an empty name gives 0.
    const UINT scene = RegisterClipboardFormatA("Tolbrane Objects");
    EXPECT_GE(scene, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA("tolbrane objects"), scene);
    EXPECT_NE(RegisterClipboardFormatA("Other"), scene);
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);

    HGLOBAL refused = GlobalAlloc(GMEM_MOVEABLE, 4);
    EXPECT_EQ(SetClipboardData(CF_TEXT, refused), nullptr);  // not open
    // A block the clipboard refused still belongs to the caller and is freed here. After a
    // successful SetClipboardData the clipboard owns it, which is why the blocks handed over below
    // are not freed by the test.
    GlobalFree(refused);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));  // one at a time
    EmptyClipboard();
    // Three bytes: the two letters and the terminating zero that CF_TEXT needs to mark its end.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(block), "ab", 3);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    HGLOBAL mine = GlobalAlloc(GMEM_MOVEABLE, 1);
    SetClipboardData(scene, mine);
    CloseClipboard();

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));  // made from the text on demand
    EXPECT_TRUE(IsClipboardFormatAvailable(scene));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE units = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(GlobalSize(units), 6u);  // two units and the terminating zero
    const auto* unit = static_cast<const uint16_t*>(GlobalLock(units));
    EXPECT_EQ(unit[0], 'a');
    EXPECT_EQ(unit[2], 0);
    GlobalUnlock(units);
    // The private format comes back as the very handle that was put in, with no conversion or
    // copy.
    EXPECT_EQ(GetClipboardData(scene), mine);
    // Releases what the clipboard owns, so the handles obtained above must not be used after this.
    EmptyClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(scene));
    CloseClipboard();
}

}  // namespace
