/*
 * Generates the vertices, texture coordinates, normals and faces of the basic solids into a packed
 * mesh. The entry function clears the mesh and hands it to a short-lived builder, which reserves
 * room and then picks the routine for the primitive type. The routines describe a side as two
 * callbacks, one for a vertex and one for a cell, and a shared grid walk calls them and works out
 * the indices. Round caps are built as fans instead. An optional texture fit runs over the
 * vertices just added, so it has to follow its side directly.
 */
#include "objects/PrimitiveMeshes.h"

#include "mesh/PackedObjDB.h"

#include <algorithm>
#include <cmath>

// The generators keep the system's own constants for π and 2π so that stored scenes
// produce the same vertices everywhere; the fit ratios use the exact values.
static constexpr double kPi = 3.1415927;
static constexpr double kTwoPi = 6.2831854;
static constexpr double kExactPi = 3.141592653589793;
static constexpr double kExactTwoPi = 6.283185307179586;

// The lower bound of 1 gives each grid at least one cell and keeps the divisions by row and column
// counts away from 0.
static int32_t ClampSegments(int32_t n) { return std::clamp(n, int32_t(1), kMaxPrimitiveSegments); }

// The divisions are whole-number ones, so the counts grow in steps. Five segments give 12, 9, 6
// and 32, four give 12, 9, 6 and 28. The smallest input, 1, gives 4, 1, 2 and 8, so no count is
// ever 0.
PrimitiveGridCounts PrimitiveCountsFor(int32_t segments) {
    const int32_t n = ClampSegments(segments);
    return PrimitiveGridCounts{4 * (n / 2) + 4, 4 * (n / 2) + 1, 2 * (n / 2) + 2, 4 * ((3 * n) / 2) + 4};
}

int32_t PrimitiveSegmentsFromSmoothness(double smoothness) {
    if (!(smoothness >= 1.0)) return 1;  // NaN lands here too
    // Checked before the cast, because converting a double outside the range of int32_t is
    // undefined. Below the limit the fraction is dropped: 8.9 gives 8.
    if (smoothness >= double(kMaxPrimitiveSegments)) return kMaxPrimitiveSegments;
    return int32_t(smoothness);
}

/// The vector as floats, normalised in single precision; a zero vector stays zero.
/// Degenerate sizes divide by zero in some normal formulas (a pyramid of height 0): an
/// infinite component stands for the limit direction, so it becomes ±1 and the finite
/// ones 0; a NaN component (0/0) counts as 0. The stored normal is never NaN.
static Float3 UnitNormal(double x, double y, double z) {
    float c[3] = {float(x), float(y), float(z)};
    bool anyInfinite = false;
    for (float& v : c) {
        if (std::isnan(v)) v = 0.0f;
        if (std::isinf(v)) anyInfinite = true;
    }
    // Has to come before the length is taken: an infinite length would make `inverse` 0, and
    // infinity times 0 is NaN. (0, inf, 2) becomes (0, 1, 0) here.
    if (anyInfinite) {
        for (float& v : c) v = std::isinf(v) ? std::copysign(1.0f, v) : 0.0f;
    }
    const float lengthSquared = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    if (lengthSquared > 0.0f) {
        const float length = std::sqrt(lengthSquared);
        if (length != 0.0f) {
            const float inverse = 1.0f / length;
            for (float& v : c) v *= inverse;
        }
    }
    return Float3{c[0], c[1], c[2]};
}

/// The cap texture coordinate along one axis; a zero radius (every ring point at the
/// centre) maps to the centre instead of 0/0.
static double CapTexCoord(double coordinate, double radius) {
    if (radius == 0.0) return 0.5;
    // Maps -radius to 0, the centre to 0.5 and +radius to 1. For a negative radius the quotient
    // keeps the same range, since the ring coordinates change sign with it.
    return coordinate / (2.0 * radius) + 0.5;
}

