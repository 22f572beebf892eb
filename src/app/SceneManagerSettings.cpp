// The settings keys of the scene manager: the version line, the command table and the
// writer of the settings file and of projects.

#include "app/DravSceneManager.h"

#include "app/ProgramSettings.h"
#include "app/RenderItemUnit.h"
#include "app/SceneTextValues.h"
#include "app/TextVariables.h"
#include "app/TolbraneApp.h"
#include "managers/DravCameraManager.h"
#include "managers/DravForcesManager.h"
#include "managers/DravFrameManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "managers/swatches/DravLightStyle.h"
#include "managers/swatches/DravLightingStyle.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/DravObjectStyle.h"
#include "managers/swatches/StyleList.h"
#include "anim/AnimGlobals.h"
#include "objects/Object.h"
#include "render/DravSceneRenderer.h"
#include "render/ViewRenderState.h"
#include "scene/MemberNames.h"
#include "scene/SceneMerge.h"
#include "scene/SceneX.h"
#include "text/TextAttr.h"
#include "foundation/BlendModes.h"
#include "foundation/CommandIO.h"
#include "foundation/SceneTextValues.h"
#include "foundation/FilePaths.h"
#include "foundation/NameTable.h"
#include "foundation/PathString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// ---- Version line ------------------------------------------------------------------

void BuildVersionLine(std::string& out) {
    // The line built here has the shape ParseVersionLine takes apart: product, a blank, platform
    // and bits in parentheses, then "v" and three numbers. Changing the format means changing the
    // parser with it, since ParseRunningVersion feeds this text straight back through it. The
    // buffer holds 300 bytes and snprintf cuts a longer text rather than writing past the end.
    int32_t major = 0, minor = 0, build = 0;
    queryModuleVersion(major, minor, build);
    char line[300];
    std::snprintf(line, sizeof line, "%s (%s %s) v%d.%d.%d", kProductName, "Win", "64-Bit", major, minor, build);
    out = line;
}

namespace {
// One known first line of an earlier format. The line text is compared whole, and the other
// members are copied into the VersionLine as they stand, so nothing is parsed out of the text
// itself.
struct OldFormatRow {
    const char* line;
    const char* platform;
    int32_t major;
    int32_t minor;
};
}  // namespace

// The order of the rows does not matter, because a row matches by exact comparison and the texts
// all differ. The Pro lines are told apart in the text but give the same platform and numbers as
// the plain ones. A new row must also start in the way HasOldFormatPrefix expects, or the search
// never reaches it.
static constexpr OldFormatRow kOldFormats[] = {
    {"Dravonel Version 1.0", "Unknown", 1, 0},
    {"Dravonel AfterEffects Mac Version 2.0", "Mac", 2, 0},
    {"Dravonel AfterEffects Mac Version 2.1", "Mac", 2, 1},
    {"Dravonel Mac Scene Format 2.5", "Mac", 2, 5},
    {"Dravonel Mac Scene Format 3.0", "Mac", 3, 0},
    {"Dravonel Mac Scene Format 4.0", "Mac", 4, 0},
    {"Dravonel Mac-Pro Scene Format 3.0", "Mac", 3, 0},
    {"Dravonel Mac-Pro Scene Format 4.0", "Mac", 4, 0},
    {"Dravonel AfterEffects WIN32 Version 2.0", "Win", 2, 0},
    {"Dravonel AfterEffects WIN32 Version 2.1", "Win", 2, 1},
    {"Dravonel WIN32 Scene Format 2.5", "Win", 2, 5},
    {"Dravonel WIN32 Scene Format 3.0", "Win", 3, 0},
    {"Dravonel WIN32 Scene Format 4.0", "Win", 4, 0},
    {"Dravonel WIN32-Pro Scene Format 3.0", "Win", 3, 0},
    {"Dravonel WIN32-Pro Scene Format 4.0", "Win", 4, 0},
};

static constexpr char kOldFormatWord[] = "Dravonel";

// The prefix test of the earlier format lines: the product word, one character, then
// "A", "M", "V" or "W". The line must be long enough to hold both characters.
static bool HasOldFormatPrefix(const char* line) {
    // The size of the array counts the closing zero, so 1 is taken off: "Dravonel" gives 8. The
    // blank then sits at index 8 and the deciding letter at index 9, which is why at least 10
    // characters are asked for below.
    const size_t wordLength = sizeof kOldFormatWord - 1;
    if (std::strncmp(line, kOldFormatWord, wordLength) != 0) return false;
    if (strnlen(line, wordLength + 2) < wordLength + 2) return false;
    // In "Dravonel Mac Scene Format 3.0" this is "M", so the line counts as an earlier format. In
    // "Dravonel (Win 64-Bit) v7.2.15" it is "(", so the line goes on to the current parser. The
    // character at index 8 is not checked.
    char second = line[wordLength + 1];
    return second == 'A' || second == 'M' || second == 'V' || second == 'W';
}

// Returns whether the line belongs to an earlier format, not whether a row was found. A caller
// that needs the numbers has to look at the fields, which stay at their defaults when no row
// matches. The result is reset first, so values of a previous call do not survive a false return.
bool RecogniseOldFormatLine(const char* line, VersionLine& out) {
    out = VersionLine{};
    if (line == nullptr || !HasOldFormatPrefix(line)) return false;
    for (const OldFormatRow& row : kOldFormats) {
        if (std::strcmp(line, row.line) != 0) continue;
        out.productName = kProductName;
        out.platform = row.platform;
        // The table has no column for this, as the value is the same for all of its rows.
        out.bits = "32-Bit";
        out.major = row.major;
        out.minor = row.minor;
        out.patch = 0;
        return true;
    }
    // The prefix of an earlier format without a matching row: empty fields.
    return true;
}

// Reads a non-negative decimal number at p (at most 9 digits); advances p. False when
// there is no digit.
static bool ReadVersionNumber(const char*& p, int32_t& out) {
    int32_t value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        // Nine digits give at most 999999999, which fits an int32_t, so the multiplication below
        // cannot overflow. A tenth digit makes the number fail instead of being cut. The output is
        // written only on success, but p has moved past the digits already read in either case.
        if (digits == 9) return false;
        value = value * 10 + (*p - '0');
        ++p;
        ++digits;
    }
    if (digits == 0) return false;
    out = value;
    return true;
}

// The return value says whether the line is of an earlier format; whether it could be read at all
// is reported through outValid. A good current line therefore returns false with outValid true,
// and a damaged one returns false with outValid false. Callers that pass no outValid cannot tell
// those two apart.
bool ParseVersionLine(const char* line, VersionLine& out, bool* outValid) {
    out = VersionLine{};
    if (outValid != nullptr) *outValid = false;
    if (line == nullptr) return false;
    if (HasOldFormatPrefix(line)) {
        // A line of an earlier format that no row matches reads with empty fields.
        RecogniseOldFormatLine(line, out);
        if (outValid != nullptr) *outValid = true;
        return true;
    }
    // "<product> (<platform> <bits>) v<major>.<minor>.<patch>"; every offset is checked
    // against the line, and a line that does not have this shape is reported invalid.
    const char* open = std::strchr(line, '(');
    // A parenthesis at the very start must be refused here: the length of the product name below
    // is open - line - 1, which would be -1 and turn into a huge size_t.
    if (open == nullptr || open == line) return false;
    const char* close = std::strchr(open, ')');
    if (close == nullptr) return false;
    // For "Dravonel (Win 64-Bit) v7.2.15" the parenthesis is at index 9, so 8 characters are taken
    // and the blank before it is left out. The text inside splits at its first blank into "Win"
    // and "64-Bit". Without a blank the whole inside becomes the platform and the bits stay empty.
    out.productName.assign(line, static_cast<size_t>(open - line - 1));
    std::string inside(open + 1, static_cast<size_t>(close - open - 1));
    size_t blank = inside.find(' ');
    out.platform = inside.substr(0, blank);
    out.bits = blank == std::string::npos ? std::string() : inside.substr(blank + 1);
    // The tests run from left to right and stop at the first mismatch, so when the line ends at
    // the parenthesis the closing zero fails the first test and close[2] is not read.
    if (close[1] != ' ' || close[2] != 'v') return false;
    const char* p = close + 3;
    // The increment steps over the dot, leaving p on the first digit of the next number. A failure
    // from here on leaves the product, platform and any numbers already read in the result, so its
    // fields mean something only together with outValid.
    if (!ReadVersionNumber(p, out.major) || *p++ != '.') return false;
    if (!ReadVersionNumber(p, out.minor) || *p++ != '.') return false;
    // The line has to end right after the third number; "v7.2.15b" is reported invalid.
    if (!ReadVersionNumber(p, out.patch) || *p != '\0') return false;
    if (outValid != nullptr) *outValid = true;
    return false;
}

