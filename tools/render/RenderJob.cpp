#include "RenderJob.h"

#include "host/EffectParamSet.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravCameraManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"
#include "materials/ImageMap.h"
#include "materials/MaterialX.h"
#include "objects/Object.h"
#include "render/MediaCache.h"
#include "objects/PrimitiveMeshes.h"
#include "scene/BoundingBox.h"
#include "scene/LightX.h"
#include "text/TextBlock.h"
#include "scene/Camera.h"
#include "scene/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/TextAttr.h"
#include "foundation/AFile.h"

#include "platform/FontCatalog.h"
#include "platform/StandInHost.h"

#include <FreeImage.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

constexpr int32_t kMaxSide = 16384;

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out = bytes.str();
    return bool(in) || in.eof();
}

// Whether a font of that name (or alternative name) is installed.
bool FontInstalled(const std::string& name) {
    const int32_t index = TextAttr::FindFont(name.c_str());
    const FontCatalogEntry* entry = TextAttr::FontEntry(index);
    if (entry == nullptr) return false;
    return entry->name == name || entry->faceName == name || entry->altName1 == name || entry->altName2 == name;
}

// The key light ("Light 1") casts shadows onto a blue-grey wall behind the text, six
// times its width and ten times its height.
bool AddShadowWall(TolbraneApp& app, std::string& outError) {
    SceneX* scene = app.GetSceneManager()->GetScene();
    BoundingBox bounds;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* letter = scene->GetObject(i);
        if (!TextBlock::IsTextCharObject(letter)) continue;
        BoundingBox box;
        letter->GetWorldBounds(box);
        bounds.Union(box);
    }
    Object* wall = nullptr;
    if (app.GetObjectManager()->CreatePrimitive(scene, false, int32_t(PrimitiveType::Plane), true, false, nullptr,
                                                nullptr, &wall, "Backdrop") != 0 ||
        wall == nullptr || bounds.maxX < bounds.minX) {
        outError = "the backdrop cannot be made";
        return false;
    }
    BoundingBox own;
    wall->GetLocalBounds(own, DAGNode::kModeRender);
    const double width = std::max(own.maxX - own.minX, 1e-6), height = std::max(own.maxY - own.minY, 1e-6);
    NodeTransform& transform = wall->GetLocalTransform();
    transform.SetScale(Point3{6.0 * (bounds.maxX - bounds.minX) / width, 10.0 * (bounds.maxY - bounds.minY) / height, 1.0});
    transform.SetTranslate(Point3{(bounds.minX + bounds.maxX) * 0.5, (bounds.minY + bounds.maxY) * 0.5, bounds.minZ - 40.0});
    auto* paint = new MaterialX(*scene, "Backdrop Paint");  // the scene owns it
    paint->SetBaseColor(FloatColor{0.52f, 0.58f, 0.68f, 1.0f});
    app.GetObjectManager()->AssignMaterialToObject(wall, 0, paint->GetName());
    for (int32_t i = 0; i < scene->LightCount(); ++i)
        if (auto* light = dynamic_cast<LightX*>(scene->GetLight(i)); light != nullptr && std::strcmp(light->GetName(), "Light 1") == 0)
            light->SetCastsShadow(true);
    return true;
}

// Every material of the scene takes the map in its colour channel: a host layer map
// ("|ExtMap" and its number) or a new image map of the picture file.
void MapMaterialColors(TolbraneApp& app, const std::string& map) {
    SceneX* scene = app.GetSceneManager()->GetScene();
    std::string name = map;
    if (map.rfind(MediaCache::kLayerPrefix, 0) != 0) {
        auto* imageMap = new ImageMap(*scene, "ColorMap");  // the scene owns it
        imageMap->SetImagePath(map.c_str());
        name = imageMap->GetName();
    }
    for (int32_t i = 0; i < scene->MaterialCount(); ++i)
        if (auto* material = scene->GetMaterial<MaterialX>(i); material != nullptr)
            material->SetChannelMap(0, name.c_str(), 1.0, true, true);
}

