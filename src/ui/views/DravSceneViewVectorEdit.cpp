// The vector editor's edit commands (cut, copy, paste and duplicate of outlines) and its
// double clicks (deleting or inserting an anchor, closing the Pen's outline).

#include "ui/views/DravSceneViewVector.h"

#include "app/SceneClipboard.h"
#include "app/TolbraneApp.h"
#include "extrude/ObjectX.h"
#include "foundation/SystemUtilities.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/InputProfile2.h"
#include "managers/DravObjectManager.h"
#include "objects/Profile.h"
#include "scene/Camera.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "text/TextBlock.h"
#include "toolkit/qvEvent.h"

#include <cmath>

namespace {

// Carries whole outlines between the edited profile and the application's clipboard, and turns a
// double click into an anchor deletion or insertion, a path closing, text editing or a numeric
// transform. Cut, Paste and Duplicate go through RunEditCommand, which records the scene's
// selection and object count first and runs FinishEdit and Refresh only when the command returns
// true. Copy changes no outline, so it skips that wrapper. OnDoubleClick also passes the event to
// OnMouseUp, so a double click still gets its release handling.
SceneClipboard* Clipboard() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetClipboard() : nullptr;
}

// A double click lands on an anchor when it is this close to it.
constexpr double kSameAnchor = 0.001;

// A null on either side counts as not near, so callers can pass FirstAnchor or LastAnchor results
// unchecked. Offsets of 0.0006 in x and y give about 0.00085 and match; 0.0008 in both gives about
// 0.00113 and does not.
bool Near(const CurvePoint* point, const CurvePoint* anchor) {
    return point != nullptr && anchor != nullptr && std::hypot(point->x - anchor->x, point->y - anchor->y) < kSameAnchor;
}

const CurvePoint* FirstAnchor(const CompositeCurve2& outline) {
    return outline.curves.Count() > 0 && outline.curves[0].PointCount() > 0 ? &outline.curves[0].PointAt(0) : nullptr;
}

// Looks at the last curve alone: if that curve has no points the result is null, even when earlier
// curves have some.
const CurvePoint* LastAnchor(const CompositeCurve2& outline) {
    if (outline.curves.Count() == 0) return nullptr;
    const Curve2& last = outline.curves[outline.curves.Count() - 1];
    return last.PointCount() > 0 ? &last.PointAt(last.PointCount() - 1) : nullptr;
}

}  // namespace

// Appends without clearing, and the result only tells whether the vector holds anything, so pass
// an empty vector if true is to mean that an outline was selected.
bool DravSceneViewVector::CopySelectedOutlines(std::vector<CompositeCurve2>& out) const {
    for (const CompositeCurve2* outline : SelectedOutlines()) out.push_back(*outline);
    return !out.empty();
}

bool DravSceneViewVector::CanPaste() {
    const SceneClipboard* clipboard = Clipboard();
    return clipboard != nullptr && (clipboard->HasObjects() || !clipboard->GetCurves().empty());
}

bool DravSceneViewVector::Copy() {
    SceneClipboard* clipboard = Clipboard();
    // With the Arrow's object-select sub-tool Copy declines, and Cut, which depends on it, then
    // deletes nothing.
    const bool objectLevel = editorTool == kToolArrow && editorSubTool == kSubToolObjectSelect;
    std::vector<CompositeCurve2> outlines;
    if (objectLevel || clipboard == nullptr || !CopySelectedOutlines(outlines)) return false;
    clipboard->CopyCurves(outlines);
    return true;
}

// Cut, Paste and Duplicate come from keys or the menu, not from a gesture: the upkeep after
// them measures what they changed against the state before them.
bool DravSceneViewVector::RunEditCommand(bool (DravSceneViewVector::*command)()) {
    selectionAtPress = SceneSelection();
    objectCountAtPress = SceneObjectCount();
    if (!(this->*command)()) return false;
    FinishEdit();
    Refresh();
    return true;
}

bool DravSceneViewVector::Cut() { return RunEditCommand(&DravSceneViewVector::CutOutlines); }

bool DravSceneViewVector::Paste() { return RunEditCommand(&DravSceneViewVector::PasteClipboard); }

bool DravSceneViewVector::Duplicate() { return RunEditCommand(&DravSceneViewVector::DuplicateOutlines); }

bool DravSceneViewVector::CutOutlines() {
    // Deletion waits for a successful copy; otherwise the outlines would be gone without being on
    // the clipboard.
    if (!Copy()) return false;
    DeleteSelection(false);
    return true;
}

bool DravSceneViewVector::PasteClipboard() {
    const SceneClipboard* clipboard = Clipboard();
    // Returns quietly on a clipboard without curves, before PasteOutlines could beep for the same
    // condition.
    if (clipboard == nullptr || clipboard->GetCurves().empty()) return false;
    return PasteOutlines();
}

bool DravSceneViewVector::DuplicateOutlines() {
    if (!copyDragMode) {
        if (editorTool == kToolArrow && editorSubTool == kSubToolObjectSelect) return false;
        // This route replaces the clipboard's curves with the selected outlines. If Copy fails,
        // the paste is not tried, so older clipboard contents are not inserted by mistake.
        return Copy() && PasteClipboard();
    }
    // After a copy-drag each Duplicate adds one more copy, one more step along.
    DuplicateInPlace();
    // The flag was true on entry, so false here means DuplicateInPlace cleared it; no further step
    // is applied then.
    if (!copyDragMode) return false;
    Matrix4 identity;
    identity.SetIdentity();
    // Both transforms restart from identity, so lastCopyChange is applied once from where the
    // copies stand and not on top of an earlier transform.
    boxTransform = boxTransformAtPress = identity;
    pivotAtPress = pivot;
    activeHandle = kHitRotate;  // the change applies as it stands, about no box frame
    ApplyBoxTransform(lastCopyChange, false, Point3{});
    activeHandle = 0;
    RebuildSelectionBox(true);
    // Set again so that the next Duplicate also takes this branch instead of going through the
    // clipboard.
    copyDragMode = true;
    Refresh();
    return true;
}

