#pragma once

#include "mesh/PackedObjDB.h"
#include "foundation/CommandEnabler.h"
#include "foundation/Matrix4.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <vector>

struct BoundingBox;

/// One cutting pass of a fracture: a family of cut planes (planes of constant x in the
/// frame turned by `direction`), how many, how each is moved and turned, and how often
/// one is skipped. Stored as a "ChopParams" block.
class ChopParams : public CommandEnabler {
public:
    /// How each cut of a pass is moved along its axis or turned.
    static constexpr int32_t kOffsetNone = 1;
    static constexpr int32_t kOffsetConstant = 2;
    static constexpr int32_t kOffsetRandom = 3;
    static constexpr int32_t kOffsetAlternating = 4;
    /// Cuts per pass that a stored record can ask for; more would make the fracture of
    /// one object run for hours and fill memory with fragments.
    static constexpr int32_t kMaxSlices = 64;

    ChopParams();
    ChopParams(const ChopParams& other);
    ChopParams& operator=(const ChopParams& other);
    ~ChopParams() override = default;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ChopParams"; }

    bool enabled = true;
    int32_t numSlices = 3;
    Point3 centerOffset;
    int32_t positionOffsetStyle = kOffsetNone;
    double positionOffset = 0.0;
    double positionOffset2 = 0.25;
    uint32_t positionOffsetSeed = 123;
    int32_t rotationOffsetStyle = kOffsetNone;
    double rotationOffset = 0.0;
    double rotationOffset2 = 45.0;
    uint32_t rotationOffsetSeed = 321;
    double sliceSkip = 0.0;
    uint32_t sliceSkipSeed = 231;
    /// Euler angles in degrees, order "xyz".
    Point3 direction;
    /// Built from `direction` by the slicer; not stored.
    Matrix4 orientation;
    Matrix4 inverseOrientation;

private:
    void RegisterCommands();
};

/// The whole fracture recipe: the slicing style, where the planes are placed, whether cut
/// openings are closed, the division pattern and three cutting passes. Every animation
/// pose carries one; the fragmentation command hands it to `SliceIntoFragments`. Stored
/// as a "FragmentationParams" block with the passes as nested "ChopParams" blocks.
class FragmentationParams : public CommandEnabler {
public:
    static constexpr int32_t kLinear = 1;
    static constexpr int32_t kRadial = 2;
    static constexpr int32_t kRandom = 3;
    static constexpr int32_t kLocal = 1;
    static constexpr int32_t kGlobal = 2;
    static constexpr int32_t kShell = 1;
    static constexpr int32_t kSolid = 2;
    static constexpr int32_t kDivisionNormal = 1;
    static constexpr int32_t kDivisionBrick = 2;
    static constexpr int32_t kDivisionRecursive = 3;
    static constexpr int32_t kPassCount = 3;
    /// Bounds of the slice increase a stored record can give (see `ChopParams::kMaxSlices`).
    static constexpr int32_t kMaxSliceIncrease = ChopParams::kMaxSlices;

    /// Disabled, with the three default passes: the second turned by 90 degrees about z,
    /// the third by 90 about y and switched off.
    FragmentationParams();
    FragmentationParams(const FragmentationParams& other) = default;
    FragmentationParams& operator=(const FragmentationParams& other) = default;
    ~FragmentationParams() override = default;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "FragmentationParams"; }

    /// Copies the values, both matrices and the passes.
    void Assign(const FragmentationParams& other) { *this = other; }
    /// Enabled, with one of the first three passes enabled and cutting at least once.
    bool IsActive() const;
    /// Pass i (0..2): the record's own, or the default pass i when the list is short.
    const ChopParams& Pass(int i) const;
    /// The default pass i of a new record.
    static ChopParams DefaultPass(int i);
    /// Fills the list up to three passes with the default ones.
    void CompletePasses();
    /// Sets the world matrix of the object being fractured (and its inverse).
    void SetObjectMatrix(const Matrix4& matrix);

    /// Cuts mesh into fragments and appends them to fragments, in the order they are
    /// finished. centre and box place the cutting pattern (the object's own, or with
    /// "Global" placement the box of all fractured objects in world space); pass,
    /// parentSlice, startAngle and endAngle describe the piece being cut (0 at the first
    /// call); objectNumber (1-based) varies the random pattern from object to object.
    void SliceIntoFragments(const PackedObjDB& mesh, PackedObjDBArray& fragments, const Point3& centre,
                            const BoundingBox& box, int pass = 0, int parentSlice = 0, int objectNumber = 1,
                            double startAngle = 0.0, double endAngle = 0.0);

    bool enabled = false;
    int32_t style = kLinear;
    int32_t globLoc = kLocal;
    int32_t shellSolid = kSolid;
    /// 1-based material slot of the faces that close the cuts.
    int32_t solidMtlIdx = 1;
    int32_t divisionType = kDivisionNormal;
    double trackFrame = 0.0;
    int32_t sliceIncrease = 0;
    Point3 centerOffset;
    Matrix4 objectMatrix;
    Matrix4 inverseObjectMatrix;
    std::vector<ChopParams> passes;

private:
    friend struct FragmentationReading;
    void RegisterCommands();

    /// Receives the passes of a stored record beyond the three that are used.
    ChopParams extraPass;
};
