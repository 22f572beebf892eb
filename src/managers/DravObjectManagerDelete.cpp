// The object manager's delete, duplicate and copy-and-paste commands: they keep the tracks
// in step with the scene, so that tracks that move nothing go and copies land on the
// tracks and at the poses of their originals.

#include "managers/DravObjectManager.h"

#include "managers/DravTrackManager.h"
#include "managers/internal/UserQuestions.h"

#include "anim/AnimTrack.h"
#include "app/SceneClipboard.h"
#include "app/TolbraneApp.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "managers/DravPrefs.h"
#include "objects/ObjectP.h"
#include "scene/MemberNames.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "text/TextAttr.h"
#include "text/TextBlock.h"
#include "text/TextLayout.h"
#include "foundation/AttentionMessage.h"
#include "foundation/Failure.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using managers::detail::AskUser;

static PointerArray SelectionOf(const SceneX& scene) {
    PointerArray list;
    for (int32_t i = 0; i < scene.SelectionCount(); ++i) list.Append(scene.GetSelected(i));
    return list;
}

// A direct child of the scene root: a track's node or, in set mode, a set.
static bool IsTopLevelNode(const SceneMember* member) {
    const auto* node = dynamic_cast<const DAGNode*>(member);
    return node != nullptr && node->GetParent() != nullptr && node->GetParent()->GetKind() == kKindRoot;
}

static bool Listed(const NameRefArray& list, const void* member) {
    for (const NameRef& ref : list)
        if (ref.Value() == member) return true;
    return false;
}

// Asks about every track that deleting the listed members would leave moving nothing (an
// object track all of whose objects go) or whose node goes; false when one answer is "No".
static bool ConfirmTrackRemoval(const DravTrackManager& tracks, const NameRefArray& doomed) {
    if (tracks.IsSetMode()) return true;
    const double frame = tracks.GetCurrentFrame();
    for (int32_t i = 0; i < tracks.TrackCount(); ++i) {
        const AnimTrack& track = *tracks.GetTrack(i);
        const Object* node = track.GetTargetObject();
        bool covered = false;
        if (track.GetTrackType() == DravTrackManager::kObjectTrack) {
            int32_t objects = 0;
            covered = true;
            for (SceneMember* object : track.CollectAssociatedObjects(frame, false)) {
                if (object == nullptr || object == node) continue;
                ++objects;
                covered = covered && Listed(doomed, object);
            }
            covered = covered && objects > 0;
        }
        if (!covered && !(node != nullptr && Listed(doomed, node))) continue;
        char question[400];
        std::snprintf(question, sizeof question, "\rThis operation will remove the track:\r'%s'\r\rContinue?",
                      node != nullptr ? node->GetName() : track.GetDisplayName());
        if (AskUser(question, "Yes", "No", nullptr) != 1) return false;
    }
    return true;
}

// A track's list of the objects it moves lets go of the ones just deleted: an entry naming
// no object is saved empty and dropped by the next read.
static void ForgetDeletedTrackObjects(DravTrackManager& tracks) {
    for (int32_t t = 0; t < tracks.TrackCount(); ++t) {
        AnimTrack& track = *tracks.GetTrack(t);
        for (int32_t i = track.AssociatedObjects().Count() - 1; i >= 0; --i)
            if (track.AssociatedObjects()[i].Value() == nullptr) track.RemoveAssociatedObjectAt(i);
    }
}

// The camera and light tracks whose node the deletion takes, by name. The question above tells
// the person such a track goes with its node; the tidying of empty tracks keeps camera and
// light tracks (they move no objects of their own), and a track left without its node would
// be given a new one, a null named after the track, at the project's next read.
static std::vector<std::string> TracksLosingTheirNode(const DravTrackManager& tracks, const NameRefArray& doomed) {
    std::vector<std::string> names;
    if (tracks.IsSetMode()) return names;
    for (int32_t i = 0; i < tracks.TrackCount(); ++i) {
        const AnimTrack& track = *tracks.GetTrack(i);
        const int32_t type = track.GetTrackType();
        if (type != DravTrackManager::kCameraTrack && type != DravTrackManager::kLightTrack) continue;
        if (const Object* node = track.GetTargetObject(); node != nullptr && Listed(doomed, node))
            names.emplace_back(track.GetName());
    }
    return names;
}

