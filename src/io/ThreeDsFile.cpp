/*
 * Converts between scene objects and the chunked binary 3DS mesh format. Writing triangulates the
 * meshes first, checks them against the 16-bit limits, then builds the file in memory, materials
 * ahead of meshes, and stores it in one go. Reading walks the nested chunks of the loaded bytes
 * and collects mesh groups and material rows in a ThreeDsReader; scene materials are made during
 * that walk, objects after it. A face's part number links the two steps: it holds the row of the
 * face's material, and each row used in a group becomes an object of its own.
 */
#include "io/ThreeDsFile.h"

#include "io/internal/Bytes.h"
#include "io/internal/MeshFrame.h"
#include "io/internal/MeshGroups.h"

#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"
#include "mesh/Quadrangulate.h"
#include "foundation/Diagnostics.h"
#include "foundation/AttentionMessage.h"
#include "foundation/BusyCursor.h"
#include "foundation/Matrix4.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace io::detail;

namespace io::detail {

// Rows are numbered in the order they are added, and a name added twice takes two rows. False
// means the table is full and the name got no row.
bool NameRows::Add(const std::string& name) {
    if (rows.size() >= kMaxRows) return false;
    rows.push_back(CutName(name.c_str(), kRowSize));
    return true;
}

// The name is cut the same way as in Add; otherwise a name longer than a row would not match its
// own entry. With duplicates the first row wins, and -1 means no match.
int32_t NameRows::Find(const std::string& name) const {
    const std::string cut = CutName(name.c_str(), kRowSize);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == cut) return int32_t(i);
    }
    return -1;
}

}  // namespace io::detail

namespace {

// A chunk starts with six bytes, both values little-endian: the 16-bit id and a 32-bit length. The
// length counts those six bytes, the chunk's own data and the chunks nested in it, so a reader can
// step over an id it does not know.
constexpr uint16_t kMain = 0x4D4D;
constexpr uint16_t kMeshData = 0x3D3D;
constexpr uint16_t kKeyframes = 0xB000;
constexpr uint16_t kMaterial = 0xAFFF;
constexpr uint16_t kMaterialName = 0xA000;
constexpr uint16_t kDiffuse = 0xA020;
constexpr uint16_t kSpecular = 0xA030;
constexpr uint16_t kShininess = 0xA040;
constexpr uint16_t kTransparency = 0xA050;
constexpr uint16_t kColorFloat = 0x0010;
constexpr uint16_t kColorBytes = 0x0011;
constexpr uint16_t kColorFloatGamma = 0x0013;
constexpr uint16_t kPercentInt = 0x0030;
constexpr uint16_t kPercentFloat = 0x0031;
constexpr uint16_t kMaterialLibrary = 0x3DAA;
constexpr uint16_t kMaterialBlock = 0x3DFF;
constexpr uint16_t kNamedObject = 0x4000;
constexpr uint16_t kTriangleMesh = 0x4100;
constexpr uint16_t kVertexList = 0x4110;
constexpr uint16_t kTexCoords = 0x4140;
constexpr uint16_t kFaceList = 0x4120;
constexpr uint16_t kFaceMaterial = 0x4130;
constexpr uint16_t kSmoothing = 0x4150;
constexpr uint16_t kLocalAxes = 0x4160;

// The format's counts and indices are 16-bit.
constexpr int32_t kMaxCount = 65535;

/// Appends chunks to the in-memory file; lengths are patched when a chunk is complete.
class ChunkWriter {
public:
    ByteSink out;

    // The length stays 0 until End gets the offset returned here. Nested chunks have to be ended
    // before the one around them, as the outer length must include them.
    size_t Begin(uint16_t id) {
        const size_t start = out.Size();
        out.U16LE(id);
        out.U32LE(0);
        return start;
    }
    // The length field lies two bytes after the start, behind the id. For a chunk begun at offset
    // 100 with two bytes of data the size is now 108, so 8 is stored at offset 102.
    void End(size_t start) { out.PatchU32LE(start + 2, uint32_t(out.Size() - start)); }
    void Name(const std::string& name) {
        out.Text(name.c_str());
        out.U8(0);
    }
};

/// One mesh the writer emits: its object, frame and the triangulated mesh.
struct TriangulatedMesh {
    ExportMesh item;
    std::unique_ptr<PackedObjDB> triangles;
};

}  // namespace

