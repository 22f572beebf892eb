#include "host/EffectMain.h"
#include "host/LinkedLayers.h"

#include "platform/StandInHost.h"

#include <gtest/gtest.h>

namespace {

TEST(LinkedLayers, NumbersOfLiveLayersInEntryOrder) {
    StandInHost host;
    host.UseEntry(&EffectMain);
    ASSERT_EQ(host.GlobalSetup(), 0);
    ASSERT_EQ(host.ParamsSetup(), 0);
    host.SetParamLayer(307, 4, 4, {1, 0, 0, 1});
    host.SetParamLayer(308, 2, 2, {0, 1, 0, 1});
    host.SetParamLayer(310, 2, 2, {0, 1, 0, 1});

    struct Row {
        int32_t index;
        const char* name;
    };
    // Two rows drop out: index -1 and 309. The other five give 12, 3, 5, 5, 0 in row order: a
    // repeated number or parameter stays, and a name without digits gives 0.
    const Row rows[] = {{307, "|ExtMap12"},  {-1, "|ExtMap99"},  {309, "|ExtMap7"},   // 309 has no layer
                        {308, "|ExtTracker3"}, {310, "|ExtMap5"}, {307, "|ExtMap5"}, {308, "Layer"}};
    GrowArray<LinkedLayerEntry> entries;
    for (const Row& row : rows) {
        LinkedLayerEntry e;
        e.paramIndex = row.index;
        e.name = ByteString(row.name);
        entries.Append(e);
    }
    IntArray numbers;
    numbers.Append(42);  // emptied first
    {
        StandInHost::ActiveScope active(host);
        GetLinkedLayerNumbers(host.InData(), entries, numbers);
    }
    ASSERT_EQ(numbers.Count(), 5);
    EXPECT_EQ(numbers[0], 12);
    EXPECT_EQ(numbers[1], 3);
    EXPECT_EQ(numbers[2], 5);
    EXPECT_EQ(numbers[3], 5);
    EXPECT_EQ(numbers[4], 0);
    EXPECT_EQ(host.OpenCheckouts(), 0);

    const GrowArray<LinkedLayerEntry> maps = BuildLayerMapEntries();
    ASSERT_EQ(maps.Count(), 16);
    // Map number n sits at parameter 306 + n, so 16 ends at 322.
    EXPECT_EQ(maps[0].paramIndex, 307);
    EXPECT_STREQ(maps[15].name.CStr(), "|ExtMap16");
    EXPECT_EQ(maps[15].paramIndex, 322);
    host.GlobalSetdown();
}

}  // namespace
