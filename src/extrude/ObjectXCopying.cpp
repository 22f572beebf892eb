// Copying an extruded object between scenes and merging it into a scene that already
// holds an object of its name: what happens to its face profile and its style under each
// clone mode. Also the selection of its face outlines and the renaming after its text.

#include "extrude/ObjectX.h"

#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileT.h"

#include "objects/Profile.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"
#include "foundation/GrowArray.h"
#include "foundation/NameTable.h"

#include <cstdio>
#include <cstring>

static bool SameClassName(const SceneMember& a, const SceneMember& b) {
    return std::strcmp(a.ClassName(), b.ClassName()) == 0;
}

// A name made free in the scene (and in `other` when given), in a member-name buffer.
static void FreeName(const SceneX& scene, const SceneX* other, const char* wanted, char (&out)[SceneMember::kNameSize]) {
    std::snprintf(out, sizeof out, "%s", wanted);
    const bool taken = scene.IsNameInUse(out, true) || (other != nullptr && other->IsNameInUse(out, true));
    if (taken) scene.MakeUniqueNameAgainst(other, out);
}

// The profile's kind clone constructor, reached through the scene's copy table; null when
// the kind is not copied.
static Profile* CloneProfile(SceneX& scene, const Profile& source, int32_t mode) {
    return dynamic_cast<Profile*>(scene.CloneMember(source, mode));
}

// The outline of a profile changed in place: automatic handles, then a new outline stamp
// so that every flattening recomputes.
static void SignalOutlineChange(Profile& profile) {
    profile.OutlineChanged();
    if (OutputPort* port = profile.FindNamedPort("Profile"); port != nullptr) port->TakeNewStamp();
}

void ObjectX::CloneReferences(const ObjectX& source, int32_t cloneMode) {
    SceneX* target = GetScene();
    const SceneX* sourceScene = source.GetScene();
    if (target == nullptr) return;
    const bool sameScene = target == sourceScene;

    if (cloneMode == 5) {
        if (!sameScene) return;
        face.Assign(source.face);
        style.Assign(source.style);
        return;
    }

    if (Profile* sourceFace = source.FaceProfile(); sourceFace != nullptr) {
        SceneMember* existing = target->FindMember(sourceFace->GetName());
        Profile* result = nullptr;
        if (cloneMode == 2 || cloneMode == 3 || existing == nullptr) {
            result = CloneProfile(*target, *sourceFace, cloneMode);
        } else if (cloneMode == 4 && !sameScene && SameClassName(*existing, *sourceFace)) {
            // An object coming back (an undo step) takes its profile back under its name:
            // the member of that name is the one it was built from, restored in place.
            result = CloneProfile(*target, *sourceFace, 4);
            if (result != nullptr) SignalOutlineChange(*result);
        } else if (cloneMode == 0) {
            if (sameScene) {
                result = sourceFace;
            } else if (SameClassName(*existing, *sourceFace)) {
                // The scene's copy table puts the source's contents into the member of
                // the same class and name.
                result = CloneProfile(*target, *sourceFace, 0);
                if (result != nullptr) SignalOutlineChange(*result);
            } else {
                result = CloneProfile(*target, *sourceFace, cloneMode);
            }
        } else if (auto* character = dynamic_cast<ProfileT*>(sourceFace); character != nullptr) {
            // Every character needs a profile of its own: the source profile takes a name
            // free in both scenes and a new copy is made from it (never the member of that
            // name, which a link by name would find).
            char name[SceneMember::kNameSize];
            FreeName(*target, sameScene ? nullptr : sourceScene, sourceFace->GetName(), name);
            if (sourceScene != nullptr && std::strcmp(name, sourceFace->GetName()) != 0)
                sourceFace->SetName(name);
            result = new ProfileT(*target, *character, cloneMode);  // the scene owns its members
        } else {
            result = dynamic_cast<Profile*>(existing);
        }
        if (result != nullptr) face.Assign(result->GetNameRef());
    }

    if (ObjectXStyle* sourceStyle = source.Style(); sourceStyle != nullptr) {
        auto* existing = dynamic_cast<ObjectXStyle*>(target->FindMember(sourceStyle->GetName()));
        ObjectXStyle* result = nullptr;
        if (sourceStyle->IsLathe() || sourceStyle->IsNoodle() || cloneMode == 2 || existing == nullptr) {
            // Copy mode 2 makes the name unique when it is taken.
            result = new ObjectXStyle(*target, *sourceStyle, 2);  // the scene owns its members
        } else {
            if (cloneMode == 0 && !sameScene) existing->AssignFrom(*sourceStyle);
            result = existing;
        }
        style.Assign(result->GetNameRef());
    }
}

void ObjectX::CopyTextCharacter(const ObjectX& source) {
    ProfileT* sourceProfile = source.TextCharProfile();
    ProfileT* profile = TextCharProfile();
    if (sourceProfile == nullptr || profile == nullptr) return;
    ::TextBlock* block = sourceProfile->TextBlock();
    if (GetScene() == source.GetScene()) {
        const TextChar* character = source.Character();
        if (block == nullptr || character == nullptr || profile == sourceProfile) return;
        TextChar* added = block->AddChar();
        added->Assign(*character);
        profile->SetCharIndex(block->CharCount() - 1);
        return;
    }
    if (block != nullptr && profile->TextBlock() != nullptr) profile->SetCharIndex(sourceProfile->CharIndex());
}

