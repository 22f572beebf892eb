/*
 * Reads the host composition's active camera and light layers at one moment and writes them into
 * the plug-in's scene. ReadHostCameraAndLights finds the effect's layer and composition, converts
 * the time, and handles the camera first, because the plane size that comes with it also goes into
 * the light matrices. It then blacks out and hides the scene's lights and walks the composition's
 * layers, with EnsureLight supplying a scene light and ReadLightLayer filling it from the layer's
 * streams. A headlight stands in when no layer was taken, and leftover lights are hidden last.
 */
#include "host/CompCameraLights.h"

#include "host/HostLayerSpace.h"
#include "host/HostParamValues.h"
#include "host/HostSuiteCache.h"

#include "managers/DravCameraManager.h"

#include "scene/Camera.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include <cmath>
#include <cstring>

// Half the frame width in square pixels over the zoom is the tangent of half the angle. A width of
// 1920, aspect 1 and zoom 960 give atan2(960, 960), an eighth of a turn, so the result is just
// under 90 degrees.
double HostCameraFieldOfView(double width, double pixelAspect, double zoom) {
    // The degree factor is this constant, not 180/π, so that the host camera's view
    // matches the composition's own.
    return 2.0 * std::atan2(width * pixelAspect * 0.5, zoom) * 57.2957786667;
}

double CompFramePixelAspect(const HostInData& inData) {
    // A zero denominator counts as square pixels instead of being divided by.
    const double den = inData.pixelAspectRatio.den;
    const double aspect = den == 0 ? 1.0 : double(inData.pixelAspectRatio.num) / den;
    // This host hands square pixels for video frame sizes; the frame size tells the truth.
    constexpr uint32_t kMotionHost = uint32_t('M') << 24 | uint32_t('O') << 16 | uint32_t('T') << 8 | uint32_t('N');
    if (inData.applId != kMotionHost) return aspect;
    return DravCameraManager::PixelAspectForFrameSize(inData.width, inData.height, aspect);
}

static Matrix4 ToMatrix(const double m[4][4]) {
    Matrix4 result;
    // The size is taken from the destination because m is a pointer here; Matrix4 must hold its
    // elements as sixteen doubles in the same order.
    std::memcpy(result.m, m, sizeof result.m);
    return result;
}

// Scene light i, created under a unique "Light" name when the scene has too few.
static LightX* EnsureLight(SceneX& scene, int32_t i) {
    // With one light present and i = 3, three passes bring the count to 4. The loop ends because
    // constructing a LightX adds it to the scene.
    while (scene.LightCount() <= i) {
        char name[256] = "Light";
        scene.MakeUniqueName(name);
        new LightX(scene, name);  // the scene owns it
    }
    // Null when the light at that position is not a LightX; callers must check.
    return dynamic_cast<LightX*>(scene.GetLight(i));
}

static bool ReadStream(const HostStreamSuite7& streams, int32_t pluginId, HostLayer layer, int32_t stream,
                       const HostTime& compTime, HostStreamValue& out) {
    return streams.getLayerStreamValue(pluginId, layer, stream, &compTime, 1, &out) == kHostErrNone;
}

