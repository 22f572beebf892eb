// The application's undo hooks: picking, undo and renames reach the current application's
// track and object managers.

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "managers/DravUndoHooks.h"

#include "anim/AnimTrack.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "objects/Object.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "scene/UndoHooks.h"

#include <gtest/gtest.h>

#include <memory>

TEST(UndoHooks, AskTheCurrentApplicationsManagers) {
    TolbraneApp app;
    app.Initialise(true);
    SetCurrentApp(&app);
    app.GetSceneManager()->SetScene(NewDefaultScene("hooks", false));
    DravObjectManager& objects = *app.GetObjectManager();
    DravTrackManager& tracks = *app.GetTrackManager();
    SceneX& scene = *objects.Scene();
    Object* text = objects.MakeTextObjects("Hi", "Liberation Serif", 72.0);
    ASSERT_NE(text, nullptr);
    UndoHooks& hooks = UndoHooks::Current();
    ASSERT_NE(dynamic_cast<DravUndoHooks*>(&hooks), nullptr);
    EXPECT_TRUE(hooks.HasTrackManager());

    GrowArray<SceneMember*> list;
    hooks.CollectTracks(scene, list);
    ASSERT_EQ(list.Count(), 1);
    AnimTrack* track = tracks.GetTrack(0);
    EXPECT_EQ(list[0], track);

    // A hidden track's objects are not shown to picking.
    EXPECT_TRUE(hooks.IsObjectDisplayed(*text));
    track->SetVisState(1);  // hidden
    EXPECT_EQ(hooks.IsObjectDisplayed(*text), tracks.IsObjectDisplayed(text));
    EXPECT_FALSE(hooks.IsObjectDisplayed(*text));
    track->SetVisState(0);

    // A rename of a track's node goes through the track, which renames both.
    ASSERT_TRUE(hooks.RenameTrackWithTarget(*track, "Greeting"));
    EXPECT_STREQ(track->GetName(), "Greeting_AnimTrack");
    EXPECT_STREQ(track->GetTargetObject()->GetName(), "Greeting");

    scene.AddToSelection(text, true, false, false);
    objects.SelectionChanged(true);
    hooks.DeselectAll(scene);
    EXPECT_EQ(scene.SelectionCount(), 0);
    EXPECT_EQ(objects.CurrentObject(), nullptr);

    // Another scene, or no current application: the scene-only answers.
    std::unique_ptr<SceneX> other = NewDefaultScene("other", false);
    GrowArray<SceneMember*> none;
    hooks.CollectTracks(*other, none);
    EXPECT_EQ(none.Count(), 0);
    SetCurrentApp(nullptr);
    EXPECT_FALSE(hooks.HasTrackManager());
}
