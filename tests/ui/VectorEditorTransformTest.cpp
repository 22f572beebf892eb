// The vector editor's numeric transform (a double click on a part of the transform box
// opens the Transform dialog with the rows that part offers), its Alt copy-drags that
// Duplicate repeats, and Select All.

#include "VectorEditorFixture.h"

#include "ui/dialogs/DravTransformDialog.h"
#include "ui/views/DravSceneViewVector.h"

#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/InputProfile2.h"
#include "extrude/ObjectX.h"
#include "objects/Profile.h"
#include "render/ImageBuffer.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvEvent.h"

#include "platform/win/WindowPresentation.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

class VectorEditorTransform : public VectorEditorFixture {
protected:
    void TearDown() override {
        ClearTransformDialogScripts();
        VectorEditorFixture::TearDown();
    }
    InputProfile2& Outlines() { return *view->EditedObject()->ShapeProfile()->Outline(); }
    static void ExpectPoints(const std::vector<Point2>& got, const std::vector<Point2>& want, const std::string& name) {
        ASSERT_EQ(got.size(), want.size()) << name;
        for (size_t i = 0; i < got.size(); ++i) {
            // A turn by dragging carries the rounding of its degree factor.
            EXPECT_NEAR(got[i].x, want[i].x, 1e-4) << name << " point " << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-4) << name << " point " << i;
        }
    }
    static std::vector<Point2> Mapped(const std::vector<Point2>& points, const std::function<Point2(Point2)>& map) {
        std::vector<Point2> out;
        for (const Point2& p : points) out.push_back(map(p));
        return out;
    }
};

TEST_F(VectorEditorTransform, DoubleClickOnABoxPartTransformsByNumbers) {
    using Map = std::function<Point2(Point2)>;
    struct Case {
        const char* name;
        int x, y;                          // the double click (square's box: 100..200 by 50..150)
        bool translate, rotate, scale;     // the rows that part offers
        const char* tx, *ty, *angle, *sx, *sy;
        int32_t button;
        Map expected;
    };
    const Case cases[] = {
        {"inside", 130, 120, true, true, true, "10", "20", "0", "100", "100", DravTransformDialog::kOkId,
         [](Point2 p) { return Point2{p.x + 10, p.y + 20}; }},
        {"pivot", 150, 100, true, false, false, "5", "-5", "90", "300", "300", DravTransformDialog::kOkId,
         [](Point2 p) { return Point2{p.x + 5, p.y - 5}; }},
        {"corner", 200, 150, false, false, true, "40", "0", "90", "200", "50", DravTransformDialog::kOkId,
         [](Point2 p) { return Point2{p.x * 2, p.y * 0.5}; }},
        {"edge", 150, 50, false, false, true, "0", "0", "0", "50", "50", DravTransformDialog::kOkId,
         [](Point2 p) { return Point2{p.x * 0.5, p.y * 0.5}; }},
        {"rotation handle", 150, 30, false, true, false, "40", "0", "90", "200", "50", DravTransformDialog::kOkId,
         [](Point2 p) { return Point2{p.y, -p.x}; }},
        {"cancelled", 130, 120, true, true, true, "10", "20", "45", "300", "300", DravTransformDialog::kCancelId,
         [](Point2 p) { return p; }},
    };
    for (const Case& c : cases) {
        DrawSquare();
        const std::vector<Point2> before = Points(*view->EditedOutline());
        bool opened = false;
        QueueTransformDialogScript([&](DravTransformDialog& dialog) {
            opened = true;
            const std::pair<int32_t, bool> rows[] = {{DravTransformDialog::kTranslateBoxId, c.translate},
                                                      {DravTransformDialog::kRotateBoxId, c.rotate},
                                                      {DravTransformDialog::kScaleBoxId, c.scale}};
            for (const auto& [id, on] : rows) {
                ASSERT_NE(dialog.Box(id), nullptr);
                EXPECT_EQ(dialog.Box(id)->IsChecked(), on) << c.name << " row " << id;
            }
            const std::pair<int32_t, const char*> typed[] = {{DravTransformDialog::kTranslateXId, c.tx},
                                                              {DravTransformDialog::kTranslateYId, c.ty},
                                                              {DravTransformDialog::kRotateZId, c.angle},
                                                              {DravTransformDialog::kScaleXId, c.sx},
                                                              {DravTransformDialog::kScaleYId, c.sy}};
            for (const auto& [id, text] : typed) dialog.Field(id)->GetField()->SetText(text);
            dialog.PostNotify(c.button, 0, qvEvent::kCommand);
        });
        DoubleClick(c.x, c.y, true);
        EXPECT_TRUE(opened) << c.name;
        ExpectPoints(Points(*view->EditedOutline()), Mapped(before, c.expected), c.name);
    }
    // The dialog opens with what was last entered with OK, rows left off included; the
    // cancelled values were not taken.
    DrawSquare();
    std::string shownScale, shownMove;
    QueueTransformDialogScript([&](DravTransformDialog& dialog) {
        shownScale = dialog.Field(DravTransformDialog::kScaleXId)->GetField()->GetText();
        shownMove = dialog.Field(DravTransformDialog::kTranslateXId)->GetField()->GetText();
    });
    DoubleClick(130, 120, true);
    EXPECT_EQ(shownScale, "200");
    EXPECT_EQ(shownMove, "40");
    // Outside every part nothing opens, and the queued script stays unused.
    bool opened = false;
    QueueTransformDialogScript([&](DravTransformDialog&) { opened = true; });
    DoubleClick(260, 180, true);
    EXPECT_FALSE(opened);
}

