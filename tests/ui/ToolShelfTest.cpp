/*
 * Drives a tool shelf in a test window and checks its own state and what it passes on to its
 * views. The fixture builds a shelf from a list of item ids and attaches a recording view; a test
 * then calls the shelf, clicks an item or posts the notification an item would send, and reads the
 * recorder. Shelf ids and the values a view receives are separate numberings, so the expected
 * numbers differ on the two sides. Some tests also change settings shared by the whole program and
 * put them back at the end.
 */
#include "ui/controls/DravToolShelf.h"

#include "toolkit/controls/ControlTestSupport.h"

#include "render/gl/GLSLProgram.h"
#include "materials/MaterialX.h"
#include "app/ProgramSettings.h"
#include "scene/SceneX.h"
#include "scene/NodeTransform.h"
#include "app/DefaultScene.h"
#include "scene/Camera.h"
#include "scene/CameraX.h"
#include "platform/win/WindowPresentation.h"
#include "toolkit/controls/qvBackgroundChooser.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tolbtest {
namespace {

// A scene view that records what the shelf tells it.
class RecordingView : public DravToolShelfView {
public:
    // Receives the view's own mode number, not the shelf's: the tests below expect shelf mode 3 to
    // arrive as 1 and shelf mode 0 as 2.
    void SetControllerMode(int32_t m) override { mode = m; }
    void SetControllerTool(int32_t t) override { tool = t; }
    // Only the first flag is kept, one entry per call, so a test can check how often the views
    // were told as well as what they were told.
    void UpdateFromToolShelf(bool contextChanged, bool, bool) override { contexts.push_back(contextChanged); }
    void SetShadingMode(int32_t m) override { shading = m; }
    void SetDrawingQuality(bool a, bool b) override { quality = {a, b}; }
    void SetAutoFit(bool on) override { autoFit = on; }
    void SetFinalQuality(bool on) override { finalQuality = on; }
    void FitView() override { ++fits; }
    void RedrawView() override { ++redraws; }
    // One call sets one of two fields; the other keeps its value, which lets a test see that only
    // one opacity was sent.
    void SetObjectOpacity(bool selected, double opacity) override { (selected ? selectedOpacity : unselectedOpacity) = opacity; }
    void SetBackground(const Background& b) override {
        background = b.rgba;
        composition = b.composition;
    }
    Camera* ViewCamera() override { return camera; }
    void SetColorScheme(int32_t s, bool grid) override {
        scheme = s;
        showGrid = grid;
    }

    // Borrowed, not owned: a test that sets it must keep the camera's scene alive and clear it
    // afterwards.
    Camera* camera = nullptr;
    std::array<float, 4> background{};
    bool composition = false;
    // The -1 here and below means "not told yet", a value outside the opacities and ids the tests
    // expect.
    double selectedOpacity = -1, unselectedOpacity = -1;
    int32_t scheme = -1;
    bool showGrid = false;
    int32_t mode = -1, tool = -1, shading = -1, fits = 0, redraws = 0;
    std::pair<bool, bool> quality{false, false};
    bool autoFit = false, finalQuality = false;
    std::vector<bool> contexts;
};

TEST(ToolShelfNames, SavedNamesBothWays) {
    // The two spellings of Tumble must give the same id, so the lookup may not depend on the case
    // of the first letter.
    const std::pair<const char*, int32_t> names[] = {
        {"Tumble", 4}, {"tumble", 4}, {"SplitSub", 64}, {"", 4}, {"PenAuto", 47}, {"Camera", 0}, {"ZoomOut", 10},
    };
    for (const auto& [name, id] : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ToolIdFromName(name), id);
    }
    EXPECT_STREQ(ToolNameFromId(61), "");
    EXPECT_STREQ(ToolNameFromId(20), "");
    EXPECT_STREQ(ToolNameFromId(52), "RoundCorner2");
}

class ToolShelf : public ControlsTest {
protected:
    // Adds the items in the order of the ids, attaches the fixture's view, and only then lays out
    // and handles the pending messages, so tests start from settled positions. The shelf gets the
    // address of the view, which is a member of the fixture and outlives a shelf held by the test
    // body.
    std::unique_ptr<DravToolShelf> MakeShelf(bool subTools, std::initializer_list<int32_t> ids) {
        // 77 is the shelf's control id, the one its notices to the parent window carry.
        auto shelf = std::make_unique<DravToolShelf>(qvRect(0, 0, 600, 70), top.get(), 77, subTools, 0, 0, false);
        for (int32_t id : ids) shelf->AddTool(id, false);
        shelf->AddSceneView(&view);
        shelf->Relayout();
        PumpAll();
        return shelf;
    }
    static int32_t LeftOf(qvControl* control) {
        qvRect r;
        control->GetFrame(r);
        return r.left;
    }
    RecordingView view;
};

