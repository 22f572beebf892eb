/*
 * Copies a mesh's points across, then takes its faces one at a time: the corner indices are
 * checked, the corners are projected into the face's plane, and the flat outline decides the
 * route. A strictly convex outline passes through with its index lists unchanged, while the others
 * go through a PolyShape2 and come back as pieces. A rejected face never stops the loop, and only
 * malformed input changes the return value.
 */
#include "mesh/FaceTriangulation.h"

#include "geometry2d/PolyShape2.h"
#include "mesh/GeometryInterface.h"
#include "mesh/internal/FaceTriangulationSupport.h"

#include <vector>

int TriangulateMeshFaces(const GeometryInterface& source, GeometryInterface& target) {
    const int32_t vertexCount = source.VertexCount();
    // Faces are later added with their source indices and no offset, so target must hold no points
    // beforehand for those indices to name the right ones.
    for (int32_t i = 0; i < vertexCount; ++i) target.AddVertex(source.Vertex(i));
    for (int32_t i = 0, n = source.TexCoordCount(); i < n; ++i) target.AddTexCoord(source.TexCoord(i));
    for (int32_t i = 0, n = source.NormalCount(); i < n; ++i) target.AddNormal(source.Normal(i));

    // GetFace never hands out more than kMaxFaceCorners indices per list.
    std::vector<int32_t> vertexIndices(kMaxFaceCorners);
    std::vector<int32_t> texIndices(kMaxFaceCorners);
    std::vector<int32_t> normalIndices(kMaxFaceCorners);
    std::vector<int32_t> pieceVertices;
    std::vector<int32_t> pieceTex;
    std::vector<int32_t> pieceNormals;
    Point3Array positions;
    Point2Array points;
    mesh::detail::PlaneFrame frame;
    PolyShape2 shape;
    int result = 0;

    for (int32_t f = 0, faceCount = source.FaceCount(); f < faceCount; ++f) {
        int32_t kind = 0;
        int32_t part = 0;
        int32_t n = 0;
        int32_t nt = 0;
        int32_t nn = 0;
        source.GetFace(f, kind, part, n, vertexIndices.data(), nt, texIndices.data(), nn,
                       normalIndices.data());
        // A mesh that reports more than it may copy is read as far as the buffers go.
        if (n > kMaxFaceCorners || nt > kMaxFaceCorners || nn > kMaxFaceCorners || n < 0 || nt < 0 ||
            nn < 0) {
            // The face is skipped whole, and the -1 stays set whatever the later faces give.
            result = -1;
            continue;
        }
        // Too few corners is not an error: the face is dropped and result stays as it was.
        if (n < 3) continue;

        bool valid = true;
        positions.Resize(0);
        for (int32_t k = 0; k < n && valid; ++k) {
            const int32_t index = vertexIndices[size_t(k)];
            // The range test must come before the read, because Vertex may answer (0, 0, 0) for a
            // bad index, which would pass the finite test.
            valid = index >= 0 && index < vertexCount;
            if (valid) {
                positions.Append(source.Vertex(index));
                valid = mesh::detail::IsFinitePoint(positions.Last());
            }
        }
        if (!valid) {
            result = -1;
            continue;
        }
        if (!mesh::detail::MakePlaneFrame(positions, frame)) continue;
        points.Resize(0);
        for (const Point3& p : positions) points.Append(frame.Project(p));

        if (mesh::detail::IsStrictlyConvex(points)) {
            target.AddFace(kMeshPolygon, part, n, vertexIndices.data(), nt, texIndices.data(), nn,
                           normalIndices.data(), -1);
            continue;
        }

        // Pieces take a corner's texture coordinate and normal with its position, so only
        // lists with one entry per corner can follow them.
        const bool hasTex = nt >= n;
        const bool hasNormals = nn >= n;
        // The shape is reused from face to face, so the previous outline has to go before this one
        // is added.
        shape.ClearLists();
        shape.AddLoop(points);
        mesh::detail::ReadPieces(shape, n, [&](const IntArray& piece) {
            pieceVertices.clear();
            pieceTex.clear();
            pieceNormals.clear();
            for (const int32_t k : piece) {
                // A piece lists corner positions within the face, not mesh indices. With
                // vertexIndices {7, 3, 9, 4}, a piece {0, 2, 3} becomes {7, 9, 4}.
                pieceVertices.push_back(vertexIndices[size_t(k)]);
                if (hasTex) pieceTex.push_back(texIndices[size_t(k)]);
                if (hasNormals) pieceNormals.push_back(normalIndices[size_t(k)]);
            }
            const int32_t count = int32_t(pieceVertices.size());
            target.AddFace(kMeshPolygon, part, count, pieceVertices.data(), hasTex ? count : 0,
                           pieceTex.data(), hasNormals ? count : 0, pieceNormals.data(), -1);
        });
    }
    return result;
}
