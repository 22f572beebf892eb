/*
 * Exports meshes to, and imports them from, a big-endian file of nested chunks, each an id, a
 * length and its content. The writer builds the whole file in memory: a reserved header, the
 * materials, one polygon object per mesh section, fixed blocks and a terminator, then fills in the
 * header. The reader walks the same nesting with bounded cursors, collecting materials in file
 * order so that objects can refer to them by number. Both sides mirror z, and both rely on the
 * same field widths, so a change to a chunk's layout has to be made in the writer and the reader
 * together.
 */
#include "io/C4dFile.h"

#include "io/internal/Bytes.h"
#include "io/internal/MeshFrame.h"
#include "io/internal/MeshGroups.h"
#include "io/internal/PreviewImage.h"

#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"
#include "mesh/Quadrangulate.h"
#include "foundation/Diagnostics.h"
#include "foundation/BusyCursor.h"
#include "foundation/Matrix4.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace io::detail;

namespace {

// The ids are shared by writer and reader. The reader steps over ids it does not handle, since
// each chunk states its length.
constexpr uint32_t kMaterialChunk = 5703;
constexpr uint32_t kMaterialHeader = 5704;
constexpr uint32_t kColorChannel = 5900;
constexpr uint32_t kTransparencyChannel = 5902;
constexpr uint32_t kSpecularChannel = 5908;
constexpr uint32_t kPolygonObject = 5020;
constexpr uint32_t kEmptyChunk = 5100;
constexpr uint32_t kObjectHeader = 5021;
constexpr uint32_t kPoints = 5600;
// Polygon chunks come in four kinds, by corner count (3 or 4) and index width (16 or 32 bits).
constexpr uint32_t kTriangles16 = 5601;
constexpr uint32_t kQuads16 = 5602;
constexpr uint32_t kTriangles32 = 5653;
constexpr uint32_t kQuads32 = 5654;
constexpr uint32_t kTexCoords = 5618;
constexpr uint32_t kSlotFlag = 5629;
constexpr uint32_t kCreaseAngle = 5612;
constexpr uint32_t kMaterialReference = 5616;

// Begin and End bracket a chunk and may nest, because the position to patch is kept by the caller
// and not in the writer.
class C4dWriter {
public:
    ByteSink out;

