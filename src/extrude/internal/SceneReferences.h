#pragma once

class NameRef;
class SceneX;

namespace extrude::detail {

/// The source's reference for a copy in `targetScene`: within one scene the reference is
/// shared; into another scene the same name in the target's own table (a reference into
/// another scene's table would outlive that scene). An unset reference stays unset.
void CopyReference(NameRef& target, const NameRef& source, SceneX& targetScene, const SceneX* sourceScene);

}  // namespace extrude::detail
