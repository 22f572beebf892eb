// The Set-Up Window as a person meets it: tolbrane-setup on an X display of the test's own,
// looked at through the X server's pixels and worked with the X server's mouse and keys.
#include "RealScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#ifndef TOLB_SCREEN_SHOTS
#define TOLB_SCREEN_SHOTS "screenshots"
#endif

namespace {

using tolbtest::Blue;
using tolbtest::Green;
using tolbtest::Red;
using tolbtest::ScreenImage;
using tolbtest::ScreenRect;
using tolbtest::SetupOnScreen;
using tolbtest::XClient;
using namespace std::chrono_literals;

/// Starts the window on a project of the text; fails the test when it does not come up.
void StartSetup(SetupOnScreen& screen, const std::string& text = "Tol") {
    SetupOnScreen::Options options;
    options.text = text;
    options.shotFolder = TOLB_SCREEN_SHOTS;
    std::string error;
    ASSERT_TRUE(screen.Start(options, error)) << error;
}

// The X window starts black; a window painted by the program has no black band across its
// top (the menu bar and the tabs).
bool MenuBarPainted(const ScreenImage& image) {
    const ScreenRect bar{0, 0, image.width, std::min(60, image.height)};
    return image.Count(bar, [](uint32_t p) { return p == 0; }) < bar.width * bar.height / 10;
}

TEST(RealScreen, TheWindowOpensPainted) {
    SetupOnScreen screen;
    ASSERT_NO_FATAL_FAILURE(StartSetup(screen));
    const auto [painted, first] = screen.WaitForImage(MenuBarPainted);
    screen.Save(first, "opened_first");
    ASSERT_TRUE(painted) << "the window's menu bar never showed (" << first.width << " x " << first.height << ")\n"
                         << screen.Program().Log();
    const std::optional<ScreenImage> opened = screen.GrabSettled();
    ASSERT_TRUE(opened.has_value()) << "the window kept changing";
    screen.Save(*opened, "opened");
    EXPECT_TRUE(MenuBarPainted(*opened));
}

// Without a display the program says so and ends at once, instead of running a window no
// one can see.
TEST(RealScreen, WithoutADisplayTheProgramEndsAtOnceWithAClearMessage) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolbnodisplay-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    tolbtest::ChildProcess program;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.Start({TOLB_SETUP_TOOL, pattern + "/project.qvp"},
                              {"DISPLAY=", "WAYLAND_DISPLAY=", "HOME=" + pattern}, pattern + "/log.txt", error))
        << error;
    const std::optional<int> code = program.WaitForExit(20s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string log = program.Log();
    std::filesystem::remove_all(pattern);
    ASSERT_TRUE(code.has_value()) << "still running without a display";
    EXPECT_NE(*code, 0);
    // The work it does is measured, and the time taken only loosely: the machine may be busy.
    EXPECT_LT(program.CpuSeconds(), 5.0);
    EXPECT_LT(seconds, 20.0);
    EXPECT_NE(log.find("no display"), std::string::npos) << log;
    EXPECT_EQ(log.find("XDG_RUNTIME_DIR"), std::string::npos) << "no complaint of a display probe: " << log;
}

// A terminal's Ctrl+C and a session's SIGTERM end the program while its window is open.
TEST(RealScreen, SigtermAndSigintEndTheProgram) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        SetupOnScreen screen;
        ASSERT_NO_FATAL_FAILURE(StartSetup(screen));
        screen.Program().Signal(signal);
        const std::optional<int> code = screen.Program().WaitForExit(5s);
        EXPECT_TRUE(code.has_value()) << "still running 5 s after the signal";
    }
}

// ---- A person's session --------------------------------------------------------------------
//
// One window, opened on a project of 3D text, worked through in the order a person would:
// the steps share it (each start costs seconds) and run as one test, so that the test
// program's shards never split them. Places
// are in the window's pixels as a fresh window lays itself out on the test's 1600 x 1000
// screen.

// The four views of the 3D Preview: top left, top right, bottom left, bottom right.
constexpr ScreenRect kViews[4] = {
    {8, 127, 700, 102}, {717, 127, 700, 102}, {8, 266, 700, 102}, {717, 266, 700, 102}};
constexpr int kFrontView = 2;
// The docked panels' page, from under the tabs to above the timeline.
constexpr ScreenRect kPage{8, 60, 1409, 335};
// The bar menus' titles.
constexpr int kFileMenuX = 153, kPanelsMenuX = 311, kHelpMenuX = 446;

