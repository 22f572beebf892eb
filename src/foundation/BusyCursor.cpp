/*
 * Animates the mouse cursor by setting consecutive cursor resources, and puts the arrow back on
 * destruction.
 */
#include "foundation/BusyCursor.h"

#include "foundation/SystemUtilities.h"

static constexpr int kFirstSetStart = 209;
static constexpr int kSecondSetStart = 600;
static constexpr int kFramesPerSet = 8;

// FirstFrame reads secondFrames, so that field must stay declared before currentFrame. ShowNow
// does not advance the frame, so the first Step shows it again.
BusyCursor::BusyCursor(BusyCursorStart start, BusyCursorFrames frames)
    : secondFrames(frames == BusyCursorFrames::Second), started(false), currentFrame(FirstFrame()) {
    if (start == BusyCursorStart::ShowNow) {
        SetCursorResource(currentFrame);
        started = true;
    }
}

BusyCursor::~BusyCursor() { SetCursorResource(kArrowCursor); }

int BusyCursor::FirstFrame() const { return secondFrames ? kSecondSetStart : kFirstSetStart; }

int BusyCursor::LastFrame() const { return FirstFrame() + kFramesPerSet - 1; }

void BusyCursor::Step(int direction) {
    if (!started) {
        started = true;
        // One past the end makes the wrap below choose the first frame: 217 becomes 209.
        currentFrame = LastFrame() + 1;
    }
    if (currentFrame > LastFrame())
        currentFrame = FirstFrame();
    else if (currentFrame < FirstFrame())
        currentFrame = LastFrame();
    SetCursorResource(currentFrame);
    currentFrame += direction < 0 ? -1 : 1;
}
