/*
 * Checks a scene light from three sides: its setters and getters, the scene text it writes and
 * reads, and how it is compared and copied. Several tests are tables in which each case gets a
 * fresh scene and light, applies its callback and compares the result, so no case inherits
 * another's state. Text from WriteText is either cut down to the light's own lines or fed back
 * through ReadText, whose outcome tells whether the block closed, how many lines failed and which
 * messages came up. Read results are held against a Values record that starts at a new light's
 * defaults, so a line that disturbs an unrelated setting also fails.
 */
#include "scene/LightX.h"

#include "support/SceneTextStream.h"
#include "scene/CameraX.h"
#include "scene/SceneX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using tolbtest::ReadOutcome;
using tolbtest::ReadText;
using tolbtest::WriteText;

namespace {

double CosDegrees(double degrees) { return std::cos(degrees * std::numbers::pi / 180.0); }

// The lines of a block with their indentation removed.
std::vector<std::string> Lines(const std::string& text) {
    // std::getline drops the newline and adds no empty entry after a final one, so "a\nb\n" gives
    // two lines. Only spaces are stripped; a leading tab would stay.
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(' ');
        // A line that is empty or all spaces has no first non-space character. It becomes an empty
        // string here, because substr with npos as its start would throw.
        lines.push_back(start == std::string::npos ? std::string() : line.substr(start));
    }
    return lines;
}

// The light's own lines: everything between the camera's last line and the end line.
std::vector<std::string> LightLines(LightX& light) {
    std::vector<std::string> lines = Lines(WriteText(light));
    std::vector<std::string> own;
    // The flag turns on at the camera's scale-vertically line. If that line is missing, the result
    // stays empty and the comparison with the expected lines fails.
    bool afterCamera = false;
    for (const std::string& line : lines) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        if (line.rfind("end ", 0) == 0) break;
        if (afterCamera) own.push_back(line);
        // Set after the push above, so the marker line itself stays out of the result and
        // collection begins with the line that follows it.
        if (line.rfind("scale-vertically ", 0) == 0) afterCamera = true;
    }
    return own;
}

TEST(Light, NewLightIsAPointLightOfTheLightList) {
    SceneX scene;
    LightX light(scene, "key");
    EXPECT_EQ(light.GetKind(), kKindLight);
    EXPECT_STREQ(light.ClassName(), "LightX");
    ASSERT_EQ(scene.LightCount(), 1);
    // Nothing adds the light by hand: constructing it with the scene is enough for the scene to
    // list it and find it by name.
    EXPECT_EQ(scene.FindLight("key"), &light);
    EXPECT_EQ(light.GetMode(), CameraMode::Transform);
    EXPECT_STREQ(light.GetLocalTransform().GetRotateOrder(), "zyx");
    EXPECT_EQ(light.GetLightType(), LightType::Point);
    EXPECT_EQ(light.GetFalloff(), LightFalloff::None);
    EXPECT_DOUBLE_EQ(light.GetDistance(), 5000.0);
    // The stored cosines come from the degree factor 0.01745329278, a few 1e-10 off.
    EXPECT_NEAR(light.GetCosInner(), CosDegrees(15.0), 1e-8);
    // At 30 degrees the factor's error of 2.6e-10 per degree adds up to 7.8e-9 radians. The cosine
    // moves by that times sin 30, about 3.9e-9, which fits within 1e-8.
    EXPECT_NEAR(light.GetCosOuter(), CosDegrees(30.0), 1e-8);
    EXPECT_FALSE(light.CastsShadow());
    EXPECT_EQ(light.GetShadowImage(), nullptr);
    // Has to be read before MarkChanged below, since it checks the state a new light starts in.
    EXPECT_FALSE(light.IsChanged());
    light.MarkChanged();
    EXPECT_TRUE(light.IsChanged());
}

