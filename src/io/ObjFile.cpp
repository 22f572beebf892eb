/*
 * Writes scene objects as OBJ text and reads OBJ text back into new objects. On export, write_obj
 * visits each mesh through ForEachExportMesh; WriteObjMesh puts out its coordinates, then its
 * faces by section, and moves on the running bases that keep indices unique across the file. On
 * import, read_obj gathers the whole file into the one mesh of an ObjReader, with the group index
 * as each face's part number. Only after the last line is that mesh split, one object per group,
 * so groups may share vertices and be reopened later in the file.
 */
#include "io/ObjFile.h"

#include "io/internal/MeshFrame.h"
#include "io/internal/TextLines.h"

#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/SceneX.h"
#include "mesh/FaceBuilder.h"
#include "mesh/PackedObjDB.h"
#include "mesh/Quadrangulate.h"
#include "foundation/Diagnostics.h"
#include "foundation/AFile.h"
#include "foundation/BusyCursor.h"
#include "foundation/Matrix4.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace io::detail;

// ---- Writing ---------------------------------------------------------------------------

namespace {

/// One output line at a time, handed to the file as it is complete.
class LineWriter {
public:
    // Keeps a reference and a bare pointer, so the file and the lineEnd text must both outlive the
    // writer.
    LineWriter(AFile& file, const char* lineEnd) : file(file), lineEnd(lineEnd) {}

    void Append(const char* text) { line += text; }
    void AppendFormat(const char* format, double a, double b, double c) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, format, a, b, c);
        line += buffer;
    }
    // The format must hold exactly one %lld. The longest one used here has 20 fixed characters,
    // and with at most 20 for the number it fits the buffer.
    void AppendInt(const char* format, int64_t value) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, format, static_cast<long long>(value));
        line += buffer;
    }
    // Nothing reaches the file before this call; text appended without a following End would be
    // lost when the writer goes away.
    void End() {
        line += lineEnd;
        file.Write(line.data(), int(line.size()));
        line.clear();
    }
    void Line(const char* text) {
        Append(text);
        End();
    }

private:
    AFile& file;
    const char* lineEnd;
    std::string line;
};

}  // namespace

// Returns the inverse transpose of the matrix without its translation, which keeps normals
// perpendicular to their surfaces under uneven scaling: a scale of (2, 1, 1) becomes (0.5, 1, 1).
// The result does not keep lengths, so the caller must normalise. A matrix that cannot be
// inverted, such as one with a zero scale, yields the identity and leaves normals unturned.
static Matrix4 NormalMatrix(const Matrix4& world) {
    Matrix4 linear = world;
    for (int i = 0; i < 3; ++i) {
        linear.m[3][i] = 0.0;
        linear.m[i][3] = 0.0;
    }
    linear.m[3][3] = 1.0;
    Matrix4 result;
    if (linear.Invert() != 0) {
        result.SetIdentity();
        return result;
    }
    TransposeMatrix4(result, linear);
    return result;
}

