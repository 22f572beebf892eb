/*
 * Checks how setting keys are read from and written to project text and the settings file. Most
 * tests take the manager's written text, insert key lines before the scene block, read the result
 * back, then either write it again or look at the values in memory. Two tests go through the
 * settings file instead: it is written first, and OpenNewScene then picks it up. One test sets
 * renderer values directly and looks at the written codes alone. Since some settings are
 * program-wide, the fixture resets them after each test.
 */
#include "app/DravSceneManager.h"
#include "app/ProgramSettings.h"
#include "app/TolbraneApp.h"
#include "managers/DravPrefs.h"
#include "objects/Object.h"
#include "render/DravSceneRenderer.h"
#include "render/ViewRenderState.h"
#include "scene/SceneX.h"
#include "toolkit/qvSwitches.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using apptest::AppFixture;

namespace {

// One key line as read, and the line a project written afterwards holds for it (null when
// the key is not written back; "" when the line is the same as read).
struct KeyCase {
    const char* input;
    const char* written;
};

// A value outside what the key accepts is replaced, not refused: NumberUndos is held to 0 through
// 100, so 2147483647 comes back as 100 and -3 as 0. Inputs with several lines need their written
// form spelled out, because the test puts the leading space before the first line only, while the
// writer indents each one.
const KeyCase kKeyCases[] = {
    {"ViewerMode \"OBJECT\"", ""},
    {"ViewerMode \"GROUP\"", ""},
    {"ViewerMode \"LIGHT\"", ""},
    {"ViewerTool \"ZOOMOUT\"", ""},
    {"ViewerTool \"PICK\"", ""},
    {"ObjectAxisMode \"1\"", ""},
    {"GLRenderMode \"1\"", ""},
    {"RenderSize 720 486", ""},
    {"RenderResolution \"3\"", "RenderResolution \"0\""},
    {"RenderWhat \"-3\"", "RenderWhat \"1\""},
    {"RenderMethod \"0\"", "RenderMethod \"1\""},
    {"RenderMethod \"3\"", ""},
    {"RenderFields \"0\"", "RenderFields \"4\""},
    {"RenderFields \"2\"", ""},
    {"PixelAspect \"3\"", ""},
    {"PixelAspect \"0\"", "PixelAspect \"1\""},
    {"PixelAspect \"8\"", ""},
    {"MotionBlurPasses 4", ""},
    {"MotionBlurShutter 90", ""},
    {"MotionBlurOffset 5", "MotionBlurOffset 0"},
    {"RenderDPI 300", "RenderDPI 72"},
    {"AntiAliasLevel \"7\"", ""},
    {"AntiAliasLevel \"17\"", ""},
    {"AntiAliasLevel \"40\"", "AntiAliasLevel \"1\""},
    {"RenderAlphaCheckers \"1\"", ""},
    {"RenderActionSafe \"1\"", ""},
    {"RenderTitleSafe \"1\"", ""},
    {"RenderLowerThird \"1\"", ""},
    {"RenderUpperThird \"1\"", ""},
    {"Render12FieldGrid \"1\"", ""},
    {"Render4x3Inside16x9 \"1\"", ""},
    {"UseAlphaMask \"0\"", ""},
    {"RenderShadows \"0\"", ""},
    {"ShadowsHaveTransparency \"1\"", ""},
    {"RayTraceShadows \"1\"", ""},
    {"NumShadowRays \"12\"", ""},
    {"AmbientOcclusion \"0\"", ""},
    {"NumAmbientRays \"64\"", ""},
    {"AmbientDistance 35.5", ""},
    {"AmbientDarkness 0.25", ""},
    {"MaxBounces 5", ""},
    {"MaxShadowBounces 3", ""},
    {"ReflectivityBlendingStyle SoftLight", ""},
    {"DisplayPathType \"1\"", ""},
    {"HardShadingAngle \"25.5\"", ""},
    {"BackgroundColor 0.2 0.3 0.4", ""},
    {"UseBackgroundMedia 1", ""},
    {"BackgroundMediaOpacity 0.5", ""},
    {"CompBackgroundMedia 1", "UseBackgroundMedia 1"},
    {"DefaultGroup \"3\"", ""},
    {"ShadowQuality \"1024\"", ""},
    {"DuplicationOffset 1.000000 2.000000 3.000000", ""},
    {"GroundPlane 0 7", ""},
    {"NumberUndos 12", ""},
    {"NumberUndos 2147483647", "NumberUndos 100"},
    {"NumberUndos -3", "NumberUndos 0"},
    {"ShowTexturesECW 1", ""},
    {"ShowTexturesComp 1", ""},
    {"ShowTexturesSetup 1", ""},
    {"GLSLShadowOffset 4.5", ""},
    {"DraftGLShaders 0", ""},
    {"DraftGLShaderShadows 1", ""},
    {"FinalGLShaders 0", ""},
    {"FinalGLShaderShadows 0", ""},
    {"SaveMode 1", ""},
    {"RetainTexturesBetweenRenders 0", "RetainTexturesBetweenRenders 1"},
    {"RealtimeSliders 0", ""},
    {"AlertUsersOfOffscreenWindows 0", ""},
    {"MultiThreadedRendering 0", ""},
    {"TextVariableBatchNumber 3", ""},
    {"TextVariableFile \"/vars/names.txt\"", ""},
    {"OuterWindowPos 10 20\nOuterWindowSize 800 600", "OuterWindowPos 10 20\n OuterWindowSize 800 600"},
    {"InnerWindowState X", "InnerWindowState MAXIMIZED"},
    {"TextDialogPos 5 6\nTextDialogSize 300 200\nTextDialogLastFontUsed \"Arial\"",
     "TextDialogPos 5 6\n TextDialogSize 300 200\n TextDialogLastFontUsed \"Arial\""},
    {"GradientEditorPos 44", ""},
    {"SimulationOn 0", ""},
    {"AnimationWindowIsAdvanced 1", ""},
    // Read and dropped, never written.
    {"HighQualityGLTextures 0", nullptr},
    {"HideGLRenderWindows 0", nullptr},
    {"AdvancedGLLighting 1", nullptr},
    {"ShowPaths 1", nullptr},
    {"OptionsWindowPos 1 2", nullptr},
    {"OptionsWindowSize 1 2", nullptr},
    {"AnimationWindowPos 1 2", nullptr},
    {"AnimationWindowSize 1 2", nullptr},
    {"FragDialogPos 50 100", nullptr},
    {"ShowObjectStyleNamesAndNotes 1", nullptr},
    {"ObjectStyleSwatchScroll 1", nullptr},
    {"MaterialSwatchScroll 1", nullptr},
    {"LightingSwatchScroll 1", nullptr},
    {"LightingStyleSwatchScroll 1", nullptr},
    {"SaveRenderLogs 1", nullptr},
    {"LastVersionCheck 1 2 3", nullptr},
    {"BlurOption 1", nullptr},
    {"BlurRadius 2", nullptr},
    {"BlurContrast 3", nullptr},
    {"DoIMentionWebUpdates 0", nullptr},
};

class SettingsKeys : public apptest::NewSceneFixture {
protected:
    // The base set-up must come first, so that defaults holds the text of the new scene before a
    // test changes anything.
    void SetUp() override {
        NewSceneFixture::SetUp();
        defaults = apptest::WriteManagerToMemory(Manager());
    }
    // A test that changes another value living outside the app object needs its reset added here.
    // The three setters are called besides the ProgramSettings assignment, and 40.0 has to stay
    // equal to the normal hard shading angle.
    void TearDown() override {
        // The program-wide values must not leak into other tests.
        GetProgramSettings() = ProgramSettings{};
        SetRealtimeSliders(true);
        SetShowToolTips(true);
        SetDefaultHardShadingAngle(40.0);
        AppFixture::TearDown();
    }
    // Manager text of the untouched scene, still in its memory form; tests pass it through Compact
    // before inserting lines.
    std::string defaults;
};

// The project text without its end mark and without the blank lines of the memory form.
std::string Compact(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline ends at the end of the text. For "a\n\nb" the starts are
        // 0, 2 and 3; the last line then sets start to 5, past the size of 4, and the loop stops
        // with "a\nb\n".
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // The mark is dropped only when it is the whole line. Each kept line gets a newline, so
        // text inserted before a later line always starts on a line of its own.
        if (!line.empty() && line != "**EndOfStream**") out += line + "\n";
        start = end + 1;
    }
    return out;
}

}  // namespace

