/*
 * Saves projects, settings and scene text through the scene manager, reads them back and compares.
 * The written text stands for the state of the scene: two equal saves mean that nothing the writer
 * covers was lost or changed. Most tests build a scene in the running application, save it to a
 * file or to host memory, read that back (in a new application where nothing in memory may help)
 * and save again. Others damage the text first and expect either a refusal that leaves the open
 * scene alone or a reading that is stable from then on.
 */
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravCameraManager.h"
#include "managers/DravObjectManager.h"
#include "objects/Object.h"
#include "managers/DravPrefs.h"
#include "scene/Camera.h"
#include "scene/CameraX.h"
#include "scene/SceneX.h"
#include "text/TextAttr.h"
#include "text/TextBlock.h"
#include "toolkit/qvFilePath.h"
#include "foundation/MemCmdIO.h"

#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <sstream>
#include <string>
#include <vector>

using apptest::AppFixture;

namespace {
// Supplies a scene with known contents and a save that hands back what reached the disk, so that a
// test can compare whole files as strings.
class ProjectFiles : public AppFixture {
protected:
    // A default scene with a text block, two saved views and a text style in the settings.
    void BuildScene() {
        // Must come first: the text block below is constructed in the scene that the manager holds
        // at that moment.
        OpenNewScene();
        new TextBlock(*Manager().GetScene(), "Text Block 1");  // the scene owns it

        app->GetCameraManager()->GetCurrentView();
        app->GetCameraManager()->SaveCurrentView("Close", nullptr);
        // The quotes in the name make the writer escape them and the reader undo it; a plain name
        // would leave both untested.
        app->GetCameraManager()->SaveCurrentView("Far \"quoted\"", nullptr);
        TextAttr style;
        app->GetPrefs()->StoreTextAttr("Heading", style);
    }
    // Returns the bytes read back from the file. A failed save is only recorded, since a fatal
    // assertion cannot be used in a function that returns a value, so the caller goes on with
    // whatever the file holds.
    std::string Save(const std::string& name) {
        std::string path = dir.File(name);
        EXPECT_EQ(Manager().SaveProject(path.c_str(), true), 0);
        return ReadFile(path);
    }
};
}  // namespace


TEST_F(ProjectFiles, ProjectRewrittenByANewApplicationIsByteIdentical) {
    BuildScene();
    std::string first = Save("first.qvp");
    // These checks keep the final comparison meaningful: two saves could also be equal because
    // both lack the text block, the material or the views.
    ASSERT_NE(first.find(" Version \"3D Dravonel (Win 64-Bit) v6.1.0\"\n"), std::string::npos);
    ASSERT_NE(first.find("begin TextBlock"), std::string::npos);
    ASSERT_NE(first.find("name \"defaultMtl\""), std::string::npos);
    ASSERT_NE(first.find("begin MaterialChannelColor"), std::string::npos);
    ASSERT_NE(first.find("Name \"Far \\\"quoted\\\"\""), std::string::npos);
    // Recent projects belong to the settings file, where the next test looks for them.
    EXPECT_EQ(first.find("RecentProject"), std::string::npos);
    // The first application is gone before the second is made, so everything in the second save
    // has to come from the file.
    app.reset();

    app = std::make_unique<TolbraneApp>();
    app->Initialise(true);
    ASSERT_EQ(Manager().OpenProject(dir.File("first.qvp").c_str(), false, true, false, true, true, false), 0);
    // BuildScene stores two views by name; the count expected here is one more than those.
    EXPECT_EQ(app->GetCameraManager()->ViewCount(), 3);
    ASSERT_NE(app->GetCameraManager()->FindView("Far \"quoted\""), nullptr);
    // The four parts come from the header line checked above: "(Win 64-Bit) v6.1.0" gives platform
    // "Win", bits "64-Bit", major 6 and minor 1.
    EXPECT_EQ(Manager().FileVersion().major, 6);
    EXPECT_EQ(Manager().FileVersion().minor, 1);
    EXPECT_EQ(Manager().FileVersion().platform, "Win");
    EXPECT_EQ(Manager().FileVersion().bits, "64-Bit");
    EXPECT_FALSE(Manager().FileIsOldFormat());
    // The two saves have different file names, so equality also shows that the project's own path
    // is not written into it.
    EXPECT_EQ(Save("second.qvp"), first);
}

