#include "render/MaterialFragmentShader.h"

#include "objects/CustomGeometry.h"
#include "objects/Object.h"
#include "materials/MaterialChannel.h"
#include "materials/MaterialStack.h"
#include "materials/MaterialX.h"
#include "materials/ShadingSample.h"
#include "scene/SceneX.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <typeinfo>

// The object-state bit that takes a back face's material from the back set.
static constexpr uint32_t kStateBackMaterials = 0x1;

SurfaceTraits MaterialFragmentShader::TraitsOf(Object& object, const MaterialStack* stack) {
    (void)object;
    SurfaceTraits traits;
    if (stack == nullptr) return traits;
    traits.opaque = !stack->NeedsBlending(false, nullptr);
    traits.matte = stack->UsesMaterialStyle(kStyleMatte);
    traits.wireframe = stack->UsesMaterialStyle(kStyleWireframe);
    traits.hiddenLine = stack->UsesMaterialStyle(kStyleHiddenLine);
    const MaterialX* style = stack->FindMaterialWithStyle(kStyleWireframe);
    if (style == nullptr) style = stack->FindMaterialWithStyle(kStyleHiddenLine);
    traits.hiddenFill = traits.hiddenLine && style != nullptr && style->UseHiddenFillMaterial();
    traits.lineWidth = style != nullptr ? style->GetLineWidth() : 1.0;
    ShadingSample needs;
    stack->GetRenderNeeds(needs);
    if ((needs.needs & kNeedTexCoords) != 0) traits.renderNeeds |= ElementHit::kNeedsTexCoords;
    if ((needs.needs & kNeedTangents) != 0) traits.renderNeeds |= ElementHit::kNeedsGradients;
    return traits;
}

// Whether a material of any item of the object's front or back stacks passes the test.
template <typename Test>
static bool AnyStackMaterial(Object& object, Test test) {
    for (const bool front : {true, false}) {
        MaterialStackArray* stacks = object.AppliedMaterialStacks(front);
        for (int32_t i = 0; stacks != nullptr && i < stacks->Count(); ++i) {
            const MaterialStack& stack = (*stacks)[i];
            for (int32_t k = 0; k < stack.ItemCount(); ++k) {
                const MaterialStackItem* item = stack.GetItem(k);
                MaterialX* material = item != nullptr ? item->GetMaterialX() : nullptr;
                if (material != nullptr && test(*material)) return true;
            }
        }
    }
    return false;
}

bool MaterialFragmentShader::NeedsRayTracing(Object& object) {
    return AnyStackMaterial(object, [](const MaterialX& material) { return material.NeedsRayTracing(); });
}

void MaterialFragmentShader::PrepareObjects(Object* const* objects, int32_t count) {
    faces[0] = FaceMaterial{};
    faces[1] = FaceMaterial{};
    lastFace = &faces[0];
    keptChannels = FaceChannelValues{};
    lightGroups.clear();
    lightGroupsBuilt = false;
    for (StackNeeds& kept : stackNeeds) kept = StackNeeds{};
    nextStackNeeds = 0;
    // Materials build their caches before the pass: each is shaded once at an empty sample.
    for (int32_t i = 0; i < count; ++i) {
        MaterialStackArray* stacks = objects[i]->AppliedMaterialStacks(true);
        for (int32_t s = 0; stacks != nullptr && s < stacks->Count(); ++s) {
            const MaterialStack& stack = (*stacks)[s];
            for (int32_t k = 0; k < stack.ItemCount(); ++k) {
                const MaterialStackItem* item = stack.GetItem(k);
                MaterialX* material = item != nullptr ? item->GetMaterialX() : nullptr;
                if (material == nullptr) continue;
                ShadingSample warm;
                material->AddRenderNeeds(warm);
                warm.evaluateAllBlocks = true;
                warm.element = -1;
                warm.noShadows = true;
                material->ShadeSample(warm, false, -1, 0, 0, nullptr, false);
            }
        }
    }
}

// The stack that shades a side of an element and its first item with a material (null for
// none: an item whose material does not resolve shades like no item at all).
static const MaterialStack* ShadingStack(Object& object, int32_t element, bool front, const MaterialStackItem*& outItem) {
    const bool frontSet = !(object.HasStateFlags(kStateBackMaterials) && !front);
    const MaterialStack* stack = object.MaterialStackForElement(element, frontSet, true);
    outItem = stack != nullptr ? stack->FirstItem() : nullptr;
    if (outItem != nullptr && outItem->GetMaterialX() == nullptr) outItem = nullptr;
    return stack;
}

