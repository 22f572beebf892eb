// The scene clipboard: text blocks with their character objects, parent links, vector
// shapes and shader blocks copied in one scene and pasted into another.

#include "app/DravSceneManager.h"
#include "app/SceneClipboard.h"
#include "app/TolbraneApp.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "extrude/ProfileT.h"
#include "materials/MaterialChannel.h"
#include "materials/MaterialX.h"
#include "materials/ShaderColor.h"
#include "objects/Object.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using apptest::AppFixture;

namespace {

class Clipboard : public AppFixture {
protected:
    SceneX& Scene() { return *Manager().GetScene(); }
    SceneClipboard& Board() { return *app->GetClipboard(); }
    /// "Hi" as 3D text in the working scene; answers its character objects.
    std::vector<Object*> MakeText() {
        Object* text = app->GetObjectManager()->MakeTextObjects("Hi", "DejaVu Sans", 72.0);
        EXPECT_NE(text, nullptr);
        PointerArray letters;
        // The characters are collected through their text block, because MakeTextObjects answers
        // only one object for the whole text.
        app->GetObjectManager()->CollectIndexedCharObjects(*TextBlock::GetTextBlockOfObject(text), letters);
        std::vector<Object*> out;
        for (void* entry : letters) out.push_back(static_cast<Object*>(entry));
        return out;
    }
    /// The object blocks (those with an editor block) of a scene.
    static std::vector<TextBlock*> ObjectBlocks(SceneX& scene) {
        // A scene lists object blocks and editor blocks together, so one text counts twice in
        // TextBlockCount but appears once here.
        std::vector<TextBlock*> out;
        for (int32_t i = 0; i < scene.TextBlockCount(); ++i)
            if (scene.GetTextBlock(i)->EditorBlock() != nullptr) out.push_back(scene.GetTextBlock(i));
        return out;
    }
    static Point3 WorldOrigin(Object& object) {
        // The translation is in the fourth row of the matrix, not in its fourth column.
        const Matrix4& m = object.GetWorldMatrix();
        return {m.m[3][0], m.m[3][1], m.m[3][2]};
    }
};

TEST_F(Clipboard, TextBlockWithItsCharactersGoesToAnotherScene) {
    OpenNewScene();
    std::vector<Object*> letters = MakeText();
    ASSERT_EQ(letters.size(), 2u);
    // One character selected twice over: the block is copied once, with both characters.
    Board().CopyObjects({letters[1], letters[0]});
    ASSERT_TRUE(Board().HasObjects());
    EXPECT_EQ(Board().GetScrapScene()->TextBlockCount(), 2) << "the object block and its editor block";
    std::vector<Object*> scrapObjects;
    Board().GetScrapObjects(scrapObjects);
    EXPECT_EQ(scrapObjects.size(), 2u);
    // Both characters refer to text block 0, the one copied block. The -1 entries below mean that
    // no parent was copied with them.
    EXPECT_EQ(Board().TextBlockIndices(), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(Board().ParentIndices(), (std::vector<int32_t>{-1, -1}));
    // The position is kept by value because the scene holding the letters is about to be replaced;
    // nothing after this point may use them.
    const Point3 before = WorldOrigin(*letters[1]);

    // A new scene replaces the working one; the clipboard keeps its copy.
    OpenNewScene();
    ASSERT_EQ(Scene().TextBlockCount(), 0);
    Object* selectedBefore = nullptr;
    ASSERT_EQ(app->GetObjectManager()->CreateNull(&Scene(), false, false, false), 0);
    // A newly created object is last in the scene, which is how the tests here find it.
    selectedBefore = Scene().GetObject(Scene().ObjectCount() - 1);
    Scene().ClearSelection(false);
    // This selection is there to show that pasting leaves the user's selection as it was.
    Scene().AddToSelection(selectedBefore, false, false, false);

    // Pasting twice shows that the clipboard is not used up and that each paste makes a block of
    // its own.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<Object*> pasted;
        Board().PasteObjects(pasted, Scene(), false);
        ASSERT_EQ(pasted.size(), 2u);
        std::vector<TextBlock*> blocks = ObjectBlocks(Scene());
        ASSERT_EQ(blocks.size(), size_t(round + 1));
        TextBlock* block = blocks.back();
        // Object block and editor block point at each other, and the copied pair must be linked to
        // itself, not to the blocks it came from.
        EXPECT_EQ(block->EditorBlock()->ObjectBlock(), block);
        for (Object* object : pasted) {
            ASSERT_NE(object, nullptr);
            ProfileT* profile = TextBlock::CharProfileOf(object);
            ASSERT_NE(profile, nullptr);
            // In the second round this also fails if the new characters were attached to the block
            // of the first paste.
            EXPECT_EQ(profile->TextBlock(), block);
        }
        EXPECT_NEAR(WorldOrigin(*pasted[1]).x, before.x, 1e-9) << "a letter copied without its parent keeps its place";
        ASSERT_EQ(Scene().SelectionCount(), 1);
        EXPECT_EQ(Scene().GetSelected(0), selectedBefore);
    }
    std::vector<TextBlock*> blocks = ObjectBlocks(Scene());
    EXPECT_STRNE(blocks[0]->GetName(), blocks[1]->GetName());
    EXPECT_NE(std::string(blocks[1]->GetName()).find(" Block"), std::string::npos) << blocks[1]->GetName();
    // Two pastes, each with an object block and its editor block, make four.
    EXPECT_EQ(Scene().TextBlockCount(), 4);
}

TEST_F(Clipboard, PastingIntoTheSourceSceneLeavesTheOriginalBlockWhole) {
    OpenNewScene();
    std::vector<Object*> letters = MakeText();
    ASSERT_EQ(letters.size(), 2u);
    TextBlock* original = TextBlock::GetTextBlockOfObject(letters[0]);
    ASSERT_NE(original, nullptr);
    const std::string editorName = original->EditorBlock()->GetName();
    // Only one letter is selected, yet two objects are pasted below, since a text block is copied
    // with all its characters.
    Board().CopyObjects({letters[0]});
    std::vector<Object*> pasted;
    // Passing true shifts the copy by the duplication offset from the preferences; the other tests
    // pass false and expect the old place.
    Board().PasteObjects(pasted, Scene(), true);
    ASSERT_EQ(pasted.size(), 2u);
    ASSERT_NE(original->EditorBlock(), nullptr);
    EXPECT_EQ(original->EditorBlock()->GetName(), editorName);
    // The source letters must still belong to their first block, as copying could otherwise move
    // them over to the new one.
    EXPECT_EQ(TextBlock::CharProfileOf(letters[0])->TextBlock(), original);
    TextBlock* copy = TextBlock::CharProfileOf(pasted[0])->TextBlock();
    ASSERT_NE(copy, original);
    const double* offset = app->GetPrefs()->duplicationOffset;
    for (int axis = 0; axis < 3; ++axis) EXPECT_DOUBLE_EQ(copy->Origin[axis], original->Origin[axis] + offset[axis]);
}

TEST_F(Clipboard, ChildrenFollowTheirParentsOrKeepTheirPlace) {
    OpenNewScene();
    DravObjectManager& objects = *app->GetObjectManager();
    ASSERT_EQ(objects.CreateNull(&Scene(), false, false, false), 0);
    Object* parent = Scene().GetObject(Scene().ObjectCount() - 1);
    ASSERT_EQ(objects.CreateNull(&Scene(), false, false, false), 0);
    Object* child = Scene().GetObject(Scene().ObjectCount() - 1);
    parent->GetLocalTransform().SetTranslate({100, 0, 0});
    child->GetLocalTransform().SetTranslate({0, 20, 0});
    ASSERT_TRUE(child->SetParent(parent->GetNameRef()));
    // Read after the link is made, so this is the child's place under its parent, which both cases
    // must reproduce.
    const Point3 childWorld = WorldOrigin(*child);

    struct Case {
        const char* name;
        std::vector<Object*> selected;
        bool childUnderParent;
    };
    // The order matters: the child comes last in both selections, so the last pasted object is the
    // child and the first is its parent where that was copied.
    const Case kCases[] = {{"with its parent", {parent, child}, true}, {"alone", {child}, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Board().CopyObjects(c.selected);
        SceneX other("Other");
        std::vector<Object*> pasted;
        Board().PasteObjects(pasted, other, false);
        ASSERT_EQ(pasted.size(), c.selected.size());
        Object* pastedChild = pasted.back();
        ASSERT_NE(pastedChild, nullptr);
        // A child pasted alone may still have a parent node of another type, so the test asks only
        // that no Object is its parent.
        if (c.childUnderParent)
            EXPECT_EQ(pastedChild->GetParent(), pasted.front());
        else
            EXPECT_EQ(dynamic_cast<Object*>(pastedChild->GetParent()), nullptr);
        // A child without its parent has to take the parent's transform into its own, or it would
        // move when pasted.
        const Point3 world = WorldOrigin(*pastedChild);
        EXPECT_NEAR(world.x, childWorld.x, 1e-9);
        EXPECT_NEAR(world.y, childWorld.y, 1e-9);
    }
}

TEST_F(Clipboard, ShapesAndShaderKindsReplaceOnlyTheirOwnKind) {
    OpenNewScene();
    std::vector<Object*> letters = MakeText();
    Board().CopyObjects({letters[0]});
    ASSERT_TRUE(Board().HasObjects());

    CompositeCurve2 square;
    square.MakeRectangle(10, 20);
    // Shapes, input profiles and objects are not held side by side: copying curves drops the
    // objects, and copying profiles then drops the curves.
    Board().CopyCurves({square, square});
    EXPECT_FALSE(Board().HasObjects()) << "copying shapes drops the copied objects";
    EXPECT_EQ(Board().GetCurves().size(), 2u);
    Board().CopyInputProfiles({InputProfile2()});
    EXPECT_TRUE(Board().GetCurves().empty());
    EXPECT_EQ(Board().GetInputProfiles().size(), 1u);

    // A shader block of one scene's material goes into another scene's material.
    auto* gold = new MaterialX(Scene(), "Gold");  // the scene owns it
    ShaderBlock* block = gold->Channel(0)->AddBlock(nullptr);
    block->SetRgbShader(std::make_unique<ShaderColor>(FloatColor{1.0f, 0.0f, 0.0f, 1.0f}));
    // The array is filled first so that the single block copied next has something to replace.
    Board().CopyShaderBlocks({*block, *block});
    Board().CopyShaderBlock(block);
    SceneClipboard::ShaderBlockArray blocks;
    Board().GetShaderBlocks(blocks);
    EXPECT_TRUE(blocks.empty()) << "one block replaces the array";
    ASSERT_NE(Board().GetShaderBlock(), nullptr);
    EXPECT_EQ(Board().GetShader(), nullptr);

    SceneX other("Other");
    auto* silver = new MaterialX(other, "Silver");  // the scene owns it
    // AddBlock makes a new block from the one on the clipboard, here in a material of a different
    // scene.
    ShaderBlock* pasted = silver->Channel(0)->AddBlock(Board().GetShaderBlock());
    auto* color = dynamic_cast<ShaderColor*>(pasted->GetRgbShader());
    // The cast shows that the shader kept its concrete type through both copies, not just its base
    // part.
    ASSERT_NE(color, nullptr);
    EXPECT_FLOAT_EQ(color->GetColor().red, 1.0f);
    EXPECT_FLOAT_EQ(color->GetColor().green, 0.0f);

    Board().CopyShader(block->GetRgbShader());
    EXPECT_EQ(Board().GetShaderBlock(), nullptr) << "one shader replaces the block";
    ASSERT_NE(Board().GetShader(), nullptr);
    // The clipboard holds a shader of its own, so its address must differ from that of the source.
    EXPECT_NE(Board().GetShader(), block->GetRgbShader());
    EXPECT_TRUE(Board().HasObjects() == false);
}

}  // namespace
