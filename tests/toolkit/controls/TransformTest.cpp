/*
 * Works a transform panel the way a user would: a placement is loaded, typed values arrive as
 * events, buttons are clicked, and the tests compare the field texts, the stored placement and the
 * notices recorded by the parent. The proportion lock is a global flag rather than a member of one
 * panel, so what one test does to it would reach the next; the fixture puts it back after each
 * test.
 */
#include "toolkit/controls/ControlTestSupport.h"

#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvTransform.h"
#include "toolkit/qvEvent.h"

namespace tolbtest {
namespace {

class Transforms : public ControlsTest {
protected:
    // Two of the tests end with the lock off, so it is switched on again here for whichever test
    // runs next.
    void TearDown() override {
        ProportionsLocked = true;
        ControlsTest::TearDown();
    }
    // Gives null when the id is absent or belongs to something other than a qvCapEd. Type and the
    // tests dereference the result directly, so they must pass ids of captioned fields.
    static qvEditField* Field(qvTransform& t, int32_t id) {
        auto* capEd = dynamic_cast<qvCapEd*>(t.FindChild(id));
        return capEd != nullptr ? capEd->GetField() : nullptr;
    }
    // A typed value arriving from a field.
    static void Type(qvTransform& t, int32_t id, const char* text, int32_t value = 1) {
        // The text must be in place before the event is sent, because the event carries only the
        // id and the notice value, not the number typed.
        Field(t, id)->SetText(text);
        qvEvent event;
        event.id = id;
        event.value = value;
        t.HandleEvent(event);
    }
};

TEST_F(Transforms, TwoDimensionalHasNoZAndNoPivot) {
    qvTransform t(qvRect(0, 0, 320, 100), top.get(), 70, false, true);
    PumpAll();
    for (int32_t id : {13, 14, 23, 30, 31, 16, 24, 33, 25}) EXPECT_NE(t.FindChild(id), nullptr) << id;
    for (int32_t id : {5, 6, 7, 8, 15, 21, 22, 32}) EXPECT_EQ(t.FindChild(id), nullptr) << id;
    qvTransform full(qvRect(0, 100, 400, 220), top.get(), 71, true, false);
    PumpAll();
    for (int32_t id : {5, 6, 7, 8, 13, 14, 15, 21, 22, 23, 30, 31, 32}) EXPECT_NE(full.FindChild(id), nullptr) << id;
}

// Fields cut the fraction off toward zero: 12.9 shows 12 and -3.7 shows -3, not -4. Scale is shown
// in percent, so 0.5 reads 50. The stored placement keeps its full 12.9.
TEST_F(Transforms, LoadTransformShowsWholeNumbers) {
    qvTransform t(qvRect(0, 0, 400, 120), top.get(), 70, true, false);
    PumpAll();
    qvPlacement p;
    p.translation[0] = 12.9;
    p.translation[1] = -3.7;
    p.rotation[2] = 45.5;
    p.scale[0] = 0.5;
    t.LoadTransform(p);
    EXPECT_EQ(Field(t, 13)->GetText(), "12");
    EXPECT_EQ(Field(t, 14)->GetText(), "-3");
    EXPECT_EQ(Field(t, 23)->GetText(), "45");
    EXPECT_EQ(Field(t, 30)->GetText(), "50");
    EXPECT_EQ(Field(t, 31)->GetText(), "100");
    EXPECT_DOUBLE_EQ(t.Transform().translation[0], 12.9);
}

TEST_F(Transforms, ScaleFollowsTheProportionLock) {
    struct Case {
        bool locked;
        const char* yShown;
        double y;
    } cases[] = {{true, "100", 1.0}, {false, "50", 0.5}};
    for (const Case& c : cases) {
        ProportionsLocked = c.locked;
        qvTransform t(qvRect(0, 0, 320, 100), top.get(), 70, false, true);
        PumpAll();
        qvPlacement p;
        p.scale[1] = 0.5;
        t.LoadTransform(p);
        top->notices.clear();
        Type(t, 30, "200");
        EXPECT_DOUBLE_EQ(t.Transform().scale[0], 2.0) << c.locked;
        EXPECT_DOUBLE_EQ(t.Transform().scale[1], c.y) << c.locked;
        EXPECT_EQ(Field(t, 31)->GetText(), c.yShown) << c.locked;
        EXPECT_EQ(top->notices, (std::vector<NotifyRecorder::Notice>{{70, 1}})) << c.locked;
    }
}

TEST_F(Transforms, ResetButtonsAndLock) {
    qvTransform t(qvRect(0, 0, 320, 100), top.get(), 70, false, true);
    PumpAll();
    qvPlacement p;
    p.scale[0] = 3.0;
    p.scale[1] = 0.25;
    p.translation[0] = 9.0;
    t.LoadTransform(p);
    top->notices.clear();
    // The factors start unequal, at 3.0 and 0.25, with the lock on. Both reading 100 afterwards
    // shows that the reset sets each one and does not carry a ratio from one to the other.
    Click(*t.FindChild(33), 5, 5);
    EXPECT_EQ(Values(), (std::vector<int32_t>{-12345, 0}));
    EXPECT_EQ(Field(t, 30)->GetText(), "100");
    EXPECT_EQ(Field(t, 31)->GetText(), "100");
    for (double s : t.Transform().scale) EXPECT_EQ(s, 1.0);
    Click(*t.FindChild(16), 5, 5);
    EXPECT_EQ(t.Transform().translation[0], 0.0);
    EXPECT_EQ(Field(t, 13)->GetText(), "0");

    auto* lock = dynamic_cast<qvPictureButton*>(t.FindChild(qvTransform::kLockId));
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->IsPressed());
    Click(*lock, 3, 3);
    EXPECT_FALSE(ProportionsLocked);
    EXPECT_FALSE(lock->IsPressed());

    // The control's own background ignores presses.
    top->notices.clear();
    Click(t, 300, 95);
    EXPECT_TRUE(top->notices.empty());
}

}  // namespace
}  // namespace tolbtest