    // Returns the position of the length word, which stays 0 until End fills it in. The id keeps
    // its low 24 bits, the same part that the reader looks at.
    size_t Begin(uint32_t id) {
        out.U32BE(id & 0x00FFFFFF);
        const size_t at = out.Size();
        out.U32BE(0);
        return at;
    }
    // The length excludes the id and the length word itself. A chunk begun at offset 16 has its
    // length word at 20; with 12 bytes of content the size is 36, and 36 - 20 - 4 gives 12.
    void End(size_t at) { out.PatchU32BE(at, uint32_t(out.Size() - at - 4)); }
    // Id 0 with length 0 ends a list of chunks: C4dReader::Next answers false on it.
    void Terminator() {
        out.U32BE(0);
        out.U32BE(0);
    }
    // A 16-bit byte count precedes the text and no zero byte follows it; text beyond 65535 bytes
    // is cut so that the count stays true.
    void String(const std::string& text) {
        const size_t n = std::min<size_t>(text.size(), 0xFFFF);
        out.U16BE(uint32_t(n));
        out.Raw(text.data(), n);
    }
    void F(float value) { out.F32BE(value); }
    void U(uint32_t value) { out.U32BE(value); }
    void B(uint32_t value) { out.U8(value); }
    void Point(const Point3& p) {
        F(float(p.x));
        F(float(p.y));
        F(float(p.z));
    }
};

// The head takes 66 bytes with its empty string: 16 for the colour and the 1.0, 2 for the string's
// count, then 4 + 4 + 12 + 4 + 16 + 8. ReadMaterial skips exactly this many to reach the specular
// values, so the size must not change on one side alone.
void WriteChannelHead(C4dWriter& w, float r, float g, float b) {
    for (float v : {r, g, b, 1.0f}) w.F(v);
    w.String("");
    w.F(0.0f);
    w.U(2);
    for (int i = 0; i < 3; ++i) w.F(0.5f);
    w.U(0xFFFFFFFFu);
    for (int i = 0; i < 4; ++i) w.U(0);
    w.U(1);
    w.U(0);
}

void WriteMaterial(C4dWriter& w, const std::string& name, const MaterialValues& values) {
    const size_t material = w.Begin(kMaterialChunk);
    const size_t header = w.Begin(kMaterialHeader);
    w.String(name);
    for (uint32_t b : {1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 1u, 0u, 0u, 0u}) w.B(b);
    w.B(1);
    w.U(kMaterialPreviewJpegSize);
    w.out.Raw(kMaterialPreviewJpeg, kMaterialPreviewJpegSize);
    w.End(header);
    const size_t color = w.Begin(kColorChannel);
    WriteChannelHead(w, values.red, values.green, values.blue);
    w.End(color);
    const size_t specular = w.Begin(kSpecularChannel);
    WriteChannelHead(w, 1.0f, 1.0f, 1.0f);
    // Sharpness is stored as a width running the other way: 50 becomes 1 - 50 / 200 = 0.75, and
    // ReadMaterial turns 0.75 back into 50.
    w.F(float(1.0 - values.sharpness / 200.0));
    w.F(float(values.brightness));
    w.U(0);
    w.End(specular);
    // This terminator ends the material's own list of chunks, so it has to come before End and
    // count towards the length.
    w.Terminator();
    w.End(material);
}

// Two blocks of constants, the same for every export. Their values have no names or tags in the
// file, so order and width alone give them their place. read_c4d steps over both blocks.
void WriteFixedBlocks(C4dWriter& w) {
    const size_t view = w.Begin(2000);
    for (float v : {600.0f, 400.0f, -600.0f, 1.0f, 1.0f, 1.0f, 0.7853982f, -0.43633235f, 0.0f, 50.0f}) w.F(v);
    for (uint32_t v : {0u, 0u, 3u}) w.U(v);
    for (float v : {1.0f, 0.0f, 0.0f, 0.0f}) w.F(v);
    w.U(5);
    for (uint32_t b : {0u, 0u, 0u, 0u, 0u, 1u, 1u, 0u, 0u, 0u, 1u, 1u}) w.B(b);
    w.U(25);
    w.F(0.0f);
    w.F(1.0f);
    for (uint32_t v : {0u, 0u, 0u, 5u}) w.U(v);
    for (int i = 0; i < 5; ++i) {
        for (uint32_t b : {1u, 1u, 1u, 0u}) w.B(b);
    }
    w.End(view);
    const size_t settings = w.Begin(4000);
    for (uint32_t v : {3u, 320u, 240u, 3u, 1u, 6u, 2u, 2u, 2u, 0u, 6u, 6u, 0u, 0u, 25u}) w.U(v);
    w.String("");
    w.String("");
    for (uint32_t v : {0u, 3u, 0u, 0u, 0u, 0u, 0u}) w.U(v);
    w.B(0);
    w.B(1);
    w.U(4);
    w.F(1.0f);
    for (uint32_t b : {1u, 1u, 1u, 1u, 1u, 0u, 0u, 0u, 0u}) w.B(b);
    for (float v : {4.0f, 3.0f, 1.0f, 1.0f, 1.0f, 0.15f, 0.0f, 1.0f, 0.0f, 1.0f}) w.F(v);
    for (uint32_t v : {0u, 36u, 3u}) w.U(v);
    w.End(settings);
}

// What differs between the sections of one mesh. Slot -1 stands for the faces without a slot, and
// material index 0 for the default material.
struct SectionSpec {
    int32_t slot = -1;
    std::string name;
    Matrix4 matrix;
    int32_t materialIndex = 0;
};

// Writes one section as a polygon object of its own. CopySection puts its faces into a separate
// mesh, so the indices, points and texture coordinates below all count from 0 within this section.
void WriteSection(C4dWriter& w, const PackedObjDB& quads, const SectionPlan& plan, const SectionSpec& spec,
                  Object& object, float creaseAngle) {
    PackedObjDB welded;
    CopySection(quads, plan, spec.slot, welded);
    const int32_t vertexCount = welded.VertexCount();
    std::vector<int32_t> quadList, triangleList;
    // A polygon chunk has one fixed corner count, so quads and triangles are gathered in separate
    // flat index lists.
    for (int32_t f = 0; f < welded.FaceCount(); ++f) {
        const FaceView face = PackedFaceView(welded, f);
        if (face.count == 4) quadList.insert(quadList.end(), face.corners, face.corners + 4);
        if (face.count == 3) triangleList.insert(triangleList.end(), face.corners, face.corners + 3);
    }
    NodeTransform& transform = object.GetLocalTransform();
    const Point3 origin = transform.GetOrigin();
    const Point3 scale = transform.GetScale();
    const Point3 rotate = transform.GetRotate();
    const Matrix4& m = spec.matrix;

    const size_t chunk = w.Begin(kPolygonObject);
    // No End follows: the length word keeps the 0 that Begin wrote, which makes this a complete
    // chunk without content.
    w.Begin(kEmptyChunk);
    const size_t header = w.Begin(kObjectHeader);
    w.U(spec.slot > 0 ? 1 : 0);
    w.U(4);
    Point3 pos;
    // The position is the object's origin taken through the matrix, because the points further
    // down are written relative to that origin.
    TransformPoint3(pos, m, origin);
    w.Point({pos.x, pos.y, -pos.z});
    // Mirroring z negates the z part of each axis and also reverses the z axis itself. For the
    // third row both together give (-x, -y, z), so an identity matrix stays an identity.
    w.Point({m.m[0][0], m.m[0][1], -m.m[0][2]});
    w.Point({m.m[1][0], m.m[1][1], -m.m[1][2]});
    w.Point({-m.m[2][0], -m.m[2][1], m.m[2][2]});
    // The reader passes over these three points to reach the name, so their number matters to it.
    w.Point({origin.x, origin.y, -origin.z});
    w.Point(scale);
    w.Point({rotate.x, rotate.y, -rotate.z});
    w.String(spec.name);
    w.End(header);

    // Up to 65535 vertices the highest index is 65534 and fits in 16 bits; from 65536 vertices on
    // the 32-bit chunks are used.
    const bool wide = vertexCount >= 65536;
    // The count is in polygons, not indices: 8 entries with 4 corners are 2 quads. An empty list
    // writes no chunk at all.
    auto polygons = [&](const std::vector<int32_t>& list, int corners, uint32_t narrowId, uint32_t wideId) {
        if (list.empty()) return;
        const size_t at = w.Begin(wide ? wideId : narrowId);
        w.U(uint32_t(list.size() / size_t(corners)));
        w.U(0);
        for (int32_t index : list) {
            if (wide) w.U(uint32_t(index));
            else w.out.U16BE(uint32_t(index));
        }
        w.End(at);
    };
    polygons(quadList, 4, kQuads16, kQuads32);
    polygons(triangleList, 3, kTriangles16, kTriangles32);

    // There is one coordinate pair per vertex, in vertex order, so the polygons' point indices
    // serve for texture coordinates as well. MakeObject relies on this.
    const size_t uv = w.Begin(kTexCoords);
    w.U(uint32_t(vertexCount));
    w.U(0);
    w.B(0);
    w.B(0);
    for (int32_t i = 0; i < vertexCount; ++i) {
        const PackedVertex& v = welded.vertices[i];
        w.F(v.u);
        w.F(v.v);
    }
    w.End(uv);
    const size_t points = w.Begin(kPoints);
    w.U(uint32_t(vertexCount));
    w.U(0);
    for (int32_t i = 0; i < vertexCount; ++i) {
        const Point3 p = welded.Vertex(i);
        // Relative to the origin and mirrored: with the origin at z = 2, a point at z = 5 is
        // written as -3.
        w.Point({p.x - origin.x, p.y - origin.y, -(p.z - origin.z)});
    }
    w.End(points);
    if (spec.slot >= 1 && spec.slot <= 5) {
        const size_t flag = w.Begin(kSlotFlag);
        w.U(0);
        w.U(0);
        w.End(flag);
    }
    const size_t crease = w.Begin(kCreaseAngle);
    w.U(0);
    w.U(0);
    // With an angle of 30 the value written is 30 * 0.017453292 * 5, about 2.618; the second
    // factor turns degrees into radians.
    w.F(creaseAngle * 0.017453292f * 5.0f);
    w.End(crease);
    const size_t reference = w.Begin(kMaterialReference);
    w.U(0);
    w.U(0);
    // These 13 floats take 52 bytes. Together with the two words before and the three bytes and
    // one word after them, they make the 67 bytes that ReadObject skips to reach the material
    // index.
    for (float v : {0.0f, 0.0f, 0.0f, 100.0f, 100.0f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f}) w.F(v);
    for (uint32_t b : {1u, 0u, 0u}) w.B(b);
    w.U(2);
    w.U(uint32_t(spec.materialIndex));
    w.End(reference);
    w.Terminator();
    w.End(chunk);
}

}  // namespace

