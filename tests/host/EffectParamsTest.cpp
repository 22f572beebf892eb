/*
 * Loads the built effect module into a StandInHost and checks what it declares there: which host
 * versions it accepts, and its parameters. ExpectedParams builds the whole list of labels, kinds
 * and identifiers, which one test compares entry by entry, while another reads the settings of
 * chosen entries by index. Global set-up comes first, then parameter set-up, with global set-down
 * at the end. An entry's index and its identifier are separate numbers: the camera type has index
 * 5 and identifier 3.
 */
#include "EffectModuleFixture.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

struct VersionCase {
    const char* name;
    uint16_t major;
    uint16_t minor;
    HostError expected;
};

TEST(EffectGlobalSetup, RefusesHostsOlderThan12_12) {
    // The major number decides first: 11.99 is refused in spite of its higher minor number, and
    // 13.0 passes although 0 is below 12. A refusal shows as error 512.
    const VersionCase cases[] = {{"12.11 refused", 12, 11, 512},
                                 {"12.12 accepted", 12, 12, 0},
                                 {"13.0 accepted", 13, 0, 0},
                                 {"11.99 refused", 11, 99, 512}};
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = LoadEffectHost();
        host->SetHostVersion(c.major, c.minor);
        EXPECT_EQ(host->GlobalSetup(), c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(host->LastOutData().myVersion, 0x100000u);
            EXPECT_EQ(host->LastOutData().outFlags, 0x4008437u);
            EXPECT_EQ(host->LastOutData().outFlags2, 0x148Eu);
        }
        // Set-down runs after a refusal too and must succeed, with no suite left open.
        EXPECT_EQ(host->GlobalSetdown(), 0);
        EXPECT_EQ(host->OpenSuites(), 0);
    }
}

struct Expected {
    std::string label;
    int32_t type;
    int32_t id;
};