namespace {

/// The four corners of grid cell (k, m): v(k, m), v(k, m - 1), v(k - 1, m - 1), v(k - 1, m).
struct GridCell {
    int32_t a;
    int32_t b;
    int32_t c;
    int32_t d;
};

/// Appends grids, fans and faces to one mesh.
class PrimitiveBuilder {
public:
    // Mesh and parameters are held by reference and must outlive the builder. `n` and `counts`
    // come from the same clamped segment number, so `ReserveAll` and the build routines agree on
    // sizes.
    PrimitiveBuilder(PackedObjDB& mesh, const PrimitiveMeshParams& params, uint32_t uvpFitParts)
        : mesh(mesh),
          params(params),
          fitParts(uvpFitParts),
          n(ClampSegments(params.segments)),
          counts(PrimitiveCountsFor(params.segments)) {}

    void Build();

private:
    double FlipV(double v) const { return params.flipV ? 1.0 - v : v; }
    // The index is a face flag, not a part number; the two differ for some sides of the box and
    // for the base of the cone.
    bool FaceOn(int i) const { return params.faceOn[size_t(i)] != 0; }

    void AddVertex(double x, double y, double z, double u, double v, const Float3& normal) {
        mesh.AddPackedVertex(Float3{float(x), float(y), float(z)}, Float2{float(u), float(v)}, normal);
    }
    // The corner order is the winding of the face. Callers reorder the corners of a `GridCell` to
    // turn a face round or to choose its first corner.
    void AddQuad(int32_t q0, int32_t q1, int32_t q2, int32_t q3, int32_t part) {
        const int32_t corners[4] = {q0, q1, q2, q3};
        mesh.AddPolygonDirect(4, corners, part, part, -1);
    }
    void AddTriangle(int32_t q0, int32_t q1, int32_t q2, int32_t part) {
        const int32_t corners[3] = {q0, q1, q2};
        mesh.AddPolygonDirect(3, corners, part, part, -1);
    }

    /// Makes room for the whole primitive at once: growing the face list side by side
    /// would move every face (each owns a list) several times. Storage kept from the last
    /// build is reused, never shrunk.
    void ReserveAll();

    /// A grid of rows + 1 by columns + 1 vertices: `vertex(t, s, k, m)` appends v(k, m),
    /// and `cell(GridCell, k, m)` adds the faces of cell (k, m) right after it.
    template <class VertexFn, class CellFn>
    void Grid(int32_t rows, int32_t columns, VertexFn vertex, CellFn cell) {
        // Indices count from the vertices already present, so several grids can follow each other
        // in one mesh. `vertex` must append exactly one vertex per call, or the indices computed
        // below no longer match.
        const int32_t base = mesh.vertices.Count();
        const int32_t stride = columns + 1;
        for (int32_t k = 0; k <= rows; ++k) {
            const double t = double(k) / double(rows);
            for (int32_t m = 0; m <= columns; ++m) {
                const double s = double(m) / double(columns);
                vertex(t, s, k, m);
                // The first row and the first column have no neighbours behind them, so a cell is
                // added only once its four corners exist.
                if (k == 0 || m == 0) continue;
                // With 2 columns the stride is 3, and cell (1, 1) gets a = base + 4, b = base + 3,
                // c = base and d = base + 1.
                const int32_t here = base + k * stride + m;
                cell(GridCell{here, here - 1, here - stride - 1, here - stride}, k, m);
            }
        }
    }

    /// The "UVP" fit of the side whose vertices start at `first`: scales u (d < 1) or v
    /// about 0.5 so that the side's aspect d is kept.
    void FitSide(int32_t part, double ratio, int32_t first) {
        // The range check comes first because shifting a 32-bit value by a negative count or by
        // more than 31 is undefined. Parts outside the mask's 32 bits are never fitted.
        if (part < 0 || part > 31 || (fitParts & (1u << part)) == 0) return;
        // A negative size mirrors the side but does not change its aspect, and 0/0 (a
        // side without extent) has no aspect at all.
        const double d = std::fabs(ratio);
        if (std::isnan(d)) return;
        // Runs to the end of the vertex list, so the call must come after the side's grid and
        // before anything else is appended.
        for (int32_t i = first; i < mesh.vertices.Count(); ++i) {
            PackedVertex& vertex = mesh.vertices[i];
            if (d < 1.0) {
                // With d = 0.5 the range 0..1 of u shrinks to 0.25..0.75. A ratio of 0 also lands
                // here, so the division in the other branch never sees it.
                vertex.u = float(d * (double(vertex.u) - 0.5) + 0.5);
            } else {
                // With d = 2 the range 0..1 of v shrinks to 0.25..0.75. An infinite ratio, from a
                // side of height 0, puts v at 0.5 throughout.
                vertex.v = float((double(vertex.v) - 0.5) / d + 0.5);
            }
        }
    }