bool DravSceneViewVector::PasteOutlines() {
    const SceneClipboard* clipboard = Clipboard();
    if (clipboard == nullptr || clipboard->GetCurves().empty()) {
        Beep();
        return false;
    }
    if (editedObject == nullptr) {
        if (!StartShapeObject()) {
            Beep();
            return false;
        }
    } else {
        // Has to precede the first change to the object's outlines, or undo would record the
        // pasted state.
        PushUndo();
    }
    InputProfile2* input = editedObject->ShapeProfile()->Outline();
    // The old selection is dropped first, so that the pasted outlines end up as the only selected
    // ones.
    ClearOutlineSelection();
    ClearHit();
    for (const CompositeCurve2& copy : clipboard->GetCurves()) {
        // Append's result is the new outline's index. The reference is taken afresh on each pass
        // and not kept across the next Append.
        CompositeCurve2& pasted = input->outlines[input->outlines.Append(copy)];
        pasted.selected = 1;
    }
    editedOutlineIndex = -1;
    OutlineEdited();
    return true;
}

bool DravSceneViewVector::OnDoubleClick(qvEvent& event) {
    if (!HandlesTool()) return OnMouseUp(event);
    if (CurrentLevel() == EditLevel::kObject) {
        // At the object level a letter of a text block opens its block for editing.
        const Camera* camera = GetController().GetCamera();
        SceneX* scene = camera != nullptr ? camera->GetScene() : nullptr;
        SceneMember* first = nullptr;
        // Stops at the first selected member that is an Object; without a scene the loop makes no
        // pass and first stays null.
        for (int32_t i = 0; scene != nullptr && i < scene->SelectionCount() && first == nullptr; ++i)
            if (SceneMember* member = scene->GetSelected(i); dynamic_cast<Object*>(member) != nullptr) first = member;
        TolbraneApp* app = GetApp();
        if (first != nullptr && TextBlock::GetTextBlockOfObject(first) != nullptr && app != nullptr &&
            app->GetObjectManager() != nullptr) {
            closingPath = false;
            OnMouseUp(event);
            app->GetObjectManager()->EditTextOfObject(*first);
            return false;
        }
    }
    if (editedObject == nullptr) return OnMouseUp(event);
    double pixel = 1.0;
    const Point3 at = ScreenToScene(event.position, &pixel);
    Profile* profile = editedObject->ShapeProfile();
    const bool pointTool = (editorTool == kToolArrow && editorSubTool == kSubToolPointSelect) ||
                           (editorTool == kToolPen && editorSubTool == kSubToolBezierPen);
    if (pointTool && profile != nullptr) {
        PickPointAt(at, pixel, false);
        CompositeCurve2* outline = pointHitOutline;
        const bool open = outline != nullptr && (outline->closed & 1) == 0;
        // The end anchors of an open outline are kept out of the delete and insert branch, which
        // leaves a double click on the last one free to close the Pen's path below.
        const bool onEnd =
            open && hitPoint != nullptr && (Near(hitPoint, FirstAnchor(*outline)) || Near(hitPoint, LastAnchor(*outline)));
        if (outline != nullptr && outline->selected != 0 && !onEnd) {
            GetRenderState().showVectorFrame = false;
            closingPath = false;
            PushUndo();
            const bool onAnchor = hitPoint != nullptr && hitPoint->IsAnchor();
            // The position is copied by value because ClearHit follows; hitPoint must not be read
            // after that.
            const Point2 anchor = onAnchor ? hitPoint->XY() : Point2{at.x, at.y};
            ClearOutlineSelection();
            ClearHit();
            if (onAnchor) {
                profile->DeletePoints(&anchor, true);
                InputProfile2* input = profile->Outline();
                if (input == nullptr || input->outlines.Count() == 0 || input->outlines[0].curves.Count() == 0)
                    DeleteEditedObject();
            } else {
                CurvePoint* added = nullptr;
                // Multiplying by pixel turns the pick distance into scene units, so the reach
                // looks the same on screen at each zoom.
                profile->InsertPointNear(anchor, kPickPixels * pixel, false, false, added, false);
            }
            editedOutlineIndex = -1;
            // DeleteEditedObject may have left no edited object, hence the test before reporting
            // the edit.
            if (editedObject != nullptr) OutlineEdited();
            return OnMouseUp(event);
        }
        if (editorTool == kToolPen && open && hitPoint != nullptr && Near(hitPoint, LastAnchor(*outline)) &&
            outline == EditedOutline() && outline->curves.Count() > 0) {
            // The Pen's outline closes at its first anchor.
            const CurvePoint* first = FirstAnchor(*outline);
            PushUndo();
            // Closing adds a point on top of the first anchor: a path (0,0), (10,0), (10,10) gains
            // a fourth point (0,0) before the closed flag is set.
            outline->curves[outline->curves.Count() - 1].AppendPoint(first->x, first->y);
            outline->closed = 1;
            outline->UpdateAttachments();
            ClearHit();
            OutlineEdited();
            return OnMouseUp(event);
        }
    }
    // A double click on a part of the transform box transforms by numbers.
    if (BoxShown()) {
        // Refreshes hitKind for this position, since RunNumericTransform chooses its transform by
        // it.
        EditorHitTest(event.position);
        RunNumericTransform(hitKind);
    }
    return OnMouseUp(event);
}
