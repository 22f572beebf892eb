/*
 * Turns a point on a surface into texture coordinates and keeps the ordered lists of materials
 * that ask for them, along with their scene text. An item holds a material reference and the
 * settings by which MapCoordinates projects, tiles and transforms; a stack holds items in a list
 * that several stacks may share and that is copied before a change. When text is read,
 * BeginMaterialStackBlock opens a stack, its begin command opens items, and material names wait as
 * text until ResolveMaterialNames runs with the scene. The mapping fields of a sample must be
 * filled before MapCoordinates uses them.
 */
#include "materials/MaterialStack.h"

#include "scene/BoundingBox.h"
#include "scene/SceneMember.h"
#include "scene/SceneX.h"
#include "foundation/BlendModes.h"
#include "foundation/CommandIO.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

// ---- Style names -------------------------------------------------------------------------

namespace {
// Pairs a scene-text word with its style code. The tables serve both directions: reading searches
// the words, while writing indexes the rows by code, so the order of the rows matters.
struct StyleWord {
    const char* word;
    int32_t style;
};
}  // namespace

// The written words first; the "...Local" words are older spellings still read.
static constexpr StyleWord kMappingWords[] = {
    {"UV", kMappingUV},
    {"UVP", kMappingUVP},
    {"Spherical", kMappingSpherical},
    {"PlanarX", kMappingPlanarX},
    {"PlanarY", kMappingPlanarY},
    {"PlanarZ", kMappingPlanarZ},
    {"PlanarNX", kMappingPlanarNX},
    {"PlanarNY", kMappingPlanarNY},
    {"PlanarNZ", kMappingPlanarNZ},
    {"CylindricalX", kMappingCylindricalX},
    {"CylindricalY", kMappingCylindricalY},
    {"CylindricalZ", kMappingCylindricalZ},
    {"Cubic", kMappingCubic},
    {"Camera", kMappingCamera},
    {"Drawing", kMappingDrawing},
    {"SphericalLocal", kMappingSpherical},
    {"PlanarXLocal", kMappingPlanarX},
    {"PlanarYLocal", kMappingPlanarY},
    {"PlanarZLocal", kMappingPlanarZ},
    {"PlanarNXLocal", kMappingPlanarNX},
    {"PlanarNYLocal", kMappingPlanarNY},
    {"PlanarNZLocal", kMappingPlanarNZ},
};

// Rows stand in code order starting at 1, because TilingStyleName takes row style - 1. A new style
// has to go in at the row that matches its code.
static constexpr StyleWord kTilingWords[] = {
    {"None", kTilingNone},
    {"Repeat", kTilingRepeat},
    {"Mirror", kTilingMirror},
    {"NoneClip", kTilingNoneClip},
};

// The style of a stored word; a missing or unknown word gives fallback.
template <std::size_t N>
static int32_t StyleOfWord(const StyleWord (&words)[N], const char* word, int32_t fallback) {
    if (word == nullptr) return fallback;
    for (const StyleWord& entry : words) {
        // The comparison is exact and case-sensitive, so "repeat" does not match "Repeat" and ends
        // in the fallback.
        if (std::strcmp(entry.word, word) == 0) return entry.style;
    }
    return fallback;
}

const char* MappingStyleName(int32_t style) {
    // UV itself also leaves here, as it lies below kMappingUVP; so does a code outside the known
    // range, which keeps the index below within the table.
    if (style < kMappingUVP || style > kMappingDrawing) return "UV";
    // The first fifteen rows, UV to Drawing, must stay in code order. The "Local" rows lie beyond
    // that index range, so they are read but not written: "PlanarXLocal" comes in as
    // kMappingPlanarX and goes out as "PlanarX".
    return kMappingWords[style - 1].word;
}

// An unknown or missing word becomes UVP here, whereas MappingStyleName answers "UV" for an
// unknown code; the two fallbacks are not each other's inverse.
int32_t MappingStyleFromName(const char* word) { return StyleOfWord(kMappingWords, word, kMappingUVP); }

// A code out of range is written as "Repeat", the same style that TilingStyleFromName falls back
// to, so such a value settles on Repeat after one write and read.
const char* TilingStyleName(int32_t style) {
    if (style < kTilingNone || style > kTilingNoneClip) return "Repeat";
    return kTilingWords[style - 1].word;
}

int32_t TilingStyleFromName(const char* word) { return StyleOfWord(kTilingWords, word, kTilingRepeat); }

// ---- Mapping helpers ---------------------------------------------------------------------

double FastAtan2(double y, double x) {
    // The tiny addend keeps the divisions below from being 0 / 0 when both arguments are zero;
    // that case yields pi/2.
    const double e = std::fabs(y) + 1e-10;
    double r = 0.0;
    if (x >= 0.0) {
        // The ratio runs from 1 on the positive x axis to -1 on the y axis: (1, 0) gives about 0,
        // (1, 1) gives pi/4 and (0, 1) gives pi/2.
        r = 0.785398175 - 0.785398175 * (x - e) / (e + x);
    } else {
        // For negative x the ratio runs from 1 near the y axis to -1 on the negative x axis, which
        // takes the angle from pi/2 to pi. The ratio is rounded to float, so a change to double
        // would shift the last digits of results.
        const float q = static_cast<float>((e + x) / (e - x));
        r = 2.356194525 - 0.785398175 * static_cast<double>(q);
    }
    // The angle was worked out for |y|; the lower half plane mirrors it.
    return y < 0.0 ? -r : r;
}

namespace {
// Arc sines of 0 to 1 in steps of 0.001. The 1001st entry, for exactly 1, gives the last interval
// its upper end.
struct ArcSineTable {
    double entries[1001];
    ArcSineTable() {
        for (int i = 0; i <= 1000; ++i) entries[i] = std::asin(i * 0.001);
    }
};
}  // namespace