// The parameter list as the effect's documentation gives it, indexes from 1.
std::vector<Expected> ExpectedParams() {
    std::vector<Expected> p = {
        {"Scene Preview", kParamNoData, 1},
        {"Use Comp Camera", kParamCheckbox, 123},
        {"Use Comp Lights", kParamCheckbox, 124},
        {"Camera", kParamGroupStart, 2},
        {"Camera Type", kParamPopup, 3},
        {"(L,H) Camera Eye X", kParamFloatSlider, 4},
        {"(L,H) Camera Eye Y", kParamFloatSlider, 5},
        {"(L,H) Camera Eye Z", kParamFloatSlider, 6},
        {"(O,L) Camera Target X", kParamFloatSlider, 7},
        {"(O,L) Camera Target Y", kParamFloatSlider, 8},
        {"(O,L) Camera Target Z", kParamFloatSlider, 9},
        {"(O) Camera Distance", kParamFloatSlider, 10},
        {"(O,H) Camera Tumble Left", kParamFloatSlider, 11},
        {"(O,H) Camera Tumble Up", kParamFloatSlider, 12},
        {"(O,L,H) Camera Roll", kParamFloatSlider, 13},
        {"(O,L,H) Camera Ortho Size", kParamFloatSlider, 122},
        {"Camera", kParamGroupEnd, 14},
        {"Lights", kParamGroupStart, 15},
        {"Light 1 Color", kParamColor, 17},
        {"Light 1 Intensity", kParamFloatSlider, 18},
        {"Light 1 Direction", kParamFloatSlider, 19},
        {"Light 1 Elevation", kParamFloatSlider, 20},
        {"Light 2 Color", kParamColor, 23},
        {"Light 2 Intensity", kParamFloatSlider, 24},
        {"Light 2 Direction", kParamFloatSlider, 25},
        {"Light 2 Elevation", kParamFloatSlider, 26},
        {"Light 3 Color", kParamColor, 29},
        {"Light 3 Intensity", kParamFloatSlider, 30},
        {"Light 3 Direction", kParamFloatSlider, 31},
        {"Light 3 Elevation", kParamFloatSlider, 32},
        {"Lights", kParamGroupEnd, 34},
        {"Sets", kParamGroupStart, 35},
    };
    // The 17 parameters of one set, in order. An empty suffix gives the bare "Set 1" of the outer
    // group's start and end; a null one marks the rotation menu, whose label has no set number.
    const struct {
        const char* suffix;
        int32_t type;
    } block[17] = {{"", kParamGroupStart},          {" X Position", kParamFloatSlider}, {" Y Position", kParamFloatSlider},
                   {" Z Position", kParamFloatSlider}, {" Pivot", kParamGroupStart},     {" X Pivot", kParamFloatSlider},
                   {" Y Pivot", kParamFloatSlider},    {" Z Pivot", kParamFloatSlider},  {" Pivot", kParamGroupEnd},
                   {nullptr, kParamPopup},             {" X Rotation", kParamFloatSlider}, {" Y Rotation", kParamFloatSlider},
                   {" Z Rotation", kParamFloatSlider}, {" X Scale", kParamFloatSlider},  {" Y Scale", kParamFloatSlider},
                   {" Z Scale", kParamFloatSlider},    {"", kParamGroupEnd}};
    for (int s = 0; s < 16; ++s) {
        // Identifiers of sets 1 to 8 come from three runs: nine per set from 36, seven per set
        // from 135 and one per set from 376. Set 1 has 36 to 44, 135 to 141 and 376; set 8 ends
        // the runs at 107, 190 and 383. A ninth set would begin at 108, which closes the Sets
        // group, so later sets need a run of their own.
        const int low[17] = {9 * s + 36, 9 * s + 37, 9 * s + 38, 9 * s + 39, 7 * s + 135, 7 * s + 136,
                             7 * s + 137, 7 * s + 138, 7 * s + 139, s + 376, 9 * s + 40, 9 * s + 41,
                             9 * s + 42, 7 * s + 140, 7 * s + 141, 9 * s + 43, 9 * s + 44};
        for (int k = 0; k < 17; ++k) {
            const std::string label =
                block[k].suffix == nullptr ? "Rotation Order" : "Set " + std::to_string(s + 1) + block[k].suffix;
            // Sets 9 to 16 take one identifier per parameter from 17s + 248 on.
            const int id = s < 8 ? low[k] : 17 * s + 248 + k;
            // Set 9 has 384 to 400, and set 16 ends at 519, just before the 520 of Layer Map 11.
            p.push_back({label, block[k].type, id});
        }
    }
    p.push_back({"Sets", kParamGroupEnd, 108});
    p.push_back({"Layer Maps", kParamGroupStart, 109});
    for (int k = 1; k <= 10; ++k) p.push_back({"Layer Map " + std::to_string(k), kParamLayer, 109 + k});
    // Layer Maps 1 to 10 take 110 to 119 and 120 closes their group, so the other six can't go on
    // from there. They step by 3 from 520.
    const int laterIds[6] = {520, 523, 526, 529, 532, 535};
    for (int k = 11; k <= 16; ++k) p.push_back({"Layer Map " + std::to_string(k), kParamLayer, laterIds[k - 11]});
    p.push_back({"Layer Maps", kParamGroupEnd, 120});
    p.push_back({"Composite On Original", kParamCheckbox, 121});
    p.push_back({"Online Documentation", kParamNoData, 375});
    return p;
}

class EffectParamsSetup : public ::testing::Test {
protected:
    void SetUp() override {
        host = LoadEffectHost();
        // A fatal failure in SetUp skips the test body, so no test reads definitions after a
        // failed set-up; TearDown still runs.
        ASSERT_EQ(host->GlobalSetup(), 0);
        ASSERT_EQ(host->ParamsSetup(), 0);
    }
    void TearDown() override { host->GlobalSetdown(); }
    std::unique_ptr<StandInHost> host;
};

TEST_F(EffectParamsSetup, DefinesThe325ParametersWithLabelsKindsAndUniqueIds) {
    // One more than the list below, which leaves out index 0.
    EXPECT_EQ(host->LastOutData().numParams, 326);
    EXPECT_EQ(host->UIRegistrations(), 1);
    const std::vector<Expected> expected = ExpectedParams();
    // Fatal, since the loop reads expected up to place 324.
    ASSERT_EQ(expected.size(), 325u);
    ASSERT_EQ(host->ParamCount(), 326);
    std::set<int32_t> ids;
    for (int32_t i = 1; i <= 325; ++i) {
        SCOPED_TRACE("parameter " + std::to_string(i));
        const HostParamDef& d = host->Definition(i);
        EXPECT_EQ(std::string(d.name), expected[size_t(i - 1)].label);
        EXPECT_EQ(d.paramType, expected[size_t(i - 1)].type);
        EXPECT_EQ(d.id, expected[size_t(i - 1)].id);
        // Catches an identifier used twice in the effect and the expected list alike, which the
        // comparison above would let pass.
        EXPECT_TRUE(ids.insert(d.id).second) << "id " << d.id << " used twice";
    }
}

