/*
 * Converts scene objects to and from FACT, a tree of chunks that each start with a four-letter id
 * and a big-endian size. Writing builds the whole file in memory: each object is split into
 * sections, each section becomes one GRUP form, and sizes are filled in as chunks close. Reading
 * walks the same tree, collects each group's points and elements, and builds the meshes only after
 * the walk has ended. Both directions mirror z, so a position written and read back through CORD
 * keeps its sign. Element indexes have no stored width: writer and reader derive it from the
 * group's corner count by the same thresholds, which must stay equal.
 */
#include "io/FactFile.h"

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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

using namespace io::detail;

// ---- Extended values -------------------------------------------------------------------

void EncodeFactExtended(double value, uint8_t out[12]) {
    // The layout is eight mantissa bytes, lowest first, two bytes left at zero, then the sign and
    // 15-bit exponent, low byte first. Clearing everything first supplies those two zero bytes and
    // is also the full encoding of zero; a NaN is stored as zero too.
    std::memset(out, 0, 12);
    if (value == 0.0 || std::isnan(value)) return;
    const bool negative = value < 0;
    uint32_t exponentWord = 0;
    uint64_t mantissa = 0;
    if (std::isinf(value)) {
        exponentWord = 0x7FFF;
    } else {
        int exponent = 0;
        const double fraction = std::frexp(std::fabs(value), &exponent);  // 0.5 <= fraction < 1
        // The top mantissa bit is stored explicitly, as the fraction is at least one half. For
        // 1.0, frexp gives 0.5 and exponent 1, so the mantissa is 2^63 and the biased exponent 1 -
        // 1 + 16383 = 0x3FFF; out[7] becomes 0x80, out[10] 0xFF and out[11] 0x3F.
        mantissa = uint64_t(std::ldexp(fraction, 64));
        const int biased = exponent - 1 + 16383;
        exponentWord = uint32_t(std::clamp(biased, 0, 0x7FFF));
        if (biased >= 0x7FFF) mantissa = 0;
    }
    if (negative) exponentWord |= 0x8000;
    for (int i = 0; i < 8; ++i) out[i] = uint8_t((mantissa >> (8 * i)) & 0xFF);
    out[10] = uint8_t(exponentWord & 0xFF);
    out[11] = uint8_t(exponentWord >> 8);
}

double DecodeFactExtended(const uint8_t bytes[12]) {
    uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | bytes[i];
    const uint32_t word = uint32_t(bytes[10]) | (uint32_t(bytes[11]) << 8);
    const bool negative = (word & 0x8000) != 0;
    const int exponent = int(word & 0x7FFF);
    double value = 0;
    // The top exponent value means infinity whatever the mantissa holds. Otherwise the mantissa
    // counts as an integer, hence the extra 63: for 1.0 this is 2^63 scaled by 2^(16383 - 16383 -
    // 63), which is 1 again.
    if (exponent == 0x7FFF) value = INFINITY;
    else value = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return negative ? -value : value;
}

// ---- Writing ---------------------------------------------------------------------------

namespace {

/// The matrix in FACT space (z negated on both sides), fourth column (0, 0, 0, 1).
Matrix4 ToFactSpace(const Matrix4& m) {
    // Only entries with exactly one index equal to 2 change sign; m[2][2] would be negated twice
    // and so stays. Applying the function twice restores the first three columns, which is why
    // ReadInfo can use it for the way back. Translation lies in row 3, so resetting the fourth
    // column does not lose it.
    Matrix4 r = m;
    r.m[0][2] = -r.m[0][2];
    r.m[1][2] = -r.m[1][2];
    r.m[2][0] = -r.m[2][0];
    r.m[2][1] = -r.m[2][1];
    r.m[3][2] = -r.m[3][2];
    for (int i = 0; i < 3; ++i) r.m[i][3] = 0.0;
    r.m[3][3] = 1.0;
    return r;
}

Matrix4 InverseTranspose(const Matrix4& m) {
    Matrix4 inverse = m;
    Matrix4 result;
    // A matrix that cannot be inverted gives the identity, so a flattened object still gets a
    // valid matrix in the file.
    if (inverse.Invert() != 0) {
        result.SetIdentity();
        return result;
    }
    TransposeMatrix4(result, inverse);
    return result;
}

// Begin calls write a zero size and return its position; End fills it in from the current length
// of the output. Each Begin therefore needs its End right after the last byte of its content,
// inner chunks before the form around them, or the size would cover a neighbour or leave content
// out.
class FactWriter {
public:
    ByteSink out;

