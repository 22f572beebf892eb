/*
 * Rebuilds a mesh from one geometry interface in another, either cutting its faces into fans or
 * pulling out a single part. Both functions add points before the faces that use them. The fan
 * cutter passes the source's indices on as they are, so they fit only a target that started empty.
 * The part extractor renumbers through the indices the target returns, so it can also append.
 */
#include "mesh/Quadrangulate.h"

#include "mesh/GeometryInterface.h"
#include "foundation/Diagnostics.h"

#include <cstdio>
#include <vector>

int Quadrangulate(const GeometryInterface& source, GeometryInterface& target, int32_t sides) {
    ReportDiagnostic("quadrangulating to %d sides.\n", sides);
    for (int32_t i = 0; i < source.VertexCount(); ++i) target.AddVertex(source.Vertex(i));
    for (int32_t i = 0; i < source.TexCoordCount(); ++i) target.AddTexCoord(source.TexCoord(i));
    for (int32_t i = 0; i < source.NormalCount(); ++i) target.AddNormal(source.Normal(i));
    // Below three no piece can be a face: the target keeps the copied points and gets no faces. It
    // also keeps the fan step, sides - 2, at 1 or more.
    if (sides < 3) return 0;

    // GetFace hands out at most kMaxFaceCorners indices per list, and a piece never has
    // more corners than its face, so these buffers hold any face and any piece.
    std::vector<int32_t> vertexIndices(kMaxFaceCorners), texIndices(kMaxFaceCorners),
        normalIndices(kMaxFaceCorners);
    std::vector<int32_t> pieceVertices(kMaxFaceCorners), pieceTex(kMaxFaceCorners),
        pieceNormals(kMaxFaceCorners);
    for (int32_t f = 0; f < source.FaceCount(); ++f) {
        int32_t kind = 0, part = 0, n = 0, nt = 0, nn = 0;
        source.GetFace(f, kind, part, n, vertexIndices.data(), nt, texIndices.data(), nn,
                       normalIndices.data());
        // A list can be carried only when it has one entry per corner. Otherwise take still copies
        // leftover buffer entries, but the piece is added with a count of 0 for that list.
        const bool carryTex = nt == n, carryNormals = nn == n;
        // Neighbouring pieces share corner 0 and the last corner taken, hence the step of sides -
        // 2. With 7 corners and sides 4 the pieces are 0 1 2 3, 0 3 4 5 and 0 5 6; at s = 6 only
        // corner 0 is left and the loop ends.
        for (int32_t s = 0;; s += sides - 2) {
            int32_t count = 0;
            const auto take = [&](int32_t corner) {
                pieceVertices[size_t(count)] = vertexIndices[size_t(corner)];
                pieceTex[size_t(count)] = texIndices[size_t(corner)];
                pieceNormals[size_t(count)] = normalIndices[size_t(corner)];
                ++count;
            };
            if (n > 0) take(0);
            for (int32_t corner = s + 1; count < sides && corner < n; ++corner) take(corner);
            // Also the way out for source faces of fewer than three corners, which therefore leave
            // no face in the target.
            if (count < 3) break;
            target.AddFace(kind, part, count, pieceVertices.data(), carryTex ? count : 0, pieceTex.data(),
                           carryNormals ? count : 0, pieceNormals.data(), -1);
        }
    }
    return 0;
}

int ExtractMeshPart(const GeometryInterface& source, GeometryInterface& target, int32_t part) {
    const int32_t counts[3] = {source.VertexCount(), source.TexCoordCount(), source.NormalCount()};
    std::vector<int32_t> maps[3];
    // From source index to target index, one map per list; -1 marks an item not copied yet.
    for (int k = 0; k < 3; ++k) maps[k].assign(size_t(counts[k] > 0 ? counts[k] : 0), -1);

    std::vector<int32_t> lists[3];
    for (std::vector<int32_t>& list : lists) list.resize(kMaxFaceCorners);
    // Faces of the part whose indices all name items of the source; the rest are skipped.
    std::vector<int32_t> selected;
    for (int32_t f = 0; f < source.FaceCount(); ++f) {
        int32_t kind = 0, facePart = 0, n[3] = {0, 0, 0};
        source.GetFace(f, kind, facePart, n[0], lists[0].data(), n[1], lists[1].data(), n[2],
                       lists[2].data());
        if (facePart != part) continue;
        bool valid = true;
        for (int k = 0; k < 3 && valid; ++k) {
            for (int32_t c = 0; c < n[k] && valid; ++c)
                valid = lists[k][size_t(c)] >= 0 && lists[k][size_t(c)] < counts[k];
        }
        if (!valid) continue;
        selected.push_back(f);
        // Copying waits until the whole face has passed the check, so a skipped face leaves no
        // unused points behind.
        for (int k = 0; k < 3; ++k) {
            for (int32_t c = 0; c < n[k]; ++c) {
                int32_t& entry = maps[k][size_t(lists[k][size_t(c)])];
                // Shared items stay shared: for vertices 7, 3, 7 the third corner finds the first
                // one's entry and adds nothing.
                if (entry != -1) continue;
                const int32_t index = lists[k][size_t(c)];
                if (k == 0) entry = target.AddVertex(source.Vertex(index));
                if (k == 1) entry = target.AddTexCoord(source.TexCoord(index));
                if (k == 2) entry = target.AddNormal(source.Normal(index));
            }
        }
    }
    // The selected faces are read again, now with their extra value. Their indices passed the
    // range check above, so each has a filled map entry.
    for (int32_t f : selected) {
        int32_t kind = 0, facePart = 0, extra = -1, n[3] = {0, 0, 0};
        source.GetFace(f, kind, facePart, n[0], lists[0].data(), n[1], lists[1].data(), n[2], lists[2].data(),
                       &extra);
        for (int k = 0; k < 3; ++k) {
            for (int32_t c = 0; c < n[k]; ++c) lists[k][size_t(c)] = maps[k][size_t(lists[k][size_t(c)])];
        }
        target.AddFace(kind, 0, n[0], lists[0].data(), n[1], lists[1].data(), n[2], lists[2].data(), extra);
    }
    return 0;
}
