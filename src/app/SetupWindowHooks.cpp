/*
 * Defines the null default where qvFrameWindow is complete, as destroying its unique_ptr requires.
 */
#include "app/SetupWindowHooks.h"

#include "toolkit/qvFrameWindow.h"

std::unique_ptr<qvFrameWindow> SetupWindowHooks::MakeFrameWindow(const qvRect&, const char*, bool, bool,
                                                                 const qvFrameTree*) {
    return nullptr;
}
