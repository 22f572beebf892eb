/*
 * Runs the processor query once, on first use, and answers both questions from the stored result.
 */
#include "foundation/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

namespace {

struct Features {
    bool avx = false;
    bool f16c = false;
};

Features AskProcessor() {
    Features features;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return features;
    if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return features;
    unsigned low = 0, high = 0;
    // This instruction faults unless OSXSAVE is set, so the test above must come first.
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    // Both bits 1 (SSE state) and 2 (AVX state) are needed: 0x7 passes, 0x3 does not.
    if ((low & 0x6u) != 0x6u) return features;
    features.avx = true;
    features.f16c = (c & bit_F16C) != 0;
    return features;
}

const Features& Processor() {
    static const Features features = AskProcessor();
    return features;
}

}  // namespace

bool CpuHasAvx() { return Processor().avx; }
bool CpuHasF16C() { return Processor().f16c; }
#else
bool CpuHasAvx() { return false; }
bool CpuHasF16C() { return false; }
#endif
