// The text objects of the object manager: the character objects of a text block kept in
// step with its text, the text object above them, and characters removed with their
// objects.

#include "managers/DravObjectManager.h"

#include "managers/internal/ObjectPanels.h"
#include "managers/internal/TextPoses.h"
#include "managers/internal/UserQuestions.h"

#include "managers/DravTextManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimElementCache.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "app/SetupWindowHooks.h"
#include "app/TolbraneApp.h"

#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileT.h"
#include "foundation/MemberNameRule.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/BoundingBox.h"
#include "scene/DAGNode.h"
#include "scene/MemberNames.h"
#include "scene/NodeTransform.h"
#include "scene/Root.h"
#include "objects/SceneUtilities.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "text/Font.h"
#include "text/TextAttr.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"
#include "text/TextLayout.h"
#include "foundation/AttentionMessage.h"
#include "foundation/BusyCursor.h"
#include "foundation/Failure.h"
#include "foundation/Matrix4.h"

#include "platform/UIServices.h"
#include "platform/Win32Screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr uint16_t kReturn = 13;
constexpr char kMissingGlyphMessage[] =
    "\rOne or more objects cannot be created because their characters are missing in the font file.  "
    "Placeholder objects will be substituted.";
constexpr char kUnlinkableMessage[] =
    "Some Tolbrane Text Blocks could not be linked.\r\rEditing these text blocks may change their positions.";

// Whether a code stands for a character the person sees, whose missing glyph deserves the
// notice: any but the controls, DEL and the code page's unassigned codes (which stay in the
// C1 control range).
bool IsVisibleCode(uint16_t code) {
    const uint32_t unicode = UnicodeOfTextCode(code);
    return unicode > 31 && !(unicode >= 127 && unicode <= 159);
}

// The shift that puts a uniformly aligned text on its alignment edge; the previous block's
// shift has the opposite sign, so the sum of both moves an outline from old to new.
double AlignmentShift(const TextBlock& block, double sign) {
    switch (block.UniformAlignment()) {
        case 1: return sign * block.MaxWidth * 0.5;
        case 2: return -sign * block.MaxWidth * 0.5;
        default: return 0.0;
    }
}

Matrix4 Translation(double x, double y) {
    Matrix4 m;
    m.SetTranslation(x, y, 0.0);
    return m;
}

Matrix4 Scaling(double x, double y) {
    Matrix4 m;
    m.SetScale(x, y, 1.0);
    return m;
}

Matrix4 RotationZ(double degrees) {
    Matrix4 m;
    m.SetEulerRotation(0.0, 0.0, degrees, "xyz");
    return m;
}

// a, then b.
Matrix4 Then(const Matrix4& a, const Matrix4& b) {
    Matrix4 m;
    MultiplyMatrix4(m, a, b);
    return m;
}

void ExtendBounds(BoundingBox& box, const InputProfile2& outline) {
    for (const CompositeCurve2& curve : outline.outlines) {
        for (const Curve2& piece : curve.curves) {
            for (const CurvePoint& point : piece.points) box.AddPoint(Point3{point.x, point.y, 0.0});
        }
    }
}

// A font places each mark over a small letter without regard to another mark before it, and
// the text model reads no mark-to-mark placement: a mark that follows another over the same
// letter is lifted this far (in ems) above the top of the one before it: room enough that
// the two stay apart once extruded and bevelled, with the walls a view shows beside their
// faces.
constexpr double kStackedMarkGap = 0.1;

// Whether the code's glyph is a mark drawn above its letter: an outline without an advance
// of its own, wholly above the baseline. Its box in ems goes to outBox.
bool IsMarkAbove(const tolbrane::Font& font, uint16_t code, BoundingBox& outBox) {
    if (font.Advance(code) != 0.0f) return false;
    ExtendBounds(outBox, font.GlyphOutline(code));
    return !outBox.IsEmpty() && outBox.minY > 0.0;
}

// One character of the previous text: its object, where it stood and what it carried.
struct Slot {
    ObjectX* object = nullptr;
    DAGNode* parent = nullptr;
    int32_t sceneIndex = -1;
    int32_t charIndex = -1;
    ObjectXStyle* style = nullptr;
    NodeTransform transform;
    bool remove = false;
};

std::string OfficialNameOf(const TextBlock& block) {
    const ByteString official = block.GetOfficialName(false);
    return std::string(official.View());
}

}  // namespace

// ---- Finding the objects of a text block -----------------------------------------------

Object* DravObjectManager::TextObjectOfBlock(const TextBlock& block) const {
    if (scene == nullptr) return nullptr;
    const std::string name = OfficialNameOf(block);
    if (name.empty()) return nullptr;
    Object* object = scene->FindObject(name.c_str());
    return IsTextObjectMember(object) ? object : nullptr;
}

void DravObjectManager::FindObjectsOfTextBlock(const TextBlock& block, const TextBlock& walked,
                                               PointerArray& out) const {
    if (scene == nullptr) return;
    std::map<int32_t, ObjectX*> byIndex;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        TextBlock* owner = nullptr;
        Object* object = scene->GetObject(i);
        if (!TextBlock::IsTextCharObject(object, &owner) || owner != &block) continue;
        const ProfileT* profile = TextBlock::CharProfileOf(object);
        byIndex.emplace(profile->CharIndex(), static_cast<ObjectX*>(object));
    }
    for (int32_t i = 0; i < walked.CharCount(); ++i) {
        if (auto found = byIndex.find(i); found != byIndex.end()) out.Append(found->second);
    }
}

void DravObjectManager::CollectIndexedCharObjects(const TextBlock& block, PointerArray& out) const {
    out.Clear();
    if (scene == nullptr) return;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        TextBlock* owner = nullptr;
        Object* object = scene->GetObject(i);
        if (!TextBlock::IsTextCharObject(object, &owner) || owner != &block) continue;
        if (TextBlock::CharProfileOf(object)->CharIndex() >= 0) out.Append(object);
    }
}

void DravObjectManager::CollectCharObjectsByBlockName(PointerArray& out, const TextBlock& block) const {
    if (scene == nullptr) return;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* object = scene->GetObject(i);
        if (!TextBlock::IsTextCharObject(object)) continue;
        const ProfileT* profile = TextBlock::CharProfileOf(object);
        const char* name = profile->TextBlockRef().Name();
        if (name != nullptr && std::strcmp(name, block.GetName()) == 0) out.Append(object);
    }
}

ObjectX* DravObjectManager::FirstCharObjectOfTextBlock(const TextBlock& block) const {
    if (scene == nullptr) return nullptr;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        TextBlock* owner = nullptr;
        Object* object = scene->GetObject(i);
        if (TextBlock::IsTextCharObject(object, &owner) && owner == &block &&
            TextBlock::CharProfileOf(object)->CharIndex() == 0)
            return static_cast<ObjectX*>(object);
    }
    return nullptr;
}

// Deletes an object with its private face and style when nothing else uses them.
static void DeleteCharObject(SceneX& scene, ObjectX* object) {
    Profile* face = object->FaceProfile();
    ObjectXStyle* style = object->Style();
    scene.DeleteMember(object);
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        auto* other = dynamic_cast<ObjectX*>(scene.GetObject(i));
        if (other == nullptr) continue;
        if (other->FaceProfile() == face) face = nullptr;
        if (other->Style() == style) style = nullptr;
    }
    if (dynamic_cast<ProfileT*>(face) != nullptr) scene.DeleteMember(face);
    if (style != nullptr && std::strcmp(style->GetName(), ObjectX::kDefaultStyleName) != 0) scene.DeleteMember(style);
}

void DravObjectManager::DestroyCharObjects(const TextBlock& block) {
    PointerArray objects;
    CollectIndexedCharObjects(block, objects);
    for (int32_t i = objects.Count() - 1; i >= 0; --i) DeleteCharObject(*scene, static_cast<ObjectX*>(objects[i]));
}

// ---- Building ------------------------------------------------------------------------------

