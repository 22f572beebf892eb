/*
 * Checks the text form of WarpInstance and WarpUnit by writing a record, reading it into a fresh
 * one and writing that again; equal text means nothing was lost on the way. Hand-written lines
 * cover unknown words, alternative keys and refused blocks. Comparison, reset, copying and the
 * animated value array are tested on the same records, with Changed() supplying an instance whose
 * fields carry distinctive values.
 */
#include "effects/WarpInstance.h"
#include "effects/WarpUnit.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <string>

using tolbtest::ReadText;
using tolbtest::WriteText;

namespace {

// Returns the same values on each call, so tests can compare against a second Changed() instead of
// keeping a copy.
WarpInstance Changed() {
    WarpInstance w;
    w.style = int32_t(WarpStyle::SpherifyCustom);
    w.axis = WarpInstance::kAxisZ;
    w.amount = -37.5;
    w.limits = 123.25;
    w.smoothing = 0.3;
    w.center = Point3{1.5, -2, 3};
    w.overrideWarpUnitValues = false;
    w.globLoc = WarpInstance::kGlobal;
    w.whatToWarp = WarpInstance::kWarpPosRot;
    w.useRippleControls = true;
    w.numWaves = 9;
    Matrix4 target;
    target.SetEulerRotation(10, 20, 30, "xyz");
    // With an entry in the last row the matrix is no longer a pure rotation, so a TargetInverse
    // that merely transposed it would fail the identity check in TargetInverseAndComparison.
    target.m[3][0] = 5;
    w.warpTargetFrame = 12;
    w.SetTargetMatrix(target);
    return w;
}

}  // namespace

TEST(WarpInstanceRecord, WriteReadWriteIsIdentical) {
    for (WarpInstance source : {WarpInstance(), Changed()}) {
        const std::string text = WriteText(source);
        WarpInstance read;
        // Start from the opposite flag, so that the flag in the text has to be applied by the
        // reader and cannot match by default.
        read.overrideWarpUnitValues = !source.overrideWarpUnitValues;
        const tolbtest::ReadOutcome outcome = ReadText(read, text);
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_TRUE(outcome.closed);
        EXPECT_EQ(WriteText(read), text);
        EXPECT_EQ(read.HasTarget(), source.HasTarget());
    }
    // Without the target keys the record writes neither back.
    WarpInstance plain;
    EXPECT_EQ(WriteText(plain).find("WarpTarget"), std::string::npos);
}

TEST(WarpInstanceRecord, WordsOutsideTheEnumerationsReadAsTheFirstValue) {
    struct Case {
        const char* line;
        // Names the member that the line should set, so one loop can check different fields.
        int32_t WarpInstance::*field;
        int32_t expected;
    };
    const Case cases[] = {
        {"Style \"Wobble\"", &WarpInstance::style, 1},
        {"Style \"bendfromcenter\"", &WarpInstance::style, 1},
        {"Style \"Spherify_800x600\"", &WarpInstance::style, 15},
        {"Axis \"W\"", &WarpInstance::axis, 1},
        {"GlobLoc \"global\"", &WarpInstance::globLoc, 1},
        {"WhatToWarp \"PosRotScale\"", &WarpInstance::whatToWarp, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WarpInstance w;
        // The text holds only the body of the record and its end line, since ReadText is already
        // given the object to fill.
        ReadText(w, std::string(c.line) + "\nend WarpInstance\n");
        EXPECT_EQ(w.*c.field, c.expected);
    }
    // Numbers without a style name still yield a printable string, not a null pointer.
    EXPECT_STREQ(WarpStyleName(0), "None");
    EXPECT_STREQ(WarpStyleName(18), "None");
}

TEST(WarpInstanceRecord, TargetInverseAndComparison) {
    const WarpInstance w = Changed();
    Matrix4 product;
    MultiplyMatrix4(product, w.TargetInverse(), w.TargetMatrix());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0 : 0.0, 1e-12);

    WarpInstance a;
    WarpInstance b;
    // Equals allows a small difference: 10.0 and 10.0005 count as equal, while 10.002 is already
    // too far away.
    a.extentLeft = 10.0;
    b.extentLeft = 10.0005;
    EXPECT_TRUE(a.Equals(b));
    b.extentLeft = 10.002;
    EXPECT_FALSE(a.Equals(b));
    b.Assign(Changed());
    EXPECT_TRUE(b.Equals(Changed()));

    WarpInstance reset = Changed();
    reset.SetDefaults();
    // SetDefaults brings limits back from 123.25 to 300 but leaves this flag as Changed() set it.
    EXPECT_FALSE(reset.overrideWarpUnitValues);
    EXPECT_EQ(reset.limits, 300.0);
}

TEST(WarpInstanceRecord, AnimatedValuesGoOutAndComeBackInOrder) {
    const WarpInstance source = Changed();
    Point3Array values{10};
    source.AppendAnimatedValues(values, 7.0);
    // Stops the test here on a wrong count, because the lines below index into the array.
    ASSERT_EQ(values.Count(), WarpInstance::kAnimatedValueCount);
    // The first entry pairs the time passed in, 7, with amount in y; the center's y of -2 travels
    // in the y of entry 6.
    EXPECT_EQ(values[0].x, 7.0);
    EXPECT_EQ(values[0].y, -37.5);
    EXPECT_EQ(values[6].y, -2.0);
    WarpInstance target;
    // Nine entries are too few for a full set. SetAnimatedValues must then take none of them, not
    // even the amount in entry 0, so the target still equals a new instance.
    Point3Array nine{10};
    for (int i = 0; i < 9; ++i) nine.Append(values[i]);
    target.SetAnimatedValues(nine);
    EXPECT_TRUE(target.Equals(WarpInstance()));
    target.SetAnimatedValues(values);
    EXPECT_EQ(target.amount, -37.5);
    EXPECT_EQ(target.limits, 123.25);
    EXPECT_EQ(target.center.y, -2.0);
}

