// A new user's first Set-Up Window: the effect's global set-up installs the factory content
// of a copy of the build's install, the four swatch bins show it with rendered thumbnails,
// the timeline offers its presets, and the preferences' restore brings back what the user
// deleted or changed while the user's own presets stay.
#include "SetupWindowFixture.h"
#include "WindowDrag.h"

#include "ui/controls/DravSwatchControl.h"
#include "ui/dialogs/DravPrefsDialog.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravAnimControlPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravSwatchBinPanel.h"
#include "ui/panels/internal/SwatchBin.h"
#include "ui/views/DravMultiSceneView.h"
#include "ui/views/DravSceneView.h"
#include "app/swatches/SwatchFolders.h"
#include "scene/MemberNames.h"
#include "managers/swatches/DravStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravFrameManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravTrackManager.h"
#include "materials/MaterialStack.h"
#include "objects/Object.h"
#include "objects/Profile.h"
#include "objects/ScenePicking.h"
#include "text/TextBlock.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"
#include "io/ImageFileIO.h"
#include "render/ImageBuffer.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include "support/FactoryInstall.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Runs whole Set-Up Window sessions against an install of the factory content and checks what the
// user sees, finds on disk and gets from a render. The tests queue a script first; host.DoDialog()
// then opens the window and runs it, so the script works on live panels and leaves its findings in
// variables of the test. Those are checked after the dialog has closed. The scripts end by posting
// a button item to the frame, which lets DoDialog return. The drop test goes one step further and
// renders the project after the window is gone.
class FactoryContentSession : public SetupWindowSession {
protected:
    bool RunsAsRenderEngine() const override { return false; }
    // The name is fixed, so a failure message can point to the picture by calling this again:
    // "materials" gives tolbrane-factory-materials.png in the temp folder.
    static std::string Screenshot(const std::string& name) {
        return (fs::temp_directory_path() / ("tolbrane-factory-" + name + ".png")).string();
    }
    // The base class constructor has already run when this member is built, so the install is in
    // place for work done from SetUp on, not for anything in that constructor.
    tolbtest::FactoryInstall install;  // made before the session's global set-up
};

// One swatch bin to look at. The count is a lower bound, so factory content can grow without a
// change here.
struct BinCase {
    int32_t panel;
    SwatchKind kind;
    const char* name;
    int32_t atLeast;
};
// The position in this table is also the index into the result vectors of the test below, which
// are sized from it.
const BinCase kBins[] = {{8, SwatchKind::Material, "materials", 24},
                         {5, SwatchKind::ObjectStyle, "object-styles", 12},
                         {10, SwatchKind::Light, "lights", 8},
                         {11, SwatchKind::LightingStyle, "lighting-styles", 8}};

}  // namespace