// Arc sine by linear interpolation between table entries, with the sign put back at the end, so
// the table needs the positive half only. For 0.5005 the result lies midway between entries 500
// and 501.
double TableArcSine(double x) {
    // Built once, on the first call; later calls just read it.
    static const ArcSineTable table;
    if (x == 0.0) return 0.0;
    const double magnitude = std::fabs(x);
    // Outside -1 to 1 (rounding of a normalised vector) the end entry holds.
    if (!(magnitude < 1.0)) return std::copysign(1.57079635, x);
    const int k = static_cast<int>(magnitude * 1000.0);
    // Keeps k + 1 within the last index, 1000, should the multiplication round up to 1000.
    if (k >= 1000) return std::copysign(1.57079635, x);
    const double f = (magnitude - k * 0.001) * 1000.0;
    return std::copysign((1.0 - f) * table.entries[k] + f * table.entries[k + 1], x);
}

// Maps a direction of unit length to longitude u and latitude v, both 0 to 1. The direction (0, 0,
// -1) gives u = 0, v = 0.5; (-1, 0, 0) gives u = 0.25; (0, 0, 1) gives u = 0.5.
void SphericalUV(const Point3& direction, double& outU, double& outV) {
    // Close to a pole the longitude is ill-defined and would jump between neighbouring points, so
    // u is fixed at 0 and v at the end of its range.
    if (direction.y > 0.9999) {
        outU = 0.0;
        outV = 1.0;
        return;
    }
    if (-direction.y > 0.9999) {
        outU = 0.0;
        outV = 0.0;
        return;
    }
    double a = -direction.x;
    double b = -direction.z;
    const double length = std::sqrt(a * a + b * b);
    // A zero vector stays as it is instead of being divided by zero; FastAtan2 then gives pi/2, so
    // u becomes 0.25.
    if (length > 0.0) {
        a /= length;
        b /= length;
    }
    double u = FastAtan2(a, b);
    // Moves the negative half of the angle range up by a full turn, so that u runs from 0 to 1
    // without a sign.
    if (u < 0.0) u += 6.2831854;
    outU = u * 0.1591549;
    // The arc sine runs from -pi/2 to pi/2; adding pi/2 and dividing by pi brings it to 0 to 1.
    // The constants are rounded, hence the upper limit on the next line.
    double v = (TableArcSine(direction.y) + 1.5707963) * 0.3183098;
    outV = v > 1.0 ? 1.0 : v;
}

// Gives the size of the box as the chosen projection sees it, cut to whole units. A box of 2.7 by
// 1.5 by 3.9 under PlanarX gives width 3 (from z) and height 1 (from y). Styles not listed in the
// switch, such as UV, Spherical and Camera, give 0 by 0.
void PlanarMappingExtent(int32_t style, const BoundingBox& box, int32_t& outWidth, int32_t& outHeight) {
    // An empty box has no extent (its ±1e20 bounds would give a huge negative one).
    if (box.IsEmpty()) {
        outWidth = 0;
        outHeight = 0;
        return;
    }
    const double dx = box.maxX - box.minX;
    const double dy = box.maxY - box.minY;
    const double dz = box.maxZ - box.minZ;
    // A huge box must not overflow the integer conversion; a NaN extent is none.
    auto whole = [](double value) -> int32_t {
        // The negated test catches NaN as well as negative values.
        if (!(value >= 0.0)) return 0;
        if (value > 2147483647.0) return 2147483647;
        return static_cast<int32_t>(value);
    };
    switch (style) {
        case kMappingPlanarX:
        case kMappingPlanarNX:
            outWidth = whole(dz);
            outHeight = whole(dy);
            return;
        case kMappingPlanarY:
        case kMappingPlanarNY:
            outWidth = whole(dx);
            outHeight = whole(dz);
            return;
        case kMappingPlanarZ:
        case kMappingPlanarNZ:
        case kMappingCylindricalY:
        case kMappingCubic:
            outWidth = whole(dx);
            outHeight = whole(dy);
            return;
        // The height of a cylindrical mapping is the extent along its axis: x here, y and z in the
        // other two. The width is one extent across the axis, not the circumference.
        case kMappingCylindricalX:
            outWidth = whole(dz);
            outHeight = whole(dx);
            return;
        case kMappingCylindricalZ:
            outWidth = whole(dx);
            outHeight = whole(dz);
            return;
        default:
            outWidth = 0;
            outHeight = 0;
            return;
    }
}

// Brings a coordinate into 0 to 1 the way repeated steps of 1 would (0 and 1 stay, a
// whole number above 1 becomes 1, below 0 becomes 0), without looping: a tiling count
// or a point from a file can be arbitrarily large.
static double Wrap(double value) {
    // Infinity and NaN have no place in a tile, and converting them to an integer below would be
    // undefined.
    if (!std::isfinite(value)) return 0.0;
    // std::floor and std::ceil, without a call into the maths library where the processor
    // has no rounding instruction: below 2^52 in magnitude a double converts to a 64-bit
    // integer exactly after truncation; above it every double is whole. (The signed zero
    // that floor keeps cannot arise here: value is below 0 or above 1.)
    constexpr double kAllWhole = 4503599627370496.0;
    if (value < 0.0) {
        if (value <= -kAllWhole) return 0.0;
        const double truncated = static_cast<double>(static_cast<int64_t>(value));
        // Subtracts the floor: -0.25 truncates to 0, which is above the value, so -1 is subtracted
        // and 0.75 results. -2 is already whole and gives 0.
        return value - (truncated > value ? truncated - 1.0 : truncated);
    }
    if (value > 1.0) {
        if (value >= kAllWhole) return 1.0;
        const double truncated = static_cast<double>(static_cast<int64_t>(value));
        // Subtracts the ceiling and adds 1, so whole numbers end at 1 and not at 0: 2.25 - 3 + 1
        // gives 0.25, while 3 - 3 + 1 gives 1.
        return value - (truncated < value ? truncated + 1.0 : truncated) + 1.0;
    }
    return value;
}

