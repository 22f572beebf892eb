#include "extrude/ObjectXStyle.h"

#include "extrude/ObjectX.h"

#include "scene/SceneX.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

// ---- Settings ----------------------------------------------------------------------

// Unequal, also when either side is not a number: a NaN setting can never stand for a
// computed value.
static bool DoublesDiffer(double a, double b) { return std::isnan(a) || std::isnan(b) || a != b; }

bool ObjectXStyle::FlattenedProfileSettings::Differs(const Settings& other) const {
    const auto* o = SameClass<FlattenedProfileSettings>(other);
    if (o == nullptr) return true;
    return DoublesDiffer(curveTolerance, o->curveTolerance) || DoublesDiffer(smoothingAngle, o->smoothingAngle) ||
           applyPointModifications != o->applyPointModifications || applyMirror != o->applyMirror ||
           runUpward != o->runUpward;
}

std::unique_ptr<Settings> ObjectXStyle::FlattenedProfileSettings::Clone() const {
    return std::make_unique<FlattenedProfileSettings>(*this);
}

bool ObjectXStyle::FlattenedProfileSettings::SameValues(const Settings& other) const {
    const auto* o = SameClass<FlattenedProfileSettings>(other);
    return o != nullptr && *this == *o;
}

// ---- Ports -------------------------------------------------------------------------

ObjectXStyle::FlattenedProfilePort::FlattenedProfilePort(ObjectXStyle& owner, const char* name)
    : OutputPort(owner, name), profileInput(*this, "Profile") {}

template <typename T>
static bool SameBytes(const GrowArray<T>& a, const GrowArray<T>& b) {
    return a.Count() == b.Count() &&
           (a.Count() == 0 || std::memcmp(a.Data(), b.Data(), size_t(a.Count()) * sizeof(T)) == 0);
}

using PointCount = int32_t (Shape2DB::*)() const;
using PointAccessor = const Point2& (Shape2DB::*)(int32_t) const;

// One list of points of the two shapes (each list is stored in one run), bit for bit.
static bool SamePoints(const ProfileGeometry& a, const ProfileGeometry& b, PointCount count,
                       PointAccessor at) {
    const int32_t n = (a.*count)();
    return n == (b.*count)() &&
           (n == 0 || std::memcmp(&(a.*at)(0), &(b.*at)(0), size_t(n) * sizeof(Point2)) == 0);
}

// Bit for bit: a flattening that equals another in every number stands for it.
static bool SameFlattening(const ProfileGeometry& a, const ProfileGeometry& b) {
    if (a.mesh != nullptr || b.mesh != nullptr ||
        !SamePoints(a, b, &Shape2DB::VertexCount, &Shape2DB::Vertex) ||
        !SamePoints(a, b, &Shape2DB::NormalCount, &Shape2DB::Normal) ||
        !SamePoints(a, b, &Shape2DB::TexCoordCount, &Shape2DB::TexCoord) ||
        a.PolygonCount() != b.PolygonCount())
        return false;
    for (int32_t i = 0; i < a.PolygonCount(); ++i) {
        const Shape2Polygon& x = a.Polygon(i);
        const Shape2Polygon& y = b.Polygon(i);
        if (std::memcmp(&x.length, &y.length, sizeof x.length) != 0 || x.kind != y.kind || x.part != y.part ||
            !SameBytes(x.vertexIndices, y.vertexIndices) ||
            !SameBytes(x.texCoordIndices, y.texCoordIndices) || !SameBytes(x.normalIndices, y.normalIndices))
            return false;
    }
    return true;
}

// The finished flattening held once for every port that made one alike: the recent ones
// are kept (weakly), as the styles of a text's letters flatten the same bevel one after
// the other.
static std::shared_ptr<ProfileGeometry> ShareFlattening(const ProfileGeometry& made) {
    constexpr size_t kRecent = 8;
    struct Recent {
        std::mutex lock;
        std::array<std::weak_ptr<ProfileGeometry>, kRecent> flattenings;
        size_t next = 0;
    };
    // Never destroyed: ports may let their flattenings go while statics are destroyed.
    static Recent* pool = new Recent;
    std::lock_guard<std::mutex> guard(pool->lock);
    for (const std::weak_ptr<ProfileGeometry>& entry : pool->flattenings) {
        std::shared_ptr<ProfileGeometry> held = entry.lock();
        if (held != nullptr && SameFlattening(*held, made)) return held;
    }
    auto fresh = std::make_shared<ProfileGeometry>(made);
    fresh->Trim();
    pool->flattenings[pool->next] = fresh;
    pool->next = (pool->next + 1) % kRecent;
    return fresh;
}

// Gives up the storage of a flattening that now lives in its shared copy: trimmed empty,
// each list lets its block go.
static void FreeFlattening(ProfileGeometry& geometry) {
    geometry.Clear();
    geometry.Trim();
}

