// The object panel in the Set-Up Window opened through the host's dialog command: the view
// it shows for the primary selection, the bevel pane's edits reaching the extruded mesh,
// renaming, the scale lock, the bevel menus' delete entries and undo of bevel edits.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectPanel.h"
#include "ui/panels/DravObjectStylePanel.h"
#include "ui/panels/internal/SwatchBin.h"
#include "ui/controls/DravSwatchControl.h"
#include "managers/swatches/DravObjectStyle.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileI.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "effects/FlagCluster.h"
#include "effects/FlagUnit.h"
#include "mesh/PackedObjDB.h"
#include "objects/ObjectP.h"
#include "scene/BoundingBox.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// The cast gives null both when panel 4 is missing and when it is of another class, so scripts
// check the result before they use it. The panel is reached through the running application's
// frame manager, so this is called from inside a script, while the window is up.
DravObjectPanel* ObjectPanel() { return dynamic_cast<DravObjectPanel*>(GetApp()->GetFrameManager()->GetPanel(4)); }

// The letter object of that character ("TextBlock.1 T").
ObjectX* Letter(const char* character) {
    SceneX& scene = Scene();
    // The leading space makes this match a whole last word. For "T" the suffix is " T", and in the
    // 13 characters of "TextBlock.1 T" the comparison starts at index 11. The size test comes
    // first so that the subtraction can't wrap around on a name shorter than the suffix.
    const std::string suffix = std::string(" ") + character;
    for (int32_t i = 0; i < scene.ObjectCount(); ++i)
        if (auto* letter = dynamic_cast<ObjectX*>(scene.GetObject(i))) {
            const std::string name = letter->GetName();
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                return letter;
        }
    // The first match in scene order wins. Null means that no extruded object has such a name.
    return nullptr;
}

// Replaces the whole selection and announces it once, after the last member is in, so that
// listeners don't see a half-built selection. An empty list is valid and leaves nothing selected.
// The panel's fields are brought up to date by the Refresh(0) that the tests call next.
void SelectOnly(std::initializer_list<SceneMember*> members) {
    SceneX& scene = Scene();
    scene.ClearSelection(true);
    for (SceneMember* member : members) scene.AddToSelection(member, true, false, false);
    GetApp()->GetObjectManager()->SelectionChanged(true);
}

// Edit > Undo through its menu command, Redo through its key.
void Undo(DravFrameWindow& frame) { frame.PostNotify(2000, 2001, qvEvent::kOther); }

// Hands a made-up Ctrl+Y key press straight to the frame's handler, so no real keyboard focus is
// needed.
void Redo(DravFrameWindow& frame) {
    qvEvent redo;
    redo.kind = qvEvent::kKeyDown;
    redo.control = true;
    redo.keyCode = 'y';
    frame.OnKeyDown(redo);
}

// What the bevel test compares between edits. Zero faces stands for "no mesh", so a comparison
// means something only once one shape is known to have faces.
struct MeshShape {
    int32_t faces = 0;
    double depth = 0;
};

// Measures the preview mesh as it is at the time of the call, so it has to be called again after
// each edit. Without a mesh it returns zeros and doesn't ask for bounds. The depth is the extent
// along the object's own z axis.
MeshShape ShapeOf(ObjectX& letter) {
    MeshShape shape;
    PackedObjDB* mesh = letter.MeshForMode(DAGNode::kModePreview);
    if (mesh == nullptr) return shape;
    shape.faces = mesh->FaceCount();
    BoundingBox box;
    letter.GetLocalBounds(box, DAGNode::kModePreview);
    shape.depth = box.maxZ - box.minZ;
    return shape;
}

