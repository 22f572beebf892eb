// Projects whose members carry the names of the fixed view cameras.

#include "AppTestSupport.h"

#include "managers/DravObjectManager.h"
#include "objects/Object.h"
#include "scene/CameraX.h"
#include "scene/Root.h"
#include "scene/SceneX.h"

#include <regex>

namespace {

class ViewCameraNames : public apptest::AppFixture {};

// Removes the whole CameraX block whose name line carries name. The pattern puts one backslash
// before name, so the leading bar of "|CamTop" is matched as a character and not read as an
// alternative; the rest of name goes into the pattern as it is. The look-ahead ends the match at
// the block's first end line.
std::string WithoutCamera(const std::string& text, const std::string& name) {
    const std::regex camera(" *begin CameraX\\n *name \"\\" + name +
                            "\"\\n(?:(?! *end CameraX\\n)[^\\n]*\\n)* *end CameraX\\n");
    return std::regex_replace(text, camera, "");
}

TEST_F(ViewCameraNames, AnObjectNamedLikeAMissingViewCameraKeepsItsPlace) {
    OpenNewScene();
    Object* object = nullptr;
    ASSERT_EQ(app->GetObjectManager()->CreatePrimitive(nullptr, true, 0, true, false, nullptr, nullptr, &object, nullptr), 0);
    ASSERT_NE(object, nullptr);
    const std::string original = object->GetName();
    std::string text = WithoutCamera(apptest::WriteManagerToMemory(Manager()), "|CamTop");
    // Every quoted use of the old name changes, so text that refers to the object by name still
    // finds it.
    text = std::regex_replace(text, std::regex("\"" + original + "\""), "\"|CamTop\"");
    ASSERT_NE(text.find("\"|CamTop\""), std::string::npos);

    std::string previous;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(apptest::ReadManagerFromMemory(Manager(), text), 0);
        SceneX* scene = Manager().GetScene();
        ASSERT_NE(scene, nullptr);
        // The camera is made again; the object keeps its place in its track.
        CameraX* camera = scene->FindCamera("|CamTop");
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->GetParent(), static_cast<DAGNode*>(scene->GetRoot()));
        previous = text;
        text = apptest::WriteManagerToMemory(Manager());
        // Round 0 reads a text without the camera and writes one with it, so the two can first be
        // equal in round 1.
        if (round > 0) {
            EXPECT_EQ(text, previous);
        }
    }
}

}  // namespace