// The words for the file, matched again by the ViewerMode handler. Mode 0 and any number without a
// case of its own become "CAMERA", which reads back as 0.
const char* ViewerModeName(int32_t mode) {
    switch (mode) {
        case 1: return "OBJECT";
        case 2: return "GROUP";
        case 3: return "LIGHT";
        default: return "CAMERA";
    }
}

// Counterpart of the table in the ViewerTool handler. Tool 4 has no case and takes the default,
// "TUMBLE", which reads back as 4. A number without a word, such as 7, is also written as "TUMBLE"
// and so comes back as 4.
const char* ViewerToolName(int32_t tool) {
    switch (tool) {
        case 5: return "ROLL";
        case 6: return "TRACK";
        case 8: return "DOLLY";
        case 9: return "ZOOM";
        case 10: return "ZOOMOUT";
        case 11: return "SCALE";
        case 12: return "PICK";
        default: return "TUMBLE";
    }
}

// Makes the file version fields describe the running program by building its own version line and
// parsing it. WriteBody ends with this call, so after a write the manager no longer holds the
// version of the file it was read from.
void DravSceneManager::ParseRunningVersion() {
    std::string line;
    BuildVersionLine(line);
    fileIsOldFormat = ParseVersionLine(line.c_str(), fileVersion);
    oldFormatLine.clear();
}

// ---- Codes -------------------------------------------------------------------------

static constexpr double kPixelAspects[] = {1.0, 0.91, 1.21, 1.09, 1.46, 1.33, 1.5, 2.0};
static constexpr double kCodeTolerance = 0.03;

// Turns an aspect into its 1-based place in the table; the first entry within the tolerance wins.
// 0.9 is 0.01 away from 0.91 and gives code 2, which the PixelAspect handler reads back as 0.91.
// 1.48 is 0.02 away from 1.46 and stops there with code 5. An aspect near no entry is written as
// code 1, that is 1.0.
static int32_t PixelAspectCode(double aspect) {
    for (int32_t i = 0; i < 8; ++i)
        if (std::fabs(aspect - kPixelAspects[i]) <= kCodeTolerance) return i + 1;
    return 1;
}

static constexpr double kBlurAmounts[] = {0.0, 0.6, 1.0, 1.5};

// Packs grid size and blur into one number: grids 2 to 5 take four codes each, one for each blur
// amount. Grid 4 with blur 1.0 is entry 2 of the amounts, so the code is 2 + 2 * 4 + 2 = 12. The
// highest is 2 + 3 * 4 + 3 = 17. Another grid, or a blur near no table entry, falls back to code
// 1.
static int32_t AntiAliasCode(int32_t grid, double blur) {
    if (grid < 2 || grid > 5) return 1;
    for (int32_t i = 0; i < 4; ++i)
        if (std::fabs(blur - kBlurAmounts[i]) <= kCodeTolerance) return 2 + (grid - 2) * 4 + i;
    return 1;
}

// Inverse of AntiAliasCode. Code 12 gives 12 - 2 = 10, then 10 / 4 = 2 for grid 4 and 10 % 4 = 2
// for blur 1.0. Code 1 and numbers outside 2 to 17 mean grid 1 without blur, which also keeps the
// index into the blur table within its four entries.
static void AntiAliasFromCode(int32_t code, int32_t& grid, double& blur) {
    if (code < 2 || code > 17) {
        grid = 1;
        blur = 0.0;
        return;
    }
    grid = 2 + (code - 2) / 4;
    blur = kBlurAmounts[(code - 2) % 4];
}

// ---- Command table -----------------------------------------------------------------

static NameTable& ManagerCommands() {
    // Built on the first call and shared by all scene managers, so a handler must not keep
    // anything about one manager. It gets the manager it works on as its object argument.
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* DravSceneManager::CommandTable() const { return &ManagerCommands(); }

// Null while there is no application object, and otherwise whatever the application returns, so
// callers have to test the result.
static DravPrefs* Prefs() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetPrefs() : nullptr;
}

// Values read into the preferences need them; without preferences the line fails.
#define TOLB_PREFS_OR_FAIL(prefs)                      \
    DravPrefs* prefs = Prefs();                         \
    if (prefs == nullptr) return kCommandFailed

// Reads numbers just to move the stream past them. A word in place of a number makes the line
// fail, unlike SkipToken below, which takes any token.
static int SkipValues(CommandIO& stream, int count) {
    for (int i = 0; i < count; ++i) {
        double ignored = 0;
        if (stream.ReadDouble(&ignored) != kCommandOk) return kCommandFailed;
    }
    return kCommandOk;
}

static int SkipToken(CommandIO& stream) {
    char token[CommandIO::kTokenSize];
    return stream.NextToken(token, sizeof token) == kCommandOk ? kCommandOk : kCommandFailed;
}

// The handlers behind the keys of the command table. They share one pattern: read the values of
// the line, return kCommandFailed when one is missing or unusable, and otherwise store them in the
// manager, the view state, the preferences or the program settings. Most read into locals first,
// so that a failed line leaves the old setting in place.
struct SceneManagerCommands {
    // The cast is not checked at run time, so these handlers may be registered only for objects
    // that are DravSceneManager.
    static DravSceneManager& M(CommandEnabler& object) { return static_cast<DravSceneManager&>(object); }
    static SceneRenderSettings& R(CommandEnabler& object) { return M(object).renderSettings; }
    // Goes through the renderer without a test: the manager must have its renderer before a line
    // that touches the view state is read.
    static ViewRenderState& V(CommandEnabler& object) { return M(object).renderer->state; }

    static int Version(CommandIO& stream, CommandEnabler& object) {
        DravSceneManager& manager = M(object);
        std::string line;
        if (ReadTextValue(stream, line, 255) != kCommandOk) return kCommandFailed;
        bool valid = false;
        // The parsed fields go into the manager even when the line turns out invalid; the failure
        // is returned only after that. For a line of an earlier format the text is kept as well,
        // otherwise the kept text is emptied.
        manager.fileIsOldFormat = ParseVersionLine(line.c_str(), manager.fileVersion, &valid);
        manager.oldFormatLine = manager.fileIsOldFormat ? line : std::string();
        if (!valid) return kCommandFailed;
        int32_t major = 0, minor = 0, build = 0;
        queryModuleVersion(major, minor, build);
        // Only the major number decides, so a file with the same major but a higher minor number
        // passes without a message. An earlier format line without a matching row has major 0 and
        // counts as older as soon as the running major is 1 or more.
        if (manager.fileVersion.major < major) manager.olderVersionProject = true;
        // A file from a newer version is still read: the user gets a message, worded for the
        // settings file or for a project according to readingPrefs, and the handler returns
        // kCommandOk below.
        if (manager.fileVersion.major > major) {
            TolbraneApp* app = GetApp();
            if (app != nullptr) {
                if (manager.readingPrefs) {
                    std::string path, name;
                    DravSceneManager::SettingsFilePath(path, name);
                    char message[512];
                    std::snprintf(message, sizeof message,
                                  "\rPrefs file version error. The '%s' file was created with a newer version of "
                                  "the software.",
                                  name.c_str());
                    app->ShowMessage(message, false);
                } else {
                    app->ShowMessage("\rFile version error. This file was created with a newer version of the "
                                     "software.",
                                     false);
                }
            }
        }
        return kCommandOk;
    }