    size_t BeginForm(const char* type) {
        out.Raw("FORM", 4);
        const size_t at = out.Size();
        out.U32BE(0);
        out.Raw(type, 4);
        return at;
    }
    size_t BeginChunk(const char* id) {
        out.Raw(id, 4);
        const size_t at = out.Size();
        out.U32BE(0);
        return at;
    }
    // The size leaves out the id and the size field itself but counts a form's type. TVER's two
    // four-byte values give 8, and the FHDR form around it gives 4 + 8 + 8 = 20. No padding byte
    // follows an odd size, and the reader expects none.
    void End(size_t at) { out.PatchU32BE(at, uint32_t(out.Size() - at - 4)); }
    void Ext(double value) {
        uint8_t bytes[12];
        EncodeFactExtended(value, bytes);
        out.Raw(bytes, 12);
    }
    void Matrix(const Matrix4& m) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) Ext(m.m[r][c]);
        }
    }
    void Bytes4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        out.U8(a);
        out.U8(b);
        out.U8(c);
        out.U8(d);
    }
};

// Expects 0 to 1: the factor 255.99 lets 1.0 reach 255 while 0.5 truncates to 127. Larger values
// wrap through the mask and are not clamped, so 1.01 would give 2.
uint32_t ColorByte(double value) { return uint32_t(int(value * 255.99)) & 0xFF; }

// What differs between the groups of one object. Slot -1 stands for an object written as a single
// unassigned section. The matrix is the object's local one for the first section and the identity
// for later ones, and the grey colour remains in the element records when there is no material.
struct FactSection {
    int32_t slot = -1;
    std::string name;
    Matrix4 matrix;
    int32_t further = 0;
    bool hasMaterial = false;
    MaterialValues material;
    float color[3] = {0.5f, 0.5f, 0.5f};
};

