// The Set-Up Window as a person meets it: tolbrane-setup on an X display of the test's own,
// looked at through the X server's pixels and worked with the X server's mouse and keys.
#include "RealScreen.h"
#include "ScreenLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifndef TOLB_SCREEN_SHOTS
#define TOLB_SCREEN_SHOTS "screenshots"
#endif

namespace {

using tolbtest::ChangedFrame;
using tolbtest::ChangedPixels;
using tolbtest::OpenedLayout;
using tolbtest::PageOf;
using tolbtest::SameRect;
using tolbtest::TabStripHeight;
using tolbtest::Tinted;
using tolbtest::TintedIn;
using tolbtest::TintedPerView;
using tolbtest::ViewsOf;
using tolbtest::ViewsShowLetters;
using tolbtest::kFileMenuX;
using tolbtest::kFrontView;
using tolbtest::kHelpMenuX;
using tolbtest::kPanelsMenuX;
using tolbtest::kViewCount;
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
// program's shards never split them. The home is a new user's, so the window opens where
// and as the factory settings lay it out; the places the steps use are found in the
// window's pixels (the frames of the layout, the 3D views), not known beforehand.

class RealScreenSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        screen = std::make_unique<SetupOnScreen>();
        SetupOnScreen::Options options;
        options.text = "Tol";
        options.shotFolder = TOLB_SCREEN_SHOTS;
        if (!screen->Start(options, startError)) return;
        const std::optional<ScreenRect> rect = screen->X().RectOf(screen->Window());
        if (!rect) startError = "the window went away";
        layout = OpenedLayout::Read(screen->HomeFolder() +
                                    "/.local/share/Tolbrane/Tolbrane 3D Dravonel Zoruzod 6 Prefs");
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
    static void ShowPanel(int entry, ScreenRect* outMenu = nullptr) {
        ASSERT_FALSE(layout.InFront(entry)) << "the Panels menu would close the panel in front";
        ASSERT_TRUE(screen->ChooseMenuEntry(kPanelsMenuX, entry, 0, outMenu))
            << "the Panels menu did not open or ignored the choice";
        layout.Shown(entry);
    }
    /// The pointer rests where it starts no tool tip and no drag.
    static void PointerAside() { screen->X().MoveTo(screen->Window(), 700, 700); }
    static bool ShowsLetters(const ScreenImage& image) { return ViewsShowLetters(image, views); }
    static std::string Tints(const ScreenImage& image) { return TintedPerView(image, views); }

public:
    // The steps, in the order a person takes them.
    void TheViewsShowTheLettersOnOpening();
    void NoTabShowsPixelsOfTheTabBeforeAndThe3DPreviewComesBack();
    void TheMaterialBinListsTheFactoryMaterials();
    void ADragInAViewShowsTheMovedLetters();
    void PanelsAnimationControlsShowsThePanel();
    void NewSceneAsksAndNoKeepsTheScene();
    void DialogsOpenCentredOverTheWindow();

protected:
    static std::unique_ptr<SetupOnScreen> screen;
    static std::string startError;
    // Found on opening: the pictures of the four views.
    static std::vector<ScreenRect> views;
    // Found as the tabs are shown: the frame each panel (by its Panels menu entry) is in.
    static std::map<int, ScreenRect> panelFrames;
    // The frames' tabs as the window opened, and which is in front now.
    static OpenedLayout layout;
};

std::unique_ptr<SetupOnScreen> RealScreenSession::screen;
std::string RealScreenSession::startError;
std::vector<ScreenRect> RealScreenSession::views;
std::map<int, ScreenRect> RealScreenSession::panelFrames;
OpenedLayout RealScreenSession::layout;

void RealScreenSession::TheViewsShowTheLettersOnOpening() {
    const auto [shown, image] = screen->WaitForImage(
        [](const ScreenImage& now) {
            views = ViewsOf(now);
            return ShowsLetters(now);
        },
        120s);
    screen->Save(image, "views_on_opening");
    EXPECT_TRUE(shown) << Tints(image);
}

