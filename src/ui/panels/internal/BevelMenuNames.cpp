/*
 * Holds the bevel menus' fixed text and translates between menu names and the bevel library's
 * names. The group tables give the menus their titles and order, and kRenames lists the bevels
 * whose two names differ. MenuNameOfBevel goes from library to menu, and LibraryIndexOfMenuName
 * goes back and then searches the library for the index. A name without a rename is used unchanged
 * in both directions, so its menu text must match the library's exactly.
 */
#include "ui/panels/internal/BevelMenuNames.h"

#include "app/DefaultScene.h"

#include <cstring>
#include <iterator>

namespace panels::detail {

// Menu values are counted through the groups in order, so position matters here and in the tables
// below. These 19 names take 1000 to 1018 and kInsetFace begins at 1019; adding one here would
// move each later group up by one.
static constexpr const char* kBevels[] = {
    "Basic, Flat Sides", "Basic, Highlight Edges", "Bevel, Small Front", "Bevel, Small", "Bevel, Medium Front",
    "Bevel, Medium", "Bevel, Large Front", "Bevel, Large", "Bevel, Flat", "Bevel, Flatter", "Bevel with Point",
    "Bevel with In-Point", "Bevel with Scoop", "Round Edges, Small", "Round Edges, Large", "Round Edges + 3 Grooves",
    "Round & Grooved", "Round, Double", "Round, Bumper"};
static constexpr const char* kInsetFace[] = {
    "Bevel, Power", "Bevel, Power Grooves", "Circle, Rim", "Halo", "Heart", "Heart, Clipped", "Outline",
    "Outline, Box", "Outline, Pressed Box", "Outline, Rounded Box", "Round, Bubble Rims", "Round, Butterfly Rims",
    "Round, Mushroom Cap", "Star, Overhang", "Steps", "Wacko", "Wavey"};
// All of these but "Pipe, Full" are menu names from kRenames. Changing the spelling of one here
// means changing it there too, or its library bevel is no longer found.
static constexpr const char* kPipes[] = {
    "Half Pipe, Double", "Half Pipe, Small", "Half Pipe, Medium", "Half Pipe", "Half Pipe, 3 Stripe",
    "Half Pipe, 5 Stripe", "Half Pipe, Grooved", "Half Pipe, Scooped", "Shallow Half Pipe",
    "Shallow Half Pipe, Flanged", "Shallow Half Pipe, Scooped", "Pipe, Small", "Pipe, Large", "Pipe, Full"};
// "Star, Overhanging" is a different entry from "Star, Overhang" in kInsetFace; the lookup
// compares whole names, so the two do not mix.
static constexpr const char* kSharp[] = {
    "Pleats, 2", "Pleats, 3", "Pleats, 4", "Pleats, 10", "Point, Small", "Point, Medium", "Point, Wide",
    "Point, Full", "Scallops, 2 Point", "Scallops, 3 Point", "Star, Overhanging", "Star, Shallow", "Star, Sharp",
    "Threads"};
static constexpr const char* kStacks[] = {"Fins, Thin",  "Fins, Thin Stepped",  "Fins, Medium", "Fins, Medium Stepped",
                                          "Fins, Large", "Fins, Large Stepped", "Tiers, Beveled", "Tiers, Rounded"};
static constexpr const char* kWoodwork[] = {
    "Grooves, Beveled", "Grooves, Small", "Grooves, Large", "Grooves, 3 Inlaid", "Round, Half", "Round, Quarter",
    "Scoop, Full", "Scoop, Half", "Tongue, Beveled", "Tongue, Small", "Tongue, Large"};
static constexpr const char* kSpecial[] = {
    "Bowl, Crescent", "Bowl, L", "Bowl, T", "Bulb, Holiday", "Bulb, Light", "Constructionist 1",
    "Constructionist 2", "Corrugated", "Deco 1", "Deco 2", "Flare, Curved", "Flare, Straight", "Shrinkwrap",
    "Thrashed", "VexCave", "VexCave, Pouting"};
static constexpr const char* kChiseled[] = {
    "Chiseled", "Chiseled, Beveled", "Chiseled, Double", "Chiseled, Small Lip", "Chiseled, Medium Lip",
    "Chiseled, Large Lip", "Chiseled, Rounded", "Chiseled, Steps"};

// Each span takes its length from its array, so a group can grow without a count to update.
static const BevelMenuGroup kGroups[] = {
    {"Bevels", kBevels},   {"Inset Face", kInsetFace}, {"Pipes and Half Pipes", kPipes},
    {"Sharp", kSharp},     {"Stacks", kStacks},        {"Woodwork", kWoodwork},
    {"Special Purpose", kSpecial}, {"Chiseled", kChiseled}};

// The library's names that the menus show under another name.
struct Rename {
    const char* library;
    const char* menu;
};
// Each name occurs once on its side, which lets the table be read both ways. The numbers can
// differ as well: "Semicircle, 4 Stripe" in the library is "Half Pipe, 3 Stripe" in the menu.
static constexpr Rename kRenames[] = {
    {"Bead, Double Edge", "Half Pipe, Double"},
    {"Bead, Medium", "Half Pipe, Medium"},
    {"Bead, Small", "Half Pipe, Small"},
    {"Circle, Shallow", "Shallow Half Pipe"},
    {"Circle, Shallow Flanged", "Shallow Half Pipe, Flanged"},
    {"Circle, Shallow Scooped", "Shallow Half Pipe, Scooped"},
    {"Piping, Small", "Pipe, Small"},
    {"Piping, Large", "Pipe, Large"},
    {"Semicircle", "Half Pipe"},
    {"Semicircle, 4 Stripe", "Half Pipe, 3 Stripe"},
    {"Semicircle, 6 Stripe", "Half Pipe, 5 Stripe"},
    {"Semicircle, Grooved", "Half Pipe, Grooved"},
    {"Semicircle, Scooped", "Half Pipe, Scooped"},
};

// The span points at static data and stays valid while the program runs.
std::span<const BevelMenuGroup> BevelMenuGroups() { return kGroups; }

// An unrenamed name comes back as the caller's own pointer, so the result lives no longer than the
// argument. Null gives an empty string.
const char* MenuNameOfBevel(const char* libraryName) {
    if (libraryName == nullptr) return "";
    for (const Rename& rename : kRenames)
        if (std::strcmp(rename.library, libraryName) == 0) return rename.menu;
    return libraryName;
}

// Works in two steps: "Half Pipe" first becomes "Semicircle", and the index of "Semicircle" in the
// library is returned. Null or a name the library does not have gives -1.
int32_t LibraryIndexOfMenuName(const char* menuName) {
    if (menuName == nullptr) return -1;
    const char* libraryName = menuName;
    // The comparison is with menuName, not with the name found so far, so one rename can never
    // lead on to another.
    for (const Rename& rename : kRenames)
        if (std::strcmp(rename.menu, menuName) == 0) libraryName = rename.library;
    // Library entries without a name are passed over, but they still count in the index.
    for (int32_t i = 0; i < BuiltinBevelCount(); ++i)
        if (const char* name = BuiltinBevelName(i); name != nullptr && std::strcmp(name, libraryName) == 0) return i;
    return -1;
}

}  // namespace panels::detail
