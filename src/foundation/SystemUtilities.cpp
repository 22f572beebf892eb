#include "foundation/SystemUtilities.h"

#include "platform/UIServices.h"

#include <dlfcn.h>

void* GetModuleInstance() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&GetModuleInstance), &info) == 0) return nullptr;
    return info.dli_fbase;
}

void Beep() { GetUIServices().Beep(); }

void OpenWithShell(const char* target) {
    if (target == nullptr || target[0] == '\0') return;
    (void)GetUIServices().ShellOpen(target);
}

void SetCursorResource(int resource) {
    if (resource == kArrowCursor) {
        GetUIServices().SetCursor(kArrowCursor);
        return;
    }
    GetUIServices().SetCursor(resource & 0xFFFF);
}
