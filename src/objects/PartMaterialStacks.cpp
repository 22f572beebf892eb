/*
 * Keeps four lists of material stacks, stored and applied for front and back. Copying and
 * refreshing treat the four lists alike, while collecting, comparing and looking up go through the
 * stored lists alone. A change to a stored stack therefore does not reach its applied copy through
 * these methods.
 */
#include "objects/PartMaterialStacks.h"

#include "objects/internal/MaterialStackLists.h"

#include "scene/SceneX.h"

// Appends rather than replaces, so a second call adds a second pair of stacks. The same local
// stack goes into both lists, which keeps stored and applied equal at the start.
void PartMaterialStacks::AddDefaultFrontStack(SceneX& scene) {
    NameTable& names = scene.GetNameTable();
    NameRef defaultMaterial;
    defaultMaterial.Adopt(&names, names.Intern(kDefaultMaterialName, nullptr));
    MaterialStack stack;
    stack.SetMaterialAt(0, defaultMaterial);
    frontStacks.Append(stack);
    appliedFrontStacks.Append(stack);
}

void PartMaterialStacks::CopyFrom(const PartMaterialStacks& source, SceneX* scene, const SceneX* sourceScene) {
    using objects::detail::CopyStackList;
    CopyStackList(frontStacks, source.frontStacks, scene, sourceScene);
    CopyStackList(backStacks, source.backStacks, scene, sourceScene);
    CopyStackList(appliedFrontStacks, source.appliedFrontStacks, scene, sourceScene);
    CopyStackList(appliedBackStacks, source.appliedBackStacks, scene, sourceScene);
}

void PartMaterialStacks::RefreshMaterials() {
    for (MaterialStackArray* list : {&frontStacks, &backStacks, &appliedFrontStacks, &appliedBackStacks}) {
        for (MaterialStack& stack : *list) stack.RefreshMaterials();
    }
}

void PartMaterialStacks::CollectMaterialNames(NameRefArray& out, bool front) const {
    for (const MaterialStack& stack : Stored(front)) stack.CollectMaterials(out);
}

bool PartMaterialStacks::SameStored(const PartMaterialStacks& other) const {
    return objects::detail::SameStackLists(frontStacks, other.frontStacks) &&
           objects::detail::SameStackLists(backStacks, other.backStacks);
}

MaterialStack* PartMaterialStacks::StoredForPart(int32_t part, bool front) {
    MaterialStackArray& list = Stored(front);
    if (part < 0 || part >= list.Count()) return nullptr;
    return &list[part];
}

// A failing block does not stop the loop, and the first failure wins: block results 0, 3, 5 with
// `result` 0 answer 3.
int PartMaterialStacks::WriteFrontBlocks(CommandIO& stream, int result) {
    for (int32_t i = 0; i < frontStacks.Count(); ++i) {
        const int stackResult = frontStacks[i].WriteIndexedBlock(stream, i);
        if (stackResult != 0 && result == 0) result = stackResult;
    }
    return result;
}
