/*
 * Runs the file, folder, Illustrator, export and import dialogs against a temporary folder of
 * sample files and checks the path and options they hand back. Each test queues a script, then
 * calls the chooser, which passes its dialog to the script and returns when the dialog closes.
 * Inside the script the helpers move to the folder, pick list entries and types, and reach the
 * nested options panel. Since the script finishes before the chooser returns, list contents and
 * control states are checked in the script, and paths, codes and flags after the call.
 */
#include "WindowTestSupport.h"

#include "toolkit/qvFilePath.h"

#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Edit.h"
#include "platform/win/WindowPresentation.h"

#include "support/TestSupport.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each file dialog lists a temporary folder and a script picks from it, as a person would:
// typing the folder into the name field, choosing entries of the list and the type filter,
// setting the options and pressing the buttons.
class FileDialogs : public tolbtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // One letter of content is enough for files that are only listed and named; shape.ai gets
        // real data because its thumbnail is drawn.
        for (const char* name : {"a.png", "b.jpg", "notes.txt", "scene.qvp", "model.obj", "cube.qvo", "bevel.dxf"})
            tolbtest::WriteWholeFile(folder.Path() / name, "x");
        tolbtest::WriteWholeFile(folder.Path() / "shape.ai", IllustratorFile());
        std::filesystem::create_directory(folder.Path() / "maps");
    }

    // An Illustrator file whose 8 × 8 thumbnail is red above and blue below.
    static std::string IllustratorFile() {
        // The first 768 bytes are a palette of 256 colours with three bytes each, red first; entry
        // 0 stays black.
        std::vector<uint8_t> data(768, 0);
        data[3] = 255;           // index 1 red
        data[3 * 2 + 2] = 255;   // index 2 blue
        // One palette index per pixel, row by row: the first 32 are the upper four rows of eight,
        // in red, and the rest the lower four, in blue.
        for (int i = 0; i < 64; ++i) data.push_back(i < 32 ? 1 : 2);
        // The header counts hex digits only, not the "%" and line ends added below: 768 + 64 = 832
        // bytes make 1664 digits.
        std::string out = "%!PS-Adobe-3.0\r%AI7_Thumbnail: 8 8 8\r%%BeginData: " + std::to_string(data.size() * 2) +
                          " Hex Bytes\r";
        // Each line holds 32 bytes as 64 digits after a "%", which makes it a PostScript comment;
        // 832 bytes fill 26 lines. Lines end in a bare carriage return, as in the header.
        for (size_t i = 0; i < data.size(); i += 32) {
            out += "%";
            for (size_t j = i; j < std::min(data.size(), i + 32); ++j) {
                char pair[3];
                std::snprintf(pair, sizeof pair, "%02X", data[j]);
                out += pair;
            }
            out += "\r";
        }
        return out + "%%EndData\r";
    }

    // Reads the entries of a list box in display order. LB_GETTEXT takes no buffer size, so an
    // entry must fit into 299 characters. A list that reports an error counts as -1 and gives an
    // empty result.
    static std::vector<std::string> ListOf(HWND dialog, int id) {
        std::vector<std::string> out;
        const LRESULT count = SendDlgItemMessageA(dialog, id, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char text[300];
            SendDlgItemMessageA(dialog, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            out.push_back(text);
        }
        return out;
    }
    // The match is exact and case-sensitive, and folders are listed with a trailing slash, so
    // "maps" would not be found where "maps/" is.
    static bool Lists(HWND dialog, const std::string& entry) {
        const std::vector<std::string> list = ListOf(dialog, kFileListId);
        return std::find(list.begin(), list.end(), entry) != list.end();
    }
    // With a folder in the name field, OK lists that folder and leaves the dialog open, so a
    // script can go on afterwards. A script that saves must set the file name after this call,
    // because the field has just been overwritten with the folder's path.
    void GoToFolder(HWND dialog) const {
        SetDlgItemTextA(dialog, kFileNameFieldId, folder.Path().string().c_str());
        ClickDialogButton(dialog, IDOK);
    }
    // A click (or, `open`, a double click) on an entry of the list.
    static void Pick(HWND dialog, const char* entry, bool open) {
        HWND list = GetDlgItem(dialog, kFileListId);
        // The search starts after entry 0 and wraps round, so the first entry is found too. It
        // ignores case, unlike Lists.
        const LRESULT index = SendMessageA(list, LB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>(entry));
        // A failed ASSERT returns from this helper only; the calling script goes on with its next
        // step.
        ASSERT_GE(index, 0) << entry;
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        // LB_SETCURSEL does not notify the parent, so the message a real click would cause is sent
        // by hand; without it the dialog would not hear of the selection.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kFileListId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        // The double click follows the selection, as it does with a mouse. On a file it accepts
        // the dialog, so scripts make it their last step.
        if (open) SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kFileListId, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    }
    // The index counts the type list from 0, in the order of the codes given to the chooser. As in
    // Pick, the selection has to be announced by hand.
    static void ChooseType(HWND dialog, int index) {
        HWND types = GetDlgItem(dialog, kFileTypeListId);
        SendMessageA(types, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kFileTypeListId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
    }
    // The panel of options below the dialog's own controls.
    static HWND Panel(HWND dialog) {
        HWND found = nullptr;
        // The panel is itself a dialog, and "#32770" is the window class Win32 gives to dialogs.
        // The callback cannot capture anything, so the result travels through the LPARAM.
        // Returning FALSE stops at the first match; without one the result stays null, which
        // callers check before using the panel.
        EnumChildWindows(
            dialog,
            [](HWND child, LPARAM out) -> BOOL {
                // A longer class name is cut to 15 characters, which still cannot equal the six of
                // "#32770".
                char name[16];
                GetClassNameA(child, name, sizeof name);
                if (std::string(name) == "#32770") {
                    *reinterpret_cast<HWND*>(out) = child;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    static std::string TextOf(HWND window) {
        char text[300];
        GetWindowTextA(window, text, sizeof text);
        return text;
    }
    std::string InFolder(const char* name) const { return (folder.Path() / name).string(); }

    tolbtest::TempDir folder;
};

TEST_F(FileDialogs, OpenListsTheFolderThroughTheTypeFilter) {
    // The type list shows these codes in this order: 1 is the image filter and 34 is all files.
    const int32_t images[] = {1, 34};
    QueueDialogScript([&](HWND dialog) {
        EXPECT_EQ(TextOf(dialog), "Open Image");
        GoToFolder(dialog);
        EXPECT_TRUE(Lists(dialog, "maps/"));
        EXPECT_TRUE(Lists(dialog, "a.png"));
        EXPECT_TRUE(Lists(dialog, "b.jpg"));
        EXPECT_FALSE(Lists(dialog, "notes.txt"));  // not an image
        EXPECT_EQ(ListOf(dialog, kFileTypeListId), (std::vector<std::string>{"Image Files", "All Files (*.*)"}));
        ChooseType(dialog, 1);
        EXPECT_TRUE(Lists(dialog, "notes.txt"));
        HWND panel = Panel(dialog);
        // An ASSERT in a script leaves the script only, not the test around it.
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(TextOf(GetDlgItem(panel, 1004)), "Pick a backdrop image");
        EXPECT_TRUE(SaveWindowScreenshot(dialog, (std::filesystem::temp_directory_path() / "tolbrane-open-dialog.png").string()));
        Pick(dialog, "b.jpg", true);
    });
    qvFileSpec spec;
    ASSERT_TRUE(spec.ChooseFileToOpen(2, images, "Pick a backdrop image", "Open Image"));
    EXPECT_EQ(std::string(spec.GetPath()), InFolder("b.jpg"));
    EXPECT_STREQ(spec.GetFileName(), "b.jpg");
    // Cancel clears the specification.
    QueueDialogScript([](HWND dialog) { ClickDialogButton(dialog, IDCANCEL); });
    // The specification still holds b.jpg from the first call, so the empty path below shows that
    // cancelling cleared it.
    EXPECT_FALSE(spec.ChooseFileToOpenDefault(2, images, "again"));
    EXPECT_STREQ(spec.GetPath(), "");
    // No codes: true at once, nothing shown, nothing changed.
    qvFileSpec kept(InFolder("a.png").c_str());
    EXPECT_TRUE(kept.ChooseFileToOpen(0, images, "nothing", nullptr));
    EXPECT_EQ(std::string(kept.GetPath()), InFolder("a.png"));
}

TEST_F(FileDialogs, OpenWithSkipRenamesCancelAndKeepsSkipAll) {
    const int32_t images[] = {1};
    QueueDialogScript([&](HWND dialog) {
        EXPECT_EQ(TextOf(GetDlgItem(dialog, IDCANCEL)), "Skip");
        EXPECT_TRUE(Lists(dialog, "a.png"));  // starts in the given folder
        HWND panel = Panel(dialog);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(IsDlgButtonChecked(panel, 1082), BST_UNCHECKED);
        // Ticks the skip-all box before skipping, so the flag has to come back even though no file
        // was chosen.
        ClickDialogButton(panel, 1082);
        ClickDialogButton(dialog, IDCANCEL);
    });
    qvFileSpec spec;
    bool skipAll = false;
    EXPECT_FALSE(spec.ChooseFileToOpenWithSkip(1, images, folder.Path().string().c_str(), skipAll));
    EXPECT_TRUE(skipAll);  // kept although the dialog was skipped
    // The flag goes in true this time, left so by the first call, and the box has to start ticked.
    QueueDialogScript([&](HWND dialog) {
        EXPECT_EQ(IsDlgButtonChecked(Panel(dialog), 1082), BST_CHECKED);
        Pick(dialog, "a.png", true);
    });
    EXPECT_TRUE(spec.ChooseFileToOpenWithSkip(1, images, folder.Path().string().c_str(), skipAll));
    EXPECT_STREQ(spec.GetFileName(), "a.png");
}

TEST_F(FileDialogs, SaveTakesTypeExtensionAndAsksBeforeReplacing) {
    const int32_t types[] = {10, 8};  // PNG, JPEG
    QueueDialogScript([&](HWND dialog) {
        EXPECT_EQ(TextOf(GetDlgItem(dialog, kFileNameFieldId)), "render");
        EXPECT_EQ(SendDlgItemMessageA(dialog, kFileTypeListId, LB_GETCURSEL, 0, 0), 1);  // the index given
        HWND panel = Panel(dialog);
        ASSERT_NE(panel, nullptr);  // the prompt panel comes from this module's templates
        EXPECT_EQ(TextOf(GetDlgItem(panel, 1004)), "Save the rendered frame as:");
        GoToFolder(dialog);
        // Moving to the folder replaced the suggested name, so it is typed again.
        SetDlgItemTextA(dialog, kFileNameFieldId, "render");
        ClickDialogButton(dialog, IDOK);
    });
    qvFileSpec spec;
    // The index goes in as the entry to preselect and comes out as the entry used. Here 1 selects
    // types[1], so the code comes out as 8 and "render" becomes "render.jpg".
    int32_t code = 0, index = 1;
    ASSERT_TRUE(spec.ChooseFileToSave(2, types, "Save the rendered frame as:", "render", &code, &index));
    EXPECT_EQ(std::string(spec.GetPath()), InFolder("render.jpg"));  // the last code's extension
    EXPECT_EQ(code, 8);
    EXPECT_EQ(index, 1);

    // Replacing a file asks first; "No" keeps the dialog open.
    int asked = 0;
    // Two scripts for one call, taken in the order they are queued: the first gets the save
    // dialog, the second the question that opens inside the first one's OK click. Swapping them
    // would hand each the wrong window.
    QueueDialogScript([&](HWND dialog) {
        GoToFolder(dialog);
        ChooseType(dialog, 0);
        SetDlgItemTextA(dialog, kFileNameFieldId, "a.png");
        ClickDialogButton(dialog, IDOK);  // the question below answers No
        // The question has been answered and closed by the time the click returns, so this looks
        // at the save dialog after the "No".
        EXPECT_TRUE(IsWindow(dialog));
        ClickDialogButton(dialog, IDCANCEL);
    });
    QueueDialogScript([&](HWND question) {
        ++asked;
        EXPECT_NE(TextOf(GetDlgItem(question, -1)).find("a.png already exists."), std::string::npos);
        ClickDialogButton(question, IDNO);
    });
    EXPECT_FALSE(spec.ChooseFileToSave(2, types, nullptr, "x", &code, &index));
    // The false result alone proves nothing about the question, because the script ends by
    // cancelling anyway.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(code, 10);  // cancelled: the first code and index 0
    EXPECT_EQ(index, 0);
}

// A name typed for "All Files" (the type a folder to be made is asked with) stays as typed:
// no ".*" is added; a named type still adds its extension.
TEST_F(FileDialogs, SaveForAllFilesKeepsTheTypedName) {
    struct Case {
        int32_t type;
        const char* typed;
        const char* saved;
    };
    const Case kCases[] = {{34, "Collected", "Collected"}, {10, "frame", "frame.png"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        QueueDialogScript([&](HWND dialog) {
            GoToFolder(dialog);
            SetDlgItemTextA(dialog, kFileNameFieldId, c.typed);
            ClickDialogButton(dialog, IDOK);
        });
        qvFileSpec spec;
        // The address of a single code serves as a list of one, and the code and index outputs may
        // be null when the caller does not need them.
        ASSERT_TRUE(spec.ChooseFileToSave(1, &c.type, "Collect Files Into A Folder", "", nullptr, nullptr));
        EXPECT_EQ(std::string(spec.GetPath()), InFolder(c.saved));
    }
}

TEST_F(FileDialogs, FolderBrowser) {
    QueueDialogScript([&](HWND dialog) {
        EXPECT_EQ(TextOf(GetDlgItem(dialog, kFolderFieldId)), folder.Path().string());  // started at the path
        EXPECT_TRUE(Lists(dialog, "maps/"));
        EXPECT_FALSE(Lists(dialog, "a.png"));  // folders only
        // A single click only selects the folder, and OK then takes the selected one. The list's
        // trailing slash does not appear in the resulting path.
        Pick(dialog, "maps/", false);
        ClickDialogButton(dialog, IDOK);
    });
    qvFileSpec spec(folder.Path().string().c_str());
    ASSERT_TRUE(spec.ChooseFolder("Collect Files Into A Folder", 0, 0, true));
    EXPECT_EQ(std::string(spec.GetPath()), InFolder("maps"));
    EXPECT_STREQ(spec.GetFileName(), "maps");
    QueueDialogScript([](HWND dialog) { ClickDialogButton(dialog, IDCANCEL); });
    // The path still names the maps folder from the first call, so the empty string below comes
    // from cancelling.
    EXPECT_FALSE(spec.ChooseFolder("Again", 0, 0, false));
    EXPECT_STREQ(spec.GetPath(), "");
}

TEST_F(FileDialogs, IllustratorFileWithPreviewAndOptions) {
    QueueDialogScript([&](HWND dialog) {
        GoToFolder(dialog);
        EXPECT_TRUE(Lists(dialog, "shape.ai"));
        EXPECT_FALSE(Lists(dialog, "a.png"));
        HWND panel = Panel(dialog);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(IsDlgButtonChecked(panel, 1018), BST_CHECKED);  // move to centre starts on
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(panel, 1010)));  // the placeholder gives way to the preview
        Pick(dialog, "shape.ai", false);
        // Layer cycle turns layers on; turning layers off turns both off.
        ClickDialogButton(panel, 1008);
        EXPECT_EQ(IsDlgButtonChecked(panel, 1005), BST_CHECKED);
        ClickDialogButton(panel, 1005);
        EXPECT_EQ(IsDlgButtonChecked(panel, 1008), BST_UNCHECKED);
        ClickDialogButton(panel, 1006);
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        // Captured after the pick, which loads the preview, and before OK, which destroys it with
        // the dialog.
        ASSERT_TRUE(CaptureWindowPixels(dialog, pixels, width, height));
        // Each colour covers 32 of the thumbnail's 64 pixels, so more than 20 exact matches are
        // expected of each.
        EXPECT_GT(std::count(pixels.begin(), pixels.end(), 0xFF0000u), 20);  // the red half of the thumbnail
        EXPECT_GT(std::count(pixels.begin(), pixels.end(), 0x0000FFu), 20);
        EXPECT_TRUE(SaveWindowScreenshot(dialog, (std::filesystem::temp_directory_path() / "tolbrane-illustrator-dialog.png").string()));
        ClickDialogButton(dialog, IDOK);
    });
    qvFileSpec spec;
    // Dismantle goes in true and centre false, the opposite of what is expected back, so a call
    // that left them untouched would fail.
    bool layers = false, cycle = false, colors = true, dismantle = true, centre = false;
    ASSERT_TRUE(spec.ChooseIllustratorFile(nullptr, false, true, layers, cycle, colors, dismantle, centre, 0, nullptr));
    EXPECT_STREQ(spec.GetFileName(), "shape.ai");
    EXPECT_FALSE(layers);
    EXPECT_FALSE(cycle);
    EXPECT_TRUE(colors);
    EXPECT_FALSE(dismantle);
    EXPECT_TRUE(centre);
    // The test creates no window of its own, so anything counted here would have been left behind
    // by the dialog.
    EXPECT_EQ(LiveWindowCount(), 0);  // the preview window went with the dialog
}

TEST_F(FileDialogs, ExportOffersWrittenFormatsAndUsesTheChosenExtension) {
    QueueDialogScript([&](HWND dialog) {
        const std::vector<std::string> types = ListOf(dialog, kFileTypeListId);
        EXPECT_EQ(types.size(), 7u);
        EXPECT_EQ(std::find(types.begin(), types.end(), "FBX Scenes (*.fbx)"), types.end());  // writes nothing
        EXPECT_EQ(types[size_t(SendDlgItemMessageA(dialog, kFileTypeListId, LB_GETCURSEL, 0, 0))],
                  "Autocad Models (*.dxf)");  // the stored format
        EXPECT_EQ(TextOf(GetDlgItem(dialog, kFileNameFieldId)), "Untitled");
        HWND panel = Panel(dialog);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(TextOf(GetDlgItem(panel, 1004)), "Export 3D Objects to:");
        EXPECT_EQ(TextOf(GetDlgItem(panel, 1014)), "Best");
        EXPECT_EQ(TextOf(GetDlgItem(panel, 1017)), "100.000");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(panel, 1014)));
        ChooseType(dialog, 0);  // the objects file: no quality, bake or scale
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(panel, 1014)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(panel, 1017)));
        // The first entry has greyed out controls that the next steps use, so another type is
        // chosen before going on.
        ChooseType(dialog, 6);
        // These three clicks account for three results: scope and quality go from 0 to 1 and bake
        // becomes true.
        ClickDialogButton(panel, 1012);
        ClickDialogButton(panel, 1015);
        ClickDialogButton(panel, 1016);
        SetDlgItemTextA(panel, 1017, "50");
        // Tells the panel that its field has changed. The field holds a percentage: the scale 1.0
        // was shown as 100.000, and 50 comes back as 0.5.
        SendMessageA(panel, WM_COMMAND, MAKEWPARAM(1017, EN_CHANGE), 0);
        EXPECT_TRUE(SaveWindowScreenshot(dialog, (std::filesystem::temp_directory_path() / "tolbrane-export-dialog.png").string()));
        // The folder is changed after the options are set, so the options have to survive a new
        // listing.
        GoToFolder(dialog);
        // The typed extension belongs to another format, and the chosen type wins: "logo.obj" is
        // returned as "logo.dxf".
        SetDlgItemTextA(dialog, kFileNameFieldId, "logo.obj");
        ClickDialogButton(dialog, IDOK);
    });
    qvFileSpec spec;
    int32_t format = 4, scope = 0, quality = 0;
    bool bake = false;
    double scale = 1.0;
    ASSERT_TRUE(ChooseExportFile(spec, "Export 3D Objects to:", format, scope, quality, bake, scale, true));
    EXPECT_EQ(std::string(spec.GetPath()), InFolder("logo.dxf"));
    EXPECT_STREQ(spec.GetFileName(), "logo.dxf");
    EXPECT_EQ(format, 4);  // left as it was
    EXPECT_EQ(scope, 1);
    EXPECT_EQ(quality, 1);
    EXPECT_TRUE(bake);
    EXPECT_NEAR(scale, 0.5, 1e-6);
}

