#include "RenderJob.h"

#include "FileOutput.h"
#include "MovieOutput.h"
#include "ProjectWriteBack.h"
#include "TextSource.h"

#include "host/DravonelPlug.h"
#include "host/EffectParamSet.h"

#include "app/DravSceneManager.h"
#include "app/MissingPictures.h"
#include "app/swatches/SwatchFolders.h"
#include "app/TolbraneApp.h"
#include "managers/DravCameraManager.h"
#include "managers/DravLightingStyleManager.h"
#include "managers/DravObjectStyleManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "managers/swatches/DravLightingStyle.h"
#include "managers/swatches/DravObjectStyle.h"
#include "managers/swatches/DravStyle.h"
#include "managers/swatches/StyleList.h"
#include "scene/MemberNames.h"
#include "foundation/CommandEnabler.h"
#include "foundation/PathString.h"
#include "foundation/qvPoint.h"
#include "foundation/qvRect.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"
#include "io/ImageFileIO.h"
#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "materials/ImageThumbnail.h"
#include "materials/MaterialX.h"
#include "materials/ShaderMedia.h"
#include "objects/Object.h"
#include "render/ImageBuffer.h"
#include "render/MediaCache.h"
#include "objects/PrimitiveMeshes.h"
#include "scene/BoundingBox.h"
#include "scene/LightX.h"
#include "text/TextBlock.h"
#include "scene/Camera.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/TextAttr.h"
#include "foundation/AFile.h"
#include "foundation/Diagnostics.h"

#include "platform/FontCatalog.h"
#include "platform/StandInHost.h"

#include <FreeImage.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

// While the text's scene is made, the library's notices (a glyph whose damaged data is
// left empty) are the job's warnings: the user reads them as the tool's own, and the job
// goes on as after any other warning.
class NoticesAsWarnings {
public:
    explicit NoticesAsWarnings(const RenderJob& job) {
        if (!job.warn) return;
        warn = &job.warn;
        previous = SetDiagnosticSink([](const char* line) {
            std::string text = line;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            if (!text.empty()) (*warn)(text);
        });
        active = true;
    }
    ~NoticesAsWarnings() {
        if (!active) return;
        SetDiagnosticSink(previous);
        warn = nullptr;
    }
    NoticesAsWarnings(const NoticesAsWarnings&) = delete;
    NoticesAsWarnings& operator=(const NoticesAsWarnings&) = delete;

private:
    static inline const std::function<void(const std::string&)>* warn = nullptr;
    DiagnosticSink previous = nullptr;
    bool active = false;
};

constexpr int32_t kMaxSide = 16384;
// A 32-bit float frame of this many pixels already takes a gigabyte in each of the
// render's buffers.
constexpr int64_t kMaxPixels = int64_t(8192) * 8192;
// The room around the text when the camera frames it, as a fraction of its extent.
constexpr double kTextFramingMargin = 0.08;
// The smallest em, in pixels, a framed text may have. A lowercase letter is about half an
// em high: below five pixels to the em it has less than three pixels for a stroke, a
// counter and a stroke, and the letters blur into a grey line (at one and a half, a faint
// dotted one); at five a line of words can still be read.
constexpr double kMinEmPixels = 5.0;
// How much larger than the estimate from a text's measured extent its framed em may come
// out (a turned view shows the text's long side shortened, perspective its near end
// larger): only a text smaller than the bound by this much is refused before it is built.
constexpr double kExtentEstimateSlack = 4.0;
// How much larger than the estimate from the box of its laid-out lines, framed from the
// job's view, a text's framed em may come out: its letters' ink falls short of the lines'
// box by the room above its tallest letters and below its deepest ones and by the side
// bearings at the lines' ends, which a text long or tall enough to be near the bound
// spreads over many ems.
constexpr double kLayoutEstimateSlack = 1.25;

// The refusal of a text whose letters, framed whole, would be `emPixels` high.
std::string TooLargeMessage(const RenderJob& job, double emPixels, const char* about) {
    char size[32];
    std::snprintf(size, sizeof size, "%.2g", emPixels);
    char least[16];
    std::snprintf(least, sizeof least, "%g", kMinEmPixels);
    return "the text is too large for a " + std::to_string(job.width) + "x" + std::to_string(job.height) +
           " frame: framed whole, its letters would be " + about + size + " pixels high, too small to read (" +
           least + " at least; give a larger --resolution, or less text per line or fewer lines)";
}

// The world box of the scene's letters; empty (min above max) without letters.
BoundingBox LetterBounds(SceneX& scene) {
    BoundingBox bounds;
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* letter = scene.GetObject(i);
        if (!TextBlock::IsTextCharObject(letter)) continue;
        BoundingBox box;
        // The letters' meshes are built by the effect that renders them; framing needs only
        // their boxes.
        letter->BoundsWithoutMesh(box, DAGNode::kModePreview);
        bounds.Union(box);
    }
    return bounds;
}

// In perspective the near end of a turned text looks larger than the far end, so the
// box's middle is not the middle of the picture: the camera aims at the middle of the
// projected extents instead (it looks down its -z axis) and fits again.
void AimAtProjectedMiddle(Camera& camera, BoundingBox box, const Point3Array& points) {
    for (int pass = 0; pass < 3; ++pass) {
        Matrix4 inverse = camera.GetWorldMatrix();
        if (inverse.Invert() != 0) return;
        double minU = 1e300, maxU = -1e300, minV = 1e300, maxV = -1e300;
        for (const Point3& point : points) {
            Point3 p;
            TransformPoint3(p, inverse, point);
            if (p.z > -1e-9) return;
            minU = std::min(minU, p.x / -p.z);
            maxU = std::max(maxU, p.x / -p.z);
            minV = std::min(minV, p.y / -p.z);
            maxV = std::max(maxV, p.y / -p.z);
        }
        Point3 aim;
        TransformPoint3(aim, inverse, box.Center());
        const Matrix4& world = camera.GetWorldMatrix();
        Point3 xAxis, yAxis;
        NormalizePoint3(xAxis, world.Row(0));
        NormalizePoint3(yAxis, world.Row(1));
        const Point3 shift = xAxis * ((minU + maxU) * 0.5 * -aim.z) + yAxis * ((minV + maxV) * 0.5 * -aim.z);
        box.minX += shift.x;
        box.maxX += shift.x;
        box.minY += shift.y;
        box.maxY += shift.y;
        box.minZ += shift.z;
        box.maxZ += shift.z;
        camera.FrameBox(box, points, kTextFramingMargin, false);
    }
}

// The clip planes take in the whole text with room behind it (a shadow wall stands there,
// and its far side in a turned view): a tall or long text is framed from farther than the
// default far plane, which would cut it away. The near plane moves out with the far one,
// keeping the default planes' ratio, on which the precision of depths rests.
void FitClipPlanes(Camera& camera, const BoundingBox& bounds) {
    constexpr double kRoomBehind = 4.0;
    const double defaultRatio = camera.GetClipFar() / camera.GetClipNear();
    const Point3 eye = camera.GetWorldMatrix().Translation();
    const Point3 half = (Point3{bounds.maxX, bounds.maxY, bounds.maxZ} - Point3{bounds.minX, bounds.minY, bounds.minZ}) * 0.5;
    const double radius = std::sqrt(Dot(half, half));
    const Point3 toCentre = bounds.Center() - eye;
    const double far = (std::sqrt(Dot(toCentre, toCentre)) + radius) * kRoomBehind;
    if (!(far > camera.GetClipFar()) || !std::isfinite(far)) return;
    camera.SetClip(std::max(camera.GetClipNear(), far / defaultRatio), far);
}

// The height in pixels of the text's size (an em) at the middle of its box, as the camera
// frames it: in perspective a frame at depth d spans d * aperture / lens, across or up as
// the camera fits its film (the relation `Camera::FrameBox` fits by).
double EmPixels(Camera& camera, const BoundingBox& bounds, const RenderJob& job) {
    const double framePixels = camera.GetScaleVertically() ? job.height : job.width;
    if (camera.GetProjection() != CameraProjection::Perspective)
        return camera.GetOrthoWidth() > 0.0 ? job.fontSize * framePixels / camera.GetOrthoWidth() : 0.0;
    const Matrix4& world = camera.GetWorldMatrix();
    Point3 axis;
    NormalizePoint3(axis, world.Row(2));
    const double depth = -Dot(bounds.Center() - world.Translation(), axis);
    if (!(depth > 0.0) || !(camera.GetAperture() > 0.0)) return 0.0;
    return job.fontSize * framePixels * camera.GetLens() / (depth * camera.GetAperture());
}

