// Welded insertion and normal generation of the packed mesh.
#include "mesh/PackedObjDB.h"

#include "mesh/internal/VertexWeldTable.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <vector>

namespace {

/// Vertices closer than this share a position group.
constexpr float kPositionTolerance = 1e-4f;
constexpr double kDegreesToRadians = 0.01745329278;
constexpr double kDefaultCreaseAngle = 89.9;
constexpr int32_t kHashBuckets = 4093;

/// One corner of one element, keyed by the position group of its packed vertex.
struct CornerRecord {
    int32_t group;
    int32_t corner;
    int32_t face;
};

}  // namespace

/// The product truncated toward zero to 32 bits; products beyond the range saturate and a
/// NaN counts as 0 (converting either directly is undefined).
static int32_t TruncateProduct(float value, float weight) {
    const float product = value * weight;
    if (std::isnan(product)) return 0;
    if (product >= 2147483648.0f) return INT32_MAX;
    if (product < -2147483648.0f) return INT32_MIN;
    return int32_t(product);
}

int32_t HashPackedVertex(const PackedVertex& vertex) {
    uint32_t sum = 0;
    sum += uint32_t(TruncateProduct(vertex.u, 383.0f));
    sum += uint32_t(TruncateProduct(vertex.v, 421.0f));
    sum += uint32_t(TruncateProduct(vertex.nx, 181.0f));
    sum += uint32_t(TruncateProduct(vertex.ny, 211.0f));
    sum += uint32_t(TruncateProduct(vertex.nz, 241.0f));
    sum += uint32_t(TruncateProduct(vertex.px, 331.0f));
    sum += uint32_t(TruncateProduct(vertex.py, 443.0f));
    sum += uint32_t(TruncateProduct(vertex.pz, 293.0f));
    int32_t bucket = int32_t(sum) % kHashBuckets;
    if (bucket < 0) bucket += kHashBuckets;
    return bucket;
}

bool PackedVertexEquals(const PackedVertex& a, const PackedVertex& b) {
    return a.u == b.u && a.v == b.v && a.nx == b.nx && a.ny == b.ny && a.nz == b.nz && a.px == b.px &&
           a.py == b.py && a.pz == b.pz;
}

int32_t PackedObjDB::AddVertexWelded(const Point3& position, const Point3& normal, double u, double v) {
    mesh::detail::VertexWeldTable& table = mesh::detail::VertexWeldTable::Instance();
    table.Attach(this);
    const PackedVertex value{float(u),        float(v),          float(normal.x),   float(normal.y),
                             float(normal.z), float(position.x), float(position.y), float(position.z)};
    const uint32_t hash = mesh::detail::VertexWeldTable::Hash(value);
    const int32_t found = table.Find(vertices.Data(), vertices.Count(), value, hash);
    if (found >= 0) return found;

    const double coordinates[3] = {position.x, position.y, position.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (coordinates[axis] < bounds[2 * axis]) bounds[2 * axis] = coordinates[axis];
        if (coordinates[axis] > bounds[2 * axis + 1]) bounds[2 * axis + 1] = coordinates[axis];
    }
    const int32_t index = vertices.Append(value);
    try {
        table.Insert(index, hash);
    } catch (const std::bad_alloc&) {
        // The vertex stays unwelded: later equal vertices get their own copies.
    }
    return index;
}

Point3 PackedObjDB::FaceNormal(int32_t i) const {
    if (i < 0 || i >= faces.Count()) return Point3{};
    const PackedFace& face = faces[i];
    const int32_t count = face.count;
    if (count < 3 || count == 0xFFFF) return Point3{};
    const int32_t* corners = indices.Data() + face.first;
    // Newell's sums, as for any polygon plane of the system.
    double nx = 0.0, ny = 0.0, nz = 0.0;
    const PackedVertex* previous = &vertices[corners[count - 1]];
    for (int32_t k = 0; k < count; ++k) {
        const PackedVertex* p = &vertices[corners[k]];
        const double px = p->px, py = p->py, pz = p->pz;
        const double qx = previous->px, qy = previous->py, qz = previous->pz;
        nx += (qy - py) * (pz + qz);
        ny += (qz - pz) * (px + qx);
        nz += (qx - px) * (py + qy);
        previous = p;
    }
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(length > 0.0) || !std::isfinite(length)) return Point3{};
    return Point3{nx / length, ny / length, nz / length};
}