// Each case gets a new scene and its own before text, so the comparison is with the state just
// ahead of the read and not with what an earlier case left.
TEST_F(SettingsKeys, EveryKeyRoundTrips) {
    const std::string header = Compact(defaults).substr(0, Compact(defaults).find(" begin SceneX"));
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.input);
        OpenNewScene();
        std::string before = Compact(apptest::WriteManagerToMemory(Manager()));
        std::string text = before;
        // The line goes in at the end of the manager's own settings, after any line already there
        // for the same key, so the later value has to win. The scene marker must be present:
        // insert throws when find returns npos.
        text.insert(text.find(" begin SceneX"), std::string(" ") + c.input + "\n");
        ASSERT_EQ(apptest::ReadManagerFromMemory(Manager(), text), 0) << CommandEnabler::ReadingMessage();
        std::string after = Compact(apptest::WriteManagerToMemory(Manager()));
        // For a dropped key the whole text must be unchanged, which also shows that reading it
        // altered no other written setting. The continue keeps the null pointer from being
        // dereferenced below.
        if (c.written == nullptr) {
            EXPECT_EQ(after, before);
            continue;
        }
        // "NumberUndos 12" with an empty written form expects " NumberUndos 12\n", while
        // "RenderDPI 300" expects " RenderDPI 72\n". The closing newline keeps a value such as 10
        // from matching 100.
        std::string expected = std::string(" ") + (c.written[0] == '\0' ? c.input : c.written) + "\n";
        EXPECT_NE(after.find(expected), std::string::npos) << after.substr(0, after.find(" begin SceneX"));
        (void)header;
    }
}

