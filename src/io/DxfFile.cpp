/*
 * Converts meshes to and from DXF text made of 3DFACE entities, with colours matched through a
 * 256-entry palette. Writing quadrangulates each mesh, emits one layer per material section into a
 * single string, and touches the disk only once every mesh has been accepted. Reading walks
 * code/value line pairs as a small state machine, gathers the faces of all layers in one mesh, and
 * then splits that mesh into one object per layer. Materials are created while the text is parsed,
 * objects only after the whole text has been accepted. Both directions use the same axis swap, so
 * a point that is written and read back keeps its orientation.
 */
#include "io/DxfFile.h"

#include "io/internal/Bytes.h"
#include "io/internal/MeshFrame.h"
#include "io/internal/MeshGroups.h"
#include "io/internal/TextLines.h"

#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"
#include "mesh/Quadrangulate.h"
#include "foundation/BusyCursor.h"
#include "foundation/Matrix4.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace io::detail;

// ---- Colour numbers --------------------------------------------------------------------

namespace {

/// The colour index palette as bytes 0 .. 255 per channel.
struct DxfPalette {
    // Indexed directly by colour number, hence 257 entries; entry 0 is never set and stays black.
    std::array<std::array<float, 3>, 257> colors{};

    // Fills 1 to 9 from the fixed table, 10 to 249 from 24 hues of ten entries each, 250 to 255
    // with greys and 256 with white.
    DxfPalette() {
        const int basic[10][3] = {{255, 0, 0},   {255, 255, 0}, {0, 255, 0},   {0, 255, 255}, {0, 0, 255},
                                  {255, 0, 255}, {255, 255, 255}, {0, 0, 0}, {0, 0, 255}, {0, 0, 0}};
        for (int n = 1; n <= 9; ++n) Set(n, basic[n - 1][0], basic[n - 1][1], basic[n - 1][2]);
        // Six primaries 60 degrees apart; between two of them one channel steps through
        // a quarter, a half and three quarters.
        const int primaries[6][3] = {{255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}};
        const int rising[4] = {0, 63, 127, 191};
        const int falling[4] = {255, 191, 127, 63};
        const int levels[5] = {255, 166, 127, 76, 38};
        // Ring 0 is pure red. Ring 1 lies between red and yellow, where only green differs and
        // rises, so it takes rising[1] = 63 and the hue is (255, 63, 0). At every fourth ring the
        // step is 0 and the hue is the primary itself.
        for (int ring = 0; ring < 24; ++ring) {
            const int* from = primaries[ring / 4];
            const int* to = primaries[(ring / 4 + 1) % 6];
            int hue[3];
            for (int c = 0; c < 3; ++c) {
                if (from[c] == to[c]) hue[c] = from[c];
                else hue[c] = to[c] > from[c] ? rising[ring % 4] : falling[ring % 4];
            }
            // Each hue gives five brightness levels, each as a pure and a pale entry, the pure one
            // on the even number. Ring 1 at level 0 fills 20 with (255, 63, 0) and 21 with (255,
            // 159, 127); ring 23 at level 4 ends the range at 248 and 249.
            for (int level = 0; level < 5; ++level) {
                int pure[3], pale[3];
                for (int c = 0; c < 3; ++c) {
                    pure[c] = Scale(hue[c], levels[level]);
                    pale[c] = Scale(Pale(hue[c]), levels[level]);
                }
                const int n = 10 + 10 * ring + 2 * level;
                Set(n, pure[0], pure[1], pure[2]);
                Set(n + 1, pale[0], pale[1], pale[2]);
            }
        }
        const int greys[6] = {50, 84, 118, 153, 187, 221};
        for (int i = 0; i < 6; ++i) Set(250 + i, greys[i], greys[i], greys[i]);
        Set(256, 255, 255, 255);
    }

    // Integer product rounded to the nearest step; a level of 255 returns the value unchanged.
    static int Scale(int value, int level) { return (value * level + 127) / 255; }
    // Half-way towards white: 0, 63, 127, 191, 255 become 127, 159, 191, 223, 255.
    static int Pale(int value) { return value == 255 ? 255 : 127 + (value + 1) / 2; }

    // n is not checked and must lie within 0 to 256. A channel of 127 is stored as 0.498.
    void Set(int n, int r, int g, int b) {
        const int rgb[3] = {r, g, b};
        // Held to three decimals.
        for (int c = 0; c < 3; ++c) colors[size_t(n)][size_t(c)] = float(std::round(rgb[c] / 255.0 * 1000.0) / 1000.0);
    }
};

// Built on the first call and read-only afterwards, so both colour lookups share one table.
const DxfPalette& Palette() {
    static const DxfPalette palette;
    return palette;
}

}  // namespace

