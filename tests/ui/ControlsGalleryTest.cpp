// The application's own controls on the running application: swatch cells with thumbnails
// rendered by the swatch records, the object list of the working scene, the tool shelf, a
// material channel pane and the gradient ramp, drawn together into one screenshot.

#include "ui/controls/DravGradient.h"
#include "ui/controls/DravLayerList.h"
#include "ui/controls/DravMaterialChannel.h"
#include "ui/controls/DravShaderBlock.h"
#include "ui/controls/DravSwatchControl.h"
#include "ui/controls/DravTabBase.h"
#include "ui/controls/DravToolShelf.h"

#include "toolkit/controls/ControlTestSupport.h"

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/DravPresetStyle.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "materials/Gradient.h"
#include "materials/MaterialChannel.h"
#include "materials/MaterialX.h"
#include "materials/ShaderBlock.h"
#include "materials/ShaderColor.h"
#include "materials/ShaderNoisePerlin.h"
#include "objects/ObjectP.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/qvPicture.h"

#include "platform/HostInData.h"
#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include "support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace tolbtest {
namespace {

// The controls over a running application with a new working scene.
class AppControls : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // Filled before the app starts; scopedInData has pointed at this struct since the fixture
        // was constructed.
        inData.utils = HeapHostMemory::Callbacks();
        // Both folders are redirected into the temporary directory before the app is made, so that
        // a lookup through these variables during start-up already lands there. The last argument,
        // 1, replaces a value that the environment may already have.
        setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", dir.File("Documents").c_str(), 1);
        app = std::make_unique<TolbraneApp>();
        app->Initialise(true);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can
        // use Scene() without checking it. TearDown still runs.
        ASSERT_EQ(app->GetSceneManager()->OpenProject(nullptr, false, true, false, true, true, false), 0);
    }
    void TearDown() override {
        // The app goes while the variables still name the temporary directory, and before the base
        // fixture is torn down.
        app.reset();
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DOCUMENTS_DIR");
        ControlsTest::TearDown();
    }
    SceneX& Scene() { return *app->GetSceneManager()->GetScene(); }
    // Makes a material in the working scene and a swatch record over it. The caller owns the
    // record and the scene owns the material, so the record must not be used after the scene is
    // gone.
    std::unique_ptr<DravMaterialStyle> MaterialRecord(const char* name, FloatColor colour) {
        auto* material = new MaterialX(Scene(), name);  // owned by the scene
        material->SetBaseColor(colour);
        return std::make_unique<DravMaterialStyle>(&Scene(), *material, 1);
    }

    TempDir dir;
    HostInData inData;
    // Declared after inData, because it takes its address; members are destroyed in reverse order,
    // so this scope ends before the data it points to.
    ScopedHostInData scopedInData{&inData};
    std::unique_ptr<TolbraneApp> app;
};

TEST_F(AppControls, SwatchCellsShowRecordsAndTakeDragsOfTheirKind) {
    // The records are declared before the cells that are given raw pointers to them, so they are
    // destroyed after those cells.
    auto gold = MaterialRecord("Gold", FloatColor{0.9f, 0.7f, 0.2f, 1.0f});
    auto red = MaterialRecord("Red", FloatColor{0.8f, 0.1f, 0.1f, 1.0f});
    DravSwatchControl filled(qvRect(10, 10, 70, 70), top.get(), 1, 1, true, false, true, false);
    DravSwatchControl empty(qvRect(80, 10, 140, 70), top.get(), 2, 1, true, false, true, false);
    // The fourth argument is the cell's kind: 5 here, 1 for the other cells. That difference is
    // what makes it refuse the material.
    DravSwatchControl lights(qvRect(150, 10, 210, 70), top.get(), 3, 5, true, false, true, false);
    filled.SetStyle(gold.get(), true);
    EXPECT_STREQ(filled.GetToolTip(), "Gold");
    EXPECT_TRUE(filled.CanDrag());
    EXPECT_FALSE(empty.CanDrag());
    PumpAll();
    // A 60 × 60 cell asks its record for a 50 × 50 thumbnail.
    ASSERT_NE(gold->GetThumbnail(-1, -1), nullptr);
    EXPECT_EQ(gold->GetThumbnail(-1, -1)->GetWidth(), 50);

    // Dragged over the empty cell, the material highlights it; a light cell refuses it.
    DravSwatchControl source(qvRect(220, 10, 280, 70), top.get(), 4, 1, true, false, true, false);
    source.SetStyle(red.get(), true);
    PumpAll();
    // The drag begins with a press and a small move inside the source cell. The later moves go
    // through screen points, because the pointer then leaves that cell and local coordinates of
    // another cell must be converted.
    Press(source, 30, 30);
    MoveTo(source, 32, 32);
    const POINT overEmpty = ScreenPoint(empty, 30, 30);
    SimulateMouse(MouseAction::Move, overEmpty.x, overEmpty.y);
    PumpAll();
    EXPECT_TRUE(empty.IsDragHighlighted());
    const POINT overLights = ScreenPoint(lights, 30, 30);
    SimulateMouse(MouseAction::Move, overLights.x, overLights.y);
    PumpAll();
    // Moving on must also clear the highlight of the cell just left, not merely withhold one from
    // the light cell.
    EXPECT_FALSE(empty.IsDragHighlighted());
    EXPECT_FALSE(lights.IsDragHighlighted());
    // Over the filled cell of another record it previews the replacement.
    const POINT overFilled = ScreenPoint(filled, 30, 30);
    SimulateMouse(MouseAction::Move, overFilled.x, overFilled.y);
    PumpAll();
    EXPECT_TRUE(filled.ShowsReplacePreview());
    SimulateMouse(MouseAction::LeftUp, overFilled.x, overFilled.y);
    PumpAll();
    EXPECT_FALSE(filled.ShowsReplacePreview());
}

