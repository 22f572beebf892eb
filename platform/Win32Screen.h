#pragma once

#include "platform/Win32Types.h"

#include <cstdint>

/// Stand-ins for the few Win32 window-system values the toolkit reads: the rectangle
/// record and the primary screen's metrics. There is no desktop here; the screen size is
/// whatever was set (1920 x 1080 unless changed), so layouts computed from it are stable.

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

/// The primary screen's width (SM_CXSCREEN) or height (SM_CYSCREEN); 0 for other indices.
int GetSystemMetrics(int index);
/// Sets the screen size the metrics report.
void SetHeadlessScreenSize(int width, int height);
