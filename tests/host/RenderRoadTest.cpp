// The road of one rendered frame through the effect's entry: an animated project moves
// between frames, the project's render settings reach the pixels, shadows fall, and host
// layers texture the letters.
#include "EffectModuleFixture.h"

#include "RenderJob.h"

#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "effects/WarpInstance.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileT.h"
#include "host/EffectMain.h"
#include "host/EffectParamSet.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "materials/ImageMap.h"
#include "objects/Object.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/gl/GLSharedContexts.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

/// One rendered frame as straight RGBA floats, row 0 at the top.
struct Frame {
    int32_t width = 0, height = 0;
    std::vector<FloatColor> pixels;

    const FloatColor& At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    double DifferenceTo(const Frame& other) const {
        double sum = 0;
        for (size_t i = 0; i < pixels.size() && i < other.pixels.size(); ++i) {
            const FloatColor& a = pixels[i];
            const FloatColor& b = other.pixels[i];
            sum += std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) +
                   std::abs(a.alpha - b.alpha);
        }
        return sum;
    }
};

/// The alpha mask's weight, centre and extent (pixels with alpha above one half).
struct Mask {
    double total = 0, centreX = 0, centreY = 0;
    int32_t left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

Mask MeasureMask(const Frame& f) {
    Mask m;
    for (int32_t y = 0; y < f.height; ++y)
        for (int32_t x = 0; x < f.width; ++x) {
            const double a = f.At(x, y).alpha;
            m.total += a;
            m.centreX += a * x;
            m.centreY += a * y;
            if (a > 0.5) {
                m.left = std::min(m.left, x);
                m.right = std::max(m.right, x);
                m.top = std::min(m.top, y);
                m.bottom = std::max(m.bottom, y);
            }
        }
    if (m.total > 0) {
        m.centreX /= m.total;
        m.centreY /= m.total;
    }
    return m;
}

// Where the frames' pictures go: the folder named by TOLB_PICTURE_DIR, else the tests'
// user folder.
std::string PicturePath(const std::string& name) {
    const char* dir = std::getenv("TOLB_PICTURE_DIR");
    const std::filesystem::path folder = dir != nullptr ? std::filesystem::path(dir) : EffectUserFolder().Path();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return (folder / name).string();
}

RenderJob SmallJob(const char* text) {
    RenderJob job;
    job.text = text;
    job.fontName = "DejaVu Sans";
    job.width = 160;
    job.height = 90;
    job.viewPreset = 0;
    job.frames = {0};
    job.outputFolder = EffectUserFolder().File("frames");
    return job;
}

/// Renders the job's frames through the effect's entry; the frames by number, each also
/// written as "<stem>-<frame>.png".
std::map<int32_t, Frame> Render(const RenderJob& job, const std::string& stem,
                                const std::function<void(StandInHost&)>& prepare = {}, bool inProcess = false) {
    std::unique_ptr<StandInHost> host;
    if (inProcess) {
        host = std::make_unique<StandInHost>();
        host->UseEntry(&EffectMain);
    } else {
        host = LoadEffectHost();
    }
    if (prepare) prepare(*host);
    std::map<int32_t, Frame> frames;
    std::string error;
    const bool ok = RunRenderJobOnHost(
        *host, job, false,
        [&](int32_t frame, int32_t, int32_t, double) {
            Frame f;
            f.width = host->Output().width;
            f.height = host->Output().height;
            for (int32_t y = 0; y < f.height; ++y)
                for (int32_t x = 0; x < f.width; ++x) f.pixels.push_back(host->OutputPixel(x, y));
            frames[frame] = std::move(f);
            std::string pngError;
            EXPECT_TRUE(WriteOutputPng(*host, PicturePath(stem + "-" + std::to_string(frame) + ".png"), pngError))
                << pngError;
        },
        error);
    EXPECT_TRUE(ok) << error;
    return frames;
}

/// The job's project with each setting line's value replaced ("Key" → value text).
std::string ProjectWith(const RenderJob& job, const std::map<std::string, std::string>& settings) {
    std::string text, error;
    EXPECT_TRUE(BuildProjectText(job, text, error)) << error;
    for (const auto& [key, value] : settings) {
        const std::regex line("(^|\n)([ \t]*)" + key + " [^\r\n]*");
        EXPECT_TRUE(std::regex_search(text, line)) << key << " in\n" << text.substr(0, 1500);
        text = std::regex_replace(text, line, "$1$2" + key + " " + value);
    }
    return text;
}

RenderJob ProjectJob(const RenderJob& base, const std::string& projectText, const std::string& name) {
    RenderJob job = base;
    job.projectPath = EffectUserFolder().File(name + ".qvp");
    EXPECT_TRUE(tolbtest::WriteWholeFile(job.projectPath, projectText));
    return job;
}

TEST(RenderRoad, HelloFliesInThroughTheEffectEntry) {
    RenderJob job = SmallJob("Hello");
    job.flyIn = true;
    job.flyInStart = 30;
    job.flyInLength = 30;
    job.lastFrame = 70;
    job.frames = {0, 29, 45, 70};
    std::map<int32_t, Frame> frames = Render(job, "hello-fly-in");
    ASSERT_EQ(frames.size(), 4u);

    RenderJob still = SmallJob("Hello");
    std::map<int32_t, Frame> layout = Render(still, "hello-layout");
    ASSERT_EQ(layout.size(), 1u);

    // Before the transition every frame shows the first pose.
    EXPECT_EQ(frames[0].DifferenceTo(frames[29]), 0.0);
    // The letters move: the start, the middle and the end differ.
    EXPECT_GT(frames[0].DifferenceTo(frames[45]), 50.0);
    EXPECT_GT(frames[45].DifferenceTo(frames[70]), 50.0);
    EXPECT_GT(frames[0].DifferenceTo(frames[70]), 50.0);

    // At the end the letters sit where the layout puts them.
    const Mask end = MeasureMask(frames[70]);
    const Mask still0 = MeasureMask(layout[0]);
    ASSERT_GT(still0.total, 100.0);
    EXPECT_NEAR(end.total, still0.total, still0.total * 0.02);
    EXPECT_NEAR(end.centreX, still0.centreX, 1.0);
    EXPECT_NEAR(end.centreY, still0.centreY, 1.0);
    EXPECT_NEAR(end.left, still0.left, 1);
    EXPECT_NEAR(end.right, still0.right, 1);
    EXPECT_NEAR(end.top, still0.top, 1);
    EXPECT_NEAR(end.bottom, still0.bottom, 1);
    // In the first pose they hang above their layout, mostly out of the picture.
    const Mask start = MeasureMask(frames[0]);
    EXPECT_LT(start.total, still0.total * 0.8);
    if (start.total > 0) {
        EXPECT_LT(start.centreY, still0.centreY);
    }
}

}  // namespace

