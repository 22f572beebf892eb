#include "toolkit/controls/ControlTestSupport.h"

#include "toolkit/qvScrollbar.h"

namespace tolbtest {
namespace {

using Scrollbars = ControlsTest;

bool IsScrollKind(int32_t kind) { return kind >= qvEvent::kScrollLineDown && kind <= qvEvent::kScrollAltThumb; }

TEST_F(Scrollbars, ThumbGeometryOfAHundredPixelBar) {
    qvScrollbar bar(qvRect(0, 0, 16, 100), top.get(), 1, true, 0, 9, 9);
    int32_t start = 0;
    int32_t length = 0;
    ASSERT_TRUE(bar.ThumbGeometry(start, length));
    EXPECT_EQ(start, 68);
    EXPECT_EQ(length, 16);
}

TEST_F(Scrollbars, ArrowsRepeatWhileHeld) {
    qvScrollbar bar(qvRect(10, 10, 26, 110), top.get(), 1, true, 0, 9, 5);
    PumpAll();
    Press(bar, 8, 4);
    EXPECT_EQ(top->notices, (std::vector<NotifyRecorder::Notice>{{1, 5}}));
    EXPECT_EQ(top->kinds.back(), qvEvent::kScrollLineUp);
    // No repeat within 250 ms; then one step every 250 ms.
    DefaultHeadlessUIServices().AdvanceTickCount(200);
    bar.OnIdle();
    EXPECT_EQ(top->notices.size(), 1u);
    for (int32_t expected : {4, 3}) {
        DefaultHeadlessUIServices().AdvanceTickCount(251);
        bar.OnIdle();
        EXPECT_EQ(top->notices.back().value, expected);
        EXPECT_EQ(top->kinds.back(), qvEvent::kScrollLineUp);
    }
    Release(bar, 8, 4);
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    const size_t heard = top->notices.size();
    bar.OnIdle();
    EXPECT_EQ(top->notices.size(), heard);
}

TEST_F(Scrollbars, ThumbDragsOnBarsOfEveryLength) {
    // Bars from too short for a thumb to long enough for a proportional one; a thumb drag
    // never jumps the position to the minimum, whatever the length.
    for (int length : {32, 40, 47, 48, 60, 200}) {
        top->notices.clear();
        qvScrollbar bar(qvRect(10, 10, 10 + length, 26), top.get(), 2, false, 0, 10, 5);
        PumpAll();
        int32_t start = 0;
        int32_t thumb = 0;
        ASSERT_TRUE(bar.ThumbGeometry(start, thumb)) << length;
        EXPECT_GE(start, 16) << length;
        EXPECT_LE(start + thumb, length - 16) << length;
        const int grab = start + thumb / 2;
        Drag(bar, {{grab, 8}, {grab + 1, 8}, {grab, 8}});
        EXPECT_EQ(bar.GetPosition(), 5) << length;
        if (length < 48) {
            // The thumb fills the track: no drag is reported.
            for (int32_t kind : top->kinds) EXPECT_NE(kind, qvEvent::kScrollThumb) << length;
        }
    }
    // Long enough to travel, a drag moves the position along.
    qvScrollbar bar(qvRect(10, 40, 210, 56), top.get(), 3, false, 0, 10, 0);
    PumpAll();
    Drag(bar, {{20, 8}, {200, 8}});
    EXPECT_EQ(bar.GetPosition(), 10);
}

TEST_F(Scrollbars, EmptyRangeIgnoresPresses) {
    qvScrollbar bar(qvRect(10, 10, 110, 26), top.get(), 4, false, 3, 3, 3);
    PumpAll();
    Click(bar, 50, 8);
    EXPECT_EQ(bar.PressedPart(), qvScrollbar::kNone);
    for (int32_t kind : top->kinds) EXPECT_FALSE(IsScrollKind(kind));
}

}  // namespace
}  // namespace tolbtest
