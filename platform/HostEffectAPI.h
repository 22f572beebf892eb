#pragma once

#include "platform/HostInData.h"

#include <cstdint>

/// Stand-in for the compositing host's effect API beyond the in-data record: the command
/// numbers, the out-data record, parameter definitions, image worlds, the smart-render and
/// event records and the function suites that the effect asks the host for by name and
/// version. Field meanings follow what the effect reads and writes; the host owns every
/// record it hands over.

/// The effect's entry: (command, in-data, out-data, parameter array, output world, extra
/// record whose type depends on the command) → host error code.
struct HostOutData;
struct HostParamDef;
struct HostWorld;
using HostEffectEntry = HostError (*)(int32_t command, HostInData* inData, HostOutData* outData,
                                      HostParamDef** params, HostWorld* output, void* extra);

/// The commands the host sends through the effect entry.
enum HostCommand : int32_t {
    kCmdAbout = 0,
    kCmdGlobalSetup = 1,
    kCmdGlobalSetdown = 3,
    kCmdParamsSetup = 4,
    kCmdSequenceSetup = 5,
    kCmdSequenceResetup = 6,
    kCmdSequenceFlatten = 7,
    kCmdSequenceSetdown = 8,
    kCmdDoDialog = 9,
    kCmdFrameSetup = 10,
    kCmdRender = 11,
    kCmdFrameSetdown = 12,
    kCmdUserChangedParam = 13,
    kCmdUpdateParamsUI = 14,
    kCmdEvent = 15,
    kCmdSmartPreRender = 23,
    kCmdSmartRender = 24,
};

/// Host error codes the effect answers or receives.
inline constexpr HostError kHostErrInternalStructDamaged = 512;
inline constexpr HostError kHostErrMissingSuite = 516;
inline constexpr HostError kHostErrNotCompleted = 517;

/// Out-flags (first word).
inline constexpr uint32_t kOutFlagDisplayErrorMessage = 0x100;
inline constexpr uint32_t kOutFlagRefreshUI = 0x20000;
inline constexpr uint32_t kOutFlagForceRerender = 0x400000;

/// A host time: value / scale seconds.
struct HostTime {
    int64_t value = 0;
    uint32_t scale = 1;
};

struct HostRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

/// Pixel formats of a world (four-character codes).
inline constexpr uint32_t kHostPixelFormatArgb32 = 0x62677261;
inline constexpr uint32_t kHostPixelFormatArgb64 = 0x36316561;
inline constexpr uint32_t kHostPixelFormatArgb128 = 0x32336561;
inline constexpr uint32_t kHostPixelFormatInvalid = 0x66646162;

/// A host image: alpha, red, green, blue per pixel, row 0 at the top. 8-bit channels
/// hold 0..255, 16-bit channels 0..32768, float channels 0..1. The pixel format is the
/// host's business and is asked through the world suite.
struct HostWorld {
    uint8_t* data = nullptr;
    int64_t rowBytes = 0;
    int32_t width = 0;
    int32_t height = 0;
    /// Known to the host; the effect asks "PF World Suite" for it.
    uint32_t hostPixelFormat = kHostPixelFormatArgb32;
};

/// The out-data record.
struct HostOutData {
    uint32_t myVersion = 0;
    HostHandle globalData = nullptr;
    int32_t numParams = 0;
    HostHandle sequenceData = nullptr;
    uint32_t outFlags = 0;
    /// A message the host shows after the command (zero-terminated).
    char returnMsg[256] = {};
    uint32_t outFlags2 = 0;
};

/// Parameter kinds.
enum HostParamType : int32_t {
    kParamLayer = 0,
    kParamCheckbox = 4,
    kParamColor = 5,
    kParamPopup = 7,
    kParamNoData = 9,
    kParamFloatSlider = 10,
    kParamGroupStart = 13,
    kParamGroupEnd = 14,
};

