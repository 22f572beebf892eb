#pragma once

#include "objects/Profile.h"

#include <cstdint>
#include <memory>
#include <string_view>

class CommandIO;
class NameTable;
class SceneX;

namespace extrude::detail {
struct ProfilePorts;
}

/// A profile whose outline is a copy of one entry of the built-in bevel library. The
/// scene text stores only the entry's index and a "load" line that copies the entry's
/// outline back when the scene is read. Profile type code 2.
class ProfileL : public Profile {
public:
    static constexpr int32_t kTypeCode = 2;

    /// A new profile: `libIdx` -1, empty outline, ports bound.
    ProfileL(SceneX& scene, const char* name);
    /// CopyConstruct: a profile of a new name with other's index and a copy of its
    /// outline (new outline stamp).
    ProfileL(SceneX& scene, const char* name, const ProfileL& other);
    /// CloneConstruct: the same, the scene member copied into the scene by the copy mode.
    ProfileL(SceneX& scene, const ProfileL& other, int32_t copyMode);
    ~ProfileL() override;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ProfileL"; }
    void MarkChanged() override { SetChanged(true); }
    void BindPorts() override;

    uint32_t OutlineStamp() override;
    /// The base behaviour, then a new stamp for the outline port.
    bool OutlineChanged() override;
    InputProfile2* Outline() override;
    ProfileGeometry* FlattenedByTolerance(bool applyPointModifications, bool applyMirror, bool runUpward,
                                          double tolerance, double angle, uint32_t* outStamp = nullptr) override;
    ProfileGeometry* FlattenedBySegments(bool applyPointModifications, bool applyMirror, int32_t segmentCount,
                                         double angle, bool segmentOption, uint32_t* outStamp = nullptr) override;
    PolygonBox& Bounds2D(PolygonBox& out) override;
    ProfileGeometry* FlattenedForMode(int mode) override;

    /// Copies `libIdx` and the outline of another library profile (new outline stamp).
    void AssignFrom(const ProfileL& other);
    /// Sets the index; the outline stays until `LoadFromLibrary` (new outline stamp).
    void SetLibIdx(int32_t index);
    int32_t LibIdx() const { return libIdx; }
    /// Replaces the outline by that of library entry `libIdx`; false (outline unchanged)
    /// when there is no such entry or the library is not built.
    bool LoadFromLibrary();

    /// Copies the outline into the "Profile" port and gives the port a new stamp.
    void SetOutline(const InputProfile2& outline);
    ProfilePort& OutlinePort();

protected:
    /// The flat editing level's flattening and bounds, made when first asked for.
    OutputPort* MakePortOnFirstUse(std::string_view name) override;

private:
    void SetUp();

    int32_t libIdx = -1;
    std::unique_ptr<extrude::detail::ProfilePorts> ports;
};

/// The scene's profile named like library entry `index`, else a new `ProfileL` of that
/// name holding the entry's index and a copy of its outline. Null for a null scene or
/// an index outside the library.
Profile* GetOrCopyBuiltinBevel(SceneX* scene, int32_t index);