// The optional fragment values a material's shading of a camera sample reads: tangents
// where a bump channel bends the normal (it may bend the corner normals too), the corner
// positions and normals where the reflectivity looks its environment up over the pixel.
static uint32_t ReadsOf(MaterialX& material) {
    if (material.GetStyle() == kStyleMatte) return 0;
    uint32_t reads = 0;
    for (const bool first : {true, false}) {
        const MaterialChannelBump& bump = *material.BumpChannel(first);
        if (bump.amount != 0.0 && bump.BlockCount() > 0) reads |= kReadsTangents | kReadsCorners;
        const MaterialChannelReflectivity& reflectivity = *material.ReflectivityChannel(first);
        if (reflectivity.active && reflectivity.amount > 0.0 &&
            (reflectivity.raytraceAmount != 0.0 || reflectivity.BlockCount() > 0))
            reads |= kReadsCorners;
    }
    return reads;
}

uint32_t MaterialFragmentShader::SurfaceReads(Object& object, int32_t element, bool front) {
    const MaterialStackItem* item = nullptr;
    ShadingStack(object, element, front, item);
    if (item != nullptr) {
        // The mappings that project the object's own space read its point (and the cubic
        // one its normal); the others take the surface's texture coordinates.
        const bool projected = IsProjectedMapping(item->mappingStyle);
        return ReadsOf(*item->GetMaterialX()) | (projected ? kReadsObjectGeometry : 0u);
    }
    SceneX* scene = object.GetScene();
    Material* fallback = scene != nullptr ? scene->FindMaterial("defaultMtl") : nullptr;
    if (fallback == nullptr) return 0;
    MaterialX* material = fallback->AsMaterialX();
    return material != nullptr ? ReadsOf(*material) : kReadsTangents | kReadsCorners | kReadsObjectGeometry;
}

bool MaterialFragmentShader::ReadsTangents(Object& object) {
    auto reads = [](MaterialX& material) { return (ReadsOf(material) & kReadsTangents) != 0; };
    // Every material of every stack, not only the first items the faces shade with: gradients
    // that go unread cost memory, missing ones would flatten a bump.
    if (AnyStackMaterial(object, reads)) return true;
    // A face without a stack, or whose stack has no material, shades with the default one.
    SceneX* scene = object.GetScene();
    Material* fallback = scene != nullptr ? scene->FindMaterial("defaultMtl") : nullptr;
    if (fallback == nullptr) return false;
    MaterialX* material = fallback->AsMaterialX();
    return material == nullptr || reads(*material);
}

inline void MaterialFragmentShader::UseFace(Object& object, const FragmentSample& fragment, bool front) {
    if (lastFace->Is(object, fragment.element, front)) return;
    lastFace = lastFace == &faces[0] ? &faces[1] : &faces[0];
    if (!lastFace->Is(object, fragment.element, front)) SetUpFace(object, fragment, front);
}

// Kept out of line: most samples lie on one of the faces before them and need none of this.
void MaterialFragmentShader::SetUpFace(Object& object, const FragmentSample& fragment, bool front) {
    // Built in place: the record is large, and a copy of a fresh one costs less than a fresh
    // one made and then copied.
    FaceMaterial& face = *lastFace;
    face.object = &object;
    face.element = fragment.element;
    face.front = front;
    face.itemMaterial = nullptr;
    face.fallback = nullptr;
    face.plainItem = false;
    face.prepared = freshSample;
    const MaterialStack* stack = ShadingStack(object, fragment.element, fragment.front, face.item);
    if (stack != nullptr) {
        // On a fresh record the stack's needs are all its evaluation sets.
        const StackNeeds* kept = std::find_if(std::begin(stackNeeds), std::end(stackNeeds),
                                              [&](const StackNeeds& entry) { return entry.stack == stack; });
        if (kept != std::end(stackNeeds)) {
            face.prepared.needs = kept->needs;
        } else {
            stack->GetRenderNeeds(face.prepared);
            stackNeeds[nextStackNeeds] = StackNeeds{stack, face.prepared.needs};
            nextStackNeeds = (nextStackNeeds + 1) % kKeptStackNeeds;
        }
    }
    if (face.item != nullptr) {
        face.itemMaterial = face.item->GetMaterialX();
        face.plainItem = face.item->UsesUnitSurfaceTiles() && typeid(*face.itemMaterial) == typeid(MaterialX);
    } else {
        SceneX* scene = object.GetScene();
        face.fallback = scene != nullptr ? scene->FindMaterial("defaultMtl") : nullptr;
        // The fallback's needs depend on the material alone.
        if (face.fallback != nullptr) face.fallback->AddRenderNeeds(face.prepared);
    }
    lastFace->prepared.faceChannels = &keptChannels;
    if (!lightGroupsBuilt) {
        SceneX* scene = object.GetScene();
        if (scene != nullptr && scene->InLightFrame())
            LightGroup::ForEachGroup(scene->FrameLights(),
                                     [&](const LightGroup& group) { lightGroups.push_back(group); });
        lightGroupsBuilt = true;
    }
    if (!lightGroups.empty()) {
        lastFace->prepared.lightGroups = lightGroups.data();
        lastFace->prepared.lightGroupCount = static_cast<int32_t>(lightGroups.size());
    }
}

