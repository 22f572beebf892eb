// Kd-tree build time and ray throughput (nearest hit and any hit), single-threaded, on
// bumpy spheres of about 10k, 100k and 1M triangles, with Embree on the same triangles and
// the same rays as the reference.

#include "mesh/MeshRayCaster.h"
#include "mesh/PackedObjDB.h"
#include "mesh/Ray.h"

#include "tests/mesh/BumpySphere.h"

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace {

using bumpysphere::BenchRay;
using bumpysphere::BuildBumpySphere;
using bumpysphere::MakeRays;

struct Scene {
    PackedObjDB mesh;
    std::vector<BenchRay> rays;
};

// Builds the mesh and rays for a triangle count on first request and keeps them until the program
// ends, so benchmarks with the same count share identical input. The map holds pointers, so
// returned references stay valid as more sizes are added. There is no locking, so calls must come
// from one thread.
Scene& SceneFor(int triangles) {
    static std::map<int, std::unique_ptr<Scene>> scenes;
    auto& slot = scenes[triangles];
    if (!slot) {
        slot = std::make_unique<Scene>();
        BuildBumpySphere(slot->mesh, triangles);
        // The ray count, 65,536, must stay a power of two: the query loops wrap their index with a
        // mask of size - 1.
        slot->rays = MakeRays(1 << 16);
    }
    return *slot;
}

// Prepares one caster per triangle count and keeps it, so the query benchmarks do not time the
// build. They call SceneFor before this, so the static scene map is constructed first and
// destroyed last, and the meshes outlive the casters prepared from them.
MeshRayCaster& CasterFor(int triangles) {
    static std::map<int, std::unique_ptr<MeshRayCaster>> casters;
    auto& slot = casters[triangles];
    if (!slot) {
        slot = std::make_unique<MeshRayCaster>();
        (void)slot->Prepare(SceneFor(triangles).mesh);
    }
    return *slot;
}

void BM_KdTreeBuild(benchmark::State& state) {
    Scene& scene = SceneFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A fresh caster per pass makes each Prepare start from nothing. Its destruction falls
        // inside the timed loop too.
        MeshRayCaster caster;
        benchmark::DoNotOptimize(caster.Prepare(scene.mesh));
    }
    state.counters["triangles"] = scene.mesh.FaceCount();
}

void BM_KdTreeNearest(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene& scene = SceneFor(n);
    const MeshRayCaster& caster = CasterFor(n);
    std::size_t next = 0;
    int64_t hits = 0;
    Ray ray;
    ray.distanceOnly = 1;
    for (auto _ : state) {
        // The mask wraps the index without a division: with 65,536 rays, next = 65,536 gives
        // 65,536 & 65,535 = 0, the first ray again.
        const BenchRay& r = scene.rays[next++ & (scene.rays.size() - 1)];
        // Only origin and direction are rewritten each pass; the other fields of the ray carry
        // over from the previous cast.
        ray.origin = r.origin;
        ray.direction = r.direction;
        hits += caster.CastNearest(ray, 0.0);
    }
    // One ray is cast per iteration, so the items-per-second figure is rays per second.
    state.SetItemsProcessed(state.iterations());
    // Reported so that it can be set beside Embree's rate on the same rays: a clear difference
    // would mean the two are not doing the same work.
    state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_KdTreeAnyHit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene& scene = SceneFor(n);
    const MeshRayCaster& caster = CasterFor(n);
    std::size_t next = 0;
    int64_t hits = 0;
    Ray ray;
    for (auto _ : state) {
        const BenchRay& r = scene.rays[next++ & (scene.rays.size() - 1)];
        ray.origin = r.origin;
        ray.direction = r.direction;
        hits += caster.HitsAny(ray, 0.0);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

/// Embree on one thread, over the same triangles (its float vertices).
struct EmbreeScene {
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;

    // Copies the mesh into buffers that Embree allocates, then builds its scene. Nothing refers to
    // the mesh afterwards.
    explicit EmbreeScene(const PackedObjDB& mesh) {
        device = rtcNewDevice("threads=1");
        scene = rtcNewScene(device);
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), mesh.VertexCount()));
        for (int32_t i = 0; i < mesh.VertexCount(); ++i) {
            // Vertices are packed as three floats each, so vertex 2 fills slots 6, 7 and 8.
            vertices[3 * i] = mesh.vertices[i].px;
            vertices[3 * i + 1] = mesh.vertices[i].py;
            vertices[3 * i + 2] = mesh.vertices[i].pz;
        }
        auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), mesh.FaceCount()));
        for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
            const PackedFace& face = mesh.faces[f];
            // Takes the first three indices of each face, so the mesh must consist of triangles.
            // Face 5 fills slots 15 to 17.
            for (int k = 0; k < 3; ++k)
                indices[3 * f + k] = static_cast<unsigned>(mesh.indices[face.first + k]);
        }
        // The geometry is committed once its buffers are filled. Attaching gives the scene its own
        // reference, so the local one can be released, and committing the scene builds the
        // acceleration structure.
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(scene);
    }
    ~EmbreeScene() {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }
    // Copying is disabled because two copies would release the same Embree handles twice.
    EmbreeScene(const EmbreeScene&) = delete;
    EmbreeScene& operator=(const EmbreeScene&) = delete;
};

