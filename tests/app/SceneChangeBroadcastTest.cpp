// The scene-change broadcast: for each change code, which panel steps run in which order,
// and whether the object manager finds its current object again.
#include "AppTestSupport.h"

#include "app/SetupWindowHooks.h"
#include "managers/DravObjectManager.h"
#include "objects/Object.h"
#include "scene/SceneX.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Step = SetupWindowHooks::PanelChangeStep;

// Records the panel steps as "panel step flag" and shows every panel but the hidden ones.
class RecordingPanels : public SetupWindowHooks {
public:
    void RunPanelChangeStep(int32_t panel, Step step, bool flag) override {
        static const char* const kNames[] = {"refresh", "restyle", "drawing", "lights", "list", "frame", "background"};
        steps.push_back(std::to_string(panel) + " " + kNames[static_cast<int>(step)] + (flag ? " on" : " off"));
    }
    bool IsPanelVisible(int32_t panel) override { return hidden.count(panel) == 0; }

    std::vector<std::string> steps;
    std::set<int32_t> hidden;
};

struct BroadcastCase {
    const char* name;
    std::vector<int32_t> codes;
    std::set<int32_t> hidden;
    std::vector<std::string> steps;
    bool findsCurrentObject;
};

// Panels: 0 output, 1 3D, 2 timeline, 3 animation controls, 4 object controls, 6 material editor,
// 7 material docks, 8 material swatches, 9 light editor, 13 forces, 14 object drawing, 15 object list.
const BroadcastCase kCases[] = {
    {"object and general edits",
     {1, 2, 4, 5, 6, 9},
     {},
     {"6 restyle on", "7 refresh off", "14 drawing off", "2 refresh off", "3 refresh off", "2 refresh off",
      "2 frame off", "15 list on", "15 refresh on", "2 frame on", "1 refresh on"},
     true},
    {"an edit with the animation panels hidden",
     {1},
     {2, 3},
     {"6 restyle on", "7 refresh off", "14 drawing off", "2 refresh off", "15 list on", "15 refresh on",
      "2 frame on", "1 refresh on"},
     true},
    // A material alone lays out no text and leaves the tracks and the Object List be.
    {"a material", {8}, {}, {"6 restyle on", "7 refresh off", "8 refresh off", "1 refresh on"}, false},
    {"lights", {3}, {}, {"9 lights off", "2 refresh off", "15 list on", "15 refresh on", "1 refresh on"}, false},
    {"scene range", {11}, {}, {"2 refresh off", "2 frame off", "3 refresh off", "1 refresh on"}, false},
    {"tracks",
     {12},
     {},
     {"2 refresh off", "15 list on", "3 refresh off", "2 refresh off", "2 frame off", "4 refresh off", "15 list on",
      "15 refresh on", "1 refresh off", "2 frame off", "1 refresh on"},
     true},
    {"track structure",
     {15},
     {},
     {"3 refresh off", "2 refresh off", "2 frame off", "2 refresh off", "4 refresh off", "15 list on",
      "15 refresh on", "2 frame off", "1 refresh on"},
     true},
    {"settings outside the members",
     {16},
     {},
     {"1 background off", "13 refresh off", "0 refresh off", "1 refresh on"},
     false},
    {"codes that change nothing shown", {0, 7, 10, 13, 14, -1}, {}, {}, false},
};

class SceneChangeBroadcast : public apptest::AppFixture {};

TEST_F(SceneChangeBroadcast, EachCodeRunsItsPanelAndManagerSteps) {
    OpenNewScene();
    SceneX& scene = *Manager().GetScene();
    DravObjectManager& objects = *app->GetObjectManager();
    Object* object = objects.MakeTextObjects("A", "DejaVu Sans", 72.0);
    ASSERT_NE(object, nullptr);
    auto hooks = std::make_unique<RecordingPanels>();
    RecordingPanels& panels = *hooks;
    app->SetSetupWindowHooks(std::move(hooks));
    for (const BroadcastCase& c : kCases) {
        for (int32_t code : c.codes) {
            SCOPED_TRACE(testing::Message() << c.name << ", code " << code);
            panels.steps.clear();
            panels.hidden = c.hidden;
            // The selection changes behind the object manager's back; only a broadcast that
            // recomputes the current object sees it.
            scene.ClearSelection(true);
            objects.SelectionChanged(true);
            ASSERT_EQ(objects.CurrentObject(), nullptr);
            scene.AddToSelection(object, true, false, false);
            Manager().BroadcastSceneChange(code);
            EXPECT_EQ(panels.steps, c.steps);
            EXPECT_EQ(objects.CurrentObject() != nullptr, c.findsCurrentObject);
        }
    }
}

}  // namespace
