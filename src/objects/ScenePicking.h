#pragma once

#include "foundation/NameTable.h"
#include "foundation/Point3.h"

#include <cstdint>

class Camera;
class Object;
class SceneX;
struct ViewSegment;

// Picking objects in a view: a pixel of the view becomes a camera ray, and the nearest
// visible object whose Preview (or Preview2D) mesh the ray meets is the pick. Used for
// click selection, for dropping a material on the part under the pointer and for drops
// onto the scene.

/// What picking reads of a view's render state.
struct PickViewState {
    /// The output size in pixels (whole numbers) and the pixel aspect.
    double outputWidth = 0.0;
    double outputHeight = 0.0;
    double pixelAspect = 1.0;
    /// When set (and no candidate list is given), only the objects of `objectList` are
    /// candidates; names that no longer resolve are skipped. Not owned.
    bool useOwnList = false;
    const NameRefArray* objectList = nullptr;
    /// A flat view: no letter-box correction, and the ray is tested as it is, without the
    /// object's inverse world matrix.
    bool flatView = false;
    /// Test the Preview2D mesh instead of the Preview mesh.
    bool preview2D = false;
};

/// The result of a pick: the object (null when nothing was hit), the hit element (-1
/// when none) and the hit's fraction along the ray segment.
struct PickHit {
    Object* object = nullptr;
    int32_t element = -1;
    double distance = 1.0;
    Point3 point;
    Point3 texCoord;
    Point3 normal;
};

/// Whether the camera's aspect is fitted to the output size for the pick.
enum class FitAspect : bool { No = false, Yes = true };

/// A position in the camera's picture: u from the left edge (0) to the right (1), v from
/// the bottom (0) to the top (1).
struct ViewPosition {
    double u = 0.0;
    double v = 0.0;
};

/// The picture position of a pixel of a view of the given size, letter-boxed when the
/// camera's aspect is wider than the output's (the flat view is not corrected). False
/// for a view narrower or lower than two pixels or an output without size.
bool PixelToViewPosition(const PickViewState& state, double cameraAspect, double viewWidth, double viewHeight,
                         double pixelX, double pixelY, ViewPosition& out);

/// The nearest object the world segment meets, among the candidates (the given list,
/// else the state's own list when it uses one, else every object of the scene). Only
/// visible, drawable, displayed, active pieces are tested; of equal hits the first
/// candidate wins. A cluster is tested through its member objects. True on a hit.
bool PickNearest(const PickViewState& state, SceneX& scene, const ViewSegment& ray, PickHit& out,
                 const NameRefArray* candidates = nullptr);
/// Picks through the camera's ray for the pixel (in the camera's scene). The camera's
/// aspect is changed only for the duration of the call.
bool PickAt(const PickViewState& state, Camera& camera, double viewWidth, double viewHeight, double pixelX,
            double pixelY, PickHit& out, FitAspect fit, const NameRefArray* candidates = nullptr);
/// The object under the pixel, or null.
Object* PickObjectAt(const PickViewState& state, Camera& camera, double viewWidth, double viewHeight,
                     double pixelX, double pixelY, FitAspect fit, const NameRefArray* candidates = nullptr);
/// The material part of the element under the pixel and its object, or -1 (and null)
/// when nothing is hit.
int32_t PickPartAt(const PickViewState& state, Camera& camera, double viewWidth, double viewHeight,
                   double pixelX, double pixelY, const NameRefArray* candidates, Object** outObject);
int32_t PickPartNoObject(const PickViewState& state, Camera& camera, double viewWidth, double viewHeight,
                         double pixelX, double pixelY, const NameRefArray* candidates);
