#include "objects/GeometryCmd.h"

#include "mesh/FaceBuilder.h"
#include "mesh/GeometryInterface.h"
#include "mesh/PackedObjDB.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/Point3.h"
#include "foundation/SceneTextValues.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

static NameTable& GeometryCmdCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* GeometryCmd::CommandTable() const { return &GeometryCmdCommands(); }

static PackedObjDB* TargetOf(CommandEnabler& object) { return static_cast<GeometryCmd&>(object).Target(); }

// ---------------------------------------------------------------------------------------
// Field reads

// A decimal index in [first, last): leading blanks, an optional sign, then at least one
// digit; the text after the digits is ignored. Huge values saturate so that the range
// checks of the callers reject them.
static bool ParseIndexText(const char* first, const char* last, int64_t* out) {
    while (first < last && (*first == ' ' || *first == '\t')) ++first;
    bool negative = false;
    if (first < last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    if (first == last || *first < '0' || *first > '9') return false;
    constexpr int64_t kSaturated = int64_t(1) << 40;
    int64_t value = 0;
    for (; first < last && *first >= '0' && *first <= '9'; ++first) {
        if (value < kSaturated) value = value * 10 + (*first - '0');
    }
    *out = negative ? -value : value;
    return true;
}

// One index token of a packed element line: a packed vertex of this block (numbered from
// 0 after the vertices the target held before the block), which must exist already.
static bool ReadPackedIndex(CommandIO& stream, int32_t firstVertex, int32_t vertexCount, int32_t* out) {
    char token[CommandIO::kTokenSize];
    if (stream.NextToken(token, sizeof token) != kCommandOk) return false;
    token[sizeof token - 1] = '\0';
    int64_t value = 0;
    if (!ParseIndexText(token, token + std::strlen(token), &value)) return false;
    if (value < 0 || value >= int64_t(vertexCount) - firstVertex) return false;
    *out = int32_t(firstVertex + value);
    return true;
}

// A count, part or flag field ("on"/"off" or a decimal integer) within [low, high].
static bool ReadIntField(CommandIO& stream, int32_t low, int32_t high, int32_t* out) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return false;
    if (value < low || value > high) return false;
    *out = value;
    return true;
}

// Parts are stored in 16 bits; a part that does not fit would silently shade the element
// with another material, so it is refused.
static bool ReadPart(CommandIO& stream, int32_t* out) { return ReadIntField(stream, INT16_MIN, INT16_MAX, out); }

// Points are read finite: a NaN or infinity in a mesh poisons its bounds and every ray
// that meets it.
using scenetext::ReadFinitePoint3;
using scenetext::ReadSwitchByte;

// ---------------------------------------------------------------------------------------
// Unpacked vocabulary

static int ReadVertexLine(CommandIO& stream, CommandEnabler& object) {
    Point3 p;
    if (TargetOf(object) == nullptr || ReadFinitePoint3(stream, p) != kCommandOk) return kCommandFailed;
    TargetOf(object)->AddVertex(p);
    return kCommandOk;
}

static int ReadNormalLine(CommandIO& stream, CommandEnabler& object) {
    Point3 p;
    if (TargetOf(object) == nullptr || ReadFinitePoint3(stream, p) != kCommandOk) return kCommandFailed;
    TargetOf(object)->AddNormal(p);
    return kCommandOk;
}

static int ReadTexCoordLine(CommandIO& stream, CommandEnabler& object) {
    Point3 p;
    if (TargetOf(object) == nullptr || ReadFinitePoint3(stream, p) != kCommandOk) return kCommandFailed;
    TargetOf(object)->AddTexCoord(p);
    return kCommandOk;
}

namespace {
/// One corner token of the unpacked form: "v/t/n", "v/t/", "v//n" or "v//".
struct CornerToken {
    int64_t vertex = 0;
    int64_t texCoord = -1;
    int64_t normal = -1;
    bool hasTexCoord = false;
    bool hasNormal = false;
};
} // namespace

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