TEST_F(FileDialogs, ExportNeverLengthensAPathPastItsBuffer) {
    // A name that fits as typed but not with ".dxf" put in place of ".o".
    const std::string folderText = folder.Path().string() + "/";
    // Sized so that folder and name fill the buffer exactly, leaving one place for the terminator.
    // With a buffer of 256 and 20 characters of folder, 233 letters and ".o" reach 255, while
    // ".dxf" would need 257.
    const std::string name = std::string(qvFileSpec::kPathSize - 1 - folderText.size() - 2, 'n') + ".o";
    bool refused = false;
    QueueDialogScript([&](HWND dialog) {
        GoToFolder(dialog);
        SetDlgItemTextA(dialog, kFileNameFieldId, name.c_str());
        ClickDialogButton(dialog, IDOK);
        // A dialog still open after OK means the name was refused. This is noted separately
        // because the cancel that follows makes the call return false in either case.
        refused = IsWindow(dialog) != 0;
        ClickDialogButton(dialog, IDCANCEL);
    });
    qvFileSpec spec;
    int32_t format = 4, scope = 0, quality = 0;
    bool bake = false;
    double scale = 1.0;
    EXPECT_FALSE(ChooseExportFile(spec, "Export", format, scope, quality, bake, scale, false));
    EXPECT_TRUE(refused);
}