FloatColor MaterialFragmentShader::Shade(const FragmentSample& fragment) {
    Object& object = *fragment.object;
    const bool front = !(object.HasStateFlags(kStateBackMaterials) && !fragment.front);
    UseFace(object, fragment, front);
    const MaterialStackItem* item = lastFace->item;
    if (item == nullptr && lastFace->fallback == nullptr) return {0.5f, 0.5f, 0.5f, 1.0f};

    // The face's samples are shaded in place in one record instead of a fresh copy each:
    // the shading of a camera sample writes only the footprint (mapping and tiling), the
    // placement values (the item's own, the same for every sample), `surfaceCoordinates`
    // (false outside baking), the normal and, where the bump bends them, the corner
    // normals (the object-space normal it puts back). All of these but the placement
    // values are set below for every sample (the footprint by the item's mapping).
    ShadingSample& sample = lastFace->prepared;
    sample.element = fragment.element;
    sample.face = fragment.element;
    sample.fragment = fragment.fragmentCode;
    sample.eye = fragment.eye;
    // The footprint's opposite corners: the pixel's first and third corner. The stack item
    // maps them into the footprint the material reads.
    sample.surfaceFootprint[0] = fragment.cornerTexCoords[0];
    sample.surfaceFootprint[1] = fragment.cornerTexCoords[2];
    // Values the fragment leaves unset stay as the fresh sample has them: the face's
    // shading does not read them.
    if ((fragment.reads & kReadsObjectGeometry) != 0) {
        sample.objectPoint = fragment.objectPosition;
        sample.objectNormal = fragment.objectNormal;
    }
    sample.point = fragment.position;
    sample.normal = fragment.normal;
    // Unread tangents are zero in the fragment and in the fresh record alike, and the
    // shading does not change them.
    if ((fragment.reads & kReadsTangents) != 0) {
        sample.tangentU = fragment.tangentU;
        sample.tangentV = fragment.tangentV;
    }
    if ((fragment.reads & kReadsCorners) != 0) {
        for (int c = 0; c < 4; ++c) {
            sample.cornerPoints[c] = fragment.cornerPositions[c];
            sample.cornerNormals[c] = fragment.cornerNormals[c];
        }
    } else if ((sample.needs & kNeedCornerNormals) != 0) {
        // Unread, but bent by a bump that asks for them: back to the fresh record's.
        for (Point3& corner : sample.cornerNormals) corner = Point3{};
    }
    sample.surfaceCoordinates = false;
    sample.opacity = object.Opacity();
    if (item != nullptr) {
        // Where the item hands the footprint over as it is (no seam splits the sample into
        // parts shaded apart), a face whose material keeps its terms needs nothing of it.
        FloatColor colour;
        const Point3 (&surface)[2] = sample.surfaceFootprint;
        if (lastFace->plainItem && FootprintInsideFirstTile(surface[0], surface[1]) &&
            lastFace->itemMaterial->ShadeFromKeptTerms(sample, fragment.toViewer, colour))
            return colour;
        return item->Evaluate(*lastFace->itemMaterial, sample, false, -1, 0, nullptr, false);
    }
    sample.footprint[0] = fragment.cornerTexCoords[0];
    sample.footprint[1] = fragment.cornerTexCoords[2];
    return lastFace->fallback->ShadeSample(sample, false, -1, 0, 0, nullptr, false);
}

int32_t MaterialFragmentShader::ShadeRun(const FragmentSample& fragment, int32_t count, const Point3* positions,
                                         const Point3* normals, const Point3* toViewers, const Point3* bottom,
                                         const Point3* top, FloatColor* out) {
    if (fragment.reads != 0 || count <= 0) return 0;
    Object& object = *fragment.object;
    const bool front = !(object.HasStateFlags(kStateBackMaterials) && !fragment.front);
    UseFace(object, fragment, front);
    if (lastFace->item == nullptr || !lastFace->plainItem) return 0;
    // The fields `Shade` writes alike for every sample of the face, once; then each sample's
    // own, as long as the face's kept terms answer it (`Shade`'s first way).
    ShadingSample& sample = lastFace->prepared;
    sample.element = fragment.element;
    sample.face = fragment.element;
    sample.fragment = fragment.fragmentCode;
    sample.eye = fragment.eye;
    if ((sample.needs & kNeedCornerNormals) != 0) {
        for (Point3& corner : sample.cornerNormals) corner = Point3{};
    }
    sample.surfaceCoordinates = false;
    sample.opacity = object.Opacity();
    MaterialX& material = *lastFace->itemMaterial;
    if (material.KeptTermsLitInGroups(sample))
        return material.ShadeKeptTermsInGroups(sample, count, positions, normals, toViewers, bottom, top, out);
    int32_t k = 0;
    for (; k < count; ++k) {
        sample.surfaceFootprint[0] = bottom[k];
        sample.surfaceFootprint[1] = top[k + 1];
        sample.point = positions[k];
        sample.normal = normals[k];
        if (!FootprintInsideFirstTile(sample.surfaceFootprint[0], sample.surfaceFootprint[1]) ||
            !material.ShadeFromKeptTerms(sample, toViewers[k], out[k]))
            break;
    }
    return k;
}