namespace {

TEST(RenderRoad, ProjectRenderSettingsReachThePixels) {
    RenderJob base = SmallJob("Tg");
    base.viewPreset = 4;
    const std::map<int32_t, Frame> reference = Render(ProjectJob(base, ProjectWith(base, {}), "settings-base"), "settings-base");
    ASSERT_EQ(reference.size(), 1u);
    const Frame& before = reference.at(0);
    ASSERT_GT(MeasureMask(before).total, 100.0);

    struct Case {
        const char* name;
        std::map<std::string, std::string> settings;
    };
    const Case cases[] = {
        {"anti-alias", {{"AntiAliasLevel", "\"1\""}}},
        {"occlusion", {{"AmbientOcclusion", "\"3\""}, {"AmbientDistance", "\"200\""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::map<int32_t, Frame> changed =
            Render(ProjectJob(base, ProjectWith(base, c.settings), std::string("settings-") + c.name),
                   std::string("settings-") + c.name);
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_GT(before.DifferenceTo(changed.at(0)), 1.0);
    }
}

}  // namespace

namespace {

// The key light's shadow of the letters falls on the wall behind them: with the project's
// shadows on, wall pixels beside the letters are darker than with them off, and none is
// brighter.
TEST(RenderRoad, ShadowsFallOnTheWallBehindTheLetters) {
    RenderJob base = SmallJob("T");
    base.shadows = true;
    const Frame on = Render(ProjectJob(base, ProjectWith(base, {}), "shadows-on"), "shadows-on").at(0);
    const Frame off =
        Render(ProjectJob(base, ProjectWith(base, {{"RenderShadows", "\"0\""}}), "shadows-off"), "shadows-off").at(0);
    ASSERT_EQ(on.pixels.size(), off.pixels.size());
    auto luminance = [](const FloatColor& c) { return 0.3 * c.red + 0.59 * c.green + 0.11 * c.blue; };
    int32_t darker = 0, brighter = 0;
    for (size_t i = 0; i < on.pixels.size(); ++i) {
        const double d = luminance(on.pixels[i]) - luminance(off.pixels[i]);
        if (d < -0.1) ++darker;
        if (d > 0.02) ++brighter;
    }
    EXPECT_GT(darker, 200);
    EXPECT_EQ(brighter, 0);
}

// The host's draft (the OpenGL render) of bevelled letters in front of the wall their
// shadows fall on, at a size users render: no pixel stands out alone from eight neighbours
// that agree. Along the letters' silhouettes the faces turned away from the eye met the
// faces in front at their shared edges and won there, a dark pixel here and there along
// the edges.
TEST(RenderRoad, DraftFramesHaveNoLoneDarkPixelsAlongTheLetters) {
    RenderJob job = SmallJob("Tolbrane");
    job.width = 960;
    job.height = 540;
    job.viewPreset = 4;
    job.shadows = true;
    const Frame f = Render(job, "draft-specks", [](StandInHost& host) { host.SetQuality(0); }).at(0);
    ASSERT_EQ(f.width, job.width);
    auto luminance = [&](int32_t x, int32_t y) {
        const FloatColor& c = f.At(x, y);
        return c.alpha * (0.299 * c.red + 0.587 * c.green + 0.114 * c.blue);
    };
    int32_t specks = 0;
    for (int32_t y = 1; y + 1 < f.height; ++y)
        for (int32_t x = 1; x + 1 < f.width; ++x) {
            double low = 1e9, high = -1e9;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    low = std::min(low, luminance(x + dx, y + dy));
                    high = std::max(high, luminance(x + dx, y + dy));
                }
            // Neighbours within a fiftieth of white of each other, the pixel twice as far
            // from all of them.
            const double own = luminance(x, y);
            if (high - low <= 0.02 && (own < low - 0.04 || own > high + 0.04)) {
                if (++specks <= 10) ADD_FAILURE() << "speck at " << x << "," << y;
            }
        }
    EXPECT_EQ(specks, 0);
}

}  // namespace

namespace {

bool WriteSolidPng(const std::string& path, int width, int height, BYTE red, BYTE green, BYTE blue) {
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
    if (bitmap == nullptr) return false;
    for (int y = 0; y < height; ++y) {
        BYTE* line = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < width; ++x) {
            line[x * 3 + FI_RGBA_RED] = red;
            line[x * 3 + FI_RGBA_GREEN] = green;
            line[x * 3 + FI_RGBA_BLUE] = blue;
        }
    }
    const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), PNG_DEFAULT) != 0;
    FreeImage_Unload(bitmap);
    return saved;
}