    static int ViewerMode(CommandIO& stream, CommandEnabler& object) {
        std::string word;
        if (ReadTextValue(stream, word, 63) != kCommandOk) return kCommandFailed;
        // "GROUP" is what the writer gives mode 2; it reads back as 2.
        static constexpr struct {
            const char* word;
            int32_t mode;
        } kModes[] = {{"OBJECT", 1}, {"CAMERA", 0}, {"LIGHT", 3}, {"GROUP", 2}};
        // The comparison is exact, including case. A word that is not in the table fails the line
        // and leaves the current mode as it was.
        for (const auto& entry : kModes) {
            if (word == entry.word) {
                M(object).viewerMode = entry.mode;
                return kCommandOk;
            }
        }
        return kCommandFailed;
    }

    static int ViewerTool(CommandIO& stream, CommandEnabler& object) {
        std::string word;
        if (ReadTextValue(stream, word, 63) != kCommandOk) return kCommandFailed;
        // Must list the words ViewerToolName can write, with the same numbers, or a saved tool
        // would not come back. "TUMBLE" stands here with its own number 4, which the writer
        // reaches through its default case.
        static constexpr struct {
            const char* word;
            int32_t tool;
        } kTools[] = {{"TUMBLE", 4}, {"ROLL", 5},  {"TRACK", 6},  {"DOLLY", 8},
                      {"SCALE", 11}, {"PICK", 12}, {"ZOOM", 9}, {"ZOOMOUT", 10}};
        for (const auto& entry : kTools) {
            if (word == entry.word) {
                M(object).viewerTool = entry.tool;
                return kCommandOk;
            }
        }
        return kCommandFailed;
    }

    static int RenderSize(CommandIO& stream, CommandEnabler& object) {
        double width = 0, height = 0;
        if (stream.ReadDouble(&width) != kCommandOk || stream.ReadDouble(&height) != kCommandOk)
            return kCommandFailed;
        ViewRenderState& v = V(object);
        // One pair of numbers sets both the viewport and the output size. WriteBody writes the
        // viewport pair, so an output size that differed from it does not survive saving and
        // loading.
        v.viewportWidth = v.outputWidth = width;
        v.viewportHeight = v.outputHeight = height;
        return kCommandOk;
    }

    // An integer raised to `floor` when below it, or replaced by `replacement`.
    static int ReadAtLeast(CommandIO& stream, int32_t& field, int32_t floor, int32_t replacement) {
        int32_t value = 0;
        if (scenetext::ReadSwitchInt(stream, value) != kCommandOk) return kCommandFailed;
        // Floor and replacement are separate so that a value that is too low can go somewhere
        // other than the floor. RenderFields uses 1 and 4: a stored 0 becomes 4 while 3 stays 3.
        // RenderWhat and RenderMethod use 1 for both.
        field = value < floor ? replacement : value;
        return kCommandOk;
    }

    static int PixelAspect(CommandIO& stream, CommandEnabler& object) {
        int32_t code = 0;
        if (scenetext::ReadSwitchInt(stream, code) != kCommandOk) return kCommandFailed;
        if (code < 1) code = 1;
        // Codes start at 1, the table at 0: code 3 gives entry 2, which is 1.21. A code below 1
        // has been raised to 1 by now, while one above 8 leaves the current aspect unchanged and
        // the line still succeeds.
        if (code <= 8) V(object).pixelAspect = kPixelAspects[code - 1];
        return kCommandOk;
    }

    // Null when the manager has no scene or the scene's globals are not an AnimGlobals. The motion
    // blur handlers then set just the view state.
    static AnimGlobals* Globals(CommandEnabler& object) {
        SceneX* scene = M(object).scene.get();
        return scene != nullptr ? dynamic_cast<AnimGlobals*>(scene->GetAnimGlobals()) : nullptr;
    }

    // The motion blur of a project is the scene's: its animation globals take the values
    // along with the renderer.
    static int MotionBlurPasses(CommandIO& stream, CommandEnabler& object) {
        int32_t passes = 0;
        if (scenetext::ReadSwitchInt(stream, passes) != kCommandOk) return kCommandFailed;
        V(object).motionBlurPasses = passes;
        if (AnimGlobals* globals = Globals(object)) globals->SetMotionBlurPasses(passes);
        return kCommandOk;
    }

    static int MotionBlurShutter(CommandIO& stream, CommandEnabler& object) {
        double degrees = 0;
        if (scenetext::ReadFiniteDouble(stream, degrees) != kCommandOk) return kCommandFailed;
        // The file holds the shutter in degrees, the view state a fraction of a full turn: 180 is
        // stored as 0.5. The animation globals take the degrees themselves. WriteBody multiplies
        // by 360 when it has to fall back on the view state.
        V(object).motionBlurShutter = degrees / 360.0;
        if (AnimGlobals* globals = Globals(object)) globals->SetMotionBlurShutter(degrees);
        return kCommandOk;
    }

    static int SimulationOn(CommandIO& stream, CommandEnabler&) {
        bool on = false;
        if (scenetext::ReadSwitchFlag(stream, on) != kCommandOk) return kCommandFailed;
        TolbraneApp* app = GetApp();
        // The value is read before the track manager is looked up, so the line is used up and
        // accepted even when there is none to receive it.
        if (DravTrackManager* tracks = app != nullptr ? app->GetTrackManager() : nullptr) tracks->SetSimulationOn(on);
        return kCommandOk;
    }

    static int AntiAliasLevel(CommandIO& stream, CommandEnabler& object) {
        int32_t code = 0;
        if (scenetext::ReadSwitchInt(stream, code) != kCommandOk) return kCommandFailed;
        // Both results are references into the view state, so grid and softness change together. A
        // code out of range does not fail the line but switches to grid 1 without blur.
        AntiAliasFromCode(code, V(object).antiAliasLevel, V(object).antiAliasSoftness);
        return kCommandOk;
    }

    static int RenderShadows(CommandIO& stream, CommandEnabler& object) {
        if (scenetext::ReadSwitchFlag(stream, V(object).renderShadows) != kCommandOk) return kCommandFailed;
        // The same switch lives in the view state and in the program settings. This handler and
        // the three after it copy the value across once the read has succeeded; without the copy
        // the two places would disagree after loading.
        GetProgramSettings().shadowsOn = V(object).renderShadows;
        return kCommandOk;
    }
    static int ShadowsHaveTransparency(CommandIO& stream, CommandEnabler& object) {
        if (scenetext::ReadSwitchFlag(stream, V(object).shadowsHaveTransparency) != kCommandOk) return kCommandFailed;
        GetProgramSettings().shadowsHaveTransparency = V(object).shadowsHaveTransparency;
        return kCommandOk;
    }
    static int RayTraceShadows(CommandIO& stream, CommandEnabler& object) {
        if (scenetext::ReadSwitchFlag(stream, V(object).rayTraceShadows) != kCommandOk) return kCommandFailed;
        GetProgramSettings().rayTraceShadows = V(object).rayTraceShadows;
        return kCommandOk;
    }
    static int NumShadowRays(CommandIO& stream, CommandEnabler& object) {
        if (scenetext::ReadSwitchInt(stream, V(object).shadowRayCount) != kCommandOk) return kCommandFailed;
        GetProgramSettings().numShadowRays = V(object).shadowRayCount;
        return kCommandOk;
    }

    static int ReflectivityBlendingStyle(CommandIO& stream, CommandEnabler&) {
        std::string word;
        if (ReadTextValue(stream, word, 63) != kCommandOk) return kCommandFailed;
        // The style is stored by name, and WriteBody turns it back with BlendModeName. It lives in
        // the program settings alone, which is why the manager object is not used.
        GetProgramSettings().reflectivityBlendingStyle = BlendModeFromName(word.c_str());
        return kCommandOk;
    }