// Works in two passes, materials first, so that every section can look up its material's number.
// Returns 0 on success and -1 when a mesh has no geometry or the file cannot be written.
int write_c4d(const char* path, PointerArray objects, float creaseAngle, int quality) {
    BusyCursor cursor;
    C4dWriter w;
    // Reserves the 16-byte header, whose length field is known only once everything has been
    // written.
    for (int i = 0; i < 4; ++i) w.U(0);
    NameRows materials;
    // Row 0 stands for the default and gets no material chunk, so the first material written has
    // row 1. The reader counts the same way.
    materials.Add("defaultMtl");
    SceneX* scene = objects.Count() > 0 && objects[0] != nullptr ? static_cast<Object*>(objects[0])->GetScene() : nullptr;
    for (int32_t i = 0; i < objects.Count(); ++i) {
        auto* object = static_cast<Object*>(objects[i]);
        if (object == nullptr || !IsExtrudedObject(*object)) continue;
        for (int32_t k = 0; k < 6; ++k) {
            const char* name = SlotMaterialName(*object, k);
            // A name already present, or one the table does not take, writes no chunk. Rows and
            // chunks thus stay in step, which the material indices depend on.
            if (name == nullptr || materials.Find(name) >= 0 || !materials.Add(name)) continue;
            WriteMaterial(w, CutName(name, NameRows::kRowSize), MaterialValuesOf(object->GetScene(), name));
        }
    }
    (void)scene;
    int32_t faceCounter = 0;
    bool noGeometry = false;
    ForEachExportMesh(objects, quality, [&](const ExportMesh& item) {
        // The callback returns nothing, so this flag makes the remaining calls do nothing after an
        // empty mesh. The export then ends with -1 and no file is written.
        if (noGeometry) return;
        PackedObjDB quads;
        // The limit of 4 corners fits WriteSection, which writes only triangles and quads.
        Quadrangulate(*item.mesh, quads, 4);
        const PartCensus census = TakeCensus(quads, cursor, faceCounter);
        const SectionPlan plan = PlanSections(census, quads);
        if (plan.empty) {
            ReportDiagnostic("write_c4d: no geometry to export!%s", "\r\n");
            noGeometry = true;
            return;
        }
        Object& object = *item.object;
        SectionSpec spec;
        spec.matrix = object.GetWorldMatrix();
        if (plan.unassignedOnly) {
            spec.name = UnassignedSectionName(item, false);
            WriteSection(w, quads, plan, spec, object, creaseAngle);
            return;
        }
        // The spec is reused from slot to slot. Only the first section gets the object's world
        // matrix; from the second on the matrix is the identity.
        bool first = true;
        for (int32_t slot : plan.slots) {
            spec.slot = slot;
            spec.name = SlotSectionName(item, slot, "-Section ");
            if (!first) spec.matrix.SetIdentity();
            first = false;
            spec.materialIndex = 0;
            // The first pass registers materials for extruded objects only, so the others keep
            // index 0. A name without a row gives -1 and falls back to 0 too.
            if (IsExtrudedObject(object)) {
                const char* name = SlotMaterialName(object, slot);
                const int32_t row = name != nullptr ? materials.Find(name) : -1;
                spec.materialIndex = row > 0 ? row : 0;
            }
            WriteSection(w, quads, plan, spec, object, creaseAngle);
        }
    });
    if (noGeometry) return -1;
    WriteFixedBlocks(w);
    w.Terminator();
    // Fills the reserved words. The length at offset 4 leaves out the 16 header bytes, and the
    // version 5190 passes the reader's lower limit of 5000.
    w.out.bytes.replace(0, 4, "MC50");
    w.out.PatchU32BE(4, uint32_t(w.out.Size() - 16));
    w.out.bytes.replace(8, 4, "DOK5");
    w.out.PatchU32BE(12, 5190);
    return WriteWholeFile(path, w.out.bytes, "C4D ") ? 0 : -1;
}

