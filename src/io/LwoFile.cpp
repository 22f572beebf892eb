/*
 * Converts between scene objects and big-endian, chunked LWO files: writing produces LWO2, reading
 * takes both LWO2 and the older LWOB. On the way out write_lwo first collects material names as
 * tags, then sends each mesh section through WriteLayer, then writes one surface per tag; all of
 * it gathers in one ByteSink that reaches the disk only at the end. On the way in LwoReader walks
 * the chunks and fills groups and tags, and read_lwo then makes one object for each pair of group
 * and tag that has polygons. Polygons refer to tags by row number, so the order of the tag list
 * must not change between writing or reading it and using it. Z is negated in both directions.
 */
#include "io/LwoFile.h"

#include "io/internal/Bytes.h"
#include "io/internal/MeshFrame.h"
#include "io/internal/MeshGroups.h"

#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"
#include "foundation/Diagnostics.h"
#include "foundation/BusyCursor.h"
#include "foundation/Matrix4.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace io::detail;

// ---- Writing ---------------------------------------------------------------------------

static void WriteId(ByteSink& out, const char* id) { out.Raw(id, 4); }

// Starts a chunk whose size is not known yet: a zero length is written and its offset returned,
// which must go to EndChunk once the content is complete.
static size_t BeginChunk(ByteSink& out, const char* id) {
    WriteId(out, id);
    const size_t at = out.Size();
    out.U32BE(0);
    return at;
}

// Counts the bytes after the four-byte length field, hence the 4 taken off. No pad byte is needed
// for an odd length, because everything written here has an even size: numbers take two or four
// bytes and WriteS0 pads names.
static void EndChunk(ByteSink& out, size_t lengthAt) { out.PatchU32BE(lengthAt, uint32_t(out.Size() - lengthAt - 4)); }

/// A zero-terminated name padded to an even size.
static void WriteS0(ByteSink& out, const std::string& name) {
    out.Text(name.c_str());
    out.U8(0);
    if ((name.size() + 1) % 2 != 0) out.U8(0);
}

// The size WriteS0 will produce, for chunks whose length is written up front. "abc" takes 4 bytes
// (three letters and the zero); "ab" also takes 4, since its 3 bytes get a pad byte. The two
// functions must stay in step.
static size_t S0Size(const std::string& name) { return (name.size() + 2) & ~size_t(1); }

// Writes an index in two bytes below 0xFF00, otherwise in four with 0xFF as the first byte. The
// short form thus starts with 0xFE at most (65279 is FE FF), while 65280 becomes FF 00 FF 00, so
// LwoReader::Vx can tell them apart from one byte. The index has to fit in the lower 24 bits.
static void WriteVx(ByteSink& out, uint32_t index) {
    if (index < 0xFF00) {
        out.U16BE(index);
    } else {
        out.U32BE(index | 0xFF000000u);
    }
}

