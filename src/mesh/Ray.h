#pragma once

#include "foundation/GrowArray.h"
#include "foundation/Point3.h"

#include <cstdint>

class Object;
class SceneX;

/// The record of one ray query: what the caller fills (depth, flags, origin, direction,
/// exclusions) and what the face tests write back (the nearest hit and its surface
/// values). Distances are multiples of the direction's length. The caller clears
/// `hitObject` (and `hitFace`) before casting.
struct Ray {
    /// Recursion depth; a ray deeper than the maximum ray depth setting is not cast.
    int32_t depth = 0;
    /// Set by shadow and occlusion rays and by object-level copies; passed on.
    uint8_t flagA = 0;
    /// 1: the face test records the distance and the face only.
    uint8_t distanceOnly = 0;
    /// Set by shadow rays; passed on to object-level copies.
    uint8_t flagC = 0;
    Point3 origin;
    Point3 direction;

    double hitDistance = 0.0;
    /// The object hit, null when nothing was hit; borrowed from the scene.
    Object* hitObject = nullptr;
    int32_t hitObjectIndex = -1;
    /// The face hit, an element index of the mesh; -1 when nothing was hit.
    int32_t hitFace = -1;
    /// origin + hitDistance x direction.
    Point3 hitPoint;
    /// The mesh normal interpolated at the hit, not normalised.
    Point3 hitNormal;
    /// (u, v, 0) interpolated at the hit.
    Point3 hitTexCoord;
    /// The object's surface gradients interpolated at the hit and normalised; zero when
    /// the object has none.
    Point3 hitGradientU;
    Point3 hitGradientV;
    /// A per-vertex value of the mesh interpolated at the hit; -1 when the mesh has none.
    double hitScalar = -1.0;
    /// Objects (`Object*`, borrowed) this ray must not hit when they are translucent.
    PointerArray exclude{10};

    /// The nearest hit of the ray among the objects of the scene's kd-tree (built by
    /// `SceneX::RebuildKdTree`), written into the hit fields; a ray deeper than
    /// `MaxRayDepth` or a scene without a tree hits nothing. maxDistance > 0 limits the
    /// distance; 0 or less means no limit. The caller clears the hit first.
    bool CastThroughScene(SceneX& scene, double maxDistance);

    /// Forgets any previous hit so the record can be cast again.
    void ClearHit() {
        hitDistance = 0.0;
        hitObject = nullptr;
        hitObjectIndex = -1;
        hitFace = -1;
    }
};

/// Counters of the ray caster, reset by the software renderer at the start of each
/// ray-cast pass; read for statistics only.
struct RayCastCounters {
    int32_t sceneRays = 0;
    int32_t sceneHits = 0;
    int32_t objectBoxesTested = 0;
    int32_t objectBoxesHit = 0;
    int32_t objectHitsAccepted = 0;
    int32_t facesTested = 0;
    int32_t objectTreesBuilt = 0;

    void Reset() { *this = RayCastCounters{}; }
};

/// The process-wide counters (one thread casts every ray). In line, and set up before
/// anything runs (no first-use check), since every cast adds to them.
inline RayCastCounters& RayCounters() {
    static constinit RayCastCounters counters;
    return counters;
}

/// The user's maximum ray depth (2 until set): rays of a greater depth are not cast.
int32_t MaxRayDepth();
void SetMaxRayDepth(int32_t depth);