// Writes one mesh. On entry, bases holds the file numbers that this mesh's first vertex, texture
// vertex and normal will get; on return it holds those for the next mesh. With bake, positions and
// normals are written in world space, otherwise as the mesh stores them.
static void WriteObjMesh(LineWriter& out, const ExportMesh& item, bool bake, int64_t bases[3], BusyCursor& cursor,
                         int32_t& faceCounter) {
    const PackedObjDB& mesh = *item.mesh;
    Object& object = *item.object;
    out.Line(("# Object '" + std::string(object.GetName()) + "'").c_str());
    out.Line("#");
    const int32_t counts[3] = {mesh.VertexCount(), mesh.TexCoordCount(), mesh.NormalCount()};
    out.AppendInt("# %lld vertices.", counts[0]);
    out.End();
    out.AppendInt("# %lld texture vertices.", counts[1]);
    out.End();
    out.AppendInt("# %lld normals.", counts[2]);
    out.End();
    out.AppendInt("# %lld polygons.", mesh.FaceCount());
    out.End();
    out.Line("#");

    const Matrix4& world = object.GetWorldMatrix();
    for (int32_t i = 0; i < counts[0]; ++i) {
        Point3 p = mesh.Vertex(i);
        // The source is fetched again from the mesh because p is the output and is overwritten.
        if (bake) TransformPoint3(p, world, mesh.Vertex(i));
        out.AppendFormat("v %lf %lf %lf", p.x, p.y, p.z);
        out.End();
    }
    for (int32_t i = 0; i < counts[1]; ++i) {
        const Point3 t = mesh.TexCoord(i);
        out.AppendFormat("vt %lf %lf %lf", t.x, t.y, 0.0);
        out.End();
    }
    const Matrix4 normalMatrix = NormalMatrix(world);
    for (int32_t i = 0; i < counts[2]; ++i) {
        Point3 n = mesh.Normal(i);
        if (bake) {
            TransformPoint3(n, normalMatrix, mesh.Normal(i));
            const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (length > 0) n = {n.x / length, n.y / length, n.z / length};
        }
        out.AppendFormat("vn %lf %lf %lf", n.x, n.y, n.z);
        out.End();
    }

    const PartCensus census = TakeCensus(mesh, cursor, faceCounter);
    const SectionPlan plan = PlanSections(census, mesh);
    if (plan.empty) {
        ReportDiagnostic("write_obj: no geometry to export!\n");
    } else {
        // Writes one "g" group with the faces whose part belongs to the slot; a negative slot
        // takes all faces. Faces without corners are skipped, as they would give a keyword with no
        // numbers.
        auto writeSection = [&](const std::string& rawName, int32_t slot) {
            std::string name = rawName;
            // A space would end the name early in a reader that splits at blanks: read_obj would
            // take only "left" from "left door".
            for (char& c : name) {
                if (c == ' ') c = '_';
            }
            out.Line("#");
            out.Line(("g " + name).c_str());
            out.Line("#");
            for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
                const FaceView face = PackedFaceView(mesh, f);
                if (face.count == 0) continue;
                if (slot >= 0 && !PartInSection(plan, slot, face.part)) continue;
                out.Append(face.kind == kMeshLine ? "l" : (face.kind == kMeshPoint ? "p" : "f"));
                for (int32_t j = 0; j < face.count; ++j) {
                    const int32_t c = face.corners[j];
                    // One corner index serves all three lists, but each has its own base. If
                    // earlier meshes held 8 vertices and no normals, corner 0 of a mesh without
                    // texture vertices is written as "9//1"; the double slash marks the empty
                    // texture field.
                    out.AppendInt(" %lld", c + bases[0]);
                    if (counts[1] > 0) out.AppendInt("/%lld", c + bases[1]);
                    if (counts[2] > 0) {
                        if (counts[1] == 0) out.Append("/");
                        out.AppendInt("/%lld", c + bases[2]);
                    }
                }
                out.End();
            }
        };
        if (plan.unassignedOnly) {
            writeSection(UnassignedSectionName(item, true), -1);
        } else {
            for (int32_t slot : plan.slots) writeSection(SlotSectionName(item, slot, "-Section "), slot);
        }
    }
    // Must come after the faces, which still need the old bases, and must also run for a mesh with
    // an empty plan, since its coordinate lines are already in the file and count for later
    // numbers.
    for (int k = 0; k < 3; ++k) bases[k] += counts[k];
}

int write_obj(const char* path, PointerArray objects, int quality, bool bake, const char* lineEnd) {
    AFile file(path);
    if (file.OpenWrite("TEXT") != 0) {
        ReportDiagnostic("Cannot open '%s'.\n", path);
        return -1;
    }
    BusyCursor cursor;
    LineWriter out(file, lineEnd != nullptr ? lineEnd : "\r\n");
    out.Line("#");
    out.Line("# *** Tolbrane Dravonel generated OBJ file ***");
    out.Line("#");
    // OBJ numbering starts at 1 and runs on through the whole file, not per object.
    int64_t bases[3] = {1, 1, 1};
    int32_t faceCounter = 0;
    ForEachExportMesh(objects, quality,
                      [&](const ExportMesh& item) { WriteObjMesh(out, item, bake, bases, cursor, faceCounter); });
    return file.Close() == 0 ? 0 : -1;
}

// ---- Reading ---------------------------------------------------------------------------

namespace {

/// The state of one OBJ read: the shared mesh, the groups and the element being built.
struct ObjReader {
    PackedObjDB mesh;
    std::vector<std::string> groups;
    // Faces read before any "g" line carry part 0, which is also the index of the first group
    // named later.
    int32_t currentGroup = 0;
    FaceBuilder builder{&mesh, kMeshPolygon};
    bool inElement = false;