// Moves built letters of the block in its plane by (dx, dy): each outline, its character's
// offset and its pivot, as if the layout had placed them so.
static void MoveBuiltLetters(TextBlock& block, const std::vector<std::pair<Object*, int32_t>>& letters, double dx,
                             double dy) {
    const Matrix4 move = Translation(dx, dy);
    for (const auto& [letter, charIndex] : letters) {
        ProfileT* profile = TextBlock::CharProfileOf(letter);
        if (profile == nullptr || profile->Outline() == nullptr) continue;
        InputProfile2 moved = *profile->Outline();
        moved.ApplyMatrix(move, false, false);
        profile->SetOutline(moved);
        profile->OutlineChanged();
        if (charIndex >= 0 && charIndex < block.CharCount()) {
            TextChar& c = *block.chars[size_t(charIndex)];
            c.ProfileOffset[0] += dx;
            c.ProfileOffset[1] += dy;
        }
        NodeTransform& local = letter->GetLocalTransform();
        Point3 pivot = local.GetOrigin();
        pivot.x += dx;
        pivot.y += dy;
        local.SetOrigin(pivot);
    }
}

int32_t DravObjectManager::BuildTextObjects(TextBlock& block, const TextBlock& previous, ObjectXStyle* /*style*/,
                                            bool rePivot, bool whitespace, int32_t trackIndex, Object* reference,
                                            bool /*unused*/, bool /*keepTrackUnchosen*/, bool recreateAll,
                                            bool select, bool makeObjects, bool keepPoses) {
    if (scene == nullptr) return 0;
    SceneX& sc = *scene;

    // 1-2. Text object, top baseline and the alignment shifts.
    Object* textObject = TextObjectOfBlock(block);
    block.ComputeTopBaseline();
    const double top = block.TopBaseline;
    const double shift = AlignmentShift(block, 1.0);
    const double shiftSum = shift + AlignmentShift(previous, -1.0);

    // 4. The objects of the previous characters; the whitespace switch follows them.
    PointerArray existing;
    FindObjectsOfTextBlock(block, previous, existing);
    if (existing.Count() != previous.NonBlankCount()) {
        if (existing.Count() == previous.CharCount() && !block.CreateWhitespaces) block.CreateWhitespaces = true;
    } else if (block.CreateWhitespaces) {
        block.CreateWhitespaces = false;
    }

    // 6. New outlines turn with the first object's outline.
    double angle = 0.0;
    if (existing.Count() > 0) {
        if (Profile* shape = static_cast<ObjectX*>(existing[0])->ShapeProfile(); shape != nullptr)
            if (const InputProfile2* outline = shape->Outline(); outline != nullptr) angle = outline->rotAngle;
    }

    // 7. Blanks have no objects to follow when the counts differ.
    const bool countsDiffer = existing.Count() != previous.CharCount();
    if (countsDiffer && makeObjects) {
        for (auto& c : block.chars)
            if (c->IsBlank()) c->OrigIndex = -1;
    }
    if (select) sc.ClearSelection(true);

    // 9. One slot per previous character.
    std::vector<Slot> slots(size_t(previous.CharCount()));
    int32_t nextExisting = 0;
    for (int32_t i = 0; i < previous.CharCount(); ++i) {
        Slot& slot = slots[size_t(i)];
        const bool blank = previous.chars[size_t(i)]->IsBlank();
        if ((countsDiffer && blank) || nextExisting >= existing.Count()) {
            if (i > 0) {
                const Slot& before = slots[size_t(i - 1)];
                slot.sceneIndex = before.sceneIndex;
                slot.style = before.style;
                slot.transform.Assign(before.transform);
            }
            continue;
        }
        auto* object = static_cast<ObjectX*>(existing[nextExisting++]);
        slot.object = object;
        slot.parent = object->GetParent();
        slot.sceneIndex = sc.IndexOfObjectPointer(object);
        slot.charIndex = TextBlock::CharProfileOf(object)->CharIndex();
        slot.style = object->Style();
        slot.transform.Assign(object->GetLocalTransform());
        bool followed = false;
        for (const auto& c : block.chars) followed = followed || (c->OrigIndex == slot.charIndex && !c->isNew);
        slot.remove = !followed || recreateAll || (!whitespace && !countsDiffer && blank);
    }

    // 10. The letters' pose transforms, given back after the edit (step 17).
    managers::detail::TextPoseMemory poses;
    if (trackManager != nullptr && existing.Count() > 0) {
        if (AnimTrack* track = trackManager->FindTrackOfObject(static_cast<SceneMember*>(existing[0]))) {
            std::vector<Object*> letters;
            for (void* entry : existing) letters.push_back(static_cast<Object*>(entry));
            poses.Record(*track, letters);
        }
    }

    // 11. Objects of characters that went away. Their styles may still be copied below, so
    // their objects go first and unused faces and styles at the end.
    std::vector<ObjectX*> removed;
    for (Slot& slot : slots) {
        if (!slot.remove || slot.object == nullptr) continue;
        removed.push_back(slot.object);
    }
    if (trackManager != nullptr && !removed.empty())
        trackManager->RemoveObjectsFromTracks(std::vector<SceneMember*>(removed.begin(), removed.end()));
    const int32_t trackOfText =
        trackManager != nullptr && existing.Count() > 0
            ? trackManager->IndexOfTrackOfObject(static_cast<SceneMember*>(existing[0]))
            : -1;
    std::vector<SceneMember*> orphans;
    for (ObjectX* object : removed) {
        if ((object->StateFlags() & Object::kStateHasFragments) != 0) {
            NameRefArray descendants;
            object->CollectDescendants(descendants, true);
            for (int32_t d = descendants.Count() - 1; d >= 0; --d)
                sc.DeleteMember(static_cast<SceneMember*>(descendants[d].Value()));
        }
        if (Profile* face = object->FaceProfile(); dynamic_cast<ProfileT*>(face) != nullptr) orphans.push_back(face);
        if (ObjectXStyle* s = object->Style(); s != nullptr) orphans.push_back(s);
        for (Slot& slot : slots)
            if (slot.object == object) slot.object = nullptr;
        poses.Forget(object);
        sc.DeleteMember(object);
    }

    // 12. No characters: the block goes.
    if (block.CharCount() == 0) {
        for (SceneMember* member : orphans) sc.DeleteMember(member);
        sc.DeleteMember(&block);
        return -1;
    }

    // 13. Where the character objects go in the object list.
    int32_t insertAt = -1;
    if (existing.Count() > 0) {
        const bool allRemoved = removed.size() == size_t(existing.Count());
        for (const Slot& slot : slots) {
            if (slot.parent == nullptr) continue;
            insertAt = allRemoved ? slot.sceneIndex - 1 : sc.IndexOfObjectPointer(slot.parent);
            break;
        }
    } else if (reference != nullptr) {
        insertAt = sc.IndexOfObjectPointer(reference);
        NameRefArray descendants;
        reference->CollectDescendants(descendants, false);
        for (const NameRef& ref : descendants)
            insertAt = std::max(insertAt, sc.IndexOfObjectPointer(static_cast<SceneMember*>(ref.Value())));
    } else if (const AnimTrack* chosen = trackManager != nullptr && trackIndex >= 0 ? trackManager->GetTrack(trackIndex)
                                                                                     : nullptr;
               chosen != nullptr) {
        // A new text follows what the chosen track moves now, else the track's node.
        const std::vector<SceneMember*> moved = chosen->CollectAssociatedObjects(trackManager->GetCurrentFrame(), false);
        insertAt = sc.IndexOfObjectPointer(!moved.empty() ? moved.back() : chosen->GetTargetObject());
    }
    insertAt = std::clamp(insertAt, -1, sc.ObjectCount() - 1);

    // 14. Every character of the new text.
    const ObjectXStyle* defaultStyle = sc.FindObjectStyle(ObjectX::kDefaultStyleName);
    const double* origin = block.Origin;
    bool missingGlyph = false;
    double previewSmoothness = 20.0, renderSmoothness = 50.0;
    BoundingBox textBounds;
    std::vector<ObjectX*> handled;
    std::vector<int32_t> handledChars;
    int32_t placed = 0;
    // The top of the last mark above the current letter, in the text's unturned frame, while
    // the characters are such marks.
    std::optional<double> markTop;
    BusyCursor wait;
    for (int32_t i = 0; i < block.CharCount(); ++i) {
        wait.Step();
        TextChar& c = *block.chars[size_t(i)];
        const TextAttr* attr = block.CharAttr(i);
        const double size = attr != nullptr ? attr->Size : 72.0;
        const double widthScale = attr != nullptr ? attr->WidthScale / 100.0 : 1.0;
        const double heightScale = attr != nullptr ? attr->HeightScale / 100.0 : 1.0;
        const tolbrane::Font* font = block.FontOfChar(i);
        if (!whitespace && c.IsBlank()) {
            markTop.reset();
            if (makeObjects) c.OrigIndex = -1;
            continue;
        }
        // A combining mark (an outline without an advance of its own, over the letter before
        // it) and a glyph whose damaged data was left empty are glyphs, not missing ones.
        const bool hasGlyph = font != nullptr && font->HasGlyph(c.Char);
        if (!hasGlyph && IsVisibleCode(c.Char)) missingGlyph = true;

        const Slot* slot = nullptr;
        if (c.OrigIndex >= 0) {
            for (const Slot& s : slots)
                if (s.charIndex == c.OrigIndex) slot = &s;
        }
        const bool keep = makeObjects && !recreateAll && !c.isNew && slot != nullptr && slot->object != nullptr;

        // The outline at its place: the glyph (a hollow-square placeholder for a missing one,
        // nothing for a return) scaled to the size and moved to the character's position.
        const double xFactor = hasGlyph || c.Char == kReturn || size == 0.0 ? 1.0 : c.CharWidth / size;
        const double scaleX = xFactor * size * widthScale;
        const double scaleY = size * heightScale;
        const double placeX = shift + c.CharPosX;
        const double placeY = top - c.CharPosY;
        // A mark above its letter after another one goes clear above it.
        double markRaise = 0.0;
        BoundingBox markBox;
        if (hasGlyph && c.Char != kReturn && IsMarkAbove(*font, c.Char, markBox)) {
            if (markTop) markRaise = std::max(0.0, *markTop + kStackedMarkGap * scaleY - (placeY + markBox.minY * scaleY));
            markTop = placeY + markBox.maxY * scaleY + markRaise;
        } else {
            markTop.reset();
        }
        InputProfile2 outline;
        ProfileT* profile = nullptr;
        ObjectX* object = nullptr;
        if (!keep) {
            if (hasGlyph && c.Char != kReturn)
                outline = font->GlyphOutline(c.Char);
            else if (c.Char != kReturn)
                outline = InputProfile2::MakePlaceholder();
            Matrix4 m = Then(Then(Scaling(scaleX, scaleY), Translation(placeX, placeY + markRaise)), RotationZ(angle));
            outline.ApplyMatrix(Then(m, Translation(origin[0], origin[1])), false, false);
            outline.rotAngle = angle;
            if (makeObjects) {
                char name[SceneMember::kNameSize] = "";
                block.MakeCharObjectName(c.Char, name);
                object = new ObjectX(sc, name);  // the scene owns it
                object->SetPreviewSmoothness(previewSmoothness);
                object->SetRenderSmoothness(renderSmoothness);
                DAGNode* parent = textObject != nullptr ? textObject : (reference != nullptr ? reference->GetParent() : nullptr);
                if (parent != nullptr) object->SetParent(parent->GetNameRef());

                char styleName[SceneMember::kNameSize];
                char proposed[SceneMember::kNameSize];
                std::snprintf(proposed, sizeof proposed, "%s-style.1", object->GetName());
                MakeUniqueMemberName(sc, proposed, styleName, nullptr);
                ObjectXStyle* newStyle = nullptr;
                if (slot != nullptr && slot->style != nullptr) {
                    newStyle = new ObjectXStyle(sc, styleName, *slot->style);
                } else if (defaultStyle != nullptr) {
                    newStyle = new ObjectXStyle(sc, styleName, *defaultStyle);
                } else {
                    newStyle = new ObjectXStyle(sc, styleName, 15);
                }
                char profileName[SceneMember::kNameSize];
                MakeUniqueMemberName(sc, "ProfileT", profileName, nullptr);
                profile = new ProfileT(sc, profileName, &block, i);
                profile->SetOutline(outline);
                object->SetStyle(newStyle->GetName());
                object->SetFace(profile->GetName());
            }
            c.ProfileOffset[0] = placeX + origin[0];
            c.ProfileOffset[1] = placeY + origin[1];
            c.ProfileOffset[2] = 0.0;
        } else {
            object = slot->object;
            profile = TextBlock::CharProfileOf(object);
            const TextChar& before = *previous.chars[size_t(std::min(c.OrigIndex, previous.CharCount() - 1))];
            if (hasGlyph && c.Char != kReturn) {
                outline = *profile->Outline();
                double moveX = 0.0, moveY = 0.0, ratioX = 1.0, ratioY = 1.0;
                if (before.ProfileScale[0] > 1.0 || before.ProfileScale[1] > 1.0) {
                    const Matrix4 turn = RotationZ(angle);
                    double x = 0.0, y = 0.0;
                    TransformPoint2(x, y, turn, shiftSum + c.CharPosX - before.CharPosX, before.CharPosY - c.CharPosY);
                    moveX = x;
                    moveY = y;
                    if (before.ProfileScale[0] != 0.0) ratioX = scaleX / before.ProfileScale[0];
                    if (before.ProfileScale[1] != 0.0) ratioY = scaleY / before.ProfileScale[1];
                }
                const double* centring = block.CenterTextBlock ? previous.LastCenterOffset : nullptr;
                Matrix4 m = Translation(centring != nullptr ? -centring[0] : 0.0, centring != nullptr ? -centring[1] : 0.0);
                m = Then(m, Translation(-before.ProfileOffset[0], -before.ProfileOffset[1]));
                m = Then(m, Scaling(ratioX, ratioY));
                m = Then(m, Translation(before.ProfileOffset[0], before.ProfileOffset[1]));
                m = Then(m, Translation(moveX, moveY));
                outline.ApplyMatrix(m, false, false);
            } else if (c.Char != kReturn) {
                outline = InputProfile2::MakePlaceholder();
                outline.ApplyMatrix(Then(Scaling(scaleX, scaleY), Translation(origin[0] + placeX, origin[1] + placeY)),
                                    false, false);
            }
            // The offset is where the character's pen stands, with the alignment shift
            // itself (the shift sum only moves an old outline from its old shift).
            c.ProfileOffset[0] = origin[0] + placeX;
            c.ProfileOffset[1] = origin[1] + placeY;
            c.ProfileOffset[2] = 0.0;
            profile->SetOutline(outline);
            profile->SetCharIndex(i);
            profile->OutlineChanged();
        }
        c.ProfileScale[0] = scaleX;
        c.ProfileScale[1] = scaleY;
        c.ProfileScale[2] = 1.0;
        c.CharBaseY = top - c.CharPosY;
        ExtendBounds(textBounds, outline);

        if (object != nullptr) {
            if (!keep) profile->SetCharIndex(i);
            // Character order in the object list.
            sc.RemoveMember(object, kKindObject);
            sc.InsertObject(object, std::clamp(insertAt + placed, -1, sc.ObjectCount() - 1));
            ++placed;
            if (rePivot || keepPoses) {
                NodeTransform& local = object->GetLocalTransform();
                local.Reset();
                Point3 centre;
                if (c.IsBlank()) {
                    centre = Point3{c.CharWidth * 0.5 + placeX + origin[0], placeY + origin[1], 0.0};
                } else {
                    // The object's own frame: identity transform, so its bounds are its outline's.
                    Object* list[1] = {object};
                    centre = ComputeNodesCenter(list);
                }
                local.SetOrigin(centre);
            }
            if (select) sc.AddToSelection(object, true, false, false);
            if (keep && rePivot && trackManager != nullptr)
                trackManager->UpdateElementPoses(object, object->GetLocalTransform(), true, true);
            if (!keep && trackManager != nullptr && trackOfText >= 0)
                trackManager->PutObjectsOnTrack(trackOfText, {object}, handled.empty() ? textObject : handled.back(),
                                                false, true);
            previewSmoothness = object->Smoothness(DAGNode::kModePreview);
            renderSmoothness = object->Smoothness(DAGNode::kModeRender);
            handled.push_back(object);
            handledChars.push_back(i);
        }
        c.OrigIndex = i;
        c.isNew = false;
    }
    // The edited text's characters that stand for built ones have their objects now: the
    // next edit made from that text keeps those objects instead of making them again.
    if (TextBlock* editor = block.EditorBlock(); editor != nullptr && makeObjects) {
        for (auto& e : editor->chars)
            if (e->OrigIndex >= 0 && e->OrigIndex < block.CharCount()) e->isNew = false;
    }

    // 15. Centring, the missing-glyph message, the first character's offset.
    if (makeObjects) {
        if (block.CenterTextBlock && !textBounds.IsEmpty()) {
            const double dx = origin[0] - (textBounds.minX + textBounds.maxX) * 0.5;
            const double dy = origin[1] - (textBounds.minY + textBounds.maxY) * 0.5;
            block.LastCenterOffset[0] = dx;
            block.LastCenterOffset[1] = dy;
            block.LastCenterOffset[2] = origin[2];
            std::vector<std::pair<Object*, int32_t>> letters;
            for (size_t h = 0; h < handled.size(); ++h) letters.emplace_back(handled[h], handledChars[h]);
            MoveBuiltLetters(block, letters, dx, dy);
        }
        if (missingGlyph) ShowAttentionMessage(kMissingGlyphMessage);
        if (!handled.empty()) {
            // The box in the parent's frame, without building the letter's mesh.
            BoundingBox local;
            handled.front()->LocalBoundsWithoutMesh(local, DAGNode::kModePreview);
            const BoundingBox box = local.Transformed(handled.front()->GetLocalTransform().GetMatrix());
            block.FirstCharOffset[0] = (box.minX + box.maxX) * 0.5;
            block.FirstCharOffset[1] = (box.minY + box.maxY) * 0.5;
            block.FirstCharOffset[2] = (box.minZ + box.maxZ) * 0.5;
        }
        block.CreateWhitespaces = whitespace;
    }

    // 16-17. The letters' elements pivot about their new centres, and the poses recorded
    // before the edit come back about those pivots (new letters move as the first did).
    if (trackManager != nullptr && makeObjects) {
        trackManager->SyncTextBlockRow(block);
        PointerArray letters;
        CollectIndexedCharObjects(block, letters);
        AnimTrack* track = letters.Count() > 0 ? trackManager->FindTrackOfObject(static_cast<Object*>(letters[0]))
                                               : nullptr;
        if (!rePivot && !poses.Empty() && track != nullptr) {
            std::vector<Object*> list;
            for (void* entry : letters) list.push_back(static_cast<Object*>(entry));
            poses.Reapply(*track, list, keepPoses, trackManager->IsSetMode());
        }
    }

    if (trackManager != nullptr && trackOfText >= 0) {
        trackManager->RebuildTracks(trackManager->GetTrack(trackOfText));
        trackManager->GoToFrame(trackManager->GetCurrentFrame(), true, false, true);
    }

    // Faces and styles of deleted characters that no object took over.
    for (SceneMember* member : orphans) {
        bool used = false;
        for (int32_t i = 0; i < sc.ObjectCount() && !used; ++i) {
            auto* other = dynamic_cast<ObjectX*>(sc.GetObject(i));
            used = other != nullptr && (other->FaceProfile() == member || other->Style() == member);
        }
        if (!used) sc.DeleteMember(member);
    }
    return 0;
}