bool ObjectXStyle::FlattenedProfilePort::Compute(Settings* settings) {
    const auto* s = static_cast<const FlattenedProfileSettings*>(settings);
    const InputProfile2* source = nullptr;
    if (profileInput.Source() != nullptr) source = static_cast<const InputProfile2*>(profileInput.GetSourceValue());
    if (source == nullptr) {
        // The profile may have appeared since the last bind (a style read before its
        // bevel, a profile made later): bind again and pull once, so the next pull finds it.
        Owner().BindPorts();
        if (profileInput.Source() != nullptr) (void)profileInput.GetSourceValue();
        return false;
    }
    if (s == nullptr) return false;

    InputProfile2 copy(*source);
    if (s->runUpward) copy.MakeRunUpward();
    shared.reset();
    geometry.Clear();
    if (copy.FlattenAdaptive(s->applyPointModifications, s->applyMirror, s->curveTolerance, s->smoothingAngle,
                             geometry) != 0)
        return false;
    for (int32_t i = 0; i < geometry.PolygonCount(); ++i) geometry.ComputePolygonLength(i);
    // Every letter of a text has a style of its own, each flattening the same bevel.
    shared = ShareFlattening(geometry);
    FreeFlattening(geometry);
    return true;
}

static constexpr char kPreview2DPerimeterName[] = "Preview2DFlattenedPerimeterProfile";
static constexpr char kPreview2DHoleName[] = "Preview2DFlattenedHoleProfile";

ObjectXStyle::FlattenedProfilePort& ObjectXStyle::Preview2DPort(std::unique_ptr<FlattenedProfilePort>& port,
                                                                const char* name, const NameRef& profile) {
    if (port != nullptr) return *port;
    port = std::make_unique<FlattenedProfilePort>(*this, name);
    AddNamedPort(port.get(), port->Name().CStr());
    port->profileInput.Resolve(profile, "Profile");
    return *port;
}

OutputPort* ObjectXStyle::MakePortOnFirstUse(std::string_view name) {
    if (name == kPreview2DPerimeterName) return &PerimeterPort(2);
    if (name == kPreview2DHoleName) return &HolePort(2);
    return SceneMember::MakePortOnFirstUse(name);
}

ObjectXStyle::FlattenedProfilePort& ObjectXStyle::PerimeterPort(int mode) {
    if (mode == 2) return Preview2DPort(preview2DPerimeter, kPreview2DPerimeterName, perim);
    if (mode == 1) return renderPerimeter;
    return previewPerimeter;
}

ObjectXStyle::FlattenedProfilePort& ObjectXStyle::HolePort(int mode) {
    if (mode == 2) return Preview2DPort(preview2DHole, kPreview2DHoleName, hole);
    if (mode == 1) return renderHole;
    return previewHole;
}

void ObjectXStyle::BindPorts() {
    for (FlattenedProfilePort* port : {&renderPerimeter, &previewPerimeter, preview2DPerimeter.get()})
        if (port != nullptr) port->profileInput.Resolve(perim, "Profile");
    for (FlattenedProfilePort* port : {&renderHole, &previewHole, preview2DHole.get()})
        if (port != nullptr) port->profileInput.Resolve(hole, "Profile");
    if (!IsLathe()) return;
    Profile* profile = PerimProfile();
    if (profile == nullptr) return;
    if (InputProfile2* outline = profile->Outline(); outline != nullptr) outline->mirror = 1;
}

void ObjectXStyle::Rebuild() {
    SceneX* scene = GetScene();
    if (scene == nullptr) return;
    // Objects name their style through the name table: a style that is gone resolves to
    // null there, so an object whose style was deleted is never mistaken for a user.
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        SceneMember* member = scene->GetObject<SceneMember>(i);
        if (member == nullptr) continue;
        auto* object = dynamic_cast<ObjectX*>(member);
        if (object == nullptr || object->Style() != this) continue;
        object->Rebuild();
    }
}

ProfileGeometry* ObjectXStyle::FlattenedWith(FlattenedProfilePort* const ports[3], double curveTolerance,
                                             double smoothingAngle) {
    FlattenedProfileSettings wanted;
    wanted.curveTolerance = curveTolerance;
    wanted.smoothingAngle = smoothingAngle;
    wanted.applyPointModifications = true;
    wanted.applyMirror = false;
    wanted.runUpward = true;
    // ports: Preview, Render, Preview2D; the first that already holds these settings.
    for (int i = 0; i < 3; ++i) {
        if (ports[i] == nullptr) continue;  // the flat editing level's, not made yet
        const Settings* current = ports[i]->CachedSettings();
        if (current != nullptr && !current->Differs(wanted))
            return static_cast<ProfileGeometry*>(ports[i]->GetValue());
    }
    return static_cast<ProfileGeometry*>(ports[0]->GetValueWith(wanted));
}

ProfileGeometry* ObjectXStyle::FlattenedPerimeterWith(double curveTolerance, double smoothingAngle) {
    FlattenedProfilePort* const ports[3] = {&previewPerimeter, &renderPerimeter, preview2DPerimeter.get()};
    return FlattenedWith(ports, curveTolerance, smoothingAngle);
}

ProfileGeometry* ObjectXStyle::FlattenedHoleWith(double curveTolerance, double smoothingAngle) {
    FlattenedProfilePort* const ports[3] = {&previewHole, &renderHole, preview2DHole.get()};
    return FlattenedWith(ports, curveTolerance, smoothingAngle);
}