// Numbers outside 1 to 256, including 0 and negative ones, give black instead of reading past the
// table.
void DxfColor(int number, float outRgb[3]) {
    for (int c = 0; c < 3; ++c) outRgb[c] = number >= 1 && number <= 256 ? Palette().colors[size_t(number)][size_t(c)] : 0.0f;
}

// Linear search for the smallest squared RGB distance, with channels on the palette's 0 to 1
// scale. The strict comparison lets the lowest number win a tie: pure red gives 1 although 10
// holds the same colour, and white gives 7, not 256.
int NearestDxfColor(float red, float green, float blue) {
    float best = 400000.0f;
    int bestNumber = 1;
    for (int n = 1; n <= 256; ++n) {
        const auto& c = Palette().colors[size_t(n)];
        const float d = (red - c[0]) * (red - c[0]) + (green - c[1]) * (green - c[1]) + (blue - c[2]) * (blue - c[2]);
        if (d < best) {
            best = d;
            bestNumber = n;
        }
    }
    return bestNumber;
}

// ---- Writing ---------------------------------------------------------------------------

static void WriteDxfLayer(std::string& out, const PackedObjDB& mesh, const SectionPlan& plan, int32_t slot,
                          std::string name, const Matrix4& world, bool bake, const float color[3], const char* lineEnd) {
    const int number = NearestDxfColor(color[0], color[1], color[2]);
    // Blanks and the listed punctuation become underscores, so "Drav Export" is written as
    // "Drav_Export".
    for (char& c : name) {
        if (std::strchr(" !.\\/(),", c) != nullptr) c = '_';
    }
    char buffer[512];
    for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
        const FaceView face = PackedFaceView(mesh, f);
        if (face.kind != kMeshPolygon || (face.count != 3 && face.count != 4)) continue;
        if (slot >= 0 && !PartInSection(plan, slot, face.part)) continue;
        if (slot < 0 && !plan.unassignedOnly) continue;
        std::snprintf(buffer, sizeof buffer, "0%s3DFACE%s  8%s", lineEnd, lineEnd, lineEnd);
        out += buffer;
        // The name is appended directly and not through the buffer, so its length is not bound by
        // the buffer's size.
        out += name;
        out += lineEnd;
        std::snprintf(buffer, sizeof buffer, "62%s   %d%s", lineEnd, number, lineEnd);
        out += buffer;
        for (int k = 0; k < 4; ++k) {
            // The reader expects four corners for every face, so a triangle repeats its last one:
            // corner indices 0, 1, 2, 2.
            const int32_t c = face.corners[std::min(k, face.count - 1)];
            Point3 p = mesh.Vertex(c);
            if (bake) TransformPoint3(p, world, mesh.Vertex(c));
            // The corner number is the last digit of the group code, the axis its first. Y and Z
            // are exchanged with one sign flipped: vertex (1, 2, 3) goes out as 10 = 1, 20 = -3,
            // 30 = 2. The reader undoes exactly this, so the two must change together.
            std::snprintf(buffer, sizeof buffer, "1%d%s%lf%s2%d%s%lf%s3%d%s%lf%s", k, lineEnd, p.x, lineEnd, k, lineEnd,
                          -p.z, lineEnd, k, lineEnd, p.y, lineEnd);
            out += buffer;
        }
    }
}