// The share of the covered pixels whose colour is near the given one.
double CoveredShareNear(const Frame& f, const FloatColor& colour) {
    int32_t covered = 0, near = 0;
    for (const FloatColor& c : f.pixels) {
        if (c.alpha < 0.9f) continue;
        ++covered;
        const float r = c.red, g = c.green, b = c.blue;
        // Shading scales the colour: compare the hue by the channel ratios.
        const float peak = std::max({r, g, b, 1e-3f});
        const float cr = colour.red, cg = colour.green, cb = colour.blue;
        if (std::abs(r / peak - cr) < 0.25f && std::abs(g / peak - cg) < 0.25f && std::abs(b / peak - cb) < 0.25f) ++near;
    }
    return covered > 0 ? double(near) / covered : 0.0;
}

// The letters' materials take their colour from a picture, or from a host layer handed
// to the first "Layer Map" parameter: the render shows that colour.
TEST(RenderRoad, MapsColourTheLetters) {
    const std::string picture = EffectUserFolder().File("magenta.png");
    ASSERT_TRUE(WriteSolidPng(picture, 8, 8, 255, 0, 255));

    RenderJob base = SmallJob("H");
    const Frame plain = Render(ProjectJob(base, ProjectWith(base, {}), "map-none"), "map-none").at(0);
    EXPECT_LT(CoveredShareNear(plain, {1, 0, 1, 1}), 0.05);

    RenderJob imageJob = base;
    imageJob.colorMap = picture;
    const Frame image = Render(imageJob, "map-image").at(0);
    EXPECT_GT(CoveredShareNear(image, {1, 0, 1, 1}), 0.5);

    RenderJob layerJob = base;
    layerJob.colorMap = "|ExtMap1";
    const Frame layer = Render(layerJob, "map-layer", [](StandInHost& host) {
        host.SetParamLayer(EffectParams::kLayerMapsGroup + 1, 16, 16, FloatColor{0, 1, 1, 1});
    }).at(0);
    EXPECT_GT(CoveredShareNear(layer, {0, 1, 1, 1}), 0.5);
}

}  // namespace