static bool ParseCornerToken(const char* token, CornerToken* out) {
    const char* end = token + std::strlen(token);
    const char* firstSlash = std::strchr(token, '/');
    if (firstSlash == nullptr) return false;
    CornerToken corner;
    if (!ParseIndexText(token, firstSlash, &corner.vertex)) return false;
    const char* secondSlash = firstSlash + 1;
    if (*secondSlash != '/') {
        secondSlash = std::strchr(firstSlash + 1, '/');
        if (secondSlash == nullptr) return false;
        if (!ParseIndexText(firstSlash + 1, secondSlash, &corner.texCoord)) return false;
        corner.hasTexCoord = true;
    }
    if (IsDigit(secondSlash[1])) {
        if (!ParseIndexText(secondSlash + 1, end, &corner.normal)) return false;
        corner.hasNormal = true;
    }
    *out = corner;
    return true;
}

// Reads one unpacked element of `fixedCount` corners (0: the count leads the line) and
// hands it to the target; every index must name an item the block has already defined.
// `AddFace` takes one entry per corner in each list it is given, so when only some
// corners name a texture coordinate or a normal, the others are completed with -1 (none).
static int ReadUnpackedElement(CommandIO& stream, CommandEnabler& object, int32_t kind, int32_t fixedCount) {
    PackedObjDB* target = TargetOf(object);
    if (target == nullptr) return kCommandFailed;
    int32_t n = fixedCount;
    if (fixedCount == 0 && !ReadIntField(stream, 1, GeometryCmd::kMaxCorners, &n)) return kCommandFailed;
    int32_t part = -1;
    if (!ReadPart(stream, &part)) return kCommandFailed;

    const int64_t vertexCount = target->SourceVertexCount();
    const int64_t texCoordCount = target->SourceTexCoordCount();
    const int64_t normalCount = target->SourceNormalCount();
    std::vector<CornerToken> corners;
    corners.reserve(size_t(n));
    bool anyTexCoord = false;
    bool anyNormal = false;
    char token[CommandIO::kTokenSize];
    for (int32_t k = 0; k < n; ++k) {
        if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
        token[sizeof token - 1] = '\0';
        CornerToken corner;
        if (!ParseCornerToken(token, &corner)) return kCommandFailed;
        if (corner.vertex < 0 || corner.vertex >= vertexCount) return kCommandFailed;
        if (corner.hasTexCoord && (corner.texCoord < 0 || corner.texCoord >= texCoordCount)) return kCommandFailed;
        if (corner.hasNormal && (corner.normal < 0 || corner.normal >= normalCount)) return kCommandFailed;
        anyTexCoord = anyTexCoord || corner.hasTexCoord;
        anyNormal = anyNormal || corner.hasNormal;
        corners.push_back(corner);
    }

    FaceBuilder builder(target, kind);
    if (kind == kMeshPolygon) builder.InitAsPolygon(target);
    else if (kind == kMeshLine) builder.InitAsLine(target);
    else builder.InitAsPoint(target);
    builder.Reset();
    builder.SetPart(part);
    for (const CornerToken& corner : corners) {
        builder.AddVertexIndex(int32_t(corner.vertex));
        if (anyTexCoord) builder.AddTexCoordIndex(corner.hasTexCoord ? int32_t(corner.texCoord) : -1);
        if (anyNormal) builder.AddNormalIndex(corner.hasNormal ? int32_t(corner.normal) : -1);
    }
    return builder.Emit() >= 0 ? kCommandOk : kCommandFailed;
}