// The camera looks at the middle of the box and backs off until the whole box fits the
// frame's aspect with a margin. With an orbit, the box's corners turned over the orbit's
// angles about the vertical axis through its middle are fitted too, so the text stays
// whole in every view of the turn.
void FrameBounds(Camera& camera, const BoundingBox& bounds, const RenderJob& job) {
    const Point3 centre = bounds.Center();
    Point3Array points;
    constexpr int kTurnSteps = 16;
    const int steps = job.orbitDegrees != 0.0 ? kTurnSteps : 0;
    for (int step = -steps; step <= steps; ++step) {
        const double angle = steps == 0 ? 0.0 : job.orbitDegrees * 0.5 * step / steps * M_PI / 180.0;
        const double c = std::cos(angle), s = std::sin(angle);
        for (int corner = 0; corner < 8; ++corner) {
            const double x = (corner & 1 ? bounds.maxX : bounds.minX) - centre.x;
            const double y = corner & 2 ? bounds.maxY : bounds.minY;
            const double z = (corner & 4 ? bounds.maxZ : bounds.minZ) - centre.z;
            points.Append(Point3{centre.x + c * x + s * z, y, centre.z - s * x + c * z});
        }
    }
    BoundingBox box;
    for (const Point3& p : points) box.AddPoint(p);
    camera.SetAspect(double(job.width) / double(job.height));
    camera.FrameBox(box, points, kTextFramingMargin, false);
    if (camera.GetProjection() == CameraProjection::Perspective) AimAtProjectedMiddle(camera, box, points);
}

// Frames the text's letters (see `FrameBounds`) and gives the height of an em in pixels,
// as framed (0 without letters).
double FrameText(Camera& camera, SceneX& scene, const RenderJob& job) {
    const BoundingBox bounds = LetterBounds(scene);
    if (bounds.maxX < bounds.minX) return 0.0;
    FrameBounds(camera, bounds, job);
    FitClipPlanes(camera, bounds);
    return EmPixels(camera, bounds, job);
}

// The height of an em in pixels of a text laid out into lines, before its letters are
// built: the camera, set to the job's view, frames the box of the lines (as wide as the
// widest, from the top of the first line's tallest character to the bottom of the last's,
// flat) as it will frame the letters, and is then set back. The letters' ink lies within
// the lines' box, and their depth only moves the camera back: the letters come out at
// least this large, a little larger where their ink falls short of the lines' box.
double LayoutEmPixels(Camera& camera, const TextBlock& block, const RenderJob& job) {
    double width = 0.0, baseline = 0.0, top = 0.0, bottom = 0.0;
    for (int32_t i = 0; i < block.lines.Count(); ++i) {
        const TextLineRecord& line = block.lines[i];
        baseline += line.leading;
        width = std::max(width, double(line.width));
        if (i == 0) top = baseline - line.ascent;
        bottom = baseline + line.descent;
    }
    if (!(width > 0.0) || !(bottom > top)) return 0.0;
    BoundingBox bounds;
    bounds.AddPoint(Point3{0.0, -bottom, 0.0});
    bounds.AddPoint(Point3{width, -top, 0.0});
    CameraState state;
    CameraState::Capture(camera, state, true);
    const double aspect = camera.GetAspect();
    SetCameraPreset(&camera, job.viewPreset, true, true, false, false);
    FrameBounds(camera, bounds, job);
    const double emPixels = EmPixels(camera, bounds, job);
    CameraState::ApplyTo(camera, state, true);
    camera.SetAspect(aspect);
    return emPixels;
}

// The key light ("Light 1") casts shadows onto a blue-grey wall behind the text, six
// times its width and ten times its height.
bool AddShadowWall(TolbraneApp& app, std::string& outError) {
    SceneX* scene = app.GetSceneManager()->GetScene();
    const BoundingBox bounds = LetterBounds(*scene);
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

// The scene's pictures are looked for where the Set-Up Window looks for a picture that is
// not where its material says (a swatch of the library names its map by file name alone):
// each takes the path it is found at, which the effect then reads, since it does not look
// for pictures itself. One found nowhere stays as it is: where a frame shows it, the
// effect says it is missing.
void LocateScenePictures(TolbraneApp& app) {
    SceneX& scene = *app.GetSceneManager()->GetScene();
    bool located = false;
    for (int32_t i = 0; i < scene.ImageFileCount(); ++i) {
        ImageFile* file = scene.GetImageFile(i);
        if (file == nullptr || file->GetPath()[0] == '\0' || file->GetPath()[0] == '|') continue;
        std::error_code ignored;
        if (std::filesystem::is_regular_file(file->GetPath(), ignored)) continue;
        char found[kPathBufferSize] = {};
        std::unique_ptr<ImageThumbnail> thumbnail;
        if (FindMissingPicture(file->GetPath(), found, thumbnail, false) != 0) continue;
        file->SetPath(found);
        file->SetMissing(false);
        located = true;
    }
    // The materials' image shaders name the pictures' new places too.
    if (located)
        for (int32_t i = 0; i < scene.MaterialCount(); ++i)
            if (auto* material = scene.GetMaterial<MaterialX>(i); material != nullptr) material->RelinkChannelImages();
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
    // The animation's length is the scene's own, never the frames a job asks for, so
    // that a job split across machines sees the same animation.
    tracks->SetFrameEnd(std::max(tracks->GetFrameEnd(), landed));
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

// What the libraries of the kinds hold, for a message about a name they lack.
std::string ListedSwatches(std::initializer_list<SwatchKind> kinds) {
    std::string listed;
    for (SwatchKind kind : kinds) {
        const SwatchKindInfo& info = GetSwatchKindInfo(kind);
        PathString folder;
        std::vector<std::string> names;
        if (BuildSwatchPath(info.folder, nullptr, folder))
            LoadLibraryFileList(folder.CStr(), info.indexFile, info.extension, names);
        for (const std::string& entry : names) listed += "\n  " + entry + " (" + info.folder + ")";
    }
    return listed.empty() ? std::string(" (the swatch libraries are empty)") : "; there are:" + listed;
}

// The scene's lights take the lighting style of that name from the user's swatch library,
// loaded and applied as the lighting-style bin applies a swatch.
bool ApplyLightingStyleByName(TolbraneApp& app, const std::string& name, std::string& outError) {
    int32_t count = 0;
    app.GetSceneManager()->LoadSwatches(SwatchKind::LightingStyle, count, false, false);
    StyleList* list = CurrentSwatchList(SwatchKind::LightingStyle);
    auto* style = list != nullptr ? dynamic_cast<DravLightingStyle*>(list->FindByName(name.c_str())) : nullptr;
    if (style == nullptr) {
        outError = "no lighting style is called \"" + name + "\"" + ListedSwatches({SwatchKind::LightingStyle});
        return false;
    }
    if (!app.GetLightingStyleManager()->ApplyLightingStyle(style, app.GetSceneManager()->GetScene())) {
        outError = "the lighting style \"" + name + "\" cannot be given to the scene";
        return false;
    }
    return true;
}

// The text takes the object style or the material of that name from the user's swatch
// libraries, loaded as the Set-Up Window loads them: a style goes to every letter as the
// object-style bin applies it, a material into every material dock of the letters.
bool ApplyStyleByName(TolbraneApp& app, Object& text, const std::string& name, std::string& outError) {
    SwatchKind kind = SwatchKind::None;
    for (SwatchKind candidate : {SwatchKind::ObjectStyle, SwatchKind::Material}) {
        PathString path;
        std::error_code ignored;
        if (kind == SwatchKind::None && BuildSwatchFilePath(candidate, name.c_str(), path) &&
            std::filesystem::is_regular_file(path.CStr(), ignored))
            kind = candidate;
    }
    if (kind == SwatchKind::None) {
        outError = "no object style or material is called \"" + name + "\"" +
                   ListedSwatches({SwatchKind::ObjectStyle, SwatchKind::Material});
        return false;
    }
    int32_t count = 0;
    app.GetSceneManager()->LoadSwatches(kind, count, false, false);
    StyleList* list = CurrentSwatchList(kind);
    DravStyle* style = list != nullptr ? list->FindByName(name.c_str()) : nullptr;
    DravObjectManager& objects = *app.GetObjectManager();
    bool applied = false;
    if (kind == SwatchKind::ObjectStyle) {
        auto* record = dynamic_cast<DravObjectStyle*>(style);
        // The letters are selected by their block, which is named apart from the text
        // object, as a click on the text in a view selects them.
        const TextBlock* block = TextBlock::GetTextBlockOfObject(&text);
        if (block != nullptr) objects.SelectTextBlockObjects(block->GetName(), false);
        // As a swatch dropped on the selected letters applies it, all sharing the one style.
        applied = record != nullptr && app.GetObjectStyleManager()->ApplyToSelectionAtPoint(
                                           nullptr, record, qvRect{}, qvPoint{}, true, nullptr, nullptr);
        objects.DeselectAll();
    } else if (style != nullptr && style->GetMember() != nullptr) {
        SceneX* scene = app.GetSceneManager()->GetScene();
        for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
            Object* letter = scene->GetObject(i);
            if (!TextBlock::IsTextCharObject(letter)) continue;
            for (int32_t dock = 0; dock <= 5; ++dock)
                applied = objects.AssignMaterialToObject(letter, dock, style->GetMember()->GetName()) != 0 || applied;
        }
    }
    if (!applied) outError = "the swatch \"" + name + "\" cannot be given to the text";
    return applied;
}

// The text's track (the only one the default scene has) takes the animation preset at
// frame 0, as the timeline's preset menu applies it to a selected track.
bool ApplyAnimationPresetByName(TolbraneApp& app, const std::string& name, std::string& outError) {
    const std::string path = FindAnimationPreset(*app.GetPrefs(), name, outError);
    if (path.empty()) return false;
    DravTrackManager* tracks = app.GetTrackManager();
    if (tracks == nullptr || tracks->TrackCount() < 1) {
        outError = "the text has no track to animate";
        return false;
    }
    for (int32_t row = 0; row < tracks->TrackCount(); ++row) tracks->GetTrack(row)->SetSelected(row == 0);
    tracks->GoToFrame(0, true, false, true);
    const BoundingBox layout = LetterBounds(*app.GetSceneManager()->GetScene());
    if (tracks->ApplyAnimationPreset(path.c_str()) != 0) {
        outError = "the animation preset " + path + " cannot be applied";
        return false;
    }
    tracks->GetTrack(0)->SetSelected(false);
    // An entrance starts with its letters away from where they come to rest, an exit ends
    // so: the scene is left at whichever end has them nearest their layout, where the text
    // is framed (a fly-out moves them as far as a fly-in, so their spread alone cannot
    // tell the ends apart).
    const double last = tracks->GetFrameEnd();
    tracks->GoToFrame(last, true, false, true);
    const BoundingBox atEnd = LetterBounds(*app.GetSceneManager()->GetScene());
    tracks->GoToFrame(0, true, false, true);
    const BoundingBox atStart = LetterBounds(*app.GetSceneManager()->GetScene());
    auto awayFromLayout = [&layout](const BoundingBox& box) {
        if (box.maxX < box.minX) return 1e300;
        return std::fabs(box.minX - layout.minX) + std::fabs(box.maxX - layout.maxX) +
               std::fabs(box.minY - layout.minY) + std::fabs(box.maxY - layout.maxY) +
               std::fabs(box.minZ - layout.minZ) + std::fabs(box.maxZ - layout.maxZ);
    };
    if (awayFromLayout(atEnd) <= awayFromLayout(atStart)) tracks->GoToFrame(last, true, false, true);
    return true;
}

}  // namespace