    void BuildPlaneOrFloor(bool floor);
    void BuildBox();
    void BuildSphere();
    void BuildCylinder();
    void BuildCone();
    void BuildTorus();
    void BuildPyramid3();
    void BuildPyramid4();
    /// A fan cap at height y around the y axis with radii rx, rz; `top` chooses the
    /// normal, the texture orientation and the winding that face up.
    void Cap(double rx, double rz, double y, bool top, int32_t part);

    PackedObjDB& mesh;
    // Not copied: the caller's parameters are read throughout the build.
    const PrimitiveMeshParams& params;
    uint32_t fitParts;
    int32_t n;
    PrimitiveGridCounts counts;
};

}  // namespace

// The sizes are upper bounds: they ignore switched-off faces and assume the largest variant of
// each case. They do not add what the mesh already holds, so it has to be empty at this point.
void PrimitiveBuilder::ReserveAll() {
    const int64_t a = counts.around;
    const int64_t grid = int64_t(n + 1) * (n + 1);
    const int64_t cell = int64_t(n) * n;
    int64_t vertices = 0;
    int64_t faces = 0;
    switch (params.type) {
        case PrimitiveType::Plane:
        case PrimitiveType::Floor: {
            const int64_t columns = params.columns > 0 ? ClampSegments(params.columns) : n;
            const int64_t rows = params.rows > 0 ? ClampSegments(params.rows) : n;
            vertices = (rows + 1) * (columns + 1);
            // Two faces per cell covers the triangle patterns; the quad pattern needs half of
            // that.
            faces = 2 * rows * columns;
            break;
        }
        case PrimitiveType::Cube:
        case PrimitiveType::Slab:
            vertices = 6 * grid;
            faces = 6 * cell;
            break;
        case PrimitiveType::Cylinder:
        case PrimitiveType::Cone:
            // A side grid plus two caps, each with a centre and a + 1 ring vertices. With a = 4
            // and one height row this is 2 * 5 + 2 * 6 = 22 vertices and 4 + 8 = 12 faces. The
            // cone has one cap and stays below.
            vertices = (counts.heightRows + 1) * (a + 1) + 2 * (a + 2);
            faces = counts.heightRows * a + 2 * a;
            break;
        case PrimitiveType::Torus:
            vertices = (counts.torusRings + 1) * (a + 1);
            faces = counts.torusRings * a;
            break;
        case PrimitiveType::Pyramid3:
        case PrimitiveType::Pyramid4:
            // Five sides fit the four-sided pyramid with its base; the three-sided one uses four
            // grids.
            vertices = 5 * grid;
            faces = 5 * cell;
            break;
        case PrimitiveType::Disk:
        case PrimitiveType::Null:
        case PrimitiveType::GroupNull:
            return;
        // Must follow the default of `Build`, which makes a sphere of the types not named in the
        // switch.
        default:
            vertices = (counts.sphereRows + 1) * (a + 1);
            faces = counts.sphereRows * a;
            break;
    }
    // The caps on the counts keep these far below the 32-bit limits.
    if (vertices > mesh.vertices.Capacity()) mesh.vertices.Reserve(int32_t(vertices));
    if (faces > mesh.faces.Capacity()) mesh.faces.Reserve(int32_t(faces));
    // Four indices per face is the quad case; triangles use three and leave some room over.
    if (4 * faces > mesh.indices.Capacity()) mesh.indices.Reserve(int32_t(4 * faces));
}

void PrimitiveBuilder::Build() {
    ReserveAll();
    switch (params.type) {
        case PrimitiveType::Plane:
            BuildPlaneOrFloor(false);
            return;
        case PrimitiveType::Floor:
            BuildPlaneOrFloor(true);
            return;
        case PrimitiveType::Cube:
        case PrimitiveType::Slab:
            BuildBox();
            return;
        case PrimitiveType::Cylinder:
            BuildCylinder();
            return;
        case PrimitiveType::Cone:
            BuildCone();
            return;
        case PrimitiveType::Torus:
            BuildTorus();
            return;
        case PrimitiveType::Pyramid3:
            BuildPyramid3();
            return;
        case PrimitiveType::Pyramid4:
            BuildPyramid4();
            return;
        // These types have no mesh of their own here, so it stays as empty as the caller made it.
        case PrimitiveType::Disk:
        case PrimitiveType::Null:
        case PrimitiveType::GroupNull:
            return;
        default:
            BuildSphere();
            return;
    }
}