static int ReadF3(CommandIO& s, CommandEnabler& o) { return ReadUnpackedElement(s, o, kMeshPolygon, 3); }
static int ReadF4(CommandIO& s, CommandEnabler& o) { return ReadUnpackedElement(s, o, kMeshPolygon, 4); }
static int ReadFn(CommandIO& s, CommandEnabler& o) { return ReadUnpackedElement(s, o, kMeshPolygon, 0); }
static int ReadL2(CommandIO& s, CommandEnabler& o) { return ReadUnpackedElement(s, o, kMeshLine, 2); }
static int ReadL3(CommandIO& s, CommandEnabler& o) { return ReadUnpackedElement(s, o, kMeshLine, 3); }
static int ReadL4(CommandIO& s, CommandEnabler& o) { return ReadUnpackedElement(s, o, kMeshLine, 4); }
static int ReadLn(CommandIO& s, CommandEnabler& o) { return ReadUnpackedElement(s, o, kMeshLine, 0); }
static int ReadP(CommandIO& s, CommandEnabler& o) { return ReadUnpackedElement(s, o, kMeshPoint, 1); }
static int ReadPn(CommandIO& s, CommandEnabler& o) { return ReadUnpackedElement(s, o, kMeshPoint, 0); }

// ---------------------------------------------------------------------------------------
// Packed vocabulary

static int ReadPackedVertexLine(CommandIO& stream, CommandEnabler& object) {
    if (TargetOf(object) == nullptr) return kCommandFailed;
    // x, y, z, u, v, nx, ny, nz
    float values[8];
    for (float& value : values) {
        double number = 0;
        if (stream.ReadDouble(&number) != kCommandOk) return kCommandFailed;
        value = float(number);
        if (!std::isfinite(value)) return kCommandFailed;
    }
    TargetOf(object)->AddPackedVertex(Float3{values[0], values[1], values[2]}, Float2{values[3], values[4]},
                                      Float3{values[5], values[6], values[7]});
    return kCommandOk;
}

/// The leading fields of one packed element line.
namespace {
struct PackedElementHead {
    int32_t kind = kMeshPolygon;
    int32_t part = -1;
    int32_t part2 = -1;
    uint8_t cutFace = 0;
    uint8_t cutFlag2 = 0;
};
} // namespace

// Reads one packed element: `fixedCount` corners (0: the count leads the line), the part
// and, for the full forms, part2 and both flags, then the packed vertex indices. The
// element is appended only when every index names a packed vertex already read. Reading
// stops at a bad index: the rest of the line is passed over by the reader's recovery,
// which also stops at the next keyword when the count promised more indices than follow.
static int ReadPackedElement(CommandIO& stream, CommandEnabler& object, int32_t kind, int32_t fixedCount,
                             bool fullForm) {
    PackedObjDB* target = TargetOf(object);
    if (target == nullptr) return kCommandFailed;
    int32_t n = fixedCount;
    if (fixedCount == 0 && !ReadIntField(stream, 0, GeometryCmd::kMaxCorners, &n)) return kCommandFailed;
    PackedElementHead head;
    head.kind = kind;
    if (!ReadPart(stream, &head.part)) return kCommandFailed;
    head.part2 = head.part;
    if (fullForm) {
        if (!ReadPart(stream, &head.part2) || ReadSwitchByte(stream, head.cutFace) != kCommandOk || ReadSwitchByte(stream, head.cutFlag2) != kCommandOk)
            return kCommandFailed;
    }

    const int32_t firstVertex = static_cast<GeometryCmd&>(object).FirstBlockVertex();
    const int32_t vertexCount = target->VertexCount();
    std::vector<int32_t> corners(size_t(n), 0);
    for (int32_t k = 0; k < n; ++k) {
        if (!ReadPackedIndex(stream, firstVertex, vertexCount, &corners[size_t(k)])) return kCommandFailed;
    }

    const int32_t index = target->AddPolygonDirect(n, corners.data(), head.part, head.part2, -1);
    if (index < 0) return kCommandFailed;
    PackedFace& face = target->faces[index];
    face.kind = uint16_t(head.kind);
    face.sliceFlag = head.cutFace;
    face.sliceFlag2 = head.cutFlag2;
    return kCommandOk;
}

