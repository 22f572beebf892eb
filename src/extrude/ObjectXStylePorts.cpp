#include "extrude/ObjectXStyle.h"

#include "extrude/ObjectX.h"

#include "scene/SceneX.h"

#include <cmath>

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

// ---- Ports -------------------------------------------------------------------------

ObjectXStyle::FlattenedProfilePort::FlattenedProfilePort(ObjectXStyle& owner, const char* name)
    : OutputPort(owner, name), profileInput(*this, "Profile") {}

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
    geometry.Clear();
    if (copy.FlattenAdaptive(s->applyPointModifications, s->applyMirror, s->curveTolerance, s->smoothingAngle,
                             geometry) != 0)
        return false;
    for (int32_t i = 0; i < geometry.PolygonCount(); ++i) geometry.ComputePolygonLength(i);
    // Every letter of a text has a style of its own, each keeping its bevel's flattening.
    geometry.Trim();
    return true;
}

ObjectXStyle::FlattenedProfilePort& ObjectXStyle::PerimeterPort(int mode) {
    if (mode == 2) return preview2DPerimeter;
    if (mode == 1) return renderPerimeter;
    return previewPerimeter;
}

ObjectXStyle::FlattenedProfilePort& ObjectXStyle::HolePort(int mode) {
    if (mode == 2) return preview2DHole;
    if (mode == 1) return renderHole;
    return previewHole;
}

void ObjectXStyle::BindPorts() {
    for (FlattenedProfilePort* port : {&renderPerimeter, &previewPerimeter, &preview2DPerimeter})
        port->profileInput.Resolve(perim, "Profile");
    for (FlattenedProfilePort* port : {&renderHole, &previewHole, &preview2DHole})
        port->profileInput.Resolve(hole, "Profile");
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
        const Settings* current = ports[i]->CachedSettings();
        if (current != nullptr && !current->Differs(wanted))
            return static_cast<ProfileGeometry*>(ports[i]->GetValue());
    }
    return static_cast<ProfileGeometry*>(ports[0]->GetValueWith(wanted));
}

ProfileGeometry* ObjectXStyle::FlattenedPerimeterWith(double curveTolerance, double smoothingAngle) {
    FlattenedProfilePort* const ports[3] = {&previewPerimeter, &renderPerimeter, &preview2DPerimeter};
    return FlattenedWith(ports, curveTolerance, smoothingAngle);
}

ProfileGeometry* ObjectXStyle::FlattenedHoleWith(double curveTolerance, double smoothingAngle) {
    FlattenedProfilePort* const ports[3] = {&previewHole, &renderHole, &preview2DHole};
    return FlattenedWith(ports, curveTolerance, smoothingAngle);
}