// The plane stands in x and y and faces +z; the floor lies in x and z and faces +y. Both share the
// cell patterns, and only positions, v and the corner order differ.
void PrimitiveBuilder::BuildPlaneOrFloor(bool floor) {
    const double width = params.primVal1;
    const double height = params.primVal2;
    // A positive column or row count replaces the segment number in its own direction only, and is
    // clamped the same way. Zero or less falls back to `n`.
    const int32_t columns = params.columns > 0 ? ClampSegments(params.columns) : n;
    const int32_t rows = params.rows > 0 ? ClampSegments(params.rows) : n;
    const int32_t meshType = params.meshType;
    const Float3 normal = floor ? Float3{0.0f, 1.0f, 0.0f} : Float3{0.0f, 0.0f, 1.0f};

    auto vertex = [&](double t, double s, int32_t, int32_t) {
        const double x = width * s - width / 2.0;
        const double h = height * t - height / 2.0;
        if (floor) {
            // Rows of the floor advance towards +z, so v runs against t here, the opposite of the
            // upright plane.
            AddVertex(x, 0.0, h, s, 1.0 - FlipV(t), normal);
        } else {
            AddVertex(x, h, 0.0, s, FlipV(t), normal);
        }
    };
    auto cell = [&](const GridCell& g, int32_t k, int32_t m) {
        const int32_t q0 = g.a;
        // Swapping b and d reverses the winding. With positive sizes the order a, b, c, d would
        // face down on the floor, against its normal.
        const int32_t q1 = floor ? g.d : g.b;
        const int32_t q2 = g.c;
        const int32_t q3 = floor ? g.b : g.d;
        int32_t pattern = meshType;
        // A checkerboard of the two diagonals: cell (1, 1) has an even sum and takes pattern 1,
        // its neighbour (1, 2) takes pattern 2.
        if (pattern == 5) pattern = ((k + m) % 2 == 0) ? 1 : 2;
        switch (pattern) {
            case 0:
            case 6:
                AddQuad(q0, q1, q2, q3, 0);
                break;
            case 1:
                // Splits the cell along the diagonal from q0 to q2, while patterns 2 and 4 split
                // it from q1 to q3. Both keep the winding of the quad.
                AddTriangle(q0, q1, q2, 0);
                AddTriangle(q0, q2, q3, 0);
                break;
            case 2:
            case 4:
                AddTriangle(q0, q1, q3, 0);
                AddTriangle(q1, q2, q3, 0);
                break;
            default:  // 3 and unknown patterns: vertices only
                break;
        }
    };
    Grid(rows, columns, vertex, cell);
    FitSide(0, width / height, 0);
}