    static int BackgroundColor(CommandIO& stream, CommandEnabler& object) {
        // The three channels are collected first, so a line that breaks off after one or two
        // numbers leaves the old colour whole. The file has no alpha; it is set to 1.
        double rgb[3];
        for (double& channel : rgb)
            if (stream.ReadDouble(&channel) != kCommandOk) return kCommandFailed;
        V(object).backgroundColor = {static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                                     static_cast<float>(rgb[2]), 1.0f};
        return kCommandOk;
    }

    static int BackgroundMedia(CommandIO& stream, CommandEnabler& object) {
        // The name in the file is passed over. The key's presence is what counts: it binds the
        // background image map, and the writer puts out a fixed name in its place.
        if (SkipToken(stream) != kCommandOk) return kCommandFailed;
        M(object).BindBackgroundImageMap();
        return kCommandOk;
    }

    static int CompBackgroundMedia(CommandIO& stream, CommandEnabler& object) {
        bool on = false;
        if (scenetext::ReadSwitchFlag(stream, on) != kCommandOk) return kCommandFailed;
        // This key can switch the background media on but not off. A value of 0 leaves the flag as
        // an earlier UseBackgroundMedia line set it, whereas UseBackgroundMedia itself assigns in
        // both directions.
        if (on) V(object).useBackgroundMedia = true;
        return kCommandOk;
    }

    static int ShadowQuality(CommandIO& stream, CommandEnabler& object) {
        TOLB_PREFS_OR_FAIL(prefs);
        if (scenetext::ReadSwitchInt(stream, prefs->shadowQuality) != kCommandOk) return kCommandFailed;
        // The preference doubles as the size of the shadow maps, so the renderer's state has to
        // follow it when it is read.
        V(object).shadowMapSize = prefs->shadowQuality;
        return kCommandOk;
    }

    static int DuplicationOffset(CommandIO& stream, CommandEnabler&) {
        TOLB_PREFS_OR_FAIL(prefs);
        double xyz[3];
        if (stream.ReadPoint3(xyz) != kCommandOk) return kCommandFailed;
        for (int i = 0; i < 3; ++i) prefs->duplicationOffset[i] = xyz[i];
        return kCommandOk;
    }

    static int GroundPlane(CommandIO& stream, CommandEnabler& object) {
        TOLB_PREFS_OR_FAIL(prefs);
        int32_t on = 0, value = 0;
        // Both numbers have to be there before anything is stored. They then go to the
        // preferences, which WriteBody writes from, and to the render settings of this manager, so
        // the two agree after loading.
        if (scenetext::ReadSwitchInt(stream, on) != kCommandOk || scenetext::ReadSwitchInt(stream, value) != kCommandOk)
            return kCommandFailed;
        prefs->groundPlaneOn = on != 0;
        prefs->groundPlaneOption = value;
        R(object).groundPlaneOn = on != 0;
        R(object).groundPlaneValue = value;
        return kCommandOk;
    }

    static int NumberUndos(CommandIO& stream, CommandEnabler& object) {
        TOLB_PREFS_OR_FAIL(prefs);
        int32_t undos = 0;
        if (scenetext::ReadSwitchInt(stream, undos) != kCommandOk) return kCommandFailed;
        // Held to what the preferences offer: a damaged number would ask the history for
        // billions of records.
        prefs->numberUndos = std::clamp<int32_t>(undos, 0, DravPrefs::kMaxNumberUndos);
        // The manager gets the clamped number from the preferences, not the one in the file. A
        // stored -5 becomes 0 in both places.
        M(object).SetUndoLimit(prefs->numberUndos);
        return kCommandOk;
    }

    // A preference read through its setter.
    template <void (DravPrefs::*Setter)(int32_t)>
    static int PrefsInt(CommandIO& stream, CommandEnabler&) {
        // The setter is a template argument, so each key gets a handler of its own with the common
        // signature and Register can name it directly. Use this form where DravPrefs has a setter;
        // PrefsField and PrefsFlag below write straight into a member.
        TOLB_PREFS_OR_FAIL(prefs);
        int32_t value = 0;
        if (scenetext::ReadSwitchInt(stream, value) != kCommandOk) return kCommandFailed;
        (prefs->*Setter)(value);
        return kCommandOk;
    }
    template <void (DravPrefs::*Setter)(bool)>
    static int PrefsSwitch(CommandIO& stream, CommandEnabler&) {
        TOLB_PREFS_OR_FAIL(prefs);
        bool value = false;
        if (scenetext::ReadSwitchFlag(stream, value) != kCommandOk) return kCommandFailed;
        (prefs->*Setter)(value);
        return kCommandOk;
    }
    // A preference flag that is set to on whatever the value.
    template <bool DravPrefs::*Field>
    static int PrefsAlwaysOn(CommandIO& stream, CommandEnabler&) {
        TOLB_PREFS_OR_FAIL(prefs);
        // The value must still be read, and be a valid switch, or the rest of the line would be
        // left in the stream.
        bool ignored = false;
        if (scenetext::ReadSwitchFlag(stream, ignored) != kCommandOk) return kCommandFailed;
        prefs->*Field = true;
        return kCommandOk;
    }
    template <bool DravPrefs::*Field>
    static int PrefsFlag(CommandIO& stream, CommandEnabler&) {
        TOLB_PREFS_OR_FAIL(prefs);
        return scenetext::ReadSwitchFlag(stream, prefs->*Field);
    }
    template <int32_t DravPrefs::*Field>
    static int PrefsField(CommandIO& stream, CommandEnabler&) {
        TOLB_PREFS_OR_FAIL(prefs);
        return scenetext::ReadSwitchInt(stream, prefs->*Field);
    }

    static int HighQualityGLTextures(CommandIO& stream, CommandEnabler& object) {
        // The preference goes first because it can fail for lack of preferences or of a value; the
        // render setting follows only when it has succeeded, so the two do not drift apart.
        int result = PrefsAlwaysOn<&DravPrefs::highQualityGLTextures>(stream, object);
        if (result == kCommandOk) R(object).highQualityGLTextures = true;
        return result;
    }

    static int HardShadingAngle(CommandIO& stream, CommandEnabler&) {
        TOLB_PREFS_OR_FAIL(prefs);
        double degrees = 0;
        if (scenetext::ReadFiniteDouble(stream, degrees) != kCommandOk) return kCommandFailed;
        prefs->SetHardShadingAngle(degrees);
        return kCommandOk;
    }

    template <bool ProgramSettings::*Field>
    static int ProgramSwitch(CommandIO& stream, CommandEnabler&) {
        // Here the result is kept while the settings are applied and returned afterwards.
        // ApplyProgramSettings runs after a failed read too. A field that needs no applying does
        // not need this template.
        const int result = scenetext::ReadSwitchFlag(stream, GetProgramSettings().*Field);
        ApplyProgramSettings();
        return result;
    }

    static int GLSLShadowOffset(CommandIO& stream, CommandEnabler&) {
        double value = 0;
        if (scenetext::ReadFiniteDouble(stream, value) != kCommandOk) return kCommandFailed;
        GetProgramSettings().glslShadowOffset = static_cast<float>(value);
        ApplyProgramSettings();
        return kCommandOk;
    }

    static int AnimationWindowIsAdvanced(CommandIO& stream, CommandEnabler& object) {
        bool on = false;
        if (scenetext::ReadSwitchFlag(stream, on) != kCommandOk) return kCommandFailed;
        // Two flags take the same value. WriteBody saves the second one, so code that changes just
        // the first does not affect what is stored.
        M(object).advancedAnimationWindow = M(object).advancedAnimationWindow2 = on;
        return kCommandOk;
    }

    // Two numbers truncated to integers, each kept only when it is at least -9999.
    static int OuterWindow(CommandIO& stream, CommandEnabler& object, int32_t& first, int32_t& second) {
        double a = 0, b = 0;
        if (stream.ReadDouble(&a) != kCommandOk || stream.ReadDouble(&b) != kCommandOk) return kCommandFailed;
        // The upper bound keeps the cast within int32_t, as converting a double outside that range
        // is undefined. A NaN fails the comparisons and is passed over in the same way. For
        // "-20000 50" the first number keeps its old value, the second becomes 50, and the line
        // still succeeds.
        if (a >= -9999.0 && a < 2147483647.0) first = static_cast<int32_t>(a);
        if (b >= -9999.0 && b < 2147483647.0) second = static_cast<int32_t>(b);
        M(object).outerWindowKnown = true;
        return kCommandOk;
    }