TEST(WarpUnitRecord, DefaultTextAndRoundTrip) {
    WarpUnit unit;
    const std::string defaults = WriteText(unit);
    // This key is left out of the default text, although the reader accepts it, as ReadingTable
    // shows.
    EXPECT_EQ(defaults.find("NumMotionBlurPasses"), std::string::npos);
    for (const char* line : {"GlobLoc \"Local\"", "RenderingStyle \"Wireframe\"", "RenderingShading \"Highlights\"",
                             "begin WarpInstance 0", "begin WarpInstance 2", "RotOrder xyz"})
        EXPECT_NE(defaults.find(line), std::string::npos) << line;

    // Each of the three instances gets a different change, or keeps a different flag, so blocks
    // read into the wrong slot would show up below.
    unit.Instance(0).overrideWarpUnitValues = false;
    unit.Instance(1).style = int32_t(WarpStyle::Taper);
    unit.Instance(2).amount = 77;
    unit.sizeTop = 42.5;
    unit.cameraMode = 2;
    unit.light2Color = FloatColor{0.25f, 0.5f, 0.75f, 1.0f};
    const std::string text = WriteText(unit);
    WarpUnit read;
    const tolbtest::ReadOutcome outcome = ReadText(read, text);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(WriteText(read), text);
    EXPECT_FALSE(read.Instance(0).overrideWarpUnitValues);
    EXPECT_TRUE(read.Instance(1).overrideWarpUnitValues);
    EXPECT_EQ(read.Instance(1).style, int32_t(WarpStyle::Taper));
    EXPECT_EQ(read.Instance(2).amount, 77.0);

    const std::unique_ptr<WarpUnit> copy = WarpUnit::WarpUnitCopy(read);
    EXPECT_EQ(WriteText(*copy), text);
    // The reset has to undo every change made above, including the flag of Instance(0), which
    // WarpInstance::SetDefaults alone leaves false.
    copy->SetDefaults();
    EXPECT_EQ(WriteText(*copy), defaults);
}

TEST(WarpUnitRecord, ReadingTable) {
    struct Case {
        const char* line;
        // Each case fills exactly one of the two member pointers: number for a double field, value
        // for an int32_t field. The other stays null and must not be applied to the unit.
        double WarpUnit::*number;
        int32_t WarpUnit::*value;
        double expected;
    };
    // The Detail keys set the same fields as the GeometryDivisions keys but on a shifted scale:
    // DraftDetail 8 gives 4 and 10 gives 6, whereas BestDetail 2 gives 3. BestGeometryDivisions 5
    // is stored unchanged.
    const Case cases[] = {
        {"DraftDetail 8", &WarpUnit::draftGeometryDivisions, nullptr, 4},
        {"DraftDetail 10", &WarpUnit::draftGeometryDivisions, nullptr, 6},
        {"BestDetail 2", &WarpUnit::bestGeometryDivisions, nullptr, 3},
        {"BestGeometryDivisions 5", &WarpUnit::bestGeometryDivisions, nullptr, 5},
        {"LineLayout \"Hexagon\"", nullptr, &WarpUnit::lineLayout, 0},
        {"LineLayout \"Triangle\"", nullptr, &WarpUnit::lineLayout, 3},
        {"GlobLoc \"Galactic\"", nullptr, &WarpUnit::globLoc, 1},
        {"CameraMode \"LookAt\"", nullptr, &WarpUnit::cameraMode, 2},
        {"NumMotionBlurPasses 9", nullptr, &WarpUnit::numMotionBlurPasses, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WarpUnit unit;
        ReadText(unit, std::string(c.line) + "\nend WarpUnit\n");
        // The integer is widened to double so that both kinds of field compare with the one
        // expected column.
        EXPECT_EQ(c.number != nullptr ? unit.*c.number : double(unit.*c.value), c.expected);
    }
}

TEST(WarpUnitRecord, AnInstanceIndexOutsideTheThreeIsRefused) {
    // The refused block's lines share names with the record's own keys; they must not land there.
    const std::string text =
        "SizeRight 20\nbegin WarpInstance 7\nGlobLoc \"Global\"\nNumWaves 11\nSpherifyCustomWidth 5\nend WarpInstance\n"
        "begin WarpInstance x\nNumWaves 12\nend WarpInstance\n"
        "SizeLeft 10\nend WarpUnit\n";
    WarpUnit unit;
    const tolbtest::ReadOutcome outcome = ReadText(unit, text);
    // One failure for each refused begin line, index 7 and index x. The lines inside those blocks
    // are skipped without adding failures of their own.
    EXPECT_EQ(outcome.failures, 2);
    EXPECT_TRUE(outcome.closed);
    // These three still hold a new unit's values, not the "Global", 11, 12 or 5 from the refused
    // blocks.
    EXPECT_EQ(unit.globLoc, 1);
    EXPECT_EQ(unit.numWaves, 5);
    EXPECT_EQ(unit.spherifyCustomWidth, 800.0);
    // This line comes after both refused blocks, so it shows that their end lines closed only the
    // blocks and that reading went on in the unit.
    EXPECT_EQ(unit.sizeLeft, 10.0);
    for (int i = 0; i < WarpUnit::kInstanceCount; ++i) EXPECT_TRUE(unit.Instance(i).Equals(WarpInstance()));
}
