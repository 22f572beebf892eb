#pragma once

#include "render/gl/GLProfileViews.h"
#include "ui/KeptMember.h"
#include "ui/views/ViewRect.h"

#include "foundation/Point2.h"

#include <cstdint>

class Camera;
class MaterialIntervalRow;
class ObjectXStyle;

/// The pointer logic of the bevel profile views: the perimeter profile of an extrusion
/// style is shown mirrored to the left of the hole profile in the plane of the orthographic
/// camera "profile_cam". In split mode a click on an outline splits its material interval
/// there, a press on a split slides it and a drag away removes it; in material mode a
/// release on an interval's or a face's marker gives it the current material slot. The
/// camera and the style are kept by name: an undo, a delete or a new scene that takes
/// either away leaves the editor with nothing to edit instead of a freed member.
class ProfilePointEditor {
public:
    static constexpr int32_t kModeNone = 0;
    static constexpr int32_t kModeSplit = 1;
    static constexpr int32_t kModeMaterial = 2;
    // Drag kinds.
    static constexpr int32_t kDragNone = 0;
    static constexpr int32_t kNewSplit = 1;
    static constexpr int32_t kMoveSplit = 2;
    // Marker hits.
    static constexpr int32_t kFrontFace = 1;
    static constexpr int32_t kBackFace = 2;
    static constexpr int32_t kIntervalMarker = 3;

    ProfilePointEditor(Camera* camera, const ViewRect& rect);

    void SetCamera(Camera* camera, const ViewRect& rect);
    Camera* GetCamera() const;
    ObjectXStyle* GetStyle() const;
    /// A new style (not the current one) is framed when fit is set.
    void SetStyle(ObjectXStyle* style, bool fit);
    /// Takes modes 1 and 2 (others keep the mode) and clears the hover and hit state.
    void SetMode(int32_t mode);
    int32_t GetMode() const { return mode; }
    /// Taken only for a slot the style has a material stack for.
    void SetCurrentMaterial(int32_t slot);
    int32_t CurrentMaterial() const { return marks.currentMaterial; }
    /// The style's intervals of a perimeter or hole outline, or null.
    MaterialIntervalRow* GetIntervals(bool perimeter, int32_t outline) const;
    void ClearHover();
    /// The outline, the style part (1 front, 2 back, 4 perimeter, 8 hole) and the split the
    /// last drag step or release changed; -1, 0, -1 when none.
    void GetLastEdit(int32_t& outline, int32_t& part, int32_t& split) const;

    void MouseDown(int32_t x, int32_t y, bool shift);
    /// True in split mode.
    bool MouseDrag(int32_t x, int32_t y);
    /// False without a style.
    bool MouseUp();
    /// Frames both profiles with 15 units above and below (30 for a lathe).
    void FitCamera();

    /// A view pixel in the profile plane; outUnitsPerPixel the scene units of one pixel.
    Point2 PixelToPlane(int32_t x, int32_t y, double& outUnitsPerPixel) const;
    /// What the drawing shows; its style is the kept one as it stands now.
    ProfileViewMarks& Marks();
    int32_t DragKind() const { return dragKind; }
    int32_t MarkerHit() const { return markerHit; }
    int32_t SplitIndex() const { return splitIndex; }
    /// Records the undo step of the edit under way, once per press: the edited style, or
    /// every selected object's style when the edit reaches them.
    void RecordUndoOnce();

private:
    void HitTestCurve(const Point2& p);
    void HitTestMarkers(const Point2& p);
    MaterialIntervalRow* HoverRow() const;
    /// The kept style looked up again, and handed to the marks the drawing reads.
    ObjectXStyle* LiveStyle();

    KeptMember<Camera> camera;
    KeptMember<ObjectXStyle> editedStyle;
    ViewRect viewRect;
    ProfileViewMarks marks;
    double unitsPerPixel = 1.0;
    int32_t mode = kModeNone;
    int32_t dragKind = kDragNone;
    bool moved = false;
    bool undoRecorded = false;
    double dragStart = 0.0;
    double splitFraction = -1.0;
    int32_t splitIndex = -1;
    int32_t markerHit = 0;
    int32_t lastEditedOutline = -1;
};