namespace {

// The job's project opened in an application of its own, changed by `edit` as the Set-Up
// Window changes it, and saved again: the saved text.
std::string EditedProject(const RenderJob& job, const std::string& name, const std::function<void(TolbraneApp&)>& edit) {
    std::string base, error;
    EXPECT_TRUE(BuildProjectText(job, base, error)) << error;
    const std::string basePath = EffectUserFolder().File(name + "-base.qvp");
    const std::string path = EffectUserFolder().File(name + ".qvp");
    EXPECT_TRUE(tolbtest::WriteWholeFile(basePath, base));
    TolbraneApp* saved = GetApp();
    {
        TolbraneApp app;
        SetCurrentApp(&app);
        app.Initialise(false);
        DravSceneManager& manager = *app.GetSceneManager();
        manager.EnsureSceneBasics();
        EXPECT_EQ(manager.OpenProject(basePath.c_str(), false, true, false, false, false, false), 0);
        edit(app);
        EXPECT_EQ(manager.SaveProject(path.c_str(), false), 0);
    }
    SetCurrentApp(saved);
    return tolbtest::ReadWholeFile(path);
}

// The job's project with a bend track after the text's track: flat over frames 0..29,
// bent over frames 30..59. Made as the Set-Up Window makes it, and saved as a project.
std::string BentProject(const RenderJob& job) {
    return EditedProject(job, "bend", [](TolbraneApp& app) {
        DravTrackManager& tracks = *app.GetTrackManager();
        tracks.SetFrameEnd(59);
        EXPECT_EQ(tracks.NewTrack("Bend", {}, DravTrackManager::kWarpTrack, true, false, true, false, 0, true), 0);
        const int32_t index = tracks.TrackCount() - 1;
        AnimTrack* warpTrack = tracks.GetTrack(index);
        WarpInstance bend;
        bend.axis = WarpInstance::kAxisX;
        bend.amount = 0.0;
        warpTrack->GetSegment(0)->SetWarpInstance(bend);
        EXPECT_TRUE(tracks.AddPose(index, 30, 30));
        bend.amount = 120.0;
        warpTrack->GetSegment(warpTrack->SegmentCount() - 1)->SetWarpInstance(bend);
    });
}

// A bend track over the text reshapes the letters in the render: the bent frame's
// silhouette differs from the flat one's, and a flat frame stays the plain layout.
TEST(RenderRoad, BendTrackReshapesTheLetters) {
    RenderJob base = SmallJob("Hello");
    base.lastFrame = 59;
    base.frames = {0, 45};
    std::map<int32_t, Frame> frames = Render(ProjectJob(base, BentProject(base), "bend"), "bend");
    ASSERT_EQ(frames.size(), 2u);
    RenderJob still = SmallJob("Hello");
    const Frame layout = Render(still, "bend-layout").at(0);

    const Mask flat = MeasureMask(frames[0]);
    const Mask bent = MeasureMask(frames[45]);
    const Mask plain = MeasureMask(layout);
    ASSERT_GT(flat.total, 100.0);
    EXPECT_LT(frames[0].DifferenceTo(layout), 2.0) << "no bend at frame 0";
    EXPECT_GT(frames[0].DifferenceTo(frames[45]), 50.0);
    const int32_t flatHeight = flat.bottom - flat.top, bentHeight = bent.bottom - bent.top;
    const int32_t flatWidth = flat.right - flat.left, bentWidth = bent.right - bent.left;
    EXPECT_TRUE(std::abs(bentHeight - flatHeight) > 2 || std::abs(bentWidth - flatWidth) > 2)
        << "silhouette " << flatWidth << "x" << flatHeight << " becomes " << bentWidth << "x" << bentHeight;
    EXPECT_NEAR(plain.total, flat.total, 1.0);
}

}  // namespace