void WrapFootprint(Point3 (&corners)[2]) {
    auto axis = [](double& a, double& b) {
        // A single point has no extent to keep. Both ends get the same wrapped value, so they stay
        // exactly equal.
        if (a == b) {
            a = b = Wrap(a);
            return;
        }
        // A footprint keeps its extent: both corners move by the same whole number, so
        // one that crosses a tile seam still crosses it (and is split there) instead of
        // turning into a footprint over most of the tile.
        const double low = std::min(a, b);
        // Most footprints lie in the tile already: the shift below would be +0, which
        // leaves finite corners above zero as they are.
        if (low > 0.0 && low <= 1.0 && std::isfinite(a) && std::isfinite(b)) return;
        const double shift = Wrap(low) - low;
        // With an infinite or NaN corner no common shift exists. Each end is then wrapped alone,
        // which turns the non-finite ones into 0.
        if (!std::isfinite(shift) || !std::isfinite(a + shift) || !std::isfinite(b + shift)) {
            a = Wrap(a);
            b = Wrap(b);
            return;
        }
        a += shift;
        b += shift;
    };
    axis(corners[0].x, corners[1].x);
    axis(corners[0].y, corners[1].y);
}

static double Clamp01(double value) { return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value); }

// Reflects the odd tiles: 1.25 becomes 0.75, while 2.25 in an even tile stays 2.25. The result may
// therefore still exceed 1, and the caller has to wrap it afterwards.
static double Mirror(double value) {
    value = std::fabs(value);
    const double n = std::trunc(value);
    if (std::fmod(n, 2.0) == 1.0) value = 1.0 - (value - n);
    return value;
}

// ---- MaterialStackItem -------------------------------------------------------------------

static NameTable& ItemCommands() {
    static NameTable table(97);
    return table;
}

// Both matrices start as identity. Scene text leaves out an identity applyObjectMatrix and an
// absent map transform, so a freshly built item must already hold those values.
MaterialStackItem::MaterialStackItem() {
    applyObjectMatrix.SetIdentity();
    mapTransformMatrix.SetIdentity();
    RegisterCommands();
}

// Starts out with the scene's default material name, where the plain constructor leaves the
// material unset.
MaterialStackItem::MaterialStackItem(SceneX& scene) : MaterialStackItem() {
    NameTable& names = scene.GetNameTable();
    material.Adopt(&names, names.Intern(kDefaultMaterialName, nullptr));
}

NameTable* MaterialStackItem::CommandTable() const { return &ItemCommands(); }

// Copies the settings but drops the pending name, so a later ResolveMaterialName leaves the copied
// material reference as it is. Plain assignment is used where the pending name has to survive.
void MaterialStackItem::Assign(const MaterialStackItem& other) {
    if (&other == this) return;
    *this = other;
    pendingMaterialName = ByteString();
}

// Returns null when the reference has no member, and also when the name belongs to a member of
// another kind, so callers can use the result as a material without a further check.
SceneMember* MaterialStackItem::GetMaterial() const {
    void* value = material.Value();
    if (value == nullptr) return nullptr;
    auto* member = static_cast<SceneMember*>(value);
    return member->GetKind() == kKindMaterial ? member : nullptr;
}

// Compares the members referred to and not the names: two references without a member count as the
// same even if their names differ.
static bool SameMaterialMember(const NameRef& a, const NameRef& b) {
    return a.Value() == b.Value();
}

// Only the centre is compared with a tolerance; widths, tiling counts and blending must match
// exactly. The pending name takes no part, and neither does mapTransformMatrix, which
// SetMapTransform derives from the compared transform.
bool MaterialStackItem::Equals(const MaterialStackItem& other) const {
    return SameMaterialMember(material, other.material) && applySpread == other.applySpread &&
           applyWidth == other.applyWidth && applyHeight == other.applyHeight &&
           std::fabs(applyCenter.x - other.applyCenter.x) < 0.000001 &&
           std::fabs(applyCenter.y - other.applyCenter.y) < 0.000001 &&
           std::fabs(applyCenter.z - other.applyCenter.z) < 0.000001 &&
           applyObjectMatrix.Equals(other.applyObjectMatrix) && mappingStyle == other.mappingStyle &&
           blendingStyle == other.blendingStyle && blendingAmount == other.blendingAmount &&
           hasMapTransform == other.hasMapTransform && mapTransform.Equals(other.mapTransform) &&
           tilingStyle == other.tilingStyle && tilingX == other.tilingX && tilingY == other.tilingY;
}

// Second half of reading a material: the "material" command stored the name as text, and here it
// becomes a reference in the scene's name table. Without a pending name the current reference
// stays. A name longer than kMaxNameLength is cut to that length.
void MaterialStackItem::ResolveMaterialName(SceneX& scene) {
    if (pendingMaterialName.Length() > 0) {
        // The pending name is copied out at once: the string's C view is a shared buffer.
        char name[NameEntry::kMaxNameLength + 1] = {};
        const int32_t length = pendingMaterialName.Length() < NameEntry::kMaxNameLength
                                   ? pendingMaterialName.Length()
                                   : NameEntry::kMaxNameLength;
        std::memcpy(name, pendingMaterialName.Data(), static_cast<size_t>(length));
        name[length] = '\0';
        NameTable& names = scene.GetNameTable();
        material.Adopt(&names, InternMemberReference(names, name, KindBit(kKindMaterial)));
    }
    pendingMaterialName = ByteString();
}

// Stores the transform and derives the matrix that MapCoordinates applies to texture coordinates.
// Both must change together, so the map transform is set through this method. Origin, the x and y
// rotation and the z parts are stored but do not enter the matrix.
void MaterialStackItem::SetMapTransform(const NodeTransform& transform) {
    mapTransform.Assign(transform);
    NodeTransform values = transform;
    const Point3 scale = values.GetScale();
    const Point3 translate = values.GetTranslate();
    const double rotateZ = values.GetRotate().z;
    // The matrix acts on coordinates and not on the image, so the factors are reciprocals: scale 2
    // gives 0.5, coordinates change half as fast and the image looks twice as large. A scale of 0
    // counts as 1 to avoid the division.
    const double e = scale.x == 0.0 ? 1.0 : 1.0 / scale.x;
    const double c = scale.y == 0.0 ? 1.0 : 1.0 / scale.y;

    Matrix4 toCentre, shift, rotation, scaling, back;
    // Turning and scaling are meant to happen around the middle of the tile, (0.5, 0.5), so the
    // centre goes to the origin first and back at the end. Translation is in hundredths of a tile:
    // 10 shifts by -0.1.
    toCentre.SetTranslation(-0.5, -0.5, 0.0);
    shift.SetTranslation(-0.01 * translate.x, -0.01 * translate.y, 0.0);
    rotation.SetEulerRotation(0.0, 0.0, -rotateZ, nullptr);
    scaling.SetScale(e, c, 1.0);
    back.SetTranslation(0.5, 0.5, 0.0);
    Matrix4 result;
    MultiplyMatrix4(result, toCentre, shift);
    // The output is also an operand here, so MultiplyMatrix4 must go on supporting that.
    MultiplyMatrix4(result, result, rotation);
    MultiplyMatrix4(result, result, scaling);
    MultiplyMatrix4(result, result, back);
    mapTransformMatrix = result;
    // An identity matrix switches the step off: MapCoordinates skips it for most styles and
    // WriteBody leaves out the transform block.
    hasMapTransform = !mapTransformMatrix.IsIdentity();
}