// Builds each side as its own n by n grid, so neighbouring sides share no vertices and each keeps
// its flat normal and its own texture range.
void PrimitiveBuilder::BuildBox() {
    const double x = params.primVal1;
    const double y = params.primVal2;
    const double z = params.primVal3;

    struct Side {
        int flag;
        Float3 normal;
        int32_t part;
        double ratio;
    };
    // Positions per side follow in the switch below; the order is the build order.
    const Side sides[6] = {
        {0, {0.0f, 0.0f, 1.0f}, 0, x / y}, {3, {0.0f, 0.0f, -1.0f}, 1, x / y},
        {1, {0.0f, 1.0f, 0.0f}, 2, x / z}, {4, {0.0f, -1.0f, 0.0f}, 3, x / z},
        {5, {1.0f, 0.0f, 0.0f}, 5, z / y}, {2, {-1.0f, 0.0f, 0.0f}, 4, z / y},
    };
    for (int sideIndex = 0; sideIndex < 6; ++sideIndex) {
        // Three numberings meet here: the table index picks the position formula, `flag` the
        // on/off switch and `part` the number stored with the faces. Index 5, the -x side, has
        // flag 2 and part 4, so reordering the table means reordering the switch below as well.
        const Side& side = sides[sideIndex];
        if (!FaceOn(side.flag)) continue;
        const int32_t first = mesh.vertices.Count();
        auto vertex = [&](double t, double s, int32_t, int32_t) {
            double px = 0.0, py = 0.0, pz = 0.0;
            switch (sideIndex) {
                case 0:
                    px = x * s - x / 2.0;
                    py = y * t - y / 2.0;
                    pz = z / 2.0;
                    break;
                case 1:
                    // Runs from +x/2 to -x/2, against the front side. On each side the directions
                    // of s and t are chosen so that, for positive sizes, their cross product
                    // points outwards, which lets all six sides use one corner order.
                    px = x / 2.0 - x * s;
                    py = y * t - y / 2.0;
                    pz = -z / 2.0;
                    break;
                case 2:
                    px = x * s - x / 2.0;
                    py = y / 2.0;
                    pz = z / 2.0 - z * t;
                    break;
                case 3:
                    px = x * s - x / 2.0;
                    py = -y / 2.0;
                    pz = z * t - z / 2.0;
                    break;
                case 4:
                    px = x / 2.0;
                    py = y * t - y / 2.0;
                    pz = z / 2.0 - z * s;
                    break;
                default:
                    px = -x / 2.0;
                    py = y * t - y / 2.0;
                    pz = z * s - z / 2.0;
                    break;
            }
            AddVertex(px, py, pz, s, FlipV(t), side.normal);
        };
        auto cell = [&](const GridCell& g, int32_t, int32_t) { AddQuad(g.a, g.b, g.c, g.d, side.part); };
        Grid(n, n, vertex, cell);
        FitSide(side.part, side.ratio, first);
    }
}

// Rows climb from the lower pole at y = -r2 to the upper one, and columns run round the y axis
// starting at -z. The pole rows keep a vertex per column, so each has its own u, and the quads
// next to a pole have one edge collapsed to practically a point.
void PrimitiveBuilder::BuildSphere() {
    const double r1 = params.primVal1;
    const double r2 = params.primVal2;
    const double r3 = params.primVal3;
    const int32_t rows = counts.sphereRows;
    const int32_t columns = counts.around;

    auto vertex = [&](double t, double, int32_t k, int32_t m) {
        const double a = kPi * double(k) / double(rows);
        const double ring = std::sin(a);
        const double y = -r2 * std::cos(a);
        double w = double(m) / double(columns);
        double u = w;
        if (w > 0.99) {
            // Closes the seam: the last column (and, above 100 columns, every column
            // past 0.99) lies on the first one's meridian with u = 1.
            u = 1.0;
            w = 0.0;
        }
        const double b = kTwoPi * w;
        const double px = -r1 * ring * std::sin(b);
        const double pz = -r3 * ring * std::cos(b);
        // The normal is the direction from the centre to the vertex, also when the three radii
        // differ.
        AddVertex(px, y, pz, u, FlipV(t), UnitNormal(px, y, pz));
    };
    // The same winding as a, b, c, d, but starting at corner c, the one of the lower row and
    // column.
    auto cell = [&](const GridCell& g, int32_t, int32_t) { AddQuad(g.c, g.d, g.a, g.b, 0); };
    Grid(rows, columns, vertex, cell);
    // The aspect is fixed at 2, a full circle around against a half circle from pole to pole,
    // whatever the radii are.
    FitSide(0, 2.0, 0);
}