static int ReadPf3(CommandIO& s, CommandEnabler& o) { return ReadPackedElement(s, o, kMeshPolygon, 3, false); }
static int ReadPf4(CommandIO& s, CommandEnabler& o) { return ReadPackedElement(s, o, kMeshPolygon, 4, false); }
static int ReadPfn(CommandIO& s, CommandEnabler& o) { return ReadPackedElement(s, o, kMeshPolygon, 0, false); }
static int ReadFullPf3(CommandIO& s, CommandEnabler& o) { return ReadPackedElement(s, o, kMeshPolygon, 3, true); }
static int ReadFullPf4(CommandIO& s, CommandEnabler& o) { return ReadPackedElement(s, o, kMeshPolygon, 4, true); }
static int ReadFullPfn(CommandIO& s, CommandEnabler& o) { return ReadPackedElement(s, o, kMeshPolygon, 0, true); }
static int ReadPln(CommandIO& s, CommandEnabler& o) { return ReadPackedElement(s, o, kMeshLine, 0, false); }
static int ReadFullPln(CommandIO& s, CommandEnabler& o) { return ReadPackedElement(s, o, kMeshLine, 0, true); }
static int ReadPpn(CommandIO& s, CommandEnabler& o) { return ReadPackedElement(s, o, kMeshPoint, 0, false); }
static int ReadFullPpn(CommandIO& s, CommandEnabler& o) { return ReadPackedElement(s, o, kMeshPoint, 0, true); }

static int ReadEnd(CommandIO& stream, CommandEnabler& object) {
    char token[CommandIO::kTokenSize];
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    if (std::strcmp(token, object.ClassName()) != 0) return kCommandFailed;
    stream.PopObject();
    return kCommandOk;
}

GeometryCmd::GeometryCmd(PackedObjDB* target)
    : target(target), firstBlockVertex(target != nullptr ? target->VertexCount() : 0) {
    RegisterCommand("v", ReadVertexLine);
    RegisterCommand("vn", ReadNormalLine);
    RegisterCommand("vt", ReadTexCoordLine);
    RegisterCommand("f3", ReadF3);
    RegisterCommand("f4", ReadF4);
    RegisterCommand("fn", ReadFn);
    RegisterCommand("l2", ReadL2);
    RegisterCommand("l3", ReadL3);
    RegisterCommand("l4", ReadL4);
    RegisterCommand("ln", ReadLn);
    RegisterCommand("p", ReadP);
    RegisterCommand("pn", ReadPn);
    RegisterCommand("pv", ReadPackedVertexLine);
    RegisterCommand("pf3", ReadPf3);
    RegisterCommand("pf4", ReadPf4);
    RegisterCommand("pfn", ReadPfn);
    RegisterCommand("Pf3", ReadFullPf3);
    RegisterCommand("Pf4", ReadFullPf4);
    RegisterCommand("Pfn", ReadFullPfn);
    RegisterCommand("pln", ReadPln);
    RegisterCommand("Pln", ReadFullPln);
    RegisterCommand("ppn", ReadPpn);
    RegisterCommand("Ppn", ReadFullPpn);
    RegisterCommand("end", ReadEnd);
}

// ---------------------------------------------------------------------------------------
// Writing

// Whether element face can be written: a known kind and a corner range that lies in the
// index pool and names packed vertices. Anything else would make the writer read outside
// the mesh's lists.
static bool IsWritableElement(const PackedObjDB& mesh, const PackedFace& face) {
    if (face.kind != kMeshPolygon && face.kind != kMeshLine && face.kind != kMeshPoint) return false;
    if (face.first < 0 || int64_t(face.first) + face.count > mesh.indices.Count()) return false;
    const int32_t vertexCount = mesh.vertices.Count();
    for (int32_t k = 0; k < face.count; ++k) {
        const int32_t i = mesh.indices[face.first + k];
        if (i < 0 || i >= vertexCount) return false;
    }
    return true;
}

// A value the reader would refuse (NaN, infinity) is stored as 0, so that a saved scene
// always reads back.
static double Storable(float value) { return std::isfinite(value) ? double(value) : 0.0; }

