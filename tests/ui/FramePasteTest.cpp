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
#include <utility>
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

// Sets the preferred row of pastes with no target for a script's duration. The preferences
// are saved when the window closes, so the old value comes back even when an assertion
// ends the script early.
class DefaultGroupFor {
public:
    explicit DefaultGroupFor(int32_t group)
        : kept(std::exchange(GetApp()->GetPrefs()->defaultGroup, group)) {}
    ~DefaultGroupFor() { GetApp()->GetPrefs()->defaultGroup = kept; }
    DefaultGroupFor(const DefaultGroupFor&) = delete;
    DefaultGroupFor& operator=(const DefaultGroupFor&) = delete;

private:
    int32_t kept;
};

// The row whose track holds the object, or -1.
int32_t RowOf(const SceneMember* object) {
    int32_t row = -1;
    return GetApp()->GetTrackManager()->FindTrackControlOfObject(object, &row) != nullptr ? row : -1;
}

// Copied outlines join the selected extruded object. With nothing selected the preferred
// row is selected with its objects: the row's node comes first and is selected, so the
// extruded objects under it (whose parent is selected) take no outlines; a new vector
// object holds them on that row's track, and a copied primitive lands on that track too.
// With no preferred row (or one past the last row) the new object gets a track of its own.
TEST_F(SetupWindowSession, PastedOutlinesJoinTheSelectedExtrudedObjectOrMakeANewOne) {
    enum class Clip { Outlines, Primitive };
    constexpr int32_t kRowOfVector = -2;  // stands for the row of the drawn vector object
    struct Case {
        const char* name;
        Clip clip;
        bool selectVector;
        int32_t defaultGroup;
        bool joins;          // the outlines went into the vector object, no new object
        bool onRowOfVector;  // the new object sits on the vector object's row
    };
    const Case kCases[] = {
        {"outlines, vector object selected", Clip::Outlines, true, 1, true, false},
        {"outlines, nothing selected, preferred row holds the vector object", Clip::Outlines, false,
         kRowOfVector, false, true},
        {"outlines, nothing selected, no preferred row", Clip::Outlines, false, -1, false, false},
        {"outlines, nothing selected, preferred row past the last", Clip::Outlines, false, 50, false, false},
        {"primitive, nothing selected, preferred row holds the vector object", Clip::Primitive, false,
         kRowOfVector, false, true},
        {"primitive, nothing selected, no preferred row", Clip::Primitive, false, -1, false, false},
    };
    struct Outcome {
        bool pasted = false;
        int32_t outlinesAdded = -1, objectsAdded = -1, tracksAdded = -1;
        int32_t newObjectRow = -1, vectorRow = -1, lastRow = -1;
    };
    std::vector<Outcome> outcomes;
    int32_t copied = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const std::unique_ptr<DravFrameWindow, void (*)(DravFrameWindow*)> done(
            &frame, [](DravFrameWindow* f) { f->PostNotify(1, 0, qvEvent::kOther); });
        SceneX& scene = Scene();
        TolbraneApp& app = *GetApp();
        DravTrackManager& tracks = *app.GetTrackManager();
        scene.ClearSelection(true);
        ObjectX* vector = app.GetObjectManager()->CreateVectorObject(false, &scene, true, nullptr, true,
                                                                     false, false, false, 0, 0, nullptr);
        ASSERT_NE(vector, nullptr);
        ASSERT_GE(RowOf(vector), 0);
        Object* sphere = nullptr;
        scene.ClearSelection(true);
        ASSERT_EQ(app.GetObjectManager()->CreatePrimitive(&scene, true, 1, false, false, nullptr, nullptr,
                                                          &sphere, nullptr),
                  0);
        ASSERT_NE(sphere, nullptr);
        const InputProfile2& outline = *vector->ShapeProfile()->Outline();
        SceneClipboard::CurveArray curves;
        for (int32_t i = 0; i < outline.outlines.Count(); ++i) curves.push_back(outline.outlines[i]);
        copied = int32_t(curves.size());
        for (const Case& c : kCases) {
            Outcome out;
            out.vectorRow = RowOf(vector);
            const DefaultGroupFor group(c.defaultGroup == kRowOfVector ? out.vectorRow : c.defaultGroup);
            scene.ClearSelection(true);
            if (c.clip == Clip::Outlines) {
                app.GetClipboard()->CopyCurves(curves);
            } else {
                scene.AddToSelection(sphere, true, false, false);
                ASSERT_TRUE(frame.Copy());
                scene.ClearSelection(true);
            }
            if (c.selectVector) scene.AddToSelection(vector, true, false, false);
            const int32_t outlinesBefore = vector->ShapeProfile()->Outline()->outlines.Count();
            const int32_t objectsBefore = scene.ObjectCount();
            const int32_t tracksBefore = tracks.TrackCount();
            std::vector<const Object*> before;
            for (int32_t i = 0; i < scene.ObjectCount(); ++i) before.push_back(scene.GetObject(i));
            out.pasted = frame.Paste(false, false);
            out.outlinesAdded = vector->ShapeProfile()->Outline()->outlines.Count() - outlinesBefore;
            out.objectsAdded = scene.ObjectCount() - objectsBefore;
            out.tracksAdded = tracks.TrackCount() - tracksBefore;
            out.lastRow = tracks.TrackCount() - 1;
            // The scene keeps its objects in track order, so new ones need not come last.
            for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
                const Object* made = scene.GetObject(i);
                if (std::find(before.begin(), before.end(), made) != before.end()) continue;
                const bool wanted = c.clip == Clip::Outlines ? dynamic_cast<const ObjectX*>(made) != nullptr
                                                             : dynamic_cast<const ObjectP*>(made) != nullptr;
                if (wanted) out.newObjectRow = RowOf(made);
            }
            outcomes.push_back(out);
        }
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_GT(copied, 0);
    ASSERT_EQ(outcomes.size(), std::size(kCases));
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const Case& c = kCases[i];
        const Outcome& out = outcomes[i];
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(out.pasted);
        if (c.joins) {
            EXPECT_EQ(out.outlinesAdded, copied);
            EXPECT_EQ(out.objectsAdded, 0) << "the outlines went into the selected object";
            continue;
        }
        EXPECT_EQ(out.outlinesAdded, 0) << "the vector object on the row keeps its outlines";
        EXPECT_GT(out.objectsAdded, 0) << "a new object arrives";
        ASSERT_GE(out.newObjectRow, 0) << "the new object is on a track";
        if (c.onRowOfVector) {
            EXPECT_EQ(out.newObjectRow, out.vectorRow) << "it joins the preferred row's track";
            EXPECT_EQ(out.tracksAdded, 0);
        } else {
            EXPECT_EQ(out.tracksAdded, 1);
            EXPECT_EQ(out.newObjectRow, out.lastRow) << "it has a track of its own";
        }
    }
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
        // With no preferred row, a paste with nothing selected makes a track of its own.
        const DefaultGroupFor noPreferredRow(-1);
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
