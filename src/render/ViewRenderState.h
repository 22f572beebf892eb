#pragma once

#include "scene/NodeTransform.h"
#include "foundation/ByteString.h"
#include "foundation/GrowArray.h"
#include "foundation/Matrix4.h"
#include "foundation/NameTable.h"
#include "foundation/Point2.h"
#include "foundation/Point3.h"
#include "foundation/qvRect.h"

#include <cstdint>

class RenderFrameSource;

class SceneMember;

/// An RGBA colour of the render state, four floats 0..1.
struct StateColor {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;
};

/// One label of the vector editor's selection frame; a value of -1 hides it.
struct DimensionLabel {
    ByteString label;
    double value = -1.0;
};

/// The render and view parameter record that every drawing and rendering operation
/// receives: camera, output size, renderer and quality, anti-alias, depth-of-field and
/// motion-blur passes, shadows and occlusion, the view overlays and their colours. A plain
/// value: renders copy the renderer's state (`Assign`) and adjust the copy; drawing code
/// writes a few working fields (eye position, letterbox margins, jitter, shadow texture)
/// while it draws and keeps no pointer to a state after it returns. Sizes are doubles
/// holding whole pixels; colours are 0..1. Member pointers and hooks are borrowed.
class ViewRenderState {
public:
    ViewRenderState() { Reset(); }
    ViewRenderState(const ViewRenderState& other) = default;
    ViewRenderState& operator=(const ViewRenderState& other) = default;
    ~ViewRenderState() = default;

    /// Gives every field its default (lists emptied, name references released).
    void Reset();
    /// Copies every field of other: strings and arrays by value, name references
    /// re-pointed, borrowed pointers and hooks unchanged.
    void Assign(const ViewRenderState& other) {
        if (this != &other) *this = other;
    }
    /// Empties the member lists, clears the profile pointers and releases the
    /// background image map.
    void ClearMemberReferences();

    /// The anti-alias level as the software renderer uses it: at least 1, at most
    /// `kMaxAntiAliasLevel`.
    int32_t ClampedAntiAliasLevel() const;
    static constexpr int32_t kMaxAntiAliasLevel = 8;

private:
    struct ResetTag {};
    /// The member initialisers only (what `Reset` starts from).
    explicit ViewRenderState(ResetTag) {}

public:

    // ---- Camera, titles and member lists ------------------------------------------------
    ByteString viewTitle;
    ByteString cameraName;
    Point3 eyePosition;
    bool useMemberList = false;
    NameRefArray memberList{10};
    GrowArray<uint8_t> memberListNoOutline{10};
    NameRefArray ghostMemberList{10};
    GrowArray<uint8_t> ghostMemberListNoOutline{10};

    // ---- Bevel-profile editor -----------------------------------------------------------
    bool markAllObjects = false;
    bool profileVertical = true;
    bool profileEditMode = false;
    bool showPerimeterProfile = false;
    SceneMember* perimeterProfile = nullptr;
    bool showHoleProfile = false;
    bool holeProfileFlag = false;
    bool holeProfileActive = false;
    SceneMember* holeProfile = nullptr;

    // ---- Renderer and output ------------------------------------------------------------
    /// 1 software renderer, 2 OpenGL.
    int32_t renderMode = 1;
    int32_t renderWhat = 1;
    /// 4 whole frames; otherwise two fields, 6 keeping the first on the odd rows.
    int32_t renderFields = 4;
    bool isFinal = false;
    bool shadeFlag = false;
    bool drawHiddenMembers = false;
    double viewportWidth = 512.0;
    double viewportHeight = 512.0;
    double outputWidth = 512.0;
    double outputHeight = 512.0;
    double pixelAspect = 1.0;
    bool fitFrameAspect = false;
    bool useFrameProjection = true;
    bool flattenOnBackground = false;
    double downsampleX = 1.0;
    double downsampleY = 1.0;
    bool cropEnabled = false;
    /// Output pixels, rows counted from the bottom.
    qvRect cropRect;