namespace {
/// Builds one element line in the stream's line buffer. An element of many corners does
/// not fit one buffer; its indices then go on over further lines, which the reader takes
/// as the same line since tokens ignore line ends.
class ElementLine {
public:
    explicit ElementLine(CommandIO& stream) : stream(stream) { stream.LineBuffer()[0] = '\0'; }

    template <typename Value>
    void Append(const char* format, Value value) {
        if (length > kFlushLength) Flush();
        length += std::snprintf(stream.LineBuffer() + length, size_t(CommandIO::kLineBufferSize - length), format,
                                value);
    }
    void AppendText(const char* text) { Append("%s", text); }
    void Finish() {
        if (length > 0) Flush();
    }

private:
    // Room for a newline and one more number after this length.
    static constexpr int kFlushLength = CommandIO::kLineBufferSize - 64;

    void Flush() {
        std::snprintf(stream.LineBuffer() + length, size_t(CommandIO::kLineBufferSize - length), "\n");
        stream.WriteLine();
        length = 0;
        stream.LineBuffer()[0] = '\0';
    }

    CommandIO& stream;
    int length = 0;
};
} // namespace

// The keyword and leading fields of an element: the plain forms when the second part
// equals the part and no flag is set, the full forms otherwise.
static void AppendElementHead(ElementLine& line, const PackedFace& face) {
    const bool plain = face.basePart == face.part && face.sliceFlag == 0 && face.sliceFlag2 == 0;
    const int32_t n = face.count;
    if (face.kind == kMeshPolygon && n == 3) {
        line.AppendText(plain ? "pf3" : "Pf3");
    } else if (face.kind == kMeshPolygon && n == 4) {
        line.AppendText(plain ? "pf4" : "Pf4");
    } else {
        const char* keyword = face.kind == kMeshPolygon ? (plain ? "pfn %d" : "Pfn %d")
                              : face.kind == kMeshLine  ? (plain ? "pln %d" : "Pln %d")
                                                        : (plain ? "ppn %d" : "Ppn %d");
        line.Append(keyword, n);
    }
    line.Append(" %d", face.part);
    if (plain) return;
    line.Append(" %d", face.basePart);
    line.Append(" %d", face.sliceFlag != 0 ? 1 : 0);
    line.Append(" %d", face.sliceFlag2 != 0 ? 1 : 0);
}

int GeometryCmd::WriteBody(CommandIO& stream) {
    if (target == nullptr) return kCommandFailed;
    const PackedObjDB& mesh = *target;

    // Written vertices are numbered in order of first use; unused ones are not stored.
    std::vector<int32_t> renumbered(size_t(mesh.vertices.Count()), -1);
    int32_t written = 0;
    for (const PackedFace& face : mesh.faces) {
        if (!IsWritableElement(mesh, face)) continue;
        for (int32_t k = 0; k < face.count; ++k) {
            const int32_t i = mesh.indices[face.first + k];
            if (renumbered[size_t(i)] != -1) continue;
            const PackedVertex& v = mesh.vertices[i];
            stream.PrintLine("pv %f %f %f %f %f %f %f %f\n", Storable(v.px), Storable(v.py), Storable(v.pz),
                             Storable(v.u), Storable(v.v), Storable(v.nx), Storable(v.ny), Storable(v.nz));
            renumbered[size_t(i)] = written++;
        }
    }
    stream.PrintLine("# %d packed vertices\n", written);

    int32_t elements = 0;
    for (const PackedFace& face : mesh.faces) {
        if (!IsWritableElement(mesh, face)) continue;
        ElementLine line(stream);
        AppendElementHead(line, face);
        for (int32_t k = 0; k < face.count; ++k) line.Append(" %d", renumbered[size_t(mesh.indices[face.first + k])]);
        line.Finish();
        ++elements;
    }
    stream.PrintLine("# %d elements\n", elements);
    return kCommandOk;
}
