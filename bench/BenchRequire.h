#pragma once

#include <cstdio>
#include <cstdlib>

namespace tolbbench {

/// Stops the benchmark program when a step of its set-up fails (a result of 0 is success):
/// a benchmark over a project that could not be made would measure nothing.
inline void RequireSuccess(int result, const char* step) {
    if (result == 0) return;
    std::fprintf(stderr, "could not %s (error %d)\n", step, result);
    std::exit(1);
}

}  // namespace tolbbench
