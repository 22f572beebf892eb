// The frame window's scene-level Copy and Paste.
#include "SetupWindowFixture.h"

#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravMaterialPanel.h"
#include "ui/controls/DravMaterialChannel.h"
#include "ui/controls/DravTrackControl.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/DravFrameManager.h"
#include "managers/DravMaterialManager.h"
#include "materials/MaterialChannel.h"
#include "materials/MaterialX.h"
#include "materials/ShaderBlock.h"
#include "toolkit/controls/qvPictureFrame.h"
#include "extrude/ObjectX.h"
#include "geometry2d/InputProfile2.h"
#include "app/SceneClipboard.h"
#include "managers/DravObjectManager.h"
#include "objects/Profile.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/DAGNode.h"
#include "anim/AnimElementCache.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(SetGroupNames, SetAndADigit) {
    struct Case {
        const char* name;
        bool isSet;
    };
    const Case kCases[] = {{"Set 1", true}, {"Set 12", true}, {"Set A", false}, {"Set", false},
                           {"set 1", false}, {"Sets 1", false}, {"", false}};
    for (const Case& c : kCases) EXPECT_EQ(IsSetGroupName(c.name), c.isSet) << c.name;
}

// Without a timeline there is no target object to hand a pasted set group's transform to:
// the children still come out of the group and the group's copy goes.
TEST_F(SetupWindowSession, PastingASetGroupWithoutATargetKeepsItsChildren) {
    int32_t setsAfterPaste = -1;
    int32_t objectsBefore = 0;
    int32_t objectsAfter = 0;
    bool pasted = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        SceneX& scene = Scene();
        DravObjectManager& objects = *GetApp()->GetObjectManager();
        Object* set = nullptr;
        ASSERT_EQ(objects.CreateNull(&scene, false, false, false), 0);
        set = scene.GetObject(scene.ObjectCount() - 1);
        scene.RenameMember(set, "Set 1");
        ASSERT_EQ(objects.CreateNull(&scene, false, false, false), 0);
        Object* child = scene.GetObject(scene.ObjectCount() - 1);
        child->SetParent(set->GetNameRef());
        scene.ClearSelection(true);
        scene.AddToSelection(set, true, false, false);
        scene.AddToSelection(child, true, false, false);
        frame.PostNotify(2000, 2005, qvEvent::kOther);  // Copy
        objectsBefore = scene.ObjectCount();
        pasted = frame.Paste(false, false);
        objectsAfter = scene.ObjectCount();
        setsAfterPaste = 0;
        for (int32_t i = 0; i < scene.ObjectCount(); ++i)
            if (IsSetGroupName(scene.GetObject(i)->GetName())) ++setsAfterPaste;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(pasted);
    EXPECT_EQ(setsAfterPaste, 1) << "only the original set group is left";
    EXPECT_GT(objectsAfter, objectsBefore) << "the child's copy arrives";
}

TEST_F(SetupWindowSession, CopyWithNothingSelectedBeepsAndPasteOfNothingPastesNothing) {
    int32_t beeps = 0;
    bool pasted = true;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Scene().ClearSelection(true);
        const int32_t before = DefaultHeadlessUIServices().BeepCount();
        EXPECT_TRUE(frame.Copy());
        beeps = DefaultHeadlessUIServices().BeepCount() - before;
        pasted = frame.Paste(true, false);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(pasted);
}

