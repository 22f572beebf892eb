// Panels of the Set-Up Window that keep a member between commands: the Material Splits
// panel's bevel editor (its camera and the style it edits) and the Light Editor (its light,
// the light's swatch record and the lighting viewer's drag). After the scene changed under
// them (the edited object deleted from Object Controls or its creation undone, a light's
// change undone, a new scene) each panel is used again; the sanitizer build reads any freed
// member as a failure.
#include "SetupWindowFixture.h"

#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravLightPanel.h"
#include "ui/panels/DravProfilePanel.h"
#include "ui/views/DravProfileViewer.h"
#include "ui/views/LightDirectionTracker.h"
#include "ui/views/ProfilePointEditor.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/swatches/DravLightStyle.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/LightX.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvEvent.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Fetched anew from the app on each call, so nothing here holds on to a manager.
DravSceneManager& Manager() { return *GetApp()->GetSceneManager(); }

// Callers require 0 from this call as success.
int OpenNewScene() { return Manager().OpenProject(nullptr, false, true, false, true, true, false); }

// Calls the window's handler directly with only the position filled in: step 0 is the press, 1 the
// move and 2 the release. A drag is the three calls in that order, and another step value does
// nothing.
void MouseAt(qvWindow& window, int32_t x, int32_t y, int step) {
    qvEvent event;
    event.position = qvPoint(x, y);
    if (step == 0) window.OnMouseDown(event);
    if (step == 1) window.OnMouseMove(event);
    if (step == 2) window.OnMouseUp(event);
}

// One way to pull the scene out from under an open panel. The name labels the case in failure
// traces.
struct SceneChange {
    const char* name;
    // Run while the panel still holds its members. An ASSERT inside it returns from this function
    // only, so the test body carries on after it.
    std::function<void()> apply;
};

// The window lives inside DoDialog, so the script does the work there and only records flags, and
// the expectations run once the window has closed. All three cases share one window, which lets a
// member left from one case meet the next.
TEST_F(SetupWindowSession, TheBevelEditorLetsGoOfAStyleThatWent) {
    // The delete case needs the new lathe to be selected, and the undo case needs its creation to
    // be the step that one Undo takes back.
    const SceneChange kChanges[] = {
        {"deleted from Object Controls",
         [] { GetApp()->GetObjectManager()->DeleteSelectedObjects(false, true, true); }},
        {"its creation undone", [] { Manager().Undo(); }},
        {"a new scene", [] { ASSERT_EQ(OpenNewScene(), 0); }},
    };
    struct Result {
        std::string name;
        bool shown = false, gone = false, styleLive = false, cameraLive = false;
    };
    // Captured by reference in the script, so it is declared outside and is still alive when
    // DoDialog runs it.
    std::vector<Result> results;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        auto* panel = dynamic_cast<DravProfilePanel*>(frames.GetPanel(12));
        ASSERT_NE(panel, nullptr);
        qvEvent size;
        // The panel gets a fixed size and is told of it directly, so the fixed mouse points below
        // meet the same panel in each case.
        panel->SetFrame(qvRect(0, 0, 300, 241));
        panel->OnSize(size);
        for (const SceneChange& change : kChanges) {
            SCOPED_TRACE(change.name);
            Result result;
            result.name = change.name;
            // The case before took its object away, so the panel starts again from the scene as it
            // now stands.
            panel->RebuildFromScene(0);
            // A lathe of its own, made and selected as the Object menu makes it: the
            // editor shows its style.
            ObjectX* made = GetApp()->GetObjectManager()->CreateVectorObjectFromDrawing(true, true);
            ASSERT_NE(made, nullptr);
            // Copied before the change, because the object may be freed by it. From then on the
            // lathe is only looked up by name, never through its pointer.
            const std::string name = made->GetName();
            GetApp()->GetObjectManager()->SelectionChanged(true);
            ProfilePointEditor* editor = panel->Toolbar()->Editor();
            ASSERT_NE(editor, nullptr);
            // The null check matters: an editor without a style and a lathe without one would
            // otherwise compare equal and pass.
            result.shown = editor->GetStyle() != nullptr && editor->GetStyle() == made->Style();
            change.apply();
            result.gone = Scene().FindMember(name.c_str()) == nullptr;

            // The panel used again: drawn, a press and a drag in each mode, a fit.
            DravProfileViewer& viewer = *panel->Viewer();
            qvEvent paint;
            viewer.Draw(paint);
            // In each mode the press at (150, 100) is dragged 10 right and 10 down, then released
            // where the move ended.
            for (int32_t mode : {DravProfileToolbar::kModeSplit, DravProfileToolbar::kModeMaterial}) {
                panel->Toolbar()->SetMode(mode);
                MouseAt(viewer, 150, 100, 0);
                MouseAt(viewer, 160, 110, 1);
                MouseAt(viewer, 160, 110, 2);
            }
            panel->Toolbar()->SetMode(DravProfileToolbar::kModeSplit);
            // Asked of the toolbar again, since the scene change and the mode switches came after
            // the first lookup.
            editor = panel->Toolbar()->Editor();
            ASSERT_NE(editor, nullptr);
            editor->FitCamera();
            viewer.Draw(paint);
            const ObjectXStyle* style = editor->GetStyle();
            // Holding no style is a pass. A style that is held must belong to the working scene,
            // and asking for its scene also touches it, which exposes a freed one.
            result.styleLive = style == nullptr || style->GetScene() == &Scene();
            const Camera* camera = editor->GetCamera();
            // Stricter than the style: a missing camera fails, as the editor needs one to draw
            // through.
            result.cameraLive = camera != nullptr && camera->GetScene() == &Scene();
            results.push_back(result);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // A failed ASSERT leaves the script before its case is pushed, so a short count shows that a
    // case did not finish.
    ASSERT_EQ(results.size(), std::size(kChanges));
    for (const Result& r : results) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(r.shown) << "the editor showed the new lathe's style";
        EXPECT_TRUE(r.gone) << "the lathe left the scene";
        EXPECT_TRUE(r.styleLive) << "the editor holds no style of the scene that was";
        EXPECT_TRUE(r.cameraLive) << "the editor draws through the working scene's profile camera";
    }
}