// Looks at the values in memory after one read of several keys, which a round trip of the text
// alone would not show.
TEST_F(SettingsKeys, ValuesLandWhereTheyAreUsed) {
    std::string text = Compact(defaults);
    text.insert(text.find(" begin SceneX"),
                " PixelAspect \"0\"\n RenderFields \"0\"\n BackgroundColor 0.2 0.3 0.4\n HighQualityGLTextures 0\n"
                " OuterWindowPos -20000 40\n InnerWindowState X\n NumberUndos 7\n HardShadingAngle \"12\"\n"
                " RealtimeSliders 0\n ShowToolTips 0\n ViewerMode \"GROUP\"\n AntiAliasLevel \"7\"\n");
    ASSERT_EQ(apptest::ReadManagerFromMemory(Manager(), text), 0);
    const ViewRenderState& r = Manager().GetRenderer().state;
    EXPECT_EQ(r.pixelAspect, 1.0);
    EXPECT_EQ(r.renderFields, 4);
    EXPECT_FLOAT_EQ(r.backgroundColor.red, 0.2f);
    EXPECT_FLOAT_EQ(r.backgroundColor.alpha, 1.0f);
    // The inserted line says 0, yet the preference stays true, because this key is read and
    // dropped.
    EXPECT_TRUE(app->GetPrefs()->highQualityGLTextures);
    int32_t x = 0, y = 0, w = 0, h = 0;
    Manager().GetOuterWindowGeometry(x, y, w, h);
    // The far negative x of -20000 is brought to 0, while the y of 40 is kept.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(Manager().InnerWindowMaximized(), 1);
    EXPECT_EQ(app->GetPrefs()->numberUndos, 7);
    EXPECT_EQ(DefaultHardShadingAngle(), 12.0);
    EXPECT_FALSE(qvRealtimeSliders());
    EXPECT_FALSE(qvShowToolTips());
    EXPECT_EQ(Manager().GetViewerMode(), 2);
    // One code sets two fields: 7 becomes level 3 with softness 0.6. The next test covers the way
    // back.
    EXPECT_EQ(r.antiAliasLevel, 3);
    EXPECT_DOUBLE_EQ(r.antiAliasSoftness, 0.6);
}