TEST_F(AppControls, PageBaseOwnsItsCaptionsAndFills) {
    auto page = std::make_unique<DravTabBase>(qvRect(0, 0, 200, 200), top.get());
    page->Create();
    const qvColor grey(0x8000, 0x8000, 0x8000, qvColor::kModelRGB);
    // The test keeps no pointer to the pieces, so destroying them is left to the page.
    for (int i = 0; i < 3; ++i) page->AddCaption(qvRect(5, 5 + 20 * i, 100, 20 + 20 * i), page.get(), "Size", 0, 1,
                                                 nullptr, false, 0, 0);
    for (int i = 0; i < 2; ++i) page->AddFills(qvRect(110, 5 + 20 * i, 190, 20 + 20 * i), page.get(), grey);
    EXPECT_EQ(page->CaptionCount(), 3);
    EXPECT_EQ(page->FillCount(), 2);
    // Counted while the page and its pieces are alive, so the fixture's other windows cancel out
    // in the comparison: 3 captions, 2 fills and the page make 6.
    const int before = LiveWindowCount();
    page.reset();
    EXPECT_EQ(LiveWindowCount(), before - 6);  // the five pieces and the page
}

// Builds a ramp of five evenly spaced colours that stays opaque up to 0.7 and then fades to about
// a quarter, 16000 of 65535. The middle stop is left selected.
Gradient Rainbow() {
    Gradient g;
    const uint16_t stops[][3] = {{65535, 0, 0}, {65535, 50000, 0}, {0, 52000, 0}, {0, 20000, 65535}, {40000, 0, 50000}};
    // Dividing by 4.0 keeps the fraction: the stops fall at 0, 0.25, 0.5, 0.75 and 1. An integer
    // division would put the first four at 0.
    for (int i = 0; i < 5; ++i) g.AddColorStop(ColorStop(i / 4.0, stops[i][0], stops[i][1], stops[i][2]));
    g.AddOpacityStop(ColorStop(0.0, 65535, 65535, 65535));
    g.AddOpacityStop(ColorStop(0.7, 65535, 65535, 65535));
    g.AddOpacityStop(ColorStop(1.0, 16000, 16000, 16000));
    g.SelectColorStop(2, false);
    return g;
}

