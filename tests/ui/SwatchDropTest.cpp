// Swatches dragged with the mouse: a material swatch dropped on an object of a scene view
// dresses the part under the pointer (a copy of the material, or the swatch's own with Alt,
// every selected object when the object is selected), and swatches dropped on swatches
// reorder the bin through the material manager.

#include "ViewTestSupport.h"
#include "WindowDrag.h"

#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/DravObjectStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravObjectStyleManager.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "ui/controls/DravSwatchControl.h"

#include "materials/MaterialStack.h"
#include "materials/MaterialX.h"
#include "toolkit/qvPicture.h"
#include "foundation/FloatColor.h"

#include "platform/win/Win32Windows.h"

#include <set>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

constexpr int kW = 200;
constexpr int kH = 150;

class SwatchDrop : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        FrontCamera("|CamFront", true, 400.0);
        left = Cube("Left", 120, {-100, 0, 0});
        right = Cube("Right", 120, {100, 0, 0});
        view = std::make_unique<DravSceneView>(qvRect(20, 20, 20 + kW, 20 + kH), top.get(), 1, "|CamFront", false);
        view->SetCameraByName(&Scene(), "|CamFront");
        gold = AddSwatch("Gold", 0.9f);
        jade = AddSwatch("Jade", 0.1f);
        for (int i = 0; i < 2; ++i) {
            const int x = 240 + i * 60;
            swatches.push_back(std::make_unique<DravSwatchControl>(qvRect(x, 20, x + 60, 80), top.get(),
                                                                   DravMaterialManager::kBinSwatchId + i, 1, true,
                                                                   false, true, false));
            swatches.back()->SetStyle(Materials().At(i), false);
            swatches.back()->SetCell(0, i);
        }
    }
    void TearDown() override {
        swatches.clear();
        view.reset();
        ViewFixture::TearDown();
    }
    StyleList& Materials() { return app->GetMaterialManager()->Styles(); }
    DravMaterialStyle* AddSwatch(const char* name, float red) {
        auto* material = new MaterialX(Scene(), name);
        material->SetBaseColor(FloatColor{red, 0.5f, 0.5f, 1.0f});
        auto* style = new DravMaterialStyle(&Scene(), *material, 1);
        style->SetThumbnail(std::make_unique<qvPicture>(50, 50, 24));
        Materials().AddAt(style, -2, -2);
        return style;
    }
    // The materials the object's six parts use.
    static std::set<std::string> PartMaterials(Object& object) {
        std::set<std::string> names;
        for (int32_t part = 0; part < 6; ++part) {
            MaterialStack* stack = object.MaterialStackAt(part, true);
            SceneMember* material = stack != nullptr ? stack->GetFirstMaterial() : nullptr;
            if (material != nullptr) names.insert(material->GetName());
        }
        return names;
    }
    static void DragBetween(qvWindow& from, int x0, int y0, qvWindow& to, int x1, int y1, bool alt = false) {
        uitest::DragBetween(from, x0, y0, to, x1, y1, alt);
    }

    ObjectP* left = nullptr;
    ObjectP* right = nullptr;
    DravMaterialStyle* gold = nullptr;
    DravMaterialStyle* jade = nullptr;
    std::unique_ptr<DravSceneView> view;
    std::vector<std::unique_ptr<DravSwatchControl>> swatches;
};

TEST_F(SwatchDrop, AMaterialDroppedOnAnObjectGivesItsPartACopyAndWithAltTheSwatchsOwn) {
    // The left cube covers view pixels 25..75 across, the right one 125..175.
    DragBetween(*swatches[0], 30, 30, *view, 50, 75);
    const std::set<std::string> afterFirst = PartMaterials(*left);
    EXPECT_EQ(afterFirst.count("Gold"), 0u) << "without Alt the object gets a copy";
    bool copied = false;
    for (const std::string& name : afterFirst) copied = copied || name.rfind("Gold", 0) == 0;
    EXPECT_TRUE(copied);
    EXPECT_EQ(PartMaterials(*right).count("Gold"), 0u) << "only the object under the pointer";
    EXPECT_EQ(gold->GetSelectState(), 1) << "the dropped swatch is the bin's selection";

    // Each drop without Alt makes a material of its own; with Alt the swatch's own is shared.
    const int32_t materialsBefore = Scene().MaterialCount();
    DragBetween(*swatches[0], 30, 30, *view, 150, 75);
    EXPECT_EQ(Scene().MaterialCount(), materialsBefore + 1);
    DragBetween(*swatches[1], 30, 30, *view, 150, 75, true);
    EXPECT_EQ(PartMaterials(*right).count("Jade"), 1u);
    EXPECT_EQ(jade->GetMaterial()->GetName(), std::string("Jade"));
}

TEST_F(SwatchDrop, DroppingOnASelectedObjectDressesTheWholeSelection) {
    Scene().AddToSelection(left, false, false, false);
    Scene().AddToSelection(right, false, false, false);
    app->GetObjectManager()->SelectionChanged(true);
    DragBetween(*swatches[1], 30, 30, *view, 150, 75, true);
    EXPECT_EQ(PartMaterials(*left).count("Jade"), 1u);
    EXPECT_EQ(PartMaterials(*right).count("Jade"), 1u);
}