// Writes one mesh section as a complete layer. The chunk order matters to a reader that works in
// sequence: points, polygons, tags and texture map belong to the layer begun last, tags refer to
// polygons already given, and map entries refer to points already given. A slot of -1 stands for
// the unassigned section.
static void WriteLayer(ByteSink& out, const PackedObjDB& source, const SectionPlan& plan, int32_t slot,
                       uint32_t layerNumber, const std::string& name, Object& object, const char* materialName,
                       bool bake, const NameRows& tags) {
    PackedObjDB welded;
    CopySection(source, plan, slot, welded);
    const Matrix4& world = object.GetWorldMatrix();
    Point3 pivot;
    TransformPoint3(pivot, world, object.GetLocalTransform().GetOrigin());

    WriteId(out, "LAYR");
    // The 18 fixed bytes are layer number 2, flags 2, pivot 12 and parent 2. With the name "Box",
    // which takes 4 bytes, the length is 22. A field added below must be counted here, as this
    // chunk is not closed by EndChunk.
    out.U32BE(uint32_t(S0Size(name) + 18));
    out.U16BE(layerNumber & 0xFFFF);
    out.U16BE(0);
    out.F32BE(float(pivot.x));
    out.F32BE(float(pivot.y));
    out.F32BE(float(-pivot.z));
    WriteS0(out, name);
    // All bits set in the parent field means that the layer has no parent.
    out.U16BE(0xFFFF);

    const int32_t vertexCount = welded.VertexCount();
    // The box starts inside out, so the first vertex replaces both its lower and upper limits.
    double box[6] = {1e20, 1e20, 1e20, -1e20, -1e20, -1e20};
    WriteId(out, "PNTS");
    out.U32BE(uint32_t(12 * vertexCount));
    for (int32_t i = 0; i < vertexCount; ++i) {
        Point3 p = welded.Vertex(i);
        // With bake the points go out in world space, otherwise in the object's own. The box below
        // is taken after this step, so it matches the points as written.
        if (bake) TransformPoint3(p, world, welded.Vertex(i));
        const double c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            box[k] = std::fmin(box[k], c[k]);
            box[k + 3] = std::fmax(box[k + 3], c[k]);
        }
        out.F32BE(float(p.x));
        out.F32BE(float(p.y));
        out.F32BE(float(-p.z));
    }
    WriteId(out, "BBOX");
    out.U32BE(24);
    // Negating z swaps its limits: the largest source z gives the smallest written one. A mesh
    // with z from 2 to 5 is written with z from -5 to -2.
    for (double v : {box[0], box[1], -box[5], box[3], box[4], -box[2]}) out.F32BE(float(v));

    // The corner count holds ten bits (the other six are flags): a larger polygon, such
    // as an imported n-gon, goes out as a fan of pieces that share its first corner.
    constexpr int32_t kMaxCorners = 0x3FF;
    const size_t pols = BeginChunk(out, "POLS");
    WriteId(out, "FACE");
    // Counts polygons as written, not source faces. PTAG below numbers its entries by this count,
    // so a face split into two pieces needs two of them.
    uint32_t polygonCount = 0;
    for (int32_t f = 0; f < welded.FaceCount(); ++f) {
        const FaceView face = PackedFaceView(welded, f);
        const int32_t n = face.count;
        // Corners are taken from last to first: for n = 4, k from 0 to 3 gives source corners 3,
        // 2, 1, 0. The fan below uses the same turned order, so its pieces run the same way round
        // as an unsplit polygon.
        auto corner = [&](int32_t k) { return uint32_t(face.corners[n - 1 - k]); };  // turned around
        if (n <= kMaxCorners) {
            out.U16BE(uint32_t(n));
            for (int32_t k = 0; k < n; ++k) WriteVx(out, corner(k));
            ++polygonCount;
            continue;
        }
        for (int32_t first = 1; first < n - 1;) {
            // A piece holds the shared corner plus first to last, so its span is limited to 1022
            // corners. For n = 1500 the first piece takes corners 0 and 1 to 1022 (1023 in all),
            // the second 0 and 1022 to 1499 (479).
            const int32_t last = std::min(first + kMaxCorners - 2, n - 1);
            out.U16BE(uint32_t(last - first + 2));
            WriteVx(out, corner(0));
            for (int32_t k = first; k <= last; ++k) WriteVx(out, corner(k));
            ++polygonCount;
            // The next piece starts at the corner where this one ended; both use the edge from
            // there to corner 0, which leaves no gap between them.
            first = last;
        }
    }
    EndChunk(out, pols);

    const size_t ptag = BeginChunk(out, "PTAG");
    WriteId(out, "SURF");
    // Without a material name the polygons get surface 0, the first tag. A name that is not among
    // the tags gives 0xFFFF instead.
    uint32_t surface = 0;
    if (materialName != nullptr) {
        const int32_t row = tags.Find(materialName);
        surface = row >= 0 ? uint32_t(row) : 0xFFFF;
    }
    for (uint32_t f = 0; f < polygonCount; ++f) {
        WriteVx(out, f);
        out.U16BE(surface);
    }
    EndChunk(out, ptag);

    const size_t vmap = BeginChunk(out, "VMAP");
    WriteId(out, "TXUV");
    out.U16BE(2);
    WriteS0(out, name + ".UVs");
    // The number of the texture coordinate is written as the point number, so this relies on
    // CopySection leaving vertices and texture coordinates of the welded mesh in one common
    // numbering.
    for (int32_t i = 0; i < welded.TexCoordCount(); ++i) {
        const Point3 t = welded.TexCoord(i);
        WriteVx(out, uint32_t(i));
        out.F32BE(float(t.x));
        out.F32BE(float(t.y));
    }
    EndChunk(out, vmap);
}

