#pragma once

/// The system's failure exception. It carries no value: a failure inside a command
/// unwinds to the nearest command boundary (the plug-in entry, the application's run
/// wrapper, a platform callback), which reports it and returns an error.
struct SystemFailure {};

/// Raises the failure exception. Used for failed allocations and broken commands.
[[noreturn]] void RaiseFailure();
