#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "foundation/FileLock.h"
#include "managers/DravCameraManager.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using apptest::AppFixture;

namespace {
class BadProjects : public apptest::NewSceneFixture {
protected:
    void SetUp() override {
        NewSceneFixture::SetUp();
        new TextBlock(*Manager().GetScene(), "Kept Text");  // the scene owns it
        app->GetCameraManager()->SaveCurrentView("Kept View", nullptr);
        ASSERT_EQ(Manager().SaveProject(dir.File("good.qvp").c_str(), true), 0);
        good = ReadFile(dir.File("good.qvp"));
        before = apptest::WriteManagerToMemory(Manager());
    }

    // Opens the bytes as a project: either it opens, or the scene open before is kept.
    void OpenBytes(const std::string& bytes) {
        ASSERT_TRUE(tolbtest::WriteWholeFile(dir.File("bad.qvp"), bytes));
        int result = Manager().OpenProject(dir.File("bad.qvp").c_str(), false, true, false, true, true, false);
        ASSERT_NE(Manager().GetScene(), nullptr);
        if (result != 0) {
            EXPECT_EQ(apptest::WriteManagerToMemory(Manager()), before);
            return;
        }
        // A project that opened: put the original back for the next case.
        ASSERT_EQ(apptest::ReadManagerFromMemory(Manager(), before), 0);
    }

    std::string good;
    std::string before;
};
}  // namespace

TEST_F(BadProjects, MissingFileKeepsTheScene) {
    EXPECT_NE(Manager().OpenProject(dir.File("absent.qvp").c_str(), false, true, false, true, true, false), 0);
    EXPECT_EQ(apptest::WriteManagerToMemory(Manager()), before);
}

TEST_F(BadProjects, TruncatedProjects) {
    const size_t steps = 40;
    for (size_t i = 0; i < steps; ++i) {
        size_t length = good.size() * i / steps;
        SCOPED_TRACE(length);
        OpenBytes(good.substr(0, length));
    }
}

TEST_F(BadProjects, DamagedProjects) {
    std::mt19937 random(18);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        std::string bytes = good;
        std::uniform_int_distribution<size_t> position(0, bytes.size() - 1);
        std::uniform_int_distribution<int> value(0, 255);
        for (int flips = 0; flips < 8; ++flips) bytes[position(random)] = static_cast<char>(value(random));
        OpenBytes(bytes);
    }
    std::string noise(4000, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xff);
    OpenBytes(noise);
}

TEST_F(BadProjects, TenThousandMembers) {
    std::string text = good.substr(0, good.find(" begin SceneX"));
    text += " begin SceneX\n  name \"Big\"\n";
    std::string camera = good.substr(good.find("  begin CameraX"));
    camera = camera.substr(0, camera.find("end CameraX") + 12);
    for (int i = 0; i < 10000; ++i) {
        std::string block = camera;
        if (i > 0) block.replace(block.find("\"dflt_cam\""), 10, "\"cam" + std::to_string(i) + "\"");
        text += block;
    }
    text += " end SceneX\n";
    ASSERT_TRUE(tolbtest::WriteWholeFile(dir.File("big.qvp"), text));
    EXPECT_EQ(Manager().OpenProject(dir.File("big.qvp").c_str(), false, true, false, true, true, false), 0);
    EXPECT_EQ(Manager().GetScene()->CameraCount(), 10000 + 8);
}

// The open project's file is locked: another holder cannot take it, and an open or a save
// onto a file locked elsewhere is refused with a message and leaves the scene as it was.
TEST_F(BadProjects, OpenProjectIsLocked) {
    const std::string path = dir.File("good.qvp");
    ASSERT_EQ(Manager().OpenProject(path.c_str(), false, true, false, true, true, false), 0);
    FileLock other;
    EXPECT_EQ(other.Acquire(path.c_str()), FileLock::kHeldElsewhere);
    // Opened again and saved again by its own holder, under another name for it too.
    EXPECT_EQ(Manager().OpenProject((dir.Path().string() + "/./good.qvp").c_str(), false, true, false, true, true, false), 0);
    EXPECT_EQ(Manager().SaveProject(path.c_str(), true), 0);

    // Saving elsewhere moves the lock to the new file.
    const std::string copy = dir.File("copy.qvp");
    ASSERT_EQ(Manager().SaveProject(copy.c_str(), true), 0);
    EXPECT_EQ(other.Acquire(path.c_str()), FileLock::kLocked);
    const std::string held = apptest::WriteManagerToMemory(Manager());
    DefaultHeadlessUIServices().Reset();
    EXPECT_EQ(Manager().OpenProject(path.c_str(), false, true, false, true, true, false), -1);
    EXPECT_EQ(Manager().SaveProject(path.c_str(), true), -1);
    EXPECT_EQ(apptest::WriteManagerToMemory(Manager()), held);
    EXPECT_EQ(ReadFile(path), good);
    const auto& messages = DefaultHeadlessUIServices().Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].text.find("open elsewhere"), std::string::npos);

    // A new scene gives the lock up.
    other.Release();
    FileLock third;
    EXPECT_EQ(third.Acquire(copy.c_str()), FileLock::kHeldElsewhere);
    OpenNewScene();
    EXPECT_EQ(third.Acquire(copy.c_str()), FileLock::kLocked);
}