// The pattern the other tests follow, too: the script is queued first, runs while DoDialog has the
// window open, and copies what it sees into locals of the test body. Those are compared after
// DoDialog returns, when the panel may no longer be asked. A failed ASSERT inside a script leaves
// only the lambda, not the test.
TEST_F(SetupWindowSession, ObjectPanelShowsTheKindOfThePrimarySelection) {
    struct Seen {
        std::string title;
        DravObjectPanel::PaneList list = DravObjectPanel::kNoList;
        bool nameEnabled = false;
        std::string name;
    };
    Seen letter;
    Seen nothing;
    Seen primitive;
    std::string angleText;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectPanel* panel = ObjectPanel();
        ASSERT_NE(panel, nullptr) << "the frame manager builds panel 4";
        // Refreshes before it reads, so each snapshot belongs to the selection made just before it
        // and not to the previous one.
        auto look = [&](Seen& seen) {
            panel->Refresh(0);
            seen.title = panel->KindTitle();
            seen.list = panel->CurrentPaneList();
            seen.nameEnabled = !panel->NameField()->IsDisabled();
            seen.name = panel->NameField()->GetText();
        };
        SelectOnly({Letter("T")});
        look(letter);
        SelectOnly({});
        look(nothing);
        Object* made = nullptr;
        GetApp()->GetObjectManager()->CreatePrimitive(&Scene(), true, 4, false, false, nullptr, nullptr, &made,
                                                      "Box");
        ASSERT_NE(made, nullptr);
        SelectOnly({made});
        look(primitive);
        angleText = dynamic_cast<qvEditField*>(panel->FindControl(19))->GetText();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(letter.title, "3D Text");
    EXPECT_EQ(letter.list, DravObjectPanel::kTextList);
    EXPECT_TRUE(letter.nameEnabled);
    EXPECT_EQ(letter.name, "TextBlock.1 T");
    EXPECT_EQ(nothing.title, "");
    EXPECT_EQ(nothing.list, DravObjectPanel::kNoList) << "no pane shows without a selection";
    EXPECT_FALSE(nothing.nameEnabled);
    EXPECT_EQ(nothing.name, "");
    EXPECT_EQ(primitive.title, "3D Primitive");
    EXPECT_EQ(primitive.list, DravObjectPanel::kPrimitiveList);
    EXPECT_EQ(angleText, "AUTO") << "a primitive without its own hard shading angle";
}

// Three shapes of the same letter are taken in turn: untouched, with another bevel, and with that
// bevel and a larger depth. The bevel is judged by the face count and the depth by the z extent,
// because a deeper extrusion need not change the number of faces.
TEST_F(SetupWindowSession, TheBevelPaneReshapesTheExtrudedLetter) {
    MeshShape before;
    MeshShape bevelled;
    MeshShape deeper;
    std::string perimeter;
    std::string hole;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectPanel* panel = ObjectPanel();
        ASSERT_NE(panel, nullptr);
        ObjectX* letter = Letter("T");
        ASSERT_NE(letter, nullptr);
        SelectOnly({letter});
        panel->Refresh(0);
        before = ShapeOf(*letter);
        // "Bevels" > "Round Edges, Large": the fifteenth built-in entry.
        auto* menu = dynamic_cast<qvMenu*>(panel->FindControl(46));
        ASSERT_NE(menu, nullptr);
        panel->PostNotify(46, 1014, qvEvent::kOther);
        bevelled = ShapeOf(*letter);
        perimeter = letter->Style()->PerimName();
        hole = letter->Style()->HoleName();
        auto* depth = dynamic_cast<qvSlider*>(panel->FindControl(54));
        ASSERT_NE(depth, nullptr);
        // The begin notification goes out while the style still holds its old depth. Only then is
        // the slider moved, and the notification with 0 applies the new value. Swapping the steps
        // would announce the start of an edit whose value had already changed.
        panel->PostNotify(54, DravObjectPanel::kEditBegins, qvEvent::kOther);
        depth->SetValue(letter->Style()->depth * 3);
        panel->PostNotify(54, 0, qvEvent::kOther);
        deeper = ShapeOf(*letter);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // ShapeOf reports 0 faces when there is no mesh, and the "another mesh" check below would then
    // pass for a letter that merely gained its first one.
    ASSERT_GT(before.faces, 0);
    EXPECT_EQ(perimeter, "Round Edges, Large");
    EXPECT_EQ(hole, "Round Edges, Large") << "the hole bevel follows while Use Same Profile is on";
    EXPECT_NE(bevelled.faces, before.faces) << "another bevel gives another mesh";
    // The style's depth was tripled, but the mesh need only be more than half as deep again: an
    // extent of 10 has to pass 15, not reach 30. The check thus doesn't depend on how much of the
    // extent the bevels make up.
    EXPECT_GT(deeper.depth, bevelled.depth * 1.5);
}