void DravObjectManager::DeleteSelectedObjects(bool ask, bool /*checkTextBlocks*/, bool recordUndo) {
    if (scene == nullptr) return;
    SceneX& sc = *scene;
    if (sc.GetFirstSelected() != nullptr) {
        NameRefArray doomed;
        CollectForDeletion(doomed, SelectionOf(sc));
        if (trackManager == nullptr || !ask || ConfirmTrackRemoval(*trackManager, doomed)) {
            const std::vector<std::string> losingNode =
                trackManager != nullptr ? TracksLosingTheirNode(*trackManager, doomed) : std::vector<std::string>{};
            if (recordUndo) RecordUndoForSceneType1(sc, true);
            DeleteTextCharacters(sc);
            if (trackManager != nullptr) {
                ForgetDeletedTrackObjects(*trackManager);
                trackManager->RemoveEmptyTracks(ask);
                for (const std::string& name : losingNode) {
                    AnimTrack* track = sc.FindAnimTrack(name.c_str());
                    if (track != nullptr && track->GetTargetObject() == nullptr)
                        trackManager->DeleteTracks(trackManager->IndexOfTrack(track), true, false);
                }
            }
            // The outlines and styles only the deleted objects used go with them, as the
            // next read would drop them: what OK writes is then what a read of it keeps.
            sc.MarkListsChanged(1, true);
        }
    }
    RefreshAfterEdit(true, false);
    SelectionChanged(false);
}

// ---- Copy and paste -----------------------------------------------------------------------

// The application's clipboard, or one of the call's own when there is no application.
class ClipboardAccess {
public:
    ClipboardAccess() {
        TolbraneApp* app = GetApp();
        clipboard = app != nullptr ? app->GetClipboard() : nullptr;
        if (clipboard == nullptr) {
            own = std::make_unique<SceneClipboard>();
            clipboard = own.get();
        }
    }
    SceneClipboard& operator*() const { return *clipboard; }

private:
    SceneClipboard* clipboard = nullptr;
    std::unique_ptr<SceneClipboard> own;
};

// Copies the selected objects (never a set or track node: those are refused with the frame
// window's messages) and pastes them into the scene; the pasted objects in `out`, the
// topmost of them moved by the offset when given. Answers false when nothing was pasted.
static bool CopyAndPasteSelection(SceneX& scene, bool setMode, const Point3* offset, std::vector<Object*>& out) {
    out.clear();
    std::vector<Object*> copied;
    for (int32_t i = 0; i < scene.SelectionCount(); ++i) {
        auto* object = dynamic_cast<Object*>(scene.GetSelected(i));
        if (object == nullptr) continue;
        if (IsTopLevelNode(object)) {
            ShowAttentionMessage(setMode ? "\rYou cannot copy Set objects."
                                         : "\rYou cannot copy Tracks. To duplicate a Track, select the track and "
                                           "then choose the Edit> Duplicate menu item.");
            return false;
        }
        copied.push_back(object);
    }
    if (copied.empty()) return false;
    ClipboardAccess clipboard;
    (*clipboard).CopyObjects(copied);
    (*clipboard).PasteObjects(out, scene, offset != nullptr);
    out.erase(std::remove(out.begin(), out.end(), nullptr), out.end());
    if (offset == nullptr) return !out.empty();
    for (Object* object : out) {
        if (std::find(out.begin(), out.end(), object->GetParent()) != out.end()) continue;
        if (TextBlock::IsTextCharObject(object)) continue;  // the pasted block carries the offset
        NodeTransform& local = object->GetLocalTransform();
        local.SetTranslate(local.GetTranslate() + *offset);
    }
    return !out.empty();
}