// In one read where the size is known: a long text's project runs to tens of megabytes,
// which a stream copied into a string would grow and copy several times.
bool ReadFile(const std::string& path, std::string& outText) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > outText.max_size()) {
        // Not a regular file (a pipe): read as it comes.
        std::ostringstream bytes;
        bytes << in.rdbuf();
        outText = bytes.str();
        return bool(in) || in.eof();
    }
    outText.assign(size_t(size), '\0');
    in.read(outText.data(), std::streamsize(size));
    // A file that shrank meanwhile is taken as far as it goes.
    outText.resize(size_t(in.gcount()));
    return !in.bad();
}

std::string FindAnimationPreset(const DravPrefs& prefs, const std::string& name, std::string& outError) {
    char root[DravPrefs::kRecentPathSize];
    prefs.GetAnimatorPresetPath(nullptr, nullptr, root);
    // The segment presets keep their own folders beside the categories.
    std::vector<std::string> segmentFolders;
    for (auto kind : {DravTrackManager::PresetKind::Pose, DravTrackManager::PresetKind::PoseAction,
                      DravTrackManager::PresetKind::Transition, DravTrackManager::PresetKind::PathAction,
                      DravTrackManager::PresetKind::Fragmentation})
        segmentFolders.emplace_back(DravTrackManager::PresetFolderName(kind));
    std::vector<std::string> all, matches;
    std::error_code error;
    for (const auto& category : std::filesystem::directory_iterator(root, error)) {
        const std::string folder = category.path().filename().string();
        if (!category.is_directory(error) ||
            std::find(segmentFolders.begin(), segmentFolders.end(), folder) != segmentFolders.end())
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(category.path(), error)) {
            const std::string file = entry.path().filename().string();
            if (!entry.is_regular_file(error) || file.empty() || file[0] == '.') continue;
            all.push_back(folder + "/" + file);
            if (file == name || folder + "/" + file == name) matches.push_back(entry.path().string());
        }
    }
    if (matches.size() == 1) return matches.front();
    std::sort(all.begin(), all.end());
    std::string listed;
    for (const std::string& preset : all) listed += "\n  " + preset;
    outError = matches.empty() ? "no animation preset is called \"" + name + "\" in " + root
                               : "several animation presets are called \"" + name + "\"; name one as Category/Name";
    outError += all.empty() ? std::string(" (there are no animation presets)") : "; the presets are:" + listed;
    return {};
}

RenderJobError CheckRenderJob(const RenderJob& job) {
    if (job.width <= 0 || job.height <= 0 || job.width > kMaxSide || job.height > kMaxSide ||
        int64_t(job.width) * job.height > kMaxPixels)
        return {"impossible frame size " + std::to_string(job.width) + "x" + std::to_string(job.height) +
                " (each side must lie between 1 and " + std::to_string(kMaxSide) + " pixels, at most " +
                std::to_string(kMaxPixels / 1000000) + " million pixels in all)"};
    if (job.firstFrame < 0 || job.lastFrame < job.firstFrame)
        return {"impossible frame range " + std::to_string(job.firstFrame) + "-" + std::to_string(job.lastFrame)};
    if (job.frameStep < 1) return {"the frame step must be 1 or more"};
    for (int32_t frame : job.frames)
        if (frame < 0) return {"impossible frame " + std::to_string(frame)};
    if (!job.projectPath.empty() && !job.animationPreset.empty())
        return {"an animation preset is applied to the text's scene: a project keeps its own animation"};
    if (!job.projectPath.empty() && (!job.styleName.empty() || !job.lightingStyleName.empty()))
        return {"a style is given to the text's scene: a project keeps its own styles"};
    if (job.bitDepth != 8 && job.bitDepth != 16 && job.bitDepth != 32)
        return {"the bit depth must be 8, 16 or 32, not " + std::to_string(job.bitDepth)};
    if (job.bitDepth == 32 && job.frameFormat == FrameFormat::Png && job.moviePath.empty())
        return {"a PNG file holds 8 or 16 bits per channel: write a 32-bit float render as EXR or TIFF"};
    if (!job.moviePath.empty() && job.bitDepth != 8)
        return {"the movie holds 8 bits per channel: a " + std::to_string(job.bitDepth) +
                "-bit render is written as frame files (leave out --movie or --depth)"};
    if (!job.moviePath.empty()) {
        // The movie writer makes AVI files only: another extension would name a file that
        // players take for what it is not.
        std::string extension = std::filesystem::path(job.moviePath).extension().string();
        for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (extension != ".avi")
            return {"the movie is written as AVI: name it " +
                    std::filesystem::path(job.moviePath).replace_extension(".avi").string() + " (not " +
                    (extension.empty() ? std::string("without an extension") : extension) + ")"};
    }
    if (!std::isfinite(job.framesPerSecond) || job.framesPerSecond < 1.0 || job.framesPerSecond > 1000.0)
        return {"impossible frame rate " + std::to_string(job.framesPerSecond)};
    if (!std::isfinite(job.fontSize) || !(job.fontSize > 0.0) || job.fontSize > 100000.0)
        return {"impossible font size"};
    if (!std::isfinite(job.orbitDegrees) || std::fabs(job.orbitDegrees) > 36000.0)
        return {"impossible camera turn"};
    if (job.wrapWidth < 0) return {"the wrap width must be 0 (no wrap) or more"};
    if (job.projectPath.empty() && job.text.empty()) return {"no text to render"};
    return {};
}