    // Returns the index of the name, adding it if new, so a group that is reopened continues under
    // its old part number.
    int32_t GroupIndex(const std::string& name) {
        for (size_t i = 0; i < groups.size(); ++i) {
            if (groups[i] == name) return int32_t(i);
        }
        groups.push_back(name);
        return int32_t(groups.size() - 1);
    }

    // OBJ numbers count from 1; negative ones count back from the last item read.
    static int64_t ResolveIndex(int64_t value, int64_t count) { return value > 0 ? value - 1 : count + value; }

    // Adds the indices of one "v/vt/vn" token to the builder and cuts the token apart in place.
    // Bad references are reported and left out, which may leave the lists uneven until Emit
    // compares them.
    void AddCorner(char* token) {
        char* fields[3] = {token, nullptr, nullptr};
        int fieldCount = 1;
        for (char* p = token; *p != '\0' && fieldCount < 3; ++p) {
            if (*p == '/') {
                *p = '\0';
                fields[fieldCount++] = p + 1;
            }
        }
        const int64_t positions = mesh.SourceVertexCount();
        const int64_t texCoords = mesh.SourceTexCoordCount();
        const int64_t normals = mesh.SourceNormalCount();
        // Counts are those reached so far: with 8 vertices read, 5 gives index 4 and -1 gives 7,
        // while 0 gives 8 and -9 gives -1, both rejected below.
        const int64_t v = ResolveIndex(std::strtoll(fields[0], nullptr, 10), positions);
        if (v >= 0 && v < positions) {
            builder.AddVertexIndex(int32_t(v));
        } else {
            ReportDiagnostic("OBJ Import: vertex reference %lld out of range !\n", static_cast<long long>(v));
        }
        if (fieldCount >= 2 && fields[1][0] != '\0') {
            const int64_t t = ResolveIndex(std::strtoll(fields[1], nullptr, 10), texCoords);
            // With no texture vertices and 8 normals, "5/5" gives t = 4, which fails this test but
            // passes the next and is stored as a normal.
            if (t >= 0 && t < texCoords) {
                builder.AddTexCoordIndex(int32_t(t));
            } else if (t >= texCoords && t < normals) {
                // Files that pair vertex and normal with one slash still get their normals.
                builder.AddNormalIndex(int32_t(t));
            } else {
                ReportDiagnostic("OBJ Import: texture vertex reference %lld out of range !\n", static_cast<long long>(t));
            }
        }
        if (fieldCount >= 3) {
            const int64_t n = ResolveIndex(std::strtoll(fields[2], nullptr, 10), normals);
            if (n >= 0 && n < normals) {
                builder.AddNormalIndex(int32_t(n));
            } else {
                ReportDiagnostic("OBJ Import: normal reference %lld out of range !\n", static_cast<long long>(n));
            }
        }
    }

    // Closes the current element. AddFace takes pointers into the builder's lists, so the Reset
    // has to follow it; the state is cleared even when no corner survived and no face is added.
    void Emit() {
        // A corner that lost its vertex index would shift every later one: the element's
        // lists must agree in length, so lists of another length are dropped.
        const int32_t n = builder.VertexIndices().Count();
        if (n > 0) {
            const IntArray& t = builder.TexCoordIndices();
            const IntArray& nn = builder.NormalIndices();
            mesh.AddFace(builder.Kind(), builder.Part(), n, builder.VertexIndices().Data(), t.Count() == n ? n : 0,
                         t.Count() == n ? t.Data() : nullptr, nn.Count() == n ? n : 0,
                         nn.Count() == n ? nn.Data() : nullptr, -1);
        }
        builder.Reset();
        inElement = false;
    }
};

}  // namespace

static double TokenDouble(const std::vector<char*>& tokens, size_t i) {
    return i < tokens.size() ? ParseDouble(tokens[i]) : 0.0;
}

static Point3 Normalised(const Point3& p) {
    const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return length > 0 ? Point3{p.x / length, p.y / length, p.z / length} : p;
}