// A value must lie close enough to a known one to get its code: 1.2 is written as 3, but 1.25,
// only 0.05 away, is written as 1. For anti-aliasing the level and the softness count together, so
// 3 with 0.59 still gives 7, while 2 with 0.3 gives 1.
TEST_F(SettingsKeys, CodesAreWrittenFromTheNearestValue) {
    struct AspectCase {
        double aspect;
        const char* line;
    } const aspects[] = {{1.2, " PixelAspect \"3\"\n"}, {1.25, " PixelAspect \"1\"\n"}, {0.9, " PixelAspect \"2\"\n"}};
    for (const AspectCase& c : aspects) {
        SCOPED_TRACE(c.aspect);
        Manager().GetRenderer().state.pixelAspect = c.aspect;
        EXPECT_NE(apptest::WriteManagerToMemory(Manager()).find(c.line), std::string::npos);
    }
    struct AliasCase {
        int32_t grid;
        double blur;
        const char* line;
    } const aliases[] = {{3, 0.59, " AntiAliasLevel \"7\"\n"},
                         {6, 0.0, " AntiAliasLevel \"1\"\n"},
                         {5, 1.5, " AntiAliasLevel \"17\"\n"},
                         {2, 0.3, " AntiAliasLevel \"1\"\n"}};
    for (const AliasCase& c : aliases) {
        SCOPED_TRACE(c.grid);
        Manager().GetRenderer().state.antiAliasLevel = c.grid;
        Manager().GetRenderer().state.antiAliasSoftness = c.blur;
        EXPECT_NE(apptest::WriteManagerToMemory(Manager()).find(c.line), std::string::npos);
    }
}

// Unlike numeric codes out of range, which are replaced, an unknown mode or tool word or a missing
// second number makes the whole read return an error. The new scene in each pass keeps one failed
// read from affecting the next.
TEST_F(SettingsKeys, UnknownWordsFailTheLine) {
    for (const char* line : {" ViewerMode \"SIDEWAYS\"\n", " ViewerTool \"HAMMER\"\n", " RenderSize 12\n"}) {
        SCOPED_TRACE(line);
        OpenNewScene();
        std::string text = Compact(defaults);
        text.insert(text.find(" begin SceneX"), line);
        EXPECT_NE(apptest::ReadManagerFromMemory(Manager(), text), 0);
    }
}

// Twelve entries are written and the first ten in file order are kept, so /p/0.qvp is at index 0,
// /p/9.qvp at index 9, and entries 10 and 11 are left out.
TEST_F(SettingsKeys, RecentProjectsFromTheSettingsKeepTheirOrderUpToTen) {
    std::string settings;
    for (int i = 0; i < 12; ++i) settings += "RecentProject \"/p/" + std::to_string(i) + ".qvp\"\n";
    ASSERT_TRUE(tolbtest::WriteWholeFile(SettingsPath(), settings));
    OpenNewScene();
    DravPrefs& prefs = *app->GetPrefs();
    ASSERT_EQ(prefs.GetRecentSceneCount(), 10);
    EXPECT_STREQ(prefs.GetRecentScenePath(0), "/p/0.qvp");
    EXPECT_STREQ(prefs.GetRecentScenePath(9), "/p/9.qvp");
}

// Here the path is settings file, OpenNewScene, SavePrefs, settings file. Results can differ from
// those of a project: UseBackgroundMedia 1 survives in a project but is saved as 0 here, and
// DoIMentionWebUpdates is written here as 1 though a project leaves it out.
TEST_F(SettingsKeys, SettingsFileOnlyKeysRoundTrip) {
    const KeyCase cases[] = {
        {"ShaderTextureWidth 512", ""},      {"ShaderTextureHeight 128", ""}, {"DoIAlertAboutTweaks 0", ""},
        {"TimelineSync 0", ""},              {"ShowToolTips 0", ""},          {"ShowNativeFonts 0", ""},
        {"UseBackgroundMedia 1", "UseBackgroundMedia 0"},                     {"DoIMentionWebUpdates 0", "DoIMentionWebUpdates 1"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.input);
        ASSERT_TRUE(tolbtest::WriteWholeFile(SettingsPath(), std::string(c.input) + "\n"));
        OpenNewScene();
        ASSERT_EQ(Manager().SavePrefs(), 0);
        // There is no null check in this loop, so each case in this table needs a written form,
        // even if empty.
        std::string expected = std::string(" ") + (c.written[0] == '\0' ? c.input : c.written) + "\n";
        EXPECT_NE(ReadFile(SettingsPath()).find(expected), std::string::npos);
    }
}
