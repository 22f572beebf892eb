#pragma once

// Small scenes for the animation tests: a text-style null (children of a text null count
// as top-level elements) holding cubes, and a track bound to it with one pose.

#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"

#include "scene/SceneX.h"
#include "objects/ObjectP.h"

#include "support/SceneTextStream.h"

#include <string>
#include <vector>

namespace animtest {

/// A null that heads a text, at the origin under a track node ("<name> Node") at the
/// origin under the root, as 3D text stands on its track: the letters are then top level
/// for animation.
inline ObjectP* MakeTextNull(SceneX& scene, const char* name) {
    const std::string nodeName = std::string(name) + " Node";
    CreateNullPrimitive(scene, nodeName.c_str(), ObjectP::kNull3D);
    ObjectP* text = CreateNullPrimitive(scene, name, ObjectP::kNullTextBlock);
    text->SetParentByName(nodeName.c_str());
    return text;
}

/// A cube of edge `size` at x, under the root.
inline ObjectP* MakeCube(SceneX& scene, const char* name, double x, double size = 2.0) {
    ObjectP* cube = CreateCubePrimitive(scene, name, size, size, size);
    cube->GetLocalTransform().SetTranslate(Point3{x, 0.0, 0.0});
    return cube;
}

/// A track named after the target, bound to it, moving the target and the objects, with
/// one pose over first .. last whose elements are made from them.
inline AnimTrack* MakeTrackWithPose(SceneX& scene, SceneMember* target, const std::vector<SceneMember*>& objects,
                                    int32_t first, int32_t last) {
    std::string name = std::string(target->GetName()) + "_AnimTrack";
    auto* track = new AnimTrack(scene, name.c_str(), AnimTrack::kObjectTrack);
    track->SetTargetNode(target->GetNameRef());
    std::vector<SceneMember*> all{target};
    all.insert(all.end(), objects.begin(), objects.end());
    track->SetAssociatedObjects(all);
    AnimPose& pose = track->AppendPose();
    pose.SetFrameStart(first);
    pose.SetLength(last - first + 1);
    pose.CreateElementCaches(all);
    pose.SetChanged(true);
    return track;
}

/// Rebuilds every segment of the track (as the track manager does after reading).
inline void RebuildAll(AnimTrack& track) {
    std::vector<AnimTrackSegment*> list = track.SegmentList();
    for (size_t i = 0; i < list.size(); ++i) list[i]->Evaluate(list, int32_t(i), false);
}

/// The scene's text with every member written.
inline std::string SceneText(SceneX& scene) {
    scene.SetWriteAll(true);
    return tolbtest::WriteText(scene);
}

/// The world position of a node's pivot.
inline Point3 WorldPivot(DAGNode& node) {
    Point3 p;
    TransformPoint3(p, node.GetWorldMatrix(), node.GetLocalTransform().GetOrigin());
    return p;
}

}  // namespace animtest
