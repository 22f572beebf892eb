// The object commands that give an extruded object another source or another kind: a new
// Illustrator file for its face, and the turn from vector object to lathe and back.

#include "managers/DravObjectManager.h"

#include "managers/DravTrackManager.h"
#include "managers/internal/UserQuestions.h"

#include "anim/AnimTrack.h"

#include "extrude/ObjectX.h"
#include "extrude/ProfileI.h"
#include "extrude/ProfileL.h"
#include "extrude/ProfileM.h"
#include "objects/Profile.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "text/TextBlock.h"
#include "toolkit/qvFilePath.h"
#include "foundation/AttentionMessage.h"
#include "foundation/PathString.h"

#include <cstdio>
#include <string>
#include <vector>

using managers::detail::AskUser;

// The refusals come before the file dialog, so nothing has changed when one is returned: 203
// without a current object, 202 for a selection of more than one, 204 when there is no face
// profile of a kind handled here. 209 means the dialog gave no file. Otherwise the result comes
// from the helper that does the replacing.
int32_t DravObjectManager::ReplaceIllustratorFile() {
    if (currentObject == nullptr) return 203;
    if (SelectedObjectCount() > 1) return 202;
    auto* extruded = dynamic_cast<ObjectX*>(currentObject);
    Profile* face = extruded != nullptr ? extruded->FaceProfile() : nullptr;
    if (face == nullptr) return 204;
    auto* cycle = dynamic_cast<ProfileM*>(face);
    auto* outline = dynamic_cast<ProfileI*>(face);
    const char* format = nullptr;
    // The kind of face picks the wording: a ProfileM first, then a ProfileI with a layer name,
    // then a ProfileI whose layer name is empty. A face of another kind leaves with 204, so format
    // is set by the time the prompt is built.
    if (cycle != nullptr)
        format = "\rSelect a new Illustrator file to Replace the Layer Cycling 0bject: %s";
    else if (outline != nullptr && outline->LayerName()[0] != '\0')
        format = "\rSelect a new Illustrator file to Replace the Layer Object: %s";
    else if (outline != nullptr)
        format = "\rSelect a new Illustrator file to Replace the Object: %s";
    else
        return 204;
    char prompt[400];
    // A long object name is cut so that the prompt fits in 399 characters and its terminator.
    std::snprintf(prompt, sizeof prompt, format, extruded->GetName());

    // The options follow the outline's kind and cannot be changed.
    bool layers = cycle != nullptr || (outline != nullptr && outline->LayerName()[0] != '\0');
    bool layerCycle = cycle != nullptr;
    bool colors = false, dismantle = false, centre = true;
    qvFileSpec spec;
    if (!spec.ChooseIllustratorFile(prompt, true, cycle != nullptr, layers, layerCycle, colors, dismantle, centre, 0,
                                    nullptr))
        return 209;
    PathString path;
    spec.CopyPathTo(path);
    // A layer cycle is marked changed and announced here, and only on result 0; a failed
    // replacement passes its code on and leaves the object unmarked.
    if (cycle != nullptr) {
        const int32_t result = ReplaceLayerCycle(path.CStr(), *cycle);
        if (result == 0) {
            extruded->MarkChanged();
            SelectionChanged(false);
        }
        return result;
    }
    // A file without a usable outline is reported, not passed off as replaced.
    return ReplaceFaceFromFile(path.CStr());
}

// Works in two passes: the selection is first gathered into a list, then the objects in it are
// toggled. The walk with its cursor is thus over before any object changes kind.
void DravObjectManager::ConvertVectorLathe() {
    if (scene == nullptr || currentObject == nullptr) {
        ShowAttentionMessage("\rNothing to convert.\r\rSelect a Vector or Lathe object and try again.");
        return;
    }
    std::vector<ObjectX*> list;
    bool textSelected = false;
    int32_t cursor = 0;
    while (Object* object = NextSelectedObject(cursor)) {
        // This test stands before the cast, so a text character stays out of the list even if it
        // is an ObjectX itself. It is remembered for the messages below.
        if (TextBlock::IsTextCharObject(object)) {
            textSelected = true;
            continue;
        }
        if (auto* extruded = dynamic_cast<ObjectX*>(object)) list.push_back(extruded);
    }
    if (list.empty()) {
        ShowAttentionMessage(textSelected
                                 ? "\rText objects cannot be converted.\r\rSelect a Vector or Lathe object and try again."
                                 : "\rOnly Vector and Lathe objects can be converted.\r\rSelect a Vector or Lathe "
                                   "object and try again.");
        return;
    }
    // Only the answer 1, the Yes button, goes on. The question comes before the undo step, so
    // declining leaves no entry in the history.
    if (AskUser("\rConverting to a different object type may cause the loss of some of your settings for the "
                "selected objects.\r\rContinue?",
                "Yes", "No", nullptr) != 1)
        return;

    // The undo step covers the tracks as well as the objects to be converted, and has to be
    // recorded before the first ToggleLathe to hold their old state.
    GrowArray<SceneMember*> members;
    if (trackManager != nullptr)
        for (int32_t i = 0; i < trackManager->TrackCount(); ++i) members.Append(trackManager->GetTrack(i));
    for (ObjectX* object : list) members.Append(object);
    RecordUndoForMembers(members, false);

    // The bevel is looked up once and handed to every object by name. If the scene cannot supply
    // it, ToggleLathe gets a null name and the conversion still runs.
    const int32_t bevelIndex = FindBuiltinBevelIndex("Bevel, Medium");
    const Profile* bevel = bevelIndex >= 0 ? GetOrCopyBuiltinBevel(scene, bevelIndex) : nullptr;
    for (ObjectX* object : list) object->ToggleLathe(bevel != nullptr ? bevel->GetName() : nullptr);
    SelectionChanged(false);
    // Reached only when at least one object was converted; a selection of nothing but text has
    // already left with its own message.
    if (textSelected)
        ShowAttentionMessage("\rText objects cannot be converted. The other non-text selected objects were converted.");
}