// ---- Layout, rebuilding and re-linking ----------------------------------------------------

// The names of the scene's object text blocks (those with an editor block), last first:
// names survive the blocks that the walks below delete or add.
static std::vector<std::string> ObjectBlockNames(const SceneX& scene) {
    std::vector<std::string> names;
    for (int32_t i = scene.TextBlockCount() - 1; i >= 0; --i) {
        const TextBlock* block = scene.GetTextBlock(i);
        if (block != nullptr && block->ObjectBlock() == nullptr) names.emplace_back(block->GetName());
    }
    return names;
}

void DravObjectManager::LayOutAllTextBlocks() {
    if (scene == nullptr) return;
    const TextAttr defaultAttr;
    for (int32_t i = 0; i < scene->TextBlockCount(); ++i) {
        TextBlock* block = scene->GetTextBlock(i);
        if (block != nullptr && block->HasEditorTextBlock())
            LayOutTextBlock(*block, block->lines, block->MaxWidth, defaultAttr);
    }
}

int32_t DravObjectManager::RebuildTextBlock(TextBlock& block, bool rePivot, bool makeObjects) {
    if (scene == nullptr) return 0;
    ObjectXStyle* style = scene->FindObjectStyle(ObjectX::kDefaultStyleName);
    if (style == nullptr) RaiseFailure();
    TextBlock* copy = TextBlock::TextBlockCopy(block);  // the scene owns it until deleted below
    block.UniCode = block.HoldsWideCodes();
    const TextAttr defaultAttr;
    LayOutTextBlock(block, block.lines, block.MaxWidth, defaultAttr);
    int32_t result = 0;
    try {
        block.RebuildFonts();
        result = BuildTextObjects(block, *copy, style, rePivot, block.CreateWhitespaces, -1, nullptr, false, false,
                                  false, false, makeObjects, false);
    } catch (...) {
        scene->DeleteMember(copy);
        throw;
    }
    scene->DeleteMember(copy);
    return result;
}