// Keeps the name within 10 characters. A still object's name longer than 8 is cut to 8. For an
// animation the room is reserved by the frame count, so the frames share one stem: with 12 frames
// the suffix may take 3 characters, the name is cut to 7, and frame index 4 ends in ".5".
static std::string ThreeDsObjectName(const ExportMesh& item) {
    std::string name = item.object->GetName();
    if (item.frame < 0) {
        if (name.size() + 2 > 10) name.resize(8);
        return name;
    }
    const size_t suffixLength = std::to_string(item.frameCount).size() + 1;
    if (name.size() + suffixLength > 10) name.resize(10 - suffixLength);
    return name + "." + std::to_string(item.frame + 1);
}

static void WriteMaterialChunk(ChunkWriter& w, const std::string& name, const MaterialValues& values) {
    const size_t material = w.Begin(kMaterial);
    const size_t nameChunk = w.Begin(kMaterialName);
    w.Name(name);
    w.End(nameChunk);
    auto colorChunk = [&](uint16_t id, int r, int g, int b) {
        const size_t outer = w.Begin(id);
        const size_t inner = w.Begin(kColorBytes);
        w.out.U8(uint32_t(r));
        w.out.U8(uint32_t(g));
        w.out.U8(uint32_t(b));
        w.End(inner);
        w.End(outer);
    };
    // The value is a fraction and is stored as a whole percentage, so 0.25 becomes 25. Both chunks
    // are needed: the outer id tells which property it is, the inner one how the number is stored.
    // ReadPercent undoes this.
    auto percentChunk = [&](uint16_t id, double value) {
        const size_t outer = w.Begin(id);
        const size_t inner = w.Begin(kPercentInt);
        w.out.U16LE(uint32_t(int(value * 100.0)));
        w.End(inner);
        w.End(outer);
    };
    // Clamping comes before the conversion because the result is stored in one byte. The fraction
    // is dropped, so 0.5 gives 127, and a NaN ends up as 0 because fmax returns its other
    // argument.
    auto channel = [](float c) { return int(std::fmin(std::fmax(c, 0.0f), 1.0f) * 255.0f); };
    colorChunk(kDiffuse, channel(values.red), channel(values.green), channel(values.blue));
    colorChunk(kSpecular, 255, 255, 255);
    percentChunk(kShininess, std::fmin(std::fmax(values.brightness, 0.0), 1.0));
    percentChunk(kTransparency, std::fmin(std::fmax(values.transparency, 0.0), 1.0));
    w.End(material);
}

