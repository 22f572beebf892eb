// The software renderer on a frame of 20 bevelled letters (DejaVu Sans, default style) with
// two shadow-casting lights: 1920 × 1080 at anti-alias level 3 and 1280 × 720 at level 1,
// and the 720p frame's shadow passes alone; next to it the OpenGL draft frame of the same
// scene (Mesa's llvmpipe, anti-aliased by multisampling; LP_NUM_THREADS sets its threads),
// and the 1080p frame beside POV-Ray's render of the same triangles, camera and lights
// (Debian's povray, one thread), with the ratio of the two. Items are output pixels.

#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/ShadowImages.h"
#include "render/SoftwareRenderer.h"
#include "render/TileRenderer.h"

#include "managers/DravObjectManager.h"
#include "mesh/PackedObjDB.h"
#include "objects/ObjectP.h"
#include "scene/CameraX.h"
#include "app/DefaultScene.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include <benchmark/benchmark.h>

#include <linux/perf_event.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct LetterScene {
    LetterScene() {
        ShadowSettings().renderShadows = true;
        scene = NewDefaultScene("bench", true);  // the default style with its bevel
        manager.SetScene(scene.get());
        Object* text = manager.MakeTextObjects("Tolbrane renders 3D.", "DejaVu Sans", 72.0);
        const BoundingBox box = text->DrawnTreeBounds(DAGNode::kModeRender, false);
        ObjectP* floor = CreateFloorPrimitive(*scene, "Floor", 3000, 3000, 0);
        floor->GetLocalTransform().SetTranslate({0, box.minY - 0.5, 0});
        // Two shadow-casting lights.
        int32_t shadowing = 0;
        for (int32_t i = 0; i < scene->LightCount(); ++i) {
            auto* light = dynamic_cast<LightX*>(scene->GetLight(i));
            if (light == nullptr || light->GetLightType() != LightType::Directional || !light->IsVisibleWithParents()) continue;
            light->SetCastsShadow(shadowing < 2);
            shadowing += 1;
        }
        CameraX* camera = scene->FindCamera("dflt_cam");
        const Point3 centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, 0};
        const double span = box.maxX - box.minX;
        camera->SetMode(CameraMode::LookAt);
        camera->SetTarget(centre);
        camera->SetEye(centre + Point3{-0.25 * span, 0.5 * span, 1.15 * span});
    }
    ~LetterScene() {
        manager.SetScene(nullptr);
        ShadowSettings() = LightShadowSettings{};
    }
    std::unique_ptr<SceneX> scene;
    DravObjectManager manager;
};

/// The instructions this thread retires from construction to `Read`, by the processor's
/// counter (user space only); -1 with the reason in `why` where the machine gives none (a
/// virtual machine without one, a kernel that forbids it, valgrind).
struct InstructionCounter {
    InstructionCounter() {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        descriptor = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
        if (descriptor < 0) why = std::string("perf_event_open: ") + std::strerror(errno);
    }
    ~InstructionCounter() {
        if (descriptor >= 0) close(descriptor);
    }
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;
    int64_t Read() {
        int64_t value = 0;
        if (descriptor < 0 || read(descriptor, &value, sizeof value) != ssize_t(sizeof value)) return -1;
        return value;
    }
    int descriptor = -1;
    std::string why;
};

/// The final render's view of the benchmark's frame (its arguments: width, height and
/// anti-alias level) and the pixels it renders into.
struct FinalFrame {
    explicit FinalFrame(const benchmark::State& state) {
        const auto width = static_cast<int32_t>(state.range(0));
        const auto height = static_cast<int32_t>(state.range(1));
        const auto level = static_cast<int32_t>(state.range(2));
        pixels.resize(static_cast<size_t>(width) * height * 4u);
        view.isFinal = true;
        view.viewportWidth = view.outputWidth = width;
        view.viewportHeight = view.outputHeight = height;
        view.fitFrameAspect = true;
        view.antiAliasLevel = level;
        view.renderShadows = true;
        target.pixels = pixels.data();
        target.width = width;
        target.height = height;
    }
    ViewRenderState view;
    std::vector<float> pixels;
    RenderTarget target;
};

/// One steady frame, apart from the first frame's call: bench/count-frame-instructions.sh
/// has callgrind count the instructions of this function only.
[[gnu::noinline]] int RenderCountedFrame(RenderTarget& target, SceneX& scene, const ViewRenderState& view,
                                         FragmentShader& shader) {
    return SoftwareRenderScene(target, scene, view, shader, nullptr);
}