// Gives the tiling counts as whole numbers, cut toward zero: 2.9 becomes 2. NaN and values outside
// the integer range become 1.
void MaterialStackItem::GetTiling(int32_t& outX, int32_t& outY) const {
    auto whole = [](double value) -> int32_t {
        if (!(value > -2147483647.0 && value < 2147483647.0)) return 1;
        return static_cast<int32_t>(value);
    };
    outX = whole(tilingX);
    outY = whole(tilingY);
}

// Copies into the sample what MapCoordinates reads from there instead of from the item.
// Reciprocals are stored so that each point costs a multiplication and not a division; a width or
// height of 0 gives a factor of 1.
void MaterialStackItem::FillMappingFields(MappingSample& sample) const {
    sample.applySpread = applySpread;
    sample.applyWidth = applyWidth;
    sample.applyHeight = applyHeight;
    sample.applyWidthReciprocal = applyWidth == 0.0 ? 1.0 : 1.0 / applyWidth;
    sample.applyHeightReciprocal = applyHeight == 0.0 ? 1.0 : 1.0 / applyHeight;
    sample.applyCenter = applyCenter;
    sample.applyObjectMatrix = applyObjectMatrix;
}

// A coordinate times its tiling count; counts of 0 and 1 leave it as it is.
static double ScaleByTiling(double value, double count) {
    return count != 0.0 && count != 1.0 ? value * count : value;
}

// Tiles surface coordinates in place, for the points whose indices are listed. An index should
// appear once: with a count of 3, 0.4 becomes 1.2 and wraps to 0.2, and a second visit would turn
// that into 0.6. The map transform is not applied here.
void MaterialStackItem::MapSurfaceAxes(Float3* coords, const int32_t* points, int32_t count) const {
    // The tiling step of MapCoordinates without clamping, decided once for all points; a
    // footprint of two equal corners wraps as its one value does.
    bool scale = false;
    bool wrap = false;
    switch (tilingStyle) {
        case kTilingNone:
            break;
        case kTilingRepeat:
        // Mirror is treated like Repeat, since MapCoordinates reflects odd tiles only when it
        // clamps.
        case kTilingMirror:
            scale = wrap = true;
            break;
        case kTilingNoneClip:
            scale = true;
            break;
        default:
            wrap = true;
            break;
    }
    const double countX = scale ? tilingX : 1.0;
    const double countY = scale ? tilingY : 1.0;
    for (int32_t k = 0; k < count; ++k) {
        Float3& point = coords[points[k]];
        double u = ScaleByTiling(point.x, countX);
        double v = ScaleByTiling(point.y, countY);
        if (wrap) {
            u = Wrap(u);
            v = Wrap(v);
        }
        point.x = static_cast<float>(u);
        point.y = static_cast<float>(v);
    }
}

// u, v of the cylindrical styles: the angle of (a, b) around the axis as 0 to 1.
static double CylinderU(double a, double b) {
    const double length = std::sqrt(a * a + b * b);
    // A point on the axis has no angle. It stays zero, and FastAtan2 then yields pi/2, that is u =
    // 0.25.
    if (length != 0.0) {
        a /= length;
        b /= length;
    }
    double angle = FastAtan2(a, b);
    if (angle < 0.0) angle += 6.2831854;
    return angle * 0.1591549;
}

