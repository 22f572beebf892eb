// Projects holding a cloth flag, read back from memory and from files.

#include "AppTestSupport.h"

#include "managers/DravObjectManager.h"
#include "objects/Object.h"
#include "scene/SceneX.h"

#include <regex>

namespace {

using apptest::AppFixture;

class FlagProject : public AppFixture {};

/// The project text without its fixed view cameras ("|CamTop" and the like).
std::string WithoutViewCameras(const std::string& text) {
    static const std::regex camera(R"( *begin CameraX\n *name "\|[^\n]*\n(?:(?! *end CameraX\n)[^\n]*\n)* *end CameraX\n)");
    return std::regex_replace(text, camera, "");
}

TEST_F(FlagProject, ReadsBackAfterAnotherObjectWithoutViewCameras) {
    OpenNewScene();
    DravObjectManager* objects = app->GetObjectManager();
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(objects->CreatePrimitive(nullptr, true, 0, true, false, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(objects->CreateFlagObject(nullptr, true, true, 10.0, nullptr), 0);
    const std::string path = dir.File("flag.qvp");
    ASSERT_EQ(Manager().SaveProject(path.c_str(), true), 0);
    const std::string saved = ReadFile(path);
    ASSERT_LT(WithoutViewCameras(saved).size(), saved.size());
    const std::string written = apptest::WriteManagerToMemory(Manager());
    ASSERT_NE(written.find("Flag"), std::string::npos);

    // Read from host memory, then from a project file, each whole and without view cameras.
    for (const std::string& text : {written, WithoutViewCameras(written)}) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(apptest::ReadManagerFromMemory(Manager(), text), 0);
        ASSERT_NE(Manager().GetScene(), nullptr);
        EXPECT_NE(Manager().GetScene()->FindObject("Flag.1"), nullptr);
    }
    for (const std::string& text : {saved, WithoutViewCameras(saved)}) {
        SCOPED_TRACE(text.size());
        ASSERT_TRUE(tolbtest::WriteWholeFile(path, text));
        EXPECT_EQ(Manager().OpenProject(path.c_str(), false, true, false, true, true, false), 0);
        ASSERT_NE(Manager().GetScene(), nullptr);
        EXPECT_NE(Manager().GetScene()->FindObject("Flag.1"), nullptr);
    }
}

}  // namespace