// Adds a centre vertex and then a ring of `around` + 1 vertices, the last at the place of the
// first. The caps have vertices of their own because their normals and texture coordinates differ
// from those of the side.
void PrimitiveBuilder::Cap(double rx, double rz, double y, bool top, int32_t part) {
    const int32_t around = counts.around;
    const Float3 normal = top ? Float3{0.0f, 1.0f, 0.0f} : Float3{0.0f, -1.0f, 0.0f};
    const int32_t centre = mesh.vertices.Count();
    AddVertex(0.0, y, 0.0, 0.5, FlipV(0.5), normal);
    for (int32_t j = 0; j <= around; ++j) {
        const double b = kTwoPi * double(j) / double(around);
        const double x = -rx * std::sin(b);
        const double z = -rz * std::cos(b);
        const double u = CapTexCoord(x, rx);
        // The upper cap is seen from above and the lower one from below, so v runs in opposite
        // directions along z.
        const double v = top ? 1.0 - CapTexCoord(z, rz) : CapTexCoord(z, rz);
        AddVertex(x, y, z, u, FlipV(v), normal);
        if (j == 0) continue;
        // The centre comes first and ring vertex j follows at centre + 1 + j. For j = 1 the upper
        // cap gets the triangle centre, centre + 1, centre + 2.
        const int32_t here = centre + 1 + j;
        if (top) {
            AddTriangle(centre, here - 1, here, part);
        } else {
            AddTriangle(centre, here, here - 1, part);
        }
    }
}

// The side is an open tube with elliptical section, and the two caps follow as parts 1 and 2. The
// seam column repeats the first position with u = 1, so the texture does not run backwards across
// the last cell.
void PrimitiveBuilder::BuildCylinder() {
    const double rx = params.primVal1;
    const double height = params.primVal2;
    const double rz = params.primVal3;
    if (FaceOn(0)) {
        auto vertex = [&](double t, double s, int32_t, int32_t) {
            const double y = height * t - height / 2.0;
            const double b = kTwoPi * s;
            const double sb = std::sin(b);
            const double cb = std::cos(b);
            AddVertex(-rx * sb, y, -rz * cb, s, FlipV(t), UnitNormal(-rx * sb, 0.0, -rz * cb));
        };
        auto cell = [&](const GridCell& g, int32_t, int32_t) { AddQuad(g.c, g.d, g.a, g.b, 0); };
        Grid(counts.heightRows, counts.around, vertex, cell);
        // The aspect is the circumference taken from rx alone, divided by the height. It must stay
        // ahead of the caps, which would otherwise be scaled along with the side.
        FitSide(0, kExactTwoPi * rx / height, 0);
    }
    if (FaceOn(1)) Cap(rx, rz, height / 2.0, true, 1);
    if (FaceOn(2)) Cap(rx, rz, -height / 2.0, false, 2);
}

void PrimitiveBuilder::BuildCone() {
    const double rx0 = params.primVal1;
    const double height = params.primVal2;
    const double rz0 = params.primVal3;
    // Height over radius is the steepness that tilts the side normals. A zero radius gets 1, which
    // avoids dividing by 0.
    const double slope = rx0 == 0.0 ? 1.0 : height / rx0;
    if (FaceOn(0)) {
        auto vertex = [&](double t, double s, int32_t, int32_t) {
            const double y = height * t - height / 2.0;
            const double rx = rx0 - t * rx0;
            const double rz = rz0 - t * rz0;
            const double b = kTwoPi * s;
            const double sb = std::sin(b);
            const double cb = std::cos(b);
            const double x = -rx * sb;
            const double z = -rz * cb;
            Float3 normal;
            if (rx > 0.0) {
                // Perpendicular to the side in a circular cone. With rx0 = 2 and height 4 the
                // slope is 2, and the base point x = -2 gives (-4, 2, 0); its dot product with the
                // direction to the apex, (2, 4, 0), is -8 + 8 = 0.
                normal = UnitNormal(slope * x, rx, slope * z);
            } else {
                // The apex row has no ring to take a direction from: a short vector along
                // the slope stands in (left unnormalised, as stored scenes expect).
                normal = Float3{float(-0.01 * slope * sb), 0.01f, float(-0.01 * slope * cb)};
                // An infinite slope times a zero sine or cosine would give NaN, so a non-finite
                // result is replaced by a short vector straight up.
                if (!std::isfinite(normal.x) || !std::isfinite(normal.z)) normal = Float3{0.0f, 0.01f, 0.0f};
            }
            AddVertex(x, y, z, s, FlipV(t), normal);
        };
        auto cell = [&](const GridCell& g, int32_t, int32_t) { AddQuad(g.c, g.d, g.a, g.b, 0); };
        Grid(counts.heightRows, counts.around, vertex, cell);
        FitSide(0, kExactTwoPi * rx0 / height, 0);
    }
    // The base is switched by flag 1 but stored as part 2, the number the lower cap of the
    // cylinder also has.
    if (FaceOn(1)) Cap(rx0, rz0, -height / 2.0, false, 2);
}