TEST_F(ToolShelf, ModesEnableTheirTools) {
    auto shelf = MakeShelf(false, {0, 1, 3, 4, 5, 6, 8, 11});
    // Mode 3 leaves tool 4 as the only enabled one of the tools checked here; mode 1 enables them
    // all again.
    shelf->SetMode(3);
    for (int32_t id : {5, 6, 8, 11}) EXPECT_TRUE(shelf->FindItem(id)->IsDisabled()) << id;
    EXPECT_FALSE(shelf->FindItem(4)->IsDisabled());
    EXPECT_EQ(view.mode, 1);
    shelf->SetMode(1);
    for (int32_t id : {4, 5, 6, 8, 11}) EXPECT_FALSE(shelf->FindItem(id)->IsDisabled()) << id;
    EXPECT_EQ(shelf->GetMode(), 1);
    // The shelf was built without item 2, so the change of mode is refused.
    EXPECT_FALSE(shelf->SetMode(2));  // no item
}

TEST_F(ToolShelf, ToolsRememberTheirSubTools) {
    auto shelf = MakeShelf(true, {4, 13, 14});
    // A sub-tool of -1 leaves the choice to the shelf: 43 on the first visit to tool 14, later the
    // one last used with it.
    EXPECT_TRUE(shelf->SetTool(14, -1, true));
    EXPECT_EQ(shelf->GetSubTool(), 43);
    shelf->SetSubTool(45, true);
    // Going to tool 4 and back must bring 45 again, not the first choice 43.
    shelf->SetTool(4, -1, true);
    shelf->SetTool(14, -1, true);
    EXPECT_EQ(shelf->GetSubTool(), 45);
    EXPECT_EQ(shelf->CursorResource(), 712);
    // 43 and 47 are both point editing, yet the views hear of a new context.
    shelf->SetSubTool(43, true);
    // Forgets the calls made so far, so that exactly the switch from 43 to 47 is counted.
    view.contexts.clear();
    shelf->SetSubTool(47, true);
    ASSERT_EQ(view.contexts.size(), 1u);
    EXPECT_TRUE(view.contexts[0]);
    EXPECT_FALSE(shelf->SetTool(30, -1, true));  // no item of that id
}

TEST_F(ToolShelf, LayoutOfItemsGapsAndSubToolRow) {
    auto shelf = MakeShelf(true, {13, 14});
    shelf->SetTool(14, -1, true);
    // Pairs of id and left edge, in order of position: 47 stands between 43 and 44. The steps are
    // 31, 31, 24 and 24 from a start at 5.
    const int32_t expected[][2] = {{43, 5}, {47, 36}, {44, 67}, {45, 91}, {46, 115}};
    for (const auto& [id, x] : expected) {
        qvControl* item = shelf->FindSubToolItem(id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(LeftOf(item), x) << id;
        qvRect r;
        item->GetFrame(r);
        // The shelf is 70 high, so the row ends 5 above its lower edge.
        EXPECT_EQ(r.bottom, 65);
        EXPECT_FALSE(item->IsHidden());
    }
    // Sub-tools that do not belong to the current tool still exist as items but are hidden.
    EXPECT_TRUE(shelf->FindSubToolItem(40)->IsHidden());

    auto spaced = std::make_unique<DravToolShelf>(qvRect(0, 0, 600, 40), top.get(), 78, false, 0, 0, false);
    for (int32_t id : {0, 1, 4, 8, 9}) {
        spaced->AddTool(id, false);
        if (id == 1 || id == 8) spaced->AddGap(10);
    }
    spaced->Relayout();
    // An item takes 24 and a gap adds its 10: 5, then 29, then 29 + 24 + 10 = 63, then 87, then 87
    // + 24 + 10 = 121.
    const int32_t xs[][2] = {{0, 5}, {1, 29}, {4, 63}, {8, 87}, {9, 121}};
    for (const auto& [id, x] : xs) EXPECT_EQ(LeftOf(spaced->FindItem(id)), x) << id;
}

TEST_F(ToolShelf, ClickedItemsSendTheirCommands) {
    auto shelf = MakeShelf(false, {0, 1, 4, 9, 20, 21});
    qvControl* zoom = shelf->FindItem(9);
    Click(*zoom, 10, 10);
    EXPECT_EQ(shelf->GetTool(), 9);
    // Shelf tool 9 reaches the view as its tool 4.
    EXPECT_EQ(view.tool, 4);
    EXPECT_EQ(view.fits, 0);
    EXPECT_EQ(top->notices.back(), (NotifyRecorder::Notice{77, 0}));
    // A double click on Zoom fits every view.
    Press(*zoom, 10, 10);
    Release(*zoom, 10, 10);
    Press(*zoom, 10, 10);
    Release(*zoom, 10, 10);
    EXPECT_EQ(view.fits, 1);

    Click(*shelf->FindItem(20), 10, 10);  // the shading button goes up
    EXPECT_EQ(view.shading, 0);
    Click(*shelf->FindItem(21), 10, 10);  // drawing quality 2 -> 0
    EXPECT_EQ(view.quality, std::make_pair(false, false));
    Click(*shelf->FindItem(0), 10, 10);
    EXPECT_EQ(shelf->GetMode(), 0);
    EXPECT_EQ(view.mode, 2);
}

// The box is the saved "DraftGLShaders" setting: the views' shading and the switch the
// texture baking reads follow it.
TEST_F(ToolShelf, UseGlslBoxSwitchesTheViewsShading) {
    // Both states are global to the program, so copies are kept and put back for the tests that
    // follow.
    const GLSLState saved = GLSL();
    const ProgramSettings savedProgram = GetProgramSettings();
    // Forced on, so that the outcome does not depend on the graphics support of the machine.
    GLSL().glslSupported = true;
    GetProgramSettings().draftGLShaders = true;
    ApplyProgramSettings();
    auto shelf = MakeShelf(false, {38});
    auto* box = dynamic_cast<qvCheckbox*>(shelf->FindItem(38));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsChecked()) << "checked while GLSL shading is on";
    // Building the shelf may already have caused redraws, so only the increase after the click
    // counts.
    const int32_t redraws = view.redraws;
    Click(*box, 5, 8);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_FALSE(GLSLEnabled(false));
    EXPECT_FALSE(GetProgramSettings().draftGLShaders) << "the setting the settings file stores";
    EXPECT_FALSE(UsesGLShaders(false)) << "the switch texture baking reads";
    EXPECT_GT(view.redraws, redraws);
    Click(*box, 5, 8);
    EXPECT_TRUE(GLSLEnabled(false));
    EXPECT_TRUE(GetProgramSettings().draftGLShaders);
    EXPECT_TRUE(UsesGLShaders(false));
    GetProgramSettings() = savedProgram;
    GLSL() = saved;
    // Applied after both copies are back, so that whatever follows the settings is brought in line
    // with them again.
    ApplyProgramSettings();
}