// Copied outlines paste into the selected extruded object; with nothing selected they
// make a new vector object.
// With blocks selected in the Material Editor, the Edit menu's Copy and Paste move the
// blocks and Cut only beeps; the scene's objects and selection are left alone.
TEST_F(SetupWindowSession, EditCommandsGoToTheMaterialEditorsSelectedBlocksFirst) {
    int32_t pastedBlocks = 0, beeps = 0;
    bool objectsKept = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto make = [](const char* name, int32_t blocks) {
            auto* material = new MaterialX(Scene(), name);  // the scene owns it
            MaterialChannel* colour = material->Channel(0);
            colour->ForgetBlocks();
            for (int32_t i = 0; i < blocks; ++i) {
                ShaderBlock block;
                colour->AddBlock(&block);
            }
            return GetApp()->GetMaterialManager()->AddStyleForMaterial(*material);
        };
        DravMaterialStyle* source = make("Three Blocks", 3);
        DravMaterialStyle* target = make("One Block", 1);
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(6);
        auto* editor = dynamic_cast<DravMaterialPanel*>(frames.GetPanel(6));
        ASSERT_NE(editor, nullptr);
        const int32_t objects = Scene().ObjectCount();
        Scene().ClearSelection(true);
        editor->SetMaterialStyle(source);
        editor->Pane(0)->Thumbnail()->SetSelected(true, false);
        frame.PostNotify(2000, 2005, qvEvent::kOther);  // Edit > Copy
        editor->SetMaterialStyle(target);
        editor->DeselectAllBlocks();
        editor->Pane(0)->Thumbnail()->SetSelected(true, false);
        frame.PostNotify(2000, 2006, qvEvent::kOther);  // Edit > Paste
        pastedBlocks = target->GetMaterial()->Channel(0)->BlockCount();
        const int32_t before = DefaultHeadlessUIServices().BeepCount();
        frame.PostNotify(2000, 2004, qvEvent::kOther);  // Edit > Cut
        beeps = DefaultHeadlessUIServices().BeepCount() - before;
        objectsKept = Scene().ObjectCount() == objects && Scene().SelectionCount() == 0;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(pastedBlocks, 3);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(objectsKept);
}

TEST_F(SetupWindowSession, PastedOutlinesJoinTheSelectedExtrudedObjectOrMakeANewOne) {
    int32_t outlinesBefore = 0, outlinesAfter = 0, copied = 0;
    int32_t objectsBefore = 0, objectsAfterJoin = 0, objectsAfterNew = 0;
    bool pastedIntoSelection = false, pastedAlone = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        SceneX& scene = Scene();
        DravObjectManager& objects = *GetApp()->GetObjectManager();
        ObjectX* source = objects.CreateVectorObject(false, &scene, true, nullptr, true, true, false, false, 0, 0,
                                                     nullptr);
        ObjectX* receiving = objects.CreateVectorObject(false, &scene, true, nullptr, true, true, false, false, 0, 0,
                                                        nullptr);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(receiving, nullptr);
        const InputProfile2& outline = *source->ShapeProfile()->Outline();
        SceneClipboard::CurveArray curves;
        for (int32_t i = 0; i < outline.outlines.Count(); ++i) curves.push_back(outline.outlines[i]);
        copied = int32_t(curves.size());
        GetApp()->GetClipboard()->CopyCurves(curves);
        outlinesBefore = receiving->ShapeProfile()->Outline()->outlines.Count();
        scene.ClearSelection(true);
        scene.AddToSelection(receiving, true, false, false);
        objectsBefore = scene.ObjectCount();
        pastedIntoSelection = frame.Paste(false, false);
        objectsAfterJoin = scene.ObjectCount();
        outlinesAfter = receiving->ShapeProfile()->Outline()->outlines.Count();
        scene.ClearSelection(true);
        pastedAlone = frame.Paste(false, false);
        objectsAfterNew = scene.ObjectCount();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(pastedIntoSelection);
    EXPECT_GT(copied, 0);
    EXPECT_EQ(outlinesAfter, outlinesBefore + copied);
    EXPECT_EQ(objectsAfterJoin, objectsBefore) << "the outlines went into the selected object";
    EXPECT_TRUE(pastedAlone);
    EXPECT_GT(objectsAfterNew, objectsAfterJoin) << "a new vector object holds them";
}