void WriteGroup(FactWriter& w, const PackedObjDB& mesh, const SectionPlan& plan, const FactSection& s, Object& object) {
    // The corner table: every distinct (vertex, texture, normal) triple of the section's
    // polygons, in sorted order.
    const bool hasTex = (mesh.flags & PackedObjDB::kHasTexCoords) != 0;
    const bool hasNormals = (mesh.flags & PackedObjDB::kHasNormals) != 0;
    std::vector<std::array<int32_t, 3>> table;
    std::vector<int32_t> polygons;
    for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
        const FaceView face = PackedFaceView(mesh, f);
        if (face.kind != kMeshPolygon || face.count == 0) continue;
        // A real slot takes only the faces whose part belongs to its section; slot -1 takes every
        // polygon, but only when the plan says that nothing is assigned.
        if (s.slot >= 0 ? !PartInSection(plan, s.slot, face.part) : !plan.unassignedOnly) continue;
        polygons.push_back(f);
        for (int32_t j = 0; j < face.count; ++j) {
            const int32_t c = face.corners[j];
            // One corner index addresses vertex, texture coordinate and normal alike, and -1 marks
            // data the mesh does not have. Corners 7, 3, 7, 9 leave the entries for 3, 7 and 9
            // after sorting and removing duplicates.
            table.push_back({c, hasTex ? c : -1, hasNormals ? c : -1});
        }
    }
    std::sort(table.begin(), table.end());
    table.erase(std::unique(table.begin(), table.end()), table.end());
    // Gives the place of a corner in the table, counted from 1 because 0 in an element means "no
    // corner": with entries 3, 7 and 9, corner 7 gives 2. The key must be built just like the
    // table entries, and the table must stay sorted for the binary search.
    auto position = [&](int32_t c) {
        const std::array<int32_t, 3> key{c, hasTex ? c : -1, hasNormals ? c : -1};
        return int32_t(std::lower_bound(table.begin(), table.end(), key) - table.begin()) + 1;
    };
    const size_t n = table.size();

    const size_t group = w.BeginForm("GRUP");
    const size_t header = w.BeginForm("GHDR");
    const size_t info = w.BeginChunk("GINF");
    w.out.U32BE(uint32_t(n));
    // Counts source polygons. ELEM may hold a different number of records, since larger polygons
    // are split there.
    w.out.U32BE(uint32_t(polygons.size()));
    w.out.U32BE(0);
    double box[6] = {1e20, 1e20, 1e20, -1e20, -1e20, -1e20};
    for (const auto& entry : table) {
        const Point3 p = mesh.Vertex(entry[0]);
        const double c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            box[k] = std::fmin(box[k], c[k]);
            box[k + 3] = std::fmax(box[k + 3], c[k]);
        }
    }
    // Negating z swaps its limits, so the lower one comes from the maximum: z from 2 to 5 is
    // written as -5 to -2.
    for (double v : {box[0], box[1], -box[5], box[3], box[4], -box[2]}) w.out.F32BE(float(v));
    w.out.U32BE(0x24600007u);
    const std::string name = CutName(s.name.c_str(), 32);
    // The field is a length byte followed by at most 31 characters and zeros. The copy below
    // relies on CutName keeping the name within those 31.
    char field[32] = {};
    field[0] = char(name.size());
    std::memcpy(field + 1, name.data(), name.size());
    w.out.Raw(field, 32);
    w.out.U32BE(0);
    w.out.U16BE(0);
    const Matrix4 world = ToFactSpace(object.GetWorldMatrix());
    const Matrix4 local = ToFactSpace(s.matrix);
    // Of the four matrices in this chunk ReadInfo uses only this first one, so it must stay
    // directly behind the name field and the six bytes after it.
    w.Matrix(world);
    w.Matrix(ToFactSpace(InverseTranspose(world)));
    w.Matrix(local);
    w.Matrix(ToFactSpace(InverseTranspose(local)));
    w.out.U32BE(uint32_t(s.further));
    w.out.U32BE(uint32_t(s.further));
    w.out.U32BE(0);
    w.End(info);

    NodeTransform& transform = object.GetLocalTransform();
    const Point3 pivot = transform.GetOrigin();
    const bool first = s.slot == 0;
    const size_t link = w.BeginChunk("GLNK");
    w.out.U16BE(first ? 0 : 9);
    for (int i = 0; i < 12; ++i) w.Ext(0);
    w.Ext(pivot.x);
    w.Ext(pivot.y);
    w.Ext(-pivot.z);
    w.Ext(first ? -pivot.x : 0);
    w.Ext(first ? -pivot.y : 0);
    w.Ext(first ? pivot.z : 0);
    for (int i = 0; i < 6; ++i) w.Ext(0);
    Matrix4 identity;
    identity.SetIdentity();
    w.Matrix(identity);
    w.out.U32BE(0xC0000001u);
    const Point3 scale = transform.GetScale();
    w.Ext(first ? 1.0 : scale.x);
    w.Ext(first ? 1.0 : scale.y);
    w.Ext(first ? 1.0 : scale.z);
    w.End(link);

    const size_t placement = w.BeginChunk("GSTR");
    // Slot 0 carries the object's own translation, rotation and scale; other slots get zeros and a
    // scale of one.
    if (first) {
        const Point3 translate = transform.GetTranslate();
        w.Ext(translate.x + pivot.x);
        w.Ext(translate.y + pivot.y);
        w.Ext(-(translate.z + pivot.z));
        for (int i = 0; i < 3; ++i) w.Ext(0);
        double rx = 0, ry = 0, rz = 0;
        transform.GetMatrix().ToEulerAngles(rx, ry, rz, "yxz");
        // Mirroring z reverses the sense of turns about x and y but not about z, so only the first
        // two angles change sign.
        w.Ext(-rx);
        w.Ext(-ry);
        w.Ext(rz);
        w.Ext(scale.x);
        w.Ext(scale.y);
        w.Ext(scale.z);
    } else {
        for (int i = 0; i < 9; ++i) w.Ext(0);
        for (int i = 0; i < 3; ++i) w.Ext(1.0);
    }
    w.End(placement);

    if (s.hasMaterial) {
        const MaterialValues& m = s.material;
        const uint32_t S = ColorByte(m.brightness), T = ColorByte(m.transparency);
        const size_t attributes = w.BeginChunk("GATR");
        w.out.U16BE(10);
        // ReadAttributes finds its values by position among these four-byte groups, counted after
        // the flags: the colour is group 0 and the transparency group 4. Adding or moving a group
        // here breaks that. The chunk body must stay 2 + 56 bytes long.
        w.Bytes4(255, ColorByte(m.red), ColorByte(m.green), ColorByte(m.blue));
        w.Bytes4(255, 255, 255, 255);
        w.Bytes4(255, S, S, S);
        w.out.F32BE(float(m.sharpness));
        w.Bytes4(255, T, T, T);
        w.out.F32BE(0);
        w.Bytes4(255, S, S, S);
        w.Bytes4(0, 0, 0, 0);
        w.out.F32BE(0);
        w.out.F32BE(0);
        w.Bytes4(255, T, T, T);
        w.Bytes4(255, 255, 255, 255);
        w.out.F32BE(1.0f);
        w.out.F32BE(1.0f);
        w.End(attributes);
    }
    w.End(header);

    const size_t cord = w.BeginChunk("CORD");
    for (const auto& entry : table) {
        const Point3 p = mesh.Vertex(entry[0]);
        w.out.F32BE(float(p.x));
        w.out.F32BE(float(p.y));
        w.out.F32BE(float(-p.z));
    }
    w.End(cord);
    const size_t nvrt = w.BeginChunk("NVRT");
    for (const auto& entry : table) {
        // A mesh without normals still writes one entry for each corner, as TVRT does for texture
        // coordinates. The three lists thus keep equal lengths, which read_fact demands before it
        // uses the optional ones.
        const Point3 q = entry[2] >= 0 ? mesh.Normal(entry[2]) : Point3{};
        w.out.F32BE(float(q.x));
        w.out.F32BE(float(q.y));
        w.out.F32BE(float(-q.z));
    }
    w.End(nvrt);
    const size_t tvrt = w.BeginChunk("TVRT");
    for (const auto& entry : table) {
        const Point3 t = entry[1] >= 0 ? mesh.TexCoord(entry[1]) : Point3{};
        w.out.F32BE(float(t.x));
        w.out.F32BE(float(t.y));
        w.out.F32BE(0.0f);
    }
    w.End(tvrt);

    // Indexes run from 1 to n, so 255 corners still fit in one byte while 256 need two. The width
    // is not stored: ReadElements works it out from the positions read so far, so CORD has to come
    // before ELEM.
    const int width = n < 256 ? 1 : (n <= 65535 ? 2 : (n <= 16777215 ? 3 : 4));
    const size_t elem = w.BeginChunk("ELEM");
    // An element is six bytes, the second of them zero and the last three the colour, then four
    // indexes with the high byte first. With 300 corners, index 258 is written as 1, 2. A triangle
    // has 0 as its fourth index.
    auto record = [&](int32_t a, int32_t b, int32_t c, int32_t d) {
        w.out.U8(0);
        w.out.U8(0);
        w.out.U8(255);
        for (float channel : s.color) w.out.U8(ColorByte(channel));
        for (int32_t index : {a, b, c, d}) {
            for (int k = width - 1; k >= 0; --k) w.out.U8(uint32_t(index) >> (8 * k));
        }
    };
    for (int32_t f : polygons) {
        const FaceView face = PackedFaceView(mesh, f);
        const int32_t m = face.count;
        if (m < 3) continue;
        std::vector<int32_t> c(static_cast<size_t>(m));
        for (int32_t j = 0; j < m; ++j) c[size_t(j)] = position(face.corners[j]);
        if (m == 3) {
            record(c[0], c[1], c[2], 0);
            continue;
        }
        // Polygons are cut into a fan of quads around corner 0, and an odd corner count leaves one
        // closing triangle. Five corners give (0, 1, 2, 3) and (0, 3, 4); six give (0, 1, 2, 3)
        // and (0, 3, 4, 5).
        const int32_t quads = (m - 2) / 2;
        for (int32_t j = 0; j < quads; ++j) record(c[0], c[size_t(2 * j + 1)], c[size_t(2 * j + 2)], c[size_t(2 * j + 3)]);
        if (m % 2 != 0) record(c[0], c[size_t(m - 2)], c[size_t(m - 1)], 0);
    }
    w.End(elem);
    w.End(group);
}

}  // namespace

