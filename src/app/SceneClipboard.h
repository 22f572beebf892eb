#pragma once

#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/InputProfile2.h"
#include "materials/ShaderBlock.h"

#include <cstdint>
#include <memory>
#include <vector>

class AnimTrackSegment;
class Object;
class SceneX;
class Shader;

/// The application's own copy-and-paste store (the system clipboard is not used). It keeps
/// four kinds independently: scene objects with the text blocks they are built from (in a
/// private scene "Object Scrap"), vector shapes or input profiles, and shader blocks (an
/// array of them, one block, or one shader). Copying one kind replaces that kind; pasting
/// leaves the store as it was, so it can be pasted again.
class SceneClipboard {
public:
    using CurveArray = std::vector<CompositeCurve2>;
    using InputProfileArray = std::vector<InputProfile2>;
    using ShaderBlockArray = std::vector<ShaderBlock>;
    using SegmentArray = std::vector<std::unique_ptr<AnimTrackSegment>>;

    /// Everything empty and an empty scrap scene.
    SceneClipboard();
    ~SceneClipboard();
    SceneClipboard(const SceneClipboard&) = delete;
    SceneClipboard& operator=(const SceneClipboard&) = delete;

    /// True when the scrap scene holds at least one object.
    bool HasObjects() const;
    SceneX* GetScrapScene() const { return scrapScene.get(); }

    const CurveArray& GetCurves() const { return curves; }
    const InputProfileArray& GetInputProfiles() const { return inputProfiles; }
    ShaderBlock* GetShaderBlock() const { return shaderBlock.get(); }
    Shader* GetShader() const { return shader.get(); }
    /// A copy of the shader-block array.
    void GetShaderBlocks(ShaderBlockArray& out) const { out = shaderBlocks; }

    /// The curves become a copy; the input profiles and the copied objects are dropped.
    void CopyCurves(const CurveArray& source);
    /// The input profiles become a copy; the curves and the copied objects are dropped.
    void CopyInputProfiles(const InputProfileArray& source);
    /// The shader-block array becomes a copy; the single block and the shader are dropped.
    void CopyShaderBlocks(const ShaderBlockArray& source);
    /// A copy of the block (or none) replaces the block array, the block and the shader.
    void CopyShaderBlock(const ShaderBlock* block);
    /// A clone of the shader (or none) replaces the block array, the block and the shader.
    void CopyShader(const Shader* source);

    /// Copies the selected objects (in selection order) into a new scrap scene: a
    /// character object brings every character object of its text block with their
    /// descendants and both text blocks of the pair (once per block); an object copied
    /// without its parent keeps its place in the world. The curves and profiles are dropped.
    void CopyObjects(const std::vector<Object*>& selected);
    /// The scrap scene's objects in order.
    void GetScrapObjects(std::vector<Object*>& out) const;
    /// Copies the scrap scene's text blocks and objects into the target: the blocks get
    /// unique names (with the duplication offset added to their origin when `offset`), the
    /// character objects follow their pasted block, children go under their pasted parent.
    /// The target's selection is what it was before. The pasted objects are appended to
    /// `out` in the scrap scene's order.
    void PasteObjects(std::vector<Object*>& out, SceneX& target, bool offset);

    /// The segment scrap: free-standing copies of timeline segments (poses and transitions
    /// belonging to no track), kept apart from the other kinds.
    const SegmentArray& GetSegments() const { return segments; }
    /// The scene the segment copies are made in: the clipboard's own, so that the scrap
    /// outlives the scene it was copied from.
    SceneX& GetSegmentScene();
    /// The copies (made in the segment scene) replace the segment scrap.
    void CopySegments(SegmentArray copies);

    /// One entry per copied object: the index of its parent among the copies, or -1.
    const std::vector<int32_t>& ParentIndices() const { return parentIndices; }
    /// One entry per copied object: the index of its text block among the copied blocks, or -1.
    const std::vector<int32_t>& TextBlockIndices() const { return textBlockIndices; }

private:
    void NewScrapScene();

    std::unique_ptr<SceneX> scrapScene;
    std::vector<int32_t> parentIndices;
    std::vector<int32_t> textBlockIndices;
    InputProfileArray inputProfiles;
    CurveArray curves;
    ShaderBlockArray shaderBlocks;
    std::unique_ptr<ShaderBlock> shaderBlock;
    std::unique_ptr<Shader> shader;
    std::unique_ptr<SceneX> segmentScene;
    SegmentArray segments;
};
