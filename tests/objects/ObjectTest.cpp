/*
 * Checks the Object base class through MeshObject, a concrete subclass from the test support code.
 * The ObjectText tests push the stored body through a write and read round trip, single commands
 * and cut-off input. The Object tests cover defaults, copying, map scaling, smoothness, the
 * fragment and animation rules and the fallback between display levels. Tests build their own
 * SceneX, declared before the nodes placed in it so that it outlives them. The tabled tests name
 * the running row with SCOPED_TRACE, so a failure tells which case broke.
 */
#include "objects/Object.h"

#include "objects/ObjectP.h"

#include "scene/Group.h"
#include "scene/SceneX.h"
#include "mesh/KdTree.h"

#include "ObjectTestSupport.h"
#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using objecttest::MeshObject;

namespace {

// Plain substring search, not tied to the start of a line. Passing the trailing newline pins the
// end of the value: "num_fragments 4\n" does not match a line holding 40.
bool Contains(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

// The stored body: every value this Part stores survives writing, reading and writing
// again byte for byte.
TEST(ObjectText, WriteReadWriteIsIdentical) {
    struct Case {
        const char* name;
        uint32_t setBits;
        uint32_t clearBits;
        int32_t numFragments;
        int32_t fragmentIndex;
        double angle;
    };
    // The rows cover each fragment bit alone, both together and neither, with counts and indexes
    // that differ from the zero a new object starts with. The angle -1.0 is the "not set" value,
    // which has a text form of its own.
    const Case kCases[] = {
        {"new object", 0, 0, 0, 0, 40.0},
        {"with fragments", Object::kStateHasFragments, 0, 7, 0, 40.0},
        {"a fragment", Object::kStateIsFragment, 0, 0, 3, 12.5},
        {"angle not set", 0, 0, 0, 0, -1.0},
        {"both fragment bits", Object::kStateHasFragments | Object::kStateIsFragment, 0, 2, 5, 0.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        MeshObject original(scene, "Thing");
        // Passing true adds bits to the ones a new object already has, so a row with 0 here keeps
        // the default state.
        original.SetStateFlags(c.setBits, true);
        original.SetNumFragments(c.numFragments);
        original.SetFragmentIndex(c.fragmentIndex);
        original.SetHardShadingAngle(c.angle, false);
        original.GetLocalTransform().SetTranslate(Point3{1.5, -2, 3});
        std::string first = tolbtest::WriteText(original);

        SceneX other;
        // The reader lives in a second scene under another name, so equal text cannot come from
        // state shared with the original.
        MeshObject copy(other, "Auto.1");
        tolbtest::ReadOutcome outcome = tolbtest::ReadText(copy, first);
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_TRUE(outcome.closed);
        // Compares text with text, so a value the writer leaves out goes unnoticed here. In the
        // row with both bits the index 5 is such a value; BodyLines checks which lines are
        // written.
        EXPECT_EQ(tolbtest::WriteText(copy), first);
    }
}

TEST(ObjectText, BodyLines) {
    SceneX scene;
    MeshObject object(scene, "Thing");
    std::string text = tolbtest::WriteText(object);
    EXPECT_TRUE(Contains(text, "hardShadingAngle 40.000000\n"));
    // One word covers the has_fragments, num_fragments, is_fragment and fragment_index lines at
    // once: with neither bit set, no such line may appear.
    EXPECT_FALSE(Contains(text, "fragment"));

    object.SetHardShadingAngle(-1.0, false);
    EXPECT_TRUE(Contains(tolbtest::WriteText(object), "hardShadingAngle -1.0\n"));
    // A negative angle other than -1.0 is written as the same "not set" text, with one decimal
    // instead of the six used for 40.000000. The exact value -7.25 is therefore lost in the stored
    // body.
    object.SetHardShadingAngle(-7.25, false);
    EXPECT_TRUE(Contains(tolbtest::WriteText(object), "hardShadingAngle -1.0\n"));

    // With both bits set the whole-object side wins: the count 4 is written, while the is_fragment
    // line and the index 9 are dropped.
    object.SetStateFlags(Object::kStateHasFragments | Object::kStateIsFragment, true);
    object.SetNumFragments(4);
    object.SetFragmentIndex(9);
    text = tolbtest::WriteText(object);
    EXPECT_TRUE(Contains(text, "has_fragments 1\n"));
    EXPECT_TRUE(Contains(text, "num_fragments 4\n"));
    EXPECT_FALSE(Contains(text, "is_fragment"));
    EXPECT_FALSE(Contains(text, "fragment_index"));
    // The fragment lines follow the node body and come before the angle.
    EXPECT_LT(text.find("parent \""), text.find("has_fragments"));
    EXPECT_LT(text.find("num_fragments"), text.find("hardShadingAngle"));
}

TEST(ObjectText, ReadingCommands) {
    struct Case {
        const char* name;
        const char* body;
        int failures;
        uint32_t state;
        int32_t numFragments;
        int32_t fragmentIndex;
    };
    // Expected states start from the defaults, since reading a body changes single bits and does
    // not reset the rest. With the default 0x88, "has_fragments on" gives 0xA8 and "is_fragment 1"
    // gives 0xC8.
    const uint32_t kNew = Object::kDefaultStateFlags;
    // A refused line counts as one failure and leaves the field at its initial 0. The number must
    // fill the whole argument ("4x" and "1.5" fail) and fit 32 bits: 99999999999 is above
    // 2147483647. The animate_fragments line differs: it counts as no failure, yet bit 0x80 stays
    // set although the line says off.
    const Case kCases[] = {
        {"has_fragments on", "has_fragments on\nnum_fragments 12\n", 0, kNew | 0x20, 12, 0},
        {"is_fragment 1", "is_fragment 1\nfragment_index 2\n", 0, kNew | 0x40, 0, 2},
        {"animate_fragments off is ignored", "animate_fragments off\n", 0, kNew, 0, 0},
        {"has_fragments 0 clears", "has_fragments 1\nhas_fragments 0\n", 0, kNew, 0, 0},
        {"negative count refused", "num_fragments -3\n", 1, kNew, 0, 0},
        {"negative index refused", "fragment_index -1\n", 1, kNew, 0, 0},
        {"count not a number", "num_fragments many\n", 1, kNew, 0, 0},
        {"count with trailing text", "num_fragments 4x\n", 1, kNew, 0, 0},
        {"index not an integer", "fragment_index 1.5\n", 1, kNew, 0, 0},
        {"count out of 32 bits", "num_fragments 99999999999\n", 1, kNew, 0, 0},
        {"switch not a switch", "has_fragments maybe\n", 1, kNew, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        MeshObject object(scene, "Thing");
        std::string text = std::string("begin MeshObject\n") + c.body + "end MeshObject\n";
        tolbtest::ReadOutcome outcome = tolbtest::ReadText(object, text);
        EXPECT_EQ(outcome.failures, c.failures);
        // Holds for the refused rows too: a bad command must not stop the reader before it reaches
        // the end line.
        EXPECT_TRUE(outcome.closed);
        EXPECT_EQ(object.StateFlags(), c.state);
        EXPECT_EQ(object.NumFragments(), c.numFragments);
        EXPECT_EQ(object.FragmentIndex(), c.fragmentIndex);
    }
}

TEST(ObjectText, TruncatedBodiesNeverCrash) {
    SceneX scene;
    MeshObject source(scene, "Thing");
    source.SetStateFlags(Object::kStateHasFragments, true);
    source.SetNumFragments(3);
    std::string text = tolbtest::WriteText(source);
    // Runs from the empty text up to and including the full one, so the cut falls inside every
    // keyword, number and line ending once.
    for (size_t n = 0; n <= text.size(); ++n) {
        SceneX other;
        MeshObject object(other, "Reader");
        // The outcome is dropped on purpose, because a cut body may or may not count as a failure.
        // The test passes when each read returns. A fresh scene and reader per length keep one
        // partial read from affecting the next.
        tolbtest::ReadText(object, text.substr(0, n));
    }
}

TEST(Object, NewObjectDefaults) {
    SceneX scene;
    MeshObject object(scene, "Thing");
    EXPECT_EQ(object.GetKind(), kKindObject);
    EXPECT_EQ(object.ObjectType(), Object::kTypeP);
    // Written as a number and not as kDefaultStateFlags, so that a change of the constant shows up
    // here. 0x88 is 0x80 plus 0x08.
    EXPECT_EQ(object.StateFlags(), 0x88u);
    EXPECT_EQ(object.UpdateFlags(), 0u);
    EXPECT_TRUE(object.HasFlags(DAGNode::kFlagLinkChildren));
    EXPECT_FALSE(object.HasFlags(DAGNode::kFlagOpenHierarchy));
    EXPECT_EQ(object.HardShadingAngle(), 40.0);
    EXPECT_EQ(object.Smoothness(DAGNode::kModePreview2D), 100.0);
    EXPECT_EQ(object.Smoothness(DAGNode::kModePreview), 20.0);
    EXPECT_EQ(object.Smoothness(DAGNode::kModeRender), 50.0);
    EXPECT_EQ(object.Opacity(), 1.0);
    EXPECT_TRUE(object.WarpMatrix().IsIdentity());
    EXPECT_EQ(object.RayTree(), nullptr);
    // The fifteen ports are registered under their names.
    for (const char* level : {"Preview2D", "Preview", "Render"}) {
        // Three levels times five kinds make the fifteen names, from "Preview2DBounds" to
        // "RenderGradients".
        for (const char* kind : {"Bounds", "DisplayGeometry", "WorldVertex", "WorldNormal", "Gradients"}) {
            std::string name = std::string(level) + kind;
            SCOPED_TRACE(name);
            OutputPort* port = object.FindNamedPort(name.c_str());
            // Must be an ASSERT, since the next line dereferences the port.
            ASSERT_NE(port, nullptr);
            EXPECT_EQ(port->Name().View(), name);
        }
    }
    // The default crease angle is program-wide and read at construction.
    SetDefaultHardShadingAngle(25.0);
    MeshObject later(scene, "Later");
    // Puts the shared default back, because other tests in the same process expect 40.0 from a new
    // object. It also comes before the check, which shows that an existing object keeps the angle
    // it was built with.
    SetDefaultHardShadingAngle(40.0);
    EXPECT_EQ(later.HardShadingAngle(), 25.0);
}

// An object without fragments is active. A whole with fragments is active only when bit 0x80,
// animate as fragments, is clear; a fragment is active only when its parent is an object with that
// bit set. So either the whole or its fragments are active, not both.
TEST(Object, ActivePieceRule) {
    struct Case {
        const char* name;
        uint32_t parentState;  // 0: the parent is a group, not an object
        uint32_t state;
        bool active;
    };
    const Case kCases[] = {
        {"plain object", 0x88, 0x88, true},
        {"whole object with fragments, animated as fragments", 0x88, 0x88 | 0x20, false},
        {"whole object with fragments, animated whole", 0x88, 0x08 | 0x20, true},
        {"fragment of a parent animating fragments", 0x88 | 0x20, 0x88 | 0x40, true},
        {"fragment of a parent animated whole", 0x08 | 0x20, 0x88 | 0x40, false},
        {"fragment under a group", 0, 0x88 | 0x40, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        // Declared before the child, so the child is destroyed first and does not outlive its
        // parent. Both kinds of parent get the same name, which lets one SetParentByName call
        // serve all rows.
        std::unique_ptr<DAGNode> parent;
        if (c.parentState != 0) {
            auto object = std::make_unique<MeshObject>(scene, "Parent");
            // Clears the low eight bits first, because SetStateFlags only touches the bits it is
            // given. Without this the parent state 0x08 | 0x20 would keep the default 0x80 and the
            // "animated whole" row would test the wrong case.
            object->SetStateFlags(0xFF, false);
            object->SetStateFlags(c.parentState, true);
            parent = std::move(object);
        } else {
            parent = std::make_unique<Group>(scene, "Parent");
        }
        MeshObject child(scene, "Child");
        child.SetParentByName("Parent");
        child.SetStateFlags(0xFF, false);
        child.SetStateFlags(c.state, true);
        EXPECT_EQ(child.IsActivePiece(), c.active);
    }
}

TEST(Object, SmoothnessSettersRebuildOnlyOnChange) {
    SceneX scene;
    MeshObject object(scene, "Thing");
    // 20.0 is already the preview default, so setting it again must not cost a rebuild.
    object.SetPreviewSmoothness(20.0);
    EXPECT_EQ(object.rebuildCount, 0);
    // One call changes both the Preview and the Preview2D level, yet triggers a single rebuild.
    object.SetPreviewSmoothness(35.0);
    EXPECT_EQ(object.rebuildCount, 1);
    EXPECT_EQ(object.Smoothness(DAGNode::kModePreview), 35.0);
    EXPECT_EQ(object.Smoothness(DAGNode::kModePreview2D), 35.0);
    object.SetRenderSmoothness(50.0);
    EXPECT_EQ(object.rebuildCount, 1);
    object.SetRenderSmoothness(70.0);
    EXPECT_EQ(object.rebuildCount, 2);
    EXPECT_EQ(object.Smoothness(DAGNode::kModeRender), 70.0);
    EXPECT_EQ(object.Smoothness(DAGNode::kModePreview), 35.0);
}

TEST(Object, MapScaling) {
    struct Case {
        const char* name;
        bool on;
        Point3 scale;
        Point3 offset;
        double x, y;
        double mappedX, mappedY;
    };
    // The mapping is value / scale - offset, in that order: 6 / 2 - 1 = 2 and 8 / 4 - 0.5 = 1.5.
    // Subtracting first would give 2.5 for x. A scale of 0 or as small as 1e-6 skips the division,
    // so 6 - 1 = 5 and 8 - 2 = 6, while a negative scale divides as usual: 6 / -2 = -3.
    const Case kCases[] = {
        {"off", false, {2, 4, 1}, {1, 1, 0}, 6, 8, 6, 8},
        {"scale and offset", true, {2, 4, 1}, {1, 0.5, 0}, 6, 8, 2, 1.5},
        {"zero scale subtracts only the offset", true, {0, 1e-6, 1}, {1, 2, 0}, 6, 8, 5, 6},
        {"negative scale", true, {-2, 1, 1}, {0, 0, 0}, 6, 8, -3, 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        MeshObject object(scene, "Thing");
        object.SetMapScalingOn(c.on);
        object.SetMapScale(c.scale);
        object.SetMapOffset(c.offset);
        EXPECT_DOUBLE_EQ(object.MapX(c.x), c.mappedX);
        EXPECT_DOUBLE_EQ(object.MapY(c.y), c.mappedY);
    }
}

// The source gets values that differ from the defaults wherever a copy is checked, so a member the
// copy constructor skips shows up as its default.
TEST(Object, CopyTakesValuesButNotCachesOrCounts) {
    SceneX scene;
    MeshObject source(scene, "Source");
    source.SetHardShadingAngle(12.0, false);
    source.SetPreviewSmoothness(33.0);
    source.SetRenderSmoothness(66.0);
    source.SetOpacity(0.25);
    source.SetStateFlags(Object::kStateHasFragments, true);
    source.SetNumFragments(5);
    source.SetFragmentIndex(2);
    source.SetMapScalingOn(true);
    source.SetMapScale(Point3{2, 3, 4});
    source.SetInheritsMaterials(true);
    source.SetPrimitiveOption(true);
    source.AddFlags(0x40);
    source.SetDisplayRefreshRequest(true);
    source.SetRayTree(std::make_unique<KdTree>());
    source.GetLocalTransform().SetTranslate(Point3{4, 5, 6});

    // The copy joins the same scene under its own name; the name is passed in and not taken from
    // the source.
    MeshObject copy(scene, "Copy", source);
    EXPECT_EQ(copy.HardShadingAngle(), 12.0);
    EXPECT_EQ(copy.Smoothness(DAGNode::kModePreview), 33.0);
    EXPECT_EQ(copy.Smoothness(DAGNode::kModePreview2D), 33.0);
    EXPECT_EQ(copy.Smoothness(DAGNode::kModeRender), 66.0);
    EXPECT_EQ(copy.Opacity(), 0.25);
    EXPECT_TRUE(copy.HasStateFlags(Object::kStateHasFragments));
    EXPECT_TRUE(copy.InheritsMaterials());
    EXPECT_TRUE(copy.PrimitiveOption());
    EXPECT_EQ(copy.MapScale().y, 3.0);
    EXPECT_FALSE(Point3(copy.GetLocalTransform().GetTranslate()).DiffersFrom(Point3{4, 5, 6}));
    // Not copied: counts, the switch of map scaling, requests, update flags, the ray tree.
    EXPECT_EQ(copy.NumFragments(), 0);
    // The has-fragments bit is copied but the count and index are not, so a fresh copy can carry
    // the bit with a count of 0. Code that copies a whole has to set the count itself.
    EXPECT_EQ(copy.FragmentIndex(), 0);
    EXPECT_FALSE(copy.MapScalingOn());
    EXPECT_FALSE(copy.DisplayRefreshRequest());
    EXPECT_EQ(copy.UpdateFlags(), 0u);
    EXPECT_EQ(copy.RayTree(), nullptr);
    // The tree is held by a unique_ptr handed to the source, and copying must leave it there.
    EXPECT_NE(source.RayTree(), nullptr);
    EXPECT_STREQ(copy.GetName(), "Copy");
}

TEST(Object, WorldMatrixRequestAddsUpdateFlag) {
    SceneX scene;
    MeshObject object(scene, "Thing");
    // A new object starts with no update flags, so the world bit found below was raised by these
    // calls and not by construction.
    object.ClearFlags(0xFFFFFFFF);
    object.GetWorldMatrix();
    EXPECT_TRUE(object.HasUpdateFlags(Object::kUpdateWorld));
}

TEST(Object, TopLevelObject) {
    SceneX scene;
    MeshObject top(scene, "Top");
    MeshObject child(scene, "Child");
    child.SetParentByName("Top");
    Group group(scene, "Group");
    EXPECT_TRUE(Object::IsTopLevelObject(&top));
    EXPECT_FALSE(Object::IsTopLevelObject(&child));
    EXPECT_FALSE(Object::IsTopLevelObject(&group));
    // Null is a valid argument and gives false, as does a node that is not an object, so callers
    // need no check of their own.
    EXPECT_FALSE(Object::IsTopLevelObject(nullptr));
}

/// An object of the cluster type (3).
class ClusterLike : public MeshObject {
public:
    // The type is set in the body, after the MeshObject constructor has run, because a new
    // MeshObject has type kTypeP and would otherwise keep it.
    ClusterLike(SceneX& scene, const char* name) : MeshObject(scene, name) { SetObjectType(kTypeC); }
};

TEST(Object, TopLevelForAnimation) {
    const uint32_t kWhole = Object::kDefaultStateFlags | Object::kStateHasFragments;
    const uint32_t kFragment = Object::kDefaultStateFlags | Object::kStateIsFragment;
    // Scoped, so that the enumerators Group and Object do not clash with the classes of the same
    // names.
    enum class Wrapper { None, Group, TextNull, Cluster, Object };
    // Animated objects hang under their track's node, a null under the root.
    struct Case {
        const char* name;
        Wrapper wrapper;     // what holds the object (or its whole) below the track node
        bool fragment;       // the object is a fragment of a whole with fragments
        uint32_t wholeState;
        uint32_t state;      // of the object itself (ignored for a fragment)
        bool fragmentsApart;
        bool expected;
    };
    // The fragmentsApart argument swaps the answer between a whole animated as fragments and its
    // pieces: false selects the fragments, true selects the whole. A plain object ignores it. Text
    // nulls and clusters between the object and the track node are looked through, while a group
    // or another object blocks. The state kStateHasFragments | 0x08 lacks 0x80, so fragments of
    // that whole do not count.
    const Case kCases[] = {
        {"object under the track node", Wrapper::None, false, 0, 0x88, false, true},
        {"same, fragments apart", Wrapper::None, false, 0, 0x88, true, true},
        {"object under a group", Wrapper::Group, false, 0, 0x88, false, false},
        {"object under a text null", Wrapper::TextNull, false, 0, 0x88, false, true},
        {"object under another object", Wrapper::Object, false, 0, 0x88, false, false},
        {"whole animated as fragments", Wrapper::None, false, 0, kWhole, false, false},
        {"whole animated as fragments, fragments apart", Wrapper::None, false, 0, kWhole, true, true},
        {"fragment of a whole under the root", Wrapper::None, true, kWhole, 0, false, true},
        {"same, fragments apart", Wrapper::None, true, kWhole, 0, true, false},
        {"fragment of a whole animated whole", Wrapper::None, true, Object::kStateHasFragments | 0x08, 0, false, false},
        {"fragment of a whole in a text null", Wrapper::TextNull, true, kWhole, 0, false, true},
        {"fragment of a whole in a cluster", Wrapper::Cluster, true, kWhole, 0, false, true},
        {"fragment of a whole under an object", Wrapper::Object, true, kWhole, 0, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        CreateNullPrimitive(scene, "Track", ObjectP::kNull3D);
        std::unique_ptr<DAGNode> ownedWrapper;
        const char* wrapperName = "Wrapper";
        switch (c.wrapper) {
            // No wrapper means the object hangs straight from the track node.
            case Wrapper::None: wrapperName = "Track"; break;
            case Wrapper::Group: ownedWrapper = std::make_unique<Group>(scene, wrapperName); break;
            case Wrapper::TextNull: CreateNullPrimitive(scene, wrapperName, ObjectP::kNullTextBlock); break;
            case Wrapper::Cluster: ownedWrapper = std::make_unique<ClusterLike>(scene, wrapperName); break;
            case Wrapper::Object: ownedWrapper = std::make_unique<MeshObject>(scene, wrapperName); break;
        }
        // The wrapper is looked up by name because the text null leaves no pointer behind in this
        // function. Wrapper::None is skipped, as the name is then "Track" and the node would
        // become its own parent. The kind check makes the downcast to DAGNode valid.
        if (SceneMember* wrapper = c.wrapper != Wrapper::None ? scene.FindMember(wrapperName) : nullptr;
            wrapper != nullptr && IsHierarchyNodeKind(wrapper))
            static_cast<DAGNode*>(wrapper)->SetParentByName("Track");
        // Built for every row: it is the tested object itself, or the parent of the fragment.
        MeshObject whole(scene, "Whole");
        whole.SetParentByName(wrapperName);
        std::unique_ptr<MeshObject> fragment;
        Object* tested = &whole;
        if (c.fragment) {
            whole.SetStateFlags(0xFF, false);
            whole.SetStateFlags(c.wholeState, true);
            fragment = std::make_unique<MeshObject>(scene, "Fragment");
            fragment->SetParentByName("Whole");
            fragment->SetStateFlags(0xFF, false);
            fragment->SetStateFlags(kFragment, true);
            tested = fragment.get();
        } else {
            whole.SetStateFlags(0xFF, false);
            whole.SetStateFlags(c.state, true);
        }
        EXPECT_EQ(tested->IsTopLevelForAnimation(c.fragmentsApart), c.expected);
        // Removes the fragment while its parent is still alive.
        fragment.reset();
    }
    SceneX scene;
    ObjectP* textNull = CreateNullPrimitive(scene, "Text", ObjectP::kNullTextBlock);
    ClusterLike cluster(scene, "Cluster");
    // The two types looked through as wrappers in the table are not top level themselves.
    EXPECT_FALSE(textNull->IsTopLevelForAnimation(false));
    EXPECT_FALSE(cluster.IsTopLevelForAnimation(false));
    MeshObject loose(scene, "Loose");
    EXPECT_FALSE(loose.IsTopLevelForAnimation(false)) << "directly under the root: on no track";
}

TEST(Object, UsableQualityFallsBackToAnUpToDateLevel) {
    SceneX scene;
    MeshObject object(scene, "Thing");
    // Nothing computed: every level is stale.
    EXPECT_EQ(object.UsableQuality(DAGNode::kModeRender), DAGNode::kModePreview);
    EXPECT_EQ(object.UsableQuality(DAGNode::kModePreview), DAGNode::kModePreview);
    // Asking for the mesh brings that level up to date, so Render becomes current while Preview is
    // still stale. A request for Preview then falls back to Render, and returns to Preview once
    // that is built too.
    ASSERT_NE(object.MeshForMode(DAGNode::kModeRender), nullptr);
    EXPECT_EQ(object.UsableQuality(DAGNode::kModePreview), DAGNode::kModeRender);
    EXPECT_EQ(object.UsableQuality(DAGNode::kModeRender), DAGNode::kModeRender);
    ASSERT_NE(object.MeshForMode(DAGNode::kModePreview), nullptr);
    EXPECT_EQ(object.UsableQuality(DAGNode::kModePreview), DAGNode::kModePreview);
}

TEST(Object, HardShadingAngleRebuildsPreviewNormals) {
    SceneX scene;
    MeshObject object(scene, "Thing");
    // A reference into the object's own preview level, so the triangle added below becomes the
    // mesh whose normals the angle change works on.
    PackedObjDB& built = object.Built(DAGNode::kModePreview).mesh;
    int32_t a = objecttest::AddVertex(built, 0, 0, 0);
    int32_t b = objecttest::AddVertex(built, 1, 0, 0);
    int32_t c = objecttest::AddVertex(built, 0, 1, 0);
    objecttest::AddPolygon(built, 0, {a, b, c});
    // Called after the vertices and the polygon are in, so the level is marked with its final
    // content.
    object.Built(DAGNode::kModePreview).Changed();
    PackedObjDB* mesh = object.SetHardShadingAngle(30.0, true);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(object.HardShadingAngle(), 30.0);
    EXPECT_TRUE(object.HasUpdateFlags(Object::kUpdateGeometry));
    EXPECT_EQ(object.rebuildCount, 1);
    // With false the angle is stored without a rebuild, and the null result tells the caller that
    // there is no new mesh.
    EXPECT_EQ(object.SetHardShadingAngle(31.0, false), nullptr);
}

}  // namespace
