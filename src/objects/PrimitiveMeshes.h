#pragma once

#include <array>
#include <cstdint>

class PackedObjDB;

/// The kind of a primitive object. Stored as a 32-bit value that scene text may set to
/// anything; values outside the list are treated as described where they are read.
enum class PrimitiveType : int32_t {
    Custom = 0,
    Sphere = 1,
    Plane = 2,
    Floor = 3,
    Cube = 4,
    Slab = 5,
    Cylinder = 6,
    Cone = 7,
    Torus = 8,
    Pyramid3 = 9,
    Pyramid4 = 10,
    Disk = 11,
    Null = 12,
    GroupNull = 13,
};

/// The largest segment count (and PLANE/FLOOR column or row count) a primitive is built
/// with. Smoothness values come from scene text; without a cap a stray value asks for
/// billions of vertices or overflows the derived counts. At the cap the densest primitive,
/// the torus (about 12 n² vertices), takes about 80 MB; 256 segments (a sphere of 516
/// columns) are finer than any view or render resolves.
constexpr int32_t kMaxPrimitiveSegments = 256;

/// Everything a primitive mesh depends on (besides the "UVP" fit of its parts).
struct PrimitiveMeshParams {
    PrimitiveType type = PrimitiveType::Sphere;
    double primVal1 = 200.0;
    double primVal2 = 0.0;
    double primVal3 = 0.0;
    /// The segment count n; clamped to 1 .. `kMaxPrimitiveSegments` when building.
    int32_t segments = 1;
    /// PLANE and FLOOR only: 0 or less means n.
    int32_t columns = 0;
    int32_t rows = 0;
    /// Every generated v becomes 1 - v.
    bool flipV = false;
    /// PLANE and FLOOR only: the tessellation pattern of a cell.
    int32_t meshType = 0;
    /// faceOn1 .. faceOn6: which sides of a cube, cylinder, cone or pyramid are built.
    std::array<uint8_t, 6> faceOn{1, 1, 1, 1, 1, 1};
};

/// The grid sizes derived from the segment count n (n clamped as when building).
struct PrimitiveGridCounts {
    int32_t around;      ///< columns around a sphere, cylinder, cone or torus tube
    int32_t heightRows;  ///< rows along a cylinder or cone side
    int32_t sphereRows;  ///< rows of latitude of a sphere
    int32_t torusRings;  ///< rings around a torus
};
PrimitiveGridCounts PrimitiveCountsFor(int32_t segments);

/// The segment count of a smoothness value: truncated, at least 1, at most
/// `kMaxPrimitiveSegments`; a NaN gives 1.
int32_t PrimitiveSegmentsFromSmoothness(double smoothness);

/// Clears the mesh, sets its texture-coordinate and normal flags and appends the
/// primitive's vertices (positions, normals, texture coordinates computed directly, no
/// welding) and faces with their material parts. Bit p of `uvpFitParts` (p < 32) says
/// that part p uses the "UVP" mapping style: the texture coordinates of its sides are then
/// scaled about their centre so that a square texture covers them undistorted. DISK, NULL
/// and GROUP_NULL leave the mesh empty; CUSTOM and unknown values build the sphere.
void BuildPrimitiveMesh(PackedObjDB& mesh, const PrimitiveMeshParams& params, uint32_t uvpFitParts = 0);