/// Parameter flags and ui flags.
inline constexpr int32_t kParamFlagCannotTimeVary = 2;
inline constexpr int32_t kParamFlagCollapse = 32;
inline constexpr int32_t kParamFlagSupervise = 64;
inline constexpr int32_t kParamUIFlagControl = 2;
inline constexpr int32_t kParamUIFlagNoEffectControlsUI = 8;
inline constexpr int32_t kParamUIFlagDisabled = 32;
inline constexpr int32_t kParamUIFlagDontEraseControl = 128;
/// Change flag: the effect changed the value.
inline constexpr int32_t kParamChangedValue = 1;

/// One parameter: its definition at parameter set-up, its value at a check-out or in the
/// parameter array. Only the part that its type names is meaningful.
struct HostParamDef {
    int32_t id = 0;
    int32_t uiFlags = 0;
    int16_t uiWidth = 0;
    int16_t uiHeight = 0;
    int32_t paramType = kParamLayer;
    char name[32] = {};
    int32_t flags = 0;
    int32_t changeFlags = 0;

    /// Layer: the layer's pixels at the checked-out time (no data when no layer is set).
    HostWorld layer;
    struct {
        double value = 0;
        double defaultValue = 0;
        float validMin = 0;
        float validMax = 0;
        float sliderMin = 0;
        float sliderMax = 0;
        int16_t precision = 0;
        int16_t displayFlags = 0;
        float curveTolerance = 0;
    } floatSlider;
    struct {
        int32_t value = 0;
        int32_t defaultValue = 0;
        const char* label = nullptr;
    } checkbox;
    /// Colour value and default: alpha, red, green, blue bytes.
    struct {
        uint8_t alpha = 0, red = 0, green = 0, blue = 0;
    } color, colorDefault;
    struct {
        /// Counted from 1.
        int32_t value = 0;
        int32_t defaultValue = 0;
        int32_t numChoices = 0;
        /// Choices joined by "|"; "(-" is a separator. Copied by the host when defined.
        const char* names = nullptr;
    } popup;
    struct {
        int16_t id = 0;
        HostHandle value = nullptr;
        int64_t refcon = 0;
    } arb;
};

/// Custom-UI registration.
struct HostCustomUIInfo {
    int32_t events = 0;
    int32_t compUIWidth = 0, compUIHeight = 0, compUIAlignment = 0;
    int32_t layerUIWidth = 0, layerUIHeight = 0, layerUIAlignment = 0;
    int32_t previewUIWidth = 0, previewUIHeight = 0, previewUIAlignment = 0;
};

/// Parameter callbacks of the in-data record.
struct HostInteractCallbacks {
    /// The parameter's value at a time (time step and scale as in the in-data record).
    HostError (*checkoutParam)(void* effectRef, int32_t index, int32_t time, int32_t timeStep, uint32_t timeScale,
                               HostParamDef* outParam);
    HostError (*checkinParam)(void* effectRef, HostParamDef* param);
    /// Appends a parameter at parameter set-up (index -1 = append); the host copies it.
    HostError (*addParam)(void* effectRef, int32_t index, const HostParamDef* definition);
    HostError (*registerUI)(void* effectRef, const HostCustomUIInfo* info);
};

/// Smart rendering. The output request: rectangle, field, channel mask, whether colour
/// under zero alpha must be kept (44 bytes).
struct HostRenderRequest {
    HostRect rect;
    int32_t field = 0;
    int32_t channelMask = 0;
    uint8_t preserveRgbOfZeroAlpha = 0;
    uint8_t unused[3] = {};
    int32_t reserved[4] = {};
};
static_assert(sizeof(HostRenderRequest) == 44, "the request record is 44 bytes");

struct HostCheckoutResult {
    HostRect resultRect;
    HostRect maxResultRect;
    int32_t refWidth = 0;
    int32_t refHeight = 0;
};

struct HostPreRenderCallbacks {
    /// Asks for a layer parameter's pixels at a time for the render that follows.
    HostError (*checkoutLayer)(void* effectRef, int32_t index, int32_t checkoutId, const HostRenderRequest* request,
                               int32_t time, int32_t timeStep, uint32_t timeScale, HostCheckoutResult* outResult);
};

struct HostPreRenderOutput {
    HostRect resultRect;
    HostRect maxResultRect;
};