namespace {

// The job's project with the scene's background image map on a picture and the
// background media switched on, saved as the Set-Up Window saves it.
std::string ProjectWithBackground(const RenderJob& job, const std::string& picture, const char* colour) {
    std::string text = EditedProject(job, "background", [&](TolbraneApp& app) {
        if (picture.empty()) return;
        DravSceneManager& manager = *app.GetSceneManager();
        auto* map = new ImageMap(*manager.GetScene(), DravSceneManager::kBackgroundMapName);  // the scene owns it
        map->SetImagePath(picture.c_str());
        manager.BindBackgroundImageMap();
        manager.GetRenderer().state.useBackgroundMedia = true;
    });
    if (colour != nullptr) {
        // The scene's line has three values; the drawing panel's saved state has a
        // four-value line of the same key.
        const std::regex line("(^|\n)([ \t]*)BackgroundColor [^ \r\n]+ [^ \r\n]+ [^ \r\n]+(?=\r?\n)");
        EXPECT_TRUE(std::regex_search(text, line));
        // The scene's own key comes first; a panel's saved state may hold a key of that name.
        text = std::regex_replace(text, line, std::string("$1$2BackgroundColor ") + colour,
                                  std::regex_constants::format_first_only);
    }
    return text;
}

// The scene's background picture fills the frame behind the letters, opaque; the
// letters stay in front of it. Without background media the effect leaves the empty
// pixels transparent, whatever the background colour, so the host's layer shows there.
TEST(RenderRoad, BackgroundMediaFillsTheFrameBehindTheLetters) {
    // Green, with a blue top row and a yellow bottom row, which must stay the frame's top
    // and bottom.
    const std::string picture = EffectUserFolder().File("background-green.png");
    {
        FIBITMAP* bitmap = FreeImage_Allocate(40, 30, 24);
        ASSERT_NE(bitmap, nullptr);
        for (int y = 0; y < 30; ++y) {
            BYTE* line = FreeImage_GetScanLine(bitmap, y);  // row 0 is the bottom
            for (int x = 0; x < 40; ++x) {
                line[x * 3 + FI_RGBA_RED] = y == 0 ? 255 : 0;
                line[x * 3 + FI_RGBA_GREEN] = y == 29 ? 0 : 200;
                line[x * 3 + FI_RGBA_BLUE] = y == 29 ? 255 : 0;
            }
        }
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, picture.c_str(), PNG_DEFAULT));
        FreeImage_Unload(bitmap);
    }
    RenderJob base = SmallJob("H");
    const Frame plain = Render(ProjectJob(base, ProjectWithBackground(base, "", nullptr), "background-none"),
                               "background-none").at(0);
    const Frame red = Render(ProjectJob(base, ProjectWithBackground(base, "", "1 0 0"), "background-red"),
                             "background-red").at(0);
    const Frame media = Render(ProjectJob(base, ProjectWithBackground(base, picture, "1 0 0"), "background-media"),
                               "background-media").at(0);
    ASSERT_EQ(media.pixels.size(), plain.pixels.size());
    EXPECT_EQ(plain.DifferenceTo(red), 0.0);

    int32_t empty = 0, green = 0, letterKept = 0, letters = 0;
    for (size_t i = 0; i < plain.pixels.size(); ++i) {
        const FloatColor& before = plain.pixels[i];
        const FloatColor& after = media.pixels[i];
        EXPECT_NEAR(after.alpha, 1.0f, 1e-4f);
        const int32_t y = int32_t(i) / plain.width;
        if (before.alpha == 0.0f && (y == 0 || y == plain.height - 1)) {
            const bool top = y == 0;
            EXPECT_GT(top ? after.blue - after.red : after.red - after.blue, 0.2f) << "row " << y;
        } else if (before.alpha == 0.0f && y > 6 && y < plain.height - 7) {  // away from the edge rows' blend
            ++empty;
            if (std::abs(after.red) < 0.02f && std::abs(after.green - 200 / 255.0f) < 0.02f && after.blue < 0.02f) ++green;
        } else if (before.alpha > 0.999f) {
            ++letters;
            if (std::abs(after.red - before.red) + std::abs(after.green - before.green) +
                    std::abs(after.blue - before.blue) < 0.01f)
                ++letterKept;
        }
    }
    ASSERT_GT(empty, 1000);
    ASSERT_GT(letters, 100);
    EXPECT_EQ(green, empty);
    EXPECT_EQ(letterKept, letters);
}

}  // namespace

namespace {

// Where OpenGL contexts cannot share their objects, every render starts from fresh
// contexts: the scene manager lets go of them (and of the media cache's textures), and
// draft frames through the effect come out as they do with sharing.
TEST(RenderRoad, DraftFramesRenderAlikeWhenOpenGLContextsCannotShare) {
    {
        TolbraneApp app;
        app.Initialise(false);
        SetCurrentApp(&app);
        DravSceneManager& manager = *app.GetSceneManager();
        manager.EnsureSceneBasics();
        ViewRenderState state = manager.GetRenderer().state;
        DravSceneRenderer::PrepareDraftRenderState(state, 64, 48, 1.0);
        state.renderMode = 2;
        ASSERT_NE(manager.GetRenderer().RenderSceneToImage(*manager.GetScene(), state), nullptr);
        ASSERT_NE(SharedGL().offscreenContext, nullptr);
        EXPECT_FALSE(manager.ReleaseGLUnlessShared()) << "contexts that share are kept";
        EXPECT_NE(SharedGL().offscreenContext, nullptr);
        DravSceneRenderer::SetGLContextSharingAvailable(false);
        EXPECT_TRUE(manager.ReleaseGLUnlessShared());
        EXPECT_EQ(SharedGL().offscreenContext, nullptr);
        EXPECT_FALSE(DravSceneRenderer::GLContextSharingAvailable()) << "releasing keeps the platform's answer";
        DravSceneRenderer::SetGLContextSharingAvailable(true);
        SetCurrentApp(nullptr);
    }

    RenderJob job = SmallJob("H");
    const auto draft = [](StandInHost& host) { host.SetQuality(0); };
    const Frame shared = Render(job, "draft-shared", draft, true).at(0);
    DravSceneRenderer::SetGLContextSharingAvailable(false);
    job.frames = {0, 1};
    std::map<int32_t, Frame> unshared = Render(job, "draft-unshared", draft, true);
    DravSceneRenderer::SetGLContextSharingAvailable(true);
    ASSERT_GT(MeasureMask(shared).total, 100.0);
    ASSERT_EQ(unshared.size(), 2u);
    EXPECT_LT(shared.DifferenceTo(unshared[0]), 1.0);
    EXPECT_LT(shared.DifferenceTo(unshared[1]), 1.0);
}

}  // namespace