int write_fact(const char* path, PointerArray objects, int quality) {
    BusyCursor cursor;
    FactWriter w;
    const size_t root = w.BeginForm("3DFL");
    const size_t fileHeader = w.BeginForm("FHDR");
    const size_t version = w.BeginChunk("TVER");
    w.out.U32BE(0);
    w.Bytes4(0xB6, 0x63, 0xF2, 0x2F);
    w.End(version);
    w.End(fileHeader);
    int32_t faceCounter = 0;
    ForEachExportMesh(objects, quality, [&](const ExportMesh& item) {
        const PartCensus census = TakeCensus(*item.mesh, cursor, faceCounter);
        const SectionPlan plan = PlanSections(census, *item.mesh);
        if (plan.empty) {
            // Only this object is skipped; the others are still written, and a file holding
            // nothing but the header still counts as success.
            ReportDiagnostic("write_fact: no geometry to export!\n");
            return;
        }
        Object& object = *item.object;
        FactSection s;
        s.matrix = object.GetLocalTransform().GetMatrix();
        if (plan.unassignedOnly) {
            s.name = UnassignedSectionName(item, false);
            WriteGroup(w, *item.mesh, plan, s, object);
            return;
        }
        bool first = true;
        for (int32_t slot : plan.slots) {
            s.slot = slot;
            s.name = SlotSectionName(item, slot, "-Section ");
            // The first section announces how many more follow it: three slots give 2, 0, 0. It
            // alone keeps the object's local matrix.
            s.further = first ? int32_t(plan.slots.size()) - 1 : 0;
            if (!first) s.matrix.SetIdentity();
            first = false;
            s.hasMaterial = IsExtrudedObject(object);
            if (s.hasMaterial) {
                s.material = MaterialValuesOf(object.GetScene(), SlotMaterialName(object, slot));
                s.color[0] = s.material.red;
                s.color[1] = s.material.green;
                s.color[2] = s.material.blue;
            }
            WriteGroup(w, *item.mesh, plan, s, object);
        }
    });
    w.End(root);
    // Nothing touches the disk until here, when all sizes are final.
    return WriteWholeFile(path, w.out.bytes, "FACT") ? 0 : -1;
}