    static int InnerWindowState(CommandIO& stream, CommandEnabler& object) {
        if (SkipToken(stream) != kCommandOk) return kCommandFailed;
        // The word after the key is not looked at: having the line at all means maximized. This
        // fits the writer, which leaves the line out in the other case, so nothing here sets the
        // state back.
        M(object).innerWindowMaximized = 1;
        return kCommandOk;
    }

    static int TwoInts(CommandIO& stream, int32_t& first, int32_t& second) {
        double a = 0, b = 0;
        if (stream.ReadDouble(&a) != kCommandOk || stream.ReadDouble(&b) != kCommandOk) return kCommandFailed;
        // Written as a negated "less than" so that a NaN, for which every comparison is false, is
        // refused too. Unlike OuterWindow, one bad number drops the whole pair. Good values lose
        // their fraction towards zero: "120.7 -35.2" gives 120 and -35.
        if (!(std::fabs(a) < 2147483647.0) || !(std::fabs(b) < 2147483647.0)) return kCommandFailed;
        first = static_cast<int32_t>(a);
        second = static_cast<int32_t>(b);
        return kCommandOk;
    }

    static int RecentProject(CommandIO& stream, CommandEnabler&) {
        TOLB_PREFS_OR_FAIL(prefs);
        std::string path;
        if (ReadTextValue(stream, path, 259) != kCommandOk) return kCommandFailed;
        PathString internal;
        // Paths are brought to forward slashes before they are stored, so the recent list holds
        // one spelling whichever slashes the file used.
        CopyPathForwardSlashes(internal, path.c_str());
        prefs->AddRecentSceneFromSettings(internal.CStr());
        return kCommandOk;
    }

    static int LastVersionCheck(CommandIO& stream, CommandEnabler&) {
        // The key carries three unsigned numbers. All of them must be read for the stream to stand
        // at the next key, though none is kept.
        for (int i = 0; i < 3; ++i) {
            uint32_t ignored = 0;
            if (stream.ReadUnsigned(&ignored) != kCommandOk) return kCommandFailed;
        }
        return kCommandOk;
    }

    static int TextVariableFile(CommandIO& stream, CommandEnabler& object) {
        std::string path;
        if (ReadTextValue(stream, path, 259) != kCommandOk) return kCommandFailed;
        PathString internal;
        CopyPathForwardSlashes(internal, path.c_str());
        M(object).textVariableFile = internal.CStr();
        // Rows already held belong to the previous file. The rows of the new one follow in
        // TextVariableFileBatch lines, so those have to come after this key; WriteBody keeps that
        // order. In the opposite order the rows would be lost here.
        M(object).textVariableRows.clear();
        return kCommandOk;
    }

    static int TextVariableFileBatch(CommandIO& stream, CommandEnabler& object) {
        std::string row;
        if (ReadTextValue(stream, row, 1023) != kCommandOk) return kCommandFailed;
        std::vector<std::string> fields;
        // A row that does not parse is left out, but the line still counts as read, so one bad row
        // does not fail the command. The rows that do parse keep the order they have in the file.
        if (!ParseTextVariableLine(row.c_str(), row.size(), fields)) return kCommandOk;
        M(object).textVariableRows.push_back(std::move(fields));
        return kCommandOk;
    }

    static int Begin(CommandIO& stream, CommandEnabler& object);
    static int End(CommandIO& stream, CommandEnabler& object) {
        std::string name;
        if (ReadTextValue(stream, name, 63) != kCommandOk) return kCommandFailed;
        // Closes the manager's own block. The name must be that of the object on which the command
        // runs, otherwise a mismatched "end" would take the wrong object off the stack.
        if (name != object.ClassName()) return kCommandFailed;
        stream.PopObject();
        return kCommandOk;
    }

    static void Register(DravSceneManager& m);
};

#undef TOLB_PREFS_OR_FAIL

using C = SceneManagerCommands;

// Handlers of keys whose value is read and dropped.
static int IgnoreOne(CommandIO& s, CommandEnabler&) { return SkipToken(s); }
// For window positions and sizes that are accepted but no longer stored. Both values must be
// numbers, as SkipValues reads them as such.
static int IgnoreTwo(CommandIO& s, CommandEnabler&) { return SkipValues(s, 2); }