namespace {

// A soloed track leaves the other tracks' letters out of the render.
TEST(RenderRoad, SoloedTrackLeavesTheOtherTracksOut) {
    RenderJob base = SmallJob("H");
    auto twoTexts = [&](bool solo) {
        return EditedProject(base, solo ? "solo" : "duo", [solo](TolbraneApp& app) {
            DravTrackManager& tracks = *app.GetTrackManager();
            const int32_t before = tracks.TrackCount();
            Object* second = app.GetObjectManager()->MakeTextObjects("I", "DejaVu Sans", 40.0);
            ASSERT_NE(second, nullptr);
            second->GetLocalTransform().SetTranslate({0.0, -60.0, 0.0});
            ASSERT_GT(tracks.TrackCount(), before) << "the second text has a track of its own";
            if (solo) tracks.GetTrack(0)->SetSoloState(0);
        });
    };
    const Frame both = Render(ProjectJob(base, twoTexts(false), "duo"), "solo-off").at(0);
    const Frame soloed = Render(ProjectJob(base, twoTexts(true), "solo"), "solo-on").at(0);
    const Frame alone = Render(ProjectJob(base, ProjectWith(base, {}), "alone"), "solo-alone").at(0);
    ASSERT_GT(MeasureMask(alone).total, 100.0);
    EXPECT_GT(MeasureMask(both).total, MeasureMask(alone).total + 50.0);
    EXPECT_NEAR(MeasureMask(soloed).total, MeasureMask(alone).total, 1.0);
}

}  // namespace

// Opaque letters are wholly opaque in the files a render writes: a host composites the
// effect's layer over what lies under it, and an alpha a step short of full lets a trace of
// that through every letter. Both renderers (the final software render and the OpenGL
// draft), at each of the host's depths, through the effect's entry and the render job's
// frame writer, read back from the written file.
namespace {

/// A frame file's alpha channel as the file stores it (row 0 at the top) and the value that
/// stands for opaque at its depth.
struct AlphaPlane {
    int32_t width = 0, height = 0;
    std::vector<double> alpha;
    double opaque = 0.0;
    double At(int32_t x, int32_t y) const { return alpha[size_t(y) * size_t(width) + size_t(x)]; }
};

AlphaPlane ReadAlpha(const std::string& path) {
    AlphaPlane plane;
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    std::unique_ptr<FIBITMAP, decltype(&FreeImage_Unload)> bitmap(FreeImage_Load(format, path.c_str(), 0),
                                                                  FreeImage_Unload);
    if (!bitmap) return plane;
    plane.width = int32_t(FreeImage_GetWidth(bitmap.get()));
    plane.height = int32_t(FreeImage_GetHeight(bitmap.get()));
    plane.alpha.resize(size_t(plane.width) * size_t(plane.height));
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap.get());
    plane.opaque = type == FIT_RGBA16 ? 65535.0 : type == FIT_RGBAF ? 1.0 : 255.0;
    for (int32_t y = 0; y < plane.height; ++y) {
        // FreeImage's scan line 0 is the bottom row.
        const BYTE* line = FreeImage_GetScanLine(bitmap.get(), plane.height - 1 - y);
        for (int32_t x = 0; x < plane.width; ++x) {
            double a = 0.0;
            if (type == FIT_RGBA16)
                a = reinterpret_cast<const FIRGBA16*>(line)[x].alpha;
            else if (type == FIT_RGBAF)
                a = reinterpret_cast<const FIRGBAF*>(line)[x].alpha;
            else if (FreeImage_GetBPP(bitmap.get()) == 32)
                a = line[size_t(x) * 4u + FI_RGBA_ALPHA];
            plane.alpha[size_t(y) * size_t(plane.width) + size_t(x)] = a;
        }
    }
    return plane;
}