// Puts pasted objects on the target track after the target object, or together on a new
// track when there is no target track.
static void PlacePastedObjects(DravTrackManager& tracks, const std::vector<Object*>& pasted, int32_t firstNew,
                               int32_t targetRow, Object* targetObject) {
    if (targetRow < 0) {
        tracks.CreateTracksForObjects(firstNew, false);
        return;
    }
    std::vector<SceneMember*> topmost;
    for (Object* object : pasted)
        if (std::find(pasted.begin(), pasted.end(), object->GetParent()) == pasted.end()) topmost.push_back(object);
    tracks.PutObjectsOnTrack(targetRow, topmost, targetObject, true, false);
    for (Object* object : pasted) {
        if (std::find(topmost.begin(), topmost.end(), object) != topmost.end()) continue;
        tracks.ResyncObjectChildren(object->GetParent());
    }
}

void DravObjectManager::CopyPasteObjects(const PointerArray& objects, const PointerArray* /*second*/, PointerArray& out,
                                         bool refresh) {
    out.Clear();
    if (objects.IsEmpty() || scene == nullptr) return;
    SceneX& sc = *scene;
    const int32_t firstNew = sc.ObjectCount();
    std::vector<Object*> pasted;
    CopyAndPasteSelection(sc, trackManager != nullptr && trackManager->IsSetMode(), nullptr, pasted);
    for (Object* object : pasted) out.Append(object);
    if (trackManager == nullptr) return;
    if (!pasted.empty()) PlacePastedObjects(*trackManager, pasted, firstNew, -1, nullptr);
    for (int32_t i = 0; i < trackManager->TrackCount(); ++i) trackManager->GetTrack(i)->DeselectAllSegments();
    trackManager->GoToFrame(-1.0, true, false, true);
    if (!refresh) return;
    trackManager->ResetAllTracks();
    trackManager->RemoveEmptyTracks(true);
    trackManager->RebuildTracks();
    RefreshAfterEdit(true, true);
    SelectionChanged(false);
}

// ---- Duplicate ----------------------------------------------------------------------------

static bool HasSelectedAncestor(const SceneX& scene, const DAGNode& node) {
    for (const DAGNode* p = node.GetParent(); p != nullptr; p = p->GetParent())
        if (scene.IsInSelection(const_cast<DAGNode*>(p))) return true;
    return false;
}

// A copy of the block under a new unique "TextBlock" name pair, moved by the offset in x
// and y, laid out again. Raises the failure exception when it cannot be made.
static TextBlock* CopyTextBlock(SceneX& scene, const TextBlock& source, const Point3& offset) {
    char official[SceneMember::kNameSize];
    MakeUniqueMemberName(scene, "TextBlock", official, nullptr);
    char proposed[SceneMember::kNameSize + 8];
    std::snprintf(proposed, sizeof proposed, "%s Block", official);
    char blockName[SceneMember::kNameSize];
    MakeUniqueMemberName(scene, proposed, blockName, nullptr);
    auto* copy = new TextBlock(scene, blockName, source);  // the scene owns it
    if (!copy->HasEditorTextBlock()) {
        scene.DeleteMember(copy);
        RaiseFailure();
    }
    copy->SetOfficialName(ByteString(official));
    copy->Origin[0] = source.Origin[0] + offset.x;
    copy->Origin[1] = source.Origin[1] + offset.y;
    copy->Origin[2] = source.Origin[2];
    const TextAttr defaultAttr;
    LayOutTextBlock(*copy, copy->lines, copy->MaxWidth, defaultAttr);
    return copy;
}

