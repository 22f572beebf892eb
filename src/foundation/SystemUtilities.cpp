#include "foundation/SystemUtilities.h"

#include "platform/UIServices.h"

#include <dlfcn.h>

// Looked up once: the module stays where it was loaded, and every window asks for it, while
// the lookup searches the whole symbol table of a large shared library.
void* GetModuleInstance() {
    static void* const base = [] {
        Dl_info info{};
        return dladdr(reinterpret_cast<void*>(&GetModuleInstance), &info) != 0 ? info.dli_fbase : nullptr;
    }();
    return base;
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