// Use Same Profile records the styles with their bevels kept by name: Undo gives the hole
// its own bevel back (not the perimeter's it took), Redo the perimeter's again.
TEST_F(SetupWindowSession, UndoOfUseSameProfileGivesTheHoleItsOwnBevelBack) {
    struct Seen {
        std::string perim, hole;
        bool tracking = false;
    };
    // Four snapshots in a fixed order: [0] the hole with its own bevel, [1] after Use Same Profile
    // is checked, [2] after undo, [3] after redo. The checks below go by these indexes, so a
    // look() added in between shifts them.
    std::vector<Seen> seen;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectPanel* panel = ObjectPanel();
        ASSERT_NE(panel, nullptr);
        SelectOnly({Letter("T")});
        panel->Refresh(0);
        const auto look = [&] {
            // Letter and style are looked up again for each snapshot, so no pointer has to stay
            // valid across an undo or redo that might put another style in place.
            const ObjectXStyle& style = *Letter("T")->Style();
            seen.push_back({style.PerimName(), style.HoleName(), style.trackProfile != 0});
        };
        auto* same = dynamic_cast<qvCheckbox*>(panel->FindControl(49));
        ASSERT_NE(same, nullptr);
        // The box has to be off before the hole gets a bevel of its own, since the hole follows
        // the perimeter while it is on. The box's state is set by hand and the notification
        // carries the matching value: 0 for off here, 1 for on below.
        same->Uncheck();
        panel->PostNotify(49, 0, qvEvent::kOther);
        panel->PostNotify(50, 1014, qvEvent::kOther);  // the hole: "Round Edges, Large"
        look();
        same->Check();
        panel->PostNotify(49, 1, qvEvent::kOther);
        look();
        Undo(frame);
        look();
        Redo(frame);
        look();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(seen.size(), 4u);
    const std::string perim = seen[0].perim;
    // The test can only tell the two bevels apart if the perimeter starts with something other
    // than the one given to the hole. Otherwise undo and redo would leave the same names behind.
    ASSERT_NE(perim, "Round Edges, Large");
    ASSERT_EQ(seen[0].hole, "Round Edges, Large");
    EXPECT_FALSE(seen[0].tracking);
    EXPECT_EQ(seen[1].hole, perim);
    EXPECT_TRUE(seen[1].tracking);
    EXPECT_EQ(seen[2].hole, "Round Edges, Large") << "undo";
    EXPECT_EQ(seen[2].perim, perim);
    EXPECT_FALSE(seen[2].tracking);
    EXPECT_EQ(seen[3].hole, perim) << "redo";
    EXPECT_TRUE(seen[3].tracking);
}

// A bevel chosen from either menu is one undo step of its own: undo gives the old bevel back
// (and leaves the earlier "Use Same Profile" step alone), redo the chosen one.
TEST_F(SetupWindowSession, UndoAndRedoOfABevelChoiceFromEitherMenu) {
    struct Case {
        const char* what;
        int32_t menu;
    };
    const Case cases[] = {{"perimeter", 46}, {"hole", 50}};
    struct Seen {
        std::string bevel, shown;  // the style's bevel and the menu's label
        bool tracking = false;
    };
    // One list of snapshots per case, each in the order before, chosen, undone, redone.
    std::vector<std::vector<Seen>> seen(std::size(cases));
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectPanel* panel = ObjectPanel();
        ASSERT_NE(panel, nullptr);
        SelectOnly({Letter("T")});
        panel->Refresh(0);
        auto* same = dynamic_cast<qvCheckbox*>(panel->FindControl(49));
        ASSERT_NE(same, nullptr);
        for (size_t i = 0; i < std::size(cases); ++i) {
            auto* menu = dynamic_cast<qvMenu*>(panel->FindControl(cases[i].menu));
            ASSERT_NE(menu, nullptr);
            // Reads the style's bevel and the menu's label at the same moment, so that each step
            // can be checked for the two drifting apart, after undo and redo as well.
            const auto look = [&] {
                const ObjectXStyle& style = *Letter("T")->Style();
                seen[i].push_back({cases[i].menu == 46 ? style.PerimName() : style.HoleName(), menu->LabelText(),
                                   style.trackProfile != 0});
            };
            // The hole menu is tried with Use Same Profile off. Unchecking it is an undo step of
            // its own, made just before the bevel choice, which gives the undo check below
            // something to go too far into.
            if (cases[i].menu == 50) {
                same->Uncheck();
                panel->PostNotify(49, 0, qvEvent::kOther);
            }
            look();
            // Posting the notification alone wouldn't stand for a user's pick, where the menu
            // already shows the new entry when it reports it. The label is compared too, so both
            // steps are made.
            menu->SelectValue(1014);  // "Round Edges, Large"
            panel->PostNotify(cases[i].menu, 1014, qvEvent::kOther);
            look();
            Undo(frame);
            look();
            Redo(frame);
            look();
            // The next case starts from the other bevel, so that its choice is a change.
            Undo(frame);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        ASSERT_EQ(seen[i].size(), 4u);
        const std::string before = seen[i][0].bevel;
        // Undo is proved by the return of this name, so it has to differ from the bevel that gets
        // chosen.
        ASSERT_NE(before, "Round Edges, Large");
        EXPECT_EQ(seen[i][1].bevel, "Round Edges, Large");
        EXPECT_EQ(seen[i][2].bevel, before) << "undo";
        // The hole case is the telling one: the box was unchecked right before the choice, so
        // tracking is false in [0]. An undo that took both steps back would bring tracking back to
        // true.
        EXPECT_EQ(seen[i][2].tracking, seen[i][0].tracking) << "undo took one step only";
        EXPECT_EQ(seen[i][3].bevel, "Round Edges, Large") << "redo";
        for (const Seen& step : seen[i]) EXPECT_EQ(step.shown, step.bevel) << "the menu shows the style's bevel";
    }
}

