#include "scene/internal/MemberClassTable.h"

#include "scene/CameraX.h"
#include "scene/Group.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include "objects/ObjectC.h"
#include "objects/ObjectP.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileI.h"
#include "extrude/ProfileL.h"
#include "extrude/ProfileM.h"
#include "extrude/ProfileT.h"
#include "text/TextBlock.h"

#include <cstring>

namespace scene::detail {

template <class T>
static SceneMember* Make(SceneX& scene, const char* name) {
    return new T(scene, name);
}

// The classes of the scene-command text, in the order the factory tries them. A member
// class joins with one line: class name, kind, automatic-name prefix, whether that name is
// made unique (profiles and materials), and its maker (a lambda for constructors with
// further arguments). The "AnimGlobals" line's maker makes each scene's own globals; a
// "begin AnimGlobals" line pushes those instead of making new ones. Class names beginning
// with "ObjectC" advance the automatic-name counter even when no line matches them.
static const MemberClass kMemberClasses[] = {
    {"ObjectP", kKindObject, "object", false, &Make<ObjectP>},
    {"ObjectC", kKindObject, "object", false, &Make<ObjectC>},
    {"ObjectX", kKindObject, "object", false, &Make<ObjectX>},
    {"Group", kKindGroup, "|DRAV_GROUP", false, &Make<Group>},
    {"LightX", kKindLight, "light", false, &Make<LightX>},
    {"CameraX", kKindCamera, "camera", false, &Make<CameraX>},
    {"TextBlock", kKindTextBlock, "text_block", false, &Make<TextBlock>},
    {"ProfileT", kKindProfile, "profile", true,
     [](SceneX& scene, const char* name) -> SceneMember* { return new ProfileT(scene, name, nullptr, 0); }},
    {"ProfileI", kKindProfile, "profile", true, &Make<ProfileI>},
    {"ProfileL", kKindProfile, "profile", true, &Make<ProfileL>},
    {"ProfileM", kKindProfile, "profile", true, &Make<ProfileM>},
    {"ObjectXStyle", kKindObjectStyle, "objectstyle", false,
     [](SceneX& scene, const char* name) -> SceneMember* { return new ObjectXStyle(scene, name, kAllParts); }},
};

const MemberClass* FindMemberClass(const char* className) {
    if (className == nullptr) return nullptr;
    for (const MemberClass& entry : kMemberClasses) {
        if (std::strcmp(entry.className, className) == 0) return &entry;
    }
    return nullptr;
}

const MemberClass* FindMemberClassOfKind(int32_t kind) {
    for (const MemberClass& entry : kMemberClasses) {
        if (entry.kind == kind) return &entry;
    }
    return nullptr;
}

}  // namespace scene::detail
