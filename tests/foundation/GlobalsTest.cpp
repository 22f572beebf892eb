// Global objects of the kinds the library makes at load: they must be usable before main
// and from any other initialiser, whatever the order in which units are initialised.

#include "foundation/ByteString.h"
#include "foundation/Matrix4.h"
#include "foundation/NameTable.h"
#include "foundation/qvRect.h"
#include "foundation/qvColor.h"

#include <gtest/gtest.h>

#include <type_traits>

// A matrix made at load has no value and needs no code at load or unload.
static_assert(std::is_trivially_default_constructible_v<Matrix4> && std::is_trivially_destructible_v<Matrix4>);

namespace {

// Colours are constant-initialised: this packed word is computed by a dynamic initialiser
// that runs before the colour's definition below, and still finds the colour set.
extern constinit qvColor trackFill;
const uint32_t trackFillPacked = PackedColorRef(trackFill);
constinit qvColor trackFill(0x6060, 0x7171, 0x9191, qvColor::kModelRGB);

constinit qvColor panelGrey(1);
constinit qvColor timelineLight(8);
constinit qvColor dividerDark(0x6666, 0x6666, 0x6666, qvColor::kModelRGB);

// The remaining track colours with their packed words, made right after them.
struct TrackColor {
    qvColor color;
    uint32_t expected;  // blue8, green8, red8: the high bytes for these values
};
const TrackColor kTrackColors[] = {
    {qvColor(0x9F9F, 0xA9A9, 0xC2C2, 0), 0xC2A99F}, {qvColor(0x7575, 0x9191, 0x6E6E, 0), 0x6E9175},
    {qvColor(0x9E9E, 0xBABA, 0x9999, 0), 0x99BA9E}, {qvColor(0x7878, 0x5858, 0x8484, 0), 0x845878},
    {qvColor(0xA9A9, 0x9191, 0xB1B1, 0), 0xB191A9}, {qvColor(0xCACA, 0xD6D6, 0xECEC, 0), 0xECD6CA},
    {qvColor(0x3F3F, 0x4A4A, 0x5F5F, 0), 0x5F4A3F}, {qvColor(0xD5D5, 0xDCDC, 0xECEC, 0), 0xECDCD5},
    {qvColor(0x7676, 0x7D7D, 0x8F8F, 0), 0x8F7D76}, {qvColor(0xCFCF, 0xB9B9, 0xD8D8, 0), 0xD8B9CF},
    {qvColor(0x4E4E, 0x3A3A, 0x5757, 0), 0x573A4E}, {qvColor(0xD3D3, 0xC3C3, 0xD8D8, 0), 0xD8C3D3},
    {qvColor(0x7E7E, 0x6C6C, 0x8383, 0), 0x836C7E},
};

NameTable commandTable;
NameTable animGlobalsTable(4096);
const ByteString animTrackSuffix = ByteString::ConstructFromCString("_AnimTrack");
const qvRect captionEditRect(0, 0, 0, 0);
constexpr double kOverlayBase = 3.0;
const double overlaySizes[3] = {kOverlayBase * 5, kOverlayBase * 1.75, kOverlayBase * 50};

}  // namespace

TEST(LoadTimeGlobals, UsableAtStart) {
    EXPECT_EQ(trackFillPacked, 0x917160u);
    EXPECT_EQ(panelGrey.GetRed(), 0x8C8C);
    EXPECT_EQ(timelineLight.GetBlue(), 0xEEEE);
    EXPECT_EQ(PackedColorRef(dividerDark), 0x666666u);
    for (const TrackColor& t : kTrackColors) {
        SCOPED_TRACE(t.expected);
        EXPECT_EQ(PackedColorRef(t.color), t.expected);
    }

    EXPECT_EQ(commandTable.BucketCount(), 4093);
    EXPECT_EQ(commandTable.Count(), 0);
    EXPECT_EQ(animGlobalsTable.BucketCount(), 4096);
    EXPECT_EQ(animGlobalsTable.Count(), 0);
    EXPECT_STREQ(animTrackSuffix.CStr(), "_AnimTrack");
    EXPECT_EQ(captionEditRect.GetRight(), 0);
    EXPECT_EQ(overlaySizes[0], 15.0);
    EXPECT_EQ(overlaySizes[1], 5.25);
    EXPECT_EQ(overlaySizes[2], 150.0);
}
