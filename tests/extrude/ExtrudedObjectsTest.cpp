// The editing code's questions about the extruded objects among scene members.

#include "extrude/ExtrudedObjects.h"

#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "scene/Group.h"
#include "scene/SceneX.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An extruded object of the style; the scene owns both.
ObjectX* Extruded(SceneX& scene, const char* name, const char* styleName, int32_t kind) {
    // A second call with the same style name reuses the style made by the first, so both objects
    // share it, and the kind passed last holds for both.
    ObjectXStyle* style = scene.FindObjectStyle(styleName);
    if (style == nullptr) style = new ObjectXStyle(scene, styleName, kAllParts);
    style->extrusionStyle = kind;
    auto* object = new ObjectX(scene, name);
    EXPECT_EQ(object->SetStyle(styleName), 0);
    return object;
}

TEST(ExtrudedObjects, OnlyAPlainExtrusionIsPlain) {
    SceneX scene;
    const ObjectX* plain = Extruded(scene, "plain", "flat", kExtrusionPlain);
    const ObjectX* lathe = Extruded(scene, "lathe", "turned", kExtrusionLathe);
    const ObjectX* noodle = Extruded(scene, "noodle", "tube", kExtrusionNoodle);
    const auto* unstyled = new ObjectX(scene, "unstyled");
    const auto* group = new Group(scene, "group");
    EXPECT_TRUE(IsPlainExtrusion(plain));
    EXPECT_FALSE(IsPlainExtrusion(lathe));
    EXPECT_FALSE(IsPlainExtrusion(noodle));
    EXPECT_FALSE(IsPlainExtrusion(unstyled));
    EXPECT_FALSE(IsPlainExtrusion(group));
    // The style is a scene member too, and its kind is the plain one, yet the answer is no: only
    // an object that uses such a style counts.
    EXPECT_FALSE(IsPlainExtrusion(plain->Style()));
    EXPECT_FALSE(IsPlainExtrusion(nullptr));
}

// Two texts of one style give it once; a group stands for its children (not deeper), and
// members that are no extruded objects give nothing.
TEST(ExtrudedObjects, TextObjectStylesAreCollectedOnce) {
    SceneX scene;
    ObjectX* first = Extruded(scene, "first", "shared", kExtrusionPlain);
    ObjectX* second = Extruded(scene, "second", "shared", kExtrusionPlain);
    ObjectX* inGroup = Extruded(scene, "inGroup", "grouped", kExtrusionLathe);
    ObjectX* deeper = Extruded(scene, "deeper", "deep", kExtrusionPlain);
    auto* group = new Group(scene, "group");
    auto* inner = new Group(scene, "inner");
    // Parents are looked up by name, so both groups must exist by now. The tree becomes group >
    // (inGroup, inner > deeper), which leaves deeper two levels below group.
    ASSERT_TRUE(inGroup->SetParentByName("group"));
    ASSERT_TRUE(inner->SetParentByName("group"));
    ASSERT_TRUE(deeper->SetParentByName("inner"));

    // Comparing the names as a list checks order and repeats as well as membership.
    const auto names = [](const GrowArray<ObjectXStyle*>& styles) {
        std::vector<std::string> out;
        for (const ObjectXStyle* style : styles) out.emplace_back(style->GetName());
        return out;
    };
    GrowArray<ObjectXStyle*> styles;
    styles.Append(first->Style());  // emptied first
    SceneMember* const texts[] = {first, second, nullptr};
    CollectTextObjectStyles(texts, styles);
    EXPECT_EQ(names(styles), std::vector<std::string>{"shared"});

    // The group yields "grouped" from its direct child, while "deep" under inner stays out; second
    // adds "shared", and a style passed as a member adds nothing.
    SceneMember* const mixed[] = {group, second, first->Style()};
    // The array still holds "shared" from the call before; were it kept, "shared" would come ahead
    // of "grouped".
    CollectTextObjectStyles(mixed, styles);
    EXPECT_EQ(names(styles), (std::vector<std::string>{"grouped", "shared"}));

    // With no members at all, the two styles left from the last call must still be cleared.
    CollectTextObjectStyles({}, styles);
    EXPECT_EQ(styles.Count(), 0);
}

}  // namespace
