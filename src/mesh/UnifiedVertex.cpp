/*
 * Turns polygons with separate vertex, texture coordinate and normal indices into polygons where
 * one index serves all three. UnifyMeshVertices makes a key for each corner it keeps, UniqueSet
 * sorts the keys and folds equal ones together, and its index map then gives every corner its new
 * index. The set holds pointers to the keys, not copies, so the corner array must stay in place
 * until the new points are written.
 */
#include "mesh/UnifiedVertex.h"

#include "mesh/GeometryInterface.h"

#include <algorithm>
#include <numeric>
#include <vector>

// Compares instead of subtracting, since a difference of two int32_t values can overflow.
static int CompareInts(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The first field that differs decides, so (4, 9, 0) sorts before (5, 1, 0), and a missing index,
// -1, sorts before 0. The cast is unchecked: other must be a UnifiedVertex.
int UnifiedVertex::Compare(const Comparable& other) const {
    const auto& key = static_cast<const UnifiedVertex&>(other);
    if (int order = CompareInts(vertex, key.vertex)) return order;
    if (int order = CompareInts(texCoord, key.texCoord)) return order;
    return CompareInts(normal, key.normal);
}

void UniqueSet::Build(PointerArray& list) {
    items.Resize(0);
    indexMap.Resize(0);
    const int32_t n = list.Count();
    if (n == 0) {
        list.Clear();
        return;
    }
    const auto key = [&list](int32_t i) -> const Comparable& {
        return *static_cast<const Comparable*>(list[i]);
    };
    // Positions are sorted rather than the pointers, so each result can be written back to its
    // input slot. Keys B, A, B give the items A, B and the index map 1, 0, 1.
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // The comparator captures the list, so building is reentrant.
    std::sort(order.begin(), order.end(),
              [&key](int32_t a, int32_t b) { return key(a).Compare(key(b)) < 0; });

    indexMap.Resize(n);
    items.Append(list[order[0]]);
    indexMap[order[0]] = 0;
    for (int32_t s = 1; s < n; ++s) {
        const int32_t previous = order[size_t(s - 1)], current = order[size_t(s)];
        // Sorting puts equal keys side by side, so comparing with the one before is enough to find
        // each new key.
        if (key(previous).Compare(key(current)) != 0) items.Append(list[current]);
        indexMap[current] = items.Count() - 1;
    }
    // Comes last because key reads through the list up to the end of the loop.
    list.Clear();
}

int UnifyMeshVertices(const GeometryInterface& source, GeometryInterface& target) {
    // GetFace never hands out more than kMaxFaceCorners indices per list, so buffers of
    // that size hold any face.
    std::vector<int32_t> vertexIndices(kMaxFaceCorners), texIndices(kMaxFaceCorners),
        normalIndices(kMaxFaceCorners);
    const int32_t vertexCount = source.VertexCount();
    const int32_t texCount = source.TexCoordCount();
    const int32_t normalCount = source.NormalCount();

    struct KeptFace {
        int32_t start;
        int32_t count;
        int32_t part;
    };
    std::vector<UnifiedVertex> corners;
    std::vector<KeptFace> kept;
    for (int32_t f = 0; f < source.FaceCount(); ++f) {
        int32_t kind = 0, part = 0, n = 0, nt = 0, nn = 0;
        source.GetFace(f, kind, part, n, vertexIndices.data(), nt, texIndices.data(), nn,
                       normalIndices.data());
        if (kind != kMeshPolygon || n < 3) continue;
        // A list whose length differs from the corner count is treated as absent, and its indices
        // become -1 in the keys.
        const bool hasTex = nt == n, hasNormals = nn == n;
        // A corner naming an item the source does not have would be read out of range.
        bool valid = true;
        for (int32_t c = 0; c < n && valid; ++c) {
            valid =
                vertexIndices[size_t(c)] >= 0 && vertexIndices[size_t(c)] < vertexCount &&
                (!hasTex || (texIndices[size_t(c)] >= 0 && texIndices[size_t(c)] < texCount)) &&
                (!hasNormals || (normalIndices[size_t(c)] >= 0 && normalIndices[size_t(c)] < normalCount));
        }
        if (!valid) continue;
        // The start is the face's first position in corners, and so also in the index map built
        // from them.
        kept.push_back(KeptFace{int32_t(corners.size()), n, part});
        for (int32_t c = 0; c < n; ++c) {
            corners.emplace_back(vertexIndices[size_t(c)], hasTex ? texIndices[size_t(c)] : -1,
                                 hasNormals ? normalIndices[size_t(c)] : -1);
        }
    }

    PointerArray keys(corners.empty() ? 10 : int32_t(corners.size()), 10);
    // Addresses are taken only once corners is complete, as a growing vector would move its
    // elements and leave them dangling.
    for (UnifiedVertex& corner : corners) keys.Append(&corner);
    UniqueSet set;
    set.Build(keys);

    for (void* item : set.Items()) {
        const auto& key = *static_cast<const UnifiedVertex*>(item);
        target.AddVertex(source.Vertex(key.vertex));
        // Absent items get a zero entry so that the three lists grow in step and one index fits
        // them all.
        target.AddTexCoord(key.texCoord >= 0 ? source.TexCoord(key.texCoord) : Point3{});
        target.AddNormal(key.normal >= 0 ? source.Normal(key.normal) : Point3{});
    }
    std::vector<int32_t> mapped;
    for (const KeptFace& face : kept) {
        mapped.resize(size_t(face.count));
        // These indices count from 0 within the set, so they name the points added above only when
        // the target's lists started empty.
        for (int32_t c = 0; c < face.count; ++c) mapped[size_t(c)] = set.IndexMap()[face.start + c];
        target.AddFace(kMeshPolygon, face.part, face.count, mapped.data(), face.count, mapped.data(),
                       face.count, mapped.data(), -1);
    }
    return 0;
}
