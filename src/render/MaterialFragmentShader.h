#pragma once

#include "render/FragmentShader.h"

#include "materials/MaterialStack.h"
#include "materials/ShadingSample.h"
#include "scene/LightX.h"

#include <cstdint>
#include <vector>

class Material;
class MaterialX;

/// The software renderer's shading through the objects' material stacks: a fragment is
/// shaded by the first item of its face's stack; a face without one by the scene's
/// "defaultMtl", else mid-grey.
class MaterialFragmentShader : public FragmentShader {
public:
    MaterialFragmentShader() = default;
    // The sample record points into this shader's own face record and light groups.
    MaterialFragmentShader(const MaterialFragmentShader&) = delete;
    MaterialFragmentShader& operator=(const MaterialFragmentShader&) = delete;

    SurfaceTraits TraitsOf(Object& object, const MaterialStack* stack) override;
    bool NeedsRayTracing(Object& object) override;
    void PrepareObjects(Object* const* objects, int32_t count) override;
    uint32_t SurfaceReads(Object& object, int32_t element, bool front) override;
    bool ReadsTangents(Object& object) override;
    FloatColor Shade(const FragmentSample& sample) override;
    int32_t ShadeRun(const FragmentSample& sample, int32_t count, const Point3* positions, const Point3* normals,
                     const Point3* toViewers, const Point3* bottom, const Point3* top, FloatColor* out) override;

private:
    /// Makes the fragment's face (of the given material side) the one shaded last: the face
    /// shaded before it when it is that one, else set up anew in the older record.
    void UseFace(Object& object, const FragmentSample& fragment, bool front);
    /// Sets the fragment's face up in `lastFace`.
    [[gnu::noinline]] void SetUpFace(Object& object, const FragmentSample& fragment, bool front);

    /// A face shaded lately, the first item of its stack that resolves to a material (null for
    /// none) and that material, else the scene's "defaultMtl" (null for none), and the
    /// sample record its fragments are shaded in, with the render needs of its stack (or
    /// of the fallback) set: neighbouring samples mostly lie on one face, whose stack and
    /// materials do not change during a pass. Forgotten by `PrepareObjects`, which every
    /// pass calls first.
    struct FaceMaterial {
        bool Is(const Object& o, int32_t e, bool f) const {
            return object == &o && element == e && front == f;
        }

        const Object* object = nullptr;
        int32_t element = -1;
        bool front = false;
        const MaterialStackItem* item = nullptr;
        MaterialX* itemMaterial = nullptr;
        Material* fallback = nullptr;
        /// The item maps the surface's own coordinates in tiles of one onto a material of
        /// class `MaterialX` itself: a footprint inside the first tile goes to the material
        /// as it is, and one whose face keeps its terms is shaded from them.
        bool plainItem = false;
        ShadingSample prepared;
    };
    /// The faces shaded last and before it: the pixels along an edge between two faces
    /// shade one and the other in turn. A face's record stays as its samples left it, as it
    /// would for samples of the face one after another.
    FaceMaterial faces[2];
    FaceMaterial* lastFace = &faces[0];
    /// The channel values the material shaded last gives every sample where they do not
    /// depend on the sample: they depend on the material alone (the record says whose), so
    /// the faces that follow with the same material take them over. Forgotten by
    /// `PrepareObjects`.
    FaceChannelValues keptChannels;
    /// The light frame's lights in the groups the shading adds, built at the pass's first
    /// sample when a light frame is on (the frame's lights do not change during a pass);
    /// forgotten by `PrepareObjects`.
    std::vector<LightGroup> lightGroups;
    bool lightGroupsBuilt = false;
    /// The render needs of the stacks whose faces were set up this pass, the most recent
    /// first come: a stack's needs depend on its items and their materials alone, which do
    /// not change during a pass. Forgotten by `PrepareObjects`.
    struct StackNeeds {
        const MaterialStack* stack = nullptr;
        uint32_t needs = 0;
    };
    static constexpr int32_t kKeptStackNeeds = 8;
    StackNeeds stackNeeds[kKeptStackNeeds];
    int32_t nextStackNeeds = 0;
    /// A fresh sample record: each face set up starts from a copy.
    const ShadingSample freshSample{};
};