// The letters of the text on track 0 fly in: the first pose gets them moved up and
// towards the camera,
// a transition launches them in reading order, and a pose at their layout ends it.
bool AnimateFlyIn(TolbraneApp& app, const RenderJob& job, std::string& outError) {
    DravTrackManager* tracks = app.GetTrackManager();
    SceneX* scene = app.GetSceneManager()->GetScene();
    AnimTrack* track = tracks != nullptr ? tracks->GetTrack(0) : nullptr;
    if (track == nullptr || job.flyInStart < 1 || job.flyInLength < 1) {
        outError = "the text has no track to animate";
        return false;
    }
    const int32_t landed = job.flyInStart + job.flyInLength;
    tracks->SetFrameEnd(std::max(job.lastFrame, landed));
    // The first pose ends where the transition begins.
    if (AnimTrackSegment* first = track->GetSegment(0); first != nullptr) {
        first->SetLength(job.flyInStart);
        first->SetChanged(true);
    }
    if (!tracks->AddPose(0, landed, std::max(1, tracks->GetFrameEnd() - landed + 1))) {
        outError = "the layout pose does not fit the scene's frame range";
        return false;
    }
    std::vector<SceneMember*> objects = track->CollectAssociatedObjects(-1.0, true);
    objects.erase(std::remove(objects.begin(), objects.end(), nullptr), objects.end());
    if (track->InsertSegment(objects, {}, AnimTrack::kTransitionSegment, job.flyInStart, landed - 1) < 0) {
        outError = "the transition cannot be inserted";
        return false;
    }
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* letter = scene->GetObject(i);
        if (!TextBlock::IsTextCharObject(letter)) continue;
        Point3 p = letter->GetLocalTransform().GetTranslate();
        p.y += 160.0;
        p.z += 320.0;
        letter->GetLocalTransform().SetTranslate(p);
    }
    tracks->StorePose(0, 0);
    for (int32_t i = 0; i < track->SegmentCount(); ++i) {
        AnimTrackSegment* segment = track->GetSegment(i);
        if (segment == nullptr || !segment->IsTransition()) continue;
        auto& transition = static_cast<AnimTransition&>(*segment);
        transition.GetSequence().launchType = AnimSequenceParams::kLeftRight;
        transition.GetSequence().overlap = 70.0;
        transition.GetPath().bowAmount = 40.0;
        transition.SetChanged(true);
    }
    track->UpdateSegments(-1);
    tracks->GoToFrame(0, true, false, true);
    return true;
}

}  // namespace

RenderJobError CheckRenderJob(const RenderJob& job) {
    if (job.width <= 0 || job.height <= 0 || job.width > kMaxSide || job.height > kMaxSide)
        return {"impossible frame size " + std::to_string(job.width) + "x" + std::to_string(job.height) +
                " (each side must lie between 1 and " + std::to_string(kMaxSide) + " pixels)"};
    if (job.firstFrame < 0 || job.lastFrame < job.firstFrame)
        return {"impossible frame range " + std::to_string(job.firstFrame) + "-" + std::to_string(job.lastFrame)};
    if (job.frameStep < 1) return {"the frame step must be 1 or more"};
    for (int32_t frame : job.frames)
        if (frame < 0) return {"impossible frame " + std::to_string(frame)};
    if (job.bitDepth != 8 && job.bitDepth != 16 && job.bitDepth != 32)
        return {"the bit depth must be 8, 16 or 32, not " + std::to_string(job.bitDepth)};
    if (job.framesPerSecond <= 0 || job.framesPerSecond > 1000)
        return {"impossible frame rate " + std::to_string(job.framesPerSecond)};
    if (!(job.fontSize > 0.0) || job.fontSize > 100000.0) return {"impossible font size"};
    if (job.projectPath.empty() && job.text.empty()) return {"no text to render"};
    return {};
}