/// Pixels deep inside the letters: every pixel within two of them has some alpha, so no
/// edge of the letters' silhouette crosses them and they are wholly covered.
std::vector<std::pair<int32_t, int32_t>> InnerPixels(const AlphaPlane& plane) {
    std::vector<std::pair<int32_t, int32_t>> inner;
    for (int32_t y = 2; y + 2 < plane.height; ++y)
        for (int32_t x = 2; x + 2 < plane.width; ++x) {
            bool covered = true;
            for (int32_t dy = -2; dy <= 2 && covered; ++dy)
                for (int32_t dx = -2; dx <= 2 && covered; ++dx) covered = plane.At(x + dx, y + dy) > 0.0;
            if (covered) inner.emplace_back(x, y);
        }
    return inner;
}

}  // namespace

TEST(RenderRoad, OpaqueLettersAreWhollyOpaqueAtEveryDepth) {
    struct Case {
        const char* name;
        bool draft;  // the host's low quality: the OpenGL draft; else the final software render
        int32_t depth;
        FrameFormat format;
    };
    const Case cases[] = {
        {"software-8", false, 8, FrameFormat::Png},   {"software-16", false, 16, FrameFormat::Png},
        {"software-32", false, 32, FrameFormat::Exr}, {"draft-8", true, 8, FrameFormat::Png},
        {"draft-16", true, 16, FrameFormat::Png},     {"draft-32", true, 32, FrameFormat::Exr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderJob job;
        job.text = "HOB";
        job.fontName = "DejaVu Sans Bold";
        job.width = 320;
        job.height = 180;
        job.bitDepth = c.depth;
        job.frameFormat = c.format;
        job.frames = {0};
        job.outputFolder = PicturePath("opaque-alpha");
        job.fileStem = c.name;
        std::filesystem::create_directories(job.outputFolder);
        std::unique_ptr<StandInHost> host = LoadEffectHost();
        host->SetQuality(c.draft ? 0 : 1);
        std::string error;
        ASSERT_TRUE(RunRenderJobOnHost(*host, job, true, {}, error)) << error;

        const AlphaPlane plane = ReadAlpha(FramePath(job, 0));
        ASSERT_EQ(plane.width, job.width);
        ASSERT_EQ(plane.height, job.height);
        const std::vector<std::pair<int32_t, int32_t>> inner = InnerPixels(plane);
        // The letters' strokes are a dozen pixels wide and more: thousands of pixels lie inside.
        ASSERT_GT(inner.size(), 2000u);
        int32_t notOpaque = 0;
        double least = plane.opaque, most = plane.opaque;
        for (const auto& [x, y] : inner) {
            const double a = plane.At(x, y);
            if (a != plane.opaque) ++notOpaque;
            least = std::min(least, a);
            most = std::max(most, a);
        }
        EXPECT_EQ(notOpaque, 0) << "of " << inner.size() << " inner pixels; alphas from " << std::setprecision(9)
                             << least << " to " << most << " where " << plane.opaque << " is opaque";
    }
}

namespace {

// The summed colour and alpha differences of the two frames over the columns x0 .. x1 - 1.
double ColumnsDifference(const Frame& a, const Frame& b, int32_t x0, int32_t x1) {
    double sum = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const FloatColor& p = a.At(x, y);
            const FloatColor& q = b.At(x, y);
            sum += std::abs(p.red - q.red) + std::abs(p.green - q.green) + std::abs(p.blue - q.blue) +
                   std::abs(p.alpha - q.alpha);
        }
    return sum;
}

// The middle of the widest run of empty columns between the frame's first and last inked
// columns; -1 when there is none.
int32_t MiddleOfWidestGap(const Frame& f) {
    std::vector<bool> inked(size_t(f.width), false);
    for (int32_t x = 0; x < f.width; ++x)
        for (int32_t y = 0; y < f.height; ++y) inked[size_t(x)] = inked[size_t(x)] || f.At(x, y).alpha > 0.0f;
    const auto first = std::find(inked.begin(), inked.end(), true);
    const auto last = std::find(inked.rbegin(), inked.rend(), true);
    if (first == inked.end()) return -1;
    const int32_t from = int32_t(first - inked.begin()), to = f.width - 1 - int32_t(last - inked.rbegin());
    int32_t best = -1, bestWidth = 0;
    for (int32_t x = from; x <= to;) {
        if (inked[size_t(x)]) {
            ++x;
            continue;
        }
        int32_t end = x;
        while (end <= to && !inked[size_t(end)]) ++end;
        if (end - x > bestWidth) {
            bestWidth = end - x;
            best = (x + end) / 2;
        }
        x = end;
    }
    return best;
}

// Letters of one glyph in one style hold what they build alike once: the settings their
// levels are built with, their bevel's flattening, their meshes' index lists. The
// Object Editor gives a letter a bevel or depth of its own by editing its own style: that
// letter alone changes, as it would with its twin edited alike, and its twin renders
// exactly as it did.
TEST(RenderRoad, ALettersOwnStyleEditLeavesItsTwinAsItWas) {
    struct Edit {
        const char* name;
        std::function<void(ObjectXStyle&)> apply;
        /// The least change over the edited letter's columns: an edit that did not reach
        /// the letter (it kept its twin's records) leaves about a tenth of it.
        double change;
    };
    const Edit edits[] = {
        {"bevel", [](ObjectXStyle& style) { style.SetPerimProfile("Round, Bumper"); }, 100.0},
        {"depth", [](ObjectXStyle& style) { style.SetDepth(40.0); }, 100.0},
    };
    const RenderJob job = SmallJob("H  H");
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        // The project with the styles of the letters up to that character index edited
        // (none for -1), saved and read as the Set-Up Window does.
        const auto render = [&](const std::string& name, int32_t lastEdited) {
            const std::string project = EditedProject(job, name, [&](TolbraneApp& app) {
                SceneX& scene = *app.GetSceneManager()->GetScene();
                int32_t edited = 0;
                for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
                    auto* letter = dynamic_cast<ObjectX*>(scene.GetObject(i));
                    if (!IsTextCharObject(letter) || letter->IsBlankTextCharacter() ||
                        letter->TextCharProfile()->CharIndex() > lastEdited)
                        continue;
                    ASSERT_NE(letter->Style(), nullptr);
                    e.apply(*letter->Style());
                    ++edited;
                }
                EXPECT_EQ(edited, lastEdited < 0 ? 0 : lastEdited < 3 ? 1 : 2);
            });
            return Render(ProjectJob(job, project, name), name).at(0);
        };
        const std::string stem = std::string("twins-") + e.name;
        const Frame plain = render(stem + "-plain", -1);
        const Frame edited = render(stem + "-first-edited", 0);
        const Frame bothEdited = render(stem + "-both-edited", 3);
        ASSERT_EQ(edited.pixels.size(), plain.pixels.size());
        ASSERT_EQ(bothEdited.pixels.size(), plain.pixels.size());
        const int32_t split = MiddleOfWidestGap(plain);
        ASSERT_GT(split, 0) << "two letters apart";
        EXPECT_GT(ColumnsDifference(plain, edited, 0, split), e.change) << "the edited letter changes";
        EXPECT_EQ(ColumnsDifference(bothEdited, edited, 0, split), 0.0) << "as it does with its twin";
        EXPECT_EQ(ColumnsDifference(plain, edited, split, plain.width), 0.0) << "its twin does not change";
    }
}

}  // namespace

