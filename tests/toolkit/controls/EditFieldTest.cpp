/*
 * Types into edit fields through simulated keystrokes and checks the text they keep and the
 * notices their parent receives, first alone and then inside sliders and a rotation control. A
 * typical test focuses a field, selects its text so that typing replaces it, types, and commits
 * with Return. The messages are pumped after each key, so a check sees the key's full effect.
 * Notices collect in the shared top window, so tests clear them after the setup and before the
 * step they measure.
 */
#include "toolkit/controls/ControlTestSupport.h"

#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvRotation.h"
#include "toolkit/controls/qvSlider.h"

#include <string>

namespace tolbtest {
namespace {

class EditFields : public ControlsTest {
protected:
    // Turns characters into virtual key codes. Digits already equal theirs, and letters use their
    // upper-case code. Punctuation needs its own codes, because the character code of '.' is that
    // of the Delete key and the one of '-' is Insert. Shift is not pressed, so upper and lower
    // case give the same key.
    static void Type(const char* keys) {
        for (const char* k = keys; *k != '\0'; ++k) {
            int key = *k;
            if (*k >= 'a' && *k <= 'z') key = *k - 'a' + 'A';
            if (*k == '.') key = VK_OEM_PERIOD;
            if (*k == '-') key = VK_OEM_MINUS;
            if (*k == ',') key = VK_OEM_COMMA;
            SimulateKeyStroke(key);
            PumpAll();
        }
    }
    // Shift is held until the messages are pumped, so the handler still sees it down, and is
    // released before the next key.
    static void Key(int key, bool shift = false) {
        if (shift) SetKeyStateDown(VK_SHIFT, true);
        SimulateKeyStroke(key);
        PumpAll();
        if (shift) SetKeyStateDown(VK_SHIFT, false);
    }
    // A range from 0 to -1 covers the whole text, so the next character replaces it all.
    static void SelectAll(qvEditField& field) { SendMessageA(field.GetNativeHandle(), 0x00B1, 0, -1); }
};

TEST_F(EditFields, DigitsOnlyFieldsDropOtherCharacters) {
    qvEditField field(qvRect(10, 10, 110, 28), top.get(), 40, true);
    field.SetKeyboardFocus(true);
    PumpAll();
    SelectAll(field);
    // The letter and the comma are dropped, while the point and the minus stay, even a minus at
    // the end.
    Type("1a,2.5-");
    EXPECT_EQ(field.GetText(), "12.5-");
    Key(VK_BACK);
    EXPECT_EQ(field.GetText(), "12.5");
    EXPECT_DOUBLE_EQ(field.GetDouble(), 12.5);
    field.SetDouble(0);
    EXPECT_EQ(field.GetText(), "0");
    field.SetDouble(0.5);
    EXPECT_EQ(field.GetText(), "0.5");
}

TEST_F(EditFields, EnterTabAndEscReportInOrder) {
    qvEditField field(qvRect(10, 10, 110, 28), top.get(), 41);
    field.SetText("old");
    field.SetKeyboardFocus(true);
    PumpAll();
    // Cleared after the focus change, so the list holds only what typing and committing send.
    top->notices.clear();
    SelectAll(field);
    Type("new");
    Key(VK_RETURN);
    EXPECT_EQ(field.GetText(), "new");
    // The order matters as well as the values: -12345 comes first and 0 closes the commit. Return
    // also gives up the focus, so the next part must set it again.
    EXPECT_EQ(Values(), (std::vector<int32_t>{-12345, 1, 0}));
    EXPECT_FALSE(field.HasFocus());
    for (const auto& n : top->notices) EXPECT_EQ(n.id, 41);

    top->notices.clear();
    field.SetKeyboardFocus(true);
    PumpAll();
    SelectAll(field);
    Type("tab");
    Key(VK_TAB);
    // Tab commits as Return does and then adds a 2.
    EXPECT_EQ(Values(), (std::vector<int32_t>{-12345, 1, 0, 2}));

    // Esc restores the text of the last commit and tells the parent 0.
    top->notices.clear();
    field.SetKeyboardFocus(true);
    PumpAll();
    SelectAll(field);
    Type("oops");
    Key(VK_ESCAPE);
    // The text goes back to "tab", the latest commit, and not to "old" or "new".
    EXPECT_EQ(field.GetText(), "tab");
    EXPECT_EQ(Values(), (std::vector<int32_t>{0}));
}

TEST_F(EditFields, EmptiedFieldGetsItsPreviousTextBack) {
    qvEditField field(qvRect(10, 10, 110, 28), top.get(), 42);
    field.SetText("keep");
    // The second round shows that the first one did not store the empty text as the text to go
    // back to.
    for (int round = 0; round < 2; ++round) {
        field.SetKeyboardFocus(true);
        PumpAll();
        SelectAll(field);
        Key(VK_DELETE);
        EXPECT_EQ(field.GetText(), "");
        Key(VK_RETURN);
        EXPECT_EQ(field.GetText(), "keep") << round;
    }
}

TEST_F(EditFields, LongTextsAreHandedOverWhole) {
    qvEditField field(qvRect(10, 10, 110, 28), top.get(), 43);
    // The lengths lie on both sides of 64 and 256 characters, where a fixed buffer of such a size
    // would cut the text. Setting a text also makes it the committed and the previous one.
    for (size_t length : {63u, 64u, 70u, 255u, 256u, 1000u}) {
        const std::string text(length, 'n');
        field.SetText(text.c_str());
        EXPECT_EQ(field.GetText(), text) << length;
        EXPECT_EQ(field.GetCommittedText(), text) << length;
        EXPECT_EQ(field.GetPreviousText(), text) << length;
    }
}

TEST_F(EditFields, LeavingWithoutAChangeSendsNothing) {
    qvEditField field(qvRect(10, 10, 110, 28), top.get(), 44);
    qvEditField other(qvRect(10, 40, 110, 58), top.get(), 45);
    field.SetText("same");
    field.SetKeyboardFocus(true);
    PumpAll();
    top->notices.clear();
    other.SetKeyboardFocus(true);
    PumpAll();
    EXPECT_TRUE(top->notices.empty());
    field.SetNotifyOnFocusLoss(true);
    field.SetKeyboardFocus(true);
    PumpAll();
    other.SetKeyboardFocus(true);
    PumpAll();
    // The list was not cleared since the first departure, so this also shows that the other field
    // sent nothing when it lost the focus unchanged.
    EXPECT_EQ(top->notices, (std::vector<NotifyRecorder::Notice>{{44, 0}}));
}

TEST_F(EditFields, HoldFocusReportsOnlyAChange) {
    qvEditField field(qvRect(10, 10, 110, 28), top.get(), 46, false, false, false, false, true);
    field.SetText("a");
    field.SetKeyboardFocus(true);
    PumpAll();
    top->notices.clear();
    Key(VK_RETURN);
    EXPECT_TRUE(top->notices.empty());
    field.SetKeyboardFocus(true);
    PumpAll();
    SelectAll(field);
    Type("b");
    Key(VK_RETURN);
    // With the last constructor argument true, a commit sends a single 0, without the -12345 and 1
    // that come before it in an ordinary field.
    EXPECT_EQ(Values(), (std::vector<int32_t>{0}));
}

// Typed values in a dual slider: the edited field wins, whatever the size of the change.
TEST_F(EditFields, SliderTakesTypedValuesFromTheEditedField) {
    struct Case {
        const char* name;
        int field;          // the field typed into
        const char* typed;
        double first, second;
    } cases[] = {
        {"first above second, small change", 1, "0.45", 0.4, 0.4},
        {"first above second, large change", 1, "3", 0.4, 0.4},
        {"second below first, small change", 2, "0.25", 0.3, 0.3},
        {"plain first edit", 1, "0.1", 0.1, 0.4},
    };
    // A typed value stops at the other value, which keeps its place. From 0.3 and 0.4, typing 0.45
    // or 3 into the first field gives 0.4 and 0.4, and 0.25 in the second gives 0.3 and 0.3.
    for (const Case& c : cases) {
        qvSlider slider("Pair", qvRect(10, 100, 410, 130), top.get(), 50,
                        {.minimum = 0, .maximum = 5, .value = 0.3, .decimals = 2, .entryFields = true,
                         .dualValue = true, .secondValue = 0});
        // The slider is built with a second value of 0, below the first, so the starting pair is
        // set here and then copied into the fields before typing.
        slider.SetValue2(0.4);
        slider.UpdateFields();
        qvEditField* field = slider.GetField(c.field);
        ASSERT_NE(field, nullptr);
        field->SetKeyboardFocus(true);
        PumpAll();
        SelectAll(*field);
        Type(c.typed);
        Key(VK_RETURN);
        EXPECT_NEAR(slider.GetValue(), c.first, 1e-6) << c.name;
        EXPECT_NEAR(slider.GetValue2(), c.second, 1e-6) << c.name;
    }
}

TEST_F(EditFields, IntegerSliderRoundsDraggedValuesIntoItsField) {
    qvSlider slider("", qvRect(10, 100, 210, 130), top.get(), 51,
                    {.minimum = 0, .maximum = 184, .value = 0, .entryFields = true});
    PumpAll();
    // The pointer travels 42 pixels, from 6 to 48, and the value becomes 42. No decimals are asked
    // for, so the value and its field are whole numbers.
    Drag(slider, {{6, 20}, {47, 20}, {48, 20}});
    EXPECT_EQ(slider.GetValue(), 42.0);
    EXPECT_EQ(slider.GetField(1)->GetText(), "42");
    // Typed values outside the construction range are clamped to it.
    slider.GetField(1)->SetKeyboardFocus(true);
    PumpAll();
    SelectAll(*slider.GetField(1));
    Type("500");
    Key(VK_RETURN);
    EXPECT_EQ(slider.GetValue(), 184.0);
}

TEST_F(EditFields, DrawingShowsValuesInTheirDecimalsAndKeepsWhatIsTyped) {
    struct Case {
        double value;
        int32_t decimals;
        const char* shown;
    } cases[] = {{1.5, 2, "1.5"}, {2.0, 2, "2"}, {0.25, 2, "0.25"}, {10.0, 1, "10"}, {41.6, 0, "41"}};
    qvSlider slider("Width", qvRect(10, 100, 310, 130), top.get(), 52,
                    {.minimum = 0, .maximum = 100, .value = 0, .decimals = 2, .entryFields = true});
    for (const Case& c : cases) {
        slider.SetDecimals(c.decimals);
        slider.SetValue(c.value);
        top->RedrawDirty(false);
        EXPECT_EQ(slider.GetField(1)->GetText(), c.shown) << c.value;
    }
    // A redraw while the user types leaves the typed text; Return takes it.
    qvRotation rotation("Turn", qvRect(10, 140, 160, 290), top.get(), 53, 30, 45, 0, 50, true);
    PumpAll();
    for (qvEditField* field : {slider.GetField(1), rotation.Field(0)}) {
        field->SetKeyboardFocus(true);
        PumpAll();
        SelectAll(*field);
        Type("7");
        // Both controls are redrawn in each round, so the field being typed into is refreshed
        // along with the one at rest.
        slider.Redraw();
        rotation.Redraw();
        top->RedrawDirty(false);
        EXPECT_EQ(field->GetText(), "7");
        Key(VK_RETURN);
    }
    EXPECT_EQ(slider.GetValue(), 7.0);
    EXPECT_EQ(rotation.GetX(), 7.0);
}

}  // namespace
}  // namespace tolbtest
