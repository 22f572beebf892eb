// View sets: the Object List panel's named snapshots of display states, kept by name
// reference (renames follow, deleted members write "") and in a flat form of plain names.

#include "managers/DravViewSet.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "objects/ObjectP.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// An application made current with a working scene holding "Box" and "Ball".
struct ViewSetWorld {
    // The application is made current before the scene is set and the members are created, so name
    // references are made and resolved with it in place.
    ViewSetWorld() : app(std::make_unique<TolbraneApp>()) {
        app->Initialise(true);
        SetCurrentApp(app.get());
        app->GetSceneManager()->SetScene(NewDefaultScene("views", false));
        scene = app->GetSceneManager()->GetScene();
        box = CreateNullPrimitive(*scene, "Box", 0);
        ball = CreateNullPrimitive(*scene, "Ball", 0);
    }
    // The destructor body runs before the members are destroyed, so the current application is
    // cleared while the object still exists and no dangling pointer is left for the next test.
    ~ViewSetWorld() { SetCurrentApp(nullptr); }
    std::unique_ptr<TolbraneApp> app;
    // This pointer and the two below are not owned here; they are valid only while the
    // application's scene holds the members.
    SceneX* scene = nullptr;
    ObjectP* box = nullptr;
    ObjectP* ball = nullptr;
};

}  // namespace

TEST(ViewSets, WrittenAndReadBackKeepItemsInOrder) {
    ViewSetWorld w;
    ASSERT_NE(w.scene, nullptr);
    DravViewSet set;
    // The quotes inside the name make the writer and the reader agree on escaping, as the name
    // itself is written between quotes.
    set.SetName("Front \"A\"");
    // "Ball" goes in first although "Box" was created first, so the order checked below is that of
    // adding. The flags combine to 16 + 256 = 272, the number expected in the text.
    set.AddItem(w.ball->GetNameRef(), 16 | 256);
    set.AddItem(w.box->GetNameRef(), 128);
    const std::string text = tolbtest::WriteText(set);
    EXPECT_NE(text.find("SetItem \"Ball\" 272"), std::string::npos) << text;

    DravViewSet back;
    const tolbtest::ReadOutcome outcome = tolbtest::ReadText(back, text);
    EXPECT_EQ(outcome.failures, 0) << outcome.message;
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(back.Name().View(), "Front \"A\"");
    ASSERT_EQ(back.ItemCount(), 2);
    EXPECT_EQ(back.GetItemRef(0)->Value(), w.ball);
    EXPECT_EQ(back.GetItemState(0), 272);
    EXPECT_EQ(back.GetItemRef(1)->Value(), w.box);
    EXPECT_EQ(back.GetItemState(1), 128);
    // An index outside the list is allowed: it gives a null reference and state 0.
    EXPECT_EQ(back.GetItemRef(2), nullptr);
    EXPECT_EQ(back.GetItemState(-1), 0);
}

TEST(ViewSets, RenamesFollowAndDeletedMembersWriteNoName) {
    ViewSetWorld w;
    DravViewSet set;
    set.AddItem(w.box->GetNameRef(), 16);
    set.AddItem(w.ball->GetNameRef(), 4096);
    w.scene->RenameMember(w.box, "Crate");
    // From here on w.ball points to a deleted member and must not be used; the set keeps its item,
    // with an empty name and its state 4096.
    w.scene->DeleteMember(w.ball);
    const std::string text = tolbtest::WriteText(set);
    EXPECT_NE(text.find("SetItem \"Crate\" 16"), std::string::npos) << text;
    EXPECT_NE(text.find("SetItem \"\" 4096"), std::string::npos) << text;

    DravViewSetFlat flat;
    flat.FromSet(set);
    ASSERT_EQ(flat.memberNames.size(), 2u);
    EXPECT_EQ(flat.memberNames[0], "Crate");
    EXPECT_EQ(flat.memberNames[1], "");

    // Back from the flat form: a name not in the scene resolves once a member takes it.
    flat.memberNames[1] = "Lamp";
    // The item that once stood for "Ball" now carries the name "Lamp" but still has state 4096,
    // since only its name was changed in the flat form.
    DravViewSet again;
    again.FromFlat(flat);
    ASSERT_EQ(again.ItemCount(), 2);
    EXPECT_EQ(again.GetItemRef(0)->Value(), w.box);
    EXPECT_EQ(again.GetItemRef(1)->Value(), nullptr);
    // Creating the member is enough to resolve the reference; the set is not touched between the
    // two checks.
    ObjectP* lamp = CreateNullPrimitive(*w.scene, "Lamp", 0);
    EXPECT_EQ(again.GetItemRef(1)->Value(), lamp);
    EXPECT_EQ(again.GetItemState(1), 4096);
}

TEST(ViewSets, EndOfAnotherClassFailsTheRead) {
    ViewSetWorld w;
    for (const bool flatForm : {false, true}) {
        SCOPED_TRACE(flatForm ? "flat" : "by reference");
        DravViewSet set;
        DravViewSetFlat flat;
        // The cast gives both branches the common base type, without which the conditional
        // expression would not compile for two different classes.
        CommandEnabler& receiver = flatForm ? static_cast<CommandEnabler&>(flat) : set;
        // The name on the end line starts with "DravViewSet", so a reader that compared only this
        // prefix would wrongly accept it.
        const tolbtest::ReadOutcome outcome =
            tolbtest::ReadText(receiver, "Name \"V\"\nSetItem \"Box\" 1\nend DravViewSetOther\n");
        EXPECT_EQ(outcome.result, -1);
        EXPECT_FALSE(outcome.closed);
    }
}