namespace {

/// A cell of the grid that the position grouping falls back to.
struct GridCell {
    int64_t x, y, z;
    bool operator==(const GridCell& other) const { return x == other.x && y == other.y && z == other.z; }
};

struct GridCellHash {
    static uint64_t Mix(uint64_t h) {
        h ^= h >> 30;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 27;
        h *= 0x94D049BB133111EBull;
        return h ^ (h >> 31);
    }
    size_t operator()(const GridCell& cell) const {
        return size_t(Mix(Mix(Mix(uint64_t(cell.x)) ^ uint64_t(cell.y)) ^ uint64_t(cell.z)));
    }
};
}  // namespace

/// Grid cells are much larger than the tolerance, so that most positions lie well inside
/// their cell and only a few need a look into a neighbour. Far coordinates are clamped:
/// floats that large are spaced far beyond the tolerance, so only equal values share a
/// cell there.
constexpr double kCellSize = 4e-3;
/// Reach into a neighbouring cell: the tolerance with room for the rounding of the
/// single-precision distance.
constexpr double kCellReach = 2e-4;
constexpr double kCellLimit = double(int64_t(1) << 50);

static int64_t CellCoordinate(float value) {
    return int64_t(std::clamp(std::floor(double(value) / kCellSize), -kCellLimit, kCellLimit));
}

static GridCell CellOf(const PackedVertex& p) {
    return GridCell{CellCoordinate(p.px), CellCoordinate(p.py), CellCoordinate(p.pz)};
}

/// The neighbouring cells along one axis that a position may reach: -1, 0, +1 as a range.
static void CellRange(float value, int64_t cell, int& outFirst, int& outLast) {
    const double start = double(cell) * kCellSize;
    outFirst = double(value) - start < kCellReach ? -1 : 0;
    outLast = start + kCellSize - double(value) < kCellReach ? 1 : 0;
}

static bool IsFinitePosition(const PackedVertex& p) {
    return std::isfinite(p.px) && std::isfinite(p.py) && std::isfinite(p.pz);
}

/// True when b joins the group that a opens: it follows a within the tolerance in x (the
/// window of the sweep) and lies closer than the tolerance in single precision.
static bool JoinsGroup(const PackedVertex& pa, const PackedVertex& pb) {
    if (!(pb.px - pa.px <= kPositionTolerance)) return false;
    const float dx = pb.px - pa.px, dy = pb.py - pa.py, dz = pb.pz - pa.pz;
    return std::sqrt(dx * dx + dy * dy + dz * dz) < kPositionTolerance;
}

/// The grouping of the x sweep, with the candidates found through a grid instead of the
/// x window. Gives the same groups; used when many positions share nearly one x (a grid
/// aligned with the axes, a mesh in a plane x = constant), where the window holds whole
/// columns or the whole mesh.
static void GroupPositionsByGrid(const PackedVertex* v, const std::vector<int32_t>& order,
                                 std::vector<int32_t>& group) {
    const size_t count = order.size();
    std::vector<int32_t> rank(count);
    for (size_t r = 0; r < count; ++r) rank[size_t(order[r])] = int32_t(r);

    // Finite positions sorted by cell; each cell maps to its run in that list.
    std::vector<GridCell> cellOf(count);
    std::vector<int32_t> byCell;
    byCell.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (!IsFinitePosition(v[i])) continue;
        cellOf[i] = CellOf(v[i]);
        byCell.push_back(int32_t(i));
    }
    std::sort(byCell.begin(), byCell.end(), [&cellOf](int32_t a, int32_t b) {
        const GridCell& ca = cellOf[size_t(a)];
        const GridCell& cb = cellOf[size_t(b)];
        if (ca.x != cb.x) return ca.x < cb.x;
        if (ca.y != cb.y) return ca.y < cb.y;
        if (ca.z != cb.z) return ca.z < cb.z;
        return a < b;
    });
    // Open-addressed table of the cells' runs in that list, at most half full.
    struct Run {
        GridCell cell{0, 0, 0};
        int32_t start = -1;
        int32_t count = 0;
    };
    size_t tableSize = 16;
    while (tableSize < 2 * byCell.size()) tableSize *= 2;
    const size_t mask = tableSize - 1;
    std::vector<Run> table(tableSize);
    const GridCellHash hashCell;
    for (size_t k = 0; k < byCell.size();) {
        const GridCell& cell = cellOf[size_t(byCell[k])];
        size_t end = k + 1;
        while (end < byCell.size() && cellOf[size_t(byCell[end])] == cell) ++end;
        size_t at = hashCell(cell) & mask;
        while (table[at].start >= 0) at = (at + 1) & mask;
        table[at] = Run{cell, int32_t(k), int32_t(end - k)};
        k = end;
    }
    const auto findRun = [&](const GridCell& cell) -> Run {
        for (size_t at = hashCell(cell) & mask;; at = (at + 1) & mask) {
            const Run& run = table[at];
            if (run.start < 0) return Run{};
            if (run.cell == cell) return run;
        }
    };

    for (size_t r = 0; r < count; ++r) {
        const int32_t a = order[r];
        if (group[size_t(a)] != -1) continue;
        group[size_t(a)] = a;
        if (!IsFinitePosition(v[a])) continue;
        const GridCell home = cellOf[size_t(a)];
        int x0, x1, y0, y1, z0, z1;
        CellRange(v[a].px, home.x, x0, x1);
        CellRange(v[a].py, home.y, y0, y1);
        CellRange(v[a].pz, home.z, z0, z1);
        for (int dx = x0; dx <= x1; ++dx) {
            for (int dy = y0; dy <= y1; ++dy) {
                for (int dz = z0; dz <= z1; ++dz) {
                    const Run run = findRun(GridCell{home.x + dx, home.y + dy, home.z + dz});
                    for (int32_t k = run.start; k < run.start + run.count; ++k) {
                        const int32_t b = byCell[size_t(k)];
                        if (rank[size_t(b)] <= int32_t(r) || group[size_t(b)] != -1) continue;
                        if (JoinsGroup(v[a], v[b])) group[size_t(b)] = a;
                    }
                }
            }
        }
    }
}