// Collects the complete text in memory and returns -1 before any file is written if a mesh has no
// polygons. A null lineEnd selects CR LF. With bake set, vertices go out transformed by the
// object's world matrix, otherwise in the mesh's own coordinates.
int write_dxf(const char* path, PointerArray objects, bool bake, int quality, const char* lineEnd) {
    if (lineEnd == nullptr) lineEnd = "\r\n";
    BusyCursor cursor;
    std::string out;
    char header[256];
    std::snprintf(header, sizeof header, "999%sCREATED_BY_TOLBRANE_3D-DRAVONEL%s999%sDXF_FILE%s  0%sSECTION%s  2%sENTITIES%s",
                  lineEnd, lineEnd, lineEnd, lineEnd, lineEnd, lineEnd, lineEnd, lineEnd);
    out += header;
    int32_t faceCounter = 0;
    bool noPolygons = false;
    ForEachExportMesh(objects, quality, [&](const ExportMesh& item) {
        // After one mesh has failed, the remaining ones are passed over, since the result is
        // discarded anyway.
        if (noPolygons) return;
        PackedObjDB quads;
        Quadrangulate(*item.mesh, quads, 4);
        const PartCensus census = TakeCensus(quads, cursor, faceCounter);
        const SectionPlan plan = PlanSections(census, quads);
        if (plan.empty) {
            noPolygons = true;
            return;
        }
        Object& object = *item.object;
        const Matrix4& world = object.GetWorldMatrix();
        SceneX* scene = object.GetScene();
        const float grey[3] = {0.5f, 0.5f, 0.5f};
        if (plan.unassignedOnly) {
            std::string name = "Drav Export";
            // Frames count from 0 internally and from 1 in the name; a negative frame adds no
            // suffix.
            if (item.frame >= 0) name += "-Frm" + std::to_string(item.frame + 1);
            WriteDxfLayer(out, quads, plan, -1, name, world, bake, grey, lineEnd);
            return;
        }
        bool first = true;
        for (int32_t slot : plan.slots) {
            float color[3] = {grey[0], grey[1], grey[2]};
            // The first section takes its material's colour whatever the object is; later sections
            // do so only for extruded objects and otherwise stay at the 0.5 grey.
            if (first || IsExtrudedObject(object)) {
                const MaterialValues values = MaterialValuesOf(scene, SlotMaterialName(object, slot));
                color[0] = values.red;
                color[1] = values.green;
                color[2] = values.blue;
            }
            first = false;
            WriteDxfLayer(out, quads, plan, slot, SlotSectionName(item, slot, "-Sec "), world, bake, color, lineEnd);
        }
    });
    if (noPolygons) return -1;
    std::snprintf(header, sizeof header, "0%sENDSEC%s   0%sEOF%s", lineEnd, lineEnd, lineEnd, lineEnd);
    out += header;
    return WriteWholeFile(path, out, "TEXT") ? 0 : -1;
}

// ---- Reading ---------------------------------------------------------------------------

static std::string TrimLeading(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return text.substr(i);
}