// The element of an object in its track's segment at the current frame.
AnimElementCache* ElementOf(const SceneMember* object) {
    DravTrackManager& tracks = *GetApp()->GetTrackManager();
    AnimTrack* track = tracks.FindTrackOfObject(object);
    AnimTrackSegment* segment = track != nullptr ? track->FindSegmentAtFrame(tracks.GetCurrentFrame()) : nullptr;
    return segment != nullptr ? AnimTrackSegment::FindElementCache(segment->GetElementCaches(), object, nullptr)
                              : nullptr;
}

// A primitive pasted with the duplication offset stands beside its source: it starts from
// the source's animation start and carries the offset in its tweak. Pasted with nothing
// selected (no target row) it gets a track of its own whose node is then the selection.
TEST_F(SetupWindowSession, PastedCopyTakesOverItsSourcesAnimationBesideIt) {
    Point3 source{}, copy{}, sourceStart{}, copyStart{}, sourceTweak{}, copyTweak{};
    double offset[3] = {};
    bool elements = false;
    int32_t tracksBefore = 0, tracksAfter = 0;
    bool sourceSelected = true;
    std::string selectedName, lastNodeName;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        // Cancel also when an assertion leaves the script early.
        const std::unique_ptr<DravFrameWindow, void (*)(DravFrameWindow*)> done(
            &frame, [](DravFrameWindow* f) { f->PostNotify(1, 0, qvEvent::kOther); });
        SceneX& scene = Scene();
        TolbraneApp& app = *GetApp();
        std::copy(std::begin(app.GetPrefs()->duplicationOffset), std::end(app.GetPrefs()->duplicationOffset), offset);
        Object* sphere = nullptr;
        ASSERT_EQ(app.GetObjectManager()->CreatePrimitive(&scene, true, 1, false, false, nullptr, nullptr, &sphere,
                                                          nullptr),
                  0);
        ASSERT_NE(sphere, nullptr);
        scene.ClearSelection(true);
        scene.AddToSelection(sphere, true, false, false);
        ASSERT_TRUE(frame.Copy());
        const int32_t firstNew = scene.ObjectCount();
        ASSERT_TRUE(frame.Paste(true, false));
        Object* pasted = nullptr;
        for (int32_t i = firstNew; i < scene.ObjectCount() && pasted == nullptr; ++i)
            if (auto* p = dynamic_cast<ObjectP*>(scene.GetObject(i));
                p != nullptr && p->PrimitiveType() == static_cast<ObjectP*>(sphere)->PrimitiveType())
                pasted = p;
        ASSERT_NE(pasted, nullptr);
        source = sphere->GetLocalTransform().GetTranslate();
        copy = pasted->GetLocalTransform().GetTranslate();
        AnimElementCache* from = ElementOf(sphere);
        AnimElementCache* to = ElementOf(pasted);
        elements = from != nullptr && to != nullptr;
        if (elements) {
            sourceStart = from->StartTransform().GetTranslate();
            copyStart = to->StartTransform().GetTranslate();
            sourceTweak = from->TweakTransform().GetTranslate();
            copyTweak = to->TweakTransform().GetTranslate();
        }

        DravTrackManager& tracks = *app.GetTrackManager();
        scene.ClearSelection(true);
        scene.AddToSelection(sphere, true, false, false);
        ASSERT_TRUE(frame.Copy());
        scene.ClearSelection(true);
        tracksBefore = tracks.TrackCount();
        ASSERT_TRUE(frame.Paste(true, true));
        tracksAfter = tracks.TrackCount();
        sourceSelected = scene.IsInSelection(sphere);
        if (scene.SelectionCount() > 0) selectedName = scene.GetSelected(0)->GetName();
        if (Object* node = tracks.GetTrack(tracks.TrackCount() - 1)->GetTargetObject()) lastNodeName = node->GetName();
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_NEAR(copy.x, source.x + offset[0], 1e-6);
    EXPECT_NEAR(copy.y, source.y + offset[1], 1e-6);
    EXPECT_NEAR(copy.z, source.z + offset[2], 1e-6);
    ASSERT_TRUE(elements) << "both are on a track";
    EXPECT_NEAR(copyStart.x, sourceStart.x, 1e-9);
    EXPECT_NEAR(copyStart.y, sourceStart.y, 1e-9);
    EXPECT_NEAR(copyTweak.x, sourceTweak.x + offset[0], 1e-9);
    EXPECT_NEAR(copyTweak.y, sourceTweak.y + offset[1], 1e-9);
    EXPECT_EQ(tracksAfter, tracksBefore + 1);
    EXPECT_EQ(selectedName, lastNodeName) << "the new track's node is selected (with what it holds)";
    EXPECT_FALSE(sourceSelected);
}

}  // namespace