TEST(Light, WrittenLightLinesByType) {
    // The lines are compared as whole vectors, so a missing, extra or reordered line fails the
    // case just as a wrong value does.
    struct Case {
        const char* name;
        std::function<void(LightX&)> setUp;
        std::vector<std::string> lines;
    };
    // The type decides which lines appear: a spot adds the angles line between distance and
    // falloff, while an ambient light leaves out distance, falloff and all shadow lines.
    const Case kCases[] = {
        {"default point",
         [](LightX&) {},
         {"type POINT", "distance 5000.000000", "falloff NONE", "color 1.000000 1.000000 1.000000 1.000000",
          "intensity 1.000000", "shadow 0", "shadow-softness 6", "shadow-darkness 0.800000",
          "shadowmap-xres 512", "shadowmap-yres 512"}},
        {"ambient writes type, colour and intensity only",
         [](LightX& l) {
             l.SetType(LightType::Ambient);
             l.SetIntensity(0.25);
         },
         {"type AMBIENT", "color 1.000000 1.000000 1.000000 1.000000", "intensity 0.250000"}},
        {"spot with the default cone",
         [](LightX& l) { l.SetType(LightType::Spot); },
         {"type SPOT", "distance 5000.000000", "angles 15.000000 30.000000", "falloff NONE",
          "color 1.000000 1.000000 1.000000 1.000000", "intensity 1.000000", "shadow 0", "shadow-softness 6",
          "shadow-darkness 0.800000", "shadowmap-xres 512", "shadowmap-yres 512"}},
        {"directional with values",
         [](LightX& l) {
             l.SetType(LightType::Directional);
             l.SetFalloff(LightFalloff::Linear);
             l.SetDistance(250.0);
             l.SetColor({0.5f, 0.25f, 0.0f, 1.0f});
             l.SetCastsShadow(true);
             l.SetShadowSoftness(1);
             l.SetShadowDarkness(0.5);
             l.SetShadowMapWidth(1024);
             l.SetShadowMapHeight(256);
         },
         {"type DIRECTIONAL", "distance 250.000000", "falloff LINEAR",
          "color 0.500000 0.250000 0.000000 1.000000", "intensity 1.000000", "shadow 1", "shadow-softness 1",
          "shadow-darkness 0.500000", "shadowmap-xres 1024", "shadowmap-yres 256"}},
    };
    for (const Case& c : kCases) {
        // Adds the case name to any failure reported inside this loop pass; the expectations
        // themselves do not say which row they belong to.
        SCOPED_TRACE(c.name);
        SceneX scene;
        LightX light(scene, "l");
        c.setUp(light);
        EXPECT_EQ(LightLines(light), c.lines);
    }
}