// Fills the command table, which is shared, through one manager. The handlers do not capture that
// manager; they receive the object of the line being read. A key added here usually needs its line
// in WriteBody, with the same spelling and the same number and order of values.
void SceneManagerCommands::Register(DravSceneManager& m) {
    auto reg = [&m](const char* key, CommandHandler handler) { m.RegisterCommand(key, handler); };
    reg("Version", Version);
    reg("ViewerMode", ViewerMode);
    reg("ViewerTool", ViewerTool);
    reg("ObjectAxisMode", [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchFlag(s, M(o).objectAxisMode); });
    reg("GLRenderMode", [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchInt(s, R(o).glRenderMode); });
    reg("RenderSize", RenderSize);
    reg("RenderResolution", IgnoreOne);
    reg("RenderWhat", [](CommandIO& s, CommandEnabler& o) { return ReadAtLeast(s, V(o).renderWhat, 1, 1); });
    reg("RenderMethod", [](CommandIO& s, CommandEnabler& o) { return ReadAtLeast(s, V(o).renderMode, 1, 1); });
    // Values below 1 become 4 here, not 1 as for the two keys above.
    reg("RenderFields", [](CommandIO& s, CommandEnabler& o) { return ReadAtLeast(s, V(o).renderFields, 1, 4); });
    // The same seven names, in the same order, stand in WriteBody. The index ties a name to its
    // flag in both places, so a change of order has to be made in the names and the flags
    // together.
    static constexpr const char* kOverlayKeys[] = {"RenderAlphaCheckers", "RenderActionSafe",  "RenderTitleSafe",
                                                   "RenderLowerThird",    "RenderUpperThird",  "Render12FieldGrid",
                                                   "Render4x3Inside16x9"};
    reg(kOverlayKeys[0], [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchFlag(s, V(o).showAlphaCheckers); });
    reg(kOverlayKeys[1], [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchFlag(s, V(o).showActionSafe); });
    reg(kOverlayKeys[2], [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchFlag(s, V(o).showTitleSafe); });
    reg(kOverlayKeys[3], [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchFlag(s, V(o).showLowerThird); });
    reg(kOverlayKeys[4], [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchFlag(s, V(o).showUpperThird); });
    reg(kOverlayKeys[5], [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchFlag(s, V(o).show12FieldGrid); });
    reg(kOverlayKeys[6], [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchFlag(s, V(o).show4x3Inside16x9); });
    reg("ShowPaths", IgnoreOne);
    reg("DisplayPathType", [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchInt(s, V(o).motionPathStyle); });
    reg("PixelAspect", PixelAspect);
    reg("MotionBlurPasses", MotionBlurPasses);
    reg("MotionBlurShutter", MotionBlurShutter);
    reg("MotionBlurOffset", IgnoreOne);
    reg("RenderDPI", IgnoreOne);
    reg("AntiAliasLevel", AntiAliasLevel);
    reg("UseAlphaMask", [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchFlag(s, R(o).useAlphaMask); });
    reg("RenderShadows", RenderShadows);
    reg("ShadowsHaveTransparency", ShadowsHaveTransparency);
    reg("RayTraceShadows", RayTraceShadows);
    reg("NumShadowRays", NumShadowRays);
    reg("ReflectivityBlendingStyle", ReflectivityBlendingStyle);
    reg("AmbientOcclusion", [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchInt(s, V(o).occlusionMode); });
    reg("NumAmbientRays", [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchInt(s, V(o).occlusionRayCount); });
    reg("AmbientDistance", [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadFiniteDouble(s, V(o).occlusionDistance); });
    reg("AmbientDarkness", [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadFiniteDouble(s, V(o).occlusionDarkness); });
    reg("MaxBounces", PrefsInt<&DravPrefs::SetMaxBounces>);
    reg("MaxShadowBounces", PrefsInt<&DravPrefs::SetMaxShadowBounces>);
    reg("BackgroundColor", BackgroundColor);
    reg("BackgroundMediaOpacity",
        [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadFiniteDouble(s, V(o).backgroundOpacity); });
    reg("BackgroundMedia", BackgroundMedia);
    reg("UseBackgroundMedia",
        [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchFlag(s, V(o).useBackgroundMedia); });
    reg("CompBackgroundMedia", CompBackgroundMedia);
    reg("DefaultGroup", PrefsField<&DravPrefs::defaultGroup>);
    reg("ShadowQuality", ShadowQuality);
    reg("DuplicationOffset", DuplicationOffset);
    reg("GroundPlane", GroundPlane);
    reg("ShaderTextureWidth", PrefsInt<&DravPrefs::SetShaderTextureWidth>);
    reg("ShaderTextureHeight", PrefsInt<&DravPrefs::SetShaderTextureHeight>);
    reg("NumberUndos", NumberUndos);
    reg("AdvancedGLLighting", PrefsSwitch<&DravPrefs::SetAdvancedGLLighting>);
    reg("HighQualityGLTextures", HighQualityGLTextures);
    reg("HideGLRenderWindows", PrefsAlwaysOn<&DravPrefs::hideGLRenderWindows>);
    reg("ShowTexturesECW", PrefsFlag<&DravPrefs::showTexturesECW>);
    reg("ShowTexturesComp", PrefsFlag<&DravPrefs::showTexturesComp>);
    reg("ShowTexturesSetup", PrefsFlag<&DravPrefs::showTexturesSetup>);
    reg("GLSLShadowOffset", GLSLShadowOffset);
    reg("DraftGLShaders", ProgramSwitch<&ProgramSettings::draftGLShaders>);
    reg("DraftGLShaderShadows", ProgramSwitch<&ProgramSettings::draftGLShaderShadows>);
    reg("FinalGLShaders", ProgramSwitch<&ProgramSettings::finalGLShaders>);
    reg("FinalGLShaderShadows", ProgramSwitch<&ProgramSettings::finalGLShaderShadows>);
    reg("SaveMode", PrefsSwitch<&DravPrefs::SetSaveMode>);
    reg("HardShadingAngle", HardShadingAngle);
    reg("OptionsWindowPos", IgnoreTwo);
    reg("OptionsWindowSize", IgnoreTwo);
    reg("AnimationWindowPos", IgnoreTwo);
    reg("AnimationWindowSize", IgnoreTwo);
    reg("AnimationWindowIsAdvanced", AnimationWindowIsAdvanced);
    reg("OuterWindowPos", [](CommandIO& s, CommandEnabler& o) {
        return OuterWindow(s, o, M(o).outerWindowX, M(o).outerWindowY);
    });
    reg("OuterWindowSize", [](CommandIO& s, CommandEnabler& o) {
        return OuterWindow(s, o, M(o).outerWindowWidth, M(o).outerWindowHeight);
    });
    reg("InnerWindowState", InnerWindowState);
    reg("TextDialogPos",
        [](CommandIO& s, CommandEnabler& o) { return TwoInts(s, M(o).TextDialog().x, M(o).TextDialog().y); });
    reg("TextDialogSize", [](CommandIO& s, CommandEnabler& o) {
        return TwoInts(s, M(o).TextDialog().width, M(o).TextDialog().height);
    });
    reg("TextDialogLastFontUsed",
        [](CommandIO& s, CommandEnabler& o) { return ReadTextValue(s, M(o).TextDialog().lastFontUsed, 254); });
    reg("FragDialogPos", [](CommandIO& s, CommandEnabler& o) { return TwoInts(s, M(o).fragDialogX, M(o).fragDialogY); });
    reg("GradientEditorPos",
        [](CommandIO& s, CommandEnabler&) { return scenetext::ReadSwitchInt(s, GetProgramSettings().gradientEditorPos); });
    // These keys are accepted with a single token of any kind, which is dropped. They stay
    // registered so that a file that contains them finds a handler.
    for (const char* ignored : {"ShowObjectStyleNamesAndNotes", "ObjectStyleSwatchScroll", "MaterialSwatchScroll",
                                "LightingSwatchScroll", "LightingStyleSwatchScroll", "BlurOption", "BlurRadius",
                                "BlurContrast"})
        reg(ignored, IgnoreOne);
    reg("RetainTexturesBetweenRenders", PrefsFlag<&DravPrefs::retainTexturesBetweenRenders>);
    reg("MultiThreadedRendering",
        [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchFlag(s, M(o).multiThreadedRendering); });
    reg("RealtimeSliders", PrefsSwitch<&DravPrefs::SetRealtimeSliders>);
    reg("AlertUsersOfOffscreenWindows", PrefsFlag<&DravPrefs::alertUsersOfOffscreenWindows>);
    reg("DoIAlertAboutTweaks", PrefsFlag<&DravPrefs::alertAboutTweaks>);
    reg("TimelineSync", ProgramSwitch<&ProgramSettings::timelineSync>);
    reg("DoIMentionWebUpdates", IgnoreOne);
    reg("ShowToolTips", PrefsSwitch<&DravPrefs::SetShowToolTips>);
    reg("ShowNativeFonts", PrefsFlag<&DravPrefs::showNativeFonts>);
    reg("SaveRenderLogs", PrefsFlag<&DravPrefs::saveRenderLogs>);
    reg("SimulationOn", SimulationOn);
    reg("RecentProject", RecentProject);
    reg("LastVersionCheck", LastVersionCheck);
    reg("TextVariableBatchNumber",
        [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchInt(s, M(o).textVariableBatchNumber); });
    reg("TextVariableFile", TextVariableFile);
    reg("TextVariableFileBatch", TextVariableFileBatch);
    reg("begin", Begin);
    reg("end", End);
}

void RegisterSceneManagerCommands(DravSceneManager& manager) {
    // The table outlives a single manager, so the keys are registered by the first one, and later
    // managers find it filled and leave it alone.
    if (manager.CommandTable()->Count() == 0) C::Register(manager);
}

// ---- "begin" at the top level ------------------------------------------------------

// A style record's block, read to its "end". The record's "Name" line files it in its swatch
// list, which owns it from then on; a record that was not filed is dropped.
static int ReadStyleBlock(CommandIO& stream, std::unique_ptr<DravStyle> record, SwatchKind kind) {
    // The depth before the push marks where this block began. When the record's own "end" takes it
    // off the stack, the depth falls back to this value and the loop stops; nested blocks keep it
    // higher until they are closed.
    const int depth = stream.StackDepth();
    stream.PushObject(record.get());
    int outcome = kCommandOk;
    while (stream.StackDepth() > depth && stream.HasInput()) {
        const int result = stream.ProcessNextCommand();
        // Running out of input ends the block without making it a failure; the record is then
        // cleaned up and filed like a complete one.
        if (result == kCommandEndOfInput) break;
        if (result != kCommandOk) {
            outcome = kCommandFailed;
            break;
        }
    }
    while (stream.StackDepth() > depth) stream.PopObject();
    if (StyleList* list = CurrentSwatchList(kind))
        for (int32_t i = 0; i < list->Count(); ++i)
            if (list->At(i) == record.get()) {
                // The list already owns the record, so the unique_ptr has to let go of it;
                // otherwise it would be deleted here and again by the list. The search goes by
                // address, and it also runs after a failed block, since the record may have been
                // filed before the line that failed.
                record.release();
                break;
            }
    return outcome;
}