// Builds the whole file in memory and returns 0, or -1 when it cannot be written. The quality
// picks which mesh of each object is exported, and creaseAngle is given in degrees.
int write_lwo(const char* path, PointerArray objects, float creaseAngle, bool bake, int quality) {
    BusyCursor cursor;
    ByteSink out;
    WriteId(out, "FORM");
    out.U32BE(0);
    WriteId(out, "LWO2");

    // Surface tags: the first material of every slot, "defaultMtl" only where the slot has
    // polygons.
    NameRows tags;
    // Advanced by the census of the export pass only. The tag pass below hands TakeCensus a
    // throwaway counter, so looking at the meshes twice does not count their faces twice.
    int32_t faceCounter = 0;
    for (int32_t i = 0; i < objects.Count(); ++i) {
        auto* object = static_cast<Object*>(objects[i]);
        PackedObjDB* mesh = object != nullptr ? object->MeshForMode(quality) : nullptr;
        if (mesh == nullptr || mesh->FaceCount() == 0) continue;
        int32_t unused = 0;
        const PartCensus census = TakeCensus(*mesh, cursor, unused);
        for (int32_t k = 0; k < 6; ++k) {
            const char* name = SlotMaterialName(*object, k);
            // A name is added once however many objects use it, so its row number is unique and
            // WriteLayer can look it up by name.
            if (name == nullptr || tags.Find(name) >= 0) continue;
            if (std::strcmp(name, "defaultMtl") == 0 && census.slots[k] == 0) continue;
            tags.Add(name);
        }
    }
    // The tags are complete before the first layer is written, since each PTAG entry stores a row
    // of this list.
    const size_t tagChunk = BeginChunk(out, "TAGS");
    for (int32_t i = 0; i < tags.Count(); ++i) WriteS0(out, tags[i]);
    EndChunk(out, tagChunk);

    uint32_t layerNumber = 0;
    ForEachExportMesh(objects, quality, [&](const ExportMesh& item) {
        const PartCensus census = TakeCensus(*item.mesh, cursor, faceCounter);
        const SectionPlan plan = PlanSections(census, *item.mesh);
        // Returning before layerNumber is advanced keeps the numbering free of gaps: a mesh with
        // nothing to export uses up no number.
        if (plan.empty) return;
        Object& object = *item.object;
        if (plan.unassignedOnly) {
            WriteLayer(out, *item.mesh, plan, -1, layerNumber++, UnassignedSectionName(item, false), object, nullptr,
                       bake, tags);
            return;
        }
        for (int32_t slot : plan.slots) {
            const char* material = IsExtrudedObject(object) ? SlotMaterialName(object, slot) : nullptr;
            WriteLayer(out, *item.mesh, plan, slot, layerNumber++, SlotSectionName(item, slot, "-Section "), object,
                       material, bake, tags);
        }
    });

    SceneX* scene = objects.Count() > 0 && objects[0] != nullptr ? static_cast<Object*>(objects[0])->GetScene() : nullptr;
    // The smoothing angle is stored in radians, as the format's readers take it.
    const float smoothing = float(creaseAngle) * 0.017453292f;
    for (int32_t i = 0; i < tags.Count(); ++i) {
        const MaterialValues values = MaterialValuesOf(scene, tags[i].c_str());
        const size_t surf = BeginChunk(out, "SURF");
        WriteS0(out, tags[i]);
        // The second name is that of a source surface; it is left empty, which still takes two
        // bytes. ReadSurface skips it in LWO2 files.
        WriteS0(out, "");
        // Writes a sub-chunk, whose length field has two bytes rather than four. An envelope adds
        // a two-byte index, written as 0 for none: COLR has 3 * 4 + 2 = 14 bytes, SMAN just 4.
        auto sub = [&](const char* id, std::initializer_list<float> floats, bool envelope) {
            WriteId(out, id);
            out.U16BE(uint32_t(floats.size() * 4 + (envelope ? 2 : 0)));
            for (float f : floats) out.F32BE(f);
            if (envelope) out.U16BE(0);
        };
        sub("COLR", {values.red, values.green, values.blue}, true);
        sub("DIFF", {1.0f}, true);
        sub("TRAN", {float(values.transparency)}, true);
        sub("REFL", {float(values.reflectivity)}, true);
        sub("SPEC", {float(values.brightness)}, true);
        // Brings sharpness from a scale of 200 to a fraction: 50 is written as 0.25.
        sub("GLOS", {float(values.sharpness / 200.0)}, true);
        sub("SMAN", {smoothing}, false);
        EndChunk(out, surf);
    }
    // The form's length sits at offset 4 and leaves out the 8 bytes of the id and the length
    // itself. It can be set only now, when all chunks are in.
    out.PatchU32BE(4, uint32_t(out.Size() - 8));
    return WriteWholeFile(path, out.bytes, "LWOB") ? 0 : -1;
}