namespace {

// How many elements the object has in each segment of its row's track that holds the
// current frame (one entry per segment).
std::vector<int32_t> ElementCountsAtCurrentFrame(const SceneMember* object) {
    DravTrackManager& tracks = *GetApp()->GetTrackManager();
    DravTrackControl* row = tracks.FindTrackControlOfObject(object, nullptr);
    std::vector<int32_t> counts;
    if (row == nullptr || row->GetTrack() == nullptr) return counts;
    for (AnimTrackSegment* segment : row->GetTrack()->SegmentsInScope(tracks.GetCurrentFrame())) {
        int32_t n = 0;
        for (const auto& element : segment->GetElementCaches())
            if (element->GetObjectMember() == object) ++n;
        counts.push_back(n);
    }
    return counts;
}

// A row gives an object that lost its element at the current frame a new one, once; a
// letter pasted on its source's row has exactly one there.
TEST_F(SetupWindowSession, PastedObjectsHaveOneElementInTheirRowAtTheCurrentFrame) {
    std::vector<int32_t> removed, added, again, onRow;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const std::unique_ptr<DravFrameWindow, void (*)(DravFrameWindow*)> done(
            &frame, [](DravFrameWindow* f) { f->PostNotify(1, 0, qvEvent::kOther); });
        SceneX& scene = Scene();
        DravTrackManager& tracks = *GetApp()->GetTrackManager();
        Object* letter = scene.FindObject("TextBlock.1 T");
        ASSERT_NE(letter, nullptr);
        DravTrackControl* row = tracks.FindTrackControlOfObject(letter, nullptr);
        ASSERT_NE(row, nullptr);
        for (AnimTrackSegment* segment : row->GetTrack()->SegmentsInScope(tracks.GetCurrentFrame()))
            segment->RemoveElementsOfObjects({letter});
        removed = ElementCountsAtCurrentFrame(letter);
        row->AddObjectElement(letter, letter->GetParent());
        added = ElementCountsAtCurrentFrame(letter);
        row->AddObjectElement(letter, letter->GetParent());
        again = ElementCountsAtCurrentFrame(letter);

        for (const bool newLayer : {false, true}) {
            scene.ClearSelection(true);
            scene.AddToSelection(letter, true, false, false);
            ASSERT_TRUE(frame.Copy());
            const int32_t firstNew = scene.ObjectCount();
            ASSERT_TRUE(frame.Paste(true, newLayer));
            Object* copy = nullptr;
            for (int32_t i = firstNew; i < scene.ObjectCount() && copy == nullptr; ++i)
                if (dynamic_cast<ObjectX*>(scene.GetObject(i)) != nullptr) copy = scene.GetObject(i);
            ASSERT_NE(copy, nullptr);
            onRow = ElementCountsAtCurrentFrame(copy);
        }
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(removed, std::vector<int32_t>(added.size(), 0));
    EXPECT_EQ(added, std::vector<int32_t>(added.size(), 1));
    EXPECT_EQ(again, added) << "an object with its element keeps it";
    ASSERT_FALSE(onRow.empty());
    EXPECT_EQ(onRow, std::vector<int32_t>(onRow.size(), 1));
}

}  // namespace
