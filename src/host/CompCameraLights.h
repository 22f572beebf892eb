#pragma once

#include "platform/HostEffectAPI.h"

#include <cstdint>

class Camera;
class HostSuiteCache;
class SceneX;

/// What reading the composition's camera and lights changed besides the scene.
struct HostCameraLightsResult {
    HostError error = kHostErrNone;
    /// The host lights were taken: the renderer's shadows are to be switched on.
    bool shadowsOn = false;
    /// A camera was found and read (its depth of field at least).
    bool cameraFound = false;
};

/// Reads the composition's active camera into the scene's main camera (its depth of field
/// always; with useCompCamera also its placement and field of view, the camera then
/// driven by the host) and, with useCompLights, the composition's light layers into the
/// scene's lights: ambient lights add into light 0, the others fill lights 1 and up in
/// layer order (created, named "Light" made unique, when missing), and without any host
/// light a white headlight at the camera takes light 1. Lights beyond those taken are
/// hidden. A negative time means the in-data record's current time. A host error ends
/// the light scan; the lights already taken stay.
HostCameraLightsResult ReadHostCameraAndLights(HostSuiteCache& suites, const HostInData& inData, int32_t pluginId,
                                               SceneX& scene, Camera* mainCamera, bool useCompCamera,
                                               bool useCompLights, int32_t time);

/// The field of view in degrees of a host camera of that zoom over a frame of that width
/// and pixel aspect.
double HostCameraFieldOfView(double width, double pixelAspect, double zoom);

/// The pixel aspect of the composition's frame: the in-data record's, corrected by frame
/// size for the motion-graphics host (application id 'MOTN'), which reports square pixels.
double CompFramePixelAspect(const HostInData& inData);