// Relies on write_3ds having refused meshes whose vertex or face count does not fit, since both
// counts and the corner indices are narrowed to 16 bits here without a check.
static void WriteMeshChunk(ChunkWriter& w, const TriangulatedMesh& tm, bool bake) {
    const PackedObjDB& mesh = *tm.triangles;
    Object& object = *tm.item.object;
    const size_t named = w.Begin(kNamedObject);
    w.Name(ThreeDsObjectName(tm.item));
    const size_t triMesh = w.Begin(kTriangleMesh);

    const size_t vertexChunk = w.Begin(kVertexList);
    const int32_t vertexCount = mesh.VertexCount();
    w.out.U16LE(uint32_t(vertexCount));
    const Matrix4& world = object.GetWorldMatrix();
    for (int32_t i = 0; i < vertexCount; ++i) {
        Point3 p = mesh.Vertex(i);
        if (bake) TransformPoint3(p, world, mesh.Vertex(i));
        w.out.F32LE(float(p.x));
        // The format has z pointing up, the scene y, so the axes are swapped and one sign is
        // turned to keep the handedness: (1, 2, 3) is written as (1, -3, 2). ReadVertices applies
        // the inverse, and the two must be changed together.
        w.out.F32LE(float(-p.z));
        w.out.F32LE(float(p.y));
    }
    w.End(vertexChunk);

    if (mesh.TexCoordCount() > 0) {
        const size_t uvChunk = w.Begin(kTexCoords);
        w.out.U16LE(uint32_t(mesh.TexCoordCount()));
        for (int32_t i = 0; i < mesh.TexCoordCount(); ++i) {
            const Point3 t = mesh.TexCoord(i);
            w.out.F32LE(float(t.x));
            w.out.F32LE(float(t.y));
        }
        w.End(uvChunk);
    }

    const size_t faceChunk = w.Begin(kFaceList);
    const int32_t faceCount = mesh.FaceCount();
    w.out.U16LE(uint32_t(faceCount));
    std::vector<int32_t> parts(size_t(faceCount), -1);
    for (int32_t f = 0; f < faceCount; ++f) {
        const FaceView face = PackedFaceView(mesh, f);
        parts[size_t(f)] = face.part;
        // An element that is not a triangle still gets an entry, with three zero corners. Skipping
        // it would shift the numbers of later faces, and the material groups below name faces by
        // number.
        for (int k = 0; k < 3; ++k) w.out.U16LE(face.kind == kMeshPolygon && face.count == 3 ? uint32_t(face.corners[k]) : 0u);
        w.out.U16LE(0xFFFF);
    }
    for (int32_t k = 0; k < 6; ++k) {
        // The face numbers are gathered first because their count is written ahead of them, and a
        // slot without faces gets no group. Faces whose part lies outside 0 to 5 are not listed in
        // a group.
        std::vector<int32_t> members;
        for (int32_t f = 0; f < faceCount; ++f) {
            if (parts[size_t(f)] == k) members.push_back(f);
        }
        if (members.empty()) continue;
        const char* materialName = SlotMaterialName(object, k);
        const size_t group = w.Begin(kFaceMaterial);
        w.Name(materialName != nullptr ? materialName : "");
        w.out.U16LE(uint32_t(members.size()));
        for (int32_t f : members) w.out.U16LE(uint32_t(f));
        w.End(group);
    }
    // One 32-bit mask per face, without a count of its own: the number of entries follows from the
    // face list. The same bit is set for each face, which puts the whole mesh into one smoothing
    // group.
    const size_t smoothing = w.Begin(kSmoothing);
    for (int32_t f = 0; f < faceCount; ++f) w.out.U32LE(1);
    w.End(smoothing);
    w.End(faceChunk);

    const size_t axes = w.Begin(kLocalAxes);
    const Matrix4& local = object.GetLocalTransform().GetMatrix();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) w.out.F32LE(float(local.m[r][c]));
    }
    w.End(axes);
    w.End(triMesh);
    w.End(named);
}