bool BuildProjectText(const RenderJob& job, std::string& outText, std::string& outError) {
    if (!job.projectPath.empty()) {
        if (!ReadFile(job.projectPath, outText) || outText.empty()) {
            outError = "cannot read the project file " + job.projectPath;
            return false;
        }
        if (outText.find("Version") == std::string::npos || outText.find("begin") == std::string::npos) {
            outError = "the file " + job.projectPath + " is not a project";
            return false;
        }
        return true;
    }
    if (!FontInstalled(job.fontName)) {
        outError = "the font \"" + job.fontName + "\" is not installed";
        return false;
    }

    // The scene is made here as the Set-Up Window would make it, and handed to the effect
    // as the project the host saved.
    TolbraneApp* saved = GetApp();
    std::string error;
    {
        TolbraneApp app;
        SetCurrentApp(&app);
        app.Initialise(false);
        DravSceneManager& manager = *app.GetSceneManager();
        manager.EnsureSceneBasics();
        manager.OpenProject(nullptr, false, true, false, false, false, false);
        // The text is made as the text dialog's OK makes it: laid out, built into letters
        // on a track of their own, and the scene evaluated at the current frame.
        DravObjectManager& objects = *app.GetObjectManager();
        Object* text = objects.MakeTextObjects(job.text.c_str(), job.fontName.c_str(), job.fontSize);
        if (text == nullptr) {
            error = "the text \"" + job.text + "\" has no visible character in " + job.fontName;
        } else {
            objects.DeselectAll();
            Camera* camera = DravCameraManager::GetSceneCamera();
            SetCameraPreset(camera, job.viewPreset, true, true, false, true);
            if (job.shadows) (void)AddShadowWall(app, error);
            if (!job.colorMap.empty()) MapMaterialColors(app, job.colorMap);
            if (job.flyIn && error.empty()) (void)AnimateFlyIn(app, job, error);
        }
        if (error.empty()) {
            const std::filesystem::path temp =
                std::filesystem::temp_directory_path() / ("tolbrane-render-" + std::to_string(::getpid()) + ".qvp");
            if (manager.SaveProject(temp.string().c_str(), false) != 0 || !ReadFile(temp.string(), outText))
                error = "cannot write the scene's project";
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
        }
    }
    SetCurrentApp(saved);
    if (!error.empty()) {
        outError = error;
        return false;
    }
    return true;
}

std::vector<uint8_t> FlatRecordOfProject(const std::string& projectText) {
    std::string text = projectText;
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += "**EndOfStream**\n";
    std::vector<uint8_t> record(8 + text.size() + 1, 0);
    std::memcpy(record.data(), "FLAT", 4);
    const uint32_t size = uint32_t(record.size());
    std::memcpy(record.data() + 4, &size, 4);
    std::memcpy(record.data() + 8, text.data(), text.size());
    return record;
}

std::string FramePath(const RenderJob& job, int32_t frame) {
    char name[64];
    std::snprintf(name, sizeof name, "_%04d.png", frame);
    return (std::filesystem::path(job.outputFolder) / (job.fileStem + name)).string();
}

bool WriteOutputPng(const StandInHost& host, const std::string& path, std::string& outError) {
    const HostWorld& world = host.Output();
    if (world.data == nullptr || world.width <= 0 || world.height <= 0) {
        outError = "the render left no image";
        return false;
    }
    const bool deep = host.OutputFormat() != kHostPixelFormatArgb32;
    FIBITMAP* bitmap = deep ? FreeImage_AllocateT(FIT_RGBA16, world.width, world.height)
                            : FreeImage_Allocate(world.width, world.height, 32);
    if (bitmap == nullptr) {
        outError = "out of memory for a " + std::to_string(world.width) + "x" + std::to_string(world.height) + " image";
        return false;
    }
    for (int32_t y = 0; y < world.height; ++y) {
        // FreeImage's scan line 0 is the bottom row.
        BYTE* line = FreeImage_GetScanLine(bitmap, world.height - 1 - y);
        for (int32_t x = 0; x < world.width; ++x) {
            const FloatColor c = host.OutputPixel(x, y);
            auto unit = [](float v) { return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); };
            if (deep) {
                auto* px = reinterpret_cast<FIRGBA16*>(line) + x;
                px->red = WORD(unit(c.red) * 65535.0f + 0.5f);
                px->green = WORD(unit(c.green) * 65535.0f + 0.5f);
                px->blue = WORD(unit(c.blue) * 65535.0f + 0.5f);
                px->alpha = WORD(unit(c.alpha) * 65535.0f + 0.5f);
            } else {
                BYTE* px = line + x * 4;
                px[FI_RGBA_RED] = BYTE(unit(c.red) * 255.0f + 0.5f);
                px[FI_RGBA_GREEN] = BYTE(unit(c.green) * 255.0f + 0.5f);
                px[FI_RGBA_BLUE] = BYTE(unit(c.blue) * 255.0f + 0.5f);
                px[FI_RGBA_ALPHA] = BYTE(unit(c.alpha) * 255.0f + 0.5f);
            }
        }
    }
    const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), PNG_DEFAULT) != 0;
    FreeImage_Unload(bitmap);
    if (!saved) outError = "cannot write " + path;
    return saved;
}

