/*
 * Parses line-based mesh text into a GeometryInterface, and turns such a file into flat 2D
 * outlines. ReadMeshText works in one pass: coordinate lines go straight into the mesh, while
 * element lines collect corner indices in a FaceBuilder and end in AddFace, so an element can only
 * use items from earlier lines. ReadMeshFilePolygons runs the same reader on a temporary ObjDB and
 * copies the faces out without their z.
 */
#include "io/MeshText.h"

#include "io/internal/TextLines.h"

#include "mesh/FaceBuilder.h"
#include "mesh/ObjDB.h"
#include "geometry2d/MeshFileOutlines.h"
#include "mesh/GeometryInterface.h"
#include "foundation/AFile.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

using namespace io::detail;

// A missing token counts as 0, so "v 1 2" gives the point (1, 2, 0).
static double TokenValue(const std::vector<char*>& tokens, size_t i) {
    return i < tokens.size() ? ParseDouble(tokens[i]) : 0.0;
}

int ReadMeshText(GeometryInterface& mesh, const char* path) {
    // Taken before anything is added, because file numbers become mesh indices from here: in a
    // mesh that already holds 10 vertices, file vertex 3 becomes 10 + 3 - 1 = 12.
    const int32_t bases[3] = {mesh.VertexCount(), mesh.TexCoordCount(), mesh.NormalCount()};
    AFile file(path);
    if (file.OpenRead() != 0) return -1;
    int32_t added[3] = {0, 0, 0};
    FaceBuilder builder(&mesh, kMeshPolygon);
    std::vector<char> line(kMaxTextLine + 1);
    std::vector<char*> tokens;
    while (file.ReadLine(line.data(), kMaxTextLine) > 0) {
        SplitWords(line.data(), tokens);
        if (tokens.empty()) continue;
        const std::string_view key = tokens[0];
        const Point3 value{TokenValue(tokens, 1), TokenValue(tokens, 2), TokenValue(tokens, 3)};
        if (key == "v") {
            if (mesh.AddVertex(value) >= 0) ++added[0];
            continue;
        }
        if (key == "vt") {
            if (mesh.AddTexCoord(value) >= 0) ++added[1];
            continue;
        }
        if (key == "vn") {
            const double length = std::sqrt(value.x * value.x + value.y * value.y + value.z * value.z);
            // A zero-length normal is stored as it stands, which avoids dividing by zero.
            const Point3 unit = length > 0 ? Point3{value.x / length, value.y / length, value.z / length} : value;
            if (mesh.AddNormal(unit) >= 0) ++added[2];
            continue;
        }
        int32_t kind = -1;
        if (key == "f") kind = kMeshPolygon;
        else if (key == "l") kind = kMeshLine;
        else if (key == "p") kind = kMeshPoint;
        if (kind < 0) continue;
        builder.SetKind(kind);
        builder.Reset();
        // Every corner must name an item of this file: the meshes behind the outline text
        // trust their indices. A corner that does not is dropped whole, so the element's
        // lists keep one entry per corner.
        bool allTex = true;
        bool allNormals = true;
        for (size_t i = 1; i < tokens.size(); ++i) {
            char* fields[3] = {tokens[i], nullptr, nullptr};
            int count = 1;
            // Splits the token in place at its first two slashes: "3//5" leaves "3", an empty text
            // and "5", and the empty second field means no texture index.
            for (char* p = tokens[i]; *p != '\0' && count < 3; ++p) {
                if (*p == '/') {
                    *p = '\0';
                    fields[count++] = p + 1;
                }
            }
            const int64_t v = int64_t(ParseInt(fields[0])) - 1;
            if (v < 0 || v >= added[0]) continue;
            const bool hasTex = count >= 2 && fields[1][0] != '\0';
            const int64_t t = hasTex ? int64_t(ParseInt(fields[1])) - 1 : -1;
            const bool hasNormal = count >= 3;
            const int64_t n = hasNormal ? int64_t(ParseInt(fields[2])) - 1 : -1;
            builder.AddVertexIndex(int32_t(bases[0] + v));
            if (hasTex && t >= 0 && t < added[1]) builder.AddTexCoordIndex(int32_t(bases[1] + t));
            else allTex = false;
            if (hasNormal && n >= 0 && n < added[2]) builder.AddNormalIndex(int32_t(bases[2] + n));
            else allNormals = false;
        }
        const int32_t corners = builder.VertexIndices().Count();
        if (corners == 0) continue;
        const IntArray& texList = builder.TexCoordIndices();
        const IntArray& normalList = builder.NormalIndices();
        // One corner without a valid texture or normal index leaves that list shorter than
        // corners, so the whole list is withheld and the face is added without it.
        mesh.AddFace(kind, -1, corners, builder.VertexIndices().Data(), allTex ? corners : 0,
                     allTex ? texList.Data() : nullptr, allNormals ? corners : 0,
                     allNormals ? normalList.Data() : nullptr, -1);
    }
    (void)file.Close();  // read only: nothing to lose
    return 0;
}

// Appends one polygon per face to out, line and point elements included; out stays untouched when
// the file cannot be opened.
int geometry2d::ReadMeshFilePolygons(const char* path, std::vector<std::vector<Point2>>& out) {
    ObjDB mesh;
    if (ReadMeshText(mesh, path) < 0) return -1;
    for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
        const ObjDBFace* face = mesh.FaceAt(f);
        if (face == nullptr) continue;
        std::vector<Point2>& polygon = out.emplace_back();
        for (int32_t j = 0; j < face->count; ++j) {
            const Point3 p = mesh.Vertex(face->vertexList[j]);
            polygon.push_back(Point2{p.x, p.y});
        }
    }
    return 0;
}