/// group[v]: the first vertex (in x order) of the position group of packed vertex v.
/// Vertices are visited in ascending x; each one not yet grouped opens a group that takes
/// every later ungrouped vertex closer than the tolerance to it (not transitively).
static std::vector<int32_t> GroupPositions(const PackedVertexArray& vertices) {
    const int32_t count = vertices.Count();
    const PackedVertex* v = vertices.Data();
    std::vector<int32_t> order(size_t(count), 0);
    std::iota(order.begin(), order.end(), 0);
    // A NaN x sorts last, so the order stays a strict weak ordering.
    std::sort(order.begin(), order.end(), [v](int32_t a, int32_t b) {
        const float xa = v[a].px, xb = v[b].px;
        const bool nanA = std::isnan(xa), nanB = std::isnan(xb);
        if (nanA != nanB) return nanB;
        if (!nanA && xa != xb) return xa < xb;
        return a < b;
    });

    std::vector<int32_t> group(size_t(count), -1);
    // The x window is cheap while it stays small; past this much scanning the grid wins.
    const int64_t scanBudget = 8 * int64_t(count) + 4096;
    int64_t scanned = 0;
    for (int32_t r = 0; r < count; ++r) {
        const int32_t a = order[size_t(r)];
        if (group[size_t(a)] != -1) continue;
        group[size_t(a)] = a;
        const PackedVertex& pa = v[a];
        for (int32_t s = r + 1; s < count; ++s) {
            const int32_t b = order[size_t(s)];
            const PackedVertex& pb = v[b];
            if (!(pb.px - pa.px <= kPositionTolerance)) break;
            if (++scanned > scanBudget) {
                std::fill(group.begin(), group.end(), -1);
                GroupPositionsByGrid(v, order, group);
                return group;
            }
            if (group[size_t(b)] == -1 && JoinsGroup(pa, pb)) group[size_t(b)] = a;
        }
    }
    return group;
}