TEST_F(SwatchDrop, ADropOnEmptySpaceOrOnTheSwatchItselfChangesNothing) {
    const std::set<std::string> before = PartMaterials(*left);
    const int32_t materialsBefore = Scene().MaterialCount();
    DragBetween(*swatches[0], 30, 30, *view, 100, 5);
    EXPECT_EQ(PartMaterials(*left), before);
    EXPECT_EQ(Scene().MaterialCount(), materialsBefore) << "no stray material from a missed drop";
    DragBetween(*swatches[0], 10, 10, *swatches[0], 50, 50);
    EXPECT_EQ(Materials().At(0), gold);
}

// A swatch that passes over the view and is let go elsewhere copies nothing, however often
// it enters; the box that shows where it would land follows the pointer and goes with it.
TEST_F(SwatchDrop, ASwatchPassingOverTheViewCopiesNothingUntilItIsDropped) {
    const int32_t materialsBefore = Scene().MaterialCount();
    int fx = 0, fy = 0, vx = 0, vy = 0;
    swatches[0]->GetScreenPosition(fx, fy);
    view->GetScreenPosition(vx, vy);
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    SimulateMouse(MouseAction::Move, fx + 30, fy + 30);
    SimulateMouse(MouseAction::LeftDown, fx + 30, fy + 30);
    Pump();
    struct Step {
        int x, y;  // view pixels
        int32_t dropKind, boxX;
    };
    const Step path[] = {{50, 75, 1, 50}, {60, 70, 1, 60}, {-40, 70, 0, -1}, {150, 75, 1, 150}, {-40, 70, 0, -1}};
    for (const Step& step : path) {
        SimulateMouse(MouseAction::Move, vx + step.x, vy + step.y);
        Pump();
        EXPECT_EQ(view->DropKind(), step.dropKind) << step.x;
        EXPECT_EQ(view->GetRenderState().dropBoxX, step.boxX) << step.x;
        EXPECT_EQ(Scene().MaterialCount(), materialsBefore) << "nothing is copied on the way";
    }
    SimulateMouse(MouseAction::LeftUp, vx - 40, vy + 70);
    Pump();
    EXPECT_EQ(Scene().MaterialCount(), materialsBefore) << "let go beside the view";
    // The drop is where the copy is made, once.
    DragBetween(*swatches[0], 30, 30, *view, 150, 75);
    EXPECT_EQ(Scene().MaterialCount(), materialsBefore + 1);
    EXPECT_EQ(view->GetRenderState().dropBoxX, -1);
    EXPECT_EQ(view->DropKind(), 0);
}

TEST_F(SwatchDrop, ABinSwatchDroppedOnAnotherGoesBeforeIt) {
    DragBetween(*swatches[1], 30, 30, *swatches[0], 30, 30);
    EXPECT_EQ(jade->GetRow(), 0);
    EXPECT_EQ(jade->GetColumn(), 0);
    EXPECT_EQ(gold->GetColumn(), 1);
    EXPECT_EQ(Materials().At(0), jade) << "the list follows the grid";
}

}  // namespace

namespace {

// An object-style swatch dropped on the view beside the selected letters restyles them all:
// each gets one new copy of the swatch's style, or with Alt the swatch's own.
TEST_F(SwatchDrop, AnObjectStyleDroppedOnTheViewRestylesTheSelection) {
    Object* text = app->GetObjectManager()->MakeTextObjects("Hi", "DejaVu Sans", 72.0);
    ASSERT_NE(text, nullptr);
    std::vector<ObjectX*> letters;
    for (int32_t i = 0; i < Scene().ObjectCount(); ++i)
        if (auto* letter = dynamic_cast<ObjectX*>(Scene().GetObject(i))) letters.push_back(letter);
    ASSERT_EQ(letters.size(), 2u);
    Scene().ClearSelection(false);
    for (ObjectX* letter : letters) Scene().AddToSelection(letter, false, false, false);
    app->GetObjectManager()->SelectionChanged(true);

    auto* chunky = new ObjectXStyle(Scene(), "Chunky", *dynamic_cast<ObjectXStyle*>(Scene().FindMember("defaultObjXStyle")));
    auto* record = new DravObjectStyle(&Scene(), *chunky, 1, true);
    app->GetObjectStyleManager()->Styles().AddAt(record, -2, -2);
    DravSwatchControl swatch(qvRect(240, 100, 314, 183), top.get(), 11400, 3, true, false, true, true);
    swatch.SetStyle(record, false);

    // The top left corner of the view shows no object.
    DragBetween(swatch, 30, 30, *view, 3, 3);
    const std::string first = letters[0]->Style()->GetName();
    EXPECT_NE(first, "Chunky") << "without Alt the letters share a new copy";
    EXPECT_EQ(first.rfind("Chunky", 0), 0u) << first;
    EXPECT_EQ(std::string(letters[1]->Style()->GetName()), first);
    EXPECT_EQ(record->GetSelectState(), 1);

    DragBetween(swatch, 30, 30, *view, 3, 3, true);
    EXPECT_EQ(std::string(letters[0]->Style()->GetName()), "Chunky");
    EXPECT_EQ(std::string(letters[1]->Style()->GetName()), "Chunky");
}

}  // namespace