int32_t DravObjectManager::RebuildAllTextBlocks(bool rePivot) {
    if (scene == nullptr) return 0;
    for (const std::string& name : ObjectBlockNames(*scene)) {
        TextBlock* block = scene->FindTextBlock(name.c_str());
        if (block == nullptr || !block->HasEditorTextBlock()) continue;
        block->RenumberChars();
        RebuildTextBlock(*block, rePivot, true);
    }
    return 0;
}

int32_t DravObjectManager::ApplyTextVariables(const ByteStringArray& row) {
    if (scene == nullptr) return 0;
    ObjectXStyle* style = scene->FindObjectStyle(ObjectX::kDefaultStyleName);
    const TextAttr defaultAttr;
    int32_t rebuilt = 0;
    for (const std::string& name : ObjectBlockNames(*scene)) {
        TextBlock* block = scene->FindTextBlock(name.c_str());
        TextBlock* editor = block != nullptr ? block->EditorBlock() : nullptr;
        if (editor == nullptr || (!block->HasVariables && !editor->FlagVariableChars())) continue;
        TextBlock* previous = TextBlock::TextBlockCopy(*block);  // the scene owns it until deleted below
        try {
            ByteString errorText;
            (void)block->SetText(row, errorText);  // an unclosed reference stays as typed
            LayOutTextBlock(*block, block->lines, block->MaxWidth, defaultAttr);
            block->RebuildFonts();
            BuildTextObjects(*block, *previous, style, false, false, -1, nullptr, false, false, false, false, true,
                             true);
        } catch (...) {
            scene->DeleteMember(previous);
            throw;
        }
        scene->DeleteMember(previous);
        ++rebuilt;
    }
    return rebuilt;
}