// Rows follow the ring around the y axis and columns go round the tube. That is why t becomes u
// and s becomes v, the other way round from the other shapes.
void PrimitiveBuilder::BuildTorus() {
    const double ringX = params.primVal1;
    const double ringZ = params.primVal2;
    const double tube = params.primVal3;
    auto vertex = [&](double t, double s, int32_t, int32_t) {
        const double theta = kTwoPi * t;
        const double st = std::sin(theta);
        const double ct = std::cos(theta);
        const double phi = kTwoPi * s;
        // Tube point (0, -tube cos φ, -tube sin φ) turned by θ about y.
        const double py = -tube * std::cos(phi);
        const double pz = -tube * std::sin(phi);
        // The turned offset from the middle of the tube serves twice: added to the ring point it
        // gives the position, and normalised it gives the normal.
        const double rx = pz * st;
        const double rz = pz * ct;
        AddVertex(-ringX * st + rx, py, -ringZ * ct + rz, t, FlipV(s), UnitNormal(rx, py, rz));
    };
    // The reverse winding of a, b, c, d, needed because rows and columns have changed roles; the
    // unreversed order would face into the tube.
    auto cell = [&](const GridCell& g, int32_t, int32_t) { AddQuad(g.b, g.a, g.d, g.c, 0); };
    Grid(counts.torusRings, counts.around, vertex, cell);
    // The ring's length at the mean of both radii over the circumference of the tube. Radii 3 and
    // 3 with a tube of 1 give 6π / 2π = 3.
    FitSide(0, (ringX + ringZ) * kExactPi / (tube * kExactTwoPi), 0);
}

void PrimitiveBuilder::BuildPyramid3() {
    const double x = params.primVal1;
    const double y = params.primVal2;
    const double z = params.primVal3;
    // Half the width of the triangular base, |x| * √3 / 4, or about 1.73 for x = 4. The base
    // corners are (0, z/2) and (±a, -z/4) in x and z, so their centroid is the origin and the apex
    // stands above it.
    const double a = std::sqrt(0.75 * (x / 2.0) * (x / 2.0));
    struct Side {
        int flag;
        Float3 normal;
        int32_t part;
        double ratio;
        bool reversed;  // winding (v(k-1, m), v(k-1, m-1), v(k, m-1), v(k, m))
    };
    // The height divides in the normal of side 2: a height of 0 gives infinity there, which
    // `UnitNormal` turns into a vertical normal. The base has ratio 1, so a fit leaves its
    // coordinates as they are.
    const Side sides[4] = {
        {0, UnitNormal(x / 2.0, y, z / 2.0), 0, x / y, false},
        {1, UnitNormal(-x / 2.0, y, z / 2.0), 1, x / y, true},
        {2, UnitNormal(0.0, z * z / (4.0 * y), -z), 2, x / y, false},
        {3, Float3{0.0f, -1.0f, 0.0f}, 3, 1.0, false},
    };
    for (int sideIndex = 0; sideIndex < 4; ++sideIndex) {
        const Side& side = sides[sideIndex];
        if (!FaceOn(side.flag)) continue;
        const int32_t first = mesh.vertices.Count();
        auto vertex = [&](double t, double s, int32_t, int32_t) {
            // Each row is scaled towards the axis and reaches 0 at t = 1, so the top row of a
            // slanted side is n + 1 vertices at the apex, each with its own u.
            const double shrink = 1.0 - t;
            const double h = y * t - y / 2.0;
            switch (sideIndex) {
                case 0:
                    AddVertex(shrink * s * a, h, shrink * z * (0.5 - 0.75 * s), s, FlipV(t), side.normal);
                    break;
                // The mirror image of side 0 in x. Mirroring turns the winding and the texture
                // round, so this side is marked `reversed` and uses 1 - s for u.
                case 1:
                    AddVertex(-shrink * s * a, h, shrink * z * (0.5 - 0.75 * s), 1.0 - s, FlipV(t),
                              side.normal);
                    break;
                case 2:
                    AddVertex(shrink * a * (1.0 - 2.0 * s), h, -shrink * z / 4.0, s, FlipV(t), side.normal);
                    break;
                default:
                    // The base is a triangle too: its first row is the edge at z = -z/4 and its
                    // last row collapses into the corner at z/2.
                    AddVertex(shrink * a * (2.0 * s - 1.0), -y / 2.0, z / 2.0 - 0.75 * z * shrink, s,
                              FlipV(t), side.normal);
                    break;
            }
        };
        auto cell = [&](const GridCell& g, int32_t, int32_t) {
            if (side.reversed) {
                AddQuad(g.d, g.c, g.b, g.a, side.part);
            } else {
                AddQuad(g.a, g.b, g.c, g.d, side.part);
            }
        };
        Grid(n, n, vertex, cell);
        FitSide(side.part, side.ratio, first);
    }
}

