#pragma once

/// Which animation a busy cursor plays.
enum class BusyCursorFrames {
    First,   ///< cursor resources 209 to 216
    Second,  ///< cursor resources 600 to 607
};

/// Whether a busy cursor shows its first frame when made.
enum class BusyCursorStart { Later, ShowNow };

/// The animated busy cursor of a long operation, usually kept on the stack of the code that
/// runs it. Each `Step` shows the next frame; destruction shows the standard arrow again,
/// also when the operation ends by an exception.
class BusyCursor {
public:
    explicit BusyCursor(BusyCursorStart start = BusyCursorStart::ShowNow,
                        BusyCursorFrames frames = BusyCursorFrames::First);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    /// Shows the current frame and moves to the next (backwards for a negative direction),
    /// wrapping within the set. A cursor that has not started begins with the first frame.
    void Step(int direction = 0);

    /// The frame that the next `Step` shows, before wrapping.
    int CurrentFrame() const { return currentFrame; }

private:
    int FirstFrame() const;
    int LastFrame() const;

    bool secondFrames;
    bool started;
    int currentFrame;
};