// Whether two points agree within the tolerance in every component.
static bool Near(const Point3& a, const Point3& b, double tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// Whether the node is the holder or hangs below it (the walk is bounded: a broken hierarchy
// must not hang the read).
static bool IsAtOrBelow(const SceneMember* member, const DAGNode& holder) {
    for (int depth = 0; member != nullptr && depth < 4096; ++depth) {
        if (member == &holder) return true;
        if (!IsHierarchyNodeKind(member)) return false;
        member = static_cast<const DAGNode*>(member)->GetParent();
    }
    return false;
}

// The letters of a text read inside its text object stay with it, as a later read would put
// them: a letter hanging right under the root or the node of a track holding the text joins
// the text object (what linking the text does when its first letter stands outside), and a
// pose record naming a parent outside the text object (a record cut short, whose parent line
// came from the blocks read into it) names the letter's parent instead, so that evaluating
// the pose does not take the letter out of its text.
static void KeepLettersInTextObject(DravTrackManager& tracks, const DAGNode* root, DAGNode& textObject,
                                    const PointerArray& chars) {
    for (int32_t t = 0; t < tracks.TrackCount(); ++t) {
        AnimTrack* track = tracks.GetTrack(t);
        if (track == nullptr || !track->FindAssociatedObject(&textObject, nullptr, -1.0)) continue;
        const Object* node = track->GetTargetObject();
        for (void* entry : chars) {
            auto* letter = static_cast<DAGNode*>(entry);
            DAGNode* parent = letter->GetParent();
            if (parent != nullptr && (parent == root || parent == node)) {
                letter->SetParent(textObject.GetNameRef());
                tracks.SetObjectParentInPoses(*track, letter, &textObject);
                continue;
            }
            if (parent == nullptr || !IsAtOrBelow(parent, textObject)) continue;
            for (AnimTrackSegment* segment : track->SegmentList())
                if (AnimElementCache* element =
                        AnimTrackSegment::FindElementCache(segment->GetElementCaches(), letter, nullptr);
                    element != nullptr && !IsAtOrBelow(element->GetParentMember(), textObject))
                    element->SetParent(parent);
        }
    }
}

// The place in the object list of the first listed letter at or below the holder, or -1.
static int32_t FirstListedLetterBelow(const SceneX& sc, const PointerArray& chars, const DAGNode& holder) {
    int32_t first = -1;
    for (void* entry : chars) {
        auto* letter = static_cast<DAGNode*>(entry);
        if (!IsAtOrBelow(letter, holder)) continue;
        const int32_t index = sc.IndexOfObjectPointer(letter);
        if (index >= 0 && (first < 0 || index < first)) first = index;
    }
    return first;
}

// The node of a track listing the member, a node the evaluation hangs the member under
// when it stands right under the root; null when no track with a node lists it, or when
// the member is itself a track's node.
static Object* NodeOfTrackListing(DravTrackManager* tracks, const DAGNode& member) {
    if (tracks == nullptr) return nullptr;
    Object* found = nullptr;
    for (int32_t t = 0; t < tracks->TrackCount(); ++t) {
        AnimTrack* track = tracks->GetTrack(t);
        if (track == nullptr) continue;
        Object* node = track->GetTargetObject();
        if (node == &member) return nullptr;
        if (found == nullptr && node != nullptr && track->FindAssociatedObject(&member, nullptr, -1.0)) found = node;
    }
    return found;
}

// The object a track's record of the letter names as its parent, where evaluating the track
// hangs a letter read right under the root; null when no record names an object.
static DAGNode* RecordedParentObject(DravTrackManager* tracks, const DAGNode& letter) {
    if (tracks == nullptr) return nullptr;
    for (int32_t t = 0; t < tracks->TrackCount(); ++t) {
        AnimTrack* track = tracks->GetTrack(t);
        if (track == nullptr) continue;
        for (AnimTrackSegment* segment : track->SegmentList())
            if (AnimElementCache* element =
                    AnimTrackSegment::FindElementCache(segment->GetElementCaches(), &letter, nullptr);
                element != nullptr)
                if (auto* parent = dynamic_cast<DAGNode*>(element->GetParentMember());
                    parent != nullptr && parent != &letter && parent->GetKind() == kKindObject)
                    return parent;
    }
    return nullptr;
}

void DravObjectManager::RelinkTextBlocks() {
    if (scene == nullptr) return;
    SceneX& sc = *scene;
    DAGNode* root = sc.GetRoot();
    int32_t unlinkable = 0;
    for (const std::string& blockName : ObjectBlockNames(sc)) {
        TextBlock* block = sc.FindTextBlock(blockName.c_str());
        if (block == nullptr) continue;
        if (!block->HasEditorTextBlock()) {
            sc.DeleteMember(block);
            continue;
        }
        PointerArray chars;
        CollectCharObjectsByBlockName(chars, *block);
        if (chars.IsEmpty()) continue;

        // Up from the first character to a text object, or to the node under the root.
        auto* first = static_cast<DAGNode*>(chars[0]);
        DAGNode* anchor = first;
        DAGNode* found = nullptr;
        DAGNode* stop = root;
        // Letters hang under objects only: a camera or light above them (one that took the
        // name their parent line gives) ends the walk as the root does.
        // A letter right under the root goes where a track's record of it hangs it once the
        // track is evaluated, and where the next read finds it: the walk starts there.
        DAGNode* start = first->GetParent();
        DAGNode* recorded = start == root ? RecordedParentObject(trackManager, *first) : nullptr;
        if (recorded != nullptr) start = recorded;
        for (DAGNode* node = start; node != nullptr && node != root && node->GetKind() == kKindObject;
             node = node->GetParent()) {
            if (IsTextObjectMember(node)) {
                found = node;
                break;
            }
            if (node->GetParent() == root) {
                // A node under the root on a track with a node stands under that node once
                // the track is evaluated, where the next read finds it: the walk goes on
                // there, as it will then.
                if (Object* trackNode = NodeOfTrackListing(trackManager, *node); trackNode != nullptr) {
                    anchor = node;
                    stop = trackNode;
                } else {
                    stop = node;
                }
                break;
            }
            anchor = node;
        }
        Object* textObject = TextObjectOfBlock(*block);
        if (textObject == nullptr || found == nullptr) {
            std::string official = OfficialNameOf(*block);
            if (block->OfficialName.IsEmpty()) {
                char name[SceneMember::kNameSize];
                MakeUniqueMemberName(sc, block->GetName(), name, nullptr);
                official = name;
                block->SetOfficialName(ByteString(name));
                char own[SceneMember::kNameSize + 8];  // cut to a member name below
                std::snprintf(own, sizeof own, "%s Block", name);
                char unique[SceneMember::kNameSize];
                MakeUniqueMemberName(sc, own, unique, nullptr);
                sc.RenameMember(block, unique);
            }
            textObject = sc.FindObject(official.c_str());
            if (textObject == nullptr) {
                // The official name is the block's own text, not a member name: the object
                // made from it follows the name rule, and the block then names that object.
                char ruled[SceneMember::kNameSize];
                std::snprintf(ruled, sizeof ruled, "%s", official.c_str());
                SanitiseMemberName(ruled);
                char name[SceneMember::kNameSize];
                MakeUniqueMemberName(sc, ruled, name, nullptr);
                textObject = CreateNullPrimitive(sc, name, ObjectP::kNullTextBlock);
                if (std::strcmp(name, official.c_str()) != 0) block->SetOfficialName(ByteString(name));
            }
            textObject->SetOpenHierarchy(false);
            textObject->GetLocalTransform().SetOrigin(Point3{block->Origin[0], block->Origin[1], block->Origin[2]});
            // Directly before the anchor, whose place is taken once the text object is out of
            // the list (a text object listed before its anchor would otherwise land after it,
            // and the two would change places on every load). An object of the text's name
            // that is itself the anchor (one the letters hang under, read as another kind of
            // object) keeps its place: taken out of the list, it had no anchor to stand before
            // and went to the front, before the node it hangs under. Listed after a letter below
            // it, though, it goes directly before the first such letter: the next read, meeting
            // that letter before the object, would hang the letter under the root and move the
            // text object before it then.
            if (anchor != textObject) {
                sc.RemoveMember(textObject, kKindObject);
                const int32_t anchorIndex = sc.IndexOfObjectPointer(anchor);
                sc.InsertObject(textObject, std::clamp(anchorIndex - 1, -1, sc.ObjectCount() - 1));
            } else if (const int32_t letterIndex = FirstListedLetterBelow(sc, chars, *textObject);
                       letterIndex >= 0 && letterIndex < sc.IndexOfObjectPointer(textObject)) {
                sc.RemoveMember(textObject, kKindObject);
                sc.InsertObject(textObject, letterIndex - 1);
            }
            if (stop != nullptr && stop != textObject) textObject->SetParent(stop->GetNameRef());
        }

        if (block->IsLinked == 0 && !LinkCharObjects(*block, *textObject, chars)) ++unlinkable;
        if (found == nullptr)
            PutTextObjectOnTracks(*textObject, *anchor, chars);
        else if (trackManager != nullptr)
            KeepLettersInTextObject(*trackManager, root, *found, chars);
    }
    if (unlinkable > 0) ShowAttentionMessage(kUnlinkableMessage);
}

bool DravObjectManager::LinkCharObjects(TextBlock& block, Object& textObject, const PointerArray& chars) {
    for (void* entry : chars) static_cast<DAGNode*>(entry)->SetParent(textObject.GetNameRef());
        NodeTransform& firstLocal = static_cast<DAGNode*>(chars[0])->GetLocalTransform();
        const Point3 rotate = firstLocal.GetRotate();
        const Point3 scale = firstLocal.GetScale();
        bool uniform = true;
        for (void* entry : chars) {
            NodeTransform& local = static_cast<DAGNode*>(entry)->GetLocalTransform();
            uniform = uniform && Near(local.GetRotate(), rotate, 0.001) && Near(local.GetScale(), scale, 0.001);
        }
        if (!uniform) {
            block.IsLinked = 2;
            return false;
        }
        block.IsLinked = 1;
        NodeTransform& textLocal = textObject.GetLocalTransform();
        const Point3 keptOrigin = textLocal.GetOrigin();
        NodeTransform decomposed = NodeTransform::FromMatrix(firstLocal.GetMatrix(), keptOrigin,
                                                             textLocal.GetTransformOrder(), textLocal.GetRotateOrder());
        textLocal.SetTranslate(decomposed.GetTranslate());
        textLocal.SetRotate(decomposed.GetRotate());
        textLocal.SetScale(decomposed.GetScale());
        for (void* entry : chars) {
            NodeTransform& local = static_cast<DAGNode*>(entry)->GetLocalTransform();
            const Point3 pivot = local.GetOrigin();
            local.Reset();
            local.SetOrigin(pivot);
        }
    return true;
}

// A read takes a parent line only for a parent it has already read, and a scene is written
// in the order of its lists. A track without poses keeps its text object under its node by
// that line alone (a pose's records hang it there again at every read): a node listed after
// the text object moves to just before it, as a new track's node stands before its first
// object; left in its place, the text object's save names a parent the next read ignores. A
// node under a parent listed after the text object's place stays where it is.
static void ListNodeBeforeTextObject(SceneX& sc, const AnimTrack& track, Object& node, Object& textObject) {
    if (track.SegmentCount() > 0) return;
    const int32_t textIndex = sc.IndexOfObjectPointer(&textObject);
    if (textIndex < 0 || sc.IndexOfObjectPointer(&node) < textIndex) return;
    if (const DAGNode* parent = node.GetParent(); parent != nullptr && sc.IndexOfObjectPointer(parent) >= textIndex)
        return;
    sc.RemoveMember(&node, kKindObject);
    sc.InsertObject(&node, sc.IndexOfObjectPointer(&textObject) - 1);
}

void DravObjectManager::PutTextObjectOnTracks(Object& textObject, DAGNode& anchor, const PointerArray& chars) {
    if (trackManager == nullptr || scene == nullptr) return;
    DAGNode* root = scene->GetRoot();
    for (int32_t i = 0; i < trackManager->TrackCount(); ++i) {
        AnimTrack* track = trackManager->GetTrack(i);
        if (track == nullptr || !track->FindAssociatedObject(&anchor, nullptr, -1.0)) continue;
        Object* node = track->GetTargetObject();
        if (node != nullptr && node != &textObject) {
            ListNodeBeforeTextObject(*scene, *track, *node, textObject);
            textObject.SetParent(node->GetNameRef());
        }
        // What stands between a letter and the track's node moves under the text object
        // (the topmost such node, keeping the nesting below it) and goes on the track.
        std::vector<SceneMember*> list;
        for (void* entry : chars) {
            auto* letter = static_cast<DAGNode*>(entry);
            DAGNode* topmost = nullptr;
            for (DAGNode* up = letter->GetParent();
                 up != nullptr && up != node && up != &textObject && up != root && up->GetKind() == kKindObject;
                 up = up->GetParent()) {
                if (std::find(list.begin(), list.end(), up) == list.end()) list.push_back(up);
                topmost = up;
            }
            // Right under the root, a node the track lists goes under its node at the
            // evaluation, as under the node.
            if (topmost != nullptr && (topmost->GetParent() == node || (topmost->GetParent() == root && node != nullptr &&
                                                                      NodeOfTrackListing(trackManager, *topmost) == node)))
                topmost->SetParent(textObject.GetNameRef());
            const DAGNode* parent = letter->GetParent();
            if (parent == node || parent == root || (parent != nullptr && parent->GetKind() != kKindObject))
                letter->SetParent(textObject.GetNameRef());
        }
        // The poses name the new parents first: evaluating them keeps the letters there.
        std::vector<SceneMember*> stored{&textObject};
        stored.insert(stored.end(), list.begin(), list.end());
        for (void* entry : chars) stored.push_back(static_cast<SceneMember*>(entry));
        for (size_t k = 1; k < stored.size(); ++k)
            if (auto* member = dynamic_cast<DAGNode*>(stored[k]); member != nullptr && member->GetParent() != nullptr)
                trackManager->SetObjectParentInPoses(*track, member, member->GetParent());
        trackManager->PutObjectsOnTrack(i, {&textObject}, &anchor, false, true);
        if (!list.empty()) trackManager->PutObjectsOnTrack(i, list, &textObject, false, true);
        trackManager->StoreTransformsAtCurrentPose(false, true, false, &stored, nullptr, false);
    }
}

// ---- Deleting characters --------------------------------------------------------------------

bool DravObjectManager::DeleteTextCharacters(SceneX& target) {
    PointerArray selection;
    for (int32_t i = 0; i < target.SelectionCount(); ++i) selection.Append(target.GetSelected(i));
    NameRefArray doomed;
    CollectForDeletion(doomed, selection);

    std::vector<std::string> touched;
    for (const NameRef& ref : doomed) {
        auto* member = static_cast<SceneMember*>(ref.Value());
        ProfileT* profile = TextBlock::CharProfileOf(member);
        if (profile == nullptr) continue;
        TextBlock* block = profile->TextBlock();
        if (block == nullptr) {
            profile->SetCharIndex(-1);
            continue;
        }
        const int32_t index = profile->CharIndex();
        if (index < 0) continue;
        // The editor character paired with this one goes with it: the object characters
        // paired with editor characters after it point one place lower, each exactly once,
        // whether or not it has an object (blanks made without one included).
        int32_t pairedEditorIndex = -1;
        if (const TextBlock* editor = block->EditorBlock(); editor != nullptr)
            for (int32_t j = 0; j < editor->CharCount() && pairedEditorIndex < 0; ++j)
                if (editor->chars[size_t(j)]->OrigIndex == index) pairedEditorIndex = j;
        if (block->RemoveChar(index)) {
            if (block->CharCount() == 0) target.DeleteMember(block);
            continue;
        }
        if (pairedEditorIndex >= 0)
            for (auto& c : block->chars)
                if (c->OrigIndex > pairedEditorIndex) --c->OrigIndex;
        for (int32_t i = 0; i < target.ObjectCount(); ++i) {
            Object* other = target.GetObject(i);
            ProfileT* otherProfile = TextBlock::CharProfileOf(other);
            if (other == member || otherProfile == nullptr || otherProfile->TextBlock() != block) continue;
            const int32_t otherIndex = otherProfile->CharIndex();
            if (otherIndex == index) {
                otherProfile->SetCharIndex(-1);
            } else if (otherIndex > index) {
                const int32_t lowered = otherIndex - 1;
                otherProfile->SetCharIndex(lowered);
                if (lowered >= block->CharCount()) {
                    char message[512];
                    std::snprintf(message, sizeof message,
                                  "\rINTERNAL TEXT ERROR: '%s tried to access char index %d when text is only %d "
                                  "chars long.",
                                  block->GetName(), lowered, block->CharCount());
                    ShowAttentionMessage(message);
                }
            }
        }
        profile->SetCharIndex(-1);
        if (std::find(touched.begin(), touched.end(), block->GetName()) == touched.end())
            touched.emplace_back(block->GetName());
    }

    DeleteUntrackedObjects();
    // A deleted node takes everything below it along (their characters left their blocks
    // above); left in the scene they would hang under the root without a text block.
    target.DeleteSelection(true);
    for (const std::string& name : touched) {
        TextBlock* block = target.FindTextBlock(name.c_str());
        if (block == nullptr) continue;
        if (!block->CreateWhitespaces && block->IsAllBlank()) {
            DestroyCharObjects(*block);
            target.DeleteMember(block);
            continue;
        }
        RebuildTextBlock(*block, true, true);
    }
    return true;
}

void DravObjectManager::DeleteUntrackedObjects() {
    if (scene == nullptr) return;
    for (const std::string& name : ObjectBlockNames(*scene)) {
        TextBlock* block = scene->FindTextBlock(name.c_str());
        if (block == nullptr || !block->HasEditorTextBlock()) continue;
        PointerArray objects;
        FindObjectsOfTextBlock(*block, *block, objects);
        if (objects.IsEmpty()) scene->DeleteMember(block);
    }
}

// ---- The text dialog's OK ---------------------------------------------------------------------

using managers::detail::AskUser;

// The objects' scales and pivots agree when no object differs from the first by more than
// a squared distance of 0.01.
static bool SameOrientation(const PointerArray& objects) {
    if (objects.Count() < 2) return true;
    NodeTransform& first = static_cast<DAGNode*>(objects[0])->GetLocalTransform();
    const Point3 scale = first.GetScale();
    const Point3 origin = first.GetOrigin();
    for (void* entry : objects) {
        NodeTransform& local = static_cast<DAGNode*>(entry)->GetLocalTransform();
        const Point3 s = local.GetScale();
        const Point3 o = local.GetOrigin();
        const double ds = (s.x - scale.x) * (s.x - scale.x) + (s.y - scale.y) * (s.y - scale.y) +
                          (s.z - scale.z) * (s.z - scale.z);
        const double dorigin = (o.x - origin.x) * (o.x - origin.x) + (o.y - origin.y) * (o.y - origin.y) +
                               (o.z - origin.z) * (o.z - origin.z);
        if (ds > 0.01 || dorigin > 0.01) return false;
    }
    return true;
}

TextEditResult DravObjectManager::ApplyTextEdit(TextBlock& block, const TextBlock& saved,
                                                const TextEditOptions& options) {
    if (scene == nullptr) return TextEditResult::Cancelled;
    TextBlock* editor = block.EditorBlock();
    if (editor != nullptr) editor->CreateWhitespaces = false;
    block.CreateWhitespaces = false;
    // The saved flag tells readers that the codes go beyond the 8-bit code page.
    if (editor != nullptr) editor->UniCode = editor->HoldsWideCodes();

    const auto restore = [&] {
        block.CopyContents(saved);
        return TextEditResult::Cancelled;
    };

    // The typed text becomes the block's text.
    const ByteStringArray noVariables;
    ByteString errorText;
    if (!block.SetText(options.variables != nullptr ? *options.variables : noVariables, errorText) &&
        editor != nullptr) {
        std::string shown(errorText.View());
        if (shown.size() > 13) shown = shown.substr(0, 10) + "...";
        const std::string message = "Error while parsing the variable: " + shown +
                                    "\r\rExample variable format: <<1:description>>\r\rIf you Keep Edits, the "
                                    "variable will be ignored.";
        if (AskUser(message.c_str(), "Keep Edits", "Edit Text Again", nullptr) == 2) return restore();
    }

    const TextAttr defaultAttr;
    LayOutTextBlock(block, block.lines, block.MaxWidth, defaultAttr);
    if (options.acceptLayout && !options.acceptLayout(block)) return restore();

    PointerArray charObjects;
    CollectIndexedCharObjects(block, charObjects);
    bool preserve = true;
    if (!SameOrientation(charObjects)) {
        const int answer = AskUser(
            "The requested edits may reset the orientation of some characters.\r\rYou may reset the orientations, "
            "preserve the orientations, or cancel the edits and return to the Text Editor.",
            "Reset", "Preserve", "Cancel Edits");
        if (answer == 3) return restore();
        preserve = answer == 2;
    }

    block.RebuildFonts();

    ObjectXStyle* style = nullptr;
    if (!options.temporary) {
        style = scene->FindObjectStyle(ObjectX::kDefaultStyleName);
        if (style == nullptr && scene->ObjectStyleCount() > 0) style = scene->GetObjectStyle(0);
        scene->ClearSelection(true);
    }
    const bool centringChanged = options.centerTextBlock != block.CenterTextBlock;
    block.CenterTextBlock = options.centerTextBlock;

    const int32_t built = BuildTextObjects(block, saved, style, false, false, options.targetTrack,
                                           options.targetObject, centringChanged, options.keepTrackUnchosen,
                                           options.rebuildAll, true, true, preserve);
    return built != 0 ? TextEditResult::BlockDeleted : TextEditResult::Applied;
}

static TextBlock* NewTextBlock(SceneX& sc);

Object* DravObjectManager::MakeTextObjects(const char* text, const char* fontName, double size, int32_t wrapWidth) {
    if (text == nullptr) return nullptr;
    std::u16string codes;
    for (const char* p = text; *p != '\0'; ++p) codes += char16_t(uint8_t(*p));
    return MakeTextObjects(std::u16string_view(codes), fontName, size, wrapWidth);
}

Object* DravObjectManager::MakeTextObjects(std::u16string_view text, const char* fontName, double size,
                                           int32_t wrapWidth,
                                           const std::function<bool(const TextBlock&)>& acceptLayout) {
    if (scene == nullptr) return nullptr;
    SceneX& sc = *scene;

    TextBlock* block = NewTextBlock(sc);
    TextBlock* editor = block->EditorBlock();
    if (editor == nullptr) RaiseFailure();
    if (wrapWidth > 0) {
        block->SetMaxWidth(wrapWidth);
        editor->SetMaxWidth(wrapWidth);
    }

    // The typed text, in one attribute.
    TextAttr* attr = editor->AddAttr();
    if (fontName != nullptr) std::snprintf(attr->Name, sizeof attr->Name, "%s", fontName);
    attr->Size = size;
    attr->Index = TextAttr::FindFont(attr->Name);
    attr->EmWidth = attr->GetEmWidth();
    for (char16_t code : text) {
        TextChar* character = editor->AddChar();
        character->Char = code;
        character->AttrIndex = 0;
    }

    TextBlock* saved = TextBlock::TextBlockCopy(*block);  // the scene owns it until deleted below
    TextEditResult result = TextEditResult::Cancelled;
    try {
        TextEditOptions options;
        options.acceptLayout = acceptLayout;
        result = ApplyTextEdit(*block, *saved, options);
    } catch (...) {
        sc.DeleteMember(saved);
        throw;
    }
    sc.DeleteMember(saved);
    if (result != TextEditResult::Applied) return nullptr;

    return FinishNewText(*block);
}

// A new block: "TextBlock" made unique is its official name, that name and " Block" made
// unique its own.
static TextBlock* NewTextBlock(SceneX& sc) {
    char official[SceneMember::kNameSize];
    MakeUniqueMemberName(sc, "TextBlock", official, nullptr);
    char proposed[SceneMember::kNameSize + 8];  // cut to a member name below
    std::snprintf(proposed, sizeof proposed, "%s Block", official);
    char blockName[SceneMember::kNameSize];
    MakeUniqueMemberName(sc, proposed, blockName, nullptr);
    auto* block = new TextBlock(sc, blockName);  // the scene owns it
    block->SetOfficialName(ByteString(official));
    return block;
}

// The font a new text starts in before the dialog was ever used: the selected text's, else
// that of the scene's last text (the font of each text's last character).
static std::string SceneTextFont(const SceneX& sc) {
    const TextBlock* source = nullptr;
    for (int32_t i = 0; i < sc.SelectionCount() && source == nullptr; ++i) {
        const TextBlock* selected = TextBlock::GetTextBlockOfObject(sc.GetSelected(i));
        if (selected != nullptr && selected->CharCount() > 0) source = selected;
    }
    for (int32_t i = sc.TextBlockCount() - 1; i >= 0 && source == nullptr; --i) {
        const TextBlock* block = sc.GetTextBlock(i);
        if (block != nullptr && block->CharCount() > 0) source = block;
    }
    return source != nullptr ? std::string(source->CharAttr(source->CharCount() - 1)->Name) : std::string();
}

// Whether a track moves the object itself. `DravTrackManager::FindTrackOfObject` also
// answers for an object through its ancestors: a new text made beside a selected one hangs
// under that text's track node before it is on the track.
static bool MovedByATrack(const DravTrackManager& tracks, const Object& object) {
    for (int32_t i = 0; i < tracks.TrackCount(); ++i) {
        const AnimTrack* track = tracks.GetTrack(i);
        if (track != nullptr &&
            (track->GetTargetObject() == &object || track->FindAssociatedObject(&object, nullptr, -1.0)))
            return true;
    }
    return false;
}

Object* DravObjectManager::FinishNewText(TextBlock& block, int32_t targetTrack, Object* targetObject) {
    SceneX& sc = *scene;
    RelinkTextBlocks();
    Object* textObject = TextObjectOfBlock(block);
    if (textObject == nullptr) {
        DestroyCharObjects(block);
        sc.DeleteMember(&block);
        return nullptr;
    }
    if (trackManager != nullptr && !MovedByATrack(*trackManager, *textObject)) {
        PointerArray letters;
        CollectIndexedCharObjects(block, letters);
        std::vector<SceneMember*> members{textObject};
        for (void* entry : letters) members.push_back(static_cast<SceneMember*>(entry));
        const AnimTrack* target = targetTrack >= 0 ? trackManager->GetTrack(targetTrack) : nullptr;
        if (target != nullptr && target->GetTrackType() == DravTrackManager::kObjectTrack)
            trackManager->PutObjectsOnTrack(targetTrack, members, targetObject, true, true);
        else
            trackManager->NewTrack("Object Track.1", members, DravTrackManager::kObjectTrack, true, false, true, false,
                                   -1, false);
        trackManager->GoToFrame(trackManager->GetCurrentFrame(), true, false, true);
    }
    if (TextBlock::IsTextCharObject(sc.GetFirstSelected())) sc.SelectOnly(textObject, true);
    SelectionChanged(false);
    return textObject;
}

BoundingBox DravObjectManager::LettersBounds(const TextBlock& block) const {
    BoundingBox all;
    PointerArray letters;
    CollectIndexedCharObjects(block, letters);
    for (void* entry : letters)
        if (auto* letter = dynamic_cast<Object*>(static_cast<SceneMember*>(entry))) {
            BoundingBox box;
            all.Union(letter->BoundsWithoutMesh(box, DAGNode::kModePreview));
        }
    return all;
}

void DravObjectManager::PlaceNewTextApart(TextBlock& block) {
    const BoundingBox mine = LettersBounds(block);
    if (mine.IsEmpty()) return;
    BoundingBox others;
    for (int32_t i = 0; i < scene->TextBlockCount(); ++i)
        if (const TextBlock* other = scene->GetTextBlock(i); other != nullptr && other != &block)
            others.Union(LettersBounds(*other));
    const bool covers = !others.IsEmpty() && mine.minX <= others.maxX && others.minX <= mine.maxX &&
                        mine.minY <= others.maxY && others.minY <= mine.maxY;
    if (!covers) return;
    // A third of its own height apart, so that the two read as two lines. The letters are
    // laid out lower, not the text object moved: a text object stands at rest whenever a
    // project is read, so a place kept on it would be gone at the next opening.
    const double gap = (mine.maxY - mine.minY) / 3.0;
    const double dy = -(mine.maxY - others.minY + gap);
    PointerArray built;
    CollectIndexedCharObjects(block, built);
    std::vector<std::pair<Object*, int32_t>> letters;
    for (void* entry : built) {
        auto* letter = static_cast<Object*>(entry);
        letters.emplace_back(letter, TextBlock::CharProfileOf(letter)->CharIndex());
    }
    MoveBuiltLetters(block, letters, 0.0, dy);
    // A later edit lays the text out again from its origin: it stays where it now stands.
    block.Origin[1] += dy;
    block.FirstCharOffset[1] += dy;
    if (trackManager != nullptr) trackManager->SyncTextBlockRow(block);
}

// ---- The text dialog ---------------------------------------------------------------------------

int32_t DravObjectManager::CreateTextObject(TextBlock* given, bool inView, int32_t dialogFlag) {
    return TextDialogFor(given, inView, dialogFlag, nullptr, nullptr);
}

int32_t DravObjectManager::CreateTextObject(const Point3& position, bool asOutlines,
                                            std::vector<CompositeCurve2>* outlines) {
    // Outlines are taken from a text typed in a view, which leaves no block behind.
    return TextDialogFor(nullptr, asOutlines, 0, &position, asOutlines ? outlines : nullptr);
}

int32_t DravObjectManager::TextDialogFor(TextBlock* given, bool inView, int32_t dialogFlag, const Point3* position,
                                         std::vector<CompositeCurve2>* outlines) {
    // One dialog at a time: a nested call comes from the scene behind the running dialog,
    // which still works on its block.
    if (textDialogOpen || scene == nullptr) return 0;
    SceneX& sc = *scene;
    TolbraneApp* app = GetApp();
    // The step is kept once the dialog is accepted or an existing text was opened: a new
    // text cancelled leaves the undo list as it was.
    RecordPendingUndoForScene(sc);

    TextDialogSession session;
    DravTextManager* text = app != nullptr ? app->GetTextManager() : nullptr;
    DravTextManager::TextDialogPlacement placement;
    if (text != nullptr) placement = text->DialogPlacement();
    const int32_t screenWidth = std::max(1, int32_t(GetSystemMetrics(SM_CXSCREEN)));
    const int32_t screenHeight = std::max(1, int32_t(GetSystemMetrics(SM_CYSCREEN)));
    session.width = std::clamp(placement.width, 1, screenWidth);
    session.height = std::clamp(placement.height, 1, screenHeight);
    session.left = std::clamp(placement.x, 0, screenWidth - session.width);
    session.top = std::clamp(placement.y, 0, screenHeight - session.height);
    session.width = std::max(session.width, 970);

    TextBlock* block = given;
    if (block != nullptr) {
        // A text whose track still animates in the old format is converted first, or not edited.
        if (trackManager != nullptr && !trackManager->ConfirmTrackConversion(-1)) {
            SettlePendingUndo(sc, false);
            return 0;
        }
        block->RenumberChars();
    } else {
        session.fontName = placement.lastFontUsed.empty() ? SceneTextFont(sc) : placement.lastFontUsed;
        block = NewTextBlock(sc);
        if (position != nullptr && outlines != nullptr) {
            // The outlines are laid out from the block's origin.
            block->Origin[0] = position->x;
            block->Origin[1] = position->y;
            block->Origin[2] = position->z;
        }
    }
    session.block = block;
    session.temporary = inView;
    session.buildFlag = dialogFlag != 0;
    session.centerTextBlock = given != nullptr ? block->CenterTextBlock : textCenterTextBlock;
    session.rebuildAll = textRebuildAll;

    // The timeline does not play under the modal dialog; it plays on afterwards.
    const managers::detail::StoppedPlayback playback = managers::detail::StopTimelinePlayback();
    bool ran = false;
    {
        textDialogOpen = true;
        struct Closed {
            bool& open;
            ~Closed() { open = false; }
        } closed{textDialogOpen};
        ran = app != nullptr && app->SetupWindow().RunTextDialog(session);
    }

    if (text != nullptr && ran) {
        DravTextManager::TextDialogPlacement& stored = text->DialogPlacement();
        stored.x = session.left;
        stored.y = session.top;
        stored.width = session.width;
        stored.height = session.height;
    }
    textCenterTextBlock = session.centerTextBlock;
    textRebuildAll = session.rebuildAll;
    if (session.blockDeleted) block = nullptr;
    if (block != nullptr && session.accepted && text != nullptr && block->CharCount() > 0)
        text->SetLastFontUsed(block->CharAttr(block->CharCount() - 1)->Name);

    SettlePendingUndo(sc, session.accepted || given != nullptr);
    if (given == nullptr && block != nullptr) {
        // A new text that was cancelled or typed in a view leaves no empty block behind.
        if (!session.accepted || inView) {
            if (outlines != nullptr && session.accepted) {
                PointerArray letters;
                CollectIndexedCharObjects(*block, letters);
                for (void* entry : letters)
                    if (ProfileT* profile = TextBlock::CharProfileOf(static_cast<SceneMember*>(entry)))
                        if (const InputProfile2* letter = profile->Outline())
                            for (const CompositeCurve2& outline : letter->outlines) outlines->push_back(outline);
            }
            DestroyCharObjects(*block);
            sc.DeleteMember(block);
        } else {
            Object* textObject = FinishNewText(*block, session.targetTrack, session.targetObject);
            if (textObject != nullptr && position != nullptr) {
                // The text object carries its letters to the position, in its pose too.
                NodeTransform& local = textObject->GetLocalTransform();
                local.SetTranslate(local.GetTranslate() + *position);
                if (trackManager != nullptr) trackManager->UpdateElementPoses(textObject, local, true, true);
            } else if (textObject != nullptr) {
                PlaceNewTextApart(*block);
            }
        }
    }
    RelinkTextBlocks();
    RefreshAfterEdit(true, true);
    SelectionChanged(false);
    managers::detail::RestartTimelinePlayback(playback);
    return 0;
}

bool DravObjectManager::EditTextOfObject(SceneMember& object) {
    TextBlock* block = TextBlock::GetTextBlockOfObject(&object);
    if (block == nullptr) return false;
    const std::string blockName = block->GetName();
    CreateTextObject(block, false, 0);
    // The edit may have replaced letters: every object of the text is built again.
    block = scene != nullptr ? scene->FindTextBlock(blockName.c_str()) : nullptr;
    if (block == nullptr || trackManager == nullptr) return true;
    PointerArray found;
    FindObjectsOfTextBlock(*block, *block, found);
    std::vector<Object*> objects;
    for (void* entry : found) objects.push_back(static_cast<Object*>(entry));
    if (!objects.empty()) trackManager->RebuildObjects(objects);
    return true;
}
