// The scene's rules for the objects of a text's characters: a linked text is selected as
// a whole, keeping only some objects takes the others' characters out of their text, and
// merges and merge names keep each text's characters with their own block.

#include "text/TextBlock.h"

#include "extrude/ObjectX.h"
#include "extrude/ProfileT.h"
#include "objects/ObjectP.h"
#include "scene/MemberRegistry.h"
#include "scene/SceneMerge.h"
#include "scene/SceneX.h"
#include "text/TextChar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

Names SelectedNames(const SceneX& scene) {
    Names names;
    for (int32_t i = 0; i < scene.SelectionCount(); ++i) names.push_back(scene.GetSelected(i)->GetName());
    return names;
}

// The names of the scene's objects of the characters of the block of that name, with
// their character indexes ("Hi H@0").
Names CharacterObjects(const SceneX& scene, const char* blockName) {
    Names names;
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        SceneMember* object = scene.GetObject<SceneMember>(i);
        SceneMember* block = nullptr;
        int32_t index = -1;
        if (!scene::FindTextCharacter(object, block, index) || block == nullptr) continue;
        if (std::string(block->GetName()) == blockName)
            names.push_back(std::string(object->GetName()) + "@" + std::to_string(index));
    }
    return names;
}

// A text as the object manager builds it: the block (and its editor block), the text
// object named by the block's official name, and under it one extruded object a
// character whose face is that character's profile.
struct Text {
    TextBlock* block = nullptr;
    ObjectP* object = nullptr;
    std::vector<ObjectX*> letters;
};

Text MakeText(SceneX& scene, const char* official, const char* letters, int32_t linkMode = 1) {
    Text text;
    const std::string prefix = official;
    text.block = new TextBlock(scene, (prefix + " Block").c_str());  // the scene owns its members
    text.block->SetOfficialName(ByteString(official));
    text.block->IsLinked = linkMode;
    text.object = new ObjectP(scene, official);
    for (int32_t i = 0; letters[i] != '\0'; ++i) {
        TextChar* character = text.block->AddChar();
        character->Char = uint8_t(letters[i]);
        const std::string name = prefix + " " + letters[i];
        auto* profile = new ProfileT(scene, (name + " profile").c_str(), text.block, i);
        auto* letter = new ObjectX(scene, name.c_str());
        letter->SetFace(profile->GetName());
        letter->SetParent(text.object->GetNameRef());
        text.letters.push_back(letter);
    }
    return text;
}

