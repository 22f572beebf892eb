// The project's top-level lines and blocks that reach beyond the scene manager: style
// records filed in their swatch lists, the motion blur of the scene's animation globals
// and the track manager's switches.
#include "AppTestSupport.h"

#include "anim/AnimGlobals.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "extrude/ObjectXStyle.h"
#include "managers/DravTrackManager.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/DravObjectStyle.h"
#include "managers/swatches/StyleList.h"
#include "materials/MaterialX.h"
#include "render/DravSceneRenderer.h"
#include "render/ViewRenderState.h"
#include "scene/MemberNames.h"
#include "scene/SceneX.h"
#include "foundation/AFileIO.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {
using apptest::AppFixture;

class ProjectTopLevelBlocks : public AppFixture {
protected:
    std::string SaveNew(const std::string& name) {
        OpenNewScene();
        const std::string path = dir.File(name);
        EXPECT_EQ(Manager().SaveProject(path.c_str(), true), 0);
        return path;
    }
    int Open(const std::string& path) {
        return Manager().OpenProject(path.c_str(), false, true, false, true, true, false);
    }
    // The record's whole block ("begin" ... "end"), as a project holds it.
    std::string BlockOf(DravStyle& record, const char* name) {
        const std::string path = dir.File(name);
        AFileIO writer(&record, 0);
        EXPECT_EQ(writer.OpenOutput(path.c_str()), 0);
        EXPECT_EQ(record.WriteBlock(writer), 0);
        EXPECT_EQ(writer.CloseOutput(), 0);
        return ReadFile(path);
    }
    static void Append(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::app | std::ios::binary) << text;
    }
    static void Replace(std::string& text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    AnimGlobals& Globals() { return *dynamic_cast<AnimGlobals*>(Manager().GetScene()->GetAnimGlobals()); }
};
}  // namespace

// Material and object-style blocks after the scene land in the working scene and in their
// swatch lists; a block whose record names nothing is dropped.
TEST_F(ProjectTopLevelBlocks, StyleBlocksFileTheirRecords) {
    const std::string path = SaveNew("styles.qvp");
    std::string blocks;
    {
        SceneX source;
        auto* material = new MaterialX(source, "Gold");
        DravMaterialStyle materialRecord(&source, *material, 1);
        blocks += BlockOf(materialRecord, "material.txt");
        auto* style = new ObjectXStyle(source, "Chunky", kAllParts);
        DravObjectStyle styleRecord(&source, *style, 1, true);
        blocks += BlockOf(styleRecord, "style.txt");
    }
    // Each record names its member, as the swatch bins file them.
    Replace(blocks, " end DravMaterialStyle\n", "  Name \"Gold\"\n end DravMaterialStyle\n");
    Replace(blocks, " end DravObjectStyle\n", "  Name \"Chunky\"\n end DravObjectStyle\n");
    Append(path, blocks);

    ASSERT_EQ(Open(path), 0);
    SceneX& scene = *Manager().GetScene();
    EXPECT_NE(scene.FindMaterial<MaterialX>("Gold"), nullptr);
    ASSERT_NE(CurrentSwatchList(SwatchKind::Material), nullptr);
    EXPECT_NE(CurrentSwatchList(SwatchKind::Material)->FindByName("Gold"), nullptr);
    EXPECT_EQ(CurrentSwatchList(SwatchKind::Material)->FindByName("Nowhere"), nullptr);
    ASSERT_NE(CurrentSwatchList(SwatchKind::ObjectStyle), nullptr);
    EXPECT_NE(CurrentSwatchList(SwatchKind::ObjectStyle)->FindByName("Chunky"), nullptr);

    // A record whose member is missing fails the read and is not filed (nor leaked).
    const std::string bad = SaveNew("bad.qvp");
    Append(bad, "begin DravMaterialStyle\nName \"Nowhere\"\nend DravMaterialStyle\n");
    EXPECT_NE(Open(bad), 0);
    EXPECT_EQ(CurrentSwatchList(SwatchKind::Material)->FindByName("Nowhere"), nullptr);
}

// The top-level motion-blur keys set the scene's animation globals and the renderer; the
// writer takes them from the globals. The simulation switch and the animation window's
// mode travel with the project.
TEST_F(ProjectTopLevelBlocks, MotionBlurAndTrackSwitchesRoundTrip) {
    const std::string path = SaveNew("blur.qvp");
    std::string text = ReadFile(path);
    Replace(text, " MotionBlurPasses 1\n", " MotionBlurPasses 4\n");
    Replace(text, " MotionBlurShutter 180\n", " MotionBlurShutter 90\n");
    Replace(text, " SimulationOn 1\n", " SimulationOn 0\n");
    Replace(text, " AnimationWindowIsAdvanced 0\n", " AnimationWindowIsAdvanced 1\n");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;

    ASSERT_EQ(Open(path), 0);
    EXPECT_EQ(Globals().GetMotionBlurPasses(), 4);
    EXPECT_DOUBLE_EQ(Globals().GetMotionBlurShutter(), 90.0);
    const ViewRenderState& state = Manager().GetRenderer().state;
    EXPECT_EQ(state.motionBlurPasses, 4);
    EXPECT_DOUBLE_EQ(state.motionBlurShutter, 0.25);
    EXPECT_FALSE(app->GetTrackManager()->SimulationOn());
    EXPECT_TRUE(Manager().IsAdvancedAnimationWindow());

    Globals().SetMotionBlurPasses(6);
    Globals().SetMotionBlurShutter(45.0);
    const std::string again = dir.File("again.qvp");
    ASSERT_EQ(Manager().SaveProject(again.c_str(), true), 0);
    const std::string written = ReadFile(again);
    EXPECT_NE(written.find(" MotionBlurPasses 6\n MotionBlurShutter 45\n"), std::string::npos);
    EXPECT_NE(written.find(" SimulationOn 0\n AnimationWindowIsAdvanced 1\n"), std::string::npos);
}