static uint32_t PixelFormatOfDepth(int32_t depth) {
    if (depth == 16) return kHostPixelFormatArgb64;
    if (depth == 32) return kHostPixelFormatArgb128;
    return kHostPixelFormatArgb32;
}

static std::string HostFailure(const char* what, HostError error, const StandInHost& host) {
    std::string message = std::string(what) + " failed (error " + std::to_string(error) + ")";
    if (host.ReturnMessage()[0] != '\0') message += ": " + std::string(host.ReturnMessage());
    return message;
}

bool RunRenderJobOnHost(StandInHost& host, const RenderJob& job, bool writeFiles,
                        const std::function<void(int32_t, int32_t, int32_t, double)>& progress,
                        std::string& outError) {
    const RenderJobError check = CheckRenderJob(job);
    if (!check.message.empty()) {
        outError = check.message;
        return false;
    }
    std::string project;
    if (!BuildProjectText(job, project, outError)) return false;
    if (!job.saveProjectPath.empty()) {
        std::ofstream file(job.saveProjectPath, std::ios::binary);
        if (!(file << project) || !file.flush()) {
            outError = "cannot write the project " + job.saveProjectPath;
            return false;
        }
    }
    if (writeFiles) {
        std::error_code ignored;
        std::filesystem::create_directories(job.outputFolder, ignored);
        if (!std::filesystem::is_directory(job.outputFolder)) {
            outError = "cannot make the output folder " + job.outputFolder;
            return false;
        }
    }

    host.SetLayerSize(job.width, job.height);
    int32_t lastFrame = job.lastFrame;
    for (int32_t frame : job.frames) lastFrame = std::max(lastFrame, frame);
    host.SetTiming(1, uint32_t(job.framesPerSecond), lastFrame + 1);
    host.SetSmartRender(true);
    host.SetOutputFormat(PixelFormatOfDepth(job.bitDepth));
    host.SetRenderEngine(true);

    HostError error = host.GlobalSetup();
    if (error != kHostErrNone) {
        outError = HostFailure("the effect's global set-up", error, host);
        return false;
    }
    bool ok = true;
    if ((error = host.ParamsSetup()) != kHostErrNone) {
        outError = HostFailure("the effect's parameter set-up", error, host);
        ok = false;
    }
    if (ok) {
        host.SetSequenceBytes(FlatRecordOfProject(project));
        if ((error = host.SequenceResetup()) != kHostErrNone) {
            outError = HostFailure("reading the scene", error, host);
            ok = false;
        }
    }
    if (ok) {
        // The parameters take the scene's camera, lights and sets, as when the effect's
        // preview is clicked; the host then turns its camera over the range.
        host.UserChangedParam(EffectParams::kScenePreview);
        if (job.orbitDegrees != 0.0 && job.lastFrame > job.firstFrame) {
            const double tumble = host.Value(EffectParams::kCameraTumbleLeft).floatSlider.value;
            host.SetKeyframes(EffectParams::kCameraTumbleLeft,
                              {{double(job.firstFrame), tumble - job.orbitDegrees * 0.5},
                               {double(job.lastFrame), tumble + job.orbitDegrees * 0.5}});
        }
        std::vector<int32_t> frames = job.frames;
        if (frames.empty())
            for (int32_t frame = job.firstFrame; frame <= job.lastFrame; frame += job.frameStep) frames.push_back(frame);
        const int32_t count = int32_t(frames.size());
        for (int32_t index = 0; index < count && ok; ++index) {
            const int32_t frame = frames[size_t(index)];
            const auto start = std::chrono::steady_clock::now();
            error = host.RenderFrame(frame);
            if (error != kHostErrNone) {
                outError = HostFailure(("rendering frame " + std::to_string(frame)).c_str(), error, host);
                ok = false;
                break;
            }
            if (writeFiles && !WriteOutputPng(host, FramePath(job, frame), outError)) {
                ok = false;
                break;
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (progress) progress(frame, index + 1, count, seconds);
        }
    }
    host.SequenceSetdown();
    host.GlobalSetdown();
    return ok;
}

bool RunRenderJob(const RenderJob& job, const std::function<void(int32_t, int32_t, int32_t, double)>& progress,
                  std::string& outError) {
    const RenderJobError check = CheckRenderJob(job);
    if (!check.message.empty()) {
        outError = check.message;
        return false;
    }
    StandInHost host;
    if (!host.LoadModule(job.modulePath, outError)) return false;
    return RunRenderJobOnHost(host, job, true, progress, outError);
}