// One light layer onto scene light `light`; false when a host error ends the scan.
static bool ReadLightLayer(const HostStreamSuite7& streams, int32_t pluginId, HostLayer layer, const HostTime& compTime,
                           LightX& light, bool ambient, const Matrix4& sceneMatrix) {
    light.GetLocalTransform().SetMatrix(sceneMatrix);
    HostStreamValue value;
    // Host percentages become factors, so 150 gives 1.5. A stream that cannot be read leaves the
    // light's present value.
    if (ReadStream(streams, pluginId, layer, kStreamIntensity, compTime, value)) light.SetIntensity(value.one / 100.0);
    if (ReadStream(streams, pluginId, layer, kStreamColor, compTime, value)) {
        FloatColor color = {float(value.color[0]), float(value.color[1]), float(value.color[2]), float(value.color[3])};
        // Ambient layers share one light, so colours are summed without a clamp: red 0.2 and 0.3
        // give 0.5. The sum starts from the black that the caller set before the scan.
        if (ambient) {
            const FloatColor& had = light.GetColor();
            color = {had.red + color.red, had.green + color.green, had.blue + color.blue, had.alpha + color.alpha};
        }
        light.SetColor(color);
    }
    HostStreamValue cone, feather;
    const bool hasCone = ReadStream(streams, pluginId, layer, kStreamConeAngle, compTime, cone);
    const bool hasFeather = ReadStream(streams, pluginId, layer, kStreamConeFeather, compTime, feather);
    const double a = hasCone ? cone.one : 0.0;
    const double f = hasFeather ? feather.one : 0.0;
    // The inner and outer half-angles: a cone of 60 with a feather of 50 gives 15 and 30. When
    // both are zero or unreadable the light keeps its angles.
    if (a != 0.0 || f != 0.0) light.SetSpotAngles((a - a * f / 100.0) * 0.5, a * 0.5);
    if (ReadStream(streams, pluginId, layer, kStreamShadowDarkness, compTime, value))
        light.SetShadowDarkness(value.one / 100.0);
    // The cast drops the fraction after the 1 is added, so 0 gives 1 and 5 gives 3.
    if (ReadStream(streams, pluginId, layer, kStreamShadowDiffusion, compTime, value))
        light.SetShadowSoftness(int32_t(value.one * 0.5 + 1.0));
    // Lights carry a casts-shadows stream; its failure ends the scan.
    if (!ReadStream(streams, pluginId, layer, kStreamCastsShadows, compTime, value)) return false;
    light.SetCastsShadow(value.one != 0.0);
    light.SetVisible(true);
    return true;
}

static LightType SceneLightType(int32_t hostKind, bool& outKnown) {
    outKnown = true;
    switch (hostKind) {
    case kHostLightParallel: return LightType::Directional;
    case kHostLightSpot: return LightType::Spot;
    case kHostLightPoint: return LightType::Point;
    default: outKnown = false; return LightType::Point;
    }
}