// The tabs in turn, as the Panels menu lists them, from the layout the window opens with;
// each tab brought to the front must paint over every pixel of the one it covers in its
// frame, and the 3D Preview, shown last, draws its letters again. A tab in front is shown
// once another of its frame has covered it.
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
    ASSERT_TRUE(screen->WaitForImage(ShowsLetters, 60s).first) << "the views never drew";
    ScreenImage before = Settled();
    const int strip = TabStripHeight(before);
    std::vector<Tab> inFront;
    // Each change of tab: the frame, its page before and after it.
    struct Change {
        const Tab* tab;
        ScreenRect frame;
        ScreenImage before, after;
    };
    std::vector<Change> changes;
    // A tab's page once more, shown over another tab of its frame than the first time.
    std::map<int, ScreenImage> shownAgain;
    const auto show = [&](const Tab& tab, bool again) {
        SCOPED_TRACE(tab.name);
        ScreenRect menu;
        ASSERT_NO_FATAL_FAILURE(ShowPanel(tab.entry, &menu));
        PointerAside();
        EXPECT_TRUE(screen
                        ->WaitForImage(
                            [&](const ScreenImage& image) { return ChangedFrame(before, image, menu).has_value(); },
                            60s)
                        .first)
            << "no frame changed";
        const ScreenImage after = Settled();
        const std::optional<ScreenRect> frame = ChangedFrame(before, after, menu);
        ASSERT_TRUE(frame.has_value());
        const ScreenRect page = PageOf(*frame, strip);
        if (again) {
            shownAgain[tab.entry] = after.Crop(page);
        } else {
            panelFrames[tab.entry] = *frame;
            screen->Save(after, std::string("tab_") + tab.name);
            changes.push_back({&tab, *frame, before.Crop(page), after.Crop(page)});
        }
        before = after;
    };
    for (const Tab& tab : kTabs) {
        if (layout.InFront(tab.entry))
            inFront.push_back(tab);
        else
            ASSERT_NO_FATAL_FAILURE(show(tab, false));
    }
    for (const Tab& tab : inFront) {
        SCOPED_TRACE(tab.name);
        ASSERT_FALSE(layout.InFront(tab.entry)) << "no other tab shares its frame";
        ASSERT_NO_FATAL_FAILURE(show(tab, false));
    }
    // Tabs of a frame may draw the same at the same place (the swatch bins' cells): what a
    // tab shows alike over two different tabs it drew itself. So the tabs of each frame of
    // three or more are shown once more, each over another tab than the first time (in the
    // opposite order, the last one shown last).
    for (size_t first = 0; first < changes.size(); ++first) {
        std::vector<const Tab*> frameTabs;
        bool seen = false;
        for (size_t i = 0; i < changes.size(); ++i) {
            if (!SameRect(changes[i].frame, changes[first].frame)) continue;
            seen = seen || i < first;
            frameTabs.push_back(changes[i].tab);
        }
        if (seen || frameTabs.size() < 3) continue;
        std::vector<const Tab*> order(frameTabs.rbegin() + 1, frameTabs.rend());
        order.push_back(frameTabs.back());
        for (const Tab* tab : order) ASSERT_NO_FATAL_FAILURE(show(*tab, true));
    }
    for (const Change& change : changes) {
        SCOPED_TRACE(change.tab->name);
        const auto again = shownAgain.find(change.tab->entry);
        const ScreenImage& was = change.before;
        const ScreenImage& now = change.after;
        int distinct = 0, stale = 0;
        for (int y = 0; y < was.height && y < now.height; ++y)
            for (int x = 0; x < was.width && x < now.width; ++x) {
                if (!Tinted(was.At(x, y))) continue;
                ++distinct;
                const bool drawnAlike = again != shownAgain.end() && again->second.width == now.width &&
                                        again->second.height == now.height &&
                                        again->second.At(x, y) == now.At(x, y);
                stale += was.At(x, y) == now.At(x, y) && !drawnAlike ? 1 : 0;
            }
        EXPECT_LE(stale, std::max(40, distinct / 50))
            << stale << " of the " << distinct << " tinted pixels of the tab before stayed";
    }
    EXPECT_EQ(panelFrames.size(), std::size(kTabs));
    if (!layout.InFront(1)) ASSERT_NO_FATAL_FAILURE(ShowPanel(1));
    PointerAside();
    const auto [shown, image] = screen->WaitForImage(ShowsLetters, 30s);
    screen->Save(image, "tab_3d_preview_again");
    EXPECT_TRUE(shown) << Tints(image);
}

