/*
 * Checks how the forces manager looks up a wind speed between key frames, generates such keys from
 * a preset and a seed, and carries its settings through a text block. The last test joins these: a
 * second manager, given the same animation range, reads the block and must arrive at the same
 * keys.
 */
#include "managers/DravForcesManager.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string WriteBlock(DravForcesManager& forces) {
    tolbtest::TextStream out;
    forces.WriteBlock(out);
    return out.output;
}

// Reads a block written by WriteBlock (its "begin" line skipped) into the manager.
void ReadBlock(const std::string& text, DravForcesManager& forces) {
    tolbtest::TextStream in(text.substr(text.find('\n') + 1));
    // Pushing the manager raises the stack above 1, and the end of its block brings it back, which
    // ends the loop.
    in.PushObject(&forces);
    while (in.StackDepth() > 1 && in.HasInput()) ASSERT_EQ(in.ProcessNextCommand(), 0);
}
}  // namespace

TEST(DravForcesManager, WindSpeedAtFrame) {
    DravForcesManager forces;
    EXPECT_EQ(forces.WindSpeedAtFrame(10), 11.0);
    forces.windKeyFrames = {0, 30};
    forces.windKeySpeeds = {6, 10};
    struct Case {
        double frame;
        double speed;
    } const cases[] = {{15, 8}, {-1, 11}, {40, 10}, {0, 6}, {30, 10}};
    // Frame 15 lies halfway between 6 and 10, giving 8. After the last key its speed holds, but
    // before the first the answer is 11, as with no keys.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_DOUBLE_EQ(forces.WindSpeedAtFrame(c.frame), c.speed);
    }
    // Two keys at one frame: that frame takes the first of them, without a division by 0.
    forces.windKeyFrames = {0, 10, 10, 20};
    forces.windKeySpeeds = {1, 2, 3, 4};
    EXPECT_DOUBLE_EQ(forces.WindSpeedAtFrame(10), 2);
    // Uses the second key at frame 10: halfway from 3 to 4.
    EXPECT_DOUBLE_EQ(forces.WindSpeedAtFrame(15), 3.5);
}

TEST(DravForcesManager, WindCurves) {
    DravForcesManager forces;
    for (int32_t preset : {0, 1, 12}) {
        forces.GenerateWindCurve(preset, 300, 30);
        EXPECT_TRUE(forces.windKeyFrames.empty());
    }
    // A negative length still leaves one key.
    forces.GenerateWindCurve(4, -5, 30);
    ASSERT_EQ(forces.windKeyFrames.size(), 1u);
    EXPECT_EQ(forces.windKeySpeeds[0], 10.0);

    forces.windGeneratorSeed = 987654;
    forces.GenerateWindCurve(8, 600, 30);
    const auto frames = forces.windKeyFrames;
    const auto speeds = forces.windKeySpeeds;
    ASSERT_GT(frames.size(), 3u);
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_LE(frames[i - 1], frames[i]);
    for (double speed : speeds) {
        EXPECT_GE(speed, 20 - 15);
        EXPECT_LE(speed, 20 + 15);
    }
    // The seed is unchanged, so a second run must repeat the same keys.
    forces.GenerateWindCurve(8, 600, 30);
    EXPECT_EQ(forces.windKeyFrames, frames);
    EXPECT_EQ(forces.windKeySpeeds, speeds);
}

TEST(DravForcesManager, BlockRoundTripRegeneratesTheCurve) {
    DravForcesManager forces;
    forces.windSpeed = 7.5;
    forces.windDirAngle = 12;
    forces.gravity = 3;
    forces.windGeneratorSeed = 123456789;
    forces.SetAnimationRange(450, 25);
    forces.GenerateWindCurve(6, 450, 25);
    std::string text = WriteBlock(forces);
    EXPECT_NE(text.find("WindGeneratorSeed 123456789.000000\n"), std::string::npos);

    DravForcesManager read;
    // Set before reading, because the keys are generated again for this range.
    read.SetAnimationRange(450, 25);
    ReadBlock(text, read);
    EXPECT_EQ(read.windGeneratorSeed, 123456789u);
    EXPECT_EQ(read.currentWindSpeedPreset, 6);
    EXPECT_EQ(read.windKeyFrames, forces.windKeyFrames);
    EXPECT_EQ(read.windKeySpeeds, forces.windKeySpeeds);
    EXPECT_EQ(WriteBlock(read), text);
}
