#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SceneX;
class TextAttr;

/// The user's preferences of one application object: the values of the preferences
/// dialog, the recent scenes (newest first), the saved text styles, the user's own edge
/// and drawn bevel styles and the preview scenes of the swatch and direction controls.
/// The scene manager's settings writer and reader move the values through the settings
/// file; this record keeps them, applies their list rules and mirrors a few into the
/// process-wide defaults. It owns every scene and record it holds.
/// The warning shown before the first tweak of a run.
extern const char kTweakWarningMessage[];

class DravPrefs {
public:
    /// Recent scenes kept by `AddRecentScene` (the list is cut to this many).
    static constexpr int kMaxRecentScenes = 9;
    /// Recent scenes a settings file can bring back.
    static constexpr int kMaxRecentScenesFromSettings = 10;
    /// Bytes of one recent-scene path entry, its zero included.
    static constexpr int kRecentPathSize = 260;

    /// The defaults; creates the "UserDrawnBevelsStyles" scene and switches the
    /// process-wide real-time sliders on.
    DravPrefs();
    virtual ~DravPrefs();
    DravPrefs(const DravPrefs&) = delete;
    DravPrefs& operator=(const DravPrefs&) = delete;

    /// Builds the material, direction and object-style preview scenes, then fresh user
    /// edge styles and user-drawn bevels. A preview scene that cannot be built raises the
    /// system failure.
    void CreatePreviewScenes();
    void ResetUserEdgeStyles();
    void ResetUserDrawnBevels();
    /// The user edge style whose key (Illustrator file name, ":", layer name) equals the
    /// key, or null.
    class ProfileI* FindUserEdgeStyle(const char* key) const;
    /// Writes the user-drawn bevels file (nothing when the scene holds no outline).
    /// 0, or the open error after telling the user.
    int SaveUserDrawnBevels();

    SceneX* UserEdgeStyles() const { return userEdgeStyles.get(); }
    SceneX* UserDrawnBevels() const { return userDrawnBevels.get(); }
    SceneX* MaterialPreviewScene() const { return materialPreview.get(); }
    SceneX* DirectionPreviewScene() const { return directionPreview.get(); }
    SceneX* ObjectStylePreviewScene() const { return objectStylePreview.get(); }

    // Values kept only here (the scene manager reads and writes them directly).
    int32_t defaultGroup = 1;
    int32_t shadowQuality = 512;
    double duplicationOffset[3] = {50.0, -50.0, 0.0};
    bool groundPlaneOn = true;
    int32_t groundPlaneOption = 0;
    /// The ground plane's switch and value, here and in the current scene manager's render
    /// settings.
    void SetGroundPlane(bool on, int32_t value);
    /// Undo steps kept; the preferences dialog and the settings read hold it within 0..kMaxNumberUndos.
    int32_t numberUndos = 50;
    static constexpr int32_t kMaxNumberUndos = 100;
    bool highQualityGLTextures = true;
    bool hideGLRenderWindows = true;
    bool showTexturesECW = false;
    bool showTexturesComp = false;
    bool showTexturesSetup = false;
    bool retainTexturesBetweenRenders = true;
    bool alertUsersOfOffscreenWindows = true;
    bool alertAboutTweaks = true;
    /// Set once the warning that a move or reset tweaks the poses was shown: it comes once
    /// in an application's run (never stored).
    bool tweakWarningShown = false;
    /// Whether that warning is still to come (the preference asks for it, not yet shown).
    bool TweakWarningDue() const { return alertAboutTweaks && !tweakWarningShown; }
    bool mentionWebUpdates = true;
    bool showNativeFonts = true;
    bool saveRenderLogs = false;
    int32_t rendererOption = 5;

    // Values mirrored into process-wide defaults by their setters.
    void SetShaderTextureWidth(int32_t width);
    void SetShaderTextureHeight(int32_t height);
    int32_t ShaderTextureWidth() const { return shaderTextureWidth; }
    int32_t ShaderTextureHeight() const { return shaderTextureHeight; }
    void SetMaxBounces(int32_t bounces);
    void SetMaxShadowBounces(int32_t bounces);
    int32_t MaxBounces() const { return maxBounces; }
    int32_t MaxShadowBounces() const { return maxShadowBounces; }
    /// Also the default of new objects.
    void SetHardShadingAngle(double degrees);
    double HardShadingAngle() const { return hardShadingAngle; }
    /// Also the toolkit's real-time sliders switch.
    void SetRealtimeSliders(bool on);
    bool RealtimeSliders() const { return realtimeSliders; }
    /// Also the toolkit's tool-tip switch.
    void SetShowToolTips(bool on);
    bool ShowToolTips() const { return showToolTips; }
    /// Also the process-wide picture encoding switch of the writers.
    void SetSaveMode(bool on);
    bool SaveMode() const { return saveMode; }
    void SetAdvancedGLLighting(bool on) { advancedGLLighting = on; }
    bool AdvancedGLLighting() const { return advancedGLLighting; }

    // Recent scenes, newest first.
    void ClearRecentScenes() { recentScenes.clear(); }
    int32_t GetRecentSceneCount() const { return static_cast<int32_t>(recentScenes.size()); }
    /// The path at the index, or null outside the list.
    const char* GetRecentScenePath(int32_t index) const;
    /// Appends while the list holds fewer than ten paths (the settings reader).
    void AddRecentSceneFromSettings(const char* path);
    /// Moves or inserts the path to the front and keeps at most nine paths.
    void AddRecentScene(const char* path);
    void RemoveRecentScene(int32_t index);

    // Text styles, each with "Alignment" -1.
    int32_t GetTextAttrCount() const { return static_cast<int32_t>(textAttrs.size()); }
    TextAttr* GetTextAttr(int32_t index) const;
    void ClearTextAttrs();
    bool HasTextAttrNamed(const char* name) const;
    /// The first record equal to the attribute when name and alignment do not count; -1.
    int32_t IndexOfTextAttr(const TextAttr& attribute) const;
    /// Appends a copy with "Alignment" -1 and answers it.
    TextAttr* AddTextAttr(const TextAttr& attribute);
    /// Replaces the record of that name in place, or appends a named copy; its index.
    int32_t StoreTextAttr(const char* name, const TextAttr& attribute);
    void RemoveTextAttr(int32_t index);

    /// documents library folder / "Animator Presets" / folder / file, into 260 bytes.
    void GetAnimatorPresetPath(const char* folder, const char* file, char* outPath) const;

private:
    int32_t shaderTextureWidth;
    int32_t shaderTextureHeight;
    int32_t maxBounces;
    int32_t maxShadowBounces;
    double hardShadingAngle = 40.0;
    bool realtimeSliders = true;
    bool showToolTips = true;
    bool saveMode = false;
    bool advancedGLLighting = false;

    std::vector<std::string> recentScenes;
    std::vector<std::unique_ptr<TextAttr>> textAttrs;
    std::unique_ptr<SceneX> userEdgeStyles;
    std::unique_ptr<SceneX> userDrawnBevels;
    std::unique_ptr<SceneX> materialPreview;
    std::unique_ptr<SceneX> directionPreview;
    std::unique_ptr<SceneX> objectStylePreview;
};