// Four slanted sides over a rectangular base, each a grid that narrows to the apex at y/2. As in
// the other pyramid, a side switched off adds neither vertices nor faces.
void PrimitiveBuilder::BuildPyramid4() {
    const double x = params.primVal1;
    const double y = params.primVal2;
    const double z = params.primVal3;
    struct Side {
        int flag;
        Float3 normal;
        int32_t part;
        double ratio;
        bool reversed;
    };
    // The first four normals divide by the height and become vertical when it is 0. The slanted
    // sides all use x / y as their aspect, including the two that run along z.
    const Side sides[5] = {
        {0, UnitNormal(0.0, z * z / (4.0 * y), z), 0, x / y, false},
        {1, UnitNormal(0.0, z * z / (4.0 * y), -z), 1, x / y, false},
        {2, UnitNormal(x, x * x / (4.0 * y), 0.0), 2, x / y, true},
        {3, UnitNormal(-x, x * x / (4.0 * y), 0.0), 3, x / y, false},
        {4, Float3{0.0f, -1.0f, 0.0f}, 4, 1.0, false},
    };
    for (int sideIndex = 0; sideIndex < 5; ++sideIndex) {
        const Side& side = sides[sideIndex];
        if (!FaceOn(side.flag)) continue;
        const int32_t first = mesh.vertices.Count();
        auto vertex = [&](double t, double s, int32_t, int32_t) {
            const double shrink = 1.0 - t;
            const double h = y * t - y / 2.0;
            switch (sideIndex) {
                case 0:
                    AddVertex(shrink * x * (s - 0.5), h, shrink * z / 2.0, s, FlipV(t), side.normal);
                    break;
                case 1:
                    AddVertex(shrink * x * (0.5 - s), h, -shrink * z / 2.0, s, FlipV(t), side.normal);
                    break;
                case 2:
                    // Here s runs towards +z, which is mirrored when seen from outside at +x. The
                    // reversed winding and 1 - s for u make up for it.
                    AddVertex(shrink * x / 2.0, h, shrink * z * (s - 0.5), 1.0 - s, FlipV(t), side.normal);
                    break;
                case 3:
                    AddVertex(-shrink * x / 2.0, h, shrink * z * (s - 0.5), s, FlipV(t), side.normal);
                    break;
                default:
                    // The base does not use `shrink`: it is a full grid from -x/2 to x/2 and -z/2
                    // to z/2.
                    AddVertex(x * s - x / 2.0, -y / 2.0, z * t - z / 2.0, s, FlipV(t), side.normal);
                    break;
            }
        };
        auto cell = [&](const GridCell& g, int32_t, int32_t) {
            if (side.reversed) {
                AddQuad(g.d, g.c, g.b, g.a, side.part);
            } else {
                AddQuad(g.a, g.b, g.c, g.d, side.part);
            }
        };
        Grid(n, n, vertex, cell);
        FitSide(side.part, side.ratio, first);
    }
}

// Clearing comes first because the reserved sizes and the fits that start at vertex 0 assume an
// empty mesh. Bit p of `uvpFitParts` asks for the texture fit of part p: 5 fits parts 0 and 2, and
// 0 fits none.
void BuildPrimitiveMesh(PackedObjDB& mesh, const PrimitiveMeshParams& params, uint32_t uvpFitParts) {
    mesh.Clear();
    mesh.flags = PackedObjDB::kHasTexCoords | PackedObjDB::kHasNormals;
    PrimitiveBuilder(mesh, params, uvpFitParts).Build();
}