// ---- Reading ---------------------------------------------------------------------------

namespace {

/// A polygon as read: its corners (vertex numbers of its record) and part.
struct RawPolygon {
    // Indices into the points of the same LwoGroup, and into its texture coordinates too, as both
    // share one numbering.
    std::vector<int32_t> corners;
    // Row in LwoReader::tags. It stays 0 in an LWO2 file unless a PTAG entry sets it.
    int32_t part = 0;
};

/// One layer as read. Points, texture coordinates and polygons are collected first and
/// made into a mesh at the end, so the texture map applies whether it comes before or
/// after the polygons.
struct LwoGroup {
    std::string name;
    Point3 pivot;
    bool layer = false;
    // In degrees. A negative value means that no surface gave an angle, and read_lwo then takes
    // the default.
    float creaseAngle = -1.0f;
    std::vector<Point3> points;
    // Empty until the first usable map entry, then as long as points. Being empty is what marks
    // the group as having no texture map.
    std::vector<std::pair<float, float>> uvs;
    std::vector<bool> hasUv;
    std::vector<RawPolygon> polygons;
};

// Collects the content of a file without building meshes. Chunks carry no reference to their
// layer, so the readers work on the group added last, and the order of chunks in the file decides
// where data goes. After damage the flag stays set while what was collected before is kept.
struct LwoReader {
    SceneMember& parent;
    SceneX& scene;
    std::vector<LwoGroup> groups;
    NameRows tags;
    bool lwo2 = true;
    bool damaged = false;

    explicit LwoReader(SceneMember& parent) : parent(parent), scene(ParentScene(parent)) {}

    // Adds a group and makes it the current one. The returned reference holds only until the next
    // call, which may move the vector's elements.
    LwoGroup& Group(const char* name, bool layer) {
        LwoGroup group;
        group.name = name;
        group.layer = layer;
        groups.push_back(std::move(group));
        return groups.back();
    }
    LwoGroup* Last() { return groups.empty() ? nullptr : &groups.back(); }

    // Reads a name and its pad byte. The parity is taken from the bytes consumed, not from the
    // text length, so the terminating zero is counted: "ab" consumes 3 bytes and one more is
    // skipped.
    std::string S0(ByteCursor& in) {
        const size_t start = in.Position();
        std::string text = in.CString(100);
        if ((in.Position() - start) % 2 != 0) in.Skip(1);
        return text;
    }

    // Reads a point or polygon number. LWOB has two-byte numbers throughout, so there a first byte
    // of 0xFF is ordinary data; in LWO2 it announces the four-byte form, whose lower 24 bits are
    // the number. Returns false when the bytes run out.
    bool Vx(ByteCursor& in, uint32_t& out) {
        if (!lwo2) {
            uint16_t v = 0;
            if (!in.U16BE(v)) return false;
            out = v;
            return true;
        }
        if (in.Remaining() >= 1 && in.Here()[0] == 0xFF) {
            uint32_t v = 0;
            if (!in.U32BE(v)) return false;
            out = v & 0x00FFFFFF;
            return true;
        }
        uint16_t v = 0;
        if (!in.U16BE(v)) return false;
        out = v;
        return true;
    }