int32_t ProjectFrameEnd(const std::string& projectText) {
    const size_t globals = projectText.find("begin AnimGlobals");
    if (globals == std::string::npos) return -1;
    const size_t key = projectText.find("frameEnd ", globals);
    const size_t close = projectText.find("end AnimGlobals", globals);
    if (key == std::string::npos || key > close) return -1;
    const double value = std::strtod(projectText.c_str() + key + 9, nullptr);
    return std::isfinite(value) && value >= 0.0 && value < 1e9 ? int32_t(value) : -1;
}

// The line without its indent and line end.
static std::string Trimmed(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last + 1 - first);
}

// The first word of the line outside its quoted values that a number reader takes for a
// NaN or an infinity ("nan", "-inf", "Infinity"); empty when there is none.
static std::string NonFiniteNumberOf(const std::string& line) {
    bool quoted = false;
    size_t start = std::string::npos;
    for (size_t i = 0; i <= line.size(); ++i) {
        const char c = i < line.size() ? line[i] : ' ';
        if (quoted) {
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
            continue;
        }
        const bool space = c == ' ' || c == '\t' || c == '\r';
        if (!space && c != '"' && start == std::string::npos) start = i;
        if ((space || c == '"') && start != std::string::npos) {
            const size_t first = start + (line[start] == '-' || line[start] == '+' ? 1 : 0);
            const char lead = first < i ? char(std::tolower(static_cast<unsigned char>(line[first]))) : '\0';
            const size_t wordStart = start;
            start = std::string::npos;
            if (lead == 'n' || lead == 'i') {
                std::string word = line.substr(wordStart, i - wordStart);
                std::string bare = word.substr(first - wordStart);
                for (char& k : bare) k = char(std::tolower(static_cast<unsigned char>(k)));
                if (bare == "nan" || bare == "inf" || bare == "infinity" || bare.rfind("nan(", 0) == 0) return word;
            }
        }
        if (c == '"') quoted = true;
    }
    return {};
}

bool CheckProjectText(const std::string& projectText, std::string& outError) {
    if (projectText.find("Version") == std::string::npos || projectText.find("begin SceneX") == std::string::npos) {
        outError = "it is not a project";
        return false;
    }
    // The blocks nest: every "begin <kind>" closes with "end <kind>" in order.
    std::vector<std::string> open;
    int32_t number = 0;
    size_t at = 0;
    while (at < projectText.size()) {
        const size_t end = std::min(projectText.find('\n', at), projectText.size());
        const std::string line = projectText.substr(at, end - at);
        std::istringstream words(line);
        at = end + 1;
        ++number;
        std::string keyword, kind;
        words >> keyword >> kind;
        // A number that is not one (a NaN, an infinity) would spread through every length
        // and bound worked out from it: the line is named rather than half a scene drawn.
        if (const std::string value = NonFiniteNumberOf(line); !value.empty()) {
            outError = "it is damaged (line " + std::to_string(number) + ", \"" + Trimmed(line) + "\", holds \"" +
                       value + "\", which is not a finite number)";
            return false;
        }
        // A raw thumbnail (a swatch's, a picture's) is a count line and that many bytes of
        // JPEG data, which may hold any byte and run on into the next command's line.
        if (keyword == "JPEGBinaryThumbnail") {
            const size_t countEnd = projectText.find('\n', std::min(at, projectText.size()));
            const long long count = countEnd == std::string::npos ? -1 : std::atoll(projectText.c_str() + at);
            if (count < 0 || size_t(count) > projectText.size() - (countEnd + 1)) {
                outError = "it is damaged (line " + std::to_string(number + 1) + " gives a thumbnail's size it lacks)";
                return false;
            }
            const size_t dataEnd = countEnd + 1 + size_t(count);
            number += 1 + int32_t(std::count(projectText.begin() + std::ptrdiff_t(countEnd + 1),
                                             projectText.begin() + std::ptrdiff_t(dataEnd), '\n'));
            at = dataEnd;
            continue;
        }
        if (keyword == "begin" && !kind.empty()) {
            open.push_back(kind);
        } else if (keyword == "end" && !kind.empty()) {
            if (open.empty() || open.back() != kind) {
                outError = "it is damaged (line " + std::to_string(number) + " closes \"" + kind + "\", which is not open)";
                return false;
            }
            open.pop_back();
        }
    }
    if (!open.empty()) {
        outError = "it is cut short (the block \"" + open.back() + "\" does not end)";
        return false;
    }
    return true;
}

std::string DefaultEffectModulePath(const char* argv0) {
    if (const char* env = std::getenv("TOLBRANE_EFFECT_MODULE")) return env;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::path(argv0).parent_path() : self.parent_path();
    for (const char* candidate : {"Tolbrane3D.so", "../plugin/Tolbrane3D.so"}) {
        const std::filesystem::path path = folder / candidate;
        if (std::filesystem::exists(path)) return path.lexically_normal().string();
    }
    return (folder / "Tolbrane3D.so").string();
}

// The scene of the current application as its project file's text, written through a
// file of the process's own under the temporary folder.
static bool SaveSceneText(DravSceneManager& manager, std::string& outText, std::string& outError) {
    const std::filesystem::path temp =
        std::filesystem::temp_directory_path() / ("tolbrane-render-" + std::to_string(::getpid()) + ".qvp");
    // An interruption meanwhile takes the file with it.
    if (!BeginPendingFile(temp.string(), outError)) return false;
    // Saved as the window saves while it keeps its undo steps: the user's recent scenes and
    // settings are left alone, for a file that is gone the moment it has been read.
    const bool saved = manager.SaveProject(temp.string().c_str(), true) == 0 && ReadFile(temp.string(), outText);
    if (!saved) outError = "cannot write the scene's project";
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    EndPendingFile();
    return saved;
}