TEST_F(FileDialogs, ImportListsEveryReadableFormat) {
    QueueDialogScript([&](HWND dialog) {
        const std::vector<std::string> types = ListOf(dialog, kFileTypeListId);
        EXPECT_EQ(types.size(), 8u);
        EXPECT_EQ(std::find(types.begin(), types.end(), "FBX Scenes (*.fbx)"), types.end());  // reads nothing
        EXPECT_EQ(SendDlgItemMessageA(dialog, kFileTypeListId, LB_GETCURSEL, 0, 0), 0);  // "All formats"
        // With "All formats" still selected, one listing has to show files of three different
        // model types and leave out the text file.
        GoToFolder(dialog);
        EXPECT_TRUE(Lists(dialog, "model.obj"));
        EXPECT_TRUE(Lists(dialog, "cube.qvo"));
        EXPECT_TRUE(Lists(dialog, "bevel.dxf"));
        EXPECT_FALSE(Lists(dialog, "notes.txt"));
        HWND panel = Panel(dialog);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(TextOf(GetDlgItem(panel, 1017)), "100.000");
        ClickDialogButton(panel, 1018);
        SetDlgItemTextA(panel, 1017, "250");
        // As in the export panel the field is a percentage, so 250 comes back as a scale of 2.5.
        SendMessageA(panel, WM_COMMAND, MAKEWPARAM(1017, EN_CHANGE), 0);
        Pick(dialog, "model.obj", true);
    });
    qvFileSpec spec;
    // Although 9 goes in, the script finds the list opened on its first entry.
    int32_t format = 9;
    double scale = 1.0;
    bool centre = false;
    ASSERT_TRUE(ChooseImportFile(spec, nullptr, format, scale, centre));
    EXPECT_EQ(std::string(spec.GetPath()), InFolder("model.obj"));
    EXPECT_NEAR(scale, 2.5, 1e-6);
    EXPECT_TRUE(centre);
}

}  // namespace