TEST(SceneTextRules, LinkedTextIsSelectedAsItsTextObject) {
    struct Case {
        const char* label;
        int32_t linkMode;
        bool withTextObject;
        bool promotion;
        Names expected;
    };
    const Case kCases[] = {
        {"linked", 1, true, true, {"Hi", "Hi H", "Hi i", "Hi !"}},
        {"never set counts as linked", 0, true, true, {"Hi", "Hi H", "Hi i", "Hi !"}},
        {"unlinked: letter by letter", 2, true, true, {"Hi i"}},
        {"no text object of the official name", 1, false, true, {"Hi i"}},
        {"promotion switched off", 1, true, false, {"Hi i"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        SceneX scene;
        Text text = MakeText(scene, "Hi", "Hi!", c.linkMode);
        if (!c.withTextObject) text.object->SetName("Elsewhere");
        SceneX::SetSelectionPromotion(c.promotion);
        scene.SelectOnly(text.letters[1], true);
        SceneX::SetSelectionPromotion(true);
        EXPECT_EQ(SelectedNames(scene), c.expected);
    }
}

TEST(SceneTextRules, PromotionOrder) {
    SceneX scene;
    auto* cube = new ObjectP(scene, "Cube");
    Text text = MakeText(scene, "Hi", "Hi");

    // A letter added after another object: the text follows that object.
    scene.SelectOnly(cube, true);
    scene.ToggleSelection(text.letters[0], true);
    EXPECT_EQ(SelectedNames(scene), (Names{"Cube", "Hi", "Hi H", "Hi i"}));

    // A letter first: its text object comes to the front, the rest keep their order.
    scene.ClearSelection(true);
    scene.AddToSelection(text.letters[1], true, true, false);
    scene.AddToSelection(cube, true, true, false);
    EXPECT_TRUE(scene.PromoteLinkedSelection());
    EXPECT_EQ(SelectedNames(scene), (Names{"Hi", "Cube", "Hi H", "Hi i"}));
    EXPECT_FALSE(scene.PromoteLinkedSelection());

    // Unlinking (the object list's link button) lets a letter be picked on its own.
    text.block->IsLinked = 2;
    scene.SelectOnly(text.letters[1], true);
    EXPECT_EQ(SelectedNames(scene), Names{"Hi i"});
}

TEST(SceneTextRules, KeepOnlyObjectsTakesTheOthersCharactersOut) {
    struct Case {
        const char* label;
        Names kept;
        int32_t charsLeft;  ///< -1: the block is gone
        Names letters;
    };
    const Case kCases[] = {
        {"last letter kept", {"Cube", "Hi !"}, 1, {"Hi !@0"}},
        {"middle letters go", {"Hi H", "Hi !"}, 2, {"Hi H@0", "Hi !@1"}},
        {"every letter kept", {"Hi", "Hi H", "Hi i", "Hi !"}, 3, {"Hi H@0", "Hi i@1", "Hi !@2"}},
        {"no letter kept: the block goes", {"Cube"}, -1, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        SceneX scene;
        new ObjectP(scene, "Cube");
        Text text = MakeText(scene, "Hi", "Hi!");
        GrowArray<SceneMember*> kept;
        for (const std::string& name : c.kept) kept.Append(scene.FindMember(name.c_str()));
        scene.KeepOnlyObjects(kept);
        TextBlock* block = scene.FindTextBlock("Hi Block");
        if (c.charsLeft < 0) {
            EXPECT_EQ(block, nullptr);
            EXPECT_EQ(scene.FindTextBlock("Hi Block - Editor TextBlock"), nullptr);
            continue;
        }
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->CharCount(), c.charsLeft);
        EXPECT_EQ(CharacterObjects(scene, "Hi Block"), c.letters);
    }
}

TEST(SceneTextRules, KeepOnlyObjectsLeavesABlockAloneForAnIndexOutsideIt) {
    SceneX scene;
    Text text = MakeText(scene, "Hi", "Hi");
    scene::SetTextCharacterIndex(*text.letters[1], 7);
    GrowArray<SceneMember*> kept;
    kept.Append(text.letters[0]);
    scene.KeepOnlyObjects(kept);
    ASSERT_NE(scene.FindTextBlock("Hi Block"), nullptr);
    EXPECT_EQ(scene.FindTextBlock("Hi Block")->CharCount(), 2);
    EXPECT_EQ(CharacterObjects(scene, "Hi Block"), Names{"Hi H@0"});
}

// A merged text brings its own letters: the target's letters of a block of that name give
// way, unless the incoming members are renamed (then both texts stay), and never when the
// incoming text brings no letters.
TEST(SceneTextRules, MergedTextReplacesTheLettersOfItsBlock) {
    struct Case {
        const char* label;
        MergeResolver resolver;
        bool sourceLetters;
        Names letters;
    };
    const MergeResolver replace = [](SceneMember*, SceneMember*) { return kMergeReplace; };
    const MergeResolver rename = [](SceneMember*, SceneMember*) { return kMergeRename | kMergeForAll; };
    const Case kCases[] = {
        {"replace", replace, true, {"Hi H@0", "Hi o@1"}},
        {"rename keeps both", rename, true, {"Hi H@0", "Hi i@1", "Hi !@2"}},
        {"no resolver keeps both", MergeResolver(), true, {"Hi H@0", "Hi i@1", "Hi !@2"}},
        {"incoming text without letters", replace, false, {"Hi H@0", "Hi i@1", "Hi !@2"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        SceneX target;
        Text old = MakeText(target, "Hi", "Hi!");
        target.SelectOnly(old.letters[2], true);
        SceneX source;
        Text incoming = MakeText(source, "Hi", "Ho");
        if (!c.sourceLetters) {
            for (ObjectX* letter : incoming.letters) source.DeleteMember(letter);
        }
        target.MergeScene(source, c.resolver, nullptr, false);
        EXPECT_EQ(target.SelectionCount(), 0);
        EXPECT_EQ(CharacterObjects(target, "Hi Block"), c.letters);
    }
}

TEST(SceneTextRules, PrepareMergeNamesKeepsTextsApart) {
    SceneX target;
    MakeText(target, "Hi", "H");
    SceneX source;
    Text text = MakeText(source, "Hi", "Hi");
    auto* glyph = new ObjectX(source, "Glyph");
    glyph->SetFace((new ProfileT(source, "glyph profile", text.block, 1))->GetName());
    PrepareMergeNames(source, target);

    EXPECT_EQ(text.block->GetOfficialName(true).View(), "Hi.1");
    EXPECT_STREQ(text.object->GetName(), "Hi.1");
    EXPECT_STREQ(text.letters[0]->GetName(), "Hi Block H");
    EXPECT_STREQ(text.letters[1]->GetName(), "Hi Block i");
    EXPECT_STREQ(glyph->GetName(), "Hi Block?");
}

}  // namespace