    void ReadLayer(ByteCursor& in) {
        uint16_t number = 0, flags = 0;
        float pivot[3] = {0, 0, 0};
        if (!in.U16BE(number) || !in.U16BE(flags) || !in.F32BE(pivot[0]) || !in.F32BE(pivot[1]) ||
            !in.F32BE(pivot[2]))
            return;
        const std::string name = CutName(S0(in).c_str(), 32);
        // The name is cut to 32 characters first and then made unique in the scene, so two layers
        // with equal names do not end up as one.
        LwoGroup& group = Group(UniqueImportName(scene, name.c_str(), true).c_str(), true);
        group.pivot = {pivot[0], pivot[1], -double(pivot[2])};
    }

    void ReadPoints(ByteCursor& in) {
        // LWOB has no layers, so each of its point chunks opens a group. In LWO2 the points go to
        // the current layer, and a group is made only if no layer came before.
        if (!lwo2 || Last() == nullptr) Group("LWO group", false);
        LwoGroup& group = *Last();
        float p[3];
        while (in.Remaining() >= 12 && in.F32BE(p[0]) && in.F32BE(p[1]) && in.F32BE(p[2])) {
            // A coordinate that is infinite or not a number becomes 0 instead of the point being
            // left out, because polygons and map entries count points by position.
            group.points.push_back({std::isfinite(p[0]) ? p[0] : 0.0, std::isfinite(p[1]) ? p[1] : 0.0,
                                    std::isfinite(p[2]) ? -double(p[2]) : 0.0});
        }
    }

    void ReadPolygons(ByteCursor& in) {
        LwoGroup* group = Last();
        if (group == nullptr) return;
        // Passes over the four-byte polygon type, which LWOB does not have.
        if (lwo2 && !in.Skip(4)) return;
        while (in.Remaining() > 0) {
            uint16_t count = 0;
            if (!in.U16BE(count)) return;
            // LWO2 keeps flags in the top six bits of the count.
            const uint32_t corners = lwo2 ? (count & 0x03FFu) : count;
            RawPolygon polygon;
            polygon.corners.reserve(corners);
            for (uint32_t j = 0; j < corners; ++j) {
                uint32_t index = 0;
                // A polygon cut off by the end of the chunk is dropped; those completed before it
                // stay in the group.
                if (!Vx(in, index)) return;
                polygon.corners.push_back(int32_t(index));
            }
            if (!lwo2) {
                int16_t surface = 0;
                uint16_t raw = 0;
                if (!in.U16BE(raw)) return;
                surface = int16_t(raw);
                // LWOB numbers surfaces from 1 and tag rows start at 0, so surface 1 becomes part
                // 0.
                polygon.part = surface - 1;
            }
            group->polygons.push_back(std::move(polygon));
        }
    }

    void ReadPolygonTags(ByteCursor& in) {
        LwoGroup* group = Last();
        if (group == nullptr || !in.Skip(4)) return;
        while (in.Remaining() > 0) {
            uint32_t polygon = 0;
            uint16_t tag = 0;
            if (!Vx(in, polygon) || !in.U16BE(tag)) return;
            // Entries for polygons the group does not have are passed over, and reading goes on
            // with the next one.
            if (polygon < group->polygons.size()) group->polygons[polygon].part = tag;
        }
    }

    void ReadMap(ByteCursor& in) {
        LwoGroup* group = Last();
        char type[4];
        uint16_t dimension = 0;
        if (group == nullptr || !in.Bytes(type, 4) || std::memcmp(type, "TXUV", 4) != 0 || !in.U16BE(dimension))
            return;
        S0(in);
        while (in.Remaining() > 0) {
            uint32_t index = 0;
            float u = 0, v = 0;
            if (!Vx(in, index) || !in.F32BE(u) || !in.F32BE(v)) return;
            // Points are read first in every file this reader knows; an entry for a point
            // that does not exist has nothing to map.
            if (index >= group->points.size()) continue;
            // Sized at the first entry that fits a point, so a map without such entries leaves the
            // group unmapped. Points without an entry keep the coordinate 0, 0.
            group->uvs.resize(group->points.size());
            group->hasUv.resize(group->points.size());
            group->uvs[index] = {std::isfinite(u) ? u : 0.0f, std::isfinite(v) ? v : 0.0f};
            group->hasUv[index] = true;
        }
    }

    // The position of a name in this list is the number polygons refer to, in both TAGS and SRFS
    // chunks.
    void ReadTags(ByteCursor& in) {
        while (in.Remaining() > 0) tags.Add(S0(in));
    }

