#pragma once

#include <cstdint>

/// The render settings of a scene manager that the settings file and projects carry:
/// what the scene renderer's view state takes when a frame is rendered. Sizes in pixels,
/// colours 0..1, the shutter in degrees.
struct SceneRenderSettings {
    int32_t glRenderMode = 2;
    double requestedWidth = 512.0;
    double requestedHeight = 512.0;
    double outputWidth = 512.0;
    double outputHeight = 512.0;
    int32_t renderResolution = 0;
    int32_t renderWhat = 1;
    int32_t renderMethod = 1;
    int32_t renderFields = 4;
    /// Alpha checkers, action safe, title safe, lower third, upper third, 12-field grid,
    /// 4x3 inside 16x9.
    bool overlays[7] = {};
    int32_t displayPathType = 3;
    double pixelAspect = 1.0;
    int32_t motionBlurPasses = 1;
    double motionBlurShutterDegrees = 180.0;
    double renderDPI = 72.0;
    int32_t antiAliasGrid = 3;
    double antiAliasBlur = 0.0;
    bool useAlphaMask = true;
    bool shadows = true;
    bool shadowsHaveTransparency = false;
    bool rayTraceShadows = false;
    int32_t numShadowRays = 36;
    int32_t ambientOcclusion = 1;
    int32_t numAmbientRays = 16;
    double ambientDistance = 20.0;
    double ambientDarkness = 0.8;
    float background[4] = {0.9f, 0.9f, 0.9f, 1.0f};
    double backgroundMediaOpacity = 1.0;
    bool useBackgroundMedia = false;
    int32_t shadowQuality = 512;
    bool groundPlaneOn = true;
    int32_t groundPlaneValue = 0;
    bool highQualityGLTextures = true;
};