// The letter is renamed twice through the name field: first to a free name of 100 characters,
// which has to arrive whole, then to the name of the letter "o", which has to be refused with a
// message. After the refusal the object keeps the long name and not its original one.
TEST_F(SetupWindowSession, RenamingHandsTheWholeNameOverAndRefusesAUsedOne) {
    const std::string longName(100, 'L');
    std::string afterLong;
    std::string afterUsed;
    std::string message;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectPanel* panel = ObjectPanel();
        ASSERT_NE(panel, nullptr);
        ObjectX* letter = Letter("T");
        ObjectX* other = Letter("o");
        ASSERT_NE(letter, nullptr);
        ASSERT_NE(other, nullptr);
        SelectOnly({letter});
        panel->Refresh(0);
        panel->NameField()->SetText(longName.c_str());
        panel->PostNotify(DravObjectPanel::kNameId, 0, qvEvent::kOther);
        afterLong = letter->GetName();
        auto& messages = DefaultHeadlessUIServices().Messages();
        // The message list may already hold entries from earlier on, so only one added after this
        // count is read. If none is added, the text stays empty and the check below fails.
        const size_t shown = messages.size();
        panel->NameField()->SetText(other->GetName());
        panel->PostNotify(DravObjectPanel::kNameId, 0, qvEvent::kOther);
        afterUsed = letter->GetName();
        if (messages.size() > shown) message = messages.back().text;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(afterLong, longName) << "not cut to 63 characters";
    EXPECT_EQ(afterUsed, longName);
    EXPECT_EQ(message, "That name already exists. Please choose another.");
}