/// Extra record of the smart pre-render command.
struct HostSmartPreRenderExtra {
    const HostRenderRequest* outputRequest = nullptr;
    HostPreRenderOutput* output = nullptr;
    const HostPreRenderCallbacks* callbacks = nullptr;
};

struct HostSmartRenderCallbacks {
    /// The pixels of a layer checked out at pre-render; *outWorld null when none.
    HostError (*checkoutLayerPixels)(void* effectRef, int32_t checkoutId, HostWorld** outWorld);
    HostError (*checkinLayerPixels)(void* effectRef, int32_t checkoutId);
    HostError (*checkoutOutput)(void* effectRef, HostWorld** outWorld);
};

/// Extra record of the smart render command.
struct HostSmartRenderExtra {
    const HostSmartRenderCallbacks* callbacks = nullptr;
};

/// Extra record of the user-changed-parameter command.
struct HostUserChangedParamExtra {
    int32_t paramIndex = 0;
};

/// Event kinds and out-flags of the event extra record.
inline constexpr int32_t kEventClick = 2;
inline constexpr int32_t kEventDrag = 3;
inline constexpr int32_t kEventDraw = 4;
inline constexpr int32_t kEventOutHandled = 1;
inline constexpr int32_t kEventOutAlwaysUpdate = 2;

/// Extra record of the event command.
struct HostEventExtra {
    /// The drawing context of the effect-controls area (null when none).
    void* context = nullptr;
    int32_t eType = 0;
    struct {
        int32_t index = 0;
        HostRect currentFrame;
    } effectWin;
    struct {
        int32_t h = 0;
        int32_t v = 0;
        uint8_t sendDrag = 0;
        uint8_t lastTime = 0;
    } doClick;
    int32_t evtOutFlags = 0;
};

/// Suites, acquired from the basic suite by name and version.
struct HostBasicSuite {
    HostError (*acquireSuite)(const char* name, int32_t version, const void** outSuite);
    HostError (*releaseSuite)(const char* name, int32_t version);
};

struct HostLayerRecord;
struct HostCompRecord;
using HostLayer = HostLayerRecord*;
using HostComp = HostCompRecord*;

/// A colour of three or four 16-bit channels.
struct HostColor16 {
    uint16_t red = 0, green = 0, blue = 0, alpha = 0;
};

/// A stream's value: one-dimensional values in `one`, colours in `color` (red, green,
/// blue, alpha, 0..1).
struct HostStreamValue {
    double one = 0;
    double color[4] = {};
};

