#pragma once

/// Whether the processor has AVX and the system keeps its wide registers (AVX state enabled
/// through XSAVE). Asked once, through CPUID, which every compiler we build with
/// understands; false where the processor cannot be asked.
bool CpuHasAvx();
/// Whether, besides AVX, the processor converts half floats (F16C).
bool CpuHasF16C();