    // Makes a material from one surface chunk. Values not given keep the defaults below. LWO2
    // stores them as floats, LWOB as two-byte fractions of 256 and colours as bytes. If a
    // sub-chunk claims more bytes than are left, the file is marked as damaged and this material
    // is not created.
    void ReadSurface(ByteCursor& in) {
        const std::string name = S0(in);
        if (lwo2) S0(in);
        float color[3] = {0, 0, 0};
        float diffuse = 1.0f, reflectivity = 0, sharpness = 50.0f, specular = 1.0f, transparency = 0;
        while (in.Remaining() >= 6) {
            char id[4];
            uint16_t length = 0;
            ByteCursor sub;
            if (!in.Bytes(id, 4) || !in.U16BE(length) || !in.Take(length, sub)) {
                damaged = true;
                return;
            }
            // The pad byte is not part of the stated length, so it is skipped in the outer cursor
            // after the content has been taken.
            if (length % 2 != 0) in.Skip(1);
            auto is = [&](const char* key) { return std::memcmp(id, key, 4) == 0; };
            auto fixed = [&](float& value) {
                uint16_t v = 0;
                // Here 256 stands for 1, so a stored 128 gives 0.5. A sub-chunk that is too short
                // leaves the default as it was.
                if (sub.U16BE(v)) value = v / 256.0f;
            };
            auto floating = [&](float& value) {
                float v = 0;
                if (sub.F32BE(v) && std::isfinite(v)) value = v;
            };
            if (is("COLR")) {
                if (lwo2) {
                    for (float& c : color) floating(c);
                } else {
                    uint8_t rgb[3];
                    if (sub.U8(rgb[0]) && sub.U8(rgb[1]) && sub.U8(rgb[2])) {
                        for (int k = 0; k < 3; ++k) color[k] = rgb[k] / 255.0f;
                    }
                }
            } else if (is("DIFF")) {
                lwo2 ? floating(diffuse) : fixed(diffuse);
            } else if (is("REFL")) {
                lwo2 ? floating(reflectivity) : fixed(reflectivity);
            } else if (is("SPEC")) {
                lwo2 ? floating(specular) : fixed(specular);
            } else if (is("TRAN")) {
                lwo2 ? floating(transparency) : fixed(transparency);
            } else if (is("GLOS")) {
                float g = 0;
                lwo2 ? floating(g) : fixed(g);
                // Spreads the range 0 to 1 over 2 to 200: 0.25 gives 51.5.
                sharpness = g * 198.0f + 2.0f;
            } else if (is("SMAN")) {
                float angle = 0;
                floating(angle);
                // Radians to degrees, 0.5236 giving about 30. The angle is stored with the current
                // group, not with the material.
                if (LwoGroup* group = Last(); group != nullptr) group->creaseAngle = angle * 57.295776f;
            }
        }
        const std::string unique = UniqueImportName(scene, CutName(name.c_str(), 32).c_str(), true);
        MaterialValues values;
        // The material values have no separate diffuse level, so it is worked into the colour: red
        // 0.8 at diffuse 0.5 becomes 0.4.
        values.red = color[0] * diffuse;
        values.green = color[1] * diffuse;
        values.blue = color[2] * diffuse;
        values.reflectivity = reflectivity;
        values.transparency = transparency;
        values.sharpness = sharpness;
        values.brightness = specular;
        CreateImportMaterial(scene, unique.c_str(), values);
    }

    // Walks the outermost level, where only LWO2 and LWOB forms are entered and other chunks are
    // passed over. Fewer than 8 bytes at the end cannot hold an id and a length and are ignored.
    void ReadChunks(ByteCursor& in) {
        while (in.Remaining() >= 8) {
            char id[4];
            uint32_t length = 0;
            in.Bytes(id, 4);
            in.U32BE(length);
            auto is = [&](const char* key) { return std::memcmp(id, key, 4) == 0; };
            ByteCursor content;
            if (!in.Take(length, content)) {
                damaged = true;
                return;
            }
            if (length % 2 != 0) in.Skip(1);
            if (is("FORM")) {
                char type[4];
                if (!content.Bytes(type, 4)) continue;
                if (std::memcmp(type, "LWO2", 4) == 0 || std::memcmp(type, "LWOB", 4) == 0) {
                    // Must be set before the form is read, since the chunk readers choose their
                    // layout by it.
                    lwo2 = std::memcmp(type, "LWO2", 4) == 0;
                    // A form inside a form is not part of this format.
                    ReadForm(content);
                }
            }
        }
    }