void ObjectX::AssignFrom(const ObjectX& source) {
    if (&source == this) return;
    CopyFrom(source);
    SceneX* scene = GetScene();
    if (scene == nullptr) return;
    const bool sameScene = scene == source.GetScene();

    if (Profile* sourceFace = source.FaceProfile(); sourceFace != nullptr) {
        SceneMember* existing = scene->FindMember(sourceFace->GetName());
        Profile* result = nullptr;
        if (existing != nullptr && sameScene) {
            result = sourceFace;
        } else if (existing != nullptr && SameClassName(*existing, *sourceFace)) {
            result = CloneProfile(*scene, *sourceFace, 0);
            if (result != nullptr) SignalOutlineChange(*result);
        } else {
            result = CloneProfile(*scene, *sourceFace, 0);
        }
        if (result != nullptr) face.Assign(result->GetNameRef());
    }

    if (ObjectXStyle* sourceStyle = source.Style(); sourceStyle != nullptr) {
        auto* existing = dynamic_cast<ObjectXStyle*>(scene->FindMember(sourceStyle->GetName()));
        if (existing == nullptr) existing = new ObjectXStyle(*scene, *sourceStyle, 0);  // owned by the scene
        else if (!sameScene) existing->AssignFrom(*sourceStyle);
        style.Assign(existing->GetNameRef());
    }
    CopyMeshingValues(source);
    BindPorts();
    Rebuild();
}

void ObjectX::AssignFromLinked(const ObjectX& source) {
    if (&source == this) return;
    CopyFrom(source);
    SceneX* scene = GetScene();
    if (scene == nullptr) return;

    if (Profile* sourceFace = source.FaceProfile(); sourceFace != nullptr) {
        auto* existing = dynamic_cast<Profile*>(scene->FindMember(sourceFace->GetName()));
        if (existing != nullptr) {
            if (!face.Equals(existing->GetNameRef())) face.Assign(existing->GetNameRef());
            if (existing != sourceFace && SameClassName(*existing, *sourceFace)) {
                CloneProfile(*scene, *sourceFace, 0);
                SignalOutlineChange(*existing);
            }
        } else {
            // A name this scene knows without a member is taken over by the clone, so
            // that what referred to it finds the profile again.
            const bool nameKnown = scene->GetNameTable().Contains(sourceFace->GetName(), true, false) != 0;
            char wanted[SceneMember::kNameSize];
            std::snprintf(wanted, sizeof wanted, "%s", sourceFace->GetName());
            if (Profile* clone = CloneProfile(*scene, *sourceFace, 1); clone != nullptr) {
                if (nameKnown && std::strcmp(clone->GetName(), wanted) != 0) clone->SetName(wanted);
                face.Assign(clone->GetNameRef());
            }
        }
    }

    if (ObjectXStyle* sourceStyle = source.Style(); sourceStyle != nullptr) {
        auto* existing = dynamic_cast<ObjectXStyle*>(scene->FindMember(sourceStyle->GetName()));
        if (existing == nullptr) existing = new ObjectXStyle(*scene, *sourceStyle, 1);  // owned by the scene
        style.Assign(existing->GetNameRef());
    }
    meshingOn = source.meshingOn;
    draftTileResolution = source.draftTileResolution;
    bestTileResolution = source.bestTileResolution;
    draftEdgeMeshing = source.draftEdgeMeshing;
    bestEdgeMeshing = source.bestEdgeMeshing;
    BindPorts();
    Rebuild();
}

// ---- Text ------------------------------------------------------------------------------------

void ObjectX::RenameTextCharacter(const char* newName) {
    ProfileT* profile = TextCharProfile();
    ::TextBlock* block = profile != nullptr ? profile->TextBlock() : nullptr;
    SceneX* scene = GetScene();
    if (block == nullptr || scene == nullptr) return;
    block->SetOfficialName(ByteString(newName != nullptr ? newName : ""));
    const TextChar* character = Character();
    if (character == nullptr) return;
    char name[SceneMember::kNameSize];
    std::snprintf(name, sizeof name, "%s", GetName());
    if (!block->MakeCharObjectName(character->Char, name)) return;
    if (std::strcmp(name, GetName()) != 0 && scene->IsNameInUse(name, true)) scene->MakeUniqueName(name);
    SetName(name);
}

// ---- Selection of the face outlines ------------------------------------------------------------

static InputProfile2* FaceOutlineOf(const ObjectX& object) {
    Profile* profile = object.FaceProfile();
    return profile != nullptr ? profile->Outline() : nullptr;
}

void ObjectX::ClearFaceSelection() {
    if (InputProfile2* outline = FaceOutlineOf(*this); outline != nullptr) {
        for (CompositeCurve2& composite : outline->outlines) composite.ClearPointSelection();
    }
}

void ObjectX::ClearFacePointSelection(bool flag) {
    if (!flag) return;
    if (Profile* profile = FaceProfile(); profile != nullptr) profile->ClearPointSelection();
}

void ObjectX::ToggleOutlineSelection(bool invert) {
    InputProfile2* outline = FaceOutlineOf(*this);
    if (outline == nullptr || outline->outlines.Count() == 0) return;
    PointerArray scratch;
    bool anySelected = false;
    for (CompositeCurve2& composite : outline->outlines) {
        if (composite.selected != 0) {
            if (!invert) {
                anySelected = true;
                break;
            }
            composite.selected = 0;
            continue;
        }
        if (invert) {
            composite.selected = 1;
            composite.SelectAllPoints(scratch, true);
        }
    }
    if (!IsLathe() && !invert && !anySelected) outline->outlines[0].selected = 1;
}