// ---- Reading ---------------------------------------------------------------------------

namespace {

// Holds references to the parent, the scene and the caller's list, so it must not outlive them.
// The material list and the damage flag are shared by all nesting levels of one read.
struct C4dReader {
    SceneMember& parent;
    SceneX& scene;
    const char* path;
    PointerArray& created;
    // The names as created in the scene, in file order; an object's material number n means entry
    // n - 1.
    NameRows materials;
    // Once set it stays set, also from a nested list, and makes read_c4d answer -1. Objects built
    // by then remain in the created list.
    bool damaged = false;
    int32_t chunkCounter = 0;
    BusyCursor cursor;

    C4dReader(SceneMember& parent, const char* path, PointerArray& created)
        : parent(parent), scene(ParentScene(parent)), path(path), created(created) {}

    /// The next chunk; false at a terminator, at a header that cannot be read, or at a
    /// length that does not fit (then the file is damaged).
    bool Next(ByteCursor& in, uint32_t& id, ByteCursor& content) {
        uint32_t word = 0, length = 0;
        // Running out of bytes is a normal end of a list, not damage, so a list may also end
        // without a terminator.
        if (!in.U32BE(word) || !in.U32BE(length)) return false;
        if (++chunkCounter % 20 == 0) cursor.Step(1);
        id = word & 0x00FFFFFF;
        if (!in.Take(length, content)) {
            damaged = true;
            return false;
        }
        return id != 0;
    }

