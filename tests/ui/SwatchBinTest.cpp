// The swatch bins of the Set-Up Window: the material library saved into a library folder of
// the test's own and loaded back into the bin, which shows one rendered swatch per material;
// clicks select, the menu deletes.
#include "SetupWindowFixture.h"

#include "ui/controls/DravSwatchControl.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravMaterialStylePanel.h"
#include "ui/panels/internal/SwatchBin.h"
#include "app/swatches/SwatchFolders.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravFrameManager.h"
#include "managers/DravMaterialManager.h"
#include "materials/MaterialX.h"
#include "scene/MemberNames.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"
#include "foundation/FloatColor.h"
#include "foundation/PathString.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A Set-Up Window session whose user library lies in a folder of the test's own.
class SwatchBinSession : public SetupWindowSession {
protected:
    void SetUp() override {
        setenv("XDG_DOCUMENTS_DIR", library.File("Documents").c_str(), 1);
        SetupWindowSession::SetUp();
    }
    void TearDown() override {
        SetupWindowSession::TearDown();
        unsetenv("XDG_DOCUMENTS_DIR");
    }
    static std::string Screenshot(const char* name) {
        return (std::filesystem::temp_directory_path() / name).string();
    }
    tolbtest::TempDir library;
};

StyleList& MaterialBin() { return GetApp()->GetMaterialManager()->Styles(); }

// Materials of the working scene put into the bin and written into the library.
void WriteMaterialLibrary(const std::vector<std::pair<const char*, FloatColor>>& materials) {
    for (const auto& [name, colour] : materials) {
        auto* material = new MaterialX(Scene(), name);
        material->SetBaseColor(colour);
        MaterialBin().AddAt(new DravMaterialStyle(&Scene(), *material, 1), -2, -2);
    }
    GetApp()->GetSceneManager()->WriteMaterialSwatchIndex(nullptr, false);
}

std::vector<std::string> ShownNames(DravMaterialStylePanel& panel) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < panel.Bin().SwatchCount(); ++i)
        names.emplace_back(panel.Bin().Swatch(i)->HeldStyle()->GetName());
    return names;
}

TEST_F(SwatchBinSession, TheMaterialBinShowsTheLibraryItLoadsBack) {
    std::vector<std::string> shown;
    std::vector<int32_t> ids;
    int32_t selectedAfterClicks = -1;
    bool filesWritten = false, thumbnailsRendered = true, saved = false;
    const std::string path = Screenshot("tolbrane-material-bin.png");
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        WriteMaterialLibrary({{"Brick", FloatColor{0.7f, 0.25f, 0.15f, 1.0f}},
                              {"Moss", FloatColor{0.3f, 0.6f, 0.2f, 1.0f}},
                              {"Sky", FloatColor{0.35f, 0.55f, 0.9f, 1.0f}},
                              {"Sand", FloatColor{0.85f, 0.75f, 0.5f, 1.0f}},
                              {"Plum", FloatColor{0.5f, 0.2f, 0.5f, 1.0f}},
                              {"Steel", FloatColor{0.6f, 0.62f, 0.65f, 1.0f}}});
        PathString file;
        filesWritten = BuildSwatchFilePath(SwatchKind::Material, "Moss", file) && std::filesystem::exists(file.CStr());
        // Gone from the bin, then back from the files.
        GetApp()->GetSceneManager()->UnloadSwatchLibraries();
        GetApp()->GetSceneManager()->LoadSwatchLibraries(true);
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(8);
        auto* panel = dynamic_cast<DravMaterialStylePanel*>(frames.GetPanel(8));
        ASSERT_NE(panel, nullptr);
        panel->Refresh(1);
        shown = ShownNames(*panel);
        for (int32_t i = 0; i < panel->Bin().SwatchCount(); ++i) {
            ids.push_back(panel->Bin().Swatch(i)->GetId());
            thumbnailsRendered = thumbnailsRendered && panel->Bin().Swatch(i)->HeldStyle()->Thumbnail() != nullptr;
        }
        // A click selects, a Shift-click adds.
        panel->PostNotify(ids.at(1), 0, qvEvent::kOther);
        qvEvent shiftClick;
        shiftClick.id = ids.at(3);
        shiftClick.value = 0;
        shiftClick.shift = true;
        panel->HandleEvent(shiftClick);
        selectedAfterClicks = MaterialBin().SelectedCount();
        saved = SaveWindowScreenshot(panel->GetNativeHandle(), path);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(filesWritten);
    EXPECT_EQ(shown, (std::vector<std::string>{"Brick", "Moss", "Sky", "Sand", "Plum", "Steel"}));
    EXPECT_EQ(ids, (std::vector<int32_t>{11200, 11201, 11202, 11203, 11204, 11205}));
    EXPECT_TRUE(thumbnailsRendered);
    EXPECT_EQ(selectedAfterClicks, 2);
    EXPECT_TRUE(saved) << path;
}

TEST_F(SwatchBinSession, DeletingSelectedMaterialsAsksAndRemovesTheirFiles) {
    std::vector<std::string> afterNo, afterYes;
    bool mossFile = true, brickFile = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        WriteMaterialLibrary({{"Brick", FloatColor{0.7f, 0.25f, 0.15f, 1.0f}},
                              {"Moss", FloatColor{0.3f, 0.6f, 0.2f, 1.0f}}});
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(8);
        auto* panel = dynamic_cast<DravMaterialStylePanel*>(frames.GetPanel(8));
        ASSERT_NE(panel, nullptr);
        panel->Refresh(1);
        MaterialBin().ClickSelect(MaterialBin().FindByName("Moss"), false);
        DefaultHeadlessUIServices().QueueAlertAnswer(2);
        panel->HandleBinCommand(DravMaterialStylePanel::kDeleteSelected, false, false);
        afterNo = ShownNames(*panel);
        DefaultHeadlessUIServices().QueueAlertAnswer(1);
        panel->HandleBinCommand(DravMaterialStylePanel::kDeleteSelected, false, false);
        afterYes = ShownNames(*panel);
        PathString file;
        mossFile = BuildSwatchFilePath(SwatchKind::Material, "Moss", file) && std::filesystem::exists(file.CStr());
        brickFile = BuildSwatchFilePath(SwatchKind::Material, "Brick", file) && std::filesystem::exists(file.CStr());
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(afterNo, (std::vector<std::string>{"Brick", "Moss"})) << "\"No\" keeps them";
    EXPECT_EQ(afterYes, (std::vector<std::string>{"Brick"}));
    EXPECT_FALSE(mossFile);
    EXPECT_TRUE(brickFile);
}

}  // namespace