// Shaded letters take a tint from the lights; the views' backgrounds and the toolkit's own
// chrome are neutral greys.
bool Tinted(uint32_t p) {
    const int hi = std::max({Red(p), Green(p), Blue(p)});
    const int lo = std::min({Red(p), Green(p), Blue(p)});
    return hi - lo >= 12;
}

int TintedIn(const ScreenImage& image, const ScreenRect& part) { return image.Count(part, Tinted); }

bool ViewsShowLetters(const ScreenImage& image) {
    return std::all_of(std::begin(kViews), std::end(kViews),
                       [&](const ScreenRect& view) { return TintedIn(image, view) >= 40; });
}

std::string TintedPerView(const ScreenImage& image) {
    std::string out;
    for (const ScreenRect& view : kViews) out += std::to_string(TintedIn(image, view)) + " ";
    return out + "tinted pixels per view";
}

// Pixels of the page that still hold what the tab before showed there: the same value at
// the same place, counted only where the tab before showed something of its own (a tinted
// pixel), since the greys of every panel's background and controls match by design.
int StalePixels(const ScreenImage& before, const ScreenImage& after) {
    if (before.width != after.width || before.height != after.height) return -1;
    int stale = 0;
    for (int y = kPage.y; y < kPage.y + kPage.height && y < after.height; ++y)
        for (int x = kPage.x; x < kPage.x + kPage.width && x < after.width; ++x)
            stale += Tinted(before.At(x, y)) && before.At(x, y) == after.At(x, y) ? 1 : 0;
    return stale;
}

int ChangedPixels(const ScreenImage& before, const ScreenImage& after, const ScreenRect& part) {
    if (before.width != after.width || before.height != after.height) return -1;
    int changed = 0;
    for (int y = part.y; y < part.y + part.height && y < after.height; ++y)
        for (int x = part.x; x < part.x + part.width && x < after.width; ++x)
            changed += before.At(x, y) != after.At(x, y) ? 1 : 0;
    return changed;
}

class RealScreenSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        screen = std::make_unique<SetupOnScreen>();
        SetupOnScreen::Options options;
        options.text = "Tol";
        options.shotFolder = TOLB_SCREEN_SHOTS;
        if (!screen->Start(options, startError)) return;
        const std::optional<ScreenRect> rect = screen->X().RectOf(screen->Window());
        if (!rect || rect->width != 1425 || rect->height != 800)
            startError = "the window did not open at the size these rows know (1425 x 800)";
    }
    static void TearDownTestSuite() { screen.reset(); }
    void SetUp() override { ASSERT_TRUE(startError.empty()) << startError; }

    /// The window once it stopped changing; fails the test when it never does.
    static ScreenImage Settled() {
        std::optional<ScreenImage> image = screen->GrabSettled(300ms, 60s);
        EXPECT_TRUE(image.has_value()) << "the window kept changing";
        return image ? *image : screen->Grab();
    }
    /// Brings a docked panel to the front through the Panels menu (its entry's index).
    static void ShowPanel(int entry) {
        ASSERT_TRUE(screen->ChooseMenuEntry(kPanelsMenuX, entry))
            << "the Panels menu did not open or ignored the choice";
    }
    /// The pointer rests where it starts no tool tip and no drag.
    static void PointerAside() { screen->X().MoveTo(screen->Window(), 700, 700); }

public:
    // The steps, in the order a person takes them.
    void TheViewsShowTheLettersOnOpening();
    void NoTabShowsPixelsOfTheTabBeforeAndThe3DPreviewComesBack();
    void ADragInAViewShowsTheMovedLetters();
    void PanelsAnimationControlsShowsThePanel();
    void NewSceneAsksAndNoKeepsTheScene();
    void DialogsOpenCentredOverTheWindow();

protected:
    static std::unique_ptr<SetupOnScreen> screen;
    static std::string startError;
};

std::unique_ptr<SetupOnScreen> RealScreenSession::screen;
std::string RealScreenSession::startError;

void RealScreenSession::TheViewsShowTheLettersOnOpening() {
    const auto [shown, image] = screen->WaitForImage(ViewsShowLetters, 120s);
    screen->Save(image, "views_on_opening");
    EXPECT_TRUE(shown) << TintedPerView(image);
}