    // Hands each chunk to its reader in a cursor of its own. A reader that stops early or leaves
    // bytes unread therefore does not disturb the position of the next chunk, and unknown ids are
    // simply passed over.
    void ReadForm(ByteCursor& in) {
        while (in.Remaining() >= 8) {
            char id[4];
            uint32_t length = 0;
            in.Bytes(id, 4);
            in.U32BE(length);
            ByteCursor content;
            if (!in.Take(length, content)) {
                damaged = true;
                return;
            }
            if (length % 2 != 0) in.Skip(1);
            auto is = [&](const char* key) { return std::memcmp(id, key, 4) == 0; };
            if (is("LAYR")) ReadLayer(content);
            else if (is("PNTS")) ReadPoints(content);
            else if (is("POLS")) ReadPolygons(content);
            else if (is("PTAG")) ReadPolygonTags(content);
            else if (is("VMAP")) ReadMap(content);
            else if (is("TAGS") || is("SRFS")) ReadTags(content);
            else if (is("SURF")) ReadSurface(content);
        }
    }
};

}  // namespace

/// The polygons of one part of the group as a packed mesh (texture coordinates where the
/// group has a map).
static void BuildPartMesh(const LwoGroup& group, int32_t part, PackedObjDB& target) {
    PackedObjDB source;
    for (const Point3& p : group.points) source.AddVertex(p);
    // When a map is present there is one texture coordinate per point, in the same order, which is
    // why the corner list can serve below for both vertices and texture coordinates.
    const bool mapped = !group.uvs.empty();
    for (size_t i = 0; mapped && i < group.points.size(); ++i)
        source.AddTexCoord({group.uvs[i].first, group.uvs[i].second, 0.0});
    for (const RawPolygon& polygon : group.polygons) {
        // Points and lines, with one or two corners, enclose no area and are left out.
        if (polygon.part != part || polygon.corners.size() < 3) continue;
        const int32_t n = int32_t(polygon.corners.size());
        source.AddFace(kMeshPolygon, 0, n, polygon.corners.data(), mapped ? n : 0, mapped ? polygon.corners.data() : nullptr,
                       0, nullptr, -1);
    }
    CopyPartTriangulated(source, 0, target);
}

// Reads the file and creates its objects under parent. Returns -1 when the file cannot be read or
// is damaged; in the second case the objects made from the intact chunks have been created all the
// same.
int read_lwo(const char* path, SceneMember& parent, PointerArray& created, const float* defaultCreaseAngle) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return -1;
    BusyCursor cursor;
    LwoReader reader(parent);
    ByteCursor in(bytes);
    reader.ReadChunks(in);
    const double defaultAngle = defaultCreaseAngle != nullptr ? *defaultCreaseAngle : DefaultHardShadingAngle();
    int32_t unnamed = 1;
    // A file without surface names still has polygons (of surface 0): they are read as one
    // surface without a material rather than dropped.
    if (reader.tags.Count() == 0) reader.tags.Add("");
    for (const LwoGroup& group : reader.groups) {
        for (int32_t t = 0; t < reader.tags.Count(); ++t) {
            bool used = false;
            for (const RawPolygon& polygon : group.polygons) used = used || polygon.part == t;
            // Keeps tags that a group does not use from giving empty objects. A group with
            // polygons on three tags becomes three objects, each with all its polygons of one tag.
            if (!used) continue;
            // An angle of 0 from the file counts as given; only a negative one falls back to the
            // default.
            const double angle = group.creaseAngle >= 0 ? group.creaseAngle : defaultAngle;
            ImportGroupObject(
                parent, group.name, unnamed, path, created, [&](PackedObjDB& target) { BuildPartMesh(group, t, target); },
                reader.tags[t], angle, !group.uvs.empty());
        }
    }
    if (reader.damaged) ReportDiagnostic("LWO import: damaged chunk, reading stopped.\n");
    return reader.damaged ? -1 : 0;
}