// The option items of the drawing panel's shelf: the colours and opacities reach every view,
// the buttons are there with their texts and choose no tool.
TEST_F(ToolShelf, OptionItemsOfTheDrawingPanel) {
    auto shelf = MakeShelf(false, {13, 29, 36, 37});
    auto* colors = dynamic_cast<qvMenuSlider*>(shelf->FindItem(29));
    ASSERT_NE(colors, nullptr);
    int32_t grid = 0;
    // The menu holds two choices at once: the returned value is the colour scheme, and the grid
    // choice comes back through the pointer.
    EXPECT_EQ(colors->Menu()->GetSelectedValue(&grid), 1) << "Medium";
    EXPECT_EQ(grid, 100) << "Show Grid";
    EXPECT_EQ(colors->Menu()->LabelText(), "Grid Color");
    EXPECT_DOUBLE_EQ(colors->GetSliderValue(true), 100.0);

    struct Case {
        int32_t part;
        double top, bottom;
        int32_t menuValue;
        double selected, unselected;
        int32_t scheme;
        bool showGrid;
    };
    // The cases build on each other, as the view keeps what earlier ones sent. The first reports
    // only the top slider, so 40 arrives as 0.4 and the other opacity stays at -1. The second
    // sends 25 as 0.25. Menu value 3 then selects scheme 3 with the grid shown, and 101 hides the
    // grid while the scheme stays 3.
    const Case cases[] = {
        {qvMenuSlider::kTopSliderId, 40, 100, 0, 0.4, -1, -1, false},
        {qvMenuSlider::kBottomSliderId, 40, 25, 0, 0.4, 0.25, -1, false},
        {qvMenuSlider::kMenuId, 40, 25, 3, 0.4, 0.25, 3, true},
        {qvMenuSlider::kMenuId, 40, 25, 101, 0.4, 0.25, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        // Both sliders are set in every case, but the view may hear only of the part named in the
        // notification below.
        colors->SetSliderValue(c.top, true);
        colors->SetSliderValue(c.bottom, false);
        // A menuValue of 0 leaves the menu's choice as it is.
        if (c.menuValue != 0) colors->Menu()->SelectValue(c.menuValue);
        // Posts what the combined control would send: its item id, with the part that changed as
        // the value.
        shelf->PostNotify(29, c.part, qvEvent::kOther);
        EXPECT_DOUBLE_EQ(view.selectedOpacity, c.selected);
        EXPECT_DOUBLE_EQ(view.unselectedOpacity, c.unselected);
        EXPECT_EQ(view.scheme, c.scheme);
        EXPECT_EQ(view.showGrid, c.showGrid);
    }

    for (const auto& [id, label] : {std::pair{36, "Transfer Background"}, std::pair{37, "Find Loop"}}) {
        auto* button = dynamic_cast<qvButton*>(shelf->FindItem(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_STREQ(button->GetTitle(), label);
        Click(*button, 5, 8);
        EXPECT_EQ(shelf->GetTool(), 4) << "a button chooses no tool";
    }
    // The background chooser (item 26 carries control id 25) colours every view.
    auto backgroundShelf = MakeShelf(false, {26});
    auto* chooser = dynamic_cast<qvBackgroundChooser*>(backgroundShelf->FindItem(25));
    ASSERT_NE(chooser, nullptr);
    chooser->SetColor(0.25, 0.5, 0.75);
    chooser->SetOpacity(0.5);
    // Both values send the colour, with the opacity as its fourth component; only 2 also turns the
    // composition on.
    for (int32_t value : {0, 2}) {
        backgroundShelf->PostNotify(25, value, qvEvent::kOther);
        const float expected[4] = {0.25f, 0.5f, 0.75f, 0.5f};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(view.background[size_t(i)], expected[i], 1e-4) << i;
        EXPECT_EQ(view.composition, value == 2);
    }
    // This shelf lies on the same rectangle as the first one, so it is removed before the picture
    // is taken.
    backgroundShelf.reset();

    const std::filesystem::path png = std::filesystem::temp_directory_path() / "tolbrane-test-output" / "tool_shelf_options.png";
    std::filesystem::create_directories(png.parent_path());
    shelf->Redraw();
    // Lets the requested redraw happen before the window is captured.
    PumpAll();
    EXPECT_TRUE(SaveWindowScreenshot(top->GetNativeHandle(), png.string()));
}

// The camera-view menus put every view's camera at the chosen preset.
TEST_F(ToolShelf, ViewMenusPlaceEveryViewsCamera) {
    std::unique_ptr<SceneX> scene = NewDefaultScene("views", false);
    view.camera = scene->GetCamera(0);
    ASSERT_NE(view.camera, nullptr);
    auto shelf = MakeShelf(false, {27, 28});
    auto* menu = dynamic_cast<qvMenu*>(shelf->FindItem(27));
    ASSERT_NE(menu, nullptr);
    // Reads the position afresh from the camera's local transform at each call, so it shows the
    // effect of the latest choice.
    const auto eye = [&] { return NodeTransform(view.camera->GetLocalTransform()).GetTranslate(); };
    std::vector<Point3> eyes;
    for (int32_t value : {10512, 10513, 10518}) {
        const int32_t redraws = view.redraws;
        shelf->PostNotify(27, value, qvEvent::kOther);
        eyes.push_back(eye());
        // Each choice must redraw the view exactly once.
        EXPECT_EQ(view.redraws, redraws + 1) << value;
    }
    EXPECT_FALSE(eyes[0].x == eyes[1].x && eyes[0].y == eyes[1].y && eyes[0].z == eyes[1].z)
        << "two presets, two places";
    const Point3 before = eye();
    shelf->PostNotify(28, -1, qvEvent::kOther);  // no choice
    EXPECT_EQ(eye().x, before.x);
    // The scene owns the camera and ends with this body, while the view lives on in the fixture.
    view.camera = nullptr;
}

// The answers depend on the tool and sub-tool passed in, not on the shelf's items, so an empty
// shelf will do. In each case exactly one of the three questions is true, and the sub-tool can
// decide which: tool 13 edits objects with 40, paths with 41 and points with 42.
TEST_F(ToolShelf, ContextQuestions) {
    auto shelf = MakeShelf(false, {});
    struct Case {
        int32_t tool, subTool;
        bool point, path, object;
    };
    const Case cases[] = {
        {4, 40, false, false, true},  {13, 40, false, false, true}, {13, 41, false, true, false},
        {13, 42, true, false, false}, {14, 43, true, false, false}, {17, 53, false, true, false},
        {18, 62, false, false, true}, {18, 63, false, true, false}, {19, 64, false, false, true},
    };
    for (const Case& c : cases) {
        // Labels a failure with both ids in one number: tool 13 with sub-tool 41 shows as 1341.
        SCOPED_TRACE(c.tool * 100 + c.subTool);
        EXPECT_EQ(shelf->IsPointEditing(c.tool, c.subTool), c.point);
        EXPECT_EQ(shelf->IsPathEditing(c.tool, c.subTool), c.path);
        EXPECT_EQ(shelf->IsObjectEditing(c.tool, c.subTool), c.object);
    }
}

}  // namespace
}  // namespace tolbtest
