#include "ScreenLayout.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tolbtest {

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
namespace {
struct Band {
    int from = -1, to = -1;
    int start = 0, end = 0;
};

// Neighbouring columns (or rows) whose longest runs of the splitter colour, each at least
// `length` long, overlap make one band (the grip drawn on a splitter shortens some, and the
// views' one-pixel borders beside it join it); the first band thick enough for a splitter.
}  // namespace

static Band SplitterBand(const ScreenImage& image, bool vertical, int length) {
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
int LayoutBottomMargin(const ScreenImage& image) {
    for (int y = image.height - 1; y >= 0; --y) {
        int gap = 0;
        for (int x = 0; x < image.width; ++x) gap += image.At(x, y) == kFrameGap ? 1 : 0;
        if (gap >= image.width * 9 / 10) return y;
    }
    return -1;
}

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
                                       const ScreenRect& leftOut) {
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

// A pixel of a row's name box: light grey, or red in a selected row (pale in a selected
// track's).
static bool NameBoxPixel(uint32_t p) {
    constexpr uint32_t kNameBox = 0xEEEEEE;
    return p == kNameBox || (Red(p) >= 150 && Red(p) >= Green(p) + 25);
}

std::vector<ScreenRect> NameBoxRowsIn(const ScreenImage& image, const ScreenRect& frame) {
    std::vector<ScreenRect> rows;
    int top = -1, left = 0, right = 0;
    for (int y = frame.y; y < frame.y + frame.height; ++y) {
        int count = 0, first = -1, last = -1;
        for (int x = frame.x; x < frame.x + frame.width; ++x) {
            if (!NameBoxPixel(image.At(x, y))) continue;
            ++count;
            if (first < 0) first = x;
            last = x;
        }
        // A name box's rows hold at least a dozen of its pixels, whatever the name.
        const bool inRow = count >= 12;
        if (inRow && top < 0) top = y, left = first, right = last + 1;
        if (!inRow && top >= 0) {
            if (y - top >= 10 && y - top <= 30) rows.push_back({left, top, right - left, y - top});
            top = -1;
        }
    }
    return rows;
}

std::vector<ScreenRect> RowsOfObjectList(const ScreenImage& image) {
    // Below the tab strip: the tab in front has the name boxes' colour.
    const int strip = TabStripHeight(image);
    for (const ScreenRect& frame : FramesOf(image))
        if (std::vector<ScreenRect> rows = NameBoxRowsIn(image, PageOf(frame, strip)); rows.size() >= 2)
            return rows;
    return {};
}

int MenuEntryOfPanel(int panel) {
    const auto* found = std::find(std::begin(kMenuPanels), std::end(kMenuPanels), panel);
    return found != std::end(kMenuPanels) ? int(found - std::begin(kMenuPanels)) : -1;
}

OpenedLayout OpenedLayout::Read(const std::string& settingsPath) {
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

}  // namespace tolbtest