/// "AEGP Utility Suite" version 3.
struct HostUtilitySuite3 {
    HostError (*getMainWindow)(void** outWindow);
};
/// "AEGP Utility Suite" version 10.
struct HostUtilitySuite10 {
    HostError (*registerWithHost)(void* globalRef, const char* name, int32_t* outPluginId);
};
/// "PF AE App Suite" version 6.
struct HostAppSuite6 {
    HostError (*isRenderEngine)(uint8_t* outIsRenderEngine);
    HostError (*getBackgroundColor)(HostColor16* outColor);
};
/// "AEGP PF Interface Suite" version 1.
struct HostInterfaceSuite1 {
    HostError (*getEffectLayer)(void* effectRef, HostLayer* outLayer);
    HostError (*convertEffectToCompTime)(void* effectRef, int32_t time, uint32_t timeScale, HostTime* outCompTime);
    /// The composition's active camera at a time; *outCamera null when there is none.
    HostError (*getEffectCamera)(void* effectRef, const HostTime* compTime, HostLayer* outCamera);
    HostError (*getEffectCameraMatrix)(void* effectRef, const HostTime* compTime, double outMatrix[4][4],
                                       double* outDistanceToImagePlane, int16_t* ioImagePlaneWidth,
                                       int16_t* ioImagePlaneHeight);
};
/// Layer object kinds.
inline constexpr int32_t kLayerObjectAV = 1;
inline constexpr int32_t kLayerObjectLight = 2;
inline constexpr int32_t kLayerObjectCamera = 3;
/// Layer flags: bit 0 video on.
inline constexpr uint32_t kLayerFlagVideoActive = 1;
/// "AEGP Layer Suite" version 11.
struct HostLayerSuite11 {
    HostError (*getLayerInPoint)(HostLayer layer, HostTime* outTime);
    HostError (*getLayerDuration)(HostLayer layer, HostTime* outTime);
    HostError (*getLayerToWorldXform)(HostLayer layer, const HostTime* compTime, double outMatrix[4][4]);
    HostError (*getLayerFlags)(HostLayer layer, uint32_t* outFlags);
    HostError (*getLayerObjectType)(HostLayer layer, int32_t* outType);
    HostError (*getLayerParentComp)(HostLayer layer, HostComp* outComp);
    HostError (*getCompNumLayers)(HostComp comp, int32_t* outCount);
    HostError (*getCompLayerByIndex)(HostComp comp, int32_t index, HostLayer* outLayer);
    HostError (*getLayerCurrentTime)(HostLayer layer, HostTime* outTime);
};
/// Layer stream numbers.
inline constexpr int32_t kStreamZoom = 11;
inline constexpr int32_t kStreamDepthOfField = 12;
inline constexpr int32_t kStreamFocusDistance = 13;
inline constexpr int32_t kStreamBlurLevel = 15;
inline constexpr int32_t kStreamIntensity = 16;
inline constexpr int32_t kStreamColor = 17;
inline constexpr int32_t kStreamConeAngle = 18;
inline constexpr int32_t kStreamConeFeather = 19;
inline constexpr int32_t kStreamShadowDarkness = 20;
inline constexpr int32_t kStreamShadowDiffusion = 21;
inline constexpr int32_t kStreamCastsShadows = 28;
/// "AEGP Stream Suite" version 7.
struct HostStreamSuite7 {
    /// The stream's value at a composition time; an error when the layer has no such stream.
    HostError (*getLayerStreamValue)(int32_t pluginId, HostLayer layer, int32_t stream, const HostTime* compTime,
                                     uint8_t preExpression, HostStreamValue* outValue);
};
/// Light kinds.
inline constexpr int32_t kHostLightParallel = 0;
inline constexpr int32_t kHostLightSpot = 1;
inline constexpr int32_t kHostLightPoint = 2;
inline constexpr int32_t kHostLightAmbient = 3;
/// "AEGP Light Suite" version 1.
struct HostLightSuite1 {
    HostError (*getLightType)(HostLayer layer, int32_t* outType);
};
/// "PF World Suite" version 2.
struct HostWorldSuite2 {
    HostError (*getPixelFormat)(const HostWorld* world, uint32_t* outFormat);
};
/// "PF Param Utils Suite" version 2.
struct HostParamUtilsSuite2 {
    HostError (*updateParamUI)(void* effectRef, int32_t index, const HostParamDef* definition);
};
/// "PF Effect Custom UI Suite" version 1.
struct HostCustomUISuite1 {
    HostError (*getDrawingReference)(void* context, void** outDrawingRef);
};
/// "DRAWBOT Draw Suite" version 1.
struct HostDrawSuite1 {
    HostError (*getSupplier)(void* drawingRef, void** outSupplier);
    HostError (*getSurface)(void* drawingRef, void** outSurface);
};
/// Pixel layout of images handed to the drawing suites: blue, green, red, alpha bytes.
inline constexpr int32_t kHostPixelLayoutBgra = 3;
/// "DRAWBOT Supplier Suite" version 1.
struct HostSupplierSuite1 {
    HostError (*newImageFromBuffer)(void* supplier, int32_t width, int32_t height, int32_t rowBytes,
                                    int32_t pixelLayout, const void* pixels, void** outImage);
    HostError (*releaseObject)(void* object);
};
/// "DRAWBOT Surface Suite" version 1.
struct HostSurfaceSuite1 {
    HostError (*drawImage)(void* surface, void* image, float left, float top, float opacity);
};
/// "DRAWBOT Path Suite" version 1 (acquired with the others; no call is made).
struct HostPathSuite1 {
    HostError (*newPath)(void* supplier, void** outPath);
};