TEST_F(ProjectFiles, SettingsFileRewrittenIsByteIdentical) {
    BuildScene();
    app->GetPrefs()->AddRecentScene("/p/one.qvp");
    // Added last, so it must be written first: the list runs from newest to oldest.
    app->GetPrefs()->AddRecentScene("/p/two.qvp");
    ASSERT_EQ(Manager().SavePrefs(), 0);
    std::string first = ReadFile(SettingsPath());
    // The settings hold neither the version line nor cameras or saved views, although the scene
    // built above has them; those go into the project.
    EXPECT_EQ(first.find("Version"), std::string::npos);
    EXPECT_EQ(first.find("CameraX"), std::string::npos);
    EXPECT_EQ(first.find("DravCameraView"), std::string::npos);
    EXPECT_NE(first.find(" RecentProject \"/p/two.qvp\"\n RecentProject \"/p/one.qvp\"\n"), std::string::npos);
    EXPECT_NE(first.find("begin TextAttr"), std::string::npos);
    app.reset();

    app = std::make_unique<TolbraneApp>();
    app->Initialise(true);
    OpenNewScene();
    // Two paths and one style were given only to the first application, so these counts show that
    // the new one took them from the settings file.
    EXPECT_EQ(app->GetPrefs()->GetRecentSceneCount(), 2);
    EXPECT_EQ(app->GetPrefs()->GetTextAttrCount(), 1);
    ASSERT_EQ(Manager().SavePrefs(), 0);
    EXPECT_EQ(ReadFile(SettingsPath()), first);
}

TEST_F(ProjectFiles, SavingTheSettingsClearsTheUndoHistory) {
    OpenNewScene();
    // The reference is used again after the settings are saved, so the test also relies on that
    // save keeping the same scene object.
    SceneX& scene = *Manager().GetScene();
    scene.RecordUndoForRename("a", "b");
    int32_t undo = 0, redo = 0;
    scene.GetUndoState(undo, redo);
    // Without an entry to lose, the zero expected at the end would prove nothing.
    ASSERT_GT(undo, 0);
    ASSERT_EQ(Manager().SavePrefs(), 0);
    scene.GetUndoState(undo, redo);
    EXPECT_EQ(undo, 0);
}