// A text of so many faces that the camera pass renders it band by band of tile rows: the
// progress the host is told climbs through the pass and never starts again with a band.
TEST(RenderRoad, ProgressOfALongTextNeverGoesBack) {
    RenderJob job = SmallJob("");
    job.text.clear();
    for (int line = 0; line < 10; ++line) job.text += std::string(line == 0 ? "" : "\n") + std::string(50, 'O');
    job.width = 960;
    job.height = 540;
    std::vector<std::pair<int32_t, int32_t>> reports;
    std::unique_ptr<StandInHost> host = LoadEffectHost();
    host->SetProgressListener([&](int32_t done, int32_t total) {
        if (total > 0) reports.emplace_back(done, total);
    });
    std::string error;
    ASSERT_TRUE(RunRenderJobOnHost(*host, job, false, {}, error)) << error;
    ASSERT_GT(reports.size(), 10u) << "the render told the host of no progress";
    size_t back = 0;
    for (size_t i = 1; i < reports.size(); ++i) {
        const double before = double(reports[i - 1].first) / reports[i - 1].second;
        const double now = double(reports[i].first) / reports[i].second;
        if (now < before) ++back;
    }
    EXPECT_EQ(back, 0u) << "the progress went back " << back << " times";
    // The bands' last tiles: past the half of the pass by the end.
    EXPECT_GT(double(reports.back().first) / reports.back().second, 0.5) << "the progress ended early";
}
