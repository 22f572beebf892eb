// The Set-Up Window as a person meets it: tolbrane-setup on an X display of the test's own,
// looked at through the X server's pixels and worked with the X server's mouse and keys.
#include "RealScreen.h"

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

// The toolkit's look: the gaps between the layout's frames, the strip behind a frame's
// tabs, the splitters between the 3D views.
constexpr uint32_t kFrameGap = 0x2A2A2A, kTabStrip = 0x5A5A5A, kViewSplitter = 0x3C3C3C;
// The bar menus' titles sit at the left of the menu bar whatever the window's size.
constexpr int kFileMenuX = 153, kPanelsMenuX = 311, kHelpMenuX = 446;
constexpr int kViewCount = 4;
// The front view of the four (top left, top right, bottom left, bottom right).
constexpr int kFrontView = 2;

bool SameRect(const ScreenRect& a, const ScreenRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The layout's frames: each begins with its tab strip right under a gap and reaches from
// the gap on its left to the one on its right and down to the gap under it.
std::vector<ScreenRect> FramesOf(const ScreenImage& image) {
    std::vector<ScreenRect> frames;
    for (int y = 1; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.At(x, y) != kTabStrip || image.At(x, y - 1) != kFrameGap) continue;
            int left = x, right = x;
            while (left > 0 && image.At(left - 1, y) != kFrameGap) --left;
            while (right + 1 < image.width && image.At(right + 1, y) != kFrameGap) ++right;
            // The gap under a frame may carry a splitter's grip further right: the row's
            // start tells.
            const auto gapRow = [&](int row) {
                for (int i = left; i < left + 8 && i <= right; ++i)
                    if (image.At(i, row) != kFrameGap) return false;
                return true;
            };
            int bottom = y;
            while (bottom + 1 < image.height && !gapRow(bottom + 1)) ++bottom;
            const ScreenRect frame{left, y, right - left + 1, bottom - y + 1};
            const bool known = std::any_of(frames.begin(), frames.end(),
                                           [&](const ScreenRect& f) { return SameRect(f, frame); });
            if (frame.width >= 50 && frame.height >= 40 && !known) frames.push_back(frame);
            x = right;
        }
    }
    // What a panel draws inside a frame may look like a frame's edge; a frame is never
    // inside another.
    const auto inside = [](const ScreenRect& a, const ScreenRect& b) {
        return !SameRect(a, b) && a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width &&
               a.y + a.height <= b.y + b.height;
    };
    std::vector<ScreenRect> outer;
    for (const ScreenRect& frame : frames)
        if (std::none_of(frames.begin(), frames.end(), [&](const ScreenRect& f) { return inside(frame, f); }))
            outer.push_back(frame);
    return outer;
}

// A band of the splitter colour at least five pixels thick: columns (or rows) `from` to `to`,
// running from `start` to `end` along them.
struct Band {
    int from = -1, to = -1;
    int start = 0, end = 0;
};

// Neighbouring columns (or rows) whose longest runs of the splitter colour, each at least
// `length` long, overlap make one band (the grip drawn on a splitter shortens some, and the
// views' one-pixel borders beside it join it); the first band thick enough for a splitter.
Band SplitterBand(const ScreenImage& image, bool vertical, int length) {
    const int across = vertical ? image.width : image.height, along = vertical ? image.height : image.width;
    Band band;
    for (int i = 0; i < across; ++i) {
        int best = 0, bestStart = 0, run = 0;
        for (int j = 0; j < along; ++j) {
            const uint32_t p = vertical ? image.At(i, j) : image.At(j, i);
            run = p == kViewSplitter ? run + 1 : 0;
            if (run > best) best = run, bestStart = j - run + 1;
        }
        if (best < length) {
            if (band.from >= 0 && band.to - band.from + 1 >= 5) return band;
            band = {};
            continue;
        }
        const int bestEnd = bestStart + best - 1;
        if (band.from >= 0 && i == band.to + 1 && bestStart <= band.end && bestEnd >= band.start) {
            band = {band.from, i, std::min(band.start, bestStart), std::max(band.end, bestEnd)};
        } else {
            if (band.from >= 0 && band.to - band.from + 1 >= 5) return band;
            band = {i, i, bestStart, bestEnd};
        }
    }
    return band.from >= 0 && band.to - band.from + 1 >= 5 ? band : Band{};
}

// The pictures of the four views of the 3D Preview (top left, top right, bottom left,
// bottom right): the splitters cut the views' area in four, and each quarter's picture
// lies under its camera's row, inside a border one pixel wide. Empty when the views are
// not shown.
std::vector<ScreenRect> ViewsOf(const ScreenImage& image) {
    const Band columns = SplitterBand(image, true, 60), rows = SplitterBand(image, false, 200);
    if (columns.from < 0 || rows.from < 0) return {};
    const int lefts[2] = {rows.start, columns.to + 1}, rights[2] = {columns.from - 1, rows.end};
    const int tops[2] = {columns.start, rows.to + 1}, bottoms[2] = {rows.from - 1, columns.end};
    std::vector<ScreenRect> views;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const int x = rights[column] - 3;
            int border = tops[row] + 15;
            while (border < bottoms[row] && image.At(x, border) != kViewSplitter && image.At(x, border) != kFrameGap)
                ++border;
            const ScreenRect view{lefts[column], border + 1, rights[column] - lefts[column] + 1,
                                  bottoms[row] - border - 1};
            if (view.width < 50 || view.height < 20) return {};
            views.push_back(view);
        }
    }
    return views;
}

