#include "scene/MemberRegistry.h"

#include "text/TextBlock.h"
#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "materials/MaterialX.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileI.h"
#include "extrude/ProfileL.h"
#include "extrude/ProfileM.h"
#include "extrude/ProfileT.h"
#include "effects/FlagCluster.h"
#include "objects/ObjectC.h"
#include "objects/ObjectP.h"
#include "scene/CameraX.h"
#include "scene/Group.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"
#include "anim/AnimGlobals.h"
#include "anim/AnimTrack.h"

#include <cstring>

// Every stored scene class is registered here, in one place above the model folders: the
// scene's class factory and its copy table. A new member class joins with one line in each
// table.

namespace scene {

// ---- The class factory ----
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
    {"ObjectC-FlagCluster", kKindObject, "object", false, &Make<FlagCluster>},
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
    {"ImageFile", kKindImageFile, "imagefile", false, &Make<ImageFile>},
    {"ImageMap", kKindImageMap, "imagemap", false, &Make<ImageMap>},
    {"MaterialX", kKindMaterial, "material", true, &Make<MaterialX>},
    {"AnimGlobals", kKindAnimGlobals, "", false, &Make<AnimGlobals>},
    {"AnimTrack", kKindAnimTrack, "anim_track", false,
     [](SceneX& scene, const char* name) -> SceneMember* { return new AnimTrack(scene, name, AnimTrack::kObjectTrack); }},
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

// ---- The copy table ----

// Classes are chosen by class name; a member whose class name does not match its type
// is not copied (dynamic_cast), rather than being read as the wrong class.
template <class T>
static SceneMember* CopyInto(SceneX& scene, const SceneMember& source, int32_t copyMode) {
    const auto* typed = dynamic_cast<const T*>(&source);
    return typed != nullptr ? new T(scene, *typed, copyMode) : nullptr;
}

template <class T>
static SceneMember* CopyNamed(SceneX& scene, const char* name, const SceneMember& source) {
    const auto* typed = dynamic_cast<const T*>(&source);
    return typed != nullptr ? new T(scene, name, *typed) : nullptr;
}

template <class T>
static void AssignProfile(SceneMember& target, const SceneMember& source) {
    auto* to = dynamic_cast<T*>(&target);
    const auto* from = dynamic_cast<const T*>(&source);
    if (to != nullptr && from != nullptr) to->AssignFrom(*from);
}

// The animation records copy with their own Assign.
template <class T>
static void AssignRecord(SceneMember& target, const SceneMember& source) {
    auto* to = dynamic_cast<T*>(&target);
    const auto* from = dynamic_cast<const T*>(&source);
    if (to != nullptr && from != nullptr) to->Assign(*from);
}

static void AssignCamera(SceneMember& target, const SceneMember& source) {
    auto* to = dynamic_cast<CameraX*>(&target);
    const auto* from = dynamic_cast<const CameraX*>(&source);
    if (to != nullptr && from != nullptr) to->CopyFrom(*from);
}

static void AssignLight(SceneMember& target, const SceneMember& source) {
    auto* to = dynamic_cast<LightX*>(&target);
    const auto* from = dynamic_cast<const LightX*>(&source);
    if (to != nullptr && from != nullptr) to->AssignLight(*from);
}

static void AssignObjectP(SceneMember& target, const SceneMember& source) {
    auto* to = dynamic_cast<ObjectP*>(&target);
    const auto* from = dynamic_cast<const ObjectP*>(&source);
    if (to != nullptr && from != nullptr) to->AssignFrom(*from);
}

static void AssignImageMap(SceneMember& target, const SceneMember& source) {
    auto* to = dynamic_cast<ImageMap*>(&target);
    const auto* from = dynamic_cast<const ImageMap*>(&source);
    if (to != nullptr && from != nullptr) to->CopyFrom(*from);
}

static void AssignMaterial(SceneMember& target, const SceneMember& source) {
    auto* to = dynamic_cast<MaterialX*>(&target);
    const auto* from = dynamic_cast<const MaterialX*>(&source);
    if (to != nullptr && from != nullptr) to->Assign(*from);
}

// Restores come from another scene (an undo snapshot or a merged scene).
static void RestoreObjectP(SceneMember& target, const SceneMember& source) {
    auto* to = dynamic_cast<ObjectP*>(&target);
    const auto* from = dynamic_cast<const ObjectP*>(&source);
    if (to != nullptr && from != nullptr) to->AssignFromScene(*from);
}

// The classes copied between scenes. A member class joins with one line: its class name,
// its two copy constructors and its plain and restoring in-place copies (the same
// function when the class has one). Groups and gradients are never copied.
static const MemberCopier kMemberCopiers[] = {
    {"CameraX", &CopyInto<CameraX>, &CopyNamed<CameraX>, &AssignCamera, &AssignCamera},
    {"LightX", &CopyInto<LightX>, &CopyNamed<LightX>, &AssignLight, &AssignLight},
    {"ObjectP", &CopyInto<ObjectP>, &CopyNamed<ObjectP>, &AssignObjectP, &RestoreObjectP},
    {"ObjectX", &CopyInto<ObjectX>, &CopyNamed<ObjectX>,
     [](SceneMember& t, const SceneMember& s) {
         if (auto* to = dynamic_cast<ObjectX*>(&t); to != nullptr)
             if (const auto* from = dynamic_cast<const ObjectX*>(&s); from != nullptr) to->AssignFrom(*from);
     },
     [](SceneMember& t, const SceneMember& s) {
         if (auto* to = dynamic_cast<ObjectX*>(&t); to != nullptr)
             if (const auto* from = dynamic_cast<const ObjectX*>(&s); from != nullptr) to->AssignFromLinked(*from);
     }},
    {"TextBlock", &CopyInto<TextBlock>, &CopyNamed<TextBlock>,
     [](SceneMember& t, const SceneMember& s) {
         if (auto* to = dynamic_cast<TextBlock*>(&t); to != nullptr)
             if (const auto* from = dynamic_cast<const TextBlock*>(&s); from != nullptr) to->AssignWithLink(*from);
     },
     [](SceneMember& t, const SceneMember& s) {
         if (auto* to = dynamic_cast<TextBlock*>(&t); to != nullptr)
             if (const auto* from = dynamic_cast<const TextBlock*>(&s); from != nullptr) to->AssignWithLink(*from);
     }},
    {"ProfileT", &CopyInto<ProfileT>, &CopyNamed<ProfileT>,
     [](SceneMember& t, const SceneMember& s) {
         if (auto* to = dynamic_cast<ProfileT*>(&t); to != nullptr)
             if (const auto* from = dynamic_cast<const ProfileT*>(&s); from != nullptr) {
                 to->AssignFrom(*from);
                 to->OutlinePort().TakeNewStamp();  // flattenings of the old outline are stale
             }
     },
     [](SceneMember& t, const SceneMember& s) {
         if (auto* to = dynamic_cast<ProfileT*>(&t); to != nullptr)
             if (const auto* from = dynamic_cast<const ProfileT*>(&s); from != nullptr) {
                 to->AssignFrom(*from);
                 to->OutlinePort().TakeNewStamp();  // flattenings of the old outline are stale
             }
     }},
    {"ProfileI", &CopyInto<ProfileI>, &CopyNamed<ProfileI>, &AssignProfile<ProfileI>, &AssignProfile<ProfileI>},
    {"ProfileL", &CopyInto<ProfileL>, &CopyNamed<ProfileL>, &AssignProfile<ProfileL>, &AssignProfile<ProfileL>},
    {"ProfileM", &CopyInto<ProfileM>, &CopyNamed<ProfileM>, &AssignProfile<ProfileM>, &AssignProfile<ProfileM>},
    {"ObjectXStyle", &CopyInto<ObjectXStyle>, &CopyNamed<ObjectXStyle>, &AssignProfile<ObjectXStyle>, &AssignProfile<ObjectXStyle>},
    {"ImageFile", &CopyInto<ImageFile>, &CopyNamed<ImageFile>, &AssignProfile<ImageFile>, &AssignProfile<ImageFile>},
    {"ImageMap", &CopyInto<ImageMap>, &CopyNamed<ImageMap>, &AssignImageMap, &AssignImageMap},
    {"ObjectC-FlagCluster", &CopyInto<FlagCluster>, &CopyNamed<FlagCluster>, &AssignProfile<FlagCluster>,
     &AssignProfile<FlagCluster>},
    {"MaterialX", &CopyInto<MaterialX>, &CopyNamed<MaterialX>, &AssignMaterial, &AssignMaterial},
    {"AnimGlobals", &CopyInto<AnimGlobals>, &CopyNamed<AnimGlobals>, &AssignRecord<AnimGlobals>, &AssignRecord<AnimGlobals>},
    {"AnimTrack", &CopyInto<AnimTrack>, &CopyNamed<AnimTrack>, &AssignRecord<AnimTrack>, &AssignRecord<AnimTrack>},
};

const MemberCopier* FindMemberCopier(const char* className) {
    if (className == nullptr) return nullptr;
    for (const MemberCopier& entry : kMemberCopiers) {
        if (std::strcmp(entry.className, className) == 0) return &entry;
    }
    return nullptr;
}

void TakeUnresolvedReferencesOf(SceneMember& target, const SceneMember& saved) {
    auto* style = dynamic_cast<ObjectXStyle*>(&target);
    const auto* savedStyle = dynamic_cast<const ObjectXStyle*>(&saved);
    if (style != nullptr && savedStyle != nullptr) style->TakeUnresolvedBevelsOf(*savedStyle);
}

// ---- The text model, as the scene sees it ----

bool FindTextCharacter(const SceneMember* object, SceneMember*& block, int32_t& index) {
    // Only extruded objects are characters (a scene may hold members of other classes of
    // kind object).
    if (dynamic_cast<const ObjectX*>(object) == nullptr) return false;
    const ProfileT* profile = TextBlock::CharProfileOf(object);
    if (profile == nullptr) return false;
    block = profile->TextBlock();
    index = profile->CharIndex();
    return true;
}

bool IsTextBlockLinked(const SceneMember& block) {
    const auto* text = dynamic_cast<const TextBlock*>(&block);
    return text != nullptr && text->IsLinked != 2;
}

ByteString TextObjectNameOf(const SceneMember& block) {
    const auto* text = dynamic_cast<const TextBlock*>(&block);
    return text != nullptr ? text->GetOfficialName(false) : ByteString();
}

void SetTextObjectName(SceneMember& block, const char* name) {
    if (auto* text = dynamic_cast<TextBlock*>(&block); text != nullptr) text->SetOfficialName(ByteString(name));
}

void SetTextCharacterIndex(SceneMember& object, int32_t index) {
    if (dynamic_cast<const ObjectX*>(&object) == nullptr) return;
    if (ProfileT* profile = TextBlock::CharProfileOf(&object); profile != nullptr) profile->SetCharIndex(index);
}

int32_t RemoveTextCharacter(SceneMember& block, int32_t index) {
    auto* text = dynamic_cast<TextBlock*>(&block);
    if (text == nullptr || index < 0 || index >= text->CharCount()) return -1;
    text->RemoveChar(index);
    return text->CharCount();
}

}  // namespace scene