int write_3ds(const char* path, const PointerArray& objects, float creaseAngle, bool bake, int quality) {
    (void)creaseAngle;
    BusyCursor cursor;
    // Triangulate first: the format's 16-bit counts apply to what is written, so the size
    // check looks at the triangles, and nothing is created when they do not fit.
    std::vector<TriangulatedMesh> meshes;
    bool tooLarge = false;
    ForEachExportMesh(objects, quality, [&](const ExportMesh& item) {
        TriangulatedMesh tm;
        tm.item = item;
        tm.triangles = std::make_unique<PackedObjDB>();
        Quadrangulate(*item.mesh, *tm.triangles, 3);
        // The limit itself is refused too, so 65534 vertices or faces are the most a mesh may
        // have. One mesh over the limit stops the whole export, not just that mesh.
        if (tm.triangles->VertexCount() >= kMaxCount || tm.triangles->FaceCount() >= kMaxCount) tooLarge = true;
        meshes.push_back(std::move(tm));
    });
    if (tooLarge) {
        ShowAttentionMessage(
            "\rWarning: This export contains more data per object than the file format supports. Use settings that "
            "create fewer polygons or export to a different file format.");
        return 0;
    }

    // The mesh data sits inside the file's main chunk: readers of the format look for the
    // main chunk first and find nothing in a file that starts with the mesh data.
    ChunkWriter w;
    const size_t main = w.Begin(kMain);
    const size_t root = w.Begin(kMeshData);
    std::vector<std::string> materialNames;
    // Collects the names used in the six slots of the exported objects, in order of first use.
    // Objects sharing a material lead to a single material chunk.
    for (const TriangulatedMesh& tm : meshes) {
        for (int32_t k = 0; k < 6; ++k) {
            const char* name = SlotMaterialName(*tm.item.object, k);
            if (name == nullptr) continue;
            bool known = false;
            for (const std::string& n : materialNames) known = known || n == name;
            if (!known) materialNames.emplace_back(name);
        }
    }
    SceneX* scene = objects.Count() > 0 ? static_cast<Object*>(objects[0])->GetScene() : nullptr;
    for (const std::string& name : materialNames) {
        // Material values are looked up in the scene of the first object. A name not found there
        // gets no material chunk, though the face groups still carry it.
        if (scene == nullptr || scene->FindMaterial<SceneMember>(name.c_str()) == nullptr) continue;
        WriteMaterialChunk(w, name, MaterialValuesOf(scene, name.c_str()));
    }
    for (const TriangulatedMesh& tm : meshes) WriteMeshChunk(w, tm, bake);
    w.End(root);
    w.End(main);
    return WriteWholeFile(path, w.out.bytes, "3DS ") ? 0 : -1;
}

// ---- Reading ---------------------------------------------------------------------------

namespace {

/// A material as the reader collects it before it makes a scene material.
struct MaterialRecord {
    // Stays in place when the material chunk holds no name chunk.
    std::string name = "unknown";
    float color[4] = {0, 0, 0, 1};
    float shininess = 0;
    float transparency = 0;
};

struct ThreeDsReader {
    SceneMember& parent;
    SceneX& scene;
    std::vector<MeshGroupRecord> groups;
    NameRows materials;
    std::string objectName;
    /// The mesh element of each face of the current group's face list (-1: refused).
    std::vector<int32_t> fileFaces;
    // Once set it stays set. It ends the list being read, while the lists around it go on with
    // their next chunk. Groups collected up to then still become objects; read_3ds reports the
    // damage and returns -1 afterwards.
    bool damaged = false;
    int32_t chunkCounter = 0;
    BusyCursor cursor;

    ThreeDsReader(SceneMember& parent) : parent(parent), scene(ParentScene(parent)) {}

    // Chunks nest only a few levels in real files; a deeper nesting is damage (and would
    // otherwise exhaust the stack).
    static constexpr int kMaxDepth = 32;

    /// The next chunk header and its content; false (and the file marked damaged when
    /// bytes remain) when the header cannot be read or the length does not fit the parent.
    bool NextChunk(ByteCursor& in, uint16_t& id, ByteCursor& content) {
        if (in.Remaining() == 0) return false;
        uint32_t length = 0;
        // The length includes the six header bytes just read. Checking for less than 6 first keeps
        // the unsigned subtraction from wrapping round to a huge size.
        if (!in.U16LE(id) || !in.U32LE(length) || length < 6 || length - 6 > in.Remaining()) {
            damaged = true;
            return false;
        }
        if (++chunkCounter % 50 == 0) cursor.Step(1);
        // The content gets its own cursor and the outer one moves past it at once. A handler may
        // therefore leave bytes unread, or stop early, without disturbing the chunks that follow.
        in.Take(length - 6, content);
        return true;
    }

    MeshGroupRecord* CurrentGroup() { return groups.empty() ? nullptr : &groups.back(); }