TEST_F(ProjectFiles, SavingAddsTheExtensionToTheFileNameOnly) {
    OpenNewScene();
    // An ending of one to three characters after the last point is kept, any other name gets
    // ".qvp": "two.ab" has two and stays, "long.abcdefg" has seven and becomes "long.abcdefg.qvp".
    struct Case {
        const char* name;
        const char* saved;
    } const cases[] = {
        {"plain", "plain.qvp"},
        {"kept.qvp", "kept.qvp"},
        {"two.ab", "two.ab"},
        {"long.abcdefg", "long.abcdefg.qvp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Manager().SaveProject(dir.File(c.name).c_str(), true), 0);
        EXPECT_EQ(app->ProjectPath(), dir.File(c.saved));
    }
    // A point in a folder name is no extension of the file.
    std::filesystem::create_directory(dir.Path() / "a.b");
    // A search for the last point over the whole path would find the folder's and count the three
    // characters "b/x" after it as an ending, leaving ".qvp" off.
    ASSERT_EQ(Manager().SaveProject(dir.File("a.b/x").c_str(), true), 0);
    EXPECT_EQ(app->ProjectPath(), dir.File("a.b/x.qvp"));
}

TEST_F(ProjectFiles, SavingWithoutKeepingUndoPutsTheProjectFirstInTheRecentList) {
    OpenNewScene();
    ASSERT_EQ(Manager().SaveProject(dir.File("one.qvp").c_str(), false), 0);
    ASSERT_EQ(app->GetPrefs()->GetRecentSceneCount(), 1);
    EXPECT_EQ(std::string(app->GetPrefs()->GetRecentScenePath(0)), dir.File("one.qvp"));
    // Nothing here saves the settings directly, so the entry in their file shows that the project
    // save wrote them as well.
    EXPECT_NE(ReadFile(SettingsPath()).find("RecentProject"), std::string::npos);
}

TEST_F(ProjectFiles, MemoryRoundTripReproducesTheSceneText) {
    BuildScene();
    std::string first = apptest::WriteManagerToMemory(Manager());
    ASSERT_NE(first.find("**EndOfStream**"), std::string::npos);
    // The text is read over the scene it came from, so a read that added to the open scene instead
    // of replacing it would show up as a longer second text.
    ASSERT_EQ(apptest::ReadManagerFromMemory(Manager(), first), 0);
    EXPECT_EQ(apptest::WriteManagerToMemory(Manager()), first);
}

TEST_F(ProjectFiles, FlattenedDataReadOverASceneWithCamerasComesBackAsSaved) {
    BuildScene();
    // The end marker is cut from this text below, because the two closing lines of the outer
    // blocks must come before it; it is then put back as the last line.
    std::string saved = apptest::WriteManagerToMemory(Manager());
    // The host bridge's form: the application's block around the manager's block.
    std::string flattened = "begin DravSceneManager\n" + saved.substr(0, saved.find("**EndOfStream**")) +
                            "end DravSceneManager\nend TolbraneApp\n**EndOfStream**\n";
    OpenNewScene();  // a default scene with its cameras, as a re-set-up finds it
    HostHandle handle = apptest::HandleWithText(flattened);
    {
        // The reader has its own scope so that it is destroyed before the handle it reads from is
        // disposed of.
        MemCmdIO reader(app.get());
        ASSERT_EQ(reader.AttachForReading(handle, 0), 0);
        EXPECT_EQ(Manager().ReadProjectFromMemory(handle, false, 0, false, &reader, true), 0);
    }
    apptest::DisposeHandle(handle);
    EXPECT_EQ(Manager().GetLightBinScene()->CameraCount(), 0);
    EXPECT_EQ(apptest::WriteManagerToMemory(Manager()), saved);
}

// Instance data whose scene lost its main camera gets one again, so that the project
// saved from it opens.
TEST_F(ProjectFiles, MemoryDataWithoutTheMainCameraGetsOneAndSavesAnOpenableProject) {
    OpenNewScene();
    std::string text = apptest::WriteManagerToMemory(Manager());
    const size_t at = text.find("name \"dflt_cam\"");
    ASSERT_NE(at, std::string::npos);
    // Changes only the first match, the camera's own name line, which leaves the scene with a
    // camera but none called "dflt_cam".
    text.replace(at, std::strlen("name \"dflt_cam\""), "name \"my_cam\"");
    ASSERT_EQ(apptest::ReadManagerFromMemory(Manager(), text), 0);
    ASSERT_NE(Manager().GetMainCamera(), nullptr);
    EXPECT_STREQ(Manager().GetMainCamera()->GetName(), "dflt_cam");
    EXPECT_NE(Manager().GetScene()->FindCamera("my_cam"), nullptr) << "the scene's own camera stays";

    const std::string path = dir.File("from-memory.qvp");
    ASSERT_EQ(Manager().SaveProject(path.c_str(), true), 0);
    // Reading the saved file must find both cameras again: the one the memory read added and the
    // renamed one.
    ASSERT_EQ(Manager().OpenProject(path.c_str(), false, true, false, true, true, false), 0);
    EXPECT_STREQ(Manager().GetMainCamera()->GetName(), "dflt_cam");
    EXPECT_NE(Manager().GetScene()->FindCamera("my_cam"), nullptr);
}

// A project saved with a selection opens with nothing selected, whichever way it is
// opened (the swatch libraries reloaded or not).
TEST_F(ProjectFiles, AnOpenedProjectHasNothingSelected) {
    OpenNewScene();
    SceneX& scene = *Manager().GetScene();
    Object* sphere = nullptr;
    ASSERT_EQ(app->GetObjectManager()->CreatePrimitive(&scene, true, 1, true, false, nullptr, nullptr, &sphere, nullptr),
              0);
    // Clears whatever creating the sphere may have selected, so that the sphere alone is selected
    // when the project is saved.
    scene.ClearSelection(true);
    scene.AddToSelection(sphere, true, false, false);
    const std::string path = dir.File("selected.qvp");
    ASSERT_EQ(Manager().SaveProject(path.c_str(), false), 0);
    for (const bool startup : {false, true}) {
        SCOPED_TRACE(startup ? "startup" : "plain");
        ASSERT_EQ(Manager().OpenProject(path.c_str(), false, startup, false, true, true, false), 0);
        // The scene is asked for anew after each opening, as the reference and the sphere pointer
        // above belong to the scene that was open before.
        ASSERT_NE(Manager().GetScene(), nullptr);
        // Shows that the empty selection is not merely that of an empty scene.
        EXPECT_GT(Manager().GetScene()->ObjectCount(), 0);
        EXPECT_EQ(Manager().GetScene()->SelectionCount(), 0);
    }
}

// Saving to a given file: the save dialog comes when a name is asked for, when the
// given file has no name, or when the undo history is kept; its answer (or the given file)
// is written, with ".qvp" added unless one to three characters follow the last point;
// Cancel writes nothing.
TEST_F(ProjectFiles, SavingToAGivenFileAsksForTheNameWhenItMust) {
    struct Case {
        const char* name;
        const char* givenFile;  // the file given to the save ("" none)
        bool askName, keepUndo;
        const char* answer;  // the dialog's file (null: no dialog expected; "" cancel)
        const char* written;  // the file written, or null
    };
    // The endings follow the same rule for a typed name: "named.qv" has two characters after the
    // point and is kept, "kept.x1234567" has eight and gets ".qvp" added.
    const Case kCases[] = {
        {"the given file", "own", false, false, nullptr, "own.qvp"},
        {"asked for a name", "own", true, false, "asked.qvp", "asked.qvp"},
        {"no name given", "", false, false, "named.qv", "named.qv"},
        {"undo kept asks even with a name", "own", false, true, "kept.x1234567", "kept.x1234567.qvp"},
        {"cancelled", "own", true, false, "", nullptr},
    };
    OpenNewScene();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that the checks for an empty folder or a written file
        // cannot be met by an earlier case.
        const tolbtest::TempDir folder;
        const std::string givenPath = c.givenFile[0] != '\0' ? (folder.Path() / c.givenFile).string() : "";
        bool asked = false;
        if (c.answer != nullptr) {
            const std::string answerPath = c.answer[0] != '\0' ? (folder.Path() / c.answer).string() : "";
            // The path is captured by value because it goes out of scope before the save runs the
            // script; the flag is captured by reference because the test reads it afterwards.
            QueueDialogScript([&asked, answerPath](HWND dialog) {
                asked = true;
                if (answerPath.empty()) {
                    ClickDialogButton(dialog, IDCANCEL);
                    return;
                }
                SetDlgItemTextA(dialog, kFileNameFieldId, answerPath.c_str());
                ClickDialogButton(dialog, IDOK);
            });
        }
        qvFileSpec given(givenPath.c_str());
        const int result = Manager().SaveProject(given, c.askName, c.keepUndo);
        // Drops a script that no dialog used, which would otherwise answer the next case's dialog
        // and write to a flag that no longer exists.
        ClearDialogScripts();
        EXPECT_EQ(asked, c.answer != nullptr);
        if (c.written == nullptr) {
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(std::filesystem::exists(folder.Path() / c.written));
        EXPECT_EQ(app->ProjectPath(), (folder.Path() / c.written).string());
    }
}

// Host data the reader refuses leaves the scene that was open as it was, with its main
// camera, view cameras and default style, and saving the same bytes.
TEST_F(ProjectFiles, RefusedMemoryDataLeavesTheOpenSceneAsItWas) {
    BuildScene();
    const std::string saved = apptest::WriteManagerToMemory(Manager());
    struct Case {
        const char* label;
        std::string text;
    };
    // The saved text with the value of the first line keyed `key` replaced.
    auto withValue = [&saved](const std::string& key, const std::string& value) {
        // Goes line by line and compares the key, with a space after it, at the first character
        // past the indent, so a longer key with the same start does not match. With key "depth"
        // and value "1e308", the line "   depth 5" would become "   depth 1e308".
        for (size_t at = 0; at < saved.size();) {
            const size_t first = saved.find_first_not_of(' ', at);
            const size_t end = saved.find('\n', at);
            if (first != std::string::npos && saved.compare(first, key.size() + 1, key + " ") == 0)
                return saved.substr(0, first + key.size() + 1) + value + saved.substr(end);
            if (end == std::string::npos) break;
            at = end + 1;
        }
        // A key that is not found gives the text back unchanged, which the first assertion in the
        // loop below reports as a case that damages nothing.
        return saved;
    };
    // The first case puts a new line directly after the first line of the text; the others replace
    // a value that the writer has already put there.
    const Case kCases[] = {
        {"a settings value that is no number",
         saved.substr(0, saved.find('\n') + 1) + " DraftGLShaderShadows -nan\n" + saved.substr(saved.find('\n') + 1)},
        {"a style's depth past its range", withValue("depth", "1e308")},
        {"a lens no camera projects with", withValue("lens", "1e-7")},
        {"a film width six decimals would save as 0", withValue("aperture", "1e-7")},
        {"a scene ending before it starts", withValue("frameEnd", "-5")},
    };
    // The cases share one open scene, so each also starts from what the refusals before it left
    // behind.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ASSERT_NE(c.text, saved);
        EXPECT_NE(apptest::ReadManagerFromMemory(Manager(), c.text), 0);
        ASSERT_NE(Manager().GetScene(), nullptr);
        ASSERT_NE(Manager().GetMainCamera(), nullptr);
        EXPECT_STREQ(Manager().GetMainCamera()->GetName(), "dflt_cam");
        EXPECT_EQ(apptest::WriteManagerToMemory(Manager()), saved);
    }
}