void DravObjectManager::DuplicateSelectedObjects(const Point3* offsetGiven) {
    if (scene == nullptr || currentObject == nullptr) return;
    SceneX& sc = *scene;
    const bool setMode = trackManager != nullptr && trackManager->IsSetMode();
    if (setMode && IsTopLevelNode(currentObject)) {
        ShowAttentionMessage("\rSets cannot be duplicated.");
        return;
    }
    Point3 offset{50.0, -50.0, 0.0};
    if (offsetGiven != nullptr) {
        offset = *offsetGiven;
    } else if (const TolbraneApp* app = GetApp(); app != nullptr && app->GetPrefs() != nullptr) {
        const double* d = app->GetPrefs()->duplicationOffset;
        offset = Point3{d[0], d[1], d[2]};
    }

    // A character stands for its whole text.
    const PointerArray selected = SelectionOf(sc);
    for (void* entry : selected) {
        TextBlock* block = nullptr;
        if (!TextBlock::IsTextCharObject(static_cast<SceneMember*>(entry), &block) || block == nullptr) continue;
        PointerArray letters;
        FindObjectsOfTextBlock(*block, *block, letters);
        for (void* letter : letters) sc.AddToSelection(static_cast<SceneMember*>(letter), true, false, false);
    }
    std::vector<DAGNode*> duplicates;
    for (int32_t i = 0; i < sc.SelectionCount(); ++i) {
        auto* node = dynamic_cast<DAGNode*>(sc.GetSelected(i));
        if (node != nullptr && !HasSelectedAncestor(sc, *node)) duplicates.push_back(node);
    }
    if (duplicates.empty()) return;
    RecordUndoForScene(sc, true);

    // The target: the timeline's, else the track of the first original.
    Object* targetObject = nullptr;
    int32_t targetRow = trackManager != nullptr ? trackManager->FindTargetTrack(&targetObject) : -1;
    if (targetRow < 0 && trackManager != nullptr) {
        for (DAGNode* node : duplicates) {
            if (IsTopLevelNode(node)) continue;
            targetRow = trackManager->IndexOfTrackOfObject(node);
            if (targetRow >= 0) break;
        }
    }
    sc.ClearSelection(true);
    currentObject = nullptr;
    currentStyle = nullptr;

    bool trackDuplicated = false;
    std::vector<std::string> blockNames;
    std::vector<Object*> pastedObjects;
    for (DAGNode* node : duplicates) {
        if (IsTopLevelNode(node)) {
            if (!setMode && !trackDuplicated && trackManager != nullptr) {
                trackDuplicated = true;
                sc.SelectOnly(node, true);
                trackManager->DuplicateSelectedTrack();
                sc.ClearSelection(true);
            }
            continue;
        }
        TextBlock* block = nullptr;
        if (TextBlock::IsTextCharObject(node, &block)) {
            if (block != nullptr &&
                std::find(blockNames.begin(), blockNames.end(), block->GetName()) == blockNames.end())
                blockNames.emplace_back(block->GetName());
            continue;
        }
        auto* object = dynamic_cast<Object*>(node);
        if (object == nullptr) continue;
        sc.SelectOnly(object, true);
        SelectGroupMembers(object, false);
        const int32_t firstNew = sc.ObjectCount();
        std::vector<Object*> pasted;
        if (CopyAndPasteSelection(sc, setMode, &offset, pasted) && trackManager != nullptr)
            PlacePastedObjects(*trackManager, pasted, firstNew, targetRow, targetObject);
        pastedObjects.insert(pastedObjects.end(), pasted.begin(), pasted.end());
        sc.ClearSelection(true);
    }

    // Text: a new block with its own objects, each paired with the object it copies.
    std::vector<std::pair<Object*, Object*>> pairs;
    std::vector<Object*> newTextObjects;
    std::vector<std::pair<Object*, std::vector<Object*>>> textGroups;
    for (const std::string& name : blockNames) {
        TextBlock* old = sc.FindTextBlock(name.c_str());
        if (old == nullptr) continue;
        ObjectXStyle* style = sc.FindObjectStyle(ObjectX::kDefaultStyleName);
        if (style == nullptr) RaiseFailure();
        const bool whitespace = setMode ? false : old->CreateWhitespaces;
        TextBlock* copy = CopyTextBlock(sc, *old, offset);
        BuildTextObjects(*copy, *copy, style, false, whitespace, targetRow, targetObject, false, false, true, false,
                         true, false);
        PointerArray oldObjects, newObjects;
        CollectCharObjectsByBlockName(oldObjects, *old);
        CollectCharObjectsByBlockName(newObjects, *copy);
        if (oldObjects.Count() != newObjects.Count()) {
            // The other whitespace choice may give as many objects as the original has.
            sc.ClearSelection(true);
            currentObject = nullptr;
            const ByteString official = copy->GetOfficialName(true);
            const std::string copyName = copy->GetName();
            DestroyCharObjects(*copy);
            sc.DeleteMember(copy);
            copy = new TextBlock(sc, copyName.c_str(), *old);  // the scene owns it
            copy->SetOfficialName(official);
            copy->Origin[0] = old->Origin[0] + offset.x;
            copy->Origin[1] = old->Origin[1] + offset.y;
            const TextAttr defaultAttr;
            LayOutTextBlock(*copy, copy->lines, copy->MaxWidth, defaultAttr);
            BuildTextObjects(*copy, *copy, style, false, !whitespace, targetRow, targetObject, false, false, true,
                             false, true, false);
            newObjects.Clear();
            CollectCharObjectsByBlockName(newObjects, *copy);
        }
        // Pairs by position, within the shorter list: a count that still differs leaves the
        // extra objects unpaired rather than reading past either list.
        const int32_t count = std::min(oldObjects.Count(), newObjects.Count());
        for (int32_t i = 0; i < count; ++i) {
            auto* from = static_cast<Object*>(oldObjects[i]);
            auto* to = static_cast<Object*>(newObjects[i]);
            pairs.emplace_back(from, to);
            auto* fromX = dynamic_cast<ObjectX*>(from);
            auto* toX = dynamic_cast<ObjectX*>(to);
            if (fromX == nullptr || toX == nullptr) continue;
            if (const ObjectXStyle* oldStyle = fromX->Style(); oldStyle != nullptr) {
                char styleName[SceneMember::kNameSize];
                MakeUniqueMemberName(sc, oldStyle->GetName(), styleName, nullptr);
                auto* own = new ObjectXStyle(sc, styleName, *oldStyle);  // the scene owns it
                toX->SetStyle(own->GetName());
            }
        }
        RelinkTextBlocks();
        // The letters hang under the new text object, as the originals under theirs.
        Object* textObject = TextObjectOfBlock(*copy);
        if (textObject != nullptr) {
            newTextObjects.push_back(textObject);
            std::vector<Object*> letters;
            for (int32_t i = 0; i < newObjects.Count(); ++i) letters.push_back(static_cast<Object*>(newObjects[i]));
            textGroups.emplace_back(textObject, letters);
        }
        for (int32_t i = 0; i < newObjects.Count(); ++i) newTextObjects.push_back(static_cast<Object*>(newObjects[i]));
    }
    for (Object* object : newTextObjects) sc.AddToSelection(object, true, false, false);

    if (trackManager != nullptr && !pairs.empty()) {
        trackManager->GoToFrame(-1.0, true, false, true);
        // Each text object goes on the target track, then its letters under it; the
        // transforms are set once everything is placed.
        std::vector<Object*> onTrack;
        for (auto& [object, letters] : textGroups) {
            trackManager->PutObjectOnTrackAt(object, -1, targetRow, -1, true);
            const int32_t row = trackManager->IndexOfTrackOfObject(object);
            if (row < 0 || letters.empty()) continue;
            for (Object* letter : letters) letter->SetParent(object->GetNameRef());
            trackManager->PutObjectsOnTrack(row, std::vector<SceneMember*>(letters.begin(), letters.end()), object,
                                            true, true);
            onTrack.insert(onTrack.end(), letters.begin(), letters.end());
        }
        std::vector<SceneMember*> placed;
        for (auto& [from, to] : pairs) {
            if (std::find(onTrack.begin(), onTrack.end(), to) == onTrack.end())
                trackManager->PutObjectOnTrackAt(to, -1, targetRow, -1, true);
            placed.push_back(to);
        }
        for (auto& [from, to] : pairs) {
            to->GetLocalTransform() = from->GetLocalTransform();
            NodeTransform& local = to->GetLocalTransform();
            local.SetTranslate(local.GetTranslate() + offset);
        }
        trackManager->StoreTransformsAtCurrentPose(false, true, false, &placed, nullptr, false);
        trackManager->RebuildTracks();
        trackManager->RemoveEmptyTracks(false);
        trackManager->GoToFrame(-1.0, true, false, true);
        for (Object* object : newTextObjects) sc.AddToSelection(object, true, false, false);
    }
    for (Object* object : pastedObjects)
        if (!HasSelectedAncestor(sc, *object)) sc.AddToSelection(object, true, false, false);
    if (trackManager != nullptr) {
        trackManager->ResetAllTracks();
        trackManager->RemoveEmptyTracks(true);
        trackManager->RebuildTracks();
    }
    RefreshAfterEdit(true, true);
    SelectionChanged(false);
}