void BM_SoftwareRenderFrame(benchmark::State& state) {
    LetterScene letters;
    DravSceneRenderer renderer;
    FinalFrame frame(state);
    const int32_t width = frame.target.width, height = frame.target.height;
    const ViewRenderState& view = frame.view;
    RenderTarget& target = frame.target;
    // The first frame builds the letters' meshes, their ray tree and the shader's tables:
    // timed apart, so that the iterations time the steady frames of an animation (a frame
    // of a second or more gets few iterations, and one first frame among them moves the
    // median).
    {
        const auto start = std::chrono::steady_clock::now();
        if (SoftwareRenderScene(target, *letters.scene, view, renderer.Shader(), nullptr) != 0) {
            state.SkipWithError("the software render failed");
            return;
        }
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        state.counters["first_frame_ms"] = took.count();
    }
    InstructionCounter instructions;
    for (auto _ : state) benchmark::DoNotOptimize(RenderCountedFrame(target, *letters.scene, view, renderer.Shader()));
    state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
    const int64_t counted = instructions.Read();
    if (counted >= 0) {
        state.counters["instructions_per_frame"] = double(counted) / double(state.iterations());
    } else {
        static bool told = false;
        if (!told)
            std::fprintf(stderr,
                         "instructions per frame: this machine gives no instruction counter (%s); count the "
                         "steady frames under callgrind with bench/count-frame-instructions.sh\n",
                         instructions.why.c_str());
        told = true;
    }
}
BENCHMARK(BM_SoftwareRenderFrame)->Args({1920, 1080, 3})->Args({1280, 720, 1})->Unit(benchmark::kMillisecond);

// The shadow passes of that frame alone: the two lights' 1024 × 1024 depth images of what
// the 1280 × 720 view sees, with their summaries. Items are shadow-image pixels.
void BM_SoftwareShadowPasses(benchmark::State& state) {
    LetterScene letters;
    DravSceneRenderer renderer;
    ViewRenderState view;
    view.isFinal = true;
    view.viewportWidth = view.outputWidth = 1280;
    view.viewportHeight = view.outputHeight = 720;
    view.fitFrameAspect = true;
    view.renderShadows = true;
    Camera* camera = FindRenderCamera(*letters.scene, view);
    if (camera == nullptr || PrepareVisibleObjects(*letters.scene, view, false, renderer.Shader()) != 0) {
        state.SkipWithError("the scene did not prepare");
        return;
    }
    std::vector<LightX*> lights;
    for (int32_t i = 0; i < letters.scene->LightCount(); ++i) {
        auto* light = dynamic_cast<LightX*>(letters.scene->GetLight(i));
        if (light == nullptr || !light->IsVisibleWithParents() || !light->CastsShadow()) continue;
        light->UpdateLightDirection();
        lights.push_back(light);
    }
    int64_t pixels = 0;
    for (auto _ : state) {
        for (LightX* light : lights) {
            bool aborted = false;
            const std::unique_ptr<ShadowMap> map =
                RenderLightShadowImage(*letters.scene, *light, view, renderer.Shader(), aborted, camera);
            if (map == nullptr || aborted) {
                state.SkipWithError("the light's shadow map did not render");
                return;
            }
            benchmark::DoNotOptimize(map->PixelAt(0, 0));
            pixels += int64_t(map->GetWidth()) * map->GetHeight();
        }
    }
    state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_SoftwareShadowPasses)->Unit(benchmark::kMillisecond);

void BM_GLDraftFrame(benchmark::State& state) {
    LetterScene letters;
    const int32_t width = static_cast<int32_t>(state.range(0));
    const int32_t height = static_cast<int32_t>(state.range(1));
    DravSceneRenderer renderer;
    ViewRenderState view;
    DravSceneRenderer::PrepareDraftRenderState(view, width, height, 1.0);
    view.renderMode = 2;
    view.cameraName.AssignCString("dflt_cam");
    view.outputWidth = width;
    view.outputHeight = height;
    view.fitFrameAspect = true;
    view.antiAliasLevel = static_cast<int32_t>(state.range(2));
    view.renderShadows = true;
    view.unpremultiplyResult = false;
    // The first frame makes the context, targets and program: timed apart, so that the
    // iterations time the steady frames of a view or an animation.
    {
        ViewRenderState frame = view;
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<ImageBuffer> first = renderer.RenderSceneToImage(*letters.scene, frame);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (first == nullptr) {
            state.SkipWithError("the OpenGL render failed");
            return;
        }
        state.counters["first_frame_ms"] = took.count();
    }
    for (auto _ : state) {
        ViewRenderState frame = view;
        std::unique_ptr<ImageBuffer> image = renderer.RenderSceneToImage(*letters.scene, frame);
        if (image == nullptr) {
            state.SkipWithError("the OpenGL render failed");
            break;
        }
        benchmark::DoNotOptimize(image->PixelData());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
}
BENCHMARK(BM_GLDraftFrame)->Args({1920, 1080, 3})->Args({1920, 1080, 1})->Args({1280, 720, 1})->Unit(benchmark::kMillisecond);

// ---- Beside POV-Ray ----------------------------------------------------------------------

/// The program of that name on the PATH; empty when there is none.
std::string FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
        std::error_code ignored;
        if (std::filesystem::is_regular_file(candidate, ignored)) return candidate.string();
        if (colon == std::string::npos) break;
        rest.erase(0, colon + 1);
    }
    return {};
}