    // Takes the colour from the nested chunks, as floats or as bytes (51 gives 0.2). If several
    // are present the last complete one wins; an incomplete one leaves the colour as it was. The
    // fourth element is not touched.
    void ReadColor(ByteCursor& in, float color[4]) {
        uint16_t id = 0;
        ByteCursor sub;
        while (NextChunk(in, id, sub)) {
            if (id == kColorFloat || id == kColorFloatGamma) {
                float rgb[3];
                if (sub.F32LE(rgb[0]) && sub.F32LE(rgb[1]) && sub.F32LE(rgb[2])) {
                    for (int i = 0; i < 3; ++i) color[i] = std::isfinite(rgb[i]) ? rgb[i] : 0.0f;
                }
            } else if (id == kColorBytes) {
                uint8_t rgb[3];
                if (sub.U8(rgb[0]) && sub.U8(rgb[1]) && sub.U8(rgb[2])) {
                    for (int i = 0; i < 3; ++i) color[i] = rgb[i] / 255.0f;
                }
            }
        }
    }

    // A whole percentage is divided by 100, so 25 gives 0.25, while a float is taken as it stands.
    // Without a usable nested chunk the result is 0.
    float ReadPercent(ByteCursor& in) {
        float value = 0;
        uint16_t id = 0;
        ByteCursor sub;
        while (NextChunk(in, id, sub)) {
            if (id == kPercentInt) {
                uint16_t v = 0;
                if (sub.U16LE(v)) value = v / 100.0f;
            } else if (id == kPercentFloat) {
                float v = 0;
                if (sub.F32LE(v) && std::isfinite(v)) value = v;
            }
        }
        return value;
    }

    void ReadMaterial(ByteCursor& in) {
        MaterialRecord record;
        uint16_t id = 0;
        ByteCursor sub;
        while (NextChunk(in, id, sub)) {
            switch (id) {
                case kMaterialName:
                    record.name = sub.CString(100);
                    break;
                case kDiffuse:
                    ReadColor(sub, record.color);
                    break;
                case kShininess:
                    record.shininess = ReadPercent(sub);
                    break;
                case kTransparency:
                    record.transparency = ReadPercent(sub);
                    break;
                default:
                    break;
            }
        }
        // The row keeps the name from the file, since the face groups refer to the material by
        // that name. Its index becomes the part number of those faces.
        materials.Add(record.name);
        const std::string unique = UniqueImportName(scene, CutName(record.name.c_str(), 64).c_str(), true);
        MaterialValues values;
        values.red = record.color[0];
        values.green = record.color[1];
        values.blue = record.color[2];
        values.transparency = record.transparency;
        values.sharpness = 50.0;
        values.brightness = record.shininess;
        CreateImportMaterial(scene, unique.c_str(), values);
    }

    void ReadVertices(ByteCursor& in) {
        MeshGroupRecord* group = CurrentGroup();
        uint16_t count = 0;
        if (group == nullptr || !in.U16LE(count)) return;
        for (uint32_t i = 0; i < count; ++i) {
            float a = 0, b = 0, c = 0;
            if (!in.F32LE(a) || !in.F32LE(b) || !in.F32LE(c)) {
                damaged = true;
                return;
            }
            // Inverse of the axis swap in WriteMeshChunk: the file's (1, -3, 2) becomes (1, 2, 3)
            // again.
            group->mesh->AddVertex({a, c, -double(b)});
        }
    }

    // Maps a texture coordinate into 0 to 1: 2.25 gives 0.25, 3.0 gives 1.0 and -0.25 gives 0.75.
    // Values that are not finite or lie beyond 1e10 either way give 0.
    static float WrapUnit(float value) {
        if (!std::isfinite(value) || value > 1e10f || value < -1e10f) return 0.0f;
        // Whole turns are removed so that the value lands in 0 .. 1, 1 itself staying 1.
        double wrapped = value;
        if (wrapped > 1.0) wrapped -= std::ceil(wrapped) - 1.0;
        if (wrapped < 0.0) wrapped -= std::floor(wrapped);
        return float(wrapped);
    }