// Works in fixed stages: bring the point into mapping space, project it to u and v, tile, apply
// the map transform, then order the corners. The result is left in sample.footprint. objectPoint
// is overwritten on the way, so the sample needs a fresh point before another call.
void MaterialStackItem::MapCoordinates(MappingSample& sample, bool clamp) const {
    Point3 (&corners)[2] = sample.footprint;
    corners[0].z = 0.0;
    corners[1].z = 0.0;
    const int32_t style = mappingStyle;
    const bool computed = IsProjectedMapping(style);
    Point3& p = sample.objectPoint;
    // The range tests rely on the numeric order of the styles, with Spherical to Cubic in a row,
    // then Camera, then Drawing. Drawing thus gets neither the matrix nor the centre.
    if (sample.applySpread && style >= kMappingSpherical && style <= kMappingCamera) {
        Point3 moved;
        TransformPoint3(moved, sample.applyObjectMatrix, p);
        p = moved;
    }
    // Camera is left out because its applyCenter holds projection factors and not a position.
    if (style >= kMappingSpherical && style <= kMappingCubic) p = p - sample.applyCenter;

    const double w = sample.applyWidthReciprocal;
    const double h = sample.applyHeightReciprocal;
    double u = 0.0;
    double v = 0.0;
    switch (style) {
        case kMappingSpherical: {
            Point3 direction;
            NormalizePoint3(direction, p);
            SphericalUV(direction, u, v);
            break;
        }
        case kMappingPlanarX:
        case kMappingPlanarNX:
            // The planar styles put the centre at the middle of the tile. With a width of 200, w
            // is 0.005, and a point at z = 50 gets u = 0.5 - 0.25 = 0.25.
            u = 0.5 - p.z * w;
            v = 0.5 + p.y * h;
            break;
        case kMappingPlanarY:
        case kMappingPlanarNY:
            u = 0.5 + p.x * w;
            v = 0.5 - p.z * h;
            break;
        case kMappingPlanarZ:
        case kMappingPlanarNZ:
        case kMappingDrawing:
            u = 0.5 + p.x * w;
            v = 0.5 + p.y * h;
            break;
        case kMappingCylindricalX:
            u = CylinderU(-p.y, -p.z);
            v = 0.5 + p.x * h;
            break;
        case kMappingCylindricalY:
            u = CylinderU(-p.x, -p.z);
            v = 0.5 + p.y * h;
            break;
        case kMappingCylindricalZ:
            u = CylinderU(-p.x, -p.y);
            v = 0.5 + p.z * h;
            break;
        case kMappingCubic: {
            const Point3& n = sample.objectNormal;
            const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
            // The largest component of the normal picks the cube side, and its sign the direction.
            // Ties go to x, then to y, so a normal along an edge gives a definite side.
            if (ax >= ay && ax >= az) {
                u = 0.5 - p.z * w;
                v = 0.5 + p.y * h;
                // Opposite sides run the other way: 0.25 becomes -0.25, which Repeat with a count
                // of 1 wraps to 0.75.
                if (n.x < 0.0) u = -u;
            } else if (ay >= ax && ay >= az) {
                u = 0.5 + p.x * w;
                v = 0.5 - p.z * h;
                if (n.y < 0.0) v = -v;
            } else {
                u = 0.5 + p.x * w;
                v = 0.5 + p.y * h;
                if (n.z < 0.0) u = -u;
            }
            break;
        }
        case kMappingCamera: {
            const Point3& factors = sample.applyCenter;
            // A depth of 0 cannot be divided by; both camera variants give 0, 0 for it.
            if (p.z == 0.0) {
                u = 0.0;
                v = 0.0;
            } else if (factors.z == 1.0) {
                u = 0.5 - factors.x * p.x / p.z;
                v = 0.5 - factors.y * factors.x * p.y / p.z;
            } else {
                u = 0.5 + factors.x * p.x;
                v = 0.5 + factors.y * factors.x * p.y;
            }
            break;
        }
        default:
            break;
    }
    // A projected point has no extent, so both corners get the same value. Other styles start from
    // the footprint the surface itself supplied, and u and v above go unused.
    if (computed) {
        corners[0].x = corners[1].x = u;
        corners[0].y = corners[1].y = v;
    } else {
        corners[0] = sample.surfaceFootprint[0];
        corners[1] = sample.surfaceFootprint[1];
    }

    const double tx = tilingX;
    const double ty = tilingY;
    auto scale = [&]() {
        if (HasUnitTiles()) return;
        for (Point3& corner : corners) {
            corner.x = ScaleByTiling(corner.x, tx);
            corner.y = ScaleByTiling(corner.y, ty);
        }
    };
    auto wrap = [&]() { WrapFootprint(corners); };
    switch (tilingStyle) {
        case kTilingNone:
            if (clamp) {
                for (Point3& corner : corners) {
                    corner.x = Clamp01(corner.x);
                    corner.y = Clamp01(corner.y);
                }
            }
            break;
        case kTilingRepeat:
            scale();
            wrap();
            break;
        case kTilingMirror:
            scale();
            // Reflection has to follow the scaling and precede the wrap, because wrapping loses
            // whether a tile was odd. With a count of 2, 0.6 becomes 1.2, then 0.8.
            if (clamp) {
                for (Point3& corner : corners) {
                    corner.x = Mirror(corner.x);
                    corner.y = Mirror(corner.y);
                }
            }
            wrap();
            break;
        // Scales without wrapping or clamping, so coordinates outside 0 to 1 remain recognisable
        // as such.
        case kTilingNoneClip:
            scale();
            break;
        default:
            wrap();
            break;
    }

    // The styles facing the negative axis use the same projection as their counterparts and are
    // flipped here in u. This comes after tiling, so with an identity map transform 0.25 ends as
    // -0.25, outside 0 to 1.
    if (style == kMappingPlanarNX || style == kMappingPlanarNY || style == kMappingPlanarNZ) {
        Matrix4 mirror;
        mirror.SetScale(-1.0, 1.0, 1.0);
        Matrix4 combined;
        MultiplyMatrix4(combined, mirror, mapTransformMatrix);
        for (Point3& corner : corners) {
            Point3 moved;
            TransformPoint3(moved, combined, corner);
            corner = moved;
        }
    } else if (hasMapTransform) {
        for (Point3& corner : corners) {
            Point3 moved;
            TransformPoint3(moved, mapTransformMatrix, corner);
            corner = moved;
        }
    }

    // A flip or a rotation can reverse the corners. Each axis is sorted by itself, so corner 0
    // holds the lower value in both x and y.
    if (corners[0].x > corners[1].x) std::swap(corners[0].x, corners[1].x);
    if (corners[0].y > corners[1].y) std::swap(corners[0].y, corners[1].y);
}

// ---- Item scene text ---------------------------------------------------------------------