// Caches one Embree scene per triangle count, built from the mesh that SceneFor supplies to the
// kd-tree cases.
EmbreeScene& EmbreeFor(int triangles) {
    static std::map<int, std::unique_ptr<EmbreeScene>> scenes;
    auto& slot = scenes[triangles];
    if (!slot) slot = std::make_unique<EmbreeScene>(SceneFor(triangles).mesh);
    return *slot;
}

// Fills an Embree ray from a benchmark ray, narrowing double to float. The near limit comes from
// the caster's own constant and the far limit is unbounded.
void SetEmbreeRay(RTCRay& out, const BenchRay& r) {
    out.org_x = static_cast<float>(r.origin.x);
    out.org_y = static_cast<float>(r.origin.y);
    out.org_z = static_cast<float>(r.origin.z);
    out.dir_x = static_cast<float>(r.direction.x);
    out.dir_y = static_cast<float>(r.direction.y);
    out.dir_z = static_cast<float>(r.direction.z);
    out.tnear = static_cast<float>(MeshRayCaster::kMinHitDistance);
    out.tfar = std::numeric_limits<float>::infinity();
    // All mask bits are set, so the mask excludes no geometry.
    out.mask = 0xFFFFFFFFu;
    out.time = 0.0f;
    out.flags = 0;
    out.id = 0;
}

void BM_EmbreeBuild(benchmark::State& state) {
    Scene& scene = SceneFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The timed work covers creating the device, copying the buffers, building the scene and
        // tearing it all down.
        EmbreeScene embree(scene.mesh);
        benchmark::DoNotOptimize(embree.scene);
    }
    state.counters["triangles"] = scene.mesh.FaceCount();
}

void BM_EmbreeNearest(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene& scene = SceneFor(n);
    EmbreeScene& embree = EmbreeFor(n);
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    std::size_t next = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        RTCRayHit rayHit;
        SetEmbreeRay(rayHit.ray, scene.rays[next++ & (scene.rays.size() - 1)]);
        // Embree writes geomID only when it finds a hit, so it must be reset before each query for
        // the test below to tell hits from misses.
        rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(embree.scene, &context, &rayHit);
        hits += rayHit.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_EmbreeAnyHit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene& scene = SceneFor(n);
    EmbreeScene& embree = EmbreeFor(n);
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    std::size_t next = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        RTCRay ray;
        SetEmbreeRay(ray, scene.rays[next++ & (scene.rays.size() - 1)]);
        rtcOccluded1(embree.scene, &context, &ray);
        // A miss leaves tfar at the positive infinity set by SetEmbreeRay, so only occluded rays
        // count.
        hits += ray.tfar < 0.0f;  // Embree marks an occluded ray with tfar = -inf
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

}  // namespace

// The kd-tree and Embree cases are registered in pairs with equal arguments, which places their
// results next to each other and lets them share the cached scenes.
BENCHMARK(BM_KdTreeBuild)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbreeBuild)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KdTreeNearest)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_EmbreeNearest)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_KdTreeAnyHit)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_EmbreeAnyHit)->Arg(10000)->Arg(100000)->Arg(1000000);
