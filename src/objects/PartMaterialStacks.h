#pragma once

#include "materials/MaterialStack.h"
#include "foundation/NameTable.h"

#include <cstdint>

class CommandIO;
class SceneX;

/// The material stacks of an object that keeps its own (clusters and primitives): per
/// part, the stored stacks of the front and back faces and the applied copies the
/// renderer reads.
class PartMaterialStacks {
public:
    MaterialStackArray& Stored(bool front) { return front ? frontStacks : backStacks; }
    const MaterialStackArray& Stored(bool front) const { return front ? frontStacks : backStacks; }
    MaterialStackArray& Applied(bool front) { return front ? appliedFrontStacks : appliedBackStacks; }

    /// One front stack holding the scene's default material, stored and applied.
    void AddDefaultFrontStack(SceneX& scene);
    /// The four lists copied from an object of this scene, or rebound by material name in
    /// `scene` for a source of another scene.
    void CopyFrom(const PartMaterialStacks& source, SceneX* scene, const SceneX* sourceScene);
    /// Lets every stack, stored and applied, refresh its materials.
    void RefreshMaterials();
    /// Appends the materials of the stored stacks of one side.
    void CollectMaterialNames(NameRefArray& out, bool front) const;
    /// The stored stacks of both sides equal those of `other`.
    bool SameStored(const PartMaterialStacks& other) const;
    /// The stored stack of the part; null when the side has none or the part is outside.
    MaterialStack* StoredForPart(int32_t part, bool front);
    /// Writes the stored front stacks as indexed blocks; answers `result` unless it is 0
    /// and a block fails (then that block's result).
    int WriteFrontBlocks(CommandIO& stream, int result);

private:
    MaterialStackArray frontStacks{10};
    MaterialStackArray backStacks{10};
    MaterialStackArray appliedFrontStacks{10};
    MaterialStackArray appliedBackStacks{10};
};