bool PackedObjDB::WeldAndSmooth(double angle) {
    const int32_t vertexCount = vertices.Count();
    const std::vector<int32_t> group = GroupPositions(vertices);

    normalSource.Resize(0);
    normalSource.Reserve(vertexCount);
    for (int32_t v = 0; v < vertexCount; ++v) normalSource.Append(v);

    if (angle < 0.0) angle = kDefaultCreaseAngle;
    const double cosLimit = std::cos(angle * kDegreesToRadians);

    const int32_t faceCount = faces.Count();
    std::vector<Point3> faceNormals(static_cast<size_t>(faceCount));
    std::vector<uint8_t> hasNormal(size_t(faceCount), 0);
    size_t cornerCount = 0;
    for (int32_t f = 0; f < faceCount; ++f) {
        faceNormals[size_t(f)] = FaceNormal(f);
        const Point3& n = faceNormals[size_t(f)];
        hasNormal[size_t(f)] = (n.x != 0.0 || n.y != 0.0 || n.z != 0.0) ? 1 : 0;
        cornerCount += faces[f].count == 0xFFFF ? 0 : faces[f].count;
    }

    // Only corners of faces with a normal can take part; leaving the others out of the
    // records changes nothing, since the sweep skips them.
    // Ordered by group, then corner, then face: a counting pass by group (faces arrive in
    // ascending order), then each group's few records sorted in place.
    std::vector<int32_t> groupStart(size_t(vertexCount) + 1, 0);
    for (int32_t f = 0; f < faceCount; ++f) {
        if (!hasNormal[size_t(f)]) continue;
        const PackedFace& face = faces[f];
        const int32_t* corners = indices.Data() + face.first;
        for (int32_t c = 0; c < face.count; ++c) ++groupStart[size_t(group[size_t(corners[c])]) + 1];
    }
    for (int32_t g = 0; g < vertexCount; ++g) groupStart[size_t(g) + 1] += groupStart[size_t(g)];
    std::vector<CornerRecord> records(static_cast<size_t>(groupStart[size_t(vertexCount)]));
    {
        std::vector<int32_t> next(groupStart.begin(), groupStart.end() - 1);
        for (int32_t f = 0; f < faceCount; ++f) {
            if (!hasNormal[size_t(f)]) continue;
            const PackedFace& face = faces[f];
            const int32_t* corners = indices.Data() + face.first;
            for (int32_t c = 0; c < face.count; ++c) {
                const int32_t g = group[size_t(corners[c])];
                records[size_t(next[size_t(g)]++)] = CornerRecord{g, c, f};
            }
        }
    }
    for (int32_t g = 0; g < vertexCount; ++g) {
        const auto first = records.begin() + groupStart[size_t(g)];
        const auto last = records.begin() + groupStart[size_t(g) + 1];
        if (last - first < 2) continue;
        std::stable_sort(first, last,
                         [](const CornerRecord& a, const CornerRecord& b) { return a.corner < b.corner; });
    }
    (void)cornerCount;

    const size_t recordCount = records.size();
    for (size_t p = 0; p < recordCount; ++p) {
        const CornerRecord& first = records[p];
        const Point3& nP = faceNormals[size_t(first.face)];
        for (size_t q = p + 1; q < recordCount && records[q].group == first.group; ++q) {
            const CornerRecord& second = records[q];
            const Point3& nQ = faceNormals[size_t(second.face)];
            // Read from the pool now: earlier splits have moved corners to copies.
            const int32_t vP = indices[faces[first.face].first + first.corner];
            const int32_t slotQ = faces[second.face].first + second.corner;
            const int32_t vQ = indices[slotQ];
            if (Dot(nQ, nP) >= cosLimit) {
                normalSource[vQ] = normalSource[vP];
            } else if (vQ == vP) {
                const int32_t copy = vertices.Append(vertices[vQ]);
                indices[slotQ] = copy;
                normalSource.Append(copy);
            }
        }
    }
    return true;
}

bool PackedObjDB::AverageNormals() {
    const int32_t vertexCount = vertices.Count();
    if (normalSource.Count() != vertexCount) return false;
    PackedVertex* v = vertices.Data();
    const int32_t* source = normalSource.Data();
    for (int32_t k = 0; k < vertexCount; ++k) v[k].nx = v[k].ny = v[k].nz = 0.0f;

    for (int32_t f = 0; f < faces.Count(); ++f) {
        const Point3 n = FaceNormal(f);
        if (n.x == 0.0 && n.y == 0.0 && n.z == 0.0) continue;
        const float fx = float(n.x), fy = float(n.y), fz = float(n.z);
        const PackedFace& face = faces[f];
        const int32_t* corners = indices.Data() + face.first;
        for (int32_t c = 0; c < face.count; ++c) {
            const int32_t target = source[corners[c]];
            if (target < 0 || target >= vertexCount) continue;
            v[target].nx += fx;
            v[target].ny += fy;
            v[target].nz += fz;
        }
    }
    for (int32_t k = 0; k < vertexCount; ++k) {
        const int32_t target = source[k];
        if (target < 0 || target >= vertexCount || target == k) continue;
        v[k].nx = v[target].nx;
        v[k].ny = v[target].ny;
        v[k].nz = v[target].nz;
    }
    for (int32_t k = 0; k < vertexCount; ++k) {
        const float length = std::sqrt(v[k].nx * v[k].nx + v[k].ny * v[k].ny + v[k].nz * v[k].nz);
        if (!(length > 0.0f)) continue;
        v[k].nx /= length;
        v[k].ny /= length;
        v[k].nz /= length;
    }
    flags |= kHasNormals;
    return true;
}

int BuildNormals(PackedObjDB& mesh, double angle, int /*unused*/) {
    mesh.WeldAndSmooth(angle);
    mesh.AverageNormals();
    return 1;
}
