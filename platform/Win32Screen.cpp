/*
 * Holds one process-wide screen size that SetHeadlessScreenSize replaces as given and later
 * GetSystemMetrics calls report.
 */
#include "platform/Win32Screen.h"

static int screenWidth = 1920;
static int screenHeight = 1080;

int GetSystemMetrics(int index) {
    if (index == SM_CXSCREEN) return screenWidth;
    if (index == SM_CYSCREEN) return screenHeight;
    return 0;
}

void SetHeadlessScreenSize(int width, int height) {
    screenWidth = width;
    screenHeight = height;
}
