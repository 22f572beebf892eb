/*
 * Takes gradient units through their text form and back, and checks that text, values and name
 * survive. WriteText makes the text and ReadText fills a fresh unit from it, so a value the reader
 * missed shows up as a default. The last test covers assignment, which copies the settings but not
 * the name.
 */
#include "effects/GradientUnit.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <string>

using tolbtest::ReadText;
using tolbtest::WriteText;

TEST(GradientUnitRecord, WriteReadWriteIsIdentical) {
    GradientUnit changed("Sunset \"glow\"");
    changed.targetType = GradientUnit::kTargetCircleAlpha;
    changed.outerEdges = GradientUnit::kEdgesMirror;
    changed.transferMode = GradientUnit::kTransferAdd;
    changed.startPosition[1] = 0.75;
    changed.flip = true;
    changed.oversampling = 3;
    changed.GetGradient().SetWhiteToBlack();
    // The default unit lives on the heap and the changed one on the stack, so only the first is
    // deleted, and only after the last comparison has used it.
    for (GradientUnit* unit : {new GradientUnit(), &changed}) {
        const std::string text = WriteText(*unit);
        GradientUnit read;
        const tolbtest::ReadOutcome outcome = ReadText(read, text);
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_TRUE(outcome.closed);
        EXPECT_EQ(WriteText(read), text);
        EXPECT_TRUE(read.Equals(*unit));
        EXPECT_STREQ(read.Name(), unit->Name());
        if (unit != &changed) delete unit;
    }
}

TEST(GradientUnitRecord, ReadingTable) {
    // In each row one member pointer is null and the check reads through the other. Integers are
    // compared as double, which holds any int32_t exactly.
    struct Case {
        const char* line;
        double GradientUnit::*number;
        int32_t GradientUnit::*value;
        double expected;
    };
    // Cutoffs 128 and 51 come back divided by 255 (51 / 255 = 0.2), while 0.5 and 1 stay as given.
    // The Stretch line appears twice because it sets two members.
    const Case cases[] = {
        {"TargetBrightCutoff 128", &GradientUnit::targetBrightCutoff, nullptr, 128.0 / 255.0},
        {"TargetBrightCutoff 0.5", &GradientUnit::targetBrightCutoff, nullptr, 0.5},
        {"TargetBrightCutoff 1", &GradientUnit::targetBrightCutoff, nullptr, 1.0},
        {"TargetDarkCutoff 51", &GradientUnit::targetDarkCutoff, nullptr, 0.2},
        {"Size many", &GradientUnit::size, nullptr, 100.0},
        {"Stretch 50 Angle 90", &GradientUnit::stretch, nullptr, 50.0},
        {"Stretch 50 Angle 90", &GradientUnit::angle, nullptr, 90.0},
        {"TransferMode \"SoftLight\"", nullptr, &GradientUnit::transferMode, 1},
        {"TransferMode \"MagicGlue3\"", nullptr, &GradientUnit::transferMode, 8},
        {"TargetType \"Sphere\"", nullptr, &GradientUnit::targetType, 2},
        {"TargetProcessing \"OuterGlow\"", nullptr, &GradientUnit::targetProcessing, 5},
        {"OuterEdges \"Wrap\"", nullptr, &GradientUnit::outerEdges, 1},
        {"OuterEdges \"Clamp\"", nullptr, &GradientUnit::outerEdges, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        GradientUnit unit;
        ReadText(unit, std::string(c.line) + "\nend GradientUnit\n");
        EXPECT_DOUBLE_EQ(c.number != nullptr ? unit.*c.number : double(unit.*c.value), c.expected);
    }
    EXPECT_STREQ(TargetTypeName(99), "Alpha");
    EXPECT_STREQ(TransferModeName(0), "Normal");
}

TEST(GradientUnitRecord, AssignKeepsTheNameAndCopiesTheGradient) {
    GradientUnit source("Source");
    source.boost = 12;
    GradientUnit target("Target");
    target.Assign(source);
    EXPECT_STREQ(target.Name(), "Target");
    EXPECT_EQ(target.boost, 12.0);
    EXPECT_TRUE(target.GetGradient().Equals(source.GetGradient()));
    // If both units shared one gradient, this change would reach the source too and Equals would
    // stay true.
    target.GetGradient().colorStops[0].position = 0.9;
    EXPECT_FALSE(target.GetGradient().Equals(source.GetGradient()));
}
