/*
 * Copies material stack lists from one scene to another and compares two lists that may differ in
 * length.
 */
#include "objects/internal/MaterialStackLists.h"

#include "scene/SceneX.h"
#include "foundation/NameTable.h"

namespace objects::detail {

void CopyStackList(MaterialStackArray& target, const MaterialStackArray& source, SceneX* targetScene,
                   const SceneX* sourceScene) {
    target.Assign(source);
    if (targetScene == nullptr || targetScene == sourceScene) return;
    NameTable& names = targetScene->GetNameTable();
    for (MaterialStack& stack : target) {
        stack.ClearOwner();
        for (int32_t i = 0; i < stack.ItemCount(); ++i) {
            MaterialStackItem* item = stack.GetItem(i);
            const char* materialName = item->MaterialName();
            // An item without a material name has nothing to look up, so it keeps the reference
            // that Assign gave it.
            if (materialName == nullptr || materialName[0] == '\0') continue;
            NameRef reference;
            reference.Adopt(&names, names.Intern(materialName, nullptr));
            item->SetMaterial(reference);
        }
    }
}

bool SameStackLists(const MaterialStackArray& a, const MaterialStackArray& b) {
    // With 2 stacks against 3, indices 0 and 1 are compared pairwise and the stack at index 2 must
    // hold only the default material. The order of the two lists does not matter for that.
    const int32_t count = a.Count() > b.Count() ? a.Count() : b.Count();
    for (int32_t i = 0; i < count; ++i) {
        const bool inA = i < a.Count();
        const bool inB = i < b.Count();
        if (inA && inB) {
            if (!a[i].Equals(b[i])) return false;
        } else if (!(inA ? a[i] : b[i]).HasDefaultMaterial()) {
            return false;
        }
    }
    return true;
}

}  // namespace objects::detail