// Returns -1 only when the file cannot be opened. Unknown keywords are skipped and bad references
// dropped, neither of which stops the import.
int read_obj(const char* path, SceneMember& parent, PointerArray& created) {
    AFile file(path);
    if (file.OpenRead() != 0) return -1;
    BusyCursor cursor;
    ObjReader reader;
    std::vector<char> line(kMaxTextLine + 1);
    std::vector<char*> tokens;
    int64_t lineCount = 0;
    while (file.ReadLine(line.data(), kMaxTextLine) > 0) {
        if (++lineCount % 2000 == 0) cursor.Step(1);
        SplitWords(line.data(), tokens);
        if (tokens.empty()) continue;
        size_t first = 0;
        // Inside a continued element the line has no keyword, so its tokens are all corners,
        // starting with the first.
        if (!reader.inElement) {
            const std::string_view key = tokens[0];
            if (key == "v") {
                reader.mesh.AddVertex({TokenDouble(tokens, 1), TokenDouble(tokens, 2), TokenDouble(tokens, 3)});
                continue;
            }
            if (key == "vt") {
                reader.mesh.AddTexCoord({TokenDouble(tokens, 1), TokenDouble(tokens, 2),
                                         tokens.size() >= 4 ? TokenDouble(tokens, 3) : 0.0});
                continue;
            }
            if (key == "vn") {
                reader.mesh.AddNormal(
                    Normalised({TokenDouble(tokens, 1), TokenDouble(tokens, 2), TokenDouble(tokens, 3)}));
                continue;
            }
            if (key == "g") {
                if (tokens.size() >= 2) {
                    std::string name = tokens[1];
                    // Without this cut, "door" from a line ending in CR LF and "door" from one
                    // ending in LF could become two groups.
                    if (const size_t cr = name.find('\r'); cr != std::string::npos) name.resize(cr);
                    reader.currentGroup = reader.GroupIndex(name);
                }
                continue;
            }
            int32_t kind = -1;
            if (key == "f" || key == "fo") kind = kMeshPolygon;
            else if (key == "l") kind = kMeshLine;
            else if (key == "p") kind = kMeshPoint;
            if (kind < 0) continue;
            reader.builder.SetKind(kind);
            reader.builder.Reset();
            reader.builder.SetPart(reader.currentGroup);
            reader.inElement = true;
            first = 1;
        }
        bool continues = false;
        for (size_t i = first; i < tokens.size(); ++i) {
            char* token = tokens[i];
            if (token[0] == '\r') continue;
            const bool last = i + 1 == tokens.size();
            // A lone backslash is no corner; it only keeps the element open for the next line.
            if (last && token[0] == '\\') {
                continues = true;
                break;
            }
            // A backslash glued to the last corner, as in "7\", also continues the element; number
            // parsing stops before it, so the corner still reads as 7.
            if (last && token[std::strlen(token) - 1] == '\\') continues = true;
            reader.AddCorner(token);
        }
        if (!continues) reader.Emit();
    }
    // A file that ends right after a continuation still gets its last element.
    if (reader.inElement) reader.Emit();
    (void)file.Close();  // read only: nothing to lose

    PackedObjDB& mesh = reader.mesh;
    // A file with vertices but no elements never reaches AddFace, so its vertices are packed in a
    // step of their own.
    if (mesh.VertexCount() == 0) mesh.PackLooseVertices();
    // Must be read before BuildNormals runs, so that built normals are not taken for the file's
    // own.
    const bool fileNormals = mesh.SourceNormalCount() > 0;
    if (!fileNormals) {
        BuildNormals(mesh, DefaultHardShadingAngle());
        mesh.flags |= PackedObjDB::kHasNormals;
    }
    // Without a named group all faces have part 0, and this entry gives that part its object.
    if (reader.groups.empty()) reader.groups.push_back("OBJ default");
    const bool hadTexCoords = mesh.SourceTexCoordCount() > 0;
    for (size_t g = 0; g < reader.groups.size(); ++g) {
        const std::string name = CutName(reader.groups[g].c_str(), 1024);
        ObjectP* object = CreateImportObject(parent, name.c_str(), name.c_str(), path, created);
        PackedObjDB* target = ImportMesh(object, created);
        if (target == nullptr) continue;
        // The position in groups is the part number set while reading, so the list must not be
        // reordered before this loop.
        ExtractMeshPart(mesh, *target, int32_t(g));
        // The normals built above for a file without normals are welded with the default
        // angle, and later rebuilds must weld with it too: only a file's own normals are kept.
        if (FinishImportObject(object, created, fileNormals ? -1.0 : DefaultHardShadingAngle(),
                               PivotRule::BoundsCentre, hadTexCoords, true) &&
            !fileNormals)
            object->SetHardShadingAngle(DefaultHardShadingAngle(), false);
    }
    ReportDiagnostic("OBJ import done.\n");
    return 0;
}