// ---- Reading ---------------------------------------------------------------------------

namespace {

/// One group as read; its mesh is made when the whole file is known, so the chunks of a
/// group may come in any order.
struct FactGroup {
    ObjectP* object = nullptr;
    std::vector<Point3> positions;
    std::vector<Point3> normals;
    std::vector<Point3> texCoords;
    // Corner lists counted from 0 into positions; the same numbers index normals and texCoords
    // when those lists are used.
    std::vector<std::vector<int32_t>> elements;
};

// Holds the state of one import. Chunks apply to the newest group, wherever they stand in the
// tree. Once damaged is set, every level of Walk returns, and read_fact still builds what was
// collected.
struct FactReader {
    SceneMember& parent;
    SceneX& scene;
    const char* path;
    PointerArray& created;
    std::vector<FactGroup> groups;
    int32_t groupCounter = 1;
    int32_t chunkCounter = 0;
    bool damaged = false;
    BusyCursor cursor;

    FactReader(SceneMember& parent, const char* path, PointerArray& created)
        : parent(parent), scene(ParentScene(parent)), path(path), created(created) {}

    // The pointer goes into the vector and is valid only until NewGroup adds another entry, so
    // Walk asks for it again at each chunk.
    FactGroup* Current() { return groups.empty() || groups.back().object == nullptr ? nullptr : &groups.back(); }