TEST_F(VectorEditorTransform, AltDragLeavesACopyAndDuplicateRepeatsIt) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        std::function<Point2(Point2)> step;
    };
    const Case cases[] = {
        {"move", 130, 120, 160, 90, [](Point2 p) { return Point2{p.x + 30, p.y + 30}; }},
        {"turn", 150, 30, 80, 100, [](Point2 p) { return Point2{-p.y, p.x}; }},
    };
    for (const Case& c : cases) {
        DrawSquare();
        const std::vector<Point2> original = Points(*view->EditedOutline());
        Drag(*view, c.x0, c.y0, c.x1, c.y1, VK_MENU);
        ASSERT_EQ(Outlines().outlines.Count(), 2) << c.name;
        EXPECT_TRUE(view->CopyDragMode()) << c.name;
        // One copy stays where the selection was; the other moved and is the selection.
        ExpectPoints(Points(Outlines().outlines[0]), original, c.name);
        std::vector<Point2> expected = Mapped(original, c.step);
        ExpectPoints(Points(Outlines().outlines[1]), expected, c.name);
        ASSERT_EQ(view->SelectedOutlines().size(), 1u);
        EXPECT_EQ(view->SelectedOutlines()[0], &Outlines().outlines[1]);
        for (int k = 2; k <= 4; ++k) {
            ASSERT_TRUE(view->Duplicate()) << c.name;
            ASSERT_EQ(Outlines().outlines.Count(), k + 1) << c.name;
            expected = Mapped(expected, c.step);
            ExpectPoints(Points(Outlines().outlines[k]), expected, std::string(c.name) + " copy " + std::to_string(k));
        }
    }
    // A key ends the mode: Duplicate then pastes a copy in place.
    DrawSquare();
    Drag(*view, 130, 120, 160, 90, VK_MENU);
    SimulateKeyStroke(VK_RIGHT);
    Pump();
    EXPECT_FALSE(view->CopyDragMode());
    // A drag without Alt moves the selection and makes no copy.
    DrawSquare();
    Drag(*view, 130, 120, 160, 90);
    EXPECT_EQ(Outlines().outlines.Count(), 1);
    EXPECT_FALSE(view->CopyDragMode());
}