// Chooses by class name what the following lines are read into. Scenes and style records are read
// completely within this call. For the other names an object is put on the stream's stack, and the
// lines that follow go to it until it is taken off again. A name that matches nothing fails the
// line.
int SceneManagerCommands::Begin(CommandIO& stream, CommandEnabler& object) {
    DravSceneManager& manager = M(object);
    std::string name;
    if (ReadTextValue(stream, name, 255) != kCommandOk) return kCommandFailed;
    if (manager.scene == nullptr) return kCommandFailed;
    TolbraneApp* app = GetApp();
    if (name == "SceneX") {
        SceneX* target = manager.scene.get();
        // A project can hold two scenes. The first finds the main scene without cameras and is
        // read into it; once that has cameras, a further one goes to the light bin scene, if there
        // is one. While the settings are read the target stays the main scene, whatever cameras it
        // has.
        if (!manager.readingPrefs && target->CameraCount() > 0 && manager.lightBinScene != nullptr)
            target = manager.lightBinScene.get();
        if (LoadScene(stream, target) == nullptr) return kCommandFailed;
        // Loading may have replaced the scene's contents, so the background image map is bound
        // again after it.
        manager.BindBackgroundImageMap();
        return kCommandOk;
    }
    if (name == "RenderItemUnit") {
        manager.renderItemsBeingRead.push_back(std::make_unique<RenderItemUnit>());
        // The vector owns the item and the stack gets a plain pointer. The pointer stays good when
        // the vector grows, because growing moves the unique_ptr and not the item itself.
        stream.PushObject(manager.renderItemsBeingRead.back().get());
        return kCommandOk;
    }
    if (name == "TextAttr") {
        DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
        if (prefs == nullptr) return kCommandFailed;
        TextAttr blank;
        // The lines of the block go into the entry that AddTextAttr returns, not into the local
        // blank, which ends with this scope.
        stream.PushObject(prefs->AddTextAttr(blank));
        return kCommandOk;
    }
    if (name == "DravCameraView") {
        DravCameraManager* cameras = app != nullptr ? app->GetCameraManager() : nullptr;
        if (cameras == nullptr) return kCommandFailed;
        // The camera manager supplies the view to be read into, so no view is created or owned
        // here.
        stream.PushObject(cameras->BeginReadView());
        return kCommandOk;
    }
    if (name == "DravMaterialStyle")
        return ReadStyleBlock(stream, std::make_unique<DravMaterialStyle>(manager.scene.get()), SwatchKind::Material);
    if (name == "DravObjectStyle")
        return ReadStyleBlock(stream, std::make_unique<DravObjectStyle>(manager.scene.get()), SwatchKind::ObjectStyle);
    if (name == "DravLightingStyle")
        return ReadStyleBlock(stream, std::make_unique<DravLightingStyle>(manager.scene.get(), nullptr),
                              SwatchKind::LightingStyle);
    if (name == "DravLightStyle") {
        // Light styles are built on the light bin scene, the other three kinds on the main scene.
        // Without the light bin the block cannot be read and the line fails.
        if (manager.lightBinScene == nullptr) return kCommandFailed;
        return ReadStyleBlock(stream, std::make_unique<DravLightStyle>(manager.lightBinScene.get()), SwatchKind::Light);
    }
    DravForcesManager* forces = app != nullptr ? app->GetForcesManager() : nullptr;
    // The forces manager and the frame manager already exist, so their blocks are read into them
    // and no new object is made. The name is compared with what the object itself reports, which
    // is also why both have to be looked up first.
    if (forces != nullptr && name == forces->ClassName()) {
        stream.PushObject(forces);
        return kCommandOk;
    }
    DravFrameManager* frame = app != nullptr ? app->GetFrameManager() : nullptr;
    if (frame != nullptr && name == frame->ClassName()) {
        stream.PushObject(frame);
        return kCommandOk;
    }
    return kCommandFailed;
}

// ---- Writer ------------------------------------------------------------------------

