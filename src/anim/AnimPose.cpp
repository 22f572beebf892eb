/*
 * Keeps one pose of an animation track: where its elements stand, how they are grouped, and the
 * settings, path action, visibility and optional warp that go with it. Elements carry a start
 * transform and a separate tweak, and the capture and reset methods refill the starts from the
 * live scene or with neutral values. Copying is layered: AssignFrom takes the settings,
 * CopySegmentAndSettings adds the timing and empties the lists, and its callers then refill groups
 * and elements. Reading runs through registered commands that hand nested blocks to the member
 * objects.
 */
#include "anim/AnimPose.h"

#include "anim/internal/AnimReading.h"

#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "text/TextBlock.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <cstring>

using namespace anim::detail;

AnimPose::AnimPose(SceneX& scene, const AnimTrack* track) : AnimTrackSegment(scene, track) {
    startBounds.SetEmpty();
    vis.Reset();
    settings.Reset();
    pathAction.Reset();
    // Must follow the reset, whose default type is the path code kNone; a pose uses its own code
    // for no action.
    pathAction.actionType = AnimPathAction::kPoseNone;
    RegisterCommands();
}

AnimPose::~AnimPose() = default;

NameTable* AnimPose::CommandTable() const {
    // One table is shared by all poses, which works because the command handlers receive the
    // object as an argument and capture nothing.
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

WarpInstance* AnimPose::SetWarpInstance(const WarpInstance& source) {
    // The warp is created on first use and stays owned by the pose; callers get a borrowed
    // pointer.
    if (warp == nullptr) warp = std::make_unique<WarpInstance>();
    *warp = source;
    return warp.get();
}

void AnimPose::CreateElementCaches(const std::vector<SceneMember*>& objects) { CreateElementCachesIn(objects, elements); }

void AnimPose::CreateCameraElementCaches(const std::vector<SceneMember*>& members) {
    CreateCameraElementCachesIn(members, elements);
}

bool AnimPose::HasMovement() {
    for (auto& element : elements)
        if (!element->TweakTransform().GetMatrix().IsIdentity()) return true;
    return false;
}

void AnimPose::FinishCutShortRead() {
    settings.CompleteUnsetAngle();
    CompleteReadRecords();
}

void AnimPose::ResetActions() {
    vis.Reset();
    settings.Reset();
    // An existing warp is set to defaults but not removed, so WriteBody still treats the pose as a
    // warp pose. The path action is left alone.
    if (warp != nullptr) warp->SetDefaults();
}

void AnimPose::SetWarpSettings(const WarpInstance& source, bool keepShape) {
    if (warp == nullptr) warp = std::make_unique<WarpInstance>();
    // Keeping the shape limits the copy to the four extents, which are taken over in both cases.
    if (!keepShape) {
        warp->style = source.style;
        warp->axis = source.axis;
        warp->globLoc = source.globLoc;
        warp->whatToWarp = source.whatToWarp;
        warp->useRippleControls = source.useRippleControls;
        warp->numWaves = source.numWaves;
        warp->fadeWaves = source.fadeWaves;
        warp->spherifyCustomWidth = source.spherifyCustomWidth;
        warp->spherifyCustomHeight = source.spherifyCustomHeight;
    }
    warp->extentLeft = source.extentLeft;
    warp->extentRight = source.extentRight;
    warp->extentTop = source.extentTop;
    warp->extentBottom = source.extentBottom;
}

void AnimPose::SetElementTransform(const SceneMember* object, NodeTransform& transform, bool asStart, bool touchGroup,
                                   bool asTweak, bool clearTweak) {
    // Objects are reattached first because the lookup below matches elements by their object.
    ReattachElementObjects();
    AnimElementCache* element = FindElementCache(elements, object, nullptr);
    if (element == nullptr) return;
    if (element->GetCamera() != nullptr) element->tweakCameraCacheUsed = false;
    // The tweak request wins when both flags are set, and clearTweak then has no effect. With
    // neither flag no transform is stored, yet a camera's tweak cache is still marked unused.
    if (asTweak) {
        element->SetTweakTransform(transform);
    } else if (asStart) {
        element->SetStartTransform(transform);
        if (clearTweak) {
            NodeTransform identity("trs", "xyz");
            element->SetTweakTransform(identity);
        }
    }
    if (touchGroup && FindGroupContaining(object, nullptr) != nullptr) changed = true;
}

void AnimPose::AssignFrom(const AnimPose& source) {
    if (this == &source) return;
    SetDescription(source.description);
    selected = source.selected;
    active = source.active;
    startCenter = source.startCenter;
    startBounds = source.startBounds;
    settings.AssignFrom(source.settings);
    pathAction.CopyFrom(source.pathAction);
    vis.Assign(source.vis);
    // The name is interned in this pose's own scene, since the source may belong to another one.
    // An unbound source name leaves this one released as well.
    parentNode = InternName(*scene, source.parentNode.Name());
    if (!source.parentNode.IsBound()) parentNode.Release();
    parentMatrix = source.parentMatrix;
    parentNodeFlag = source.parentNodeFlag;
    fragmentation = source.fragmentation;
    // A source without a warp does not remove one this pose already has.
    if (source.warp != nullptr) SetWarpInstance(*source.warp);
}

void AnimPose::CopySegmentAndSettings(const AnimPose& source) {
    SetDescription(source.description);
    changed = source.changed;
    frameStart = source.frameStart;
    length = source.length;
    AssignFrom(source);
    // The lists are emptied before the callers read the source's, so the source must be a
    // different pose.
    groups.clear();
    elements.clear();
}

void AnimPose::CopyFromSameScene(const AnimPose& source) {
    CopySegmentAndSettings(source);
    for (const auto& group : source.groups) AppendGroup(nullptr).Assign(*group);
    for (const auto& element : source.elements) AppendElement().AssignFrom(*element);
}

void AnimPose::CopyFromOtherScene(const AnimPose& source) {
    CopySegmentAndSettings(source);
    for (const auto& group : source.groups) {
        // Groups are built for this scene from the source's name, and elements go through their
        // own cross-scene copy, so neither is taken over as it would be within one scene.
        auto copy = std::make_unique<AnimGroup>(*scene, group->GroupNameRef().Name(), group->hard);
        copy->Assign(*group);
        groups.push_back(std::move(copy));
    }
    for (const auto& element : source.elements) AppendElement().CopyFromOtherScene(*element);
}

void AnimPose::InitFromType(int32_t mode, AnimTrackSegment& source) {
    auto* pose = dynamic_cast<AnimPose*>(&source);
    if (pose != nullptr) {
        // Modes 1 and 3 copy within a scene, all other values across scenes. A source that is not
        // a pose copies nothing, but the segment is still marked changed.
        if (mode == 1 || mode == 3)
            CopyFromSameScene(*pose);
        else
            CopyFromOtherScene(*pose);
    }
    changed = true;
}

int AnimPose::AssignSegment(AnimTrackSegment& source) {
    auto* pose = dynamic_cast<AnimPose*>(&source);
    // A wrong segment type is refused before anything is modified. On success the frame start and
    // length keep their values, and the selected and active flags copied by AssignFrom are cleared
    // again.
    if (pose == nullptr) return -1;
    AssignFrom(*pose);
    selected = false;
    active = false;
    groups.clear();
    elements.clear();
    for (const auto& group : pose->groups) AppendGroup(nullptr).Assign(*group);
    for (const auto& element : pose->elements) AppendElement().AssignFrom(*element);
    changed = true;
    return 0;
}

std::vector<SceneMember*> AnimPose::ElementObjects() {
    std::vector<SceneMember*> objects;
    for (auto& element : elements)
        if (SceneMember* member = element->GetObjectMember(); member != nullptr) objects.push_back(member);
    return objects;
}

void AnimPose::CaptureFromScene() {
    ReattachElementObjects();
    for (auto& element : elements) {
        // The live placement becomes the new start, and cameras also store their state. The centre
        // is computed from the attached objects, which is why reattaching comes first.
        element->SetStartTransform(element->LiveTransform());
        if (Camera* camera = element->GetCamera(); camera != nullptr)
            CameraState::Capture(*camera, element->cameraCache, false);
    }
    startCenter = ElementsCenter(ElementObjects());
    ResetActions();
}

void AnimPose::ResetToScene() {
    ReattachElementObjects();
    for (auto& element : elements) {
        SceneMember* member = element->GetObjectMember();
        // Text starts from the identity instead of its live placement. Either way the pose
        // transform list is rebuilt to hold just the start.
        if (member != nullptr && IsTextObject(member)) {
            NodeTransform identity("trs", "xyz");
            element->SetStartTransform(identity);
        } else {
            element->SetStartTransform(element->LiveTransform());
        }
        element->ClearPoseTransforms();
        element->AppendPoseTransform(element->StartTransform());
    }
    startCenter = ElementsCenter(ElementObjects());
    ResetActions();
}

void AnimPose::ResetElementsToNeutral() {
    // A separate pass, so that no bounds are measured while another element still has its old
    // placement.
    for (auto& element : elements) element->LiveTransform() = NodeTransform("trs", "xyz");
    NodeTransform neutral("trs", "xyz");
    for (auto& element : elements) {
        if (element->GetCamera() != nullptr) element->tweakCameraCacheUsed = false;
        if (Object* object = element->GetObject(); object != nullptr) {
            const BoundingBox box = object->LocalTreeBounds(DAGNode::kModePreview, false, nullptr);
            // An empty box has no usable centre, so the origin falls back to the default point.
            neutral.SetOrigin(box.IsEmpty() ? Point3{} : box.Center());
        }
        element->SetStartTransform(neutral);
    }
}

void AnimPose::MoveTextStartsIntoTweaks() {
    for (auto& element : elements) {
        if (!TextBlock::IsTextCharObject(element->GetObjectMember())) continue;
        // The tweak must take the start before the next lines overwrite it with the identity.
        element->SetTweakTransform(element->StartTransform());
        NodeTransform identity("trs", "xyz");
        element->SetStartTransform(identity);
    }
}

// Scene text.

int AnimPose::WriteBody(CommandIO& stream) {
    // Failures accumulate rather than stop the writing, so later parts are still attempted and one
    // error makes the result -1.
    int failed = AnimTrackSegment::WriteBody(stream) != 0 ? 1 : 0;
    // A pose with a warp writes only the base body and the warp block; its start centre, bounds,
    // settings, path action and visibility are not stored.
    if (warp != nullptr) {
        if (warp->WriteBlock(stream) != 0) failed = 1;
        return failed != 0 ? -1 : 0;
    }
    failed |= stream.PrintLine("startCenter %g %g %g\n", startCenter.x, startCenter.y, startCenter.z);
    failed |= stream.PrintLine("startBounds %g %g %g  %g %g %g\n", startBounds.minX, startBounds.minY, startBounds.minZ,
                               startBounds.maxX, startBounds.maxY, startBounds.maxZ);
    if (settings.WriteBlock(stream) != 0) failed = 1;
    if (pathAction.WriteBlock(stream) != 0) failed = 1;
    if (vis.WriteBlock(stream) != 0) failed = 1;
    return failed != 0 ? -1 : 0;
}

// The cast is unchecked, so the commands registered below may only run on an AnimPose.
static AnimPose& PoseOf(CommandEnabler& object) { return static_cast<AnimPose&>(object); }

void AnimPose::RegisterCommands() {
    RegisterBaseCommands();
    RegisterCommand("startCenter", [](CommandIO& stream, CommandEnabler& object) {
        ReadPoint(stream, PoseOf(object).startCenter);
        return kCommandOk;
    });
    RegisterCommand("startBounds", [](CommandIO& stream, CommandEnabler& object) {
        double values[6];
        if (stream.ReadSixDoubles(values) == kCommandOk)
            PoseOf(object).startBounds = BoundingBox{values[0], values[3], values[1], values[4], values[2], values[5]};
        return kCommandOk;
    });
    RegisterCommand("begin", [](CommandIO& stream, CommandEnabler& object) {
        AnimPose& pose = PoseOf(object);
        char className[64];
        if (!ReadWord(stream, className, sizeof className)) return kCommandFailed;
        const int base = pose.BeginBaseBlock(stream, className);
        // Here -2 means the base class does not know the block; any other result is final. Class
        // names matching none of the checks below fail the command.
        if (base != -2) return base;
        if (std::strcmp(className, "WarpInstance") == 0) {
            if (pose.warp == nullptr) pose.warp = std::make_unique<WarpInstance>();
            stream.PushObject(pose.warp.get());
            return kCommandOk;
        }
        if (std::strcmp(className, "AnimPoseSettings") == 0) {
            stream.PushObject(&pose.settings);
            return kCommandOk;
        }
        if (std::strcmp(className, "AnimPathAction") == 0) {
            stream.PushObject(&pose.pathAction);
            return kCommandOk;
        }
        if (std::strcmp(className, "AnimVis") == 0) {
            stream.PushObject(&pose.vis);
            return kCommandOk;
        }
        return kCommandFailed;
    });
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler& object) {
        // A pose read without its settings block gets what the block's own end gives, and
        // a record cut short before its end line what that line gives.
        const int result = ReadEndOf(stream, "AnimPose");
        if (result == kCommandOk) PoseOf(object).FinishCutShortRead();
        return result;
    });
}