    // ---- Passes and post-processing -----------------------------------------------------
    /// N: N × N OpenGL passes or an N × N sub-pixel grid; 1 is off.
    int32_t antiAliasLevel = 3;
    double jitterX = 0.0;
    double jitterY = 0.0;
    int32_t motionBlurPasses = 1;
    /// Frames (the stored key holds degrees; the state degrees / 360).
    double motionBlurShutter = 0.5;
    double motionBlurOffset = 0.0;
    int32_t depthOfFieldPasses = 1;
    bool straightenPartialAlpha = false;
    bool unpremultiplyResult = true;
    bool allocateAuxBuffer = false;
    bool pollEscape = false;
    bool motionPathsCancelled = false;
    bool noViewShadows = false;
    bool renderShadows = false;
    int32_t shadowMapSize = 1024;
    bool shadowsHaveTransparency = false;
    bool shadowDepthPass = false;
    uint32_t shadowTexture = 0;
    /// The depth maps of the shadow-casting lights the OpenGL pass made, in the lights'
    /// order (the first is `shadowTexture`; 0 past the last).
    uint32_t shadowTextures[4] = {0, 0, 0, 0};
    bool rayTraceShadows = false;
    int32_t shadowRayCount = 36;
    /// 1 none, 2 per vertex, 3 per pixel.
    int32_t occlusionMode = 1;
    int32_t occlusionRayCount = 16;
    double occlusionDistance = 20.0;
    double occlusionDarkness = 0.8;
    double antiAliasSoftness = 0.0;
    bool partialTransparency = true;
    bool selectedOnly = false;
    ByteString hudExtraText;
    /// Borrowed platform handles of a context to share display lists with.
    void* shareRenderContext = nullptr;
    void* shareDeviceContext = nullptr;

