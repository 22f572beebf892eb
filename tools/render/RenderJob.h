#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class DravPrefs;
class StandInHost;

/// How frames are written: PNG holds 8 or 16 bits per channel, OpenEXR and TIFF hold the
/// 32-bit float render.
enum class FrameFormat { Png, Exr, Tiff };

/// One render job of the command-line renderer: a scene (a project file, or 3D text made
/// in a default scene) rendered by the effect module through the stand-in host, frame by
/// frame, into numbered image files or one AVI movie.
struct RenderJob {
    /// The effect module to load.
    std::string modulePath;
    /// A project file (".qvp"); empty: a default scene with `text`.
    std::string projectPath;
    /// UTF-8; a line break starts a new line.
    std::string text = "Tolbrane";
    /// A font's full, PostScript, "Family Style" or family name, or a font file's path.
    std::string fontName = "DejaVu Sans";
    /// Lines wrap at this width (in the text layout's units); 0: only at line breaks.
    int32_t wrapWidth = 0;
    double fontSize = 72.0;
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    /// Every n-th frame of the range is rendered (1: all).
    int32_t frameStep = 1;
    int32_t width = 640;
    int32_t height = 360;
    /// Bits per channel of the output world: 8, 16 or 32 (float).
    int32_t bitDepth = 8;
    FrameFormat frameFormat = FrameFormat::Png;
    /// Frames per second; 29.97 and 23.976 are taken as 30000/1001 and 24000/1001.
    double framesPerSecond = 30.0;
    /// The camera's view preset before it frames the text (4: the three-quarter view).
    int32_t viewPreset = 4;
    /// Degrees the host's camera turns about the scene over the whole animation (frames 0
    /// to the scene's end), whichever frames the job renders (0: none).
    double orbitDegrees = 0.0;
    /// The text's letters fly in, one after the other, from a pose above and in front of
    /// their layout to the layout: the first pose holds frames 0 .. `flyInStart` - 1, a
    /// transition runs `flyInLength` frames and the layout pose holds to the scene's end.
    bool flyIn = false;
    int32_t flyInStart = 30;
    int32_t flyInLength = 30;
    /// The key light casts shadows onto a wall behind the text ("Backdrop").
    bool shadows = false;
    /// The map the colour channel of the scene's materials takes: an image file's path, or
    /// "|ExtMap" and a layer-map number for the host layer of that "Layer Map" parameter
    /// (empty: none).
    std::string colorMap;
    /// Frames to render instead of the range (empty: the range by the step).
    std::vector<int32_t> frames;
    /// An object style or a material of the user's swatch libraries, by its name, given to
    /// the text (empty: the default look).
    std::string styleName;
    /// A lighting style of the user's swatch libraries, by its name, that the scene's
    /// lights take (empty: the default lights).
    std::string lightingStyleName;
    /// An animation preset the track manager saved, by its name, applied to the text's
    /// track at frame 0 (empty: none).
    std::string animationPreset;
    /// Where the job's scene is saved as a project before the render (empty: not saved).
    std::string saveProjectPath;
    /// Effect parameters by the host's names and their values as text ("Render Mode",
    /// "Draft"), set in this order after the scene is read.
    std::vector<std::pair<std::string, std::string>> params;
    /// The frames go into this AVI movie instead of image files (empty: image files).
    std::string moviePath;
    /// Hears warnings that do not stop the job (characters without a glyph).
    std::function<void(const std::string&)> warn;
    /// The folder of the frames and the file name's stem ("<stem>_0001.png").
    std::string outputFolder = ".";
    std::string fileStem = "frame";
};

/// Why a job stopped.
struct RenderJobError {
    std::string message;
};

/// Checks the job's values; an empty message when they are usable.
RenderJobError CheckRenderJob(const RenderJob& job);

/// The effect module a program of the install uses: $TOLBRANE_EFFECT_MODULE, else
/// "Tolbrane3D.so" beside the program or in "../plugin" (the build tree's place). The
/// module's folder is also where the effect's factory content is, for an effect that runs
/// in the program itself.
std::string DefaultEffectModulePath(const char* argv0);

/// The scene of the job as project text (the body of a ".qvp" file): the project file's
/// bytes, or a default scene holding the 3D text, framed by its camera. False with a
/// message when the project cannot be read or the font is not installed.
bool BuildProjectText(const RenderJob& job, std::string& outText, std::string& outError);

/// The whole file's bytes (a pipe's as they come); false when it cannot be opened or read.
bool ReadFile(const std::string& path, std::string& outText);

/// The host's saved instance data for project text: the "FLAT" record the effect reads at
/// re-set-up.
std::vector<uint8_t> FlatRecordOfProject(const std::string& projectText);

/// The output file of a frame.
std::string FramePath(const RenderJob& job, int32_t frame);

/// Writes the host's output world of the last render as a PNG file (8-bit output as 8
/// bits per channel, deeper output as 16); false with a message when it cannot.
bool WriteOutputPng(const StandInHost& host, const std::string& path, std::string& outError);
/// The same in any frame format (OpenEXR and TIFF as 32-bit float). The file appears
/// under its name only when wholly written.
bool WriteOutputFrame(const StandInHost& host, FrameFormat format, const std::string& path, std::string& outError);

/// The file of the animation preset of that name in the user's preset categories; empty,
/// with a message listing the presets there are, when there is none (or more than one).
std::string FindAnimationPreset(const DravPrefs& prefs, const std::string& name, std::string& outError);

/// The last frame of the project's animation ("frameEnd" of its globals); -1 without one.
int32_t ProjectFrameEnd(const std::string& projectText);

/// Checks that project text is whole: its blocks open and close in order and the scene
/// is there. False with a message for a cut or damaged file.
bool CheckProjectText(const std::string& projectText, std::string& outError);

/// Sets an effect parameter by its name as a host would: a number for a slider, a choice
/// (its name or number) for a menu, on/off for a check box, "R,G,B" (0-255) or "#RRGGBB"
/// for a colour. False with a message for an unknown name or a value it does not take.
bool SetParamByName(StandInHost& host, const std::string& name, const std::string& value, std::string& outError);

/// Every parameter a job can set: its name, kind and choices, one per line.
std::string ListParams(const StandInHost& host);

/// Runs the whole job: loads the module, sets the effect up with the scene, renders every
/// frame of the range and writes it; `progress` hears (frame, index, count, seconds) after
/// each frame. False with a message on the first failure.
bool RunRenderJob(const RenderJob& job, const std::function<void(int32_t, int32_t, int32_t, double)>& progress,
                  std::string& outError);

/// The same on a host the caller made and loaded (frames are rendered but not written
/// when `writeFiles` is false).
bool RunRenderJobOnHost(StandInHost& host, const RenderJob& job, bool writeFiles,
                        const std::function<void(int32_t, int32_t, int32_t, double)>& progress,
                        std::string& outError);