TEST_F(FactoryContentSession, TheBinsAndPresetMenusShowTheFactoryContent) {
    // One slot for each bin, filled by the script through references. They start at zero and
    // false, so a script that stops early fails the checks after the dialog.
    std::vector<int32_t> shown(std::size(kBins), 0), thumbnails(std::size(kBins), 0);
    std::vector<bool> saved(std::size(kBins), false);
    std::vector<std::string> objectPresets, categories;
    bool layoutHasTimeline = false;
    // This only queues the script; nothing in the body has happened until DoDialog runs it.
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        // The first opening shows the first system workspace's panels.
        layoutHasTimeline = frames.GetPanel(1) != nullptr && frames.GetPanel(2) != nullptr;
        for (size_t i = 0; i < std::size(kBins); ++i) {
            frames.ShowPanel(kBins[i].panel);
            auto* panel = dynamic_cast<DravSwatchBinPanel*>(frames.GetPanel(kBins[i].panel));
            ASSERT_NE(panel, nullptr);
            panel->Refresh(1);
            // Pending window messages are handled before the swatches are counted and the panel is
            // captured, so both see the refreshed bin.
            uitest::PumpWindowMessages();
            for (int32_t s = 0; s < panel->Bin().SwatchCount(); ++s) {
                const DravStyle* style = panel->Bin().Swatch(s)->HeldStyle();
                // The comparison adds 0 or 1. A swatch that holds no style counts neither as shown
                // nor as having a thumbnail.
                shown[i] += style != nullptr;
                thumbnails[i] += style != nullptr && style->Thumbnail() != nullptr;
            }
            saved[i] = SaveWindowScreenshot(panel->GetNativeHandle(), Screenshot(kBins[i].name));
        }
        frames.ShowPanel(2);
        // If panel 2 is not a timeline, both lists stay empty and the size check after the dialog
        // reports it.
        if (auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(frames.GetPanel(2)); timeline != nullptr) {
            timeline->RebuildPresetMenus();
            objectPresets = timeline->PresetNames(false);
            categories = timeline->PresetCategories();
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(layoutHasTimeline);
    for (size_t i = 0; i < std::size(kBins); ++i) {
        SCOPED_TRACE(kBins[i].name);
        EXPECT_GE(shown[i], kBins[i].atLeast);
        // Equal counts mean that each style shown has a thumbnail. The minimum checked just before
        // keeps an empty bin from passing as 0 equals 0.
        EXPECT_EQ(thumbnails[i], shown[i]);
        EXPECT_TRUE(saved[i]) << Screenshot(kBins[i].name);
    }
    EXPECT_GE(objectPresets.size(), 16u);
    // A preset name carries its category before a slash, "Entrances/Rise", while the category list
    // holds the bare "Entrances".
    EXPECT_NE(std::find(objectPresets.begin(), objectPresets.end(), "Entrances/Rise"), objectPresets.end())
        << ::testing::PrintToString(objectPresets);
    EXPECT_NE(std::find(categories.begin(), categories.end(), "Entrances"), categories.end());
}

// The user deletes swatches, changes a workspace and deletes a gradient and a preset, and
// saves a preset of their own; the restore in the preferences brings the factory files back
// and the user's own preset stays.
TEST_F(FactoryContentSession, RestoringBringsTheFactoryContentBack) {
    const fs::path materials = install.Library() / "Tolbrane Swatches/Material Swatches";
    const fs::path gradients = install.Library() / "Tolbrane Gradients";
    const fs::path rise = install.AnimatorPresets() / "Entrances/Rise";
    const fs::path own = install.AnimatorPresets() / "Entrances/My Own";
    const fs::path workspace = install.AppData() / "Tolbrane 3D Dravonel Zoruzod 6 System Workspaces";
    // fs::remove returns false for a missing file instead of failing, so without these two checks
    // the test could go on although there was nothing to delete.
    ASSERT_TRUE(fs::exists(materials / "Shiny Red.qvm"));
    ASSERT_TRUE(fs::exists(rise));
    // Read before the script empties the file; the restored file is compared with this text at the
    // end.
    const std::string factoryWorkspace = tolbtest::ReadWholeFile(workspace);
    int32_t placedAfter = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        // The deletions happen with the window already open, after the global set-up has installed
        // the content, so it cannot be the set-up that brings the files back.
        fs::remove(materials / "Shiny Red.qvm");
        fs::remove(materials / "Chrome.qvm");
        fs::remove(gradients / "Sunset.qgr");
        fs::remove(rise);
        // The user's preset lies in the same folder as the deleted "Rise", so the restore has to
        // work in that folder without clearing it.
        tolbtest::WriteWholeFile(own, "mine");
        // Emptied and not deleted: the restore must also replace a file that exists but has
        // changed, not just fill gaps.
        tolbtest::WriteWholeFile(workspace, "");
        // Queued before the menu command below, because that command opens the dialog that runs
        // this script.
        QueuePrefsDialogScript([](DravPrefsDialog& dialog) {
            // The "Rise" preset is expected back too, with just these three boxes ticked.
            for (int32_t id : {DravPrefsDialog::kRestoreSwatchesId, DravPrefsDialog::kRestoreWorkspacesId,
                               DravPrefsDialog::kRestoreGradientsId})
                dialog.Box(id).Check();
            dialog.Box(DravPrefsDialog::kRestorePrefsId).Uncheck();
            // The answer has to wait in the queue before the restore command is posted, since the
            // question comes up while that command is handled.
            DefaultHeadlessUIServices().QueueAlertAnswer(1);
            dialog.PostNotify(DravPrefsDialog::kRestoreId, 0, qvEvent::kCommand);
            dialog.PostNotify(DravPrefsDialog::kOkId, 0, qvEvent::kCommand);
        });
        frame.PostNotify(6000, 1016, qvEvent::kOther);  // Help > Preferences...
        // Drops a script that was not used up, so it cannot run in a preferences dialog opened
        // later.
        ClearPrefsDialogScripts();
        StyleList& bin = GetApp()->GetMaterialManager()->Styles();
        // Counted while the window is still open, so this looks at the styles the running session
        // holds after the restore, not just at the files on disk.
        for (int32_t i = 0; i < bin.Count(); ++i) placedAfter += bin.At(i)->IsPlaced();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(fs::exists(materials / "Shiny Red.qvm"));
    EXPECT_TRUE(fs::exists(materials / "Chrome.qvm"));
    EXPECT_TRUE(fs::exists(gradients / "Sunset.qgr"));
    EXPECT_TRUE(fs::exists(rise));
    EXPECT_EQ(tolbtest::ReadWholeFile(own), "mine") << "the user's own preset stays";
    EXPECT_EQ(tolbtest::ReadWholeFile(workspace), factoryWorkspace);
    // The same minimum as the materials entry of kBins.
    EXPECT_GE(placedAfter, 24);
}

// The way a new user gives the text a colour: the "Shiny Red" swatch dragged from the
// material bin onto a letter in the 3D view. The letter's parts take a copy of the material,
// the view shows it red, and so does the host's render of the project the session saved.
TEST_F(FactoryContentSession, AMaterialSwatchDroppedOnALetterColoursIt) {
    std::string letterName, partMaterial;
    bool dropped = false, viewSaved = false;
    int32_t redInView = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        // The view and the bin must both be on screen, as the drag goes from one window to the
        // other.
        frames.ShowPanel(1);
        frames.ShowPanel(8);
        auto* bin = dynamic_cast<DravSwatchBinPanel*>(frames.GetPanel(8));
        auto* panel = dynamic_cast<Drav3DPanel*>(frames.GetPanel(1));
        ASSERT_NE(bin, nullptr);
        ASSERT_NE(panel, nullptr);
        bin->Refresh(1);
        uitest::PumpWindowMessages();
        DravSwatchControl* swatch = nullptr;
        for (int32_t s = 0; s < bin->Bin().SwatchCount() && swatch == nullptr; ++s) {
            DravSwatchControl* candidate = bin->Bin().Swatch(s);
            // The check for null comes first because a swatch may hold no style.
            if (candidate->HeldStyle() != nullptr && std::string(candidate->HeldStyle()->GetName()) == "Shiny Red")
                swatch = candidate;
        }
        ASSERT_NE(swatch, nullptr) << "the bin shows the factory material";
        DravSceneView* view = panel->FindMainCameraView();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->ViewCamera(), nullptr);
        // A pixel of the view that shows a letter, found as the drop itself will find it.
        qvRect bounds;
        view->GetLocalBounds(bounds);
        const int32_t width = bounds.GetWidth(), height = bounds.GetHeight();
        const ViewRenderState& state = view->GetRenderState();
        // The pick takes its output size and pixel aspect from the view's own render state, so
        // that it finds the letter where the view draws it.
        PickViewState pick;
        pick.outputWidth = state.outputWidth;
        pick.outputHeight = state.outputHeight;
        pick.pixelAspect = state.pixelAspect;
        Object* letter = nullptr;
        int32_t atX = -1, atY = -1;
        // Searches the middle half of the view in steps of three pixels. With a height of 300 the
        // rows run from 75 to 222. Both loops test the letter, so the first hit ends both.
        for (int32_t y = height / 4; y < height * 3 / 4 && letter == nullptr; y += 3)
            for (int32_t x = width / 4; x < width * 3 / 4 && letter == nullptr; x += 3) {
                Object* hit = nullptr;
                // The pick counts rows from the bottom and the window from the top, hence the
                // flip: with a height of 300, row 75 is picked as 224.
                const int32_t part =
                    PickPartAt(pick, *view->ViewCamera(), width, height, x, height - y - 1, nullptr, &hit);
                // A negative part means nothing was hit. Objects that are not text characters are
                // passed over.
                if (part >= 0 && hit != nullptr && TextBlock::IsTextCharObject(hit)) {
                    letter = hit;
                    atX = x;
                    atY = y;
                }
            }
        ASSERT_NE(letter, nullptr) << "no letter in the view";
        letterName = letter->GetName();
        // The drop uses the unflipped row, because the drag works in window coordinates.
        uitest::DragBetween(*swatch, 20, 20, *view, atX, atY);
        // The drop may reach some parts and not others, so up to six are looked at until one
        // carries the material. The rfind at position 0 is a "starts with" test, so a copy whose
        // name has a suffix also counts.
        for (int32_t part = 0; part < 6 && partMaterial.empty(); ++part) {
            const MaterialStack* stack = letter->MaterialStackAt(part, true);
            const SceneMember* material = stack != nullptr ? stack->GetFirstMaterial() : nullptr;
            if (material != nullptr && std::string(material->GetName()).rfind("Shiny Red", 0) == 0)
                partMaterial = material->GetName();
        }
        dropped = !partMaterial.empty();
        // The view is drawn again and its messages handled before the capture, so the picture
        // shows the new material.
        view->Redraw();
        uitest::PumpWindowMessages();
        const std::string shot = Screenshot("material-drop-view");
        viewSaved = SaveWindowScreenshot(view->GetNativeHandle(), shot);
        ImageBuffer image;
        // Loading returns 0 on success. If saving or loading fails, the count stays 0 and the
        // check after the dialog fails.
        if (viewSaved && LoadImageFile(image, shot.c_str()) == 0)
            for (int32_t y = 0; y < image.GetHeight(); ++y)
                for (int32_t x = 0; x < image.GetWidth(); ++x) {
                    const FloatColor c = image.GetPixel(x, y);
                    // Red must lead both other channels by more than 0.25: (0.8, 0.3, 0.3) counts,
                    // white and grey do not.
                    redInView += c.red > c.green + 0.25f && c.red > c.blue + 0.25f;
                }
        // This session leaves by OK, since the render below needs the project it saved.
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_TRUE(dropped) << letterName << " kept its material";
    EXPECT_TRUE(viewSaved) << Screenshot("material-drop-view");
    EXPECT_GT(redInView, 20) << "the view shows the letter red";

    FlattenAndReload();
    ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
    const HostWorld& world = host.Output();
    int32_t covered = 0, red = 0;
    for (int32_t y = 0; y < world.height; ++y)
        for (int32_t x = 0; x < world.width; ++x) {
            const FloatColor c = host.OutputPixel(x, y);
            // Pixels less than half opaque are left out, so the background and faint edges do not
            // count as covered.
            if (c.alpha < 0.5f) continue;
            ++covered;
            red += c.red > c.green + 0.25f && c.red > c.blue + 0.25f;
        }
    // Tells a frame with nothing in it from one where the letter was rendered in another colour.
    EXPECT_GT(covered, 100);
    EXPECT_GT(red, 20) << "the render of the saved project shows the red letter";
}