// Returns -1 when the file cannot be read, a face lacks coordinates or the ENTITIES section is not
// closed; in those cases no object has been appended to created. The layer, colour and coordinates
// of a face follow its 3DFACE line, so a face is held as pending and stored only when the next one
// starts or the section ends.
int read_dxf(const char* path, SceneMember& parent, PointerArray& created) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return -1;
    BusyCursor cursor;
    SceneX& scene = ParentScene(parent);
    LineCursor lines(bytes);
    PackedObjDB faces;
    NameRows layers;
    // Runs parallel to layers, one entry per row; an empty string means the layer has had no
    // colour so far.
    std::vector<std::string> layerMaterials;
    bool inSection = false, inEntities = false, pending = false, firstFace = true;
    // Coordinates still missing from the pending face; it can be stored only once this reaches 0.
    int expected = 0;
    int32_t currentLayer = 0;
    double corners[4][3] = {};
    // Stores the pending face under the layer current at this moment. It must run before the next
    // face's layer code is read, or the face would land on the wrong layer. Its four vertices are
    // not shared with other faces yet; welding follows per object.
    auto addPending = [&]() {
        int32_t idx[4];
        for (int k = 0; k < 4; ++k) idx[k] = faces.AddVertex({corners[k][0], corners[k][1], corners[k][2]});
        faces.AddFace(kMeshPolygon, currentLayer, 4, idx, 0, nullptr, 0, nullptr, -1);
    };
    std::string codeLine, value;
    int64_t lineCount = 0;
    bool failed = false;
    while (!failed && lines.Next(codeLine, 100)) {
        if (++lineCount % 5000 == 0) cursor.Step(1);
        const int code = ParseInt(TrimLeading(codeLine).c_str());
        // Every group code is followed by exactly one value line, whatever the code; the
        // pairs stay in step in files with any line ends.
        if (!lines.Next(value, 100)) value.clear();
        switch (code) {
            case 0: {
                auto entity = [&]() {
                    if (!inEntities || value != "3DFACE") return;
                    // A new face while the previous one still lacks coordinates makes the whole
                    // read fail.
                    if (pending && expected > 0) {
                        failed = true;
                        return;
                    }
                    if (pending && !firstFace) addPending();
                    firstFace = false;
                    pending = true;
                    // Four corners with three coordinates each; a face listing only three corners
                    // is therefore not accepted.
                    expected = 12;
                    std::memset(corners, 0, sizeof corners);
                };
                if (!inSection) {
                    if (value == "SECTION") inSection = true;
                    else entity();
                } else if (value == "ENDSEC") {
                    inSection = inEntities = false;
                    // The last face of a section has no following 3DFACE to store it, so it is
                    // stored here. An incomplete one stays pending and fails the check after the
                    // loop.
                    if (pending && expected == 0) {
                        addPending();
                        pending = false;
                    }
                } else {
                    entity();
                }
                break;
            }
            case 2:
                if (inSection && value == "ENTITIES") inEntities = true;
                break;
            case 8:
                if (inEntities && pending) {
                    // The name is cut before the search, so a long name matches the cut form
                    // stored earlier and does not open a second row.
                    const std::string name = CutName(value.c_str(), NameRows::kRowSize);
                    int32_t row = layers.Find(name);
                    if (row < 0 && layers.Add(name)) {
                        row = layers.Count() - 1;
                        // Must grow together with layers, because the same row number indexes
                        // both.
                        layerMaterials.emplace_back();
                    }
                    // If the row could not be added, the face stays on the layer that was current
                    // before.
                    if (row >= 0) currentLayer = row;
                }
                break;
            case 62:
                if (inEntities && pending) {
                    const std::string numberText = TrimLeading(value);
                    float rgb[3];
                    // The number is resolved through the same palette the writer uses; one outside
                    // 1 to 256 gives black.
                    DxfColor(ParseInt(numberText.c_str()), rgb);
                    const std::string materialName = CutName(("DXF color " + numberText).c_str(), NameRows::kRowSize);
                    std::string found;
                    for (const std::string& m : layerMaterials) {
                        if (m.empty()) break;
                        const size_t dot = m.find('.');
                        const bool same = dot == std::string::npos ? m == materialName
                                                                   : m.compare(0, dot, materialName, 0, dot) == 0;
                        if (same) {
                            found = m;
                            break;
                        }
                    }
                    if (found.empty()) {
                        // The name returned here, not the requested one, is stored for the layer
                        // and later passed to AssignMaterial, so both refer to the same material.
                        found = UniqueImportName(scene, materialName.c_str(), true);
                        MaterialValues values;
                        values.red = rgb[0];
                        values.green = rgb[1];
                        values.blue = rgb[2];
                        CreateImportMaterial(scene, found.c_str(), values);
                    }
                    // The colour belongs to the layer current now, which is why the writer puts
                    // code 8 ahead of 62. When a layer receives several colours, the last one
                    // stays.
                    if (size_t(currentLayer) < layerMaterials.size()) layerMaterials[size_t(currentLayer)] = found;
                }
                break;
            default:
                // Accepts 10 to 13, 20 to 23 and 30 to 33. Code 21 splits into corner 1 and axis
                // 2, so its negated value becomes that corner's z; axis 3 supplies y.
                if (inEntities && pending && code >= 10 && code <= 33 && code % 10 <= 3) {
                    const int corner = code % 10;
                    const int axis = code / 10;
                    const double v = ParseDouble(TrimLeading(value).c_str());
                    if (axis == 1) corners[corner][0] = v;
                    else if (axis == 3) corners[corner][1] = v;
                    else if (axis == 2) corners[corner][2] = -v;
                    if (expected > 0) --expected;
                }
                break;
        }
    }
    // Rejects a file whose last face is incomplete or whose ENTITIES section never reached ENDSEC,
    // before any object is created.
    if (failed || expected > 0 || inEntities) return -1;
    if (pending) addPending();

    // Layers can alternate freely in the file, so each one scans all collected faces and picks its
    // own. A file without layer names yields no objects and still returns 0.
    for (int32_t layer = 0; layer < layers.Count(); ++layer) {
        const std::string origName = layers[layer];
        ObjectP* object = CreateImportObject(parent, origName.c_str(), origName.c_str(), path, created);
        PackedObjDB* target = ImportMesh(object, created);
        if (target == nullptr) continue;
        // Corners that share a position become one vertex.
        std::vector<int32_t> welded;
        for (int32_t f = 0; f < faces.FaceCount(); ++f) {
            const FaceView face = PackedFaceView(faces, f);
            // The part number of a collected face is its layer row, as set when the face was
            // stored.
            if (face.part != layer) continue;
            welded.clear();
            for (int32_t j = 0; j < face.count; ++j) {
                const PackedVertex& v = faces.vertices[face.corners[j]];
                welded.push_back(target->AddVertexWelded({v.px, v.py, v.pz}, {}, 0.0, 0.0));
            }
            // Each layer becomes its own object, so all its faces go to part 0, the same index the
            // material is assigned to below.
            target->AddFaceDirect(kMeshPolygon, 0, face.count, welded.data(), -1);
        }
        target->ClearSources();
        object->CommitImportedMesh();
        // A layer without a colour code gets no material assigned here.
        if (size_t(layer) < layerMaterials.size() && !layerMaterials[size_t(layer)].empty())
            object->AssignMaterial(0, layerMaterials[size_t(layer)].c_str(), true);
        FinishImportObject(object, created, DefaultHardShadingAngle(), PivotRule::BoundsCentre, false, false);
    }
    return 0;
}