int MaterialStackItem::WriteBody(CommandIO& stream) {
    int lines = 0;
    char name[NameEntry::kMaxNameLength + 1] = {};
    // The buffer starts zeroed and one byte is held back, so the name stays terminated even when
    // cut.
    std::strncpy(name, material.Name(), sizeof name - 1);
    EscapeQuotes(name);
    lines |= stream.PrintLine("material \"%s\"\n", name);
    lines |= stream.PrintLine("applySpread %d\n", applySpread ? 1 : 0);
    lines |= stream.PrintLine("applyWidth %g\n", applyWidth);
    lines |= stream.PrintLine("applyHeight %g\n", applyHeight);
    lines |= stream.PrintLine("applyCenter %g %g %g\n", applyCenter.x, applyCenter.y, applyCenter.z);
    if (!applyObjectMatrix.IsIdentity()) {
        lines |= stream.PrintLine("applyObjectMatrix\n");
        for (int row = 0; row < 4; ++row) {
            const double* r = applyObjectMatrix.m[row];
            lines |= stream.PrintLine("\t%g %g %g %g\n", r[0], r[1], r[2], r[3]);
        }
    }
    lines |= stream.PrintLine("mappingStyle \"%s\"\n", MappingStyleName(mappingStyle));
    lines |= stream.PrintLine("blendingAmount %g\n", blendingAmount);
    lines |= stream.PrintLine("blendingStyle \"%s\"\n", BlendModeName(blendingStyle));
    lines |= stream.PrintLine("tilingStyle \"%s\"\n", TilingStyleName(tilingStyle));
    lines |= stream.PrintLine("tilingX %g\n", tilingX);
    lines |= stream.PrintLine("tilingY %g\n", tilingY);
    if (hasMapTransform) {
        NodeTransform values = mapTransform;
        // The order origin, translate, rotate, scale is part of the text format; the "transform"
        // command reads the rows by position.
        const Point3 rows[4] = {values.GetOrigin(), values.GetTranslate(), values.GetRotate(), values.GetScale()};
        lines |= stream.PrintLine("transform\n");
        for (const Point3& row : rows) lines |= stream.PrintLine("\t%g %g %g\n", row.x, row.y, row.z);
    }
    return lines != 0 ? kCommandFailed : kCommandOk;
}

// The cast is unchecked. It holds because these handlers are registered by the item class and so
// receive items.
static MaterialStackItem& AsItem(CommandEnabler& object) { return static_cast<MaterialStackItem&>(object); }

// Reads one word and makes sure of its terminator. The token is emptied first, so it is a valid
// string after a failure too.
static int ReadWord(CommandIO& stream, char (&token)[CommandIO::kTokenSize]) {
    token[0] = '\0';
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    return kCommandOk;
}

// The field is a template argument, so each field gets a plain function that can be registered as
// a handler, without a lambda per field.
template <double MaterialStackItem::*Field>
static int ReadItemDouble(CommandIO& stream, CommandEnabler& object) {
    return stream.ReadDouble(&(AsItem(object).*Field)) == kCommandOk ? kCommandOk : kCommandFailed;
}

// A stored name turned into a code by its parser (which maps unknown names itself).
template <int32_t MaterialStackItem::*Field, int32_t (*FromName)(const char*)>
static int ReadItemName(CommandIO& stream, CommandEnabler& object) {
    char token[CommandIO::kTokenSize];
    if (ReadWord(stream, token) != kCommandOk) return kCommandFailed;
    AsItem(object).*Field = FromName(token);
    return kCommandOk;
}

// Fills the command table once per program run, from the first item constructed; later
// constructors return at the flag.
void MaterialStackItem::RegisterCommands() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterCommand("applySpread", [](CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
        AsItem(object).applySpread = value != 0;
        return kCommandOk;
    });
    RegisterCommand("applyWidth", ReadItemDouble<&MaterialStackItem::applyWidth>);
    RegisterCommand("applyHeight", ReadItemDouble<&MaterialStackItem::applyHeight>);
    RegisterCommand("applyCenter", [](CommandIO& stream, CommandEnabler& object) {
        double xyz[3];
        if (stream.ReadPoint3(xyz) != kCommandOk) return kCommandFailed;
        AsItem(object).applyCenter = Point3{xyz[0], xyz[1], xyz[2]};
        return kCommandOk;
    });
    RegisterCommand("applyObjectMatrix", [](CommandIO& stream, CommandEnabler& object) {
        // Read into a local array first, so a matrix that breaks off halfway leaves the item's own
        // unchanged.
        double values[16];
        if (stream.ReadMatrix4(values) != kCommandOk) return kCommandFailed;
        std::memcpy(AsItem(object).applyObjectMatrix.Data(), values, sizeof values);
        return kCommandOk;
    });
    RegisterCommand("material", [](CommandIO& stream, CommandEnabler& object) {
        char token[CommandIO::kTokenSize];
        if (ReadWord(stream, token) != kCommandOk) return kCommandFailed;
        // Only the name is kept, as the handler has no scene to look it up in. GetMaterial does
        // not reflect it until ResolveMaterialNames has run on the stack.
        AsItem(object).pendingMaterialName = ByteString(token);
        return kCommandOk;
    });
    RegisterCommand("mappingStyle", ReadItemName<&MaterialStackItem::mappingStyle, MappingStyleFromName>);
    RegisterCommand("blendingAmount", ReadItemDouble<&MaterialStackItem::blendingAmount>);
    RegisterCommand("blendingStyle", ReadItemName<&MaterialStackItem::blendingStyle, BlendModeFromName>);
    RegisterCommand("tilingStyle", ReadItemName<&MaterialStackItem::tilingStyle, TilingStyleFromName>);
    RegisterCommand("tilingX", ReadItemDouble<&MaterialStackItem::tilingX>);
    RegisterCommand("tilingY", ReadItemDouble<&MaterialStackItem::tilingY>);
    RegisterCommand("transform", [](CommandIO& stream, CommandEnabler& object) {
        double rows[4][3];
        // The four rows are read before the item is touched, in the order WriteBody writes them.
        for (auto& row : rows) {
            if (stream.ReadPoint3(row) != kCommandOk) return kCommandFailed;
        }
        NodeTransform transform("trs", "xyz");
        transform.SetOrigin(Point3{rows[0][0], rows[0][1], rows[0][2]});
        transform.SetTranslate(Point3{rows[1][0], rows[1][1], rows[1][2]});
        transform.SetRotate(Point3{rows[2][0], rows[2][1], rows[2][2]});
        transform.SetScale(Point3{rows[3][0], rows[3][1], rows[3][2]});
        // Goes through SetMapTransform so that the matrix and hasMapTransform follow the values
        // read.
        AsItem(object).SetMapTransform(transform);
        return kCommandOk;
    });
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler&) {
        char token[CommandIO::kTokenSize];
        if (ReadWord(stream, token) != kCommandOk) return kCommandFailed;
        // An item whose end line was lost is closed by its stack's: the stack ends with it.
        // Left open, the item would swallow the blocks after it (the owner's end, the next
        // members) until some later item's end line.
        const bool stackEnds = std::strcmp(token, "MaterialStack") == 0;
        if (!stackEnds && std::strcmp(token, "MaterialStackItem") != 0) return kCommandFailed;
        stream.PopObject();
        // The second pop takes off the stack itself, which lies directly below the item because
        // the stack's "begin" command pushed the item on top of it.
        if (stackEnds) stream.PopObject();
        return kCommandOk;
    });
}