// Every control of this folder on one window, written as a screenshot to look at.
TEST_F(AppControls, GalleryOfTheApplicationControls) {
    // A window of its own rather than the fixture's, as the parent of everything below. It is
    // declared first, so the controls are destroyed before it.
    NotifyRecorder window(qvRect(0, 0, 960, 600), nullptr, "Application controls", true, true);
    window.Create();
    SceneX& scene = Scene();
    DravObjectManager& objects = *app->GetObjectManager();
    DravTrackManager& tracks = *app->GetTrackManager();
    for (const char* name : {"Wall", "Crate", "Post"}) {
        tracks.NewTrack(name, {CreateCubePrimitive(scene, (std::string(name) + " Box").c_str(), 20, 20, 20)},
                        DravTrackManager::kObjectTrack, true, false, true, false, -1, true);
    }
    // The ball joins a track that already exists instead of getting a new one.
    tracks.PutObjectsOnTrack(1, {CreateSpherePrimitive(scene, "Ball", 10)}, nullptr, false, false);
    // Starts from an empty selection, so that choosing the ball by name further down leaves it as
    // the only object selected.
    scene.ClearSelection(false);

    // Holds the captions until the end of the test; a caption dropped at the end of the lambda
    // would be missing from the screenshot.
    std::vector<std::unique_ptr<qvWindow>> keep;
    auto caption = [&](int x, int y, const char* text) {
        keep.push_back(std::make_unique<qvCaption>(qvRect(x, y, x + 300, y + 16), &window, text, 1));
    };

    // The object list of the working scene, through the application's managers.
    caption(10, 4, "Object list");
    auto list = std::make_unique<DravLayerList>(qvRect(10, 22, 330, 300), &window, 15, DravLayerList::kObjectList, true);
    list->AddTrackRows();
    list->RefreshRows();
    list->LayOutRows();
    objects.SelectObjectByName("Ball", false);
    // The selection changed after the rows were first refreshed, so they are refreshed again
    // before the redraw.
    list->RefreshRows();
    list->Redraw();

    // The 3D panel's shelf with the drawing tools and the pen's sub-tool row.
    caption(340, 4, "Tool shelf");
    auto shelf = std::make_unique<DravToolShelf>(qvRect(340, 22, 950, 92), &window, 16, true, 1, 1, false);
    // Each loop adds one group of tools, with a gap between groups. The ids are not continuous: 10
    // and 12 are left out.
    for (int id : {0, 1, 2, 3}) shelf->AddTool(id, false);
    shelf->AddGap(10);
    for (int id : {4, 5, 6, 7, 8, 9, 11}) shelf->AddTool(id, false);
    shelf->AddGap(10);
    for (int id : {13, 14, 15, 16, 17, 18, 19}) shelf->AddTool(id, false);
    shelf->AddGap(10);
    for (int id : {20, 21}) shelf->AddTool(id, false);
    shelf->SetMode(1);
    shelf->SetTool(14, 47, false);

    // Swatch cells with the material records' rendered thumbnails.
    caption(340, 100, "Material swatches");
    // Declared before the swatches, whose cells point at these records, so that the cells are
    // destroyed first.
    std::vector<std::unique_ptr<DravMaterialStyle>> records;
    const std::pair<const char*, FloatColor> materials[] = {
        {"Gold", {0.9f, 0.7f, 0.2f, 1.0f}}, {"Ruby", {0.8f, 0.05f, 0.1f, 1.0f}},
        {"Sky", {0.2f, 0.5f, 0.95f, 1.0f}}, {"Moss", {0.3f, 0.6f, 0.2f, 1.0f}}};
    std::vector<std::unique_ptr<DravSwatchControl>> swatches;
    for (size_t i = 0; i < std::size(materials); ++i) {
        records.push_back(MaterialRecord(materials[i].first, materials[i].second));
        // Cells 60 wide at a step of 64 leave 4 pixels between them: 340, 404, 468 and 532. The
        // next place, 596, is taken by the cell without a record below.
        const int x = 340 + int(i) * 64;
        swatches.push_back(
            std::make_unique<DravSwatchControl>(qvRect(x, 118, x + 60, 178), &window, 30 + int(i), 1, true, false, true, false));
        swatches.back()->SetStyle(records.back().get(), true);
    }
    records[1]->Select();
    swatches.push_back(std::make_unique<DravSwatchControl>(qvRect(596, 118, 656, 178), &window, 40, 1, true, false, true,
                                                           false));

    // A colour channel pane, open, with a colour and a noise entry over the base colour.
    caption(340, 186, "Material channel");
    MaterialChannelColor channel;
    auto pane = std::make_unique<DravMaterialChannelColor>(qvRect(340, 204, 683, 249), &window, 100, 45, false);
    pane->SetTitle("Color");
    pane->SetChannelOn(true);
    pane->SetBaseColorOn(true);
    pane->SetBaseColor(0.95, 0.85, 0.6);
    ShaderBlock colourBlock;
    colourBlock.SetRgbShader(std::make_unique<ShaderColor>(FloatColor{0.2f, 0.4f, 0.9f, 1.0f}));
    colourBlock.blendingStyle = 3;
    ShaderBlock noiseBlock;
    noiseBlock.SetRgbShader(std::make_unique<ShaderNoisePerlin>());
    noiseBlock.blendingAmount = 0.6;
    channel.AddBlock(&noiseBlock);
    channel.AddBlock(&colourBlock);
    // Set once both blocks are in the channel, so the pane receives the complete stack.
    pane->SetChannel(&channel);
    // The height is taken from the bottom of the stacked entries, so it has to follow SetChannel;
    // 2 pixels are left below them.
    pane->SetOpenHeight(pane->StackBottom() + 2);
    pane->ShowTwirl(true);
    pane->LayOutEntries();
    pane->RenderThumbnail(&channel);
    pane->Show();

    // The gradient editor's ramp.
    caption(10, 420, "Gradient ramp");
    // The ramp is given this object's address, so the gradient is declared first and outlives it.
    Gradient gradient = Rainbow();
    auto ramp = std::make_unique<DravGradient>(qvRect(10, 438, 536, 535), &window, 20, &gradient);
    ramp->GradientChanged();

    // Lets pending messages, paints among them, run before the pixels are read.
    PumpAll();
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(CaptureWindowPixels(window.GetNativeHandle(), pixels, width, height));
    ASSERT_EQ(width, 960);
    // The gold swatch's thumbnail is drawn inside its frame: warm, not the cell's grey.
    const uint32_t goldPixel = pixels[size_t(148 * width + 370)];
    // Compares red, bits 16 to 23, with blue, the lowest byte. A grey has equal channels and fails
    // the margin of 20. The casts to int keep the comparison signed.
    EXPECT_GT(int((goldPixel >> 16) & 0xFF), int(goldPixel & 0xFF) + 20);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "application_controls_gallery.png").string();
    ASSERT_TRUE(SaveWindowScreenshot(window.GetNativeHandle(), path));
    std::printf("gallery screenshot: %s\n", path.c_str());
}

}  // namespace
}  // namespace tolbtest