std::string PovVector(const Point3& p) {
    char text[96];
    std::snprintf(text, sizeof text, "<%.6g,%.6g,%.6g>", p.x, p.y, p.z);
    return text;
}

/// Writes the scene as POV-Ray sees it: every drawn object's render mesh as a mesh2 of its
/// world-space triangles with their vertex normals, one grey finish for all, the camera as
/// the software renderer projects (the image plane's width fitted to the frame), and each
/// shown light (directional lights as parallel lights with shadows, ambient lights as the
/// ambient light). False when the file cannot be written.
bool WritePovScene(SceneX& scene, Camera& camera, int32_t width, int32_t height, const std::string& path) {
    std::ofstream out(path);
    if (!out) return false;
    double ambient = 0.0;
    for (int32_t i = 0; i < scene.LightCount(); ++i) {
        auto* light = dynamic_cast<LightX*>(scene.GetLight(i));
        if (light == nullptr || !light->IsVisibleWithParents() || light->GetLightType() != LightType::Ambient) continue;
        ambient += light->GetIntensity() * light->GetColor().red;
    }
    out << "global_settings { assumed_gamma 1.0 ambient_light rgb " << ambient << " }\n";
    const Matrix4& view = camera.GetWorldMatrix();
    const double scale = camera.GetAperture() / (width * camera.GetLens());
    const Point3 right{view.m[0][0], view.m[0][1], view.m[0][2]};
    const Point3 up{view.m[1][0], view.m[1][1], view.m[1][2]};
    const Point3 back{view.m[2][0], view.m[2][1], view.m[2][2]};
    out << "camera { perspective location " << PovVector(view.Translation()) << " direction "
        << PovVector(back * -1.0) << " right " << PovVector(right * (width * scale)) << " up "
        << PovVector(up * (height * scale)) << " }\n";
    for (int32_t i = 0; i < scene.LightCount(); ++i) {
        auto* light = dynamic_cast<LightX*>(scene.GetLight(i));
        if (light == nullptr || !light->IsVisibleWithParents() || light->GetLightType() != LightType::Directional)
            continue;
        const Matrix4& m = light->GetWorldMatrix();
        // A directional light shines along its -z axis.
        const Point3 toLight{m.m[2][0], m.m[2][1], m.m[2][2]};
        const FloatColor& c = light->GetColor();
        const double k = light->GetIntensity();
        out << "light_source { " << PovVector(toLight * 1e5) << " color rgb "
            << PovVector(Point3{c.red * k, c.green * k, c.blue * k}) << " parallel point_at <0,0,0>"
            << (light->CastsShadow() ? "" : " shadowless") << " }\n";
    }
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        if (object == nullptr || !object->IsVisibleWithParents()) continue;
        const PackedObjDB* mesh = object->MeshForMode(DAGNode::kModeRender);
        if (mesh == nullptr || mesh->vertices.Count() == 0) continue;
        const Matrix4& world = object->GetWorldMatrix();
        std::vector<std::array<int32_t, 3>> triangles;
        for (int32_t f = 0; f < mesh->faces.Count(); ++f) {
            const PackedFace& face = mesh->faces[f];
            if (face.kind != 0 || face.count < 3) continue;
            const int32_t* c = mesh->indices.Data() + face.first;
            for (int32_t k = 0; k + 2 < face.count; ++k) triangles.push_back({c[0], c[k + 1], c[k + 2]});
        }
        if (triangles.empty()) continue;
        out << "mesh2 {\n vertex_vectors { " << mesh->vertices.Count();
        for (const PackedVertex& v : mesh->vertices) {
            Point3 p;
            TransformPoint3(p, world, Point3{v.px, v.py, v.pz});
            out << "," << PovVector(p);
        }
        out << " }\n normal_vectors { " << mesh->vertices.Count();
        for (const PackedVertex& v : mesh->vertices) {
            Point3 p, q;
            TransformPoint3(p, world, Point3{v.px, v.py, v.pz});
            TransformPoint3(q, world, Point3{v.px + v.nx, v.py + v.ny, v.pz + v.nz});
            out << "," << PovVector(q - p);
        }
        out << " }\n face_indices { " << triangles.size();
        for (const auto& t : triangles) out << ",<" << t[0] << "," << t[1] << "," << t[2] << ">";
        out << " }\n texture { pigment { rgb 0.8 } finish { ambient 1 diffuse 0.8 specular 0.3 } }\n}\n";
    }
    return bool(out);
}