TEST_F(VectorEditorTransform, OneUndoTakesBackAnAltCopyDrag) {
    DrawSquare();
    ObjectX* object = view->EditedObject();
    const std::vector<Point2> original = Points(*view->EditedOutline());
    Drag(*view, 130, 120, 160, 90, VK_MENU);
    ASSERT_EQ(Outlines().outlines.Count(), 2);
    ASSERT_GE(Manager().Undo(), 0);
    const InputProfile2& outlines = *object->ShapeProfile()->Outline();
    ASSERT_EQ(outlines.outlines.Count(), 1);
    ExpectPoints(Points(outlines.outlines[0]), original, "after the undo");
    // The editor goes on from the restored outline: a press selects it, a drag moves it.
    Click(*view, 100, 100);
    Drag(*view, 130, 120, 140, 120);
    ASSERT_EQ(outlines.outlines.Count(), 1);
    ExpectPoints(Points(outlines.outlines[0]), Mapped(original, [](Point2 p) { return Point2{p.x + 10, p.y}; }),
                 "moved after the undo");
}

TEST_F(VectorEditorTransform, SelectAllTakesEveryOutline) {
    DrawSquare();
    Drag(*view, 130, 120, 160, 90, VK_MENU);  // a second outline
    ASSERT_EQ(Outlines().outlines.Count(), 2);
    Click(*view, 100, 100);  // the first square's left edge: that outline alone
    EXPECT_EQ(view->SelectedOutlines().size(), 1u);
    view->SelectAll();
    EXPECT_EQ(view->SelectedOutlines().size(), 2u);
    ASSERT_TRUE(view->BoxShown());
    // The box spans both outlines: the press at the pivot lies at their joint centre.
    EXPECT_NEAR(view->Pivot().x, 15.0, 1e-9);
    EXPECT_NEAR(view->Pivot().y, 15.0, 1e-9);
    // At the point level every point is selected.
    view->SetEditorTool(DravSceneViewVector::kToolArrow, DravSceneViewVector::kSubToolPointSelect);
    view->SelectAll();
    EXPECT_EQ(view->SelectedPoints().size(), Points(Outlines().outlines[0]).size() * 2);
}

TEST_F(VectorEditorTransform, AFittedTraceImageSpansTwoHundredUnitsAcross) {
    struct Case {
        int32_t w, h;
        double fittedW, fittedH;
    };
    // The shorter side is truncated to whole units: 200 / 3 x 2 is 66.
    const Case cases[] = {{40, 30, 200, 150}, {30, 40, 150, 200}, {10, 30, 66, 200}, {50, 50, 200, 200},
                          {333, 1000, 66, 200}};
    for (const Case& c : cases) {
        ImageBuffer image(c.w, c.h, kPixelFloat);
        const std::string path = dir.File("trace" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png");
        ASSERT_EQ(image.SaveToFile(path.c_str(), false), 0);
        view->SetBackgroundImage(path.c_str(), nullptr, true, false, true);
        NodeTransform placed = view->TraceImageTransform();
        EXPECT_NEAR(placed.GetScale().x * c.w, c.fittedW, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(placed.GetScale().y * c.h, c.fittedH, 1e-9) << c.w << "x" << c.h;
        EXPECT_EQ(placed.GetTranslate().x, 0.0);
        EXPECT_EQ(placed.GetTranslate().z, 0.0) << "a fit brings the image to the outlines' plane";
    }
    // Without a fit, or for a file that cannot be read, the placement stays.
    const NodeTransform last = view->TraceImageTransform();
    ImageBuffer wide(80, 20, kPixelFloat);
    const std::string widePath = dir.File("wide.png");
    ASSERT_EQ(wide.SaveToFile(widePath.c_str(), false), 0);
    view->SetBackgroundImage(widePath.c_str(), nullptr, true, false, false);
    view->SetBackgroundImage(dir.File("missing.png").c_str(), nullptr, true, false, true);
    NodeTransform kept = view->TraceImageTransform(), before = last;
    EXPECT_EQ(kept.GetScale().x, before.GetScale().x);
    EXPECT_EQ(kept.GetScale().y, before.GetScale().y);
}

}  // namespace