HostCameraLightsResult ReadHostCameraAndLights(HostSuiteCache& suites, const HostInData& inData, int32_t pluginId,
                                               SceneX& scene, Camera* mainCamera, bool useCompCamera,
                                               bool useCompLights, int32_t time) {
    HostCameraLightsResult result;
    const HostInterfaceSuite1& pf = suites.Interface1();
    const HostLayerSuite11& layers = suites.Layer11();
    HostLayer effectLayer = nullptr;
    pf.getEffectLayer(inData.effectRef, &effectLayer);
    HostComp comp = nullptr;
    layers.getLayerParentComp(effectLayer, &comp);

    const double aspect = inData.pixelAspectRatio.den != 0
                              ? double(inData.pixelAspectRatio.num) / double(inData.pixelAspectRatio.den)
                              : 1.0;
    // Cleared first so that a composition without a camera does not keep the depth of field of an
    // earlier read.
    if (mainCamera != nullptr) mainCamera->SetUnsavedFlag(false);
    HostTime compTime;
    pf.convertEffectToCompTime(inData.effectRef, time < 0 ? inData.currentTime : time, inData.timeScale, &compTime);
    HostLayer cameraLayer = nullptr;
    // Without a camera the effect's own frame size serves for the light matrices.
    int16_t planeWidth = int16_t(inData.width), planeHeight = int16_t(inData.height);
    if (pf.getEffectCamera(inData.effectRef, &compTime, &cameraLayer) == kHostErrNone && cameraLayer != nullptr) {
        result.cameraFound = true;
        const CameraDepthOfField dof = ReadCameraDepthOfField(suites, pluginId, cameraLayer);
        if (mainCamera != nullptr) {
            mainCamera->SetUnsavedFlag(dof.enabled);
            mainCamera->SetUnsavedValueA(dof.focusDistance);
            mainCamera->SetUnsavedValueB(dof.blurLevel * 0.01);
        }
        double cameraMatrix[4][4];
        double distance = 0;
        // Called even when the composition's camera is not wanted, since the lights need its plane
        // size.
        pf.getEffectCameraMatrix(inData.effectRef, &compTime, cameraMatrix, &distance, &planeWidth, &planeHeight);
        if (useCompCamera && mainCamera != nullptr) {
            double layerMatrix[4][4];
            layers.getLayerToWorldXform(cameraLayer, &compTime, layerMatrix);
            HostStreamValue zoom;
            suites.Stream7().getLayerStreamValue(pluginId, cameraLayer, kStreamZoom, &compTime, 1, &zoom);
            mainCamera->SetFieldOfView(HostCameraFieldOfView(planeWidth, aspect, zoom.one));
            mainCamera->GetLocalTransform().SetMatrix(
                HostToSceneMatrix(ToMatrix(layerMatrix), planeWidth, planeHeight, aspect));
            mainCamera->SetProjection(CameraProjection::Perspective);
            mainCamera->SetUnderScan(0.0);
            mainCamera->SetMode(CameraMode::Transform);
        }
    }
    if (!useCompLights) return result;

    // Black gives the ambient sum its zero, and hiding keeps a light from an earlier read from
    // shining on.
    for (int32_t i = 0; i < scene.LightCount(); ++i) {
        if (auto* light = dynamic_cast<LightX*>(scene.GetLight(i))) {
            light->SetColor({0, 0, 0, 0});
            light->SetVisible(false);
        }
    }
    // The next scene light for a non-ambient layer, with 0 kept for ambient; after the scan, the
    // first one to hide.
    int32_t e = 1;
    int32_t layerCount = 0;
    if (comp != nullptr) layers.getCompNumLayers(comp, &layerCount);
    bool taken = false;
    const HostLightSuite1& lightSuite = suites.Light1();
    const HostStreamSuite7& streams = suites.Stream7();
    // A composition without layers takes no light of its own: no headlight, no shadows.
    if (layerCount <= 0) {
        for (int32_t i = e; i < scene.LightCount(); ++i)
            if (auto* light = scene.GetLight(i)) light->SetVisible(false);
        return result;
    }
    for (int32_t i = 0; i < layerCount; ++i) {
        try {
            HostLayer layer = nullptr;
            if (layers.getCompLayerByIndex(comp, i, &layer) != kHostErrNone || layer == nullptr) continue;
            int32_t objectType = 0;
            uint32_t flags = 0;
            layers.getLayerObjectType(layer, &objectType);
            layers.getLayerFlags(layer, &flags);
            if (objectType != kLayerObjectLight || (flags & kLayerFlagVideoActive) == 0) continue;
            int32_t kind = 0;
            // A failure leaves the loop but not the function: the headlight and hiding steps below
            // still run, and the error is returned with the result.
            result.error = lightSuite.getLightType(layer, &kind);
            if (result.error != kHostErrNone) break;
            const bool ambient = kind == kHostLightAmbient;
            LightX* light = nullptr;
            bool known = true;
            if (ambient) {
                light = EnsureLight(scene, 0);
            } else {
                light = EnsureLight(scene, e);
                // A light of unknown kind still uses its number: for spot, unknown and point
                // layers the point light becomes light 3.
                ++e;
                const LightType type = SceneLightType(kind, known);
                if (known && light != nullptr) light->SetType(type);
            }
            if (!known || light == nullptr) continue;
            double layerMatrix[4][4];
            layers.getLayerToWorldXform(layer, &compTime, layerMatrix);
            const Matrix4 sceneMatrix = HostToSceneMatrix(ToMatrix(layerMatrix), planeWidth, planeHeight, aspect);
            // Set before the streams are read, so a light that fails halfway still rules out the
            // headlight.
            taken = true;
            if (!ReadLightLayer(streams, pluginId, layer, compTime, *light, ambient, sceneMatrix)) {
                result.error = kHostErrBadCallbackParam;
                break;
            }
        } catch (...) {
            // A layer that cannot be read is passed over; the others still light the scene.
            continue;
        }
    }
    if (!taken) {
        // A headlight at the camera.
        if (LightX* headlight = EnsureLight(scene, 1)) {
            headlight->SetType(LightType::Point);
            headlight->SetColor({1, 1, 1, 1});
            headlight->SetVisible(true);
            if (mainCamera != nullptr) headlight->GetLocalTransform().Assign(mainCamera->GetLocalTransform());
        }
        // Keeps light 1 out of the hiding loop below.
        e = 2;
    }
    result.shadowsOn = true;
    for (int32_t i = e; i < scene.LightCount(); ++i)
        if (auto* light = scene.GetLight(i)) light->SetVisible(false);
    return result;
}
