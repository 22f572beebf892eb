#include "extrude/ObjectXStyle.h"

#include "scene/SceneX.h"

// A stack whose first item names the scene's default material (bound by name, whether or
// not the material exists yet).
static MaterialStack DefaultMaterialStack(SceneX& scene) {
    MaterialStackItem item(scene);
    MaterialStack stack;
    stack.AppendDefaultItem().SetMaterial(item.MaterialRef());
    return stack;
}

static MaterialStack* GrowDefaultStacksTo(MaterialStackArray& list, int32_t index, SceneX& scene) {
    if (index < 0 || index > ObjectXStyle::kMaxDirectStackIndex) return nullptr;
    while (list.Count() <= index) list.Append(DefaultMaterialStack(scene));
    return &list[index];
}

MaterialStack* ObjectXStyle::MaterialStackAt(int32_t index, bool front) {
    return GrowDefaultStacksTo(MaterialStacks(front), index, *GetScene());
}

MaterialStack* ObjectXStyle::AltMaterialStackAt(int32_t index, bool front) {
    return GrowDefaultStacksTo(AltMaterialStacks(front), index, *GetScene());
}

MaterialStack* ObjectXStyle::StoredMaterialStack(int32_t index, bool front) {
    MaterialStackArray& list = MaterialStacks(front);
    return index >= 0 && index < list.Count() ? &list[index] : nullptr;
}

// Material indices come from files and editors; a negative or huge one names no stack.
static bool PutStack(MaterialStackArray& list, int32_t index, const MaterialStack& stack) {
    if (index < 0 || index > ObjectXStyle::kMaxStackIndex) return false;
    while (list.Count() <= index) list.Append(MaterialStack());
    list[index].Assign(stack);
    return true;
}

bool ObjectXStyle::PutMaterialStack(int32_t index, const MaterialStack& stack, bool front) {
    return PutStack(MaterialStacks(front), index, stack);
}

bool ObjectXStyle::PutAltMaterialStack(int32_t index, const MaterialStack& stack, bool front) {
    return PutStack(AltMaterialStacks(front), index, stack);
}

void ObjectXStyle::AssignMaterial(int32_t index, const char* materialName, bool front) {
    SceneX& scene = *GetScene();
    const SceneMember* material = materialName != nullptr ? scene.FindMaterial<SceneMember>(materialName) : nullptr;
    if (material != nullptr) {
        // The first six indices are the faces' own: both sides share those stacks.
        MaterialStack* stack = MaterialStackAt(index, true);
        if (stack != nullptr) {
            stack->SetMaterialAt(0, material->GetNameRef());
            if (MaterialStack* alt = AltMaterialStackAt(index, true); alt != nullptr)
                alt->SetMaterialAt(0, material->GetNameRef());
        } else {
            const MaterialStack single = MaterialStack::FromMaterial(*material);
            PutMaterialStack(index, single, front);
            PutAltMaterialStack(index, single, front);
        }
    }
    Rebuild();
}

void ObjectXStyle::ResetMaterials() {
    for (int32_t i = 0; i < materialStacks.Count(); ++i) AssignMaterial(i, kDefaultMaterialName, true);
    for (int32_t i = 0; i < backMaterialStacks.Count(); ++i) AssignMaterial(i, kDefaultMaterialName, false);
    Rebuild();
}

// The alternate list becomes equal to the saved one, each stack holding the saved stack's
// items until one side changes them: a text's letters each have a style, and the two lists
// would otherwise keep two copies of every letter's stacks.
static void ShareStackList(MaterialStackArray& alternate, const MaterialStackArray& saved) {
    const int32_t count = saved.Count();
    if (alternate.Capacity() < count) alternate.Reserve(count);
    alternate.Resize(count);
    for (int32_t i = 0; i < count; ++i) alternate[i].ShareItemsOf(saved[i]);
}

void ObjectXStyle::DeriveAltMaterialStacks() {
    ShareStackList(altMaterialStacks, materialStacks);
    ShareStackList(altBackMaterialStacks, backMaterialStacks);
}

NameRefArray ObjectXStyle::CollectMaterials(bool front) const {
    NameRefArray out;
    for (const MaterialStack& stack : MaterialStacks(front)) stack.CollectMaterials(out);
    return out;
}