// A new user's Material Swatches bin lists the factory materials, each with its picture.
void RealScreenSession::TheMaterialBinListsTheFactoryMaterials() {
    size_t materials = 0;
    std::error_code error;
    const std::filesystem::path library = screen->HomeFolder() + "/Documents/Tolbrane/3D Dravonel Zoruzod AE 6";
    for (std::filesystem::recursive_directory_iterator it(library / "Tolbrane Swatches", error), end;
         !error && it != end; it.increment(error))
        materials += it->path().extension() == ".qvm" ? 1 : 0;
    EXPECT_GE(materials, 24u) << "materials in the new user's library";
    constexpr int kMaterialSwatches = 9;
    if (!layout.InFront(kMaterialSwatches)) ASSERT_NO_FATAL_FAILURE(ShowPanel(kMaterialSwatches));
    PointerAside();
    const auto frame = panelFrames.find(kMaterialSwatches);
    ASSERT_NE(frame, panelFrames.end()) << "the bin's frame was not found";
    // The swatches' coloured balls; an empty bin is grey. A busy machine can settle on a
    // picture of the tab shown before, so the wait is for the balls.
    const int tinted = frame->second.width * frame->second.height / 10;
    const auto [shown, image] = screen->WaitForImage(
        [&](const ScreenImage& now) { return TintedIn(now, frame->second) >= tinted; }, 30s);
    screen->Save(image.Crop(frame->second), "material_swatches_bin");
    EXPECT_TRUE(shown) << TintedIn(image, frame->second) << " tinted pixels, " << tinted << " wanted";
    if (!layout.InFront(1)) ASSERT_NO_FATAL_FAILURE(ShowPanel(1));
    PointerAside();
}

// A camera drag in the front view: the view draws what the camera now sees while the drag
// goes on and after it, with nothing else done.
void RealScreenSession::ADragInAViewShowsTheMovedLetters() {
    ASSERT_TRUE(screen->WaitForImage(ShowsLetters, 30s).first) << "the views show no letters";
    const ScreenRect view = views[kFrontView];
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
    for (int i = 0; i < kViewCount; ++i) {
        if (i != kFrontView) EXPECT_EQ(ChangedPixels(before, after, inside(views[size_t(i)])), 0) << "view " << i;
    }
    PointerAside();
}

// Panels > Animation Controls brings the panel to the front of its frame, over another tab
// of that frame: over the views when it shares theirs, which then show no letter.
void RealScreenSession::PanelsAnimationControlsShowsThePanel() {
    constexpr int kAnimationControls = 14, k3DPreview = 1;
    const auto found = panelFrames.find(kAnimationControls);
    ASSERT_NE(found, panelFrames.end()) << "the panel's frame was not found";
    const ScreenRect frame = found->second;
    const int layoutFrame = layout.FrameOf(kAnimationControls);
    const ScreenRect& frontView = views[kFrontView];
    const bool overViews = frame.Contains(frontView.x + frontView.width / 2, frontView.y + frontView.height / 2);
    // Another tab of its frame in front first.
    if (layout.InFront(kAnimationControls)) {
        ASSERT_GE(layoutFrame, 0);
        for (int entry : layout.frames[size_t(layoutFrame)])
            if (entry != kAnimationControls) {
                ASSERT_NO_FATAL_FAILURE(ShowPanel(entry));
                break;
            }
    }
    PointerAside();
    const ScreenImage before = Settled();
    ASSERT_NO_FATAL_FAILURE(ShowPanel(kAnimationControls));
    PointerAside();
    screen->WaitForImage([&](const ScreenImage& image) { return ChangedPixels(before, image, frame) > 0; }, 60s);
    const ScreenImage after = Settled();
    screen->Save(after, "animation_controls");
    EXPECT_GT(ChangedPixels(before, after, frame), 0);
    if (overViews) {
        // The panel's page replaced the views: most of the frame changed and no letter is left.
        EXPECT_GT(ChangedPixels(before, after, frame), frame.width * frame.height / 4);
        EXPECT_FALSE(ShowsLetters(after)) << Tints(after);
        ASSERT_NO_FATAL_FAILURE(ShowPanel(k3DPreview));
        PointerAside();
    } else {
        EXPECT_TRUE(ShowsLetters(after)) << Tints(after);
    }
    EXPECT_TRUE(screen->WaitForImage(ShowsLetters, 30s).first);
}

// File > New Scene asks before it clears the scene; Escape (No) keeps it.
void RealScreenSession::NewSceneAsksAndNoKeepsTheScene() {
    ASSERT_TRUE(screen->WaitForImage(ShowsLetters, 30s).first);
    ASSERT_TRUE(screen->ChooseMenuEntry(kFileMenuX, 0)) << "the File menu did not open";
    const std::optional<XClient::WindowInfo> question = screen->WaitForOtherWindow();
    ASSERT_TRUE(question.has_value()) << "no question showed";
    screen->Save(screen->Grab(), "new_scene_question_behind");
    screen->Save(screen->X().Grab(question->id), "new_scene_question");
    screen->X().Key("Escape");
    EXPECT_TRUE(screen->WaitForWindowGone(question->id)) << "the question stayed";
    const auto [kept, image] = screen->WaitForImage(ShowsLetters, 30s);
    screen->Save(image, "new_scene_declined");
    EXPECT_TRUE(kept) << Tints(image);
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
        {"TheMaterialBinListsTheFactoryMaterials", &RealScreenSession::TheMaterialBinListsTheFactoryMaterials},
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