// Both objects get the same x scale typed in while the lock is on. A goes from (1, 0.5, 0.25) to
// (2, 1, 0.5), a factor of 2. B starts at x = 2, so its factor is 1 and it stays (2, 2, 1). Were
// A's factor used for both, B would end at x = 4.
TEST_F(SetupWindowSession, TheScaleLockKeepsEachObjectsProportions) {
    Point3 first;
    Point3 second;
    bool warned = false;
    Point3 scaleAfterWarning;
    Point3 scaleAfterReset;
    bool keptObjects = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectPanel* panel = ObjectPanel();
        ASSERT_NE(panel, nullptr);
        // No object is handed back here, so the two are found again by their names. Those have to
        // be unique in the scene.
        GetApp()->GetObjectManager()->CreatePrimitive(&Scene(), true, 4, true, false, nullptr, nullptr, nullptr, "A");
        GetApp()->GetObjectManager()->CreatePrimitive(&Scene(), true, 4, true, false, nullptr, nullptr, nullptr, "B");
        auto* a = dynamic_cast<Object*>(Scene().FindMember("A"));
        auto* b = dynamic_cast<Object*>(Scene().FindMember("B"));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // The start scales are set after the selection is announced: the timeline's refresh
        // that follows poses the objects as their tracks hold them.
        SelectOnly({a, b});
        a->GetLocalTransform().SetScale(Point3{1.0, 0.5, 0.25});
        b->GetLocalTransform().SetScale(Point3{2.0, 2.0, 1.0});
        panel->Refresh(0);
        // The lock is asked of the class, not of this panel, and the expected y and z values hold
        // only while it is on.
        ASSERT_TRUE(DravObjectPanel::ScaleLocked());
        auto* x = dynamic_cast<qvCapEd*>(panel->FindControl(33));
        ASSERT_NE(x, nullptr);
        // The field works in percent: 200 stands for a scale of 2.0.
        x->GetField()->SetText("200");
        // An edit field's commit: a quick apply, then the full one.
        panel->PostNotify(33, 1, qvEvent::kOther);
        // The full apply comes on top of the quick one and must not multiply the scale again: A's
        // x has to end at 2, not 4.
        panel->PostNotify(33, 0, qvEvent::kOther);
        first = a->GetLocalTransform().GetScale();
        second = b->GetLocalTransform().GetScale();

        // Reset Transforms warns about tweaks the first time only.
        auto& ui = DefaultHeadlessUIServices();
        const size_t messages = ui.Messages().size();
        panel->PostNotify(8, 0, qvEvent::kOther);
        warned = ui.Messages().size() == messages + 1;
        // B still has x = 2 from the edit above, so this shows that the first press only warned.
        // The second press has to bring it to 1 on all axes.
        scaleAfterWarning = b->GetLocalTransform().GetScale();
        panel->PostNotify(8, 0, qvEvent::kOther);
        scaleAfterReset = b->GetLocalTransform().GetScale();
        // "Clear Scene" answered "No" changes nothing.
        const int32_t count = Scene().ObjectCount();
        // The answer has to be waiting before the command is posted, because the question is asked
        // while the command runs.
        ui.QueueAlertAnswer(2);
        panel->PostNotify(7, 0, qvEvent::kOther);
        keptObjects = Scene().ObjectCount() == count;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(warned);
    EXPECT_DOUBLE_EQ(scaleAfterWarning.x, 2.0) << "the warning carries nothing out";
    EXPECT_DOUBLE_EQ(scaleAfterReset.x, 1.0);
    EXPECT_DOUBLE_EQ(scaleAfterReset.y, 1.0);
    EXPECT_DOUBLE_EQ(scaleAfterReset.z, 1.0);
    EXPECT_TRUE(keptObjects);
    // Exact: ratios of binary fractions.
    EXPECT_DOUBLE_EQ(first.x, 2.0);
    EXPECT_DOUBLE_EQ(first.y, 1.0);
    EXPECT_DOUBLE_EQ(first.z, 0.5);
    EXPECT_DOUBLE_EQ(second.x, 2.0) << "the second object scales from its own start";
    EXPECT_DOUBLE_EQ(second.y, 2.0);
    EXPECT_DOUBLE_EQ(second.z, 1.0);
}

TEST_F(SetupWindowSession, DeletingAUserDrawnBevelFromTheMenuHappensOnce) {
    // Starts at -1, so that a script that stops early can't pass for one that left no bevels.
    int32_t bevelsAfter = -1;
    int32_t asked = 0;
    std::string perimeterAfter;
    std::string perimeterBefore;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectPanel* panel = ObjectPanel();
        ASSERT_NE(panel, nullptr);
        SceneX* bevels = GetApp()->GetPrefs()->UserDrawnBevels();
        ASSERT_NE(bevels, nullptr);
        new ProfileI(*bevels, "Scribble");  // the bevel scene owns it
        ObjectX* letter = Letter("T");
        SelectOnly({letter});
        panel->Refresh(0);
        // The menus are filled again after the new profile is in the bevel scene, so that they
        // offer its delete entry. The letter itself never uses "Scribble", which is why its
        // perimeter bevel has to stay as it was.
        panel->FillBevelMenus(true, false);
        perimeterBefore = letter->Style()->PerimName();
        auto* menu = dynamic_cast<qvMenu*>(panel->FindControl(46));
        ASSERT_NE(menu, nullptr);
        // The menu shows the chosen delete entry as its choice when it reports it.
        menu->SelectValue(20001);
        auto& ui = DefaultHeadlessUIServices();
        // Counting from here catches a delete entry that reports itself again: a second question
        // would make the difference 2, though only one answer is queued.
        const size_t before = ui.Alerts().size();
        ui.QueueAlertAnswer(1);
        panel->PostNotify(46, 20001, qvEvent::kOther);
        asked = static_cast<int32_t>(ui.Alerts().size() - before);
        bevelsAfter = bevels->ProfileCount();
        perimeterAfter = letter->Style()->PerimName();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(bevelsAfter, 0);
    EXPECT_EQ(asked, 1) << "one question, no loop";
    EXPECT_EQ(perimeterAfter, perimeterBefore);
}

