/*
 * Tests the settings record of a flag: its defaults, its text form and what a copy takes over.
 * Text written from one unit is read into another with different values, so a setting lost in
 * reading shows up. The reader treats odd input in two ways: a number out of range is bounded and
 * an unknown word ends in a valid choice, both without a failure, while a value that cannot be
 * used as a number counts as a failure and leaves the field alone.
 */
#include "effects/FlagUnit.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using tolbtest::ReadText;
using tolbtest::WriteText;

namespace {

// The begin and end lines are added here, so a table row holds only the keys it is about.
std::string Block(const std::string& body) { return "begin FlagUnit\n" + body + "end FlagUnit\n"; }

}  // namespace

TEST(FlagUnit, Defaults) {
    // Sizes lose their fraction, and the other defaults agree with the truncated height: 48 x 0.45
    // = 21.6 for the nudge, 48 for the pole offset and 96, twice the height, for the pole length.
    FlagUnit unit("FlagCluster", 64.7, 48.2, 10.0);
    EXPECT_STREQ(unit.name, "FlagCluster");
    EXPECT_EQ(unit.width, 64.0);
    EXPECT_EQ(unit.height, 48.0);
    EXPECT_EQ(unit.scaleX, 10.0);
    EXPECT_DOUBLE_EQ(unit.flagNudge.y, 48.0 * 0.45);
    EXPECT_EQ(unit.poleOffset.y, 48.0);
    EXPECT_EQ(unit.flagpoleLength, 96.0);
    EXPECT_DOUBLE_EQ(unit.flagpoleRadius, 0.96);
    EXPECT_NEAR(unit.defaultWindDirection.x, 0.992, 1e-3);
    EXPECT_NEAR(unit.defaultWindDirection.z, -0.087, 1e-3);
    EXPECT_TRUE(unit.placement.GetMatrix().IsIdentity());
}

TEST(FlagUnit, WriteReadWriteIsByteIdentical) {
    // The quotes inside the name test the escaping: written bare, they would end the name early
    // when it is read.
    FlagUnit source("My \"flag\"", 30, 20, 1.0);
    source.nu = 33;
    source.nv = 12;
    source.meshType = 5;
    source.lockEdge = FlagUnit::kLockTopBottom;
    source.lockPoints = FlagUnit::kPointsTwoCenters;
    source.mass = 2.5;
    source.airFriction = 12.25;
    source.accuracySteps = 3;
    source.useLocalForces = 1;
    source.SetName("Renamed \"flag\"");
    std::snprintf(source.flagpoleName, sizeof source.flagpoleName, "%s", "Pole A");
    source.flagpoleNameIndex = 4;
    source.showFlagpole = 0;
    source.flagpoleType = FlagUnit::kPoleCube;
    source.flagpoleTopCapStyle = FlagUnit::kCapCube;
    source.flagpoleBottomCapStyle = FlagUnit::kCapNone;
    // The seed lies above 2147483647, the largest int32_t, so it is lost if it passes through a
    // signed 32-bit number.
    source.speedGeneratorSeed = 4000000000u;
    source.preRollFrames = 45;
    source.selfCollision = FlagUnit::kCollisionAccurate;
    source.SetFlagNudge({1.5, -2.25, 3});

    const std::string first = WriteText(source);
    // This unit starts with another name, size and settings: a key the reader passed over would
    // keep them and make the second text differ.
    FlagUnit read("Other", 10, 10, 1.0);
    const auto outcome = ReadText(read, first);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(outcome.closed);
    const std::string second = WriteText(read);
    EXPECT_EQ(second, first);
    // These are checked one by one as well, because a key the writer left out would be absent from
    // both texts and the comparison would still hold.
    EXPECT_EQ(read.selfCollision, FlagUnit::kCollisionAccurate);
    EXPECT_EQ(read.speedGeneratorSeed, 4000000000u);
    EXPECT_STREQ(read.name, "Renamed \"flag\"");
}