    void ReadTexCoords(ByteCursor& in) {
        MeshGroupRecord* group = CurrentGroup();
        uint16_t count = 0;
        if (group == nullptr || !in.U16LE(count)) return;
        // Decided before the loop, as the count changes with the first coordinate added. A further
        // list for a mesh that already has coordinates is read through but not stored, so it can
        // still reveal damage.
        const bool take = group->mesh->SourceTexCoordCount() == 0;
        for (uint32_t i = 0; i < count; ++i) {
            float u = 0, v = 0;
            if (!in.F32LE(u) || !in.F32LE(v)) {
                damaged = true;
                return;
            }
            if (take) group->mesh->AddTexCoord({WrapUnit(u), WrapUnit(v), 0.0});
        }
    }

    void ReadFaceMaterial(ByteCursor& in) {
        MeshGroupRecord* group = CurrentGroup();
        if (group == nullptr) return;
        // The name has to be read before the count, as it comes first in the chunk. A name without
        // a row, such as that of a material stored later in the file, falls back to row 0.
        const int32_t row = std::max(materials.Find(in.CString(100)), 0);
        uint16_t count = 0;
        if (!in.U16LE(count)) return;
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t face = 0;
            if (!in.U16LE(face)) {
                damaged = true;
                return;
            }
            // Translates the file's face number into the mesh's. If the mesh refused the second of
            // three faces, fileFaces holds 0, -1, 1: file face 2 then changes mesh face 1, and
            // file face 1 is skipped.
            if (face >= fileFaces.size() || fileFaces[face] < 0) continue;
            if (PackedFace* target = group->mesh->FaceAt(fileFaces[face]); target != nullptr)
                target->part = int16_t(row);
        }
    }

    void ReadFaces(ByteCursor& in) {
        MeshGroupRecord* group = CurrentGroup();
        uint16_t count = 0;
        if (group == nullptr || !in.U16LE(count)) return;
        for (uint32_t i = 0; i < count; ++i) {
            // A face takes four values in the file. The fourth is not a corner and goes unused,
            // but it must be read to keep the next face aligned.
            uint16_t idx[4];
            if (!in.U16LE(idx[0]) || !in.U16LE(idx[1]) || !in.U16LE(idx[2]) || !in.U16LE(idx[3])) {
                damaged = true;
                return;
            }
            const int32_t corners[3] = {idx[0], idx[1], idx[2]};
            // A face naming a vertex the mesh does not hold is refused by the mesh; the
            // material groups still number faces as the file does.
            fileFaces.push_back(group->mesh->AddFace(kMeshPolygon, 0, 3, corners, 3, corners, 0, nullptr, -1));
        }
        // What remains after the faces is a list of nested chunks. Material groups are read here,
        // after the face list, because they need fileFaces to be filled.
        uint16_t id = 0;
        ByteCursor sub;
        while (NextChunk(in, id, sub)) {
            if (id == kFaceMaterial) ReadFaceMaterial(sub);
        }
    }

    // Walks the children of a container and uses ownId to decide which ids may appear in it;
    // others are skipped. Keyframe data falls to the default case, so its chunk headers are walked
    // and checked but nothing is taken from it. The first container has depth 0, so a depth of 33
    // counts as damage.
    void ReadChunkList(ByteCursor& in, uint16_t ownId, int depth) {
        if (depth > kMaxDepth) {
            damaged = true;
            return;
        }
        uint16_t id = 0;
        ByteCursor sub;
        while (NextChunk(in, id, sub)) {
            switch (ownId) {
                case kMain:
                case kMeshData:
                    if (id == kMeshData || id == kNamedObject || id == kKeyframes) ReadChunk(sub, id, depth + 1);
                    else if (id == kMaterial || id == kMaterialLibrary || id == kMaterialBlock) ReadMaterialList(sub, id);
                    break;
                case kNamedObject:
                    if (id == kTriangleMesh) {
                        // The group must be in the list before its chunks are read, since the
                        // handlers fill whatever CurrentGroup returns. The face table is emptied
                        // at the same point because face numbers start again at 0 for each mesh.
                        MeshGroupRecord group;
                        group.name = UniqueImportName(scene, CutName(objectName.c_str(), 32).c_str(), true);
                        groups.push_back(std::move(group));
                        fileFaces.clear();
                        ReadChunk(sub, id, depth + 1);
                    }
                    break;
                case kTriangleMesh:
                    if (id == kVertexList || id == kFaceList || id == kTexCoords || id == kLocalAxes)
                        ReadChunk(sub, id, depth + 1);
                    break;
                default:
                    break;
            }
        }
    }