// Built like the bevel editor's test, but both cases use light 1 and the panel is asked for its
// light, swatch record and tracker again after the change.
TEST_F(SetupWindowSession, TheLightEditorKeepsNoLightAcrossASceneChange) {
    const SceneChange kChanges[] = {
        // The intensity change below recorded a step; undoing it gives the light its
        // saved state back.
        {"its change undone", [] { Manager().Undo(); }},
        {"a new scene", [] { ASSERT_EQ(OpenNewScene(), 0); }},
    };
    struct Result {
        std::string name;
        bool shown = false, lightLive = false, recordLive = false, trackerLive = false;
    };
    std::vector<Result> results;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(9);
        auto* panel = dynamic_cast<DravLightPanel*>(frames.GetPanel(9));
        ASSERT_NE(panel, nullptr);
        for (const SceneChange& change : kChanges) {
            SCOPED_TRACE(change.name);
            Result result;
            result.name = change.name;
            // Light 1 is the second light, so at least two are needed; this is checked in each
            // pass because the scene may have been replaced.
            ASSERT_GT(Scene().LightCount(), 1);
            qvEvent pick;
            pick.id = DravLightPanel::kLightMenuId;
            // Menu values count up from the first light's, so adding 1 picks the light that
            // GetLight(1) returns below.
            pick.value = DravLightPanel::kFirstLightValue + 1;
            panel->HandleEvent(pick);
            result.shown = panel->CurrentLight() == Scene().GetLight(1) && panel->LightStyle() != nullptr;
            // The event below does not carry the 40, so the slider has to hold it before the panel
            // handles the event.
            panel->IntensitySlider().SetValue(40.0);
            qvEvent slide;
            slide.id = DravLightPanel::kIntensityId;
            slide.value = -12345;
            panel->HandleEvent(slide);
            change.apply();

            // The panel used again: its light turned in the viewer, its intensity changed,
            // its swatch drawn.
            DravLightingViewer& viewer = panel->Viewer();
            MouseAt(viewer, 40, 40, 0);
            MouseAt(viewer, 70, 55, 1);
            MouseAt(viewer, 70, 55, 2);
            panel->IntensitySlider().SetValue(60.0);
            slide.value = 0;
            panel->HandleEvent(slide);
            panel->MarkSwatchStale();
            // The change may have left the panel without a record, so it is asked for again and
            // drawn only if there is one.
            if (DravLightStyle* record = panel->LightStyle()) record->RenderThumbnail(32, 32);
            viewer.DrawPreview();
            const LightX* light = panel->CurrentLight();
            result.lightLive = light == nullptr || light->GetScene() == &Scene();
            const DravLightStyle* record = panel->LightStyle();
            result.recordLive = record == nullptr || record->GetScene() == &Scene();
            const LightDirectionTracker* tracker = viewer.Tracker();
            // A viewer without a tracker counts as holding no light, which passes like a tracker
            // whose light is null.
            const Light* dragged = tracker != nullptr ? tracker->GetLight() : nullptr;
            result.trackerLive = dragged == nullptr || dragged->GetScene() == &Scene();
            results.push_back(result);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(results.size(), std::size(kChanges));
    for (const Result& r : results) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(r.shown) << "the editor showed light 1 and its swatch";
        EXPECT_TRUE(r.lightLive);
        EXPECT_TRUE(r.recordLive) << "the swatch record names a light of the working scene";
        EXPECT_TRUE(r.trackerLive) << "the viewer drags a light of the working scene";
    }
}

}  // namespace