    static bool Ext(ByteCursor& in, double& out) {
        uint8_t bytes[12];
        if (!in.Bytes(bytes, 12)) return false;
        out = DecodeFactExtended(bytes);
        // Infinity, or a number too large for a double, becomes 0, which keeps it out of matrices
        // and placements.
        if (!std::isfinite(out)) out = 0.0;
        return true;
    }

    void NewGroup() {
        // A provisional name, so that a group without a usable GINF name still has one of its own.
        // ReadInfo replaces it later.
        const std::string name = "FACT group" + std::to_string(groupCounter++);
        char buffer[Scene::kNameBufferSize] = {};
        std::snprintf(buffer, sizeof buffer, "%s", name.c_str());
        scene.MakeUniqueName(buffer);
        FactGroup group;
        group.object = CreateImportObject(parent, buffer, name.c_str(), path, created);
        groups.push_back(std::move(group));
    }

    void ReadInfo(ByteCursor& in, FactGroup& g) {
        // Passes over what WriteGroup puts before the name: three counts (12 bytes), the box of
        // six floats (24) and one word (4).
        if (!in.Skip(12 + 24 + 4)) return;
        uint8_t field[32];
        if (!in.Bytes(field, 32) || !in.Skip(6)) return;
        // The length byte comes from the file, so it is limited to the 31 bytes that follow it in
        // the field.
        const size_t length = std::min<size_t>(field[0], 31);
        std::string name(reinterpret_cast<const char*>(field + 1), length);
        name = name.c_str();  // a zero inside ends the name
        if (!name.empty()) {
            const std::string unique = UniqueImportName(scene, name.c_str(), true);
            g.object->SetName(unique.c_str());
            g.object->SetOrigName(unique.c_str());
        }
        Matrix4 world;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                if (!Ext(in, world.m[r][c])) return;
            }
        }
        world = ToFactSpace(world);
        Matrix4 parentInverse;
        parentInverse.SetIdentity();
        // The file stores a world matrix, while the object needs one relative to its parent. If
        // the parent is not a DAGNode, or its matrix cannot be inverted, the identity stands in
        // and the world matrix becomes the local one.
        if (auto* node = dynamic_cast<DAGNode*>(&parent); node != nullptr) {
            parentInverse = node->GetWorldMatrix();
            if (parentInverse.Invert() != 0) parentInverse.SetIdentity();
        }
        Matrix4 local;
        MultiplyMatrix4(local, parentInverse, world);
        g.object->GetLocalTransform().SetMatrix(local);
    }

    void ReadPlacement(ByteCursor& in, FactGroup& g) {
        double values[12];
        for (double& v : values) {
            if (!Ext(in, v)) return;
        }
        NodeTransform& transform = g.object->GetLocalTransform();
        // Only the second triple is used, as the origin. The matrix is saved before and set again
        // after the origin changes, so the placement made by ReadInfo survives whatever SetOrigin
        // does to it. A short chunk returns earlier and changes nothing.
        const Matrix4 before = transform.GetMatrix();
        transform.SetOrigin({values[3], values[4], -values[5]});
        transform.SetMatrix(before);
    }

    void ReadAttributes(ByteCursor& in, FactGroup& g) {
        uint16_t flags = 0;
        uint8_t bytes[56];
        if (!in.U16BE(flags) || !in.Bytes(bytes, 56)) return;
        // Groups of four bytes after the flags: 0 colour, 1 white, 2 specular, 3 sharpness,
        // 4 transparency, ..., 12 (the last group before the two closing floats).
        const uint8_t* color = (flags & 7) != 0 ? bytes : bytes + 4 * 11;
        // The writer's flags value 10 gives 10 & 7 = 2, so its files take the colour from group 0;
        // with the low three bits clear it comes from group 11.
        MaterialValues values;
        values.red = color[1] / 255.0f;
        values.green = color[2] / 255.0f;
        values.blue = color[3] / 255.0f;
        values.alpha = color[0] / 255.0f;
        // The transparency group holds 255 and then the amount three times.
        values.transparency = bytes[4 * 4 + 1] / 255.0;
        // The material is named after the object as it is called now, so GINF has to come before
        // GATR for the group's own name to appear in it.
        const std::string name = UniqueImportName(scene, (std::string(g.object->GetName()) + " Material").c_str(), true);
        CreateImportMaterial(scene, name.c_str(), values);
        g.object->AssignMaterial(0, name.c_str(), true);
    }

    static void ReadTriples(ByteCursor& in, std::vector<Point3>& out, bool negateZ) {
        float v[3];
        // Fewer than 12 bytes left at the end are ignored. A value that is not finite becomes 0
        // instead of dropping the point, since a missing entry would shift every later index.
        while (in.Remaining() >= 12 && in.F32BE(v[0]) && in.F32BE(v[1]) && in.F32BE(v[2])) {
            const double z = std::isfinite(v[2]) ? v[2] : 0.0;
            out.push_back({std::isfinite(v[0]) ? v[0] : 0.0, std::isfinite(v[1]) ? v[1] : 0.0, negateZ ? -z : z});
        }
    }

    void ReadElements(ByteCursor& in, FactGroup& g) {
        const size_t n = g.positions.size();
        // Must match the thresholds in WriteGroup. It uses the positions known at this moment;
        // without any, every index is out of range and no element is kept.
        const int width = n < 256 ? 1 : (n <= 65535 ? 2 : (n <= 16777215 ? 3 : 4));
        while (in.Remaining() >= 2) {
            const uint8_t second = in.Here()[1];
            // A nonzero second byte marks a record of another kind: two bytes, a four-byte length
            // and that many bytes of data, all skipped. The byte is only looked at, so the element
            // branch can still skip its full six-byte head.
            if (second != 0) {
                uint32_t length = 0;
                if (!in.Skip(2) || !in.U32BE(length) || !in.Skip(length)) return;
                continue;
            }
            if (!in.Skip(6)) return;
            std::vector<int32_t> corners;
            bool valid = true;
            for (int k = 0; k < 4; ++k) {
                uint32_t index = 0;
                for (int b = 0; b < width; ++b) {
                    uint8_t byte = 0;
                    if (!in.U8(byte)) return;
                    index = (index << 8) | byte;
                }
                // Zero is an unused place, so 1, 2, 3, 0 gives the triangle 0, 1, 2. An element
                // with a bad index is still read to its end, which keeps the next one aligned.
                if (index == 0) continue;
                // An index that names no corner of the group makes the element unusable.
                if (index > n) valid = false;
                corners.push_back(int32_t(index - 1));
            }
            if (valid && corners.size() >= 3) g.elements.push_back(std::move(corners));
        }
    }

    // Forms nest three deep in these files; deeper nesting is damage.
    static constexpr int kMaxDepth = 8;

    void Walk(ByteCursor& in, int depth) {
        // Bounds the recursion, whose depth is otherwise decided by the file.
        if (depth > kMaxDepth) {
            damaged = true;
            return;
        }
        while (in.Remaining() >= 8) {
            char id[4];
            uint32_t size = 0;
            in.Bytes(id, 4);
            in.U32BE(size);
            if (++chunkCounter % 1000 == 0) cursor.Step(1);
            ByteCursor content;
            // The content cursor is confined to the chunk, so a handler that stops early or finds
            // too little data cannot shift the position of the next chunk. A size beyond the
            // enclosing data ends the whole walk.
            if (!in.Take(size, content)) {
                damaged = true;
                return;
            }
            auto is = [&](const char* key) { return std::memcmp(id, key, 4) == 0; };
            if (is("FORM")) {
                char type[4];
                if (!content.Bytes(type, 4)) continue;
                auto isType = [&](const char* key) { return std::memcmp(type, key, 4) == 0; };
                // The group must exist before its content is walked, because the chunks inside go
                // to the newest group. Forms of other types, such as FHDR, are passed over whole.
                if (isType("GRUP")) NewGroup();
                if (isType("3DFL") || isType("GHDR") || isType("GRUP")) Walk(content, depth + 1);
                if (damaged) return;
                continue;
            }
            FactGroup* g = Current();
            if (g == nullptr) continue;
            if (is("GINF")) ReadInfo(content, *g);
            else if (is("GSTR")) ReadPlacement(content, *g);
            else if (is("GATR")) ReadAttributes(content, *g);
            else if (is("CORD")) ReadTriples(content, g->positions, true);
            else if (is("DCOR")) {
                double v[3];
                while (content.F64BE(v[0]) && content.F64BE(v[1]) && content.F64BE(v[2])) {
                    g->positions.push_back({std::isfinite(v[0]) ? v[0] : 0.0, std::isfinite(v[1]) ? v[1] : 0.0,
                                            std::isfinite(v[2]) ? v[2] : 0.0});
                }
            } else if (is("NVRT")) ReadTriples(content, g->normals, true);
            else if (is("TVRT")) ReadTriples(content, g->texCoords, false);
            else if (is("ELEM")) ReadElements(content, *g);
        }
    }
};

}  // namespace

