// The scene manager's services around the working scene: the background image map, deleting
// every object, the empty-shape queries, file thumbnails and the ground-plane setting.
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravPrefs.h"
#include "render/DravSceneRenderer.h"
#include "extrude/ObjectX.h"
#include "extrude/ProfileT.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "materials/ImageMap.h"
#include "materials/ImageThumbnail.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"
#include "io/ImageFileIO.h"
#include "toolkit/qvPicture.h"
#include "foundation/FloatColor.h"
#include "render/ImageBuffer.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using apptest::AppFixture;

namespace {

class SceneServices : public apptest::NewSceneFixture {
protected:
    SceneX& Scene() { return *Manager().GetScene(); }
    ImageMap* BackgroundMap() { return dynamic_cast<ImageMap*>(Manager().GetDefaultBackgroundImageMap()); }
    bool BackgroundBound() {
        const ImageMap* map = BackgroundMap();
        return map != nullptr && Manager().GetRenderer().state.backgroundImageMap.Name() != nullptr &&
               std::string(Manager().GetRenderer().state.backgroundImageMap.Name()) == map->GetName();
    }
    /// An extruded object whose face outline is a square, or has no outline at all.
    ObjectX* Extruded(const char* name, bool withOutline) {
        auto* object = new ObjectX(Scene(), name);  // the scene owns it
        if (withOutline) {
            const std::string faceName = std::string(name) + " face";
            auto* face = new ProfileT(Scene(), faceName.c_str(), nullptr, 0);
            Curve2 curve;
            curve.type = Curve2::Linear;
            for (const Point2& p : {Point2{0, 0}, Point2{10, 0}, Point2{10, 10}, Point2{0, 0}})
                curve.points.Append(CurvePoint::FromPoint(p));
            curve.UpdateLength();
            CompositeCurve2 loop;
            loop.curves.Append(curve);
            InputProfile2 outline;
            outline.outlines.Append(loop);
            face->SetOutline(outline);
            object->SetFace(faceName.c_str());
        }
        return object;
    }
};

// A background file makes the always-saved map the renderer shows, with a copy of the
// thumbnail and the media's timing started anew unless kept; no path takes it away, and
// the map left behind is no longer always saved.
TEST_F(SceneServices, TheBackgroundImageComesAndGoesWithTheMap) {
    ImageThumbnail thumbnail(8, 8);
    Manager().SetBackgroundImage("/media/sky.png", &thumbnail, false);
    ImageMap* map = BackgroundMap();
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(Manager().GetBackgroundImagePath(), "/media/sky.png");
    EXPECT_TRUE(map->IsAlwaysSaved());
    EXPECT_TRUE(BackgroundBound());
    EXPECT_EQ(map->startTime, -1.0);
    EXPECT_TRUE(map->holdFirstFrame);
    EXPECT_TRUE(map->holdLastFrame);
    EXPECT_FALSE(map->loop);
    ASSERT_NE(Manager().GetBackgroundThumbnail(), nullptr);
    EXPECT_NE(Manager().GetBackgroundThumbnail(), &thumbnail);

    // The map's own path and picture handed back in (as a reopened project does).
    map->startTime = 2.0;
    Manager().SetBackgroundImage(Manager().GetBackgroundImagePath(), Manager().GetBackgroundThumbnail(), true);
    EXPECT_STREQ(Manager().GetBackgroundImagePath(), "/media/sky.png");
    EXPECT_EQ(map->startTime, 2.0);
    EXPECT_NE(Manager().GetBackgroundThumbnail(), nullptr);

    Manager().SetBackgroundImage(nullptr, nullptr, false);
    EXPECT_FALSE(BackgroundBound());
    EXPECT_FALSE(map->IsAlwaysSaved());
}

// A project whose background comes from the host's composition ("|" path) opens with it
// shown again.
TEST_F(SceneServices, ACompositionBackgroundIsBoundAgainWhenTheProjectOpens) {
    Manager().SetBackgroundImage("|Comp 1", nullptr, false);
    const std::string path = dir.File("comp.qvp");
    ASSERT_EQ(Manager().SaveProject(path.c_str(), false), 0);
    OpenNewScene();
    EXPECT_EQ(Manager().GetBackgroundImagePath(), nullptr);
    ASSERT_EQ(Manager().OpenProject(path.c_str(), false, false, false, true, true, false), 0);
    ASSERT_NE(Manager().GetBackgroundImagePath(), nullptr);
    EXPECT_STREQ(Manager().GetBackgroundImagePath(), "|Comp 1");
    EXPECT_TRUE(BackgroundBound());
}

// Deleting all objects takes locked and hidden ones too, in one undo step, and puts the
// lights back to the default rig.
TEST_F(SceneServices, DeleteAllObjectsTakesLockedAndHiddenOnesAndResetsTheLights) {
    Extruded("plain", true);
    Extruded("locked", true)->SetLocked(true);
    Extruded("hidden", true)->SetVisible(false);
    ASSERT_GT(Scene().LightCount(), 0);
    auto* light = Scene().GetLight<LightX>(0);
    ASSERT_NE(light, nullptr);
    const double intensity = light->GetIntensity();
    light->SetIntensity(intensity + 0.5);

    Manager().DeleteAllObjects();
    EXPECT_EQ(Scene().FindObject("plain"), nullptr);
    EXPECT_EQ(Scene().FindObject("locked"), nullptr);
    EXPECT_EQ(Scene().FindObject("hidden"), nullptr);
    EXPECT_EQ(Scene().SelectionCount(), 0);
    EXPECT_DOUBLE_EQ(Scene().GetLight<LightX>(0)->GetIntensity(), intensity);

    Scene().Undo();
    EXPECT_NE(Scene().FindObject("locked"), nullptr);
    EXPECT_NE(Scene().FindObject("hidden"), nullptr);
}

// Extruded objects without an outline are found and selected; the others are left out.
TEST_F(SceneServices, EmptyShapeObjectsAreFoundAndSelected) {
    Extruded("square", true);
    EXPECT_FALSE(Manager().HasEmptyShapeObjects());
    Extruded("empty", false);
    EXPECT_TRUE(Manager().HasEmptyShapeObjects());

    Scene().AddToSelection(Scene().FindObject("square"), true, false, false);
    Manager().SelectEmptyShapeObjects();
    EXPECT_EQ(Scene().SelectionCount(), 1);
    EXPECT_TRUE(Scene().FindObject("empty")->IsSelected());
}

TEST_F(SceneServices, FileThumbnailsOnlyForFilesThatOpen) {
    const std::string path = dir.File("picture.bmp");
    ImageBuffer image(40, 30, 0);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) image.GetPixelStore()->SetPixelFloat(x, y, FloatColor{1.0f, 0.5f, 0.0f, 1.0f});
    ASSERT_EQ(SaveImageFile(image, path.c_str(), false), 0);
    std::string outPath;
    std::unique_ptr<qvPicture> picture;
    ASSERT_TRUE(MakeFileThumbnail(path.c_str(), outPath, picture));
    EXPECT_EQ(outPath, path);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 37);
    EXPECT_EQ(picture->GetHeight(), 32);

    std::string missingPath = "unchanged";
    std::unique_ptr<qvPicture> none;
    EXPECT_FALSE(MakeFileThumbnail(dir.File("missing.png").c_str(), missingPath, none));
    EXPECT_EQ(missingPath, "unchanged");
    EXPECT_EQ(none, nullptr);
}

TEST_F(SceneServices, TheGroundPlaneReachesThePreferencesAndTheRenderSettings) {
    app->GetPrefs()->SetGroundPlane(false, 3);
    EXPECT_FALSE(app->GetPrefs()->groundPlaneOn);
    EXPECT_EQ(app->GetPrefs()->groundPlaneOption, 3);
    EXPECT_FALSE(Manager().RenderSettings().groundPlaneOn);
    EXPECT_EQ(Manager().RenderSettings().groundPlaneValue, 3);
}

}  // namespace