// Shaded letters take a tint from the lights; the views' backgrounds and the toolkit's own
// chrome are neutral greys.
bool Tinted(uint32_t p) {
    const int hi = std::max({Red(p), Green(p), Blue(p)});
    const int lo = std::min({Red(p), Green(p), Blue(p)});
    return hi - lo >= 12;
}

int TintedIn(const ScreenImage& image, const ScreenRect& part) { return image.Count(part, Tinted); }

bool ViewsShowLetters(const ScreenImage& image, const std::vector<ScreenRect>& views) {
    return views.size() == kViewCount && std::all_of(views.begin(), views.end(), [&](const ScreenRect& view) {
               return TintedIn(image, view) >= 40;
           });
}

std::string TintedPerView(const ScreenImage& image, const std::vector<ScreenRect>& views) {
    std::string out;
    for (const ScreenRect& view : views) out += std::to_string(TintedIn(image, view)) + " ";
    return out + "tinted pixels per view (" + std::to_string(views.size()) + " views found)";
}

int ChangedPixels(const ScreenImage& before, const ScreenImage& after, const ScreenRect& part) {
    if (before.width != after.width || before.height != after.height) return -1;
    int changed = 0;
    for (int y = part.y; y < part.y + part.height && y < after.height; ++y)
        for (int x = part.x; x < part.x + part.width && x < after.width; ++x)
            changed += before.At(x, y) != after.At(x, y) ? 1 : 0;
    return changed;
}

// The height of the frames' tab strips: as many rows as the far end of a strip keeps the
// strip's colour, in the frames whose tabs leave that end free; every frame's strip is alike.
int TabStripHeight(const ScreenImage& image) {
    int strip = 0;
    for (const ScreenRect& f : FramesOf(image)) {
        int rows = 0;
        while (rows < f.height && image.At(f.x + f.width - 2, f.y + rows) == kTabStrip) ++rows;
        strip = std::max(strip, rows);
    }
    return strip;
}

// A frame's page: the frame without its tab strip (what the tabs show there stays).
ScreenRect PageOf(const ScreenRect& frame, int strip) {
    return {frame.x, frame.y + strip, frame.width, frame.height - strip};
}

// The frame of the layout in which most pixels changed, leaving out a part (where a menu
// was, which the program draws again in its own time); nothing when none did.
std::optional<ScreenRect> ChangedFrame(const ScreenImage& before, const ScreenImage& after,
                                       const ScreenRect& leftOut = {}) {
    std::optional<ScreenRect> found;
    int most = 0;
    for (const ScreenRect& frame : FramesOf(before)) {
        int changed = 0;
        if (before.width == after.width && before.height == after.height)
            for (int y = frame.y; y < frame.y + frame.height && y < after.height; ++y)
                for (int x = frame.x; x < frame.x + frame.width && x < after.width; ++x)
                    changed += !leftOut.Contains(x, y) && before.At(x, y) != after.At(x, y) ? 1 : 0;
        if (changed > most) most = changed, found = frame;
    }
    return found;
}

// The Panels menu's entries by panel number (the timeline and the batch render panel are
// not docked and have none).
constexpr int kMenuPanels[] = {0, 1, 15, 4, 14, 5, 6, 7, 12, 8, 9, 10, 11, 13, 3};

int MenuEntryOfPanel(int panel) {
    const auto* found = std::find(std::begin(kMenuPanels), std::end(kMenuPanels), panel);
    return found != std::end(kMenuPanels) ? int(found - std::begin(kMenuPanels)) : -1;
}

// The frames of the layout the window opened with, as the settings file of the home holds
// it: each frame's tabs (Panels menu entries) and the one in front. The Panels menu closes a
// panel that is in front, so a person brings forward only what is behind another tab.
struct OpenedLayout {
    std::vector<std::vector<int>> frames;
    std::vector<int> front;  // per frame, the entry in front

    static OpenedLayout Read(const std::string& settingsPath) {
        OpenedLayout layout;
        std::ifstream in(settingsPath);
        std::string line;
        std::vector<int> panels;
        bool leaf = false;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string key;
            int value = 0;
            if (!(words >> key >> value)) continue;
            if (key == "SplitDirection") {
                leaf = value == 0;
                panels.clear();
            } else if (leaf && key == "Panel" && MenuEntryOfPanel(value) >= 0) {
                panels.push_back(MenuEntryOfPanel(value));
            } else if (leaf && key == "SelectedPanel" && !panels.empty()) {
                layout.frames.push_back(panels);
                layout.front.push_back(panels[size_t(std::clamp(value, 0, int(panels.size()) - 1))]);
                leaf = false;
            }
        }
        return layout;
    }
    int FrameOf(int entry) const {
        for (size_t i = 0; i < frames.size(); ++i)
            if (std::find(frames[i].begin(), frames[i].end(), entry) != frames[i].end()) return int(i);
        return -1;
    }
    bool InFront(int entry) const {
        const int frame = FrameOf(entry);
        return frame >= 0 && front[size_t(frame)] == entry;
    }
    void Shown(int entry) {
        if (const int frame = FrameOf(entry); frame >= 0) front[size_t(frame)] = entry;
    }
};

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
    const ScreenImage image = Settled();
    const auto frame = panelFrames.find(kMaterialSwatches);
    ASSERT_NE(frame, panelFrames.end()) << "the bin's frame was not found";
    screen->Save(image.Crop(frame->second), "material_swatches_bin");
    // The swatches' coloured balls; an empty bin is grey.
    EXPECT_GE(TintedIn(image, frame->second), frame->second.width * frame->second.height / 10);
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