    // A material chunk may stand on its own or be wrapped in a library or block chunk. In the
    // first case the cursor already is the material's content, in the others the materials are one
    // level further down.
    void ReadMaterialList(ByteCursor& in, uint16_t id) {
        if (id == kMaterial) {
            ReadMaterial(in);
            return;
        }
        uint16_t subId = 0;
        ByteCursor sub;
        while (NextChunk(in, subId, sub)) {
            if (subId == kMaterial) ReadMaterial(sub);
        }
    }

    void ReadChunk(ByteCursor& in, uint16_t id, int depth) {
        switch (id) {
            case kMain:
            case kMeshData:
            case kKeyframes:
            case kTriangleMesh:
                ReadChunkList(in, id, depth);
                break;
            case kNamedObject:
                // The name precedes the nested chunks without a header of its own, so it must be
                // consumed before the list can be walked. It is kept for the triangle mesh found
                // inside.
                objectName = in.CString(100);
                ReadChunkList(in, id, depth);
                break;
            case kVertexList:
                ReadVertices(in);
                break;
            case kFaceList:
                ReadFaces(in);
                break;
            case kTexCoords:
                ReadTexCoords(in);
                break;
            default:
                // Local axes are read by the format's other tools; this reader keeps the
                // vertices as they are.
                break;
        }
    }
};

}  // namespace

int read_3ds(const char* path, SceneMember& parent, PointerArray& created, const float* defaultCreaseAngle) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return -1;
    ThreeDsReader reader(parent);
    ByteCursor in(bytes);
    // Reading can start at the main chunk or directly at the mesh data. Just the first top-level
    // chunk is read; bytes after it are ignored.
    if (bytes.size() >= 2 && ((bytes[0] == 0x4D && bytes[1] == 0x4D) || (bytes[0] == 0x3D && bytes[1] == 0x3D))) {
        uint16_t id = 0;
        ByteCursor content;
        if (reader.NextChunk(in, id, content)) reader.ReadChunk(content, id, 0);
    }
    const double defaultAngle = defaultCreaseAngle != nullptr ? *defaultCreaseAngle : DefaultHardShadingAngle();
    int32_t unnamed = 1;
    // At least one pass is made, so that faces with part 0 are imported from a file without
    // materials too. The material name is then empty.
    const int32_t rows = std::max(reader.materials.Count(), 1);
    for (MeshGroupRecord& group : reader.groups) {
        PackedObjDB& source = *group.mesh;
        const bool hadTexCoords = source.SourceTexCoordCount() > 0;
        // Splits a group by material: if its faces use rows 0 and 2, two objects are made from it,
        // and row 1 is passed over. Faces whose part matches no row are not imported.
        for (int32_t m = 0; m < rows; ++m) {
            bool used = false;
            for (int32_t f = 0; f < source.FaceCount() && !used; ++f) used = source.faces[f].part == m;
            if (!used) continue;
            // A negative angle stands for none given and leads to the default; 0 counts as a given
            // angle.
            const double angle = group.creaseAngle >= 0 ? group.creaseAngle : defaultAngle;
            const std::string material = m < reader.materials.Count() ? reader.materials[m] : std::string();
            ImportGroupObject(
                parent, group.name, unnamed, path, created,
                [&](PackedObjDB& target) { CopyPartTriangulated(source, m, target); }, material, angle, hadTexCoords);
        }
    }
    if (reader.damaged) ReportDiagnostic("3DS import: damaged chunk, reading stopped.\n");
    return reader.damaged ? -1 : 0;
}