int read_fact(const char* path, SceneMember& parent, PointerArray& created) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return -1;
    FactReader reader(parent, path, created);
    ByteCursor in(bytes);
    reader.Walk(in, 0);
    for (FactGroup& g : reader.groups) {
        ObjectP* object = g.object;
        PackedObjDB* mesh = object->MeshForMode(1);
        if (mesh == nullptr) continue;
        mesh->Clear();
        const size_t n = g.positions.size();
        // Elements have one index for all three lists, so normals or texture coordinates are used
        // only if there is exactly one for each position; otherwise the list is ignored.
        const bool withNormals = !g.normals.empty() && g.normals.size() == n;
        const bool withTex = !g.texCoords.empty() && g.texCoords.size() == n;
        for (const Point3& p : g.positions) mesh->AddVertex(p);
        if (withNormals) {
            for (const Point3& q : g.normals) {
                const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
                // Normals are scaled to length one, so (0, 0, 2) becomes (0, 0, 1); one of zero
                // length is kept as it is to avoid dividing by zero.
                mesh->AddNormal(length > 0 ? Point3{q.x / length, q.y / length, q.z / length} : q);
            }
        }
        if (withTex) {
            for (const Point3& t : g.texCoords) mesh->AddTexCoord(t);
        }
        for (const std::vector<int32_t>& e : g.elements) {
            const int32_t count = int32_t(e.size());
            mesh->AddFace(kMeshPolygon, 0, count, e.data(), withTex ? count : 0, withTex ? e.data() : nullptr,
                          withNormals ? count : 0, withNormals ? e.data() : nullptr, -1);
        }
        // Asked before BuildNormals runs, because the answer also selects the shading angle below:
        // -1 when the file's normals are kept, the default angle when they were built here.
        const bool fileNormals = MeshHasNormals(*mesh);
        if (!fileNormals) BuildNormals(*mesh, DefaultHardShadingAngle());
        if (withTex) mesh->flags |= PackedObjDB::kHasTexCoords;
        if (withNormals) mesh->flags |= PackedObjDB::kHasNormals;
        mesh->ClearSources();
        object->CommitImportedMesh();
        object->SetHardShadingAngle(fileNormals ? -1.0 : DefaultHardShadingAngle(), false);
    }
    if (reader.damaged) ReportDiagnostic("FACT import: damaged chunk, reading stopped.\n");
    return reader.damaged ? -1 : 0;
}
