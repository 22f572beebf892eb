#pragma once

#include "foundation/GrowArray.h"

#include <span>

class ObjectXStyle;
class SceneMember;

// What the editing code asks of the extruded objects among scene members.

/// True for an extruded object (class "ObjectX") whose style makes a plain extrusion,
/// neither a lathe ("ExtrusionDravLathe") nor a noodle ("ExtrusionNoodle"); false for
/// anything else, an extruded object without a style included.
bool IsPlainExtrusion(const SceneMember* member);

/// The styles of the text objects (object type 2) among the members, a group standing
/// for its direct children: `out` is emptied, then each style is appended unless a style
/// of the same name is already in it. What a style edit of the members may change.
void CollectTextObjectStyles(std::span<SceneMember* const> members, GrowArray<ObjectXStyle*>& out);
