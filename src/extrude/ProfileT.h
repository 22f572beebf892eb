#pragma once

#include "objects/Profile.h"

#include "foundation/NameTable.h"

#include <cstdint>
#include <memory>
#include <string_view>

class CommandIO;
class NameTable;
class SceneX;
class TextBlock;

namespace extrude::detail {
struct ProfilePorts;
}

/// The profile of one character of a text block: the face profile of the extruded
/// object that shows that character. It names its `TextBlock` and the character's index,
/// and holds the character's outline itself (copied from the block's font when the
/// character object is built), so a scene reloads its text without the font files.
/// Profile code 4.
class ProfileT : public Profile {
public:
    static constexpr int32_t kProfileCode = 4;

    /// A profile in the scene naming the block (or none) and character index.
    ProfileT(SceneX& scene, const char* name, ::TextBlock* block, int32_t charIndex);
    /// CopyConstruct: a new profile of that name in the scene, naming the same block entry,
    /// with other's index and outline (the outline gets a new stamp).
    ProfileT(SceneX& scene, const char* name, const ProfileT& other);
    /// CloneConstruct: a copy into a scene by the copy mode; the block is named by other's
    /// block name in the target scene.
    ProfileT(SceneX& scene, const ProfileT& other, int32_t copyMode);
    ~ProfileT() override;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ProfileT"; }
    /// What the block's end line completes: the outline's fill rule and handle kinds.
    void FinishCutShortRead() override;
    void MarkChanged() override { SetChanged(true); }
    /// Links the flattening ports to the outline and the bounds ports to the flattening
    /// of their own quality.
    void BindPorts() override;

    uint32_t OutlineStamp() override;
    /// The base behaviour, then a new stamp for the outline.
    bool OutlineChanged() override;
    InputProfile2* Outline() override;
    ProfileGeometry* FlattenedByTolerance(bool applyPointModifications, bool applyMirror, bool runUpward,
                                          double tolerance, double angle,
                                          uint32_t* outStamp = nullptr) override;
    ProfileGeometry* FlattenedBySegments(bool applyPointModifications, bool applyMirror, int32_t segmentCount,
                                         double angle, bool segmentOption,
                                         uint32_t* outStamp = nullptr) override;
    PolygonBox& Bounds2D(PolygonBox& out) override;
    ProfileGeometry* FlattenedForMode(int mode) override;

    /// The text block the link names, or null (no link, or the name is not a text block).
    ::TextBlock* TextBlock() const;
    /// Names the member (interned in this scene with the member as value), or clears the
    /// link for null.
    void SetTextBlock(SceneMember* block);
    const NameRef& TextBlockRef() const { return textBlock; }
    int32_t CharIndex() const { return charIndex; }
    void SetCharIndex(int32_t index) { charIndex = index; }
    /// Copies the outline into the "Profile" port and gives the port a new stamp.
    void SetOutline(const InputProfile2& outline);
    /// Copies other's outline and character index (no new stamp).
    void AssignFrom(const ProfileT& other);

    ProfilePort& OutlinePort();

    // Limits of the stored outline: no glyph comes near them, and they keep a damaged
    // scene from reserving or creating unbounded storage.
    static constexpr int32_t kMaxReserve = 4096;
    static constexpr int32_t kMaxCurvePoints = 65536;

protected:
    /// The flat editing level's flattening and bounds, made when first asked for.
    OutputPort* MakePortOnFirstUse(std::string_view name) override;

private:
    void SetUpPorts();

    NameRef textBlock;
    int32_t charIndex = 0;
    std::unique_ptr<extrude::detail::ProfilePorts> ports;
};