// Our 1080p level-3 frame (its steady frames, as BM_SoftwareRenderFrame times them) and
// POV-Ray's render of the same exported triangles, camera and lights on one thread, in the
// same run: the counters give both medians of processor time and the ratio ours / POV-Ray's.
// POV-Ray's time is the whole run of the program (reading the scene, building its tree, tracing) at its usual
// anti-aliasing (adaptive, threshold 0.3, up to 3 x 3 rays a pixel); its picture is written
// beside the scene file. Without povray (Debian's package) the ratio is skipped.
void BM_SoftwareFrameBesidePovRay(benchmark::State& state) {
    const std::string povray = FindProgram("povray");
    if (povray.empty()) {
        std::fprintf(stderr, "povray is not installed (Debian's package povray): the ratio to POV-Ray is skipped\n");
        state.SkipWithError("povray is not installed: the ratio to POV-Ray is skipped");
        return;
    }
    LetterScene letters;
    DravSceneRenderer renderer;
    FinalFrame frame(state);
    const int32_t width = frame.target.width, height = frame.target.height;
    const ViewRenderState& view = frame.view;
    RenderTarget& target = frame.target;
    Camera* camera = FindRenderCamera(*letters.scene, view);
    // The first frame builds the meshes the scene file is written from.
    if (camera == nullptr || SoftwareRenderScene(target, *letters.scene, view, renderer.Shader(), nullptr) != 0) {
        state.SkipWithError("the software render failed");
        return;
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-bench-povray";
    std::filesystem::create_directories(folder);
    const std::string scenePath = (folder / "letters.pov").string();
    const std::string picturePath = (folder / "letters.png").string();
    if (!WritePovScene(*letters.scene, *camera, width, height, scenePath)) {
        state.SkipWithError("the POV-Ray scene could not be written");
        return;
    }
    const std::string command = povray + " +I" + scenePath + " +O" + picturePath + " +W" + std::to_string(width) +
                                " +H" + std::to_string(height) +
                                " +WT1 +A0.3 +AM1 +R3 +FN -D -P -V -GA >/dev/null 2>&1";
    // Processor time, ours of this thread and POV-Ray's of its process: on a machine shared
    // with other work, waiting for a core would weigh on each side as the load happened to
    // fall.
    auto threadMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec * 1e-6;
    };
    auto childrenMs = [] {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
    };
    // Rounds alternate the two renderers, so that a change in the machine's pace during the
    // run (another guest on the host, the clock) weighs on both sides of a round alike; the
    // ratio is the median of the rounds' ratios.
    constexpr int kRounds = 5;
    constexpr int kOurFramesPerRound = 3;
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> ours, theirs, ratios;
    for (auto _ : state) {
        for (int k = 0; k < kRounds; ++k) {
            std::vector<double> round;
            for (int f = 0; f < kOurFramesPerRound; ++f) {
                const double start = threadMs();
                benchmark::DoNotOptimize(SoftwareRenderScene(target, *letters.scene, view, renderer.Shader(), nullptr));
                round.push_back(threadMs() - start);
            }
            const double start = childrenMs();
            if (std::system(command.c_str()) != 0) {
                state.SkipWithError("povray failed on the exported scene");
                return;
            }
            const double povrayMs = childrenMs() - start;
            ours.push_back(median(round));
            theirs.push_back(povrayMs);
            ratios.push_back(ours.back() / povrayMs);
        }
    }
    const double oursMs = median(ours), theirsMs = median(theirs), ratio = median(ratios);
    state.counters["ours_ms"] = oursMs;
    state.counters["povray_ms"] = theirsMs;
    state.counters["ratio"] = ratio;
    std::fprintf(stderr,
                 "1080p frame, processor time: ours %.0f ms, POV-Ray %.0f ms (one thread): %.3fx its time "
                 "(median of %d alternating rounds, each %.3fx-%.3fx); its picture: %s\n",
                 oursMs, theirsMs, ratio, kRounds, *std::min_element(ratios.begin(), ratios.end()),
                 *std::max_element(ratios.begin(), ratios.end()), picturePath.c_str());
}
BENCHMARK(BM_SoftwareFrameBesidePovRay)->Args({1920, 1080, 3})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