// Primitive type changes keep a similar size, the hard shading field's words, and the flag
// panes' quick size, cloth preset, pre-roll and self-collision.
TEST_F(SetupWindowSession, PrimitiveShadingAndFlagEdits) {
    // The three primitive values in order. Their meaning depends on the type, so for the sphere
    // only the first, its radius, is checked.
    struct Sizes {
        double s1, s2, s3;
    };
    std::vector<Sizes> sizes;
    std::vector<double> angles;
    std::vector<std::string> angleTexts;
    std::string flagTitle;
    double radius = 0, width = 0, height = 0, pivotY = 0;
    Point3 nudge;
    int32_t conform = 0, preRollFrames = 0;
    double shear = 0;
    std::vector<int32_t> collisions;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectPanel* panel = ObjectPanel();
        ASSERT_NE(panel, nullptr);
        DravObjectManager& objects = *GetApp()->GetObjectManager();
        Object* made = nullptr;
        objects.CreatePrimitive(&Scene(), true, 4, false, false, nullptr, nullptr, &made, "Box");
        auto* box = dynamic_cast<ObjectP*>(made);
        ASSERT_NE(box, nullptr);
        box->SetPrimVal1(100);
        box->SetPrimVal2(50);
        box->SetPrimVal3(20);
        SelectOnly({box});
        panel->Refresh(0);
        // Each type starts from the sizes the one before left behind. The box of 100 x 50 x 20
        // becomes a sphere of radius 50, the sphere a cube of 100 on each side, and the cube a
        // slab of 100 x 5 x 100. Changing the order changes the expected numbers.
        for (int32_t type : {1, 4, 5}) {  // sphere, cube, slab
            panel->PostNotify(301, type, qvEvent::kOther);
            sizes.push_back({box->PrimVal1(), box->PrimVal2(), box->PrimVal3()});
        }
        auto* angle = dynamic_cast<qvEditField*>(panel->FindControl(19));
        ASSERT_NE(angle, nullptr);
        // "40.7" is stored as 40 while the field keeps the typed text. "AUTO", "0" and "-5" are
        // all stored as -1, the value for no angle of its own, and "-5" is also replaced by "AUTO"
        // in the field.
        for (const char* typed : {"40.7", "AUTO", "0", "-5"}) {
            angle->SetText(typed);
            panel->PostNotify(19, 0, qvEvent::kOther);
            angles.push_back(box->HardShadingAngle());
            angleTexts.push_back(angle->GetText());
        }

        ASSERT_EQ(objects.CreateFlagObject(&Scene(), true, false, 10, nullptr), 0);
        FlagCluster* flag = nullptr;
        // The creation call was given no place to return the object, so the scene is searched. The
        // loop ends at the first flag, which is enough as this test makes just one.
        for (int32_t i = 0; i < Scene().ObjectCount() && flag == nullptr; ++i)
            flag = dynamic_cast<FlagCluster*>(Scene().GetObject(i));
        ASSERT_NE(flag, nullptr);
        FlagUnit& unit = flag->Unit();
        unit.flagpoleLength = 100;
        unit.lockEdge = FlagUnit::kLockLeft;
        unit.width = 64;
        unit.height = 48;
        // A coarse cloth without pre-roll keeps the simulation behind each edit short.
        unit.nu = 3;
        unit.nv = 3;
        unit.preRollTime = 0;
        unit.preRollFrames = 0;
        SelectOnly({flag});
        panel->Refresh(0);
        flagTitle = panel->KindTitle();
        panel->PostNotify(606, 2, qvEvent::kOther);  // Quick Size "Medium"
        // Read before the cloth preset is applied to the same unit. At a height of 35 the starting
        // proportions of 64 by 48 give 46.67, and the expected width is its whole part, 46. The
        // pivot's 50 is half the pole length of 100.
        radius = unit.flagpoleRadius;
        width = unit.width;
        height = unit.height;
        nudge = unit.flagNudge;
        pivotY = flag->GetLocalTransform().GetOrigin().y;
        panel->PostNotify(621, 4, qvEvent::kOther);  // "Rubbery Flag"
        conform = unit.accuracySteps;
        shear = unit.shear;
        auto* preRoll = dynamic_cast<qvSlider*>(panel->FindControl(628));
        ASSERT_NE(preRoll, nullptr);
        // 2.5 on the slider has to come out as 75 frames, which is 30 frames for each unit.
        preRoll->SetValue(2.5);
        panel->PostNotify(628, 0, qvEvent::kOther);
        preRollFrames = unit.preRollFrames;
        auto* collision = dynamic_cast<qvCheckbox*>(panel->FindControl(632));
        ASSERT_NE(collision, nullptr);
        collision->Uncheck();
        panel->PostNotify(632, 0, qvEvent::kOther);
        // Off is stored as 1 and on as 2. Neither is zero, so code that takes this field for a
        // plain yes or no would read both as on.
        collisions.push_back(unit.selfCollision);
        collision->Check();
        panel->PostNotify(632, 1, qvEvent::kOther);
        collisions.push_back(unit.selfCollision);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_DOUBLE_EQ(sizes[0].s1, 50) << "a cube 100 x 50 x 20 becomes a sphere of radius 50";
    EXPECT_DOUBLE_EQ(sizes[1].s1, 100);
    EXPECT_DOUBLE_EQ(sizes[1].s2, 100);
    EXPECT_DOUBLE_EQ(sizes[1].s3, 100);
    EXPECT_DOUBLE_EQ(sizes[2].s1, 100);
    EXPECT_DOUBLE_EQ(sizes[2].s2, 5);
    EXPECT_DOUBLE_EQ(sizes[2].s3, 100);
    EXPECT_EQ(angles, (std::vector<double>{40, -1, -1, -1}));
    EXPECT_EQ(angleTexts[0], "40.7");
    EXPECT_EQ(angleTexts[1], "AUTO");
    EXPECT_EQ(angleTexts[3], "AUTO");
    EXPECT_EQ(flagTitle, "Marvane");
    EXPECT_DOUBLE_EQ(radius, 1);
    EXPECT_DOUBLE_EQ(height, 35);
    EXPECT_DOUBLE_EQ(width, 46);
    EXPECT_DOUBLE_EQ(nudge.x, 0);
    EXPECT_DOUBLE_EQ(nudge.y, 30);
    EXPECT_DOUBLE_EQ(nudge.z, 0);
    EXPECT_DOUBLE_EQ(pivotY, 50);
    EXPECT_EQ(conform, 2);
    EXPECT_DOUBLE_EQ(shear, 50);
    EXPECT_EQ(preRollFrames, 75);
    EXPECT_EQ(collisions, (std::vector<int32_t>{1, 2}));
}