bool BuildProjectText(const RenderJob& job, std::string& outText, std::string& outError) {
    if (!job.projectPath.empty()) {
        if (!ReadFile(job.projectPath, outText) || outText.empty()) {
            outError = "cannot read the project file " + job.projectPath;
            return false;
        }
        std::string why;
        if (!CheckProjectText(outText, why)) {
            outError = "the file " + job.projectPath + " cannot be rendered: " + why;
            return false;
        }
        return true;
    }
    TextCodes text;
    if (!DecodeUtf8Text(job.text, text, outError)) return false;
    // A text the model would lay out wrong, or without some of its characters, is refused
    // before any font is read: a wrong picture is no render.
    if (outError = DescribeUnrenderableText(text); !outError.empty()) return false;
    const NoticesAsWarnings notices(job);
    const FontCatalogEntry* font = FindInstalledFont(job.fontName, outError);
    if (font == nullptr) return false;
    // The text model finds its font by name: one of the face's names must lead to it.
    std::string modelName;
    for (const std::string* name : {&font->name, &font->altName1, &font->altName2})
        if (!name->empty() && TextAttr::FontEntry(TextAttr::FindFont(name->c_str())) == font) {
            modelName = *name;
            break;
        }
    if (modelName.empty()) {
        const FontCatalogEntry* other = TextAttr::FontEntry(TextAttr::FindFont(font->name.c_str()));
        outError = "the font file " + font->filePath + " has the name of the installed font \"" + font->name + "\"" +
                   (other != nullptr ? " (" + other->filePath + ")" : "") + ", which would be used instead";
        return false;
    }
    // A letter left out would make a frame that is not the text asked for.
    const std::vector<uint32_t> missing = MissingGlyphs(*font, text.codes);
    if (!missing.empty()) {
        outError = "the font \"" + font->name + "\" has no glyph for " + DescribeCodePoints(missing);
        return false;
    }
    // Lines break where the text does; a wrap width only when one is asked for. The
    // widest character of a font is well within two ems, so this width never wraps.
    int32_t wrapWidth = job.wrapWidth;
    if (wrapWidth == 0) {
        size_t longest = 0, length = 0;
        for (char16_t c : text.codes) {
            length = c == 13 ? 0 : length + 1;
            longest = std::max(longest, length);
        }
        wrapWidth = int32_t(std::min(1e9, double(longest + 1) * job.fontSize * 2.0 + 64.0));
    }
    // A text too large for the frame is refused from its laid-out lines, before its letters
    // are built (a long text's take minutes and gigabytes). Without an animation preset the
    // camera frames the lines' box from the job's view as it will frame the letters; a
    // preset brings a camera of its own and moves the letters, so only a text too large
    // framed from the front is refused then.
    std::string refusal;
    const auto acceptLayout = [&job, &refusal](const TextBlock& block) {
        Camera* camera = DravCameraManager::GetSceneCamera();
        double emPixels = 0.0, slack = kExtentEstimateSlack;
        if (job.animationPreset.empty() && camera != nullptr) {
            emPixels = LayoutEmPixels(*camera, block, job);
            slack = kLayoutEstimateSlack;
        } else {
            double widthEms = 0.0, heightEms = 0.0;
            for (const TextLineRecord& line : block.lines) {
                widthEms = std::max(widthEms, line.width / job.fontSize);
                heightEms += line.height / job.fontSize;
            }
            if (widthEms <= 0.0 || heightEms <= 0.0) return true;
            const double room = 1.0 + 2.0 * kTextFramingMargin;
            emPixels = std::min(job.width / (widthEms * room), job.height / (heightEms * room));
        }
        if (!(emPixels > 0.0) || emPixels * slack >= kMinEmPixels) return true;
        refusal = TooLargeMessage(job, emPixels, "about ");
        return false;
    };

    // The scene is made here as the Set-Up Window would make it, and handed to the effect
    // as the project the host saved.
    TolbraneApp* saved = GetApp();
    std::string error;
    try {
        TolbraneApp app;
        SetCurrentApp(&app);
        app.Initialise(false);
        DravSceneManager& manager = *app.GetSceneManager();
        manager.EnsureSceneBasics();
        // A new project always opens (the default scene when the settings cannot be read).
        (void)manager.OpenProject(nullptr, false, true, false, false, false, false);
        // The text is made as the text dialog's OK makes it: laid out, built into letters
        // on a track of their own, and the scene evaluated at the current frame.
        DravObjectManager& objects = *app.GetObjectManager();
        Object* made = objects.MakeTextObjects(text.codes, modelName.c_str(), job.fontSize, wrapWidth, acceptLayout);
        if (made == nullptr) {
            error = !refusal.empty() ? refusal : "the text has no visible character in " + font->name;
        } else {
            objects.DeselectAll();
            Camera* camera = DravCameraManager::GetSceneCamera();
            SetCameraPreset(camera, job.viewPreset, true, true, false, false);
            if (!job.styleName.empty()) (void)ApplyStyleByName(app, *made, job.styleName, error);
            if (!job.lightingStyleName.empty() && error.empty())
                (void)ApplyLightingStyleByName(app, job.lightingStyleName, error);
            // The preset brings its camera; the text is then framed from its direction where
            // its letters rest, and the scene goes back to the first frame.
            if (!job.animationPreset.empty() && error.empty())
                (void)ApplyAnimationPresetByName(app, job.animationPreset, error);
            const double emPixels = camera != nullptr ? FrameText(*camera, *manager.GetScene(), job) : 0.0;
            // A text framed whole whose letters come out too small to read leaves a grey
            // smudge or an empty frame: it is refused, saying what would show it.
            if (camera != nullptr && error.empty() && emPixels < kMinEmPixels)
                error = TooLargeMessage(job, emPixels, "");
            if (!job.animationPreset.empty() && error.empty())
                app.GetTrackManager()->GoToFrame(0, true, false, true);
            if (job.shadows) (void)AddShadowWall(app, error);
            if (!job.colorMap.empty()) MapMaterialColors(app, job.colorMap);
            if (job.flyIn && error.empty()) (void)AnimateFlyIn(app, job, error);
            if (error.empty()) LocateScenePictures(app);
        }
        if (error.empty()) (void)SaveSceneText(manager, outText, error);
    } catch (const std::bad_alloc&) {
        error = "out of memory making the scene of the text";
    } catch (...) {
        // The font readers and the scene's commands fail with the system's failure.
        error = "the scene of the text cannot be made: the font \"" + font->name + "\" (" + font->filePath +
                ") cannot be read";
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
    const char* extension = job.frameFormat == FrameFormat::Exr ? "exr" : job.frameFormat == FrameFormat::Tiff ? "tif" : "png";
    char name[64];
    std::snprintf(name, sizeof name, "_%04d.%s", frame, extension);
    return (std::filesystem::path(job.outputFolder) / (job.fileStem + name)).string();
}

// The host's output world as a FreeImage bitmap: 8-bit RGBA, 16-bit RGBA or float RGBA.
static FIBITMAP* OutputBitmap(const StandInHost& host, FREE_IMAGE_TYPE type) {
    const HostWorld& world = host.Output();
    FIBITMAP* bitmap = type == FIT_BITMAP ? FreeImage_Allocate(world.width, world.height, 32)
                                          : FreeImage_AllocateT(type, world.width, world.height);
    if (bitmap == nullptr) return nullptr;
    auto unit = [](float v) { return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); };
    for (int32_t y = 0; y < world.height; ++y) {
        // FreeImage's scan line 0 is the bottom row.
        BYTE* line = FreeImage_GetScanLine(bitmap, world.height - 1 - y);
        for (int32_t x = 0; x < world.width; ++x) {
            const FloatColor c = host.OutputPixel(x, y);
            if (type == FIT_RGBAF) {
                auto* px = reinterpret_cast<FIRGBAF*>(line) + x;
                *px = FIRGBAF{c.red, c.green, c.blue, c.alpha};
            } else if (type == FIT_RGBA16) {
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
    return bitmap;
}

// FreeImage writes a float RGBA TIFF as four samples a pixel without saying what the fourth
// is; readers then take it for a colour, not alpha. The first image's directory is written
// again at the end with the ExtraSamples tag (338) added in its place among the sorted tags:
// one unassociated alpha (2), as the output world holds colours not multiplied by alpha.
// The old directory stays behind unused; every value it points at stays where it was.
// False when the bytes are not a TIFF file this can follow.
static bool MarkTiffAlpha(std::vector<uint8_t>& bytes) {
    constexpr uint16_t kExtraSamples = 338, kShort = 3, kUnassociatedAlpha = 2;
    if (bytes.size() < 8 || bytes.size() > 0xFFFFFFF0u) return false;
    const bool little = bytes[0] == 'I' && bytes[1] == 'I';
    if (!little && !(bytes[0] == 'M' && bytes[1] == 'M')) return false;
    auto get = [&](size_t at, int n) {
        uint32_t value = 0;
        for (int i = 0; i < n; ++i) value |= uint32_t(bytes[at + size_t(i)]) << (8 * (little ? i : n - 1 - i));
        return value;
    };
    auto put = [&](std::vector<uint8_t>& out, uint32_t value, int n) {
        for (int i = 0; i < n; ++i) out.push_back(uint8_t(value >> (8 * (little ? i : n - 1 - i))));
    };
    auto putAlphaEntry = [&](std::vector<uint8_t>& out) {
        put(out, kExtraSamples, 2);
        put(out, kShort, 2);
        put(out, 1, 4);
        put(out, kUnassociatedAlpha, 2);
        put(out, 0, 2);
    };
    // The directory: a count, 12 bytes an entry, the next directory's place.
    const size_t directory = get(4, 4);
    if (directory < 8 || directory > bytes.size() - 6) return false;
    const size_t count = get(directory, 2);
    if (count == 0 || count >= 0xFFFF || count > (bytes.size() - directory - 6) / 12) return false;
    std::vector<uint8_t> entries;
    bool added = false;
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = directory + 2 + 12 * i;
        const uint32_t tag = get(entry, 2);
        if (tag == kExtraSamples) return true;
        if (!added && tag > kExtraSamples) {
            putAlphaEntry(entries);
            added = true;
        }
        entries.insert(entries.end(), bytes.begin() + std::ptrdiff_t(entry), bytes.begin() + std::ptrdiff_t(entry + 12));
    }
    if (!added) putAlphaEntry(entries);
    const uint32_t next = get(directory + 2 + 12 * count, 4);
    // A directory starts on a word boundary.
    if (bytes.size() % 2 != 0) bytes.push_back(0);
    const auto moved = uint32_t(bytes.size());
    put(bytes, uint32_t(count + 1), 2);
    bytes.insert(bytes.end(), entries.begin(), entries.end());
    put(bytes, next, 4);
    std::vector<uint8_t> header;
    put(header, moved, 4);
    std::copy(header.begin(), header.end(), bytes.begin() + 4);
    return true;
}

bool WriteOutputFrame(const StandInHost& host, FrameFormat format, const std::string& path, std::string& outError) {
    const HostWorld& world = host.Output();
    if (world.data == nullptr || world.width <= 0 || world.height <= 0) {
        outError = "the render left no image";
        return false;
    }
    const bool deep = host.OutputFormat() != kHostPixelFormatArgb32;
    const FREE_IMAGE_TYPE type = format != FrameFormat::Png ? FIT_RGBAF : deep ? FIT_RGBA16 : FIT_BITMAP;
    const FREE_IMAGE_FORMAT fif = format == FrameFormat::Exr ? FIF_EXR : format == FrameFormat::Tiff ? FIF_TIFF : FIF_PNG;
    const int flags = format == FrameFormat::Exr ? EXR_FLOAT | EXR_ZIP : format == FrameFormat::Tiff ? TIFF_ADOBE_DEFLATE : PNG_DEFAULT;
    std::unique_ptr<FIBITMAP, decltype(&FreeImage_Unload)> bitmap(OutputBitmap(host, type), FreeImage_Unload);
    std::unique_ptr<FIMEMORY, decltype(&FreeImage_CloseMemory)> memory(FreeImage_OpenMemory(nullptr, 0),
                                                                       FreeImage_CloseMemory);
    if (!bitmap || !memory) {
        outError = "out of memory for a " + std::to_string(world.width) + "x" + std::to_string(world.height) + " image";
        return false;
    }
    // OpenEXR's colour is premultiplied by its alpha, as its readers take it; the PNG and
    // TIFF frames keep straight colour (the TIFF says so in its extra samples' tag).
    if (format == FrameFormat::Exr)
        for (int32_t y = 0; y < world.height; ++y) {
            auto* line = reinterpret_cast<FIRGBAF*>(FreeImage_GetScanLine(bitmap.get(), y));
            for (int32_t x = 0; x < world.width; ++x) {
                line[x].red *= line[x].alpha;
                line[x].green *= line[x].alpha;
                line[x].blue *= line[x].alpha;
            }
        }
    BYTE* bytes = nullptr;
    DWORD size = 0;
    if (!FreeImage_SaveToMemory(fif, bitmap.get(), memory.get(), flags) ||
        !FreeImage_AcquireMemory(memory.get(), &bytes, &size) || bytes == nullptr) {
        outError = "cannot encode " + path;
        return false;
    }
    if (format != FrameFormat::Tiff) return WriteFileWhole(path, bytes, size, outError);
    std::vector<uint8_t> tiff(bytes, bytes + size);
    if (!MarkTiffAlpha(tiff)) {
        outError = "cannot encode " + path;
        return false;
    }
    return WriteFileWhole(path, tiff.data(), tiff.size(), outError);
}

bool WriteOutputPng(const StandInHost& host, const std::string& path, std::string& outError) {
    return WriteOutputFrame(host, FrameFormat::Png, path, outError);
}

static uint32_t PixelFormatOfDepth(int32_t depth) {
    if (depth == 16) return kHostPixelFormatArgb64;
    if (depth == 32) return kHostPixelFormatArgb128;
    return kHostPixelFormatArgb32;
}

// The reader names a letter whose outline the scene does not hold once the whole scene is
// read: the line is the first "face" line naming that outline, with its number; empty
// when the message is not that one.
static std::string MissingOutlineLine(const StandInHost& host) {
    const char* said = std::strstr(host.ReturnMessage(), "takes its outline from <<");
    if (said == nullptr) return {};
    said += std::strlen("takes its outline from <<");
    const char* close = std::strstr(said, ">>");
    if (close == nullptr) return {};
    const std::string wanted = "face \"" + EscapeQuotedText(std::string(said, close).c_str()) + "\"";
    const std::vector<uint8_t> record = host.SequenceBytes();
    constexpr size_t kTextStart = 8;  // after the record's tag and size
    if (record.size() <= kTextStart) return {};
    const std::string text(record.begin() + kTextStart, record.end());
    int32_t number = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        ++number;
        if (Trimmed(text.substr(at, end - at)) == wanted)
            return "line " + std::to_string(number) + ", \"" + wanted + "\", names an outline the project does not hold";
        at = end + 1;
    }
    return {};
}

// The project line whose command the reader could not take (a value out of its range, a
// count or size no field holds), named with its number and text from the reader's word in
// the host's message; empty when the reader named none.
static std::string FailedProjectLine(const StandInHost& host) {
    if (std::string line = MissingOutlineLine(host); !line.empty()) return line;
    const char* said = std::strstr(host.ReturnMessage(), "Error processing scene command <<");
    int32_t end = -1;
    char command[64] = {};
    if (said == nullptr ||
        std::sscanf(said, "Error processing scene command <<%63[^>]>> for class <<%*[^>]>> at byte %d", command,
                    &end) != 2)
        return {};
    const std::vector<uint8_t> record = host.SequenceBytes();
    // The byte the reader names lies just after the failed line, counted from the record's
    // start; the project's text starts after the record's tag and size.
    constexpr int32_t kTextStart = 8;
    if (end <= kTextStart || size_t(end) > record.size()) return {};
    const std::string text(record.begin() + kTextStart, record.begin() + end);
    size_t lineEnd = text.size();
    while (lineEnd > 0 && (text[lineEnd - 1] == '\n' || text[lineEnd - 1] == '\r')) --lineEnd;
    const size_t lineStart = text.rfind('\n', lineEnd == 0 ? 0 : lineEnd - 1);
    const size_t first = lineStart == std::string::npos ? 0 : lineStart + 1;
    std::string line = Trimmed(text.substr(first, lineEnd - first));
    auto number = std::count(text.begin(), text.begin() + std::ptrdiff_t(first), '\n') + 1;
    if (line.rfind(command, 0) != 0) {
        // The settings' reader counts its bytes from a block of its own: the line is the
        // one line of the project that gives the command.
        const std::string whole(record.begin() + kTextStart, record.end());
        const std::string word = command;
        size_t found = std::string::npos;
        for (size_t at = 0; at < whole.size();) {
            const size_t end = std::min(whole.find('\n', at), whole.size());
            const std::string candidate = Trimmed(whole.substr(at, end - at));
            if (candidate.rfind(word + " ", 0) == 0 || candidate == word) {
                if (found != std::string::npos) return {};
                found = at;
                line = candidate;
            }
            at = end + 1;
        }
        if (found == std::string::npos) return {};
        number = std::count(whole.begin(), whole.begin() + std::ptrdiff_t(found), '\n') + 1;
    }
    return "line " + std::to_string(number) + ", \"" + line.substr(0, 200) +
           "\", holds a value out of its range or not of its kind";
}

// Why the pictures the effect's message names show as the placeholder: one that is not
// there cannot be found, one that is there cannot be read, and the reader says why.
static std::string MissingPicturesReason(const std::string& message) {
    std::vector<std::string> named;
    for (size_t open = message.find('"', std::strlen(kMissingPictureMessage)); open != std::string::npos;) {
        const size_t close = message.find('"', open + 1);
        if (close == std::string::npos) break;
        named.push_back(message.substr(open + 1, close - open - 1));
        open = message.find('"', close + 1);
    }
    std::string unread;
    for (const std::string& path : named) {
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(path, ignored)) continue;
        std::string why;
        ImageBuffer image;
        if (LoadImageFile(image, path.c_str(), &why) == 0) continue;
        unread += (unread.empty() ? "" : "; ") + ("the picture \"" + path + "\" cannot be read: " + why);
    }
    if (!unread.empty()) return unread;
    return "a picture it shows cannot be found (" + message + ")";
}

