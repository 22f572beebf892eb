// The extruded object's materials live in its style: the object hands out the style's
// four stack lists, assigns through the style, and answers the renderer's question about
// the surface at a ray hit.

#include "extrude/ObjectX.h"

#include "extrude/ObjectXStyle.h"

#include "objects/CustomGeometry.h"

MaterialStackArray* ObjectX::MaterialStacks(bool front) {
    ObjectXStyle* s = Style();
    return s != nullptr ? &s->MaterialStacks(front) : nullptr;
}

MaterialStackArray* ObjectX::AppliedMaterialStacks(bool front) {
    ObjectXStyle* s = Style();
    return s != nullptr ? &s->AltMaterialStacks(front) : nullptr;
}

int ObjectX::SyncMaterialStacks() {
    const int result = Object::SyncMaterialStacks();
    // Two different front indices in a row make the front/back and geometry settings
    // differ, so those ports recompute at their next pull though nothing else changed.
    if (ObjectXStyle* s = Style(); s != nullptr) {
        const int32_t front = s->frontMtlidx;
        s->frontMtlidx = -1;
        Rebuild();
        s->frontMtlidx = front;
        Rebuild();
    }
    return result;
}

void ObjectX::AssignMaterial(int32_t part, const char* materialName, bool front) {
    ObjectXStyle* s = Style();
    if (s == nullptr) return;
    s->AssignMaterial(part, materialName, front);
    if (const MaterialStack* stack = MaterialStackAt(part, true); stack != nullptr) {
        const MaterialStack copy = *stack;  // the list may grow under it
        s->PutAltMaterialStack(part, copy, true);
    }
    AddFlags(kUpdateMaterialsChanged);
    BindPorts();
    Rebuild();
}

void ObjectX::ResetMaterials() {
    if (ObjectXStyle* s = Style(); s != nullptr) s->ResetMaterials();
}

void ObjectX::CollectMaterials(NameRefArray& out, bool front) const {
    const ObjectXStyle* s = Style();
    if (s == nullptr) return;
    for (const MaterialStack& stack : s->MaterialStacks(front)) stack.CollectMaterials(out);
}

int32_t ObjectX::ElementPart(int32_t element, bool front, int mode) {
    const auto* mesh = static_cast<const PackedObjDB*>(DynPortFor(mode).Result());
    const PackedFace* face = mesh != nullptr ? mesh->FaceAt(element) : nullptr;
    if (face == nullptr) return -1;
    return front ? face->part : face->basePart;
}

MaterialStack* ObjectX::MaterialStackForElement(int32_t element, bool front, int mode) {
    MaterialStackArray* list = MaterialStacks(front);
    if (list == nullptr || list->IsEmpty()) return nullptr;
    const int32_t part = ElementPart(element, front, mode);
    if (part < 0 || part >= list->Count()) return nullptr;
    return &(*list)[part];
}

MaterialStack* ObjectX::SampleStackForElement(int32_t element, bool backSide) {
    ObjectXStyle* s = Style();
    if (s == nullptr) return nullptr;
    MaterialStackArray* list = &s->AltMaterialStacks(!backSide);
    // The back side of an object without back stacks is shaded like its front.
    if (backSide && list->IsEmpty()) list = &s->AltMaterialStacks(true);
    if (list->IsEmpty()) return nullptr;
    // The element number comes from the renderer: test it before reading the element.
    const PackedObjDB* mesh = elementInterp != nullptr ? elementInterp->mesh : nullptr;
    const PackedFace* face = mesh != nullptr ? mesh->FaceAt(element) : nullptr;
    if (face == nullptr) return &(*list)[0];
    const int32_t part = face->part;
    if (part < 0 || part >= list->Count()) return nullptr;
    return &(*list)[part];
}

void ObjectX::PushWorldSettings(int mode) {
    WorldCoordinateSettings world;
    world.worldMatrix = GetWorldMatrix();
    world.hardShadingAngle = HardShadingAngle();
    elementInterp = ElementInterpPortFor(mode).PushWorldSettings(world);
}

int ObjectX::FillTriangleSample(TriangleHit& hit, TriangleShadingRecord& record) {
    record.materialStack = SampleStackForElement(hit.element, hit.backFacing != 0);
    if (elementInterp == nullptr) {
        record.object = this;
        record.backFacing = hit.backFacing != 0 ? 1 : 0;
        record.needs = hit.renderNeeds;
        return -1;
    }
    // Checks the element, the fan triangle (k + 2 within the element) and every corner
    // index against the lists it reads before reading any of them.
    return FillElementShadingSample(*elementInterp, hit, record);
}

int ObjectX::SetUpShadingSample(ElementHit& hit, ElementShadingSample& sample) { return FillTriangleSample(hit, sample); }