// The tabs in turn, as the Panels menu lists them, from the 3D Preview the window opens
// on; each tab shown must have painted over every pixel of the one before, and the 3D
// Preview, shown last, draws its letters again.
void RealScreenSession::NoTabShowsPixelsOfTheTabBeforeAndThe3DPreviewComesBack() {
    struct Tab {
        int entry;
        const char* name;
    };
    const Tab kTabs[] = {{0, "output"},         {2, "object_list"},        {3, "object_controls"},
                         {4, "object_drawing"}, {5, "object_styles"},      {6, "material_editor"},
                         {7, "material_docks"}, {8, "material_splits"},    {9, "material_swatches"},
                         {10, "light_editor"},  {11, "light_swatches"},    {12, "lighting_styles"},
                         {13, "forces"},        {14, "animation_controls"}};
    ASSERT_TRUE(screen->WaitForImage(ViewsShowLetters, 60s).first) << "the views never drew";
    ScreenImage before = Settled();
    for (const Tab& tab : kTabs) {
        SCOPED_TRACE(tab.name);
        ASSERT_NO_FATAL_FAILURE(ShowPanel(tab.entry));
        PointerAside();
        const auto pageChanged = [&](const ScreenImage& image) {
            return ChangedPixels(before, image, kPage) > 0;
        };
        EXPECT_TRUE(screen->WaitForImage(pageChanged, 60s).first) << "the page did not change";
        const ScreenImage after = Settled();
        screen->Save(after, std::string("tab_") + tab.name);
        const int distinct = TintedIn(before, kPage);
        const int stale = StalePixels(before, after);
        EXPECT_LE(stale, std::max(40, distinct / 50))
            << stale << " of the " << distinct << " tinted pixels of the tab before stayed";
        before = after;
    }
    ASSERT_NO_FATAL_FAILURE(ShowPanel(1));
    PointerAside();
    const auto [shown, image] = screen->WaitForImage(ViewsShowLetters, 30s);
    screen->Save(image, "tab_3d_preview_again");
    EXPECT_TRUE(shown) << TintedPerView(image);
}

// A camera drag in the front view: the view draws what the camera now sees while the drag
// goes on and after it, with nothing else done.
void RealScreenSession::ADragInAViewShowsTheMovedLetters() {
    ASSERT_TRUE(screen->WaitForImage(ViewsShowLetters, 30s).first) << "the views show no letters";
    const ScreenRect& view = kViews[kFrontView];
    const int x = view.x + view.width * 2 / 3, y = view.y + view.height / 2;
    screen->PointAt(screen->Window(), x, y);
    const ScreenImage before = Settled();
    screen->X().Drag(screen->Window(), x, y, x + 70, y + 15);
    // Inside the views' borders, which show the view in use.
    const auto inside = [](const ScreenRect& r) {
        return ScreenRect{r.x + 4, r.y + 4, r.width - 8, r.height - 8};
    };
    const auto [moved, after] = screen->WaitForImage(
        [&](const ScreenImage& image) {
            return ChangedPixels(before, image, inside(view)) >= 500 && TintedIn(image, view) >= 40;
        },
        30s);
    screen->Save(after, "view_after_drag");
    EXPECT_TRUE(moved) << ChangedPixels(before, after, inside(view)) << " pixels of the view changed, "
                       << TintedIn(after, view) << " tinted";
    // The other views keep their pictures: only the front camera moved.
    for (int i = 0; i < 4; ++i) {
        if (i != kFrontView) EXPECT_EQ(ChangedPixels(before, after, inside(kViews[i])), 0) << "view " << i;
    }
    PointerAside();
}

void RealScreenSession::PanelsAnimationControlsShowsThePanel() {
    const ScreenImage before = Settled();
    ASSERT_NO_FATAL_FAILURE(ShowPanel(14));
    PointerAside();
    screen->WaitForImage([&](const ScreenImage& image) { return ChangedPixels(before, image, kPage) > 0; },
                         60s);
    const ScreenImage after = Settled();
    screen->Save(after, "animation_controls");
    // The panel's page replaced the views: most of the page changed and no letter is left.
    const int page = kPage.width * kPage.height;
    EXPECT_GT(ChangedPixels(before, after, kPage), page / 4);
    EXPECT_FALSE(ViewsShowLetters(after)) << TintedPerView(after);
    ASSERT_NO_FATAL_FAILURE(ShowPanel(1));
    PointerAside();
    EXPECT_TRUE(screen->WaitForImage(ViewsShowLetters, 30s).first);
}