TEST(FlagUnit, ReadingRules) {
    struct Case {
        const char* name;
        const char* body;
        bool (*check)(const FlagUnit&);
    };
    // Several keys do not store what they are given. MeshType 3 becomes 6, and ShearLR is another
    // way to set meshType, 1 for on and 2 for off. A misspelled word still gives a valid choice:
    // LockEdge Lefft ends as 2. ScaleX and ScaleY are accepted, but the 10.0 from the constructor
    // stays.
    const Case kCases[] = {
        {"MeshType 3 is quadrilaterals", "MeshType 3\n", [](const FlagUnit& u) { return u.meshType == 6; }},
        {"ShearLR on", "ShearLR on\n", [](const FlagUnit& u) { return u.meshType == 1; }},
        {"ShearLR off", "ShearLR off\n", [](const FlagUnit& u) { return u.meshType == 2; }},
        {"Width truncated", "Width 64.9\n", [](const FlagUnit& u) { return u.width == 64.0; }},
        {"ScaleX passed over", "ScaleX 3.0\nScaleY 4.0\n",
         [](const FlagUnit& u) { return u.scaleX == 10.0 && u.scaleY == 10.0; }},
        {"FlagpoleType Cube", "FlagpoleType Cube\n", [](const FlagUnit& u) { return u.flagpoleType == 4; }},
        {"FlagpoleType unknown word", "FlagpoleType Tree\n", [](const FlagUnit& u) { return u.flagpoleType == 1; }},
        {"LockEdge misspelled", "LockEdge Lefft\n", [](const FlagUnit& u) { return u.lockEdge == 2; }},
        {"LockEdge All", "LockEdge All\n", [](const FlagUnit& u) { return u.lockEdge == 8; }},
        {"LockPoints unknown word", "LockPoints Many\n", [](const FlagUnit& u) { return u.lockPoints == 4; }},
        {"cap style unknown word", "FlagpoleBottomCapStyle Star\n",
         [](const FlagUnit& u) { return u.flagpoleBottomCapStyle == 2; }},
        {"SelfCollision unknown word", "SelfCollision Sometimes\n",
         [](const FlagUnit& u) { return u.selfCollision == 1; }},
        {"switch keys", "UseLocalForces on\nShowFlagpole 0\n",
         [](const FlagUnit& u) { return u.useLocalForces == 1 && u.showFlagpole == 0; }},
        // Bounds: a file cannot ask for grids, relaxation or pre-rolls the cloth cannot take.
        {"Nu bounded", "Nu 2000000000\nNv 99999\n",
         [](const FlagUnit& u) { return u.nu == FlagUnit::kMaxGridPoints && u.nv == FlagUnit::kMaxGridPoints; }},
        {"AccuracySteps bounded", "AccuracySteps 2147483647\n",
         [](const FlagUnit& u) { return u.accuracySteps == FlagUnit::kMaxAccuracySteps; }},
        {"PreRollFrames bounded", "PreRollFrames 2147483647\n",
         [](const FlagUnit& u) { return u.preRollFrames == FlagUnit::kMaxPreRollFrames; }},
        {"Height bounded", "Height 1e300\n", [](const FlagUnit& u) { return u.height == FlagUnit::kMaxSize; }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FlagUnit unit("Unit", 64, 48, 10.0);
        const auto outcome = ReadText(unit, Block(c.body));
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_TRUE(c.check(unit));
    }
}

TEST(FlagUnit, BadValuesFailTheirKeyAndKeepTheField) {
    // FlagNudge takes three numbers, and the third read meets the word end. The body therefore
    // brings an end line of its own, and Block still adds one that can close the record.
    const char* kBodies[] = {"Mass nan\n", "Mass inf\n", "Nu twelve\n", "FlagNudge 1 2\nend FlagUnit\n"};
    for (const char* body : kBodies) {
        SCOPED_TRACE(body);
        FlagUnit unit("Unit", 64, 48, 10.0);
        const auto outcome = ReadText(unit, Block(body));
        EXPECT_GE(outcome.failures, 1);
        // 1.0 and 21 are the defaults: a failed key must leave its field untouched, not half set
        // or NaN.
        EXPECT_EQ(unit.mass, 1.0);
        EXPECT_EQ(unit.nu, 21);
    }
}

TEST(FlagUnit, CopiesLeaveTheRecordsOut) {
    FlagUnit source("Source", 20, 10, 2.0);
    source.nu = 9;
    source.placement.SetTranslate({1, 2, 3});
    source.windSpeedRecord.Append(4.0);
    FlagUnit copy("Copy", 64, 48, 1.0);
    copy.gravityRecord.Append({0, -1, 0});
    // CopyFrom neither fills nor empties the records: the source's wind speed does not arrive, and
    // the copy's own gravity entry stays until ClearRecords.
    copy.CopyFrom(source);
    EXPECT_STREQ(copy.name, "Source");
    EXPECT_EQ(copy.nu, 9);
    EXPECT_EQ(copy.scaleX, 2.0);
    EXPECT_EQ(copy.placement.GetTranslate().y, 2.0);
    EXPECT_EQ(copy.windSpeedRecord.Count(), 0);
    EXPECT_EQ(copy.gravityRecord.Count(), 1);
    copy.ClearRecords();
    EXPECT_EQ(copy.gravityRecord.Count(), 0);
}