    // ---- OpenGL path switches and view overlays -----------------------------------------
    bool usePbuffer = true;
    bool useFramebufferObject = true;
    bool setUpFrame = true;
    bool drawObjects = true;
    bool presetSwitchA = false;
    bool presetSwitchB = true;
    bool drawPending = true;
    bool viewRender = false;
    int32_t shadingMode = 2;
    bool showSelection = false;
    bool showFrameGuides = false;
    bool showEditAids = false;
    bool showNullMarkers = true;
    bool showPivotMarkers = false;
    bool showLightIcons = false;
    bool showDefaultCamera = false;
    bool showMotionPaths = false;
    bool showViewBorder = false;
    bool borderHighlight = false;
    int32_t borderWidth = 5;
    bool borderActive = false;
    bool showBusyCursor = false;
    bool objectSpaceDisplay = false;
    bool noOpacityStipple = false;
    bool vectorMode = false;
    bool showSelectionName = false;
    bool showViewTitle = false;
    bool showPlaybackNotice = false;
    /// The timeline plays: selection boxes and frames are left out unless `showSelection`
    /// asks for them (set by the view from the timeline panel).
    bool timelinePlaying = false;
    /// The view looks through the locked main camera: the frame overlays add the
    /// camera-lock bands (set by the view from the scene manager's camera-lock flag).
    bool cameraLocked = false;
    ByteString hudMessage;
    bool profileHandles = false;
    bool profileHandlesAll = false;
    int32_t activeHandle = -1;
    bool showVectorFrame = false;
    int32_t dimensionOffsetX = 0;
    int32_t dimensionOffsetY = 0;
    DimensionLabel dimensionLabels[5];
    bool showConvertButton = false;
    bool convertButtonFilled = false;
    Matrix4 vectorFrameMatrix;
    Point3 vectorFrameCorners[8];
    Point3 vectorFrameAnchor;
    GrowArray<Point2> polylinePoints{10};
    bool showPointCloud = false;
    Point3Array cloudPoints{10};
    GrowArray<StateColor> cloudColors{10};
    bool showWind = false;
    /// The wind of the current flag's recording at the current frame.
    Point3 windDirection;
    double windSpeed = 0.0;
    /// The scene is edited as numbered sets (the track manager's set mode).
    bool setMode = false;
    /// The host composition's frame while its camera drives the scene camera.
    int32_t hostFrameWidth = 0;
    int32_t hostFrameHeight = 0;
    double hostPixelAspect = 0.0;
    /// The warp guide lines of the views: segment end points, three floats each, and one
    /// colour per end point (the axis, range and centre colours below).
    GrowArray<float> warpGuides{10};
    GrowArray<StateColor> warpGuideColors{10};
    StateColor warpAxisColor{1.0f, 0.55f, 0.0f, 1.0f};
    StateColor warpRangeColor{0.0f, 0.6f, 1.0f, 1.0f};
    StateColor warpCenterColor{1.0f, 1.0f, 0.0f, 1.0f};
    double vectorSelectedOpacity = 0.5;
    double vectorOpacity = 0.25;
    double orthoUnitsPerPixel = 1.0;
    /// x minimum, x maximum, y minimum, y maximum.
    double orthoVisibleRect[4] = {0.0, 0.0, 0.0, 0.0};
    int32_t motionPathStyle = 3;
    bool motionPathsWhilePlaying = false;
    bool showFloorGrid = true;
    double floorGridHeight = 0.0;
    double floorGridExtent = 1200.0;
    double floorGridSpacing = 20.0;
    bool hideCheckers = false;
    int32_t frameMarginX = 0;
    int32_t frameMarginY = 0;
    StateColor backgroundColor{0.9f, 0.9f, 0.9f, 1.0f};
    StateColor clearColor{0.9f, 0.9f, 0.9f, 1.0f};
    bool drawBackground = true;
    bool useBackgroundMedia = false;
    NameRef backgroundImageMap;
    int32_t backgroundMediaWidth = 0;
    int32_t backgroundMediaHeight = 0;
    NodeTransform backgroundTransform;
    double backgroundOpacity = 1.0;
    bool backgroundOnCamera = true;
    bool showEditorGrid = false;
    double editorGridSpacing = 20.0;
    double editorGridAlpha = 0.25;
    int32_t dropBoxX = -1;
    int32_t dropBoxY = -1;
    int32_t dropBoxHalfWidth = -1;
    int32_t dropBoxHalfHeight = -1;
    int32_t marqueeLeft = -1;
    int32_t marqueeTop = -1;
    int32_t marqueeRight = -1;
    int32_t marqueeBottom = -1;
    bool showAlphaCheckers = false;
    bool showActionSafe = false;
    bool showTitleSafe = false;
    bool showLowerThird = false;
    bool showUpperThird = false;
    bool show12FieldGrid = false;
    bool show4x3Inside16x9 = false;

    // ---- Colours ------------------------------------------------------------------------
    StateColor highlightColor;
    StateColor objectWireColor;
    StateColor selectedColor;
    StateColor primarySelectedColor;
    StateColor colorA;
    StateColor childOfSelectedColor;
    StateColor pathPointSelectedColor;
    StateColor pathPointColor;
    StateColor pathLineSelectedColor;
    StateColor pathLineColor;
    StateColor colorB;
    StateColor colorC;
    StateColor colorD;
    StateColor floorGridColor;
    StateColor floorAxesColor;
    StateColor gridLineColor;
    StateColor gridAxesColor;
    StateColor polylineColor;
    /// The twelve overlay colours, in their table order.
    StateColor overlayColors[12];
    StateColor labelFrameColor;
    StateColor labelFillColor;
    /// The three further overlay colours.
    StateColor extraOverlayColors[3];

    // ---- Host time hooks ----------------------------------------------------------------
    /// Called before each motion-blur sub-frame with the sub-frame time in seconds.
    void (*setTimeHook)(double seconds, void* data) = nullptr;
    /// With `setTimeHook`, the software path takes the base frame from it.
    double (*getTimeHook)(void* data) = nullptr;
    void* hookData = nullptr;
    /// The animation's answers about the objects (solo ghosting of the interactive views and
    /// drafts); borrowed, null for none.
    RenderFrameSource* frameSource = nullptr;
};