// File > New Scene asks before it clears the scene; Escape (No) keeps it.
void RealScreenSession::NewSceneAsksAndNoKeepsTheScene() {
    ASSERT_TRUE(screen->WaitForImage(ViewsShowLetters, 30s).first);
    ASSERT_TRUE(screen->ChooseMenuEntry(kFileMenuX, 0)) << "the File menu did not open";
    const std::optional<XClient::WindowInfo> question = screen->WaitForOtherWindow();
    ASSERT_TRUE(question.has_value()) << "no question showed";
    screen->Save(screen->Grab(), "new_scene_question_behind");
    screen->Save(screen->X().Grab(question->id), "new_scene_question");
    screen->X().Key("Escape");
    EXPECT_TRUE(screen->WaitForWindowGone(question->id)) << "the question stayed";
    const auto [kept, image] = screen->WaitForImage(ViewsShowLetters, 30s);
    screen->Save(image, "new_scene_declined");
    EXPECT_TRUE(kept) << TintedPerView(image);
}

// Dialogs open with their centre on the window's centre, not at a corner of the screen.
void RealScreenSession::DialogsOpenCentredOverTheWindow() {
    struct Row {
        const char* name;
        int barX, entry, separatorsBefore;
        // Closes the dialog as a person would.
        void (*close)(SetupOnScreen&, const XClient::WindowInfo&);
    };
    const Row kRows[] = {
        {"new_scene_question", kFileMenuX, 0, 0,
         [](SetupOnScreen& s, const XClient::WindowInfo&) { s.X().Key("Escape"); }},
        {"about_box", kHelpMenuX, 1, 0,
         [](SetupOnScreen& s, const XClient::WindowInfo& w) {
             s.PointAt(w.id, w.rect.width / 2, w.rect.height - 38);  // its OK button
             s.X().Click(w.id, w.rect.width / 2, w.rect.height - 38);
         }},
    };
    const std::optional<ScreenRect> window = screen->X().RectOf(screen->Window());
    ASSERT_TRUE(window.has_value());
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(screen->ChooseMenuEntry(row.barX, row.entry, row.separatorsBefore))
            << "the menu did not open";
        const std::optional<XClient::WindowInfo> dialog = screen->WaitForOtherWindow();
        ASSERT_TRUE(dialog.has_value()) << "no dialog showed";
        // Where it stays once the program has shown and painted it.
        const std::optional<ScreenImage> picture = screen->GrabSettled(dialog->id, 300ms, 30s);
        ASSERT_TRUE(picture.has_value()) << "the dialog kept changing";
        screen->Save(*picture, std::string("dialog_") + row.name);
        const std::optional<ScreenRect> rect = screen->X().RectOf(dialog->id);
        ASSERT_TRUE(rect.has_value()) << "the dialog went away";
        const int dx = (rect->x + rect->width / 2) - (window->x + window->width / 2);
        const int dy = (rect->y + rect->height / 2) - (window->y + window->height / 2);
        EXPECT_LE(std::abs(dx), 2) << "off the window's centre by " << dx << ", " << dy;
        EXPECT_LE(std::abs(dy), 2) << "off the window's centre by " << dx << ", " << dy;
        row.close(*screen, *dialog);
        ASSERT_TRUE(screen->WaitForWindowGone(dialog->id)) << "the dialog stayed";
    }
}

TEST_F(RealScreenSession, APersonWorksThroughTheWindow) {
    struct Step {
        const char* name;
        void (RealScreenSession::*run)();
    };
    const Step kSteps[] = {
        {"TheViewsShowTheLettersOnOpening", &RealScreenSession::TheViewsShowTheLettersOnOpening},
        {"NoTabShowsPixelsOfTheTabBeforeAndThe3DPreviewComesBack",
         &RealScreenSession::NoTabShowsPixelsOfTheTabBeforeAndThe3DPreviewComesBack},
        {"ADragInAViewShowsTheMovedLetters", &RealScreenSession::ADragInAViewShowsTheMovedLetters},
        {"PanelsAnimationControlsShowsThePanel", &RealScreenSession::PanelsAnimationControlsShowsThePanel},
        {"NewSceneAsksAndNoKeepsTheScene", &RealScreenSession::NewSceneAsksAndNoKeepsTheScene},
        {"DialogsOpenCentredOverTheWindow", &RealScreenSession::DialogsOpenCentredOverTheWindow},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        (this->*step.run)();
        if (HasFatalFailure()) return;
    }
}

}  // namespace