// ---- MaterialStack -----------------------------------------------------------------------

static NameTable& StackCommands() {
    static NameTable table(17);
    return table;
}

MaterialStack::MaterialStack() { RegisterCommands(); }

// Gives the copy a list of its own, unlike ShareItemsOf. Commands need no registering here, since
// the source has already been constructed.
MaterialStack::MaterialStack(const MaterialStack& other)
    : CommandEnabler(other), items(other.items != nullptr ? std::make_shared<ItemList>(*other.items) : nullptr),
      owner(other.owner) {}

MaterialStack& MaterialStack::operator=(const MaterialStack& other) {
    if (&other == this) return *this;
    CommandEnabler::operator=(other);
    if (other.items == nullptr || other.items->Count() == 0) {
        // Gives up this stack's hold on the list only; others sharing it keep their items.
        items.reset();
    } else if (items == other.items) {
        // Both already hold these very items (`ShareItemsOf`): the copy would equal them, so
        // they stay shared until either side changes. An object copies its saved stacks onto
        // the applied ones at every build.
    } else if (items != nullptr && items.use_count() == 1) {
        // Storage of our own serves again.
        items->Assign(*other.items);
    } else {
        items = std::make_shared<ItemList>(*other.items);
    }
    owner = other.owner;
    return *this;
}

// Takes over the same list instead of copying it, which makes the call cheap. The stacks part when
// one of them next asks for OwnItems.
void MaterialStack::ShareItemsOf(const MaterialStack& other) {
    if (&other == this) return;
    CommandEnabler::operator=(other);
    items = other.items;
    owner = other.owner;
}

// Read access that leaves sharing intact. A stack without a list answers with one common empty
// list, so callers can loop without a null check.
const MaterialStack::ItemList& MaterialStack::Items() const {
    static const ItemList kNoItems;
    return items != nullptr ? *items : kNoItems;
}

// The gate for changes: it creates a missing list and replaces a shared one with a private copy.
// With two stacks on one list, the first to change gets the copy and the other keeps the original.
// Writing to the list by another route would alter the other stack too.
MaterialStack::ItemList& MaterialStack::OwnItems() {
    if (items == nullptr) items = std::make_shared<ItemList>();
    else if (items.use_count() > 1) items = std::make_shared<ItemList>(*items);
    return *items;
}

NameTable* MaterialStack::CommandTable() const { return &StackCommands(); }

// Builds a stack of one item that shows the material with UV mapping; the remaining settings are
// the defaults and no owner is set.
MaterialStack MaterialStack::FromMaterial(const SceneMember& material) {
    MaterialStack stack;
    MaterialStackItem& item = stack.AppendDefaultItem();
    item.material.Assign(material.GetNameRef());
    item.mappingStyle = kMappingUV;
    return stack;
}

// Copies the items alone: the owner stays, pending names are dropped by the item's Assign, and the
// list is not shared afterwards. operator= differs in each of these points.
void MaterialStack::Assign(const MaterialStack& other) {
    if (&other == this) return;
    // The source may hold our very items: they are kept alive until copied.
    const std::shared_ptr<ItemList> source = other.items;
    items.reset();
    if (source == nullptr || source->Count() == 0) return;
    // Reserving once here spares AppendDefaultItem its growth by one slot for each item.
    OwnItems().Reserve(source->Count());
    for (const MaterialStackItem& item : *source) AppendDefaultItem().Assign(item);
}

// Returns a changeable item and therefore detaches a shared list even if the caller just reads;
// the const overload avoids that copy. The pointer should not be kept across an append, which may
// move the items.
MaterialStackItem* MaterialStack::GetItem(int32_t index) {
    if (index < 0 || index >= ItemCount()) return nullptr;
    return &OwnItems()[index];
}

const MaterialStackItem* MaterialStack::GetItem(int32_t index) const {
    return index >= 0 && index < ItemCount() ? &(*items)[index] : nullptr;
}

MaterialStackItem& MaterialStack::AppendDefaultItem() {
    ItemList& list = OwnItems();
    // An item is large and most stacks hold one or two: the list grows one slot at a time.
    if (list.Count() == list.Capacity()) list.Reserve(list.Count() + 1);
    const int32_t index = list.AddSlot();
    // A reused slot may still hold an older item's values.
    list[index] = MaterialStackItem();
    return list[index];
}

// Fills gaps with default items: index 2 on an empty stack creates three items and sets the last.
// An index outside 0 to kMaxItems - 1 is ignored.
void MaterialStack::SetMaterialAt(int32_t index, const NameRef& reference) {
    if (index < 0 || index >= kMaxItems) return;
    while (ItemCount() <= index) AppendDefaultItem();
    OwnItems()[index].material.Assign(reference);
}

SceneMember* MaterialStack::GetFirstMaterial() const {
    const MaterialStackItem* first = FirstItem();
    return first != nullptr ? first->GetMaterial() : nullptr;
}

// Compares item by item in order, so the same items in another sequence differ. A missing list
// equals an empty one, and the owner is not considered.
bool MaterialStack::Equals(const MaterialStack& other) const {
    const ItemList& mine = Items();
    const ItemList& theirs = other.Items();
    if (mine.Count() != theirs.Count()) return false;
    for (int32_t i = 0; i < mine.Count(); ++i) {
        if (!mine[i].Equals(theirs[i])) return false;
    }
    return true;
}

// Judges by the name of the first item's material, whereas IsCustomized compares with the actual
// member found in the scene.
bool MaterialStack::HasDefaultMaterial() const {
    const SceneMember* material = GetFirstMaterial();
    return material != nullptr && std::strcmp(material->GetName(), kDefaultMaterialName) == 0;
}