TEST_F(EffectParamsSetup, DefinitionsCarryTheirSettings) {
    // Camera type: three choices, the first chosen (host counts from 1).
    const HostParamDef& type = host->Definition(5);
    EXPECT_STREQ(type.popup.names, "Orbit|Look At|Hand Held");
    EXPECT_EQ(type.popup.numChoices, 3);
    EXPECT_EQ(type.popup.value, 1);
    EXPECT_EQ(type.flags, 66);
    // A camera slider.
    const HostParamDef& distance = host->Definition(12);
    EXPECT_EQ(distance.floatSlider.value, 907.0);
    EXPECT_EQ(distance.floatSlider.defaultValue, 907.0);
    // The slider's own end is 3000, though values up to 100000 are valid.
    EXPECT_EQ(distance.floatSlider.validMax, 100000.0f);
    EXPECT_EQ(distance.floatSlider.sliderMax, 3000.0f);
    EXPECT_EQ(distance.floatSlider.precision, 2);
    EXPECT_FLOAT_EQ(distance.floatSlider.curveTolerance, 0.05f);
    EXPECT_EQ(distance.flags, 96);
    // Light 2's colour: 1, 0.87058824, 0.69803923 → 255, 222, 178.
    const HostParamDef& color = host->Definition(23);
    EXPECT_EQ(color.color.alpha, 255);
    EXPECT_EQ(color.color.red, 255);
    EXPECT_EQ(color.color.green, 222);
    EXPECT_EQ(color.color.blue, 178);
    const HostParamDef& color3 = host->Definition(27);
    EXPECT_EQ(color3.color.green, 181);
    EXPECT_EQ(color3.color.blue, 161);
    // Groups start collapsed.
    EXPECT_EQ(host->Definition(4).flags, kParamFlagCollapse);
    EXPECT_EQ(host->Definition(17).flags, kParamFlagCollapse);
    // Scale slider of a set: 1..30000, slider 1..500, default 100.
    const HostParamDef& scale = host->Definition(184);
    // Set n starts at index 33 + 17(n - 1): set 9 starts at 169, and its Z scale is 15 further on,
    // at 184. The rotation menu comes 9 after the start, at 42 for set 1 and 161 for set 8.
    EXPECT_EQ(std::string(scale.name), "Set 9 Z Scale");
    EXPECT_EQ(scale.floatSlider.value, 100.0);
    EXPECT_EQ(scale.floatSlider.validMin, 1.0f);
    EXPECT_EQ(scale.floatSlider.sliderMax, 500.0f);
    // Rotation order menu.
    EXPECT_STREQ(host->Definition(42).popup.names, "XYZ|XZY|YXZ|YZX|ZXY|ZYX");
    EXPECT_EQ(host->Definition(42).id, 376);
    EXPECT_EQ(host->Definition(161).id, 383);
    // Layer maps and checkboxes.
    EXPECT_EQ(host->Definition(307).flags, 64);
    EXPECT_EQ(host->Definition(324).flags, 96);
    EXPECT_EQ(host->Definition(324).checkbox.value, 0);
    // Custom-UI areas: window and picture button.
    const HostParamDef& preview = host->Definition(1);
    EXPECT_EQ(preview.uiWidth, 370);
    EXPECT_EQ(preview.uiHeight, 270);
    EXPECT_EQ(preview.uiFlags, 130);
    // The hexadecimal literal is unsigned, so the cast gives a positive 64-bit value; a number
    // widened from a negative 32-bit one would not match.
    EXPECT_EQ(preview.arb.refcon, int64_t(0xDEADBEEF));
    EXPECT_EQ(preview.arb.id, 1);
    const HostParamDef& button = host->Definition(325);
    EXPECT_EQ(button.uiWidth, 175);
    EXPECT_EQ(button.uiHeight, 20);
    // Differs from the preview's value in its last digit, so the two areas can be told apart.
    EXPECT_EQ(button.arb.refcon, int64_t(0xDEADBEEB));
}

}  // namespace
