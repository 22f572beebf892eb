#pragma once
// The Set-Up Window's layout as a person sees it on the screen: the frames, the 3D views and
// the letters in them, found in the window's pixels rather than known beforehand.

#include "RealScreen.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolbtest {

// The toolkit's look: the gaps between the layout's frames, the strip behind a frame's
// tabs, the splitters between the 3D views.
constexpr uint32_t kFrameGap = 0x2A2A2A, kTabStrip = 0x5A5A5A, kViewSplitter = 0x3C3C3C;
// The bar menus' titles sit at the left of the menu bar whatever the window's size.
constexpr int kFileMenuX = 153, kPanelsMenuX = 311, kHelpMenuX = 446;
constexpr int kViewCount = 4;
// The front view of the four (top left, top right, bottom left, bottom right).
constexpr int kFrontView = 2;
// The timeline panel's menus of presets, "Object Animations" and "Camera Animations", stand
// in a row this far under the layout's bottom margin over the timeline.
constexpr int kObjectAnimationsX = 280, kCameraAnimationsX = 515, kPresetMenusBelowMargin = 20;

bool SameRect(const ScreenRect& a, const ScreenRect& b);

/// The layout's frames: each begins with its tab strip right under a gap and reaches from
/// the gap on its left to the one on its right and down to the gap under it.
std::vector<ScreenRect> FramesOf(const ScreenImage& image);

/// The pictures of the four views of the 3D Preview (top left, top right, bottom left,
/// bottom right); empty when the views are not shown.
std::vector<ScreenRect> ViewsOf(const ScreenImage& image);

/// Shaded letters take a tint from the lights; the views' backgrounds and the toolkit's own
/// chrome are neutral greys.
bool Tinted(uint32_t p);
int TintedIn(const ScreenImage& image, const ScreenRect& part);
bool ViewsShowLetters(const ScreenImage& image, const std::vector<ScreenRect>& views);
std::string TintedPerView(const ScreenImage& image, const std::vector<ScreenRect>& views);
/// Pixels of the part that differ (-1 when the images differ in size).
int ChangedPixels(const ScreenImage& before, const ScreenImage& after, const ScreenRect& part);

/// The layout's bottom margin over the timeline: the lowest row of the frame gap's colour all
/// across the window (the bottom bar under the timeline has its own colours); -1 when none.
int LayoutBottomMargin(const ScreenImage& image);

/// The height of the frames' tab strips.
int TabStripHeight(const ScreenImage& image);
/// A frame's page: the frame without its tab strip.
ScreenRect PageOf(const ScreenRect& frame, int strip);
/// The frame of the layout in which most pixels changed, leaving out a part (where a menu
/// was, which the program draws again in its own time); nothing when none did.
std::optional<ScreenRect> ChangedFrame(const ScreenImage& before, const ScreenImage& after,
                                       const ScreenRect& leftOut = {});

/// The rows of a list in a frame (the Object List, the timeline's object column): the bands
/// of the rows' name boxes, top to bottom, each as the box's rectangle (from its first to
/// its last pixel of the box's colour; the name written in it breaks it up).
std::vector<ScreenRect> NameBoxRowsIn(const ScreenImage& image, const ScreenRect& frame);
/// The Object List's rows: those of the topmost frame whose page shows rows (the timeline
/// under the frames shows rows of its own); none when no frame does.
std::vector<ScreenRect> RowsOfObjectList(const ScreenImage& image);

// The Panels menu's entries by panel number (the timeline and the batch render panel are
// not docked and have none).
constexpr int kMenuPanels[] = {0, 1, 15, 4, 14, 5, 6, 7, 12, 8, 9, 10, 11, 13, 3};
/// The Panels menu entry of a panel; -1 when it has none.
int MenuEntryOfPanel(int panel);

// The frames of the layout the window opened with, as the settings file of the home holds
// it: each frame's tabs (Panels menu entries) and the one in front. The Panels menu closes a
// panel that is in front, so a person brings forward only what is behind another tab.
struct OpenedLayout {
    std::vector<std::vector<int>> frames;
    std::vector<int> front;  // per frame, the entry in front

    static OpenedLayout Read(const std::string& settingsPath);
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

}  // namespace tolbtest