static std::string HostFailure(const char* what, HostError error, const StandInHost& host) {
    std::string message = std::string(what) + " failed (error " + std::to_string(error) + ")";
    if (host.ReturnMessage()[0] != '\0') message += ": " + std::string(host.ReturnMessage());
    return message;
}

// The host's time base for a frame rate: a step of 1001 for the NTSC rates (29.97 is
// 30000/1001), else whole or thousandth frames.
static std::pair<int32_t, uint32_t> TimeBaseOfRate(double framesPerSecond) {
    const double ntsc = framesPerSecond * 1.001;
    if (std::fabs(ntsc - std::round(ntsc)) < 0.002 && std::fabs(framesPerSecond - std::round(framesPerSecond)) > 0.002)
        return {1001, uint32_t(std::lround(ntsc) * 1000)};
    if (std::fabs(framesPerSecond - std::round(framesPerSecond)) < 1e-9) return {1, uint32_t(std::lround(framesPerSecond))};
    const auto scale = uint32_t(std::lround(framesPerSecond * 1000.0));
    const auto common = std::gcd(scale, 1000u);
    return {int32_t(1000 / common), scale / common};
}

static std::vector<std::string> SplitChoices(const char* names) {
    std::vector<std::string> choices;
    std::string text = names != nullptr ? names : "";
    size_t start = 0;
    while (true) {
        const size_t bar = text.find('|', start);
        choices.push_back(text.substr(start, bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return choices;
}

static std::string LowerText(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

static bool ParseWholeNumber(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(out);
}

namespace {

struct ParamName {
    int32_t index;
    std::string group;  ///< the innermost group's name, or ""
    std::string name;
};

}  // namespace

// The parameters a job can set, with the groups they sit in.
static std::vector<ParamName> ParamNames(const StandInHost& host) {
    std::vector<ParamName> names;
    std::vector<std::string> groups;
    for (int32_t i = 1; i < host.ParamCount(); ++i) {
        const HostParamDef& d = host.Definition(i);
        if (d.paramType == kParamGroupStart) groups.emplace_back(d.name);
        else if (d.paramType == kParamGroupEnd && !groups.empty()) groups.pop_back();
        else if (d.paramType == kParamFloatSlider || d.paramType == kParamCheckbox || d.paramType == kParamColor ||
                 d.paramType == kParamPopup)
            names.push_back({i, groups.empty() ? std::string() : groups.back(), d.name});
    }
    return names;
}

// The indexes of the parameters a name given on the command line names.
static std::vector<int32_t> ParamsNamed(const StandInHost& host, const std::string& name) {
    // A name several groups share ("Rotation Order") is given with its group: "Set 2/Rotation Order".
    const std::string wanted = LowerText(name);
    std::vector<int32_t> found;
    for (const ParamName& param : ParamNames(host))
        if (LowerText(param.name) == wanted || LowerText(param.group + "/" + param.name) == wanted)
            found.push_back(param.index);
    return found;
}

static int32_t ParamIndexByName(const StandInHost& host, const std::string& name) {
    const std::vector<int32_t> found = ParamsNamed(host, name);
    return found.size() == 1 ? found.front() : -1;
}

bool SetParamByName(StandInHost& host, const std::string& name, const std::string& value, std::string& outError) {
    const std::vector<int32_t> found = ParamsNamed(host, name);
    if (found.size() != 1) {
        outError = found.empty() ? "the effect has no parameter \"" + name + "\" (--list-params lists them)"
                                 : "several parameters are named \"" + name + "\": give its group as \"GROUP/" +
                                       name + "\" (--list-params lists them)";
        return false;
    }
    const int32_t index = found.front();
    HostParamDef& param = host.Value(index);
    const HostParamDef& definition = host.Definition(index);
    const std::string refused = "the parameter \"" + name + "\" does not take \"" + value + "\"";
    double number = 0;
    switch (param.paramType) {
    case kParamFloatSlider:
        if (!ParseWholeNumber(value, number) || number < definition.floatSlider.validMin ||
            number > definition.floatSlider.validMax) {
            outError = refused + " (a number from " + std::to_string(definition.floatSlider.validMin) + " to " +
                       std::to_string(definition.floatSlider.validMax) + ")";
            return false;
        }
        param.floatSlider.value = number;
        break;
    case kParamCheckbox: {
        const std::string v = LowerText(value);
        if (v == "1" || v == "on" || v == "true" || v == "yes") param.checkbox.value = 1;
        else if (v == "0" || v == "off" || v == "false" || v == "no") param.checkbox.value = 0;
        else {
            outError = refused + " (on or off)";
            return false;
        }
        break;
    }
    case kParamPopup: {
        const std::vector<std::string> choices = SplitChoices(definition.popup.names);
        int32_t chosen = 0;
        for (size_t i = 0; i < choices.size() && chosen == 0; ++i)
            if (choices[i] != "(-" && LowerText(choices[i]) == LowerText(value)) chosen = int32_t(i) + 1;
        if (chosen == 0 && ParseWholeNumber(value, number) && number == std::floor(number) && number >= 1 &&
            number <= double(choices.size()) && choices[size_t(number) - 1] != "(-")
            chosen = int32_t(number);
        if (chosen == 0) {
            std::string list;
            for (const std::string& choice : choices)
                if (choice != "(-") list += (list.empty() ? "" : ", ") + choice;
            outError = refused + " (one of: " + list + ")";
            return false;
        }
        param.popup.value = chosen;
        break;
    }
    case kParamColor: {
        unsigned r = 0, g = 0, b = 0;
        char rest = 0;
        const bool hex = value.size() == 7 && value[0] == '#' &&
                         std::sscanf(value.c_str() + 1, "%2x%2x%2x%c", &r, &g, &b, &rest) == 3;
        const bool triple = !hex && std::sscanf(value.c_str(), "%u,%u,%u%c", &r, &g, &b, &rest) == 3;
        if ((!hex && !triple) || r > 255 || g > 255 || b > 255) {
            outError = refused + " (\"R,G,B\" from 0 to 255, or \"#RRGGBB\")";
            return false;
        }
        param.color.alpha = 255;
        param.color.red = uint8_t(r);
        param.color.green = uint8_t(g);
        param.color.blue = uint8_t(b);
        break;
    }
    default:
        outError = "the parameter \"" + name + "\" cannot be set from the command line";
        return false;
    }
    const HostError error = host.UserChangedParam(index);
    if (error != kHostErrNone) {
        outError = HostFailure(("setting \"" + name + "\"").c_str(), error, host);
        return false;
    }
    return true;
}

std::string ListParams(const StandInHost& host) {
    std::string text;
    for (const ParamName& param : ParamNames(host)) {
        const HostParamDef& d = host.Definition(param.index);
        std::string line = param.group.empty() ? param.name : param.group + "/" + param.name;
        if (d.paramType == kParamFloatSlider)
            line += "\tnumber " + std::to_string(d.floatSlider.validMin) + " .. " + std::to_string(d.floatSlider.validMax);
        else if (d.paramType == kParamCheckbox)
            line += "\ton|off";
        else if (d.paramType == kParamColor)
            line += "\tcolour R,G,B";
        else {
            std::string list;
            for (const std::string& choice : SplitChoices(d.popup.names))
                if (choice != "(-") list += (list.empty() ? "" : "|") + choice;
            line += "\tone of " + list;
        }
        text += line + "\n";
    }
    return text;
}

// The effect instance's application, made current in this program for a piece of work on
// its scene and given back after it. Making it current installs its media cache and
// shader media as this program's own; when no application of this program was current
// before, they are taken out again, so that nothing here keeps pointing at the instance's
// once the host lets it go (a later application's start would add to a freed cache).
class LentApp {
public:
    explicit LentApp(TolbraneApp* app) : saved(GetApp()) { SetCurrentApp(app); }
    ~LentApp() {
        SetCurrentApp(saved);
        if (saved == nullptr) {
            SetMediaCache(nullptr);
            SetShaderMedia(nullptr);
        }
    }
    LentApp(const LentApp&) = delete;
    LentApp& operator=(const LentApp&) = delete;

private:
    TolbraneApp* saved;
};

// A project made on another machine names its pictures where they were there (the maps
// of its user's library): each one not where the project says is looked for as the
// Set-Up Window looks for it, beside the project, in its "Tolbrane Files" and in this
// user's library by name.
static void LocateProjectPictures(StandInHost& host, const std::string& projectPath) {
    TolbraneApp* app = LiveInstanceApp(host);
    if (app == nullptr || app->GetSceneManager() == nullptr || app->GetSceneManager()->GetScene() == nullptr) return;
    const LentApp lent(app);
    const std::string opened = app->ProjectPath();
    std::error_code ignored;
    app->SetProjectPath(std::filesystem::absolute(projectPath, ignored).string().c_str());
    LocateScenePictures(*app);
    app->SetProjectPath(opened.c_str());
}

// The parameters the host keeps for itself, which a project cannot carry: whether the
// composition's camera and lights stand in for the scene's, and whether the render is
// composited onto the layer.
static bool IsHostOnlyParam(int32_t index) {
    return index == EffectParams::kUseCompCamera || index == EffectParams::kUseCompLights ||
           index == EffectParams::kCompositeOnOriginal;
}

// The job's parameters live in the host's values, the project holds the scene: they are
// put into the scene's camera, lights and sets as a render puts them, and the scene is
// then saved as the host saves it.
static bool SaveProjectWithParams(StandInHost& host, const RenderJob& job, std::string& outError) {
    for (const auto& [name, value] : job.params) {
        const int32_t index = ParamIndexByName(host, name);
        if (!IsHostOnlyParam(index)) continue;
        outError = "the parameter \"" + name + "\" is the host's own and a project cannot keep it: give it when the "
                   "project is rendered, not with --save-project";
        return false;
    }
    TolbraneApp* app = LiveInstanceApp(host);
    auto* plug = dynamic_cast<DravonelPlug*>(app != nullptr ? LiveInstancePlug(host) : nullptr);
    if (plug == nullptr) {
        outError = "cannot write the scene's project";
        return false;
    }
    // The scene is saved as the effect renders it, as a project file, not as the host
    // flattens it (with the host's own camera and lights).
    std::string text;
    bool made = false;
    {
        const LentApp lent(app);
        const std::string opened = app->ProjectPath();
        made = SaveSceneText(*app->GetSceneManager(), text, outError);
        app->SetProjectPath(opened.c_str());
    }
    return made && WriteFileWhole(job.saveProjectPath, text.data(), text.size(), outError);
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
    // A job with parameters saves its project once they are set, so that it keeps them.
    const bool saveAfterParams = !job.saveProjectPath.empty() && !job.params.empty();
    if (!job.saveProjectPath.empty() && !saveAfterParams &&
        !WriteFileWhole(job.saveProjectPath, project.data(), project.size(), outError))
        return false;

    std::vector<int32_t> frames = job.frames;
    if (frames.empty())
        for (int32_t frame = job.firstFrame; frame <= job.lastFrame; frame += job.frameStep) frames.push_back(frame);
    // The animation's own length sets the host's duration and the camera's turn, so a
    // frame renders alike whichever range of the job it falls in.
    const int32_t frameEnd = ProjectFrameEnd(project);
    const int32_t lastAsked = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    if (frameEnd >= 0 && lastAsked > frameEnd) {
        outError = "frame " + std::to_string(lastAsked) + " lies past the end of the animation (frames 0-" +
                   std::to_string(frameEnd) + ")";
        return false;
    }
    const int32_t duration = std::max(frameEnd, lastAsked) + 1;

    if (writeFiles && job.moviePath.empty()) {
        std::error_code made;
        std::filesystem::create_directories(job.outputFolder, made);
        std::error_code ignored;
        if (!std::filesystem::is_directory(job.outputFolder, ignored)) {
            const bool isFile = std::filesystem::exists(job.outputFolder, ignored);
            outError = "cannot make the output folder " + job.outputFolder + ": " +
                       (isFile ? std::string("a file of that name is in the way")
                               : made ? made.message() : std::string("it is not a folder"));
            return false;
        }
    }

    host.SetLayerSize(job.width, job.height);
    const auto [timeStep, timeScale] = TimeBaseOfRate(job.framesPerSecond);
    host.SetTiming(timeStep, timeScale, duration);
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
        // The host holds the scene from here on: a long text's project is not kept twice
        // through the render.
        std::string().swap(project);
        if ((error = host.SequenceResetup()) != kHostErrNone) {
            outError = HostFailure("reading the scene", error, host);
            const std::string line = FailedProjectLine(host);
            if (!line.empty()) outError += " (" + line + ")";
            ok = false;
        }
    }
    if (ok && !job.projectPath.empty()) LocateProjectPictures(host, job.projectPath);
    if (ok) {
        // The parameters take the scene's camera, lights and sets, as when the effect's
        // preview is clicked; then the job's own values; the host then turns its camera
        // over the animation.
        host.UserChangedParam(EffectParams::kScenePreview);
        for (const auto& [name, value] : job.params)
            if (ok && !SetParamByName(host, name, value, outError)) ok = false;
        if (ok && saveAfterParams) {
            // The effect puts its parameters into the scene as it renders a frame: one is
            // rendered for that, before the host's camera turn, and the scene then saved.
            error = host.RenderFrame(frames.empty() ? 0 : frames.front());
            if (error != kHostErrNone) {
                outError = HostFailure("applying the parameters", error, host);
                ok = false;
            }
            ok = ok && SaveProjectWithParams(host, job, outError);
        }
        if (ok && job.orbitDegrees != 0.0 && duration > 1) {
            const double tumble = host.Value(EffectParams::kCameraTumbleLeft).floatSlider.value;
            host.SetKeyframes(EffectParams::kCameraTumbleLeft, {{0.0, tumble - job.orbitDegrees * 0.5},
                                                                {double(duration - 1), tumble + job.orbitDegrees * 0.5}});
        }
    }
    MovieOutput movie;
    if (ok && writeFiles && !job.moviePath.empty()) ok = movie.Open(job.moviePath, job.framesPerSecond, outError);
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
        // A frame with the missing-picture placeholder is not the scene's frame.
        if (std::strncmp(host.ReturnMessage(), kMissingPictureMessage, std::strlen(kMissingPictureMessage)) == 0) {
            outError = "frame " + std::to_string(frame) + " cannot be rendered: " + MissingPicturesReason(host.ReturnMessage());
            ok = false;
            break;
        }
        if (writeFiles) {
            ok = job.moviePath.empty() ? WriteOutputFrame(host, job.frameFormat, FramePath(job, frame), outError)
                                       : movie.Add(host, outError);
            if (!ok) break;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (progress) progress(frame, index + 1, count, seconds);
    }
    if (ok && writeFiles && !job.moviePath.empty()) ok = movie.Close(outError);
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