TEST(Light, WriteReadWriteIsByteIdentical) {
    struct Case {
        const char* name;
        std::function<void(LightX&)> setUp;
    };
    const Case kCases[] = {
        {"default", [](LightX&) {}},
        {"spot",
         [](LightX& l) {
             l.SetType(LightType::Spot);
             l.SetSpotAngles(20.0, 42.5);
             l.SetFalloff(LightFalloff::InverseSquare);
             l.SetColor({0.1f, 0.2f, 0.3f, 0.9f});
             l.SetIntensity(3.75);
             l.SetCastsShadow(true);
             l.GetLocalTransform().SetTranslate({10.0, -20.0, 30.0});
             l.GetLocalTransform().SetRotate({15.0, 30.0, 45.0});
         }},
        {"directional",
         [](LightX& l) {
             l.SetType(LightType::Directional);
             l.SetFalloff(LightFalloff::Abrupt);
             l.SetDistance(123.5);
             l.SetShadowSoftness(12);
             l.SetShadowDarkness(0.35);
             l.SetShadowMapWidth(2048);
         }},
        {"ambient",
         [](LightX& l) {
             l.SetType(LightType::Ambient);
             l.SetColor({0.2f, 0.2f, 0.25f, 1.0f});
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        LightX source(scene, "source");
        c.setUp(source);
        // Rounding to six decimals happens in this first write: 0.1f becomes 0.100000. Reading
        // that and writing it again must give the same digits, which is why the texts can be
        // compared exactly.
        const std::string first = WriteText(source);

        SceneX other;
        // The copy starts under another name, so the texts can match only if reading also takes
        // over the name held in the text.
        LightX copy(other, "copy");
        ReadOutcome outcome = ReadText(copy, first);
        EXPECT_TRUE(outcome.closed);
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_TRUE(outcome.messages.empty());
        EXPECT_EQ(WriteText(copy), first);
        // The ambient case rests on the text comparison alone. Its text holds no distance, falloff
        // or shadow lines, while EqualValues also looks at those settings.
        if (source.GetLightType() != LightType::Ambient) {
            EXPECT_TRUE(copy.EqualValues(source));
        }
    }
}

TEST(Light, SceneFactoryMakesLights) {
    SceneX scene;
    LightX source(scene, "source");
    source.SetType(LightType::Spot);
    source.SetColor({1.0f, 0.5f, 0.25f, 1.0f});
    const std::string block = WriteText(source);

    SceneX target;
    ReadOutcome outcome =
        ReadText(target, "begin SceneX\n" + block + "begin LightX\nend LightX\nend SceneX\n");
    EXPECT_EQ(outcome.failures, 0);
    // An assertion rather than an expectation: the pointers fetched by index below are used
    // without a null check, so the test must stop here if a light is missing.
    ASSERT_EQ(target.LightCount(), 2);
    // Lights are indexed in the order of their blocks, so 0 is the written source and 1 is the
    // empty block after it.
    auto* read = target.GetLight<LightX>(0);
    EXPECT_STREQ(read->GetName(), "source");
    EXPECT_EQ(read->GetLightType(), LightType::Spot);
    EXPECT_EQ(WriteText(*read), block);
    // A block without a name line keeps its automatic name.
    EXPECT_EQ(std::string(target.GetLight<LightX>(1)->GetName()).rfind("light", 0), 0u);
}

// The values the scene text can change, for comparing a read light with its expectation.
struct Values {
    // These defaults must stay equal to those of a newly built light, because a case states only
    // what its text changes. If a light default changes, this record has to follow.
    LightType type = LightType::Point;
    LightFalloff falloff = LightFalloff::None;
    float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    double intensity = 1.0;
    double distance = 5000.0;
    // Computed with the exact pi / 180 instead of being taken from a light, so the comparison
    // needs a tolerance.
    double cosInner = CosDegrees(15.0);
    double cosOuter = CosDegrees(30.0);
    bool shadow = false;
    int32_t softness = 6;
    double darkness = 0.8;
    int32_t width = 512;
    int32_t height = 512;
};

// Compares the whole record, not just the setting a case is about, so a line that is skipped or
// fails is also shown to have left everything else alone.
void ExpectValues(LightX& light, const Values& v) {
    EXPECT_EQ(light.GetLightType(), v.type);
    EXPECT_EQ(light.GetFalloff(), v.falloff);
    EXPECT_FLOAT_EQ(light.GetColor().red, v.rgba[0]);
    EXPECT_FLOAT_EQ(light.GetColor().green, v.rgba[1]);
    EXPECT_FLOAT_EQ(light.GetColor().blue, v.rgba[2]);
    EXPECT_FLOAT_EQ(light.GetColor().alpha, v.rgba[3]);
    EXPECT_DOUBLE_EQ(light.GetIntensity(), v.intensity);
    EXPECT_DOUBLE_EQ(light.GetDistance(), v.distance);
    // Degree factor 0.01745329278 against the exact one: a few 1e-10.
    EXPECT_NEAR(light.GetCosInner(), v.cosInner, 1e-7);
    // For an outer angle of 40 degrees the shift is 40 x 2.6e-10 x sin 40, about 7e-9, well within
    // 1e-7.
    EXPECT_NEAR(light.GetCosOuter(), v.cosOuter, 1e-7);
    EXPECT_EQ(light.CastsShadow(), v.shadow);
    EXPECT_EQ(light.GetShadowSoftness(), v.softness);
    EXPECT_DOUBLE_EQ(light.GetShadowDarkness(), v.darkness);
    EXPECT_EQ(light.GetShadowMapWidth(), v.width);
    EXPECT_EQ(light.GetShadowMapHeight(), v.height);
}

// One line read into a default light. The reader's loop reports a failed line and goes
// on; a warning leaves a message but no failure.
TEST(Light, ReadingValueLines) {
    // The last two fields tell the outcomes apart. A value that cannot be read counts as a
    // failure, while an unknown type or falloff word gives a warning and no failure; in both cases
    // the old value stays.
    struct Case {
        const char* name;
        std::string text;
        std::function<void(Values&)> expect;
        int failures;
        bool warned;
    };
    // A word far longer than any real type name must end like any other unknown type: one warning,
    // no failure, and the type still Point.
    const std::string longWord(1000, 'W');
    const Case kCases[] = {
        {"type spot", "type SPOT\n", [](Values& v) { v.type = LightType::Spot; }, 0, false},
        {"type ambient", "type AMBIENT\n", [](Values& v) { v.type = LightType::Ambient; }, 0, false},
        {"unknown type is skipped", "type LASER\nintensity 2\n", [](Values& v) { v.intensity = 2.0; }, 0,
         true},
        {"type in lower case is skipped", "type spot\n", [](Values&) {}, 0, true},
        {"over-long type word", "type " + longWord + "\n", [](Values&) {}, 0, true},
        {"falloff linear", "falloff LINEAR\n", [](Values& v) { v.falloff = LightFalloff::Linear; }, 0, false},
        {"unknown falloff is skipped", "falloff SOFT\n", [](Values&) {}, 0, true},
        {"colour", "color 0.5 0.25 0 0.75\n",
         [](Values& v) {
             // Colour is taken as a whole or not at all. In the two cases after this one the first
             // three numbers are readable, yet a bad fourth leaves all four components at 1.
             v.rgba[0] = 0.5f;
             v.rgba[1] = 0.25f;
             v.rgba[2] = 0.0f;
             v.rgba[3] = 0.75f;
         },
         0, false},
        {"unreadable colour keeps the colour", "color 0.5 0.25 0 abc\n", [](Values&) {}, 1, false},
        {"colour that is not a number", "color 0.5 0.25 0 nan\n", [](Values&) {}, 1, false},
        {"intensity", "intensity 2.5\n", [](Values& v) { v.intensity = 2.5; }, 0, false},
        {"unreadable intensity", "intensity bright\n", [](Values&) {}, 1, false},
        {"infinite intensity", "intensity inf\n", [](Values&) {}, 1, false},
        {"distance", "distance 250\n", [](Values& v) { v.distance = 250.0; }, 0, false},
        {"unreadable distance", "distance far\n", [](Values&) {}, 1, false},
        {"angles", "angles 10 40\n",
         [](Values& v) {
             // The inner angle comes first on the line, and the light keeps cosines, so the
             // expectation is converted from degrees.
             v.cosInner = CosDegrees(10.0);
             v.cosOuter = CosDegrees(40.0);
         },
         0, false},
        {"outer narrower than inner", "angles 20 10\n",
         [](Values& v) {
             // The outer cone cannot be narrower than the inner one: with 20 and 10 the outer
             // angle is raised to 20, and both cosines are equal.
             v.cosInner = CosDegrees(20.0);
             v.cosOuter = CosDegrees(20.0);
         },
         0, false},
        {"angles above 90", "angles 120 150\n",
         [](Values& v) {
             // Angles stop at 90 degrees, where the cosine is 0, so 120 and 150 both end there
             // instead of giving negative cosines.
             v.cosInner = 0.0;
             v.cosOuter = 0.0;
         },
         0, false},
        {"angle that is not a number", "angles 20 nan\n", [](Values&) {}, 1, false},
        {"one angle only", "angles 20\n", [](Values&) {}, 1, false},
        {"shadow 1", "shadow 1\n", [](Values& v) { v.shadow = true; }, 0, false},
        {"shadow on", "shadow on\n", [](Values& v) { v.shadow = true; }, 0, false},
        {"shadow 2 is not on", "shadow 2\n", [](Values&) {}, 0, false},
        {"softness", "shadow-softness 3\n", [](Values& v) { v.softness = 3; }, 0, false},
        {"unreadable softness", "shadow-softness soft\n", [](Values&) {}, 1, false},
        {"darkness", "shadow-darkness 0.25\n", [](Values& v) { v.darkness = 0.25; }, 0, false},
        {"map size", "shadowmap-xres 1024\nshadowmap-yres 128\n",
         [](Values& v) {
             // Two lines are read in one case, each setting its own side. In the next case
             // 99999999999 exceeds the 32-bit limit of 2147483647, so the line fails and the width
             // stays 512.
             v.width = 1024;
             v.height = 128;
         },
         0, false},
        {"map size beyond 32 bits", "shadowmap-xres 99999999999\n", [](Values&) {}, 1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        LightX light(scene, "l");
        // The text has no end line, so whether the block closed is not checked here.
        ReadOutcome outcome = ReadText(light, c.text);
        EXPECT_EQ(outcome.failures, c.failures);
        bool warned = false;
        for (const std::string& message : outcome.messages) {
            // Only messages that begin with "Warning:" count, so the cases that expect a failure
            // must not produce one.
            if (message.rfind("Warning:", 0) == 0) warned = true;
        }
        EXPECT_EQ(warned, c.warned);
        // Starts from the defaults for each case, then the callback applies the one change that
        // the text should have caused.
        Values expected;
        c.expect(expected);
        ExpectValues(light, expected);
    }
}

TEST(Light, EndLines) {
    // A block closes only on its own class name, matched exactly and with case. Any other name
    // leaves it open and counts as one failure, even CameraX, whose values a light also carries.
    struct Case {
        std::string text;
        bool closed;
        int failures;
    };
    const Case kCases[] = {
        {"end LightX\n", true, 0},
        {"end CameraX\n", false, 1},
        {"end lightx\n", false, 1},
        {"end " + std::string(500, 'L') + "\n", false, 1},
    };
    for (const Case& c : kCases) {
        // Cuts the label to 20 characters, so the case with 500 letters does not flood a failure
        // message.
        SCOPED_TRACE(c.text.substr(0, 20));
        SceneX scene;
        LightX light(scene, "l");
        ReadOutcome outcome = ReadText(light, c.text);
        EXPECT_EQ(outcome.closed, c.closed);
        EXPECT_EQ(outcome.failures, c.failures);
    }
}

// An unknown light type inside a scene does not stop the scene: the lines after it are
// still read, into the light and into the members after it.
TEST(Light, UnknownTypeDoesNotStopTheScene) {
    SceneX scene;
    ReadOutcome outcome = ReadText(scene,
                                   "begin SceneX\n"
                                   "begin LightX\n name \"odd\"\n type AREA\n intensity 0.5\nend LightX\n"
                                   "begin LightX\n name \"next\"\n type SPOT\nend LightX\n"
                                   "end SceneX\n");
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(outcome.closed);
    ASSERT_EQ(scene.LightCount(), 2);
    auto* odd = scene.FindLight<LightX>("odd");
    ASSERT_NE(odd, nullptr);
    // AREA is not a known type, so the light keeps the Point it was created with, while the
    // intensity on the following line is still applied.
    EXPECT_EQ(odd->GetLightType(), LightType::Point);
    EXPECT_DOUBLE_EQ(odd->GetIntensity(), 0.5);
    EXPECT_EQ(scene.FindLight<LightX>("next")->GetLightType(), LightType::Spot);
}

TEST(Light, SettersIgnoreValuesOutsideTheirRange) {
    SceneX scene;
    LightX light(scene, "l");
    // Starts from Spot rather than the default Point, so a setter that fell back to the default on
    // a bad value would be noticed.
    light.SetType(LightType::Spot);
    light.SetType(static_cast<LightType>(7));
    light.SetType(static_cast<LightType>(-1));
    EXPECT_EQ(light.GetLightType(), LightType::Spot);
    light.SetFalloff(LightFalloff::Abrupt);
    light.SetFalloff(static_cast<LightFalloff>(4));
    EXPECT_EQ(light.GetFalloff(), LightFalloff::Abrupt);

    light.SetSpotAngles(20.0, 45.0);
    // One unusable angle rejects the pair: although 10 is valid by itself, the outer angle must
    // still read 45 afterwards.
    light.SetSpotAngles(std::nan(""), 10.0);
    // Zero is neither expected angle, so an output that GetSpotAngles left unwritten would fail
    // the checks below.
    double inner = 0.0;
    double outer = 0.0;
    light.GetSpotAngles(AngleUnit::Degrees, inner, outer);
    // Degrees through the stored cosines and the factors 0.01745329278 / 57.2957786667.
    EXPECT_NEAR(inner, 20.0, 1e-6);
    EXPECT_NEAR(outer, 45.0, 1e-6);
    light.GetSpotAngles(AngleUnit::Radians, inner, outer);
    // The degree factor 0.01745329278 is 2.6e-10 above pi / 180: 1.2e-8 at 45 degrees.
    EXPECT_NEAR(inner, std::numbers::pi / 9.0, 5e-8);
    // pi / 9 is 20 degrees and pi / 4 is 45 degrees, the same pair as above in radians.
    EXPECT_NEAR(outer, std::numbers::pi / 4.0, 5e-8);
}

TEST(Light, EqualValues) {
    struct Case {
        const char* name;
        std::function<void(LightX&)> change;
        bool equal;
    };
    // Each change touches a single group of values, so a false result points at the one comparison
    // responsible.
    const Case kCases[] = {
        {"same", [](LightX&) {}, true},
        {"shadow-map size is not compared",
         [](LightX& l) {
             l.SetShadowMapWidth(64);
             l.SetShadowMapHeight(2048);
         },
         true},
        {"camera values are not compared", [](LightX& l) { l.SetLens(85.0); }, true},
        {"colour within 0.001",
         [](LightX& l) {
             // Differs from the default 1.0 by 0.0005, which is under the limit; the next case
             // differs by 0.002 and is over it.
             l.SetColor({0.9995f, 1.0f, 1.0f, 1.0f});
         },
         true},
        {"colour beyond 0.001",
         [](LightX& l) {
             l.SetColor({0.998f, 1.0f, 1.0f, 1.0f});
         },
         false},
        {"intensity", [](LightX& l) { l.SetIntensity(1.01); }, false},
        {"distance", [](LightX& l) { l.SetDistance(4999.0); }, false},
        {"type", [](LightX& l) { l.SetType(LightType::Spot); }, false},
        {"falloff", [](LightX& l) { l.SetFalloff(LightFalloff::Linear); }, false},
        {"cone", [](LightX& l) { l.SetSpotAngles(15.0, 35.0); }, false},
        {"shadow flag", [](LightX& l) { l.SetCastsShadow(true); }, false},
        {"softness", [](LightX& l) { l.SetShadowSoftness(7); }, false},
        {"darkness", [](LightX& l) { l.SetShadowDarkness(0.5); }, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        // The two names differ in every case, including the one expected to be equal, so the name
        // plays no part in the comparison.
        LightX a(scene, "a");
        LightX b(scene, "b");
        c.change(b);
        EXPECT_EQ(a.EqualValues(b), c.equal);
        // Asked both ways round, because the result must not depend on which light does the
        // comparing.
        EXPECT_EQ(b.EqualValues(a), c.equal);
    }
    SceneX scene;
    LightX light(scene, "light");
    CameraX camera(scene, "camera");
    // A plain camera is accepted as the argument but never equals a light, even when both are
    // newly made.
    EXPECT_FALSE(light.EqualValues(camera));
}

// Stands in for a rendered shadow image with fixed answers. The copy test needs only its address,
// as a non-null pointer that copies must not take over.
class StubShadowImage : public ShadowImage {
public:
    int32_t GetWidth() const override { return 1; }
    int32_t GetHeight() const override { return 1; }
    // Returns a reference to the member below, so it is valid only as long as this object lives.
    const Matrix4& GetLightMatrix() const override { return matrix; }
    void GetExtents(double out[6]) const override {
        // Fills all six values, so a caller never reads an unset extent.
        for (int i = 0; i < 6; ++i) out[i] = 0.0;
    }
    double GetPerspectiveScale() const override { return 1.0; }
    double ShadowFactorAt(int32_t, int32_t, double) const override { return 1.0; }
    Matrix4 matrix;
};

TEST(Light, CopiesTakeLightValuesButNotFrameState) {
    SceneX scene;
    LightX source(scene, "source");
    source.SetType(LightType::Directional);
    source.SetColor({0.25f, 0.5f, 0.75f, 1.0f});
    source.SetIntensity(2.0);
    source.SetCastsShadow(true);
    source.SetShadowMapWidth(64);
    source.GetLocalTransform().SetRotate({0.0, 90.0, 0.0});
    // Run after the rotation is set, so the source already carries a direction worked out from its
    // transform when the copies are made.
    source.UpdateLightDirection();
    StubShadowImage image;
    source.SetShadowImage(&image);

    SceneX other;
    // Three ways to copy are held to the same result: construction with a given name, construction
    // with a mode that makes a unique name, and assignment to an existing light.
    LightX named(other, "named", source);
    LightX byMode(other, source, kCopyUniqueName);
    LightX assigned(other, "assigned");
    assigned.AssignLight(source);
    for (LightX* copy : {&named, &byMode, &assigned}) {
        SCOPED_TRACE(copy->GetName());
        EXPECT_TRUE(copy->EqualValues(source));
        // Needs its own check, since EqualValues does not look at the shadow-map size.
        EXPECT_EQ(copy->GetShadowMapWidth(), 64);
        EXPECT_EQ(copy->GetShadowImage(), nullptr);
        // Each copy must be registered in the second scene under its own name, and the lookup must
        // give back that very object.
        EXPECT_EQ(other.FindLight(copy->GetName()), copy);
    }
    // The transform is copied too: a turn of 90 degrees about y puts sin 90 = 1 in this element,
    // where an unrotated matrix has 0.
    EXPECT_NEAR(assigned.GetWorldMatrix().m[2][0], 1.0, 1e-9);
}

}  // namespace