// More than one item counts as customized whatever the materials are. A single item counts only if
// its material is not the scene's default; one without a material does not count, and one whose
// material belongs to no scene does.
bool MaterialStack::IsCustomized() const {
    if (ItemCount() == 0) return false;
    if (ItemCount() > 1) return true;
    const SceneMember* material = Items()[0].GetMaterial();
    if (material == nullptr) return false;
    const SceneX* scene = material->GetScene();
    const SceneMember* sceneDefault =
        scene != nullptr ? scene->FindMemberOfKind(kKindMaterial, kDefaultMaterialName) : nullptr;
    return material != sceneDefault;
}

// Combines the needs of the items as bits, so a stack with one Spherical and one Cubic item
// returns both flags. Items without a material add nothing.
uint32_t MaterialStack::MappingNeeds() const {
    uint32_t needs = 0;
    for (const MaterialStackItem& item : Items()) {
        if (item.GetMaterial() == nullptr) continue;
        switch (item.mappingStyle) {
            case kMappingUV:
            case kMappingUVP:
                needs |= kNeedsTexCoords;
                break;
            case kMappingSpherical:
                needs |= kNeedsSpherical;
                break;
            case kMappingPlanarX:
            case kMappingPlanarY:
            case kMappingPlanarZ:
            case kMappingPlanarNX:
            case kMappingPlanarNY:
            case kMappingPlanarNZ:
            case kMappingDrawing:
                needs |= kNeedsPlanar;
                break;
            case kMappingCylindricalX:
            case kMappingCylindricalY:
            case kMappingCylindricalZ:
                needs |= kNeedsCylindrical;
                break;
            case kMappingCubic:
                needs |= kNeedsCubic;
                break;
            case kMappingCamera:
                needs |= kNeedsCamera;
                break;
            default:
                break;
        }
    }
    return needs;
}

// Appends to what out already holds, in stack order; a material used by two items appears twice.
void MaterialStack::CollectMaterials(NameRefArray& out) const {
    for (const MaterialStackItem& item : Items()) {
        const SceneMember* material = item.GetMaterial();
        if (material == nullptr) continue;
        out.Append(material->GetNameRef());
    }
}

void MaterialStack::RefreshMaterials() {
    for (const MaterialStackItem& item : Items()) {
        if (SceneMember* material = item.GetMaterial(); material != nullptr) material->MarkChanged();
    }
}

void MaterialStack::ResolveMaterialNames(SceneX& scene) {
    // Items without a pending name stay as they are, and shared ones stay shared.
    const ItemList& current = Items();
    if (std::none_of(current.begin(), current.end(),
                     [](const MaterialStackItem& item) { return item.PendingMaterialName().Length() > 0; }))
        return;
    // OwnItems detaches the list first, so stacks that shared it keep their pending names and need
    // resolving themselves.
    for (MaterialStackItem& item : OwnItems()) item.ResolveMaterialName(scene);
}

SceneMember* MaterialStack::Owner() const { return static_cast<SceneMember*>(owner.Value()); }

// Null clears the owner. Owner() casts without checking, which works because a reference enters
// here from a SceneMember.
void MaterialStack::SetOwner(const SceneMember* member) {
    if (member == nullptr) {
        owner.Release();
        return;
    }
    owner.Assign(member->GetNameRef());
}

int MaterialStack::WriteBody(CommandIO& stream) {
    int result = kCommandOk;
    // Writing changes no item, so shared items stay shared.
    for (const MaterialStackItem& item : Items()) {
        // WriteBlock is not const, hence the cast. A failed item does not stop the others from
        // being written, but the result reports it.
        if (const_cast<MaterialStackItem&>(item).WriteBlock(stream) != kCommandOk) result = kCommandFailed;
    }
    return result;
}

void MaterialStack::RegisterCommands() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterCommand("begin", [](CommandIO& stream, CommandEnabler& object) {
        char token[CommandIO::kTokenSize];
        if (ReadWord(stream, token) != kCommandOk) return kCommandFailed;
        if (std::strcmp(token, "MaterialStackItem") != 0) return kCommandFailed;
        auto& stack = static_cast<MaterialStack&>(object);
        // A stack of more items than any owner can show is a damaged file; refusing
        // keeps a hostile block from growing it without bound.
        if (stack.ItemCount() >= kMaxItems) return kCommandFailed;
        // The pushed pointer must stay valid while the item is open. It does as long as the list
        // does not grow meanwhile: the next "begin" reaches this stack only after the item has
        // been popped.
        stream.PushObject(&stack.AppendDefaultItem());
        return kCommandOk;
    });
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler&) {
        char token[CommandIO::kTokenSize];
        if (ReadWord(stream, token) != kCommandOk) return kCommandFailed;
        if (std::strcmp(token, "MaterialStack") != 0) return kCommandFailed;
        stream.PopObject();
        return kCommandOk;
    });
}

// Reads the stack's index after the begin words, makes room for it and opens the stack for
// reading. Until the index has passed its checks, the list stays untouched.
int BeginMaterialStackBlock(CommandIO& stream, MaterialStackArray& stacks, int32_t maxIndex) {
    char token[CommandIO::kTokenSize];
    if (ReadWord(stream, token) != kCommandOk) return kCommandFailed;
    const char* end = token + std::strlen(token);
    int32_t index = -1;
    auto [next, error] = std::from_chars(token, end, index);
    // The whole token must be a number: "3" passes, while "3x", "+3" and an empty token fail.
    if (error != std::errc() || next != end || next == token) return kCommandFailed;
    if (maxIndex > MaterialStack::kMaxStackIndex) maxIndex = MaterialStack::kMaxStackIndex;
    if (index < 0 || index > maxIndex) return kCommandFailed;
    // The list grows to the index read and no further: the owner's lists stay as long as
    // the file makes them.
    if (stacks.Capacity() <= index) stacks.Reserve(index + 1);
    while (stacks.Count() <= index) stacks.Append(MaterialStack());
    MaterialStack& stack = stacks[index];
    // A second block for the same index replaces the first instead of adding to it. The pushed
    // pointer refers into the array, so the array must not grow until the block has ended.
    stack = MaterialStack();
    stream.PushObject(&stack);
    return kCommandOk;
}
