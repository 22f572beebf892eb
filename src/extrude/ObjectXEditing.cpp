// Edits that replace the extruded object's face profile with a new outline profile:
// turning an extrusion into a lathe and back, and detaching a text character from its text.

#include "extrude/ObjectX.h"

#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileI.h"
#include "extrude/ProfileT.h"

#include "objects/Profile.h"
#include "scene/SceneX.h"
#include "geometry2d/InputProfile2.h"

#include <cstdio>
#include <cstring>

// The built-in shape a new lathe face starts from, and its size.
static constexpr int32_t kLatheFaceShape = 6;
static constexpr double kLatheFaceSize = 50.0;

// A new outline profile named after the object ("<object>-faceProfile"), made unique in
// the scene when the name is taken. The scene owns it.
static ProfileI* NewFaceProfile(SceneX& scene, const char* objectName) {
    char name[SceneMember::kNameSize];
    std::snprintf(name, sizeof name, "%s-faceProfile", objectName);
    if (scene.IsNameInUse(name, true)) scene.MakeUniqueName(name);
    return new ProfileI(scene, name);
}

void ObjectX::ToggleLathe(const char* bevelProfileName) {
    ObjectXStyle* s = Style();
    SceneX* scene = GetScene();
    if (s == nullptr || scene == nullptr || s->IsNoodle()) return;

    if (s->IsExtrude()) {
        SetExtrusionStyle(kStyleLathe);
        s->SetBuildAxis(kBuildAxisY);
        // The face outline becomes the lathe's outline, mirrored about its axis.
        if (Profile* former = FaceProfile(); former != nullptr) {
            s->SetPerimProfile(former->GetName());
            s->SetHoleProfile(former->GetName());
            if (InputProfile2* outline = former->Outline(); outline != nullptr) {
                outline->mirror = 1;
                outline->MakeAllCustom();
            }
            former->OutlineChanged();
        }
        ProfileI* replacement = NewFaceProfile(*scene, GetName());
        SetFace(replacement->GetName());
        replacement->SetShape(kLatheFaceShape, kLatheFaceSize, kLatheFaceSize);
        return;
    }

    // A lathe: its outline, unmirrored, becomes the face of a plain extrusion again.
    ProfileI* replacement = NewFaceProfile(*scene, GetName());
    if (Profile* perimeter = s->PerimProfile(); perimeter != nullptr) {
        if (const InputProfile2* outline = perimeter->Outline(); outline != nullptr) {
            InputProfile2 copy = *outline;
            copy.mirror = 0;
            copy.MakeAllCustom();
            replacement->SetOutline(copy);
        }
    }
    SetFace(replacement->GetName());
    SetExtrusionStyle(kStyleExtrude);
    s->SetBuildAxis(kBuildAxisZ);
    const char* bevel = bevelProfileName != nullptr ? bevelProfileName : "";
    s->SetPerimProfile(bevel);
    s->SetHoleProfile(bevel);
}

int ObjectX::ConvertToOutline() {
    SceneX* scene = GetScene();
    Profile* character = TextCharProfile();
    if (scene == nullptr || character == nullptr) return 0;

    char name[SceneMember::kNameSize];
    std::snprintf(name, sizeof name, "Converted %s", character->GetName());
    if (scene->IsNameInUse(name, true)) scene->MakeUniqueName(name);
    auto* converted = new ProfileI(*scene, name);  // the scene owns its members
    if (const InputProfile2* outline = character->Outline(); outline != nullptr) converted->SetOutline(*outline);
    SetFace(converted->GetName());

    std::snprintf(name, sizeof name, "Converted %s", GetName());
    if (scene->IsNameInUse(name, true)) scene->MakeUniqueName(name);
    return SetName(name);
}