    // A count larger than the bytes left fails and leaves the output as it was, so callers that
    // ignore the result keep their default.
    static bool String(ByteCursor& in, std::string& out) {
        uint16_t length = 0;
        if (!in.U16BE(length) || length > in.Remaining()) return false;
        out.assign(reinterpret_cast<const char*>(in.Here()), length);
        in.Skip(length);
        return true;
    }

    // NaN and infinities become 0, which keeps them out of the scene's geometry and materials.
    static float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

    // Sub-chunks may come in any order or be absent; the material is created after the list ends,
    // with defaults for whatever was not found.
    void ReadMaterial(ByteCursor& in) {
        std::string name;
        float color[3] = {0, 0, 0};
        float transparency = 0, width = 0, height = 0;
        uint32_t id = 0;
        ByteCursor sub;
        while (Next(in, id, sub)) {
            if (id == kMaterialHeader) {
                String(sub, name);
            } else if (id == kColorChannel) {
                for (float& c : color) {
                    if (sub.F32BE(c)) c = Finite(c);
                }
            } else if (id == kTransparencyChannel) {
                float skip = 0;
                // The value wanted is the fourth float of the channel head, behind the three
                // colour parts.
                for (int i = 0; i < 3; ++i) sub.F32BE(skip);
                if (sub.F32BE(transparency)) transparency = Finite(transparency);
            } else if (id == kSpecularChannel) {
                // The channel head is 66 bytes; width and height follow it.
                if (sub.Skip(66) && sub.F32BE(width) && sub.F32BE(height)) {
                    width = Finite(width);
                    height = Finite(height);
                }
            }
        }
        const std::string unique = UniqueImportName(scene, CutName(name.c_str(), NameRows::kRowSize).c_str(), true);
        MaterialValues values;
        values.red = color[0];
        values.green = color[1];
        values.blue = color[2];
        values.transparency = transparency;
        // Undoes the writer's formula. Without a specular channel the width stays 0 and the
        // sharpness becomes 200.
        values.sharpness = (1.0 - width) * 200.0;
        values.brightness = height;
        CreateImportMaterial(scene, unique.c_str(), values);
        materials.Add(unique);
    }

