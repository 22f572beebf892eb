#pragma once

namespace win {

/// Seconds of steady time for which the program's message loops have been waiting with no
/// message to take: 0 while a message was taken since the wait began, or while nothing is
/// waiting (a long computation inside one message is work, not a wait). Safe to read from
/// any thread: a watchdog tells a loop that waits for what never comes from a slow machine
/// by it, since a loop on a busy machine still takes its messages as they come.
double MessageLoopIdleSeconds();

}  // namespace win