// A project file the reader refuses leaves the scene that was open as it was, saving the
// same bytes, its panels' stored states too (the object list's view sets, which a window
// holds; without one the project holds none).
TEST_F(ProjectFiles, RefusedProjectFileLeavesTheOpenSceneAsItWas) {
    BuildScene();
    const std::string saved = Save("saved.qvp");
    ASSERT_NE(saved.find("end DravObjectListPanelUIState"), std::string::npos);
    struct Case {
        const char* label;
        const char* before;    ///< the first line holding this text
        const char* inserted;  ///< goes before it
    };
    const Case kCases[] = {
        {"a view set without its number", "end DravObjectListPanelUIState",
         "   begin DravViewSetFlat\n   end DravViewSetFlat\n"},
        {"a style's depth past its range", " depth ", "   depth 1e308\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        std::string text = saved;
        const size_t at = text.find(c.before);
        ASSERT_NE(at, std::string::npos);
        // Moves back from the match to the start of its line, so the insertion never splits a
        // line. A match in the very first line works too: rfind then gives npos, and adding 1
        // wraps to 0. For the depth case the bad line lands before the good one, so a valid value
        // that follows must not hide it.
        text.insert(text.rfind('\n', at) + 1, c.inserted);
        const std::string path = dir.File("damaged.qvp");
        ASSERT_TRUE(tolbtest::WriteWholeFile(path, text));
        EXPECT_NE(Manager().OpenProject(path.c_str(), false, false, false, true, true, false), 0);
        EXPECT_EQ(Save("after.qvp"), saved);
    }
}

// Damaged main cameras: each is refused, or read so that the first save equals the save
// of its reopening, from a file and from memory.
TEST_F(ProjectFiles, DamagedMainCameraIsRefusedOrReadTheSameAtEveryRead) {
    BuildScene();
    const std::string saved = Save("saved.qvp");
    const size_t camera = saved.find("  begin CameraX\n");
    ASSERT_NE(camera, std::string::npos);
    // One past the first camera's end line, so that the range from camera to cameraEnd is the
    // whole block.
    const size_t cameraEnd = saved.find("  end CameraX\n", camera) + std::strlen("  end CameraX\n");
    const size_t lastEnd = saved.rfind("  end CameraX\n");
    struct Case {
        const char* label;
        std::string text;
    };
    // The first case joins the text up to the end of the camera with the text from its start, so
    // "A C B" becomes "A C C B". The second leaves the last camera's block open, and the lines
    // after it follow without a close.
    const Case kCases[] = {
        {"the main camera twice", saved.substr(0, cameraEnd) + saved.substr(camera)},
        {"the last camera's end line dropped",
         saved.substr(0, lastEnd) + saved.substr(lastEnd + std::strlen("  end CameraX\n"))},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ASSERT_NE(c.text, saved);
        const std::string path = dir.File("damaged.qvp");
        ASSERT_TRUE(tolbtest::WriteWholeFile(path, c.text));
        // A refusal is accepted and ends the check for this road. After a successful opening, the
        // first save is the reference, not the damaged text, since the reader may have repaired
        // it.
        if (Manager().OpenProject(path.c_str(), false, false, false, true, true, false) == 0) {
            const std::string first = Save("first.qvp");
            ASSERT_EQ(Manager().OpenProject(dir.File("first.qvp").c_str(), false, false, false, true, true, false), 0);
            EXPECT_EQ(Save("second.qvp"), first) << "from a file";
        }
        // Runs whether or not the file was accepted, over the scene which that attempt left open.
        if (apptest::ReadManagerFromMemory(Manager(), c.text) == 0) {
            const std::string first = apptest::WriteManagerToMemory(Manager());
            ASSERT_EQ(apptest::ReadManagerFromMemory(Manager(), first), 0);
            EXPECT_EQ(apptest::WriteManagerToMemory(Manager()), first) << "from memory";
        }
    }
}