    // Gathers the sub-chunks first and builds the object only when the list has ended. A chunk
    // that fails its checks is dropped and the others still count.
    void ReadObject(ByteCursor& in) {
        std::string name;
        Point3 axes[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // pos, x, y, z
        std::vector<Point3> points;
        std::vector<std::pair<float, float>> uvs;
        std::vector<std::vector<int32_t>> polygons;
        uint32_t materialIndex = 0;
        uint32_t id = 0;
        ByteCursor sub;
        auto point = [&](ByteCursor& c, Point3& out) {
            float v[3];
            if (!c.F32BE(v[0]) || !c.F32BE(v[1]) || !c.F32BE(v[2])) return false;
            out = {Finite(v[0]), Finite(v[1]), Finite(v[2])};
            return true;
        };
        while (Next(in, id, sub)) {
            uint32_t count = 0, ignored = 0;
            switch (id) {
                case kObjectHeader: {
                    if (!sub.U32BE(ignored) || !sub.U32BE(ignored)) break;
                    // All four points are read before the axes change, so a short header leaves
                    // the origin and the identity axes in place.
                    Point3 read[4];
                    bool ok = true;
                    for (Point3& p : read) ok = ok && point(sub, p);
                    if (!ok) break;
                    axes[0] = {read[0].x, read[0].y, -read[0].z};
                    axes[1] = {read[1].x, read[1].y, -read[1].z};
                    axes[2] = {read[2].x, read[2].y, -read[2].z};
                    axes[3] = {-read[3].x, -read[3].y, read[3].z};
                    Point3 unused;
                    for (int i = 0; i < 3; ++i) point(sub, unused);
                    String(sub, name);
                    break;
                }
                case kPoints:
                    // A point takes 12 bytes, so 120 remaining bytes allow at most 10. Checking
                    // this before the loop keeps a false count from growing the list without
                    // bound.
                    if (!sub.U32BE(count) || !sub.U32BE(ignored) || count > sub.Remaining() / 12) break;
                    for (uint32_t i = 0; i < count; ++i) {
                        Point3 p;
                        point(sub, p);
                        points.push_back({p.x, p.y, -p.z});
                    }
                    break;
                case kTriangles16:
                case kQuads16:
                case kTriangles32:
                case kQuads32: {
                    const int corners = id == kTriangles16 || id == kTriangles32 ? 3 : 4;
                    const size_t width = id == kTriangles16 || id == kQuads16 ? 2 : 4;
                    if (!sub.U32BE(count) || !sub.U32BE(ignored) || count > sub.Remaining() / (width * corners)) break;
                    for (uint32_t i = 0; i < count; ++i) {
                        std::vector<int32_t> polygon(static_cast<size_t>(corners));
                        for (int32_t& c : polygon) {
                            if (width == 2) {
                                uint16_t v = 0;
                                sub.U16BE(v);
                                c = v;
                            } else {
                                uint32_t v = 0;
                                sub.U32BE(v);
                                // Clearing the top bit keeps the index from turning negative in
                                // the signed type.
                                c = int32_t(v & 0x7FFFFFFF);
                            }
                        }
                        polygons.push_back(std::move(polygon));
                    }
                    break;
                }
                case kTexCoords:
                    // The two bytes skipped are the pair the writer puts before the coordinates;
                    // each coordinate pair then takes 8 bytes.
                    if (!sub.U32BE(count) || !sub.U32BE(ignored) || !sub.Skip(2) || count > sub.Remaining() / 8) break;
                    for (uint32_t i = 0; i < count; ++i) {
                        float u = 0, v = 0;
                        sub.F32BE(u);
                        sub.F32BE(v);
                        uvs.emplace_back(Finite(u), Finite(v));
                    }
                    break;
                case kMaterialReference:
                    if (sub.Skip(8 + 52 + 3 + 4)) sub.U32BE(materialIndex);
                    break;
                default:
                    break;
            }
        }
        if (name.empty()) name = "C4D object";
        MakeObject(CutName(name.c_str(), NameRows::kRowSize), axes, points, uvs, polygons, materialIndex);
    }

    void MakeObject(const std::string& name, const Point3 axes[4], const std::vector<Point3>& points,
                    const std::vector<std::pair<float, float>>& uvs, const std::vector<std::vector<int32_t>>& polygons,
                    uint32_t materialIndex) {
        ObjectP* object = CreateImportObject(parent, name.c_str(), name.c_str(), path, created);
        PackedObjDB* target = ImportMesh(object, created);
        if (target == nullptr) return;
        // The polygons are added once everything of the object is known, so texture
        // coordinates apply whether they come before or after them.
        const bool mapped = !uvs.empty();
        for (const Point3& p : points) target->AddVertex(p);
        for (const auto& uv : uvs) target->AddTexCoord({uv.first, uv.second, 0.0});
        for (const std::vector<int32_t>& polygon : polygons) {
            const int32_t n = int32_t(polygon.size());
            bool texOk = mapped;
            // Decided for each polygon: with 4 coordinate pairs, corners 1, 2, 3 are mapped, while
            // corners 2, 3, 4 are added without texture coordinates.
            for (int32_t c : polygon) texOk = texOk && c < int32_t(uvs.size());
            target->AddFace(kMeshPolygon, 0, n, polygon.data(), texOk ? n : 0, texOk ? polygon.data() : nullptr, 0,
                            nullptr, -1);
        }
        if (target->VertexCount() == 0) target->PackLooseVertices();
        target->ClearSources();
        object->CommitImportedMesh();
        Matrix4 matrix;
        matrix.SetFromAxes(axes[0], axes[1], axes[2], axes[3]);
        object->GetLocalTransform().SetMatrix(matrix);
        // 0 means no material, and a number beyond the list is ignored. Only materials read before
        // this object can match, which is why the writer puts them first.
        if (materialIndex > 0 && materialIndex <= uint32_t(materials.Count()))
            object->AssignMaterial(0, materials[int32_t(materialIndex - 1)].c_str(), true);
        FinishImportObject(object, created, DefaultHardShadingAngle(), PivotRule::None, mapped, false);
    }
};

}  // namespace

// A file that cannot be read or whose header does not match answers -1 before anything is created.
// Damage found later also answers -1, but after objects may have been added.
int read_c4d(const char* path, SceneMember& parent, PointerArray& created) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return -1;
    ByteCursor in(bytes);
    char magic[4], type[4];
    uint32_t ignored = 0, version = 0;
    if (!in.Bytes(magic, 4) || !in.U32BE(ignored) || !in.Bytes(type, 4) || !in.U32BE(version) ||
        std::memcmp(magic, "MC50", 4) != 0 || std::memcmp(type, "DOK5", 4) != 0 || version < 5000)
        return -1;
    C4dReader reader(parent, path, created);
    uint32_t id = 0;
    ByteCursor content;
    while (reader.Next(in, id, content)) {
        if (id == kPolygonObject) reader.ReadObject(content);
        else if (id == kMaterialChunk) reader.ReadMaterial(content);
    }
    if (reader.damaged) ReportDiagnostic("C4D import: damaged chunk, reading stopped.\n");
    return reader.damaged ? -1 : 0;
}