TEST_F(SetupWindowSession, ScreenshotOfTheObjectPanel) {
    bool saved = false;
    const std::string path = (std::filesystem::temp_directory_path() / "tolbrane-object-panel.png").string();
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(4);
        DravObjectPanel* panel = ObjectPanel();
        ASSERT_NE(panel, nullptr);
        SelectOnly({Letter("T")});
        panel->Refresh(0);
        // Taken while panel 4 is in front and the window still open, so before the layout is put
        // back and the closing notification goes out.
        saved = SaveWindowScreenshot(frame.GetNativeHandle(), path);
        frames.ShowPanel(15);  // the layout lasts for the process: the object list in front again
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(saved) << path;
}

/// The documents folder, where the swatch libraries are kept, in a folder of the test's own
/// while it lives: a swatch a test saves reaches no later session of the program.
class OwnDocumentsFolder {
public:
    OwnDocumentsFolder() {
        // The text is copied into a string at once, because the pointer from getenv may not
        // outlive the setenv that follows. A variable that was not set leaves the optional empty.
        if (const char* now = std::getenv("XDG_DOCUMENTS_DIR")) before = now;
        setenv("XDG_DOCUMENTS_DIR", folder.File("Documents").c_str(), 1);
    }
    ~OwnDocumentsFolder() {
        // An unset variable is removed again, not set to an empty text, so the process gets back
        // exactly what it had. This body runs before the members are destroyed, so the variable no
        // longer points into the folder when that goes.
        if (before.has_value()) setenv("XDG_DOCUMENTS_DIR", before->c_str(), 1);
        else unsetenv("XDG_DOCUMENTS_DIR");
    }
    // A copy would restore the variable a second time, and perhaps while the first was still in
    // use.
    OwnDocumentsFolder(const OwnDocumentsFolder&) = delete;
    OwnDocumentsFolder& operator=(const OwnDocumentsFolder&) = delete;

private:
    tolbtest::TempDir folder;
    std::optional<std::string> before;
};