int DravSceneManager::WriteBody(CommandIO& stream) {
    TolbraneApp* app = GetApp();
    DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
    // The scene decides which kind is written. Without a scene this is false, so the project form
    // is used, and the scene block is left out further down.
    const bool settings = scene != nullptr && scene->WritingSettings();
    const bool project = !settings;
    const SceneRenderSettings& r = renderSettings;
    const ViewRenderState& v = renderer->state;
    const ProgramSettings& program = GetProgramSettings();
    // A text without values is printed through "%s", so a percent sign in it would not be taken
    // for a format. With values the first argument is the format, and the types passed must fit
    // it, as PrintLine gets them unchanged.
    auto line = [&stream](const char* format, auto... values) {
        if constexpr (sizeof...(values) == 0)
            stream.PrintLine("%s", format);
        else
            stream.PrintLine(format, values...);
    };

    std::string version;
    if (project) {
        BuildVersionLine(version);
        PrintQuotedValue(stream, "Version", version.c_str());
    }
    line("ViewerMode \"%s\"\n", ViewerModeName(viewerMode));
    line("ViewerTool \"%s\"\n", ViewerToolName(viewerTool));
    line("ObjectAxisMode \"%d\"\n", objectAxisMode ? 1 : 0);
    line("GLRenderMode \"%d\"\n", r.glRenderMode);
    line("RenderSize %g %g\n", v.viewportWidth, v.viewportHeight);
    line("RenderResolution \"%d\"\n", 0);
    line("RenderMethod \"%d\"\n", v.renderMode);
    line("RenderWhat \"%d\"\n", v.renderWhat);
    line("RenderFields \"%d\"\n", v.renderFields);
    // Saved as a code, not as the number: an aspect that is near no table entry comes back as 1.0.
    line("PixelAspect \"%d\"\n", PixelAspectCode(v.pixelAspect));
    if (project) {
        // The animation globals have the say over motion blur in a project. The view state is used
        // just when they are not available, and its shutter is then turned from a fraction into
        // degrees, 0.5 into 180.
        const auto* globals = scene != nullptr ? dynamic_cast<const AnimGlobals*>(scene->GetAnimGlobals()) : nullptr;
        line("MotionBlurPasses %d\n", globals != nullptr ? globals->GetMotionBlurPasses() : v.motionBlurPasses);
        line("MotionBlurShutter %g\n",
             globals != nullptr ? globals->GetMotionBlurShutter() : v.motionBlurShutter * 360.0);
        line("MotionBlurOffset %g\n", 0.0);
    }
    line("RenderDPI %g\n", renderer->renderDPI);
    line("AntiAliasLevel \"%d\"\n", AntiAliasCode(v.antiAliasLevel, v.antiAliasSoftness));
    static constexpr const char* kOverlayKeys[] = {"RenderAlphaCheckers", "RenderActionSafe", "RenderTitleSafe",
                                                   "RenderLowerThird",    "RenderUpperThird", "Render12FieldGrid",
                                                   "Render4x3Inside16x9"};
    // Must stay in the order of the names above, as the loop pairs the two by index. The 7 in the
    // loop is the length of both arrays.
    const bool overlays[] = {v.showAlphaCheckers, v.showActionSafe,  v.showTitleSafe,     v.showLowerThird,
                             v.showUpperThird,    v.show12FieldGrid, v.show4x3Inside16x9};
    for (int i = 0; i < 7; ++i) line("%s \"%d\"\n", kOverlayKeys[i], overlays[i] ? 1 : 0);
    if (project) {
        line("UseAlphaMask \"%d\"\n", r.useAlphaMask ? 1 : 0);
        line("RenderShadows \"%d\"\n", v.renderShadows ? 1 : 0);
        line("ShadowsHaveTransparency \"%d\"\n", v.shadowsHaveTransparency ? 1 : 0);
        line("RayTraceShadows \"%d\"\n", v.rayTraceShadows ? 1 : 0);
        line("NumShadowRays \"%d\"\n", v.shadowRayCount);
        line("AmbientOcclusion \"%d\"\n", v.occlusionMode);
        line("NumAmbientRays \"%d\"\n", v.occlusionRayCount);
        line("AmbientDistance %g\n", v.occlusionDistance);
        line("AmbientDarkness %g\n", v.occlusionDarkness);
        // The preferences come first; the program settings stand in when there are none, so a
        // project has these two lines in either case.
        line("MaxBounces %d\n", prefs != nullptr ? prefs->MaxBounces() : program.maxBounces);
        line("MaxShadowBounces %d\n", prefs != nullptr ? prefs->MaxShadowBounces() : program.maxShadowBounces);
        line("ReflectivityBlendingStyle %s\n", BlendModeName(program.reflectivityBlendingStyle));
        line("DisplayPathType \"%d\"\n", v.motionPathStyle);
    }
    if (prefs != nullptr) line("HardShadingAngle \"%g\"\n", prefs->HardShadingAngle());
    line("BackgroundColor %g %g %g\n", static_cast<double>(v.backgroundColor.red),
         static_cast<double>(v.backgroundColor.green), static_cast<double>(v.backgroundColor.blue));
    if (settings) {
        // The settings file stores the background media as off, whatever the current state is.
        // Projects write the real flag below.
        line("UseBackgroundMedia %d\n", 0);
        line("CompBackgroundMedia %d\n", 0);
    }
    if (project) {
        // Written just when there is a default image map, since reading this key binds one
        // regardless of the name that follows it.
        if (GetDefaultBackgroundImageMap() != nullptr) PrintQuotedValue(stream, "BackgroundMedia", kBackgroundMapName);
        line("UseBackgroundMedia %d\n", v.useBackgroundMedia ? 1 : 0);
        line("BackgroundMediaOpacity %g\n", v.backgroundOpacity);
    }
    if (prefs != nullptr) {
        line("DefaultGroup \"%d\"\n", prefs->defaultGroup);
        line("ShadowQuality \"%d\"\n", prefs->shadowQuality);
        line("DuplicationOffset %lf %lf %lf\n", prefs->duplicationOffset[0], prefs->duplicationOffset[1],
             prefs->duplicationOffset[2]);
        line("GroundPlane %d %d\n", prefs->groundPlaneOn ? 1 : 0, prefs->groundPlaneOption);
        // The texture sizes go into the settings file alone; a project leaves the reader's own
        // sizes as they are.
        if (settings) {
            line("ShaderTextureWidth %d\n", prefs->ShaderTextureWidth());
            line("ShaderTextureHeight %d\n", prefs->ShaderTextureHeight());
        }
        line("NumberUndos %d\n", prefs->numberUndos);
        line("ShowTexturesECW %d\n", prefs->showTexturesECW ? 1 : 0);
        line("ShowTexturesComp %d\n", prefs->showTexturesComp ? 1 : 0);
        line("ShowTexturesSetup %d\n", prefs->showTexturesSetup ? 1 : 0);
    }
    line("GLSLShadowOffset %g\n", static_cast<double>(program.glslShadowOffset));
    line("DraftGLShaders %d\n", program.draftGLShaders ? 1 : 0);
    line("DraftGLShaderShadows %d\n", program.draftGLShaderShadows ? 1 : 0);
    line("FinalGLShaders %d\n", program.finalGLShaders ? 1 : 0);
    line("FinalGLShaderShadows %d\n", program.finalGLShaderShadows ? 1 : 0);
    if (prefs != nullptr) {
        line("SaveMode %d\n", prefs->SaveMode() ? 1 : 0);
        line("RetainTexturesBetweenRenders %d\n", 1);
        line("RealtimeSliders %d\n", prefs->RealtimeSliders() ? 1 : 0);
        line("AlertUsersOfOffscreenWindows %d\n", prefs->alertUsersOfOffscreenWindows ? 1 : 0);
        if (settings) {
            line("DoIAlertAboutTweaks %d\n", prefs->alertAboutTweaks ? 1 : 0);
            line("TimelineSync %d\n", program.timelineSync ? 1 : 0);
            line("DoIMentionWebUpdates %d\n", prefs->mentionWebUpdates ? 1 : 0);
            line("ShowToolTips %d\n", prefs->ShowToolTips() ? 1 : 0);
            line("ShowNativeFonts %d\n", prefs->showNativeFonts ? 1 : 0);
        }
    }
    if (DravTrackManager* tracks = app != nullptr ? app->GetTrackManager() : nullptr) {
        if (project) line("SimulationOn %d\n", tracks->SimulationOn() ? 1 : 0);
        line("AnimationWindowIsAdvanced %d\n", advancedAnimationWindow2 ? 1 : 0);
    }
    if (project) {
        line("MultiThreadedRendering %d\n", multiThreadedRendering ? 1 : 0);
        line("TextVariableBatchNumber %d\n", textVariableBatchNumber);
        // Cut to 259 characters, the same limit the TextVariableFile handler passes when it reads
        // the value. The file has to be written ahead of its rows, because reading it clears them.
        PrintQuotedValue(stream, "TextVariableFile", textVariableFile.substr(0, 259).c_str());
        for (const auto& row : textVariableRows) {
            std::string joined;
            JoinTextVariableRow(row, joined);
            PrintQuotedValue(stream, "TextVariableFileBatch", joined.c_str());
        }
    }
    // A width or height of 0 stands for a placement that is not known, and then neither line is
    // written. The dialog below follows the same rule, and its font goes with it.
    if (outerWindowWidth != 0 && outerWindowHeight != 0) {
        line("OuterWindowPos %d %d\n", outerWindowX, outerWindowY);
        line("OuterWindowSize %d %d\n", outerWindowWidth, outerWindowHeight);
    }
    if (innerWindowMaximized == 1) line("InnerWindowState MAXIMIZED\n");
    if (const TextDialogPlacement& textDialog = TextDialog(); textDialog.width != 0 && textDialog.height != 0) {
        line("TextDialogPos %d %d\n", textDialog.x, textDialog.y);
        line("TextDialogSize %d %d\n", textDialog.width, textDialog.height);
        PrintQuotedValue(stream, "TextDialogLastFontUsed", textDialog.lastFontUsed.c_str());
    }
    line("GradientEditorPos %d\n", program.gradientEditorPos);
    int result = 0;
    // Recent projects and text attributes belong to the settings file; a project written by the
    // same code does not carry them.
    if (settings && prefs != nullptr) {
        for (int32_t i = 0; i < prefs->GetRecentSceneCount(); ++i)
            PrintQuotedValue(stream, "RecentProject", std::string(prefs->GetRecentScenePath(i)).substr(0, 254).c_str());
        for (int32_t i = 0; i < prefs->GetTextAttrCount(); ++i)
            if (prefs->GetTextAttr(i)->WriteBlock(stream) != 0) result = -1;
    }
    if (scene != nullptr) {
        if (settings) {
            // Only the animation globals travel in the settings file.
            line("begin SceneX\n");
            // The surrounding begin and end lines are written by hand because the scene's own
            // WriteBlock is used for projects. The name must be "SceneX", which Begin looks for
            // when the file is read.
            if (SceneMember* globals = scene->GetAnimGlobals(); globals != nullptr)
                if (globals->WriteBlock(stream) != 0) result = -1;
            line("end SceneX\n");
        } else if (scene->WriteBlock(stream) != 0) {
            result = -1;
        }
    }
    // Camera views are part of a project and are left out of the settings file, while the forces
    // and frame managers after them are written in both cases.
    if (project && app != nullptr && app->GetCameraManager() != nullptr) {
        DravCameraManager* cameras = app->GetCameraManager();
        for (int32_t i = 0; i < cameras->ViewCount(); ++i)
            if (cameras->GetView(i)->WriteBlock(stream) != 0) result = -1;
    }
    if (app != nullptr && app->GetForcesManager() != nullptr)
        if (app->GetForcesManager()->WriteBlock(stream) != 0) result = -1;
    if (app != nullptr && app->GetFrameManager() != nullptr)
        if (app->GetFrameManager()->WriteBlock(stream) != 0) result = -1;
    // What was written came from the running version, so the manager's file version is brought up
    // to date. This also clears the marks of an earlier format, and it happens even when a block
    // has failed.
    ParseRunningVersion();
    return result;
}