// A swatch saved from a letter's style follows that style: a Depth edit in Object Controls
// renders its thumbnail again; a swatch of another style is left alone.
TEST_F(PrivateSettingsSession, ADepthEditRendersTheSwatchOfTheEditedStyleAgain) {
    // Comes first in the test so that the whole window session runs inside its lifetime. The
    // variable belongs to the process, not to the session.
    const OwnDocumentsFolder documents;
    // Each flag starts with the value that fails, so a script that stops early can't pass.
    bool rendered = false, otherRendered = true;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(4);
        frames.ShowPanel(5);
        auto* styles = dynamic_cast<DravObjectStylePanel*>(frames.GetPanel(5));
        DravObjectPanel* panel = ObjectPanel();
        ASSERT_NE(styles, nullptr);
        ASSERT_NE(panel, nullptr);
        ObjectX* letter = Letter("T");
        ASSERT_NE(letter, nullptr);
        SelectOnly({letter});
        GetApp()->GetObjectManager()->SelectionChanged(false);
        // Saving asks for the swatch's name while the command runs, so the answer is queued ahead
        // of it.
        DefaultHeadlessUIServices().QueueTextAnswer("Mine");
        styles->HandleBinCommand(DravObjectStylePanel::kSaveStyle, false, false, false);
        DravObjectStyle* mine = nullptr;
        DravObjectStyle* other = nullptr;
        for (int32_t i = 0; i < styles->Bin().SwatchCount(); ++i) {
            auto* style = dynamic_cast<DravObjectStyle*>(styles->Bin().Swatch(i)->HeldStyle());
            if (style == nullptr) continue;
            // Identity decides, not equal contents: the saved swatch has to hold the very style
            // object the letter uses. The first swatch with any other style serves as the one that
            // must stay untouched.
            if (style->GetStyledObject() == letter->Style())
                mine = style;
            else if (other == nullptr)
                other = style;
        }
        ASSERT_NE(mine, nullptr) << "the saved swatch holds the letter's style";
        // Both thumbnails are emptied after saving, so one that exists at the end can only have
        // been rendered since then.
        mine->SetThumbnail(nullptr);
        if (other != nullptr) other->SetThumbnail(nullptr);
        frames.ShowPanel(4);  // Object Controls' tab in front
        // The tab change has to be worked through before the mouse is used, as the drag goes to
        // screen points and needs the slider to be there.
        setupinput::PumpAll();
        panel->Refresh(0);
        auto* depth = dynamic_cast<qvSlider*>(panel->FindControl(54));
        ASSERT_NE(depth, nullptr);
        // The Depth slider dragged with the mouse from its middle to near its right end.
        const double depthBefore = letter->Style()->depth;
        qvRect track;
        depth->GetLocalBounds(track);
        // The points are worked out from the slider's own bounds: a track 200 wide is dragged from
        // 100 to 196, at half its height. Going through the mouse covers the whole path of a real
        // edit, not just a posted notification.
        setupinput::DragBetween(setupinput::ScreenPoint(*depth, track.GetWidth() / 2, track.GetHeight() / 2),
                                setupinput::ScreenPoint(*depth, track.GetWidth() - 4, track.GetHeight() / 2));
        EXPECT_NE(letter->Style()->depth, depthBefore) << "the drag changed the depth";
        rendered = mine->Thumbnail() != nullptr;
        // Without a second style in the bin this is false as well.
        otherRendered = other != nullptr && other->Thumbnail() != nullptr;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(rendered);
    EXPECT_FALSE(otherRendered);
}

}  // namespace
