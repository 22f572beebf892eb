// The drawing window's tool options and edit commands as a person uses them: the Pencil's
// tightness slider dragged on the shelf before a stroke, Duplicate chosen from the Edit
// menu or typed as Ctrl+D while the drawing window has the keyboard, and the letters of a
// text selected, dragged and deleted there.
#include "BothScreens.h"
#include "LayerListInput.h"
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "extrude/ObjectX.h"
#include "foundation/Matrix4.h"
#include "extrude/ProfileT.h"
#include "geometry2d/Shape2DB.h"
#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "scene/DAGNode.h"
#include "text/TextBlock.h"
#include "text/Font.h"
#include "text/TextChar.h"
#include "ui/controls/DravLayer.h"
#include "ui/controls/DravLayerList.h"
#include "ui/panels/DravObjectListPanel.h"
#include "geometry2d/InputProfile2.h"
#include "objects/Profile.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureSlider.h"
#include "ui/controls/DravToolShelf.h"
#include "ui/dialogs/DravTextDialog.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectEditorPanel.h"
#include "ui/views/DravSceneViewVector.h"

#include "platform/win/WindowInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using setupinput::ClickAt;
using setupinput::ClickMiddleOf;
using setupinput::PumpAll;
using setupinput::ScreenPoint;
using V = DravSceneViewVector;

constexpr int32_t kDrawingPanel = 14;
constexpr int32_t kPencilTool = 15;
constexpr int32_t kPencilSlider = 48;
constexpr int32_t kHandTool = 7;
constexpr int32_t kEditMenu = 2000;
constexpr int32_t kDuplicateCommand = 2014;
constexpr int32_t kUndoCommand = 2001;

DravObjectEditorPanel& ShownDrawingWindow() {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(kDrawingPanel);
    PumpAll();
    return *dynamic_cast<DravObjectEditorPanel*>(frames.GetPanel(kDrawingPanel));
}

int32_t PointCount(const CompositeCurve2& outline) {
    int32_t count = 0;
    for (int32_t i = 0; i < outline.curves.Count(); ++i) count += outline.curves[i].PointCount();
    return count;
}

// Presses at the first point, moves through the others one message at a time and releases
// at the last, as a hand drawing a stroke.
void StrokeThrough(const std::vector<POINT>& path) {
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    SimulateMouse(MouseAction::Move, path.front().x, path.front().y);
    SimulateMouse(MouseAction::LeftDown, path.front().x, path.front().y);
    PumpAll();
    for (const POINT& p : path) {
        SimulateMouse(MouseAction::Move, p.x, p.y);
        PumpAll();
    }
    SimulateMouse(MouseAction::LeftUp, path.back().x, path.back().y);
    PumpAll();
}

qvMenu* EditMenuOf(DravFrameWindow& frame) {
    for (const auto& menu : frame.BarMenus())
        if (menu->GetId() == kEditMenu) return dynamic_cast<qvMenu*>(menu.get());
    return nullptr;
}

class DrawingWindowSession : public PrivateSettingsSession {
protected:
    // The points of each outline of a letter in the project as the host keeps it after OK,
    // set up again.
    std::vector<std::vector<Point2>> ReopenedOutlinesOf(char c);
    // A case of a table starts from the stored project: the instance the last case left live
    // is set down, the project set up again and frame 0 rendered; its alpha comes back.
    void StartFromStoredProject(const std::vector<uint8_t>& project, std::vector<float>& alpha) {
        host.SequenceSetdown();
        host.SetSequenceBytes(project);
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
        DefaultHeadlessUIServices().UseRealClock();
        ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
        alpha = OutputAlpha(host);
    }
};
using DrawingWindowRoad = screens::OnScreen<DrawingWindowSession>;

// The same stroke drawn twice with the Pencil, once after the slider was dragged to its loose
// end and once to its tight end. The stroke runs straight in 3-pixel steps with a spike of
// 15 pixels just before one of the points a loose stroke keeps (every seventh from the end,
// as the loose end passes over points within about 21 pixels of the last one kept): the
// loose stroke passes the spike over and is fitted with one segment, the tight one keeps it.
TEST_P(DrawingWindowRoad, PencilSliderSetsHowTightlyTheStrokeIsFitted) {
    constexpr int kStrokeSteps = 70, kSpikeAt = 35, kSpikeHeight = 15;
    struct Case {
        const char* end;
        bool toRight;
        double value;
        int32_t points = 0;
    };
    std::vector<Case> cases = {{"loose", false, 1.0}, {"tight", true, 100.0}};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectEditorPanel& drawing = ShownDrawingWindow();
        DravToolShelf& shelf = *drawing.ToolShelf();
        ClickMiddleOf(*shelf.FindItem(kPencilTool));
        ASSERT_EQ(shelf.GetTool(), kPencilTool);
        auto* slider = dynamic_cast<qvPictureSlider*>(shelf.FindSubToolItem(kPencilSlider));
        ASSERT_NE(slider, nullptr);
        ASSERT_FALSE(slider->IsHidden());
        V& canvas = *drawing.Canvas();
        qvRect local;
        canvas.GetLocalBounds(local);
        const int w = local.GetWidth(), h = local.GetHeight();
        ASSERT_GT(w, 200);
        ASSERT_GT(h, 100);
        for (size_t k = 0; k < cases.size(); ++k) {
            Case& c = cases[k];
            qvRect bounds;
            slider->GetLocalBounds(bounds);
            const int beyond = c.toRight ? bounds.GetWidth() + 20 : -20;
            setupinput::DragBetween(ScreenPoint(*slider, slider->HandleX(), 2), ScreenPoint(*slider, beyond, 2));
            EXPECT_DOUBLE_EQ(slider->GetValue(), c.value) << c.end;
            // Each stroke in a band of its own, away from the other's outline.
            const int base = h * int(k + 1) * 2 / 5;
            std::vector<POINT> path;
            for (int i = 0; i <= kStrokeSteps; ++i) {
                const int x = w / 4 + 3 * i;
                if (i == kSpikeAt)
                    for (const int dx : {-2, -1}) path.push_back(ScreenPoint(canvas, x + dx, base - kSpikeHeight));
                path.push_back(ScreenPoint(canvas, x, base));
            }
            StrokeThrough(path);
            ObjectX* drawn = canvas.EditedObject();
            ASSERT_NE(drawn, nullptr) << c.end;
            const InputProfile2& outlines = *drawn->ShapeProfile()->Outline();
            ASSERT_EQ(outlines.outlines.Count(), 1) << c.end;
            c.points = PointCount(outlines.outlines[0]);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(cases[0].points, 4) << "the loose stroke is one segment";
    EXPECT_GT(cases[1].points, cases[0].points) << "the tight stroke follows the spike";
}

// A Pen outline in the drawing window, then Duplicate by either road: both copy the outline
// into the same object, and neither makes a new object.
TEST_P(DrawingWindowRoad, DuplicateFromTheMenuDoesWhatCtrlDDoes) {
    struct Road {
        const char* name;
        bool menu;
        int32_t outlinesAdded = -1, objectsAdded = -1;
    };
    std::vector<Road> roads = {{"Ctrl+D", false}, {"Edit > Duplicate", true}};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        qvMenu* editMenu = EditMenuOf(frame);
        ASSERT_NE(editMenu, nullptr);
        DravObjectEditorPanel& drawing = ShownDrawingWindow();
        V& canvas = *drawing.Canvas();
        qvRect local;
        canvas.GetLocalBounds(local);
        const int w = local.GetWidth(), h = local.GetHeight();
        SceneX& scene = *GetApp()->GetSceneManager()->GetScene();
        for (Road& road : roads) {
            drawing.ToolShelf()->SetTool(V::kToolPen, V::kSubToolBezierPen, true);
            canvas.DeselectAll();
            for (const auto& [x, y] : {std::pair{w / 4, h / 2}, {w / 2, h / 2}, {w / 4, h / 4}, {w / 4, h / 2}})
                ClickAt(ScreenPoint(canvas, x, y));
            ObjectX* drawn = canvas.EditedObject();
            ASSERT_NE(drawn, nullptr) << road.name;
            const InputProfile2& outlines = *drawn->ShapeProfile()->Outline();
            const int32_t outlinesBefore = outlines.outlines.Count(), objectsBefore = scene.ObjectCount();
            if (road.menu) {
                ASSERT_TRUE(setupinput::ClickMenuAndChoose(*editMenu, kDuplicateCommand)) << road.name;
                PumpAll();
            } else {
                SimulateKey(VK_CONTROL, true);
                SimulateKeyStroke('D');
                PumpAll();
                SimulateKey(VK_CONTROL, false);
                PumpAll();
            }
            road.outlinesAdded = outlines.outlines.Count() - outlinesBefore;
            road.objectsAdded = scene.ObjectCount() - objectsBefore;
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        EXPECT_EQ(road.outlinesAdded, 1) << "a copy of the outline in the drawn object";
        EXPECT_EQ(road.objectsAdded, 0) << "no new object";
    }
}

// The canvas's width and height in pixels.
std::pair<int, int> CanvasSize(V& canvas) {
    qvRect local;
    canvas.GetLocalBounds(local);
    return {local.GetWidth(), local.GetHeight()};
}

// ---- Letters of a text ----------------------------------------------------------------


ObjectX* LetterOf(char c) { return dynamic_cast<ObjectX*>(Scene().FindMember((std::string("TextBlock.1 ") + c).c_str())); }

// Where each letter of "Tol" stands: the first point of its outline and its character's
// record, in scene units.
struct LetterPlace {
    Point2 outline;
    Point2 record;
};

std::map<char, LetterPlace> PlacesOfLetters() {
    std::map<char, LetterPlace> out;
    for (const char c : {'T', 'o', 'l'}) {
        ObjectX* letter = LetterOf(c);
        ProfileT* face = letter != nullptr ? TextBlock::CharProfileOf(letter) : nullptr;
        if (face == nullptr || face->TextBlock() == nullptr) continue;
        const CurvePoint& first = face->Outline()->outlines[0].curves[0].PointAt(0);
        const TextChar& record = *face->TextBlock()->chars[size_t(face->CharIndex())];
        out[c] = LetterPlace{Point2{first.x, first.y}, Point2{record.ProfileOffset[0], record.ProfileOffset[1]}};
    }
    return out;
}

TextBlock* TextOfLetters() {
    ObjectX* letter = LetterOf('T');
    return letter != nullptr ? TextBlock::GetTextBlockOfObject(letter) : nullptr;
}

// Links or unlinks the text's letters with the link button of the text's row in the Object
// List. On a small screen the list shows little more than a row: the row is scrolled into
// view with the list's scroll bar first.
void ClickTextLinkButton() {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(15);
    PumpAll();
    auto* list = dynamic_cast<DravObjectListPanel*>(frames.GetPanel(15));
    ASSERT_NE(list, nullptr);
    Object* text = GetApp()->GetObjectManager()->TextObjectOfBlock(*TextOfLetters());
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(setupinput::ClickRowPartInView(*list->LayerList(), text, DravLayer::kPartLink));
}

// The text's record with its letters linked or unlinked as asked, through the link button
// where they are not; null without a text or where the button left them otherwise. Taken
// anew each time: Edit > Undo gives the text's records back as new ones.
TextBlock* TextLinkedAs(bool linked) {
    if (TextBlock* block = TextOfLetters(); block != nullptr && (block->IsLinked != 2) != linked) ClickTextLinkButton();
    TextBlock* block = TextOfLetters();
    return block != nullptr && (block->IsLinked != 2) == linked ? block : nullptr;
}

// The canvas pixel of a letter's outline point nearest the canvas's middle line (the first of
// them): a place on the letter's line that shows however low the drawing window is.
qvPoint PixelOfLetter(V& canvas, char c) {
    const InputProfile2& outlines = *TextBlock::CharProfileOf(LetterOf(c))->Outline();
    const int middle = CanvasSize(canvas).second / 2;
    std::optional<qvPoint> nearest;
    for (int32_t i = 0; i < outlines.outlines.Count(); ++i)
        for (int32_t k = 0; k < outlines.outlines[i].curves.Count(); ++k)
            for (int32_t p = 0; p < outlines.outlines[i].curves[k].PointCount(); ++p) {
                const CurvePoint& point = outlines.outlines[i].curves[k].PointAt(p);
                const qvPoint at = canvas.SceneToScreen(Point3{point.x, point.y, 0.0}, nullptr);
                if (!nearest || std::abs(at.y - middle) < std::abs(nearest->y - middle)) nearest = at;
            }
    return nearest.value_or(qvPoint(0, 0));
}

// A letter pressed with the Selection tool in the drawing window gets the transform box, and
// a drag of it moves the letter: the whole text while the text is linked, the letter alone
// once the text's row is unlinked. Each moved letter's outline and character record move by
// the drag; a text moved whole takes its new place as its origin. OK keeps it all: the
// reopened project has the letters where they were dragged.
TEST_P(DrawingWindowRoad, ALetterDraggedInTheDrawingWindowStaysWhereItWasPut) {
    struct Case {
        const char* name;
        bool linked;
        char pressed;
        int dx, dy;  // pixels, y down
        std::vector<char> moves;
        bool originMoves;
        bool alt = false;
    };
    const std::vector<Case> cases = {
        {"unlinked: the letter alone", false, 'o', 30, -20, {'o'}, false},
        {"unlinked, Alt: the letter is not copied into itself", false, 'l', 10, 10, {'l'}, false, true},
        {"linked: the letter stands for its text", true, 'T', -20, 12, {'T', 'o', 'l'}, true},
    };
    std::map<char, LetterPlace> expected;
    Point2 expectedOrigin;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectEditorPanel& drawing = ShownDrawingWindow();
        V& canvas = *drawing.Canvas();
        ClickMiddleOf(*drawing.ToolShelf()->FindItem(V::kToolArrow));
        ASSERT_EQ(canvas.GetEditorSubTool(), V::kSubToolObjectSelect);
        TextBlock* block = TextOfLetters();
        ASSERT_NE(block, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            block = TextLinkedAs(c.linked);
            ASSERT_NE(block, nullptr) << "the text, linked as the case asks";
            ShownDrawingWindow();
            const std::map<char, LetterPlace> before = PlacesOfLetters();
            ASSERT_EQ(before.size(), 3u);
            const Point2 originBefore{block->Origin[0], block->Origin[1]};
            const qvPoint at = PixelOfLetter(canvas, c.pressed);
            double pixel = 0.0;
            canvas.ScreenToScene(at, &pixel);
            ClickAt(ScreenPoint(canvas, at.x, at.y));
            EXPECT_TRUE(canvas.BoxShown()) << "the pressed letter is boxed";
            EXPECT_TRUE(LetterOf(c.pressed)->IsSelected());
            std::map<char, int32_t> outlineCounts;
            for (const char letter : {'T', 'o', 'l'})
                outlineCounts[letter] = TextBlock::CharProfileOf(LetterOf(letter))->Outline()->outlines.Count();
            if (c.alt) SimulateKey(VK_MENU, true);
            setupinput::DragBetween(ScreenPoint(canvas, at.x, at.y), ScreenPoint(canvas, at.x + c.dx, at.y + c.dy));
            if (c.alt) SimulateKey(VK_MENU, false);
            PumpAll();
            const Point2 shift{c.dx * pixel, -c.dy * pixel};
            for (const auto& [letter, count] : outlineCounts)
                EXPECT_EQ(TextBlock::CharProfileOf(LetterOf(letter))->Outline()->outlines.Count(), count)
                    << letter << ": its glyph's outlines, no copy";
            if (c.alt) continue;  // only that the letter was not copied into itself
            const std::map<char, LetterPlace> after = PlacesOfLetters();
            for (const auto& [letter, was] : before) {
                SCOPED_TRACE(std::string("letter ") + letter);
                const bool moves = std::find(c.moves.begin(), c.moves.end(), letter) != c.moves.end();
                const Point2 by = moves ? shift : Point2{0.0, 0.0};
                const LetterPlace& now = after.at(letter);
                EXPECT_NEAR(now.outline.x, was.outline.x + by.x, 1e-6);
                EXPECT_NEAR(now.outline.y, was.outline.y + by.y, 1e-6);
                EXPECT_NEAR(now.record.x, was.record.x + by.x, 1e-6);
                EXPECT_NEAR(now.record.y, was.record.y + by.y, 1e-6);
            }
            const Point2 by = c.originMoves ? shift : Point2{0.0, 0.0};
            block = TextOfLetters();
            ASSERT_NE(block, nullptr);
            EXPECT_NEAR(block->Origin[0], originBefore.x + by.x, 1e-6);
            EXPECT_NEAR(block->Origin[1], originBefore.y + by.y, 1e-6);
        }
        expected = PlacesOfLetters();
        block = TextOfLetters();
        ASSERT_NE(block, nullptr);
        expectedOrigin = Point2{block->Origin[0], block->Origin[1]};
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    FlattenAndReload();
    DefaultHeadlessUIServices().UseRealClock();  // the clicks froze it; the script timer needs it
    std::map<char, LetterPlace> reopened;
    Point2 reopenedOrigin;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        reopened = PlacesOfLetters();
        if (TextBlock* block = TextOfLetters()) reopenedOrigin = Point2{block->Origin[0], block->Origin[1]};
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(reopened.size(), expected.size());
    for (const auto& [letter, place] : expected) {
        SCOPED_TRACE(std::string("reopened letter ") + letter);
        EXPECT_NEAR(reopened[letter].outline.x, place.outline.x, 1e-4);
        EXPECT_NEAR(reopened[letter].outline.y, place.outline.y, 1e-4);
        EXPECT_NEAR(reopened[letter].record.x, place.record.x, 1e-4);
        EXPECT_NEAR(reopened[letter].record.y, place.record.y, 1e-4);
    }
    EXPECT_NEAR(reopenedOrigin.x, expectedOrigin.x, 1e-4);
    EXPECT_NEAR(reopenedOrigin.y, expectedOrigin.y, 1e-4);
}

// The characters of the scene's letters, in the scene's order (a rebuilt text renames them).
std::string LettersLeft() {
    std::string out;
    for (int32_t i = 0; i < Scene().ObjectCount(); ++i)
        if (ProfileT* face = TextBlock::CharProfileOf(Scene().GetObject(i)); face != nullptr && face->TextBlock() != nullptr)
            out += char(face->TextBlock()->chars[size_t(face->CharIndex())]->Char);
    std::sort(out.begin(), out.end());
    return out;
}

// Delete in the drawing window takes what the pressed letter selected: the letter alone in an
// unlinked text, the whole text while it is linked. Edit > Undo brings the letters back where
// they stood; a deletion kept at OK is gone from the reopened project.
TEST_P(DrawingWindowRoad, DeleteInTheDrawingWindowTakesTheSelectedLetters) {
    struct Case {
        const char* name;
        bool linked;
        char pressed;
        std::string left;  // sorted
        bool textLeft;
    };
    const Case cases[] = {
        {"linked: its whole text", true, 'o', "", false},
        {"unlinked: the letter alone", false, 'l', "To", true},
    };
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        qvMenu* editMenu = EditMenuOf(frame);
        ASSERT_NE(editMenu, nullptr);
        DravObjectEditorPanel& drawing = ShownDrawingWindow();
        V& canvas = *drawing.Canvas();
        ClickMiddleOf(*drawing.ToolShelf()->FindItem(V::kToolArrow));
        ASSERT_NE(TextOfLetters(), nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_NE(TextLinkedAs(c.linked), nullptr) << "the text, linked as the case asks";
            ShownDrawingWindow();
            const std::map<char, LetterPlace> before = PlacesOfLetters();
            ASSERT_EQ(before.size(), 3u);
            // A click on empty space first lets go of what Undo selected.
            ClickAt(ScreenPoint(canvas, 4, 4));
            ASSERT_EQ(Scene().SelectionCount(), 0);
            const qvPoint at = PixelOfLetter(canvas, c.pressed);
            ClickAt(ScreenPoint(canvas, at.x, at.y));
            ASSERT_TRUE(LetterOf(c.pressed)->IsSelected());
            SimulateKeyStroke(VK_DELETE);
            PumpAll();
            EXPECT_EQ(LettersLeft(), c.left) << "after Delete";
            EXPECT_EQ(Scene().FindMember("TextBlock.1") != nullptr, c.textLeft) << "the text object";
            ASSERT_TRUE(setupinput::ClickMenuAndChoose(*editMenu, kUndoCommand));
            PumpAll();
            const std::map<char, LetterPlace> undone = PlacesOfLetters();
            ASSERT_EQ(undone.size(), 3u) << "Edit > Undo brings every letter back";
            for (const auto& [letter, was] : before) {
                EXPECT_DOUBLE_EQ(undone.at(letter).outline.x, was.outline.x) << letter;
                EXPECT_DOUBLE_EQ(undone.at(letter).outline.y, was.outline.y) << letter;
            }
        }
        // The last case again, kept at OK.
        ClickAt(ScreenPoint(canvas, 4, 4));
        const qvPoint at = PixelOfLetter(canvas, 'l');
        ClickAt(ScreenPoint(canvas, at.x, at.y));
        SimulateKeyStroke(VK_DELETE);
        PumpAll();
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    FlattenAndReload();
    DefaultHeadlessUIServices().UseRealClock();  // the clicks froze it; the script timer needs it
    std::string reopened;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        reopened = LettersLeft();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(reopened, "To") << "the letters of the reopened project";
}

// The canvas pixel of the first point of one outline of a letter.
qvPoint PixelOfOutline(V& canvas, char c, int32_t outline) {
    const CurvePoint& first = TextBlock::CharProfileOf(LetterOf(c))->Outline()->outlines[outline].curves[0].PointAt(0);
    return canvas.SceneToScreen(Point3{first.x, first.y, 0.0}, nullptr);
}

// The points of each outline of a letter.
std::vector<std::vector<Point2>> OutlinePoints(char c) {
    std::vector<std::vector<Point2>> out;
    for (const CompositeCurve2& outline : TextBlock::CharProfileOf(LetterOf(c))->Outline()->outlines) {
        out.emplace_back();
        for (const Curve2& curve : outline.curves)
            for (int32_t i = 0; i < curve.PointCount(); ++i) out.back().push_back(Point2{curve.PointAt(i).x, curve.PointAt(i).y});
    }
    return out;
}

// Each point of `actual` lies where the same point of `expected` does.
void ExpectSameOutlines(const std::vector<std::vector<Point2>>& actual,
                        const std::vector<std::vector<Point2>>& expected, double tolerance, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].size(), expected[i].size()) << "outline " << i;
        for (size_t k = 0; k < actual[i].size(); ++k) {
            EXPECT_NEAR(actual[i][k].x, expected[i][k].x, tolerance) << "outline " << i << " point " << k;
            EXPECT_NEAR(actual[i][k].y, expected[i][k].y, tolerance) << "outline " << i << " point " << k;
        }
    }
}

std::vector<std::vector<Point2>> DrawingWindowSession::ReopenedOutlinesOf(char c) {
    FlattenAndReload();
    DefaultHeadlessUIServices().UseRealClock();  // the clicks froze it; the script timer needs it
    std::vector<std::vector<Point2>> reopened;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        reopened = OutlinePoints(c);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    EXPECT_EQ(host.DoDialog(), kHostErrNone);
    return reopened;
}

// The outline of a letter that lies inside another (the hole of an o): the one of the
// smaller box.
int32_t HoleOf(char c) {
    const std::vector<std::vector<Point2>> outlines = OutlinePoints(c);
    int32_t hole = -1;
    double smallest = 1e300;
    for (size_t i = 0; i < outlines.size(); ++i) {
        BoundingBox box;
        for (const Point2& p : outlines[i]) box.AddPoint(Point3{p.x, p.y, 0.0});
        const double area = (box.maxX - box.minX) * (box.maxY - box.minY);
        if (area < smallest) smallest = area, hole = int32_t(i);
    }
    return hole;
}

// Picks one of the arrow's sub-tools on the drawing window's shelf with the mouse: the arrow
// first, then the sub-tool it shows.
void ChooseArrowSubTool(DravObjectEditorPanel& drawing, int32_t subTool) {
    DravToolShelf& shelf = *drawing.ToolShelf();
    ClickMiddleOf(*shelf.FindItem(V::kToolArrow));
    ASSERT_NE(shelf.FindSubToolItem(subTool), nullptr);
    ClickMiddleOf(*shelf.FindSubToolItem(subTool));
    ASSERT_EQ(drawing.Canvas()->GetEditorSubTool(), subTool);
}

// With Path Selection (the shelf's second selection tool) a press on the hole of the o takes
// that outline alone, and a drag moves it apart from the letter's outside, as the tool's help
// says; the letter's record and the text stay where they were. Edit > Undo puts the hole
// back; Delete takes the hole alone; a move kept at OK is in the reopened project.
TEST_P(DrawingWindowRoad, PathSelectionMovesTheHoleOfALetterApartFromItsOutside) {
    constexpr int kDx = 12, kDy = -8;
    std::vector<std::vector<Point2>> expected;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectEditorPanel& drawing = ShownDrawingWindow();
        V& canvas = *drawing.Canvas();
        ASSERT_NO_FATAL_FAILURE(ChooseArrowSubTool(drawing, V::kSubToolPathSelect));
        TextBlock* block = TextOfLetters();
        ASSERT_NE(block, nullptr);
        const Point2 origin{block->Origin[0], block->Origin[1]};
        const LetterPlace placeBefore = PlacesOfLetters().at('o');
        const int32_t hole = HoleOf('o');
        ASSERT_GE(hole, 0);
        const std::vector<std::vector<Point2>> before = OutlinePoints('o');
        ASSERT_EQ(before.size(), 2u) << "the o's outside and its hole";
        const qvPoint at = PixelOfOutline(canvas, 'o', hole);
        ClickAt(ScreenPoint(canvas, at.x, at.y));
        ASSERT_TRUE(LetterOf('o')->IsSelected());
        const std::vector<CompositeCurve2*> selected = canvas.SelectedOutlines();
        ASSERT_EQ(selected.size(), 1u) << "the hole alone";
        EXPECT_EQ(selected[0], &TextBlock::CharProfileOf(LetterOf('o'))->Outline()->outlines[hole]);
        EXPECT_TRUE(canvas.BoxShown());
        // Dragged from inside the box, a quarter of the way in from its left side: away from
        // its handles and its pivot.
        const Point3* corners = canvas.BoxCorners();
        Point3 inside;
        TransformPoint3(inside, canvas.BoxTransform(),
                        Point3{corners[0].x * 0.75 + corners[3].x * 0.25, (corners[0].y + corners[3].y) / 2, 0.0});
        const qvPoint from = canvas.SceneToScreen(inside, nullptr);
        double pixel = 0.0;
        canvas.ScreenToScene(from, &pixel);
        setupinput::DragBetween(ScreenPoint(canvas, from.x, from.y), ScreenPoint(canvas, from.x + kDx, from.y + kDy));
        const std::vector<std::vector<Point2>> after = OutlinePoints('o');
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            const Point2 by = int32_t(i) == hole ? Point2{kDx * pixel, -kDy * pixel} : Point2{0.0, 0.0};
            ASSERT_EQ(after[i].size(), before[i].size());
            for (size_t k = 0; k < after[i].size(); ++k) {
                EXPECT_NEAR(after[i][k].x, before[i][k].x + by.x, 1e-6) << "outline " << i << " point " << k;
                EXPECT_NEAR(after[i][k].y, before[i][k].y + by.y, 1e-6) << "outline " << i << " point " << k;
            }
        }
        const LetterPlace placeAfter = PlacesOfLetters().at('o');
        EXPECT_DOUBLE_EQ(placeAfter.record.x, placeBefore.record.x) << "the letter's record stays";
        EXPECT_DOUBLE_EQ(placeAfter.record.y, placeBefore.record.y);
        EXPECT_DOUBLE_EQ(TextOfLetters()->Origin[0], origin.x) << "the text stays";
        EXPECT_DOUBLE_EQ(TextOfLetters()->Origin[1], origin.y);
        // Edit > Undo puts the hole back.
        ASSERT_TRUE(setupinput::ClickMenuAndChoose(*EditMenuOf(frame), kUndoCommand));
        PumpAll();
        ExpectSameOutlines(OutlinePoints('o'), before, 1e-6, "undone");
        // Delete takes the hole alone: the o stays with its outside, and Edit > Undo gives
        // the hole back.
        ClickAt(ScreenPoint(canvas, at.x, at.y));
        ASSERT_EQ(canvas.SelectedOutlines().size(), 1u);
        SimulateKeyStroke(VK_DELETE);
        PumpAll();
        EXPECT_EQ(LettersLeft(), "Tlo") << "every letter stays";
        ASSERT_NE(LetterOf('o'), nullptr);
        EXPECT_EQ(OutlinePoints('o').size(), 1u) << "the o without its hole";
        ASSERT_TRUE(setupinput::ClickMenuAndChoose(*EditMenuOf(frame), kUndoCommand));
        PumpAll();
        ASSERT_NE(LetterOf('o'), nullptr);
        EXPECT_EQ(OutlinePoints('o').size(), 2u) << "Edit > Undo gives the hole back";
        // Moved again and kept.
        ClickAt(ScreenPoint(canvas, at.x, at.y));
        ASSERT_EQ(canvas.SelectedOutlines().size(), 1u);
        setupinput::DragBetween(ScreenPoint(canvas, from.x, from.y), ScreenPoint(canvas, from.x + kDx, from.y + kDy));
        expected = OutlinePoints('o');
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ExpectSameOutlines(ReopenedOutlinesOf('o'), expected, 1e-4, "reopened");
}

// With Point Selection a press on a point of the l takes that point, and a drag moves it alone:
// the letter's other points stay. Edit > Undo puts it back; a move kept at OK is in the
// reopened project.
TEST_P(DrawingWindowRoad, PointSelectionMovesAPointOfALetter) {
    constexpr int kDx = 9, kDy = 7;
    std::vector<std::vector<Point2>> expected;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectEditorPanel& drawing = ShownDrawingWindow();
        V& canvas = *drawing.Canvas();
        ASSERT_NO_FATAL_FAILURE(ChooseArrowSubTool(drawing, V::kSubToolPointSelect));
        const std::vector<std::vector<Point2>> before = OutlinePoints('l');
        ASSERT_FALSE(before.empty());
        // The point of the l nearest the drawing window's middle line: one that shows however
        // low the window is.
        const int middle = CanvasSize(canvas).second / 2;
        Point2 pressed = before[0][0];
        qvPoint at = canvas.SceneToScreen(Point3{pressed.x, pressed.y, 0.0}, nullptr);
        for (const std::vector<Point2>& outline : before)
            for (const Point2& p : outline) {
                const qvPoint pixel = canvas.SceneToScreen(Point3{p.x, p.y, 0.0}, nullptr);
                if (std::abs(pixel.y - middle) < std::abs(at.y - middle)) pressed = p, at = pixel;
            }
        double pixel = 0.0;
        canvas.ScreenToScene(at, &pixel);
        setupinput::DragBetween(ScreenPoint(canvas, at.x, at.y), ScreenPoint(canvas, at.x + kDx, at.y + kDy));
        const std::vector<std::vector<Point2>> after = OutlinePoints('l');
        ASSERT_EQ(after.size(), before.size());
        const Point2 by{kDx * pixel, -kDy * pixel};
        int moved = 0;
        for (size_t i = 0; i < after.size(); ++i) {
            ASSERT_EQ(after[i].size(), before[i].size());
            for (size_t k = 0; k < after[i].size(); ++k) {
                // The pressed point and what lies on it move; every other point stays.
                const bool onPressed = std::hypot(before[i][k].x - pressed.x, before[i][k].y - pressed.y) < 1e-9;
                moved += onPressed ? 1 : 0;
                EXPECT_NEAR(after[i][k].x, before[i][k].x + (onPressed ? by.x : 0.0), 1e-6) << "outline " << i << " point " << k;
                EXPECT_NEAR(after[i][k].y, before[i][k].y + (onPressed ? by.y : 0.0), 1e-6) << "outline " << i << " point " << k;
            }
        }
        EXPECT_GE(moved, 1);
        ASSERT_TRUE(setupinput::ClickMenuAndChoose(*EditMenuOf(frame), kUndoCommand));
        PumpAll();
        ExpectSameOutlines(OutlinePoints('l'), before, 1e-6, "undone");
        setupinput::DragBetween(ScreenPoint(canvas, at.x, at.y), ScreenPoint(canvas, at.x + kDx, at.y + kDy));
        expected = OutlinePoints('l');
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ExpectSameOutlines(ReopenedOutlinesOf('l'), expected, 1e-4, "reopened");
}

// ---- A turned text ---------------------------------------------------------------------

// The letters of the first text in character order.
std::vector<ObjectX*> LettersInOrder() {
    std::vector<ObjectX*> out;
    TextBlock* block = TextOfLetters();
    if (block == nullptr) return out;
    PointerArray letters;
    GetApp()->GetObjectManager()->CollectIndexedCharObjects(*block, letters);
    for (void* letter : letters) out.push_back(static_cast<ObjectX*>(letter));
    return out;
}

std::string TextOf(const TextBlock& block) {
    std::string out;
    for (const auto& c : block.chars) out += char(c->Char);
    return out;
}

// Where the text's line stands, letter by letter: what is left of each letter's first outline
// point once it is turned back by `degrees` and its place in the layout and the same point of
// its glyph (from `glyphs`, a level layout's letters) are taken off. A text laid out along a
// line turned by that angle gives the same point for every letter.
using GlyphPoints = std::map<int32_t, Point2>;
std::vector<Point2> LineOrigins(double degrees, const GlyphPoints& glyphs) {
    std::vector<Point2> out;
    const double a = degrees * 3.14159265358979 / 180.0;
    for (ObjectX* letter : LettersInOrder()) {
        ProfileT* face = TextBlock::CharProfileOf(letter);
        const TextChar& c = *face->TextBlock()->chars[size_t(face->CharIndex())];
        const CurvePoint& placed = face->Outline()->outlines[0].curves[0].PointAt(0);
        const double x = placed.x * std::cos(a) + placed.y * std::sin(a);
        const double y = -placed.x * std::sin(a) + placed.y * std::cos(a);
        const Point2 glyph = glyphs.count(c.Char) != 0 ? glyphs.at(c.Char) : Point2{1e9, 1e9};
        out.push_back(Point2{x - c.CharPosX - glyph.x, y + c.CharPosY - glyph.y});
    }
    return out;
}

// The first outline point of each letter of a level text, less its place in the layout.
GlyphPoints GlyphPointsOfLevelText() {
    GlyphPoints out;
    for (ObjectX* letter : LettersInOrder()) {
        ProfileT* face = TextBlock::CharProfileOf(letter);
        const TextChar& c = *face->TextBlock()->chars[size_t(face->CharIndex())];
        const CurvePoint& placed = face->Outline()->outlines[0].curves[0].PointAt(0);
        out[c.Char] = Point2{placed.x - c.CharPosX, placed.y + c.CharPosY};
    }
    return out;
}

// The canvas pixel of the transform box's rotation handle: above the middle of the box's top.
std::optional<qvPoint> RotationHandlePixel(V& canvas) {
    const Point3* corners = canvas.BoxCorners();
    Point3 topMiddle;
    TransformPoint3(topMiddle, canvas.BoxTransform(), Point3{(corners[2].x + corners[3].x) / 2, corners[2].y, 0.0});
    const qvPoint from = canvas.SceneToScreen(topMiddle, nullptr);
    for (int up = 0; up < 60; ++up) {
        const qvPoint at(from.x, from.y - up);
        canvas.EditorHitTest(at);
        if (canvas.HitKind() == V::kHitRotate) return at;
    }
    return std::nullopt;
}

// Where the caret goes in the text dialog and the letter typed there.
struct Retyping {
    const char* name;
    int key;     // VK_END or VK_HOME
    int letter;  // the key typed (a capital with Shift), 0 for none
    bool shift;
    const char* text;  // the text it gives
    bool centre = false;  // the dialog's box that centres the text is clicked
};

// A double click on a letter in the drawing window opens the text dialog on its text; the
// letter is typed there and OK builds the text again. Every letter then stands turned by
// `turn` on one line turned by it.
void RetypeTurnedText(V& canvas, const Retyping& r, double turn, const GlyphPoints& glyphs) {
    SCOPED_TRACE(r.name);
    bool opened = false;
    QueueTextDialogScript([&](DravTextDialog& dialog) {
        opened = true;
        if (r.centre) {
            ClickMiddleOf(dialog.CenterTextBlockBox());
            EXPECT_TRUE(dialog.CenterTextBlockBox().IsChecked());
        }
        SimulateKeyStroke(r.key);
        PumpAll();
        if (r.shift) SetKeyStateDown(VK_SHIFT, true);
        if (r.letter != 0) SimulateKeyStroke(r.letter);
        PumpAll();
        if (r.shift) SetKeyStateDown(VK_SHIFT, false);
        dialog.PostNotify(DravTextDialog::kOkId, 0, qvEvent::kCommand);
        PumpAll();
    });
    // The first click stands on a held clock, so however long a busy machine takes to serve
    // it the second press still makes a double click; the clock runs on from the second
    // press, as the dialog's script timer needs it.
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    const qvPoint at = PixelOfLetter(canvas, 'o');
    const POINT p = ScreenPoint(canvas, at.x, at.y);
    SimulateMouse(MouseAction::Move, p.x, p.y);
    for (int i = 0; i < 2; ++i) {
        if (i == 1) DefaultHeadlessUIServices().RunClockOn();
        SimulateMouse(MouseAction::LeftDown, p.x, p.y);
        SimulateMouse(MouseAction::LeftUp, p.x, p.y);
        PumpAll();
    }
    ClearTextDialogScripts();
    ASSERT_TRUE(opened) << "the text dialog";
    TextBlock* block = TextOfLetters();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(TextOf(*block), r.text);
    const std::vector<ObjectX*> letters = LettersInOrder();
    ASSERT_EQ(letters.size(), std::string(r.text).size());
    for (ObjectX* l : letters)
        EXPECT_NEAR(l->ShapeProfile()->Outline()->rotAngle, turn, 1e-3) << l->GetName() << ": turned as the text";
    const std::vector<Point2> line = LineOrigins(turn, glyphs);
    for (size_t i = 0; i < line.size(); ++i) {
        EXPECT_NEAR(line[i].x, line[0].x, 1e-3) << "letter " << i << " on the turned line";
        EXPECT_NEAR(line[i].y, line[0].y, 1e-3) << "letter " << i << " on the turned line";
    }
}

// The letters of a linked text turned with the transform box's rotation handle in the drawing
// window: the text takes the turn as its own. A letter typed into it afterwards stands turned
// on the text's turned line, at the end as at the start, and the letters already there keep
// their turn and their line; so too in a text centred on its origin (the box in the text
// dialog) before the turn. OK keeps it: the reopened project renders as the session left it,
// and a letter typed into the reopened text is turned with it too.
TEST_P(DrawingWindowRoad, ATextTurnedInTheDrawingWindowKeepsItsTurnWhenItsTextIsEdited) {
    struct Case {
        const char* name;
        bool centred;
    };
    const Case cases[] = {{"laid out from its first line", false}, {"centred", true}};
    const Retyping centring{"the text centred", VK_END, 0, false, "Tol", true};
    const Retyping inSession[] = {
        {"a letter typed at the end", VK_END, 'O', false, "Tolo"},
        {"a letter typed at the start", VK_HOME, 'T', true, "TTolo"},
    };
    const Retyping reopenedRetyping{"a letter typed after the reopening", VK_END, 'L', false, "TTolol"};
    constexpr double kTurn = 30.0;
    const std::vector<uint8_t> project = FlattenAndReload();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> level;
        ASSERT_NO_FATAL_FAILURE(StartFromStoredProject(project, level));
        double turned = 0.0;
        GlyphPoints glyphs;
        std::vector<Point2> kept;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            TextBlock* block = TextOfLetters();
            ASSERT_NE(block, nullptr);
            ASSERT_NE(block->IsLinked, 2) << "the text's letters are linked";
            glyphs = GlyphPointsOfLevelText();
            DravObjectEditorPanel& drawing = ShownDrawingWindow();
            V& canvas = *drawing.Canvas();
            ClickMiddleOf(*drawing.ToolShelf()->FindItem(V::kToolArrow));
            if (c.centred) {
                const qvPoint letter = PixelOfLetter(canvas, 'o');
                ClickAt(ScreenPoint(canvas, letter.x, letter.y));
                RetypeTurnedText(canvas, centring, 0.0, glyphs);
                ASSERT_TRUE(TextOfLetters()->CenterTextBlock);
            }
            const qvPoint letter = PixelOfLetter(canvas, 'o');
            ClickAt(ScreenPoint(canvas, letter.x, letter.y));
            ASSERT_TRUE(canvas.BoxShown());
            // The box's middle brought to the drawing window's middle with the Hand tool, so
            // that its rotation handle shows on the low window of the small screen too.
            const auto [w, h] = CanvasSize(canvas);
            const qvPoint middle = canvas.SceneToScreen(canvas.Pivot(), nullptr);
            ClickMiddleOf(*drawing.ToolShelf()->FindItem(kHandTool));
            setupinput::DragBetween(ScreenPoint(canvas, middle.x, middle.y), ScreenPoint(canvas, w / 2, h / 2));
            ClickMiddleOf(*drawing.ToolShelf()->FindItem(V::kToolArrow));
            ASSERT_TRUE(canvas.BoxShown());
            const std::optional<qvPoint> handle = RotationHandlePixel(canvas);
            ASSERT_TRUE(handle.has_value()) << "the box's rotation handle";
            ASSERT_GE(handle->y, 0) << "the rotation handle shows";
            // The handle carried round the pivot by the turn (the screen's y runs down).
            const qvPoint pivot = canvas.SceneToScreen(canvas.Pivot(), nullptr);
            const double a = kTurn * 3.14159265358979 / 180.0;
            const double hx = handle->x - pivot.x, hy = handle->y - pivot.y;
            const POINT to = ScreenPoint(canvas, int(std::lround(pivot.x + hx * std::cos(a) + hy * std::sin(a))),
                                         int(std::lround(pivot.y - hx * std::sin(a) + hy * std::cos(a))));
            setupinput::DragBetween(ScreenPoint(canvas, handle->x, handle->y), to);
            const std::vector<ObjectX*> letters = LettersInOrder();
            ASSERT_EQ(letters.size(), 3u);
            turned = letters[0]->ShapeProfile()->Outline()->rotAngle;
            EXPECT_NEAR(turned, kTurn, 3.0) << "the drag turned the letters";
            for (ObjectX* l : letters)
                EXPECT_NEAR(l->ShapeProfile()->Outline()->rotAngle, turned, 1e-9) << l->GetName();
            for (const Retyping& r : inSession) RetypeTurnedText(canvas, r, turned, glyphs);
            for (ObjectX* l : LettersInOrder()) {
                const CurvePoint& first = l->ShapeProfile()->Outline()->outlines[0].curves[0].PointAt(0);
                kept.push_back(Point2{first.x, first.y});
            }
            frame.PostNotify(0, 0, qvEvent::kOther);  // OK
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
        const std::vector<float> atOk = OutputAlpha(host);
        EXPECT_GT(DifferingPixels(atOk, level), 1000) << "the render shows the turned text";
        FlattenAndReload();
        ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
        EXPECT_EQ(DifferingPixels(OutputAlpha(host), atOk), 0) << "the reopened project renders as it was left";
        DefaultHeadlessUIServices().UseRealClock();
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            std::vector<Point2> reopened;
            for (ObjectX* l : LettersInOrder()) {
                const CurvePoint& first = l->ShapeProfile()->Outline()->outlines[0].curves[0].PointAt(0);
                reopened.push_back(Point2{first.x, first.y});
            }
            ASSERT_EQ(reopened.size(), kept.size());
            for (size_t i = 0; i < reopened.size(); ++i) {
                EXPECT_NEAR(reopened[i].x, kept[i].x, 1e-3) << "reopened letter " << i;
                EXPECT_NEAR(reopened[i].y, kept[i].y, 1e-3) << "reopened letter " << i;
            }
            DravObjectEditorPanel& drawing = ShownDrawingWindow();
            V& canvas = *drawing.Canvas();
            ClickMiddleOf(*drawing.ToolShelf()->FindItem(V::kToolArrow));
            const qvPoint letter = PixelOfLetter(canvas, 'o');
            ClickAt(ScreenPoint(canvas, letter.x, letter.y));
            RetypeTurnedText(canvas, reopenedRetyping, turned, glyphs);
            frame.PostNotify(1, 0, qvEvent::kOther);
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
    }
}

// A closed outline drawn with the Pen that runs back over its own line: right, back half
// way, up, and closed. Its extrusion is the triangle the outline encloses, in the
// drawing window's preview and in the 3D views: nothing of it reaches far past the outline.
TEST_P(DrawingWindowRoad, AnOutlineFoldedBackOnItselfExtrudesWithinItsOutline) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectEditorPanel& drawing = ShownDrawingWindow();
        V& canvas = *drawing.Canvas();
        const auto [w, h] = CanvasSize(canvas);
        ClickMiddleOf(*drawing.ToolShelf()->FindItem(V::kToolPen));
        ASSERT_EQ(canvas.GetEditorTool(), V::kToolPen);
        canvas.DeselectAll();
        // The triangle left of the fold has corners of 45 degrees.
        const int leg = h / 4;
        const std::pair<int, int> clicks[] = {
            {w / 2 - leg, h / 2}, {w / 2 + leg, h / 2}, {w / 2, h / 2}, {w / 2, h / 2 - leg}, {w / 2 - leg, h / 2}};
        for (const auto& [x, y] : clicks) ClickAt(ScreenPoint(canvas, x, y));
        ObjectX* drawn = canvas.EditedObject();
        ASSERT_NE(drawn, nullptr);
        const InputProfile2& outlines = *drawn->ShapeProfile()->Outline();
        ASSERT_EQ(outlines.outlines.Count(), 1);
        ASSERT_EQ(outlines.outlines[0].closed, 1);
        ASSERT_EQ(PointCount(outlines.outlines[0]), 5);
        PolygonBox outline;
        drawn->ShapeProfile()->PointBounds(outline, true);
        const double size = std::max(outline.maxX - outline.minX, outline.maxY - outline.minY);
        for (const int mode : {DAGNode::kModePreview2D, DAGNode::kModePreview}) {
            SCOPED_TRACE(mode);
            BoundingBox mesh;
            drawn->GetLocalBounds(mesh, mode);
            ASSERT_FALSE(mesh.IsEmpty());
            EXPECT_GT(mesh.minX, outline.minX - size / 10);
            EXPECT_LT(mesh.maxX, outline.maxX + size / 10);
            EXPECT_GT(mesh.minY, outline.minY - size / 10);
            EXPECT_LT(mesh.maxY, outline.maxY + size / 10);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

int32_t AnchorCount(const CompositeCurve2& outline) {
    int32_t count = 0;
    for (int32_t i = 0; i < outline.curves.Count(); ++i)
        for (int32_t k = 0; k < outline.curves[i].PointCount(); ++k) count += outline.curves[i].PointAt(k).IsAnchor();
    return outline.curves.Count() > 1 ? count - (outline.curves.Count() - 1) : count;
}

// The Pen as its help tells: a closed square drawn, then a triangle drawn inside it while it
// is selected is a hole in the square's object, and a press outside starts a new object whose
// path is left open. After OK and a reopen, the open path is selected: pressed on its last
// anchor the Pen goes on with it, on its first anchor the Pen closes it.
TEST_P(DrawingWindowRoad, ThePenDrawsHolesAndGoesOnWithAnOpenOutline) {
    int32_t outlinesOfSquare = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectEditorPanel& drawing = ShownDrawingWindow();
        V& canvas = *drawing.Canvas();
        const auto [w, h] = CanvasSize(canvas);
        const int left = w / 2 - h / 4, right = w / 2 + h / 4, top = h / 4, bottom = h * 3 / 4, step = h / 8;
        ClickMiddleOf(*drawing.ToolShelf()->FindItem(V::kToolPen));
        canvas.DeselectAll();
        for (const auto& [x, y] : {std::pair{left, bottom}, {right, bottom}, {right, top}, {left, top}, {left, bottom}})
            ClickAt(ScreenPoint(canvas, x, y));
        ObjectX* square = canvas.EditedObject();
        ASSERT_NE(square, nullptr);
        const int32_t objectsWithSquare = Scene().ObjectCount();
        const InputProfile2& outlines = *square->ShapeProfile()->Outline();
        ASSERT_EQ(outlines.outlines.Count(), 1);
        ASSERT_EQ(outlines.outlines[0].closed, 1);
        const std::pair<int, int> triangle[] = {
            {w / 2 - step, h / 2 + step}, {w / 2 + step, h / 2 + step}, {w / 2, h / 2 - step}, {w / 2 - step, h / 2 + step}};
        for (const auto& [x, y] : triangle) ClickAt(ScreenPoint(canvas, x, y));
        EXPECT_EQ(canvas.EditedObject(), square) << "drawn inside the selected square";
        ASSERT_EQ(outlines.outlines.Count(), 2) << "the triangle is the square's hole";
        EXPECT_EQ(outlines.outlines[1].closed, 1);
        EXPECT_EQ(Scene().ObjectCount(), objectsWithSquare);
        outlinesOfSquare = outlines.outlines.Count();
        // Outside the square: a new object, its path left open.
        for (const auto& [x, y] : {std::pair{left - step, h / 2}, {left - step, top}}) ClickAt(ScreenPoint(canvas, x, y));
        EXPECT_NE(canvas.EditedObject(), square);
        EXPECT_GT(Scene().ObjectCount(), objectsWithSquare);
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    FlattenAndReload();
    DefaultHeadlessUIServices().UseRealClock();  // the clicks froze it; the script timer needs it
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectEditorPanel& drawing = ShownDrawingWindow();
        V& canvas = *drawing.Canvas();
        const auto [w, h] = CanvasSize(canvas);
        const int left = w / 2 - h / 4, top = h / 4, step = h / 8;
        ObjectX* path = nullptr;
        ObjectX* square = nullptr;
        for (int32_t i = 0; i < Scene().ObjectCount(); ++i) {
            auto* object = dynamic_cast<ObjectX*>(Scene().GetObject(i));
            Profile* profile = object != nullptr && !TextBlock::IsTextCharObject(object) ? object->ShapeProfile() : nullptr;
            if (profile == nullptr || profile->Outline() == nullptr || profile->Outline()->outlines.Count() == 0) continue;
            (profile->Outline()->outlines[0].closed != 0 ? square : path) = object;
        }
        ASSERT_NE(square, nullptr);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(square->ShapeProfile()->Outline()->outlines.Count(), outlinesOfSquare) << "the hole was kept";
        // The Selection tool takes the open path by its middle, then the Pen.
        ClickMiddleOf(*drawing.ToolShelf()->FindItem(V::kToolArrow));
        ClickAt(ScreenPoint(canvas, left - step, (h / 2 + top) / 2));
        ASSERT_TRUE(path->IsSelected());
        ClickMiddleOf(*drawing.ToolShelf()->FindItem(V::kToolPen));
        const int32_t objects = Scene().ObjectCount();
        const CompositeCurve2& open = path->ShapeProfile()->Outline()->outlines[0];
        // Its last anchor: the Pen goes on from there.
        const int32_t anchors = AnchorCount(open);
        const auto press = [&](const CurvePoint& anchor) {
            const qvPoint at = canvas.SceneToScreen(Point3{anchor.x, anchor.y, 0.0}, nullptr);
            ClickAt(ScreenPoint(canvas, at.x, at.y));
        };
        press(*path->ShapeProfile()->Outline()->outlines[0].LastAnchor());
        ClickAt(ScreenPoint(canvas, left - 2 * step, top));
        EXPECT_EQ(Scene().ObjectCount(), objects) << "no new object";
        EXPECT_EQ(AnchorCount(open), anchors + 1);
        EXPECT_EQ(open.closed, 0);
        const Point3 placed = canvas.ScreenToScene(qvPoint(left - 2 * step, top), nullptr);
        const CurvePoint& last = *path->ShapeProfile()->Outline()->outlines[0].LastAnchor();
        EXPECT_NEAR(last.x, placed.x, 1e-6) << "the new anchor ends the path";
        EXPECT_NEAR(last.y, placed.y, 1e-6);
        // Its first anchor closes it, as the Pen closes its own outlines.
        press(*path->ShapeProfile()->Outline()->outlines[0].FirstAnchor());
        EXPECT_EQ(open.closed, 1);
        EXPECT_EQ(Scene().ObjectCount(), objects) << "no new object";
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// The l of the text selected with the Selection tool, then a triangle drawn with the Pen inside
// its stem: the triangle is a hole of the l, as a hole drawn inside any selected outline is,
// and no new object is made. Edit > Undo takes the hole away, Edit > Redo gives it back; OK
// keeps it in the project, the reopened letter has it, and the render shows the background
// through it, whichever way round the triangle was drawn (the letter fills by the non-zero
// rule, so a hole drawn the way its outside runs is turned against it).
TEST_P(DrawingWindowRoad, ThePenDrawsAHoleIntoASelectedLetter) {
    constexpr UINT kRedoCommand = 2002;
    const std::vector<uint8_t> project = FlattenAndReload();
    for (const bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise ? "drawn clockwise" : "drawn counter-clockwise");
        std::vector<float> whole;
        ASSERT_NO_FATAL_FAILURE(StartFromStoredProject(project, whole));
        std::vector<std::vector<Point2>> expected;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            DravObjectEditorPanel& drawing = ShownDrawingWindow();
            V& canvas = *drawing.Canvas();
            ClickMiddleOf(*drawing.ToolShelf()->FindItem(V::kToolArrow));
            ClickAt(ScreenPoint(canvas, 4, 4));
            const qvPoint letter = PixelOfLetter(canvas, 'l');
            ClickAt(ScreenPoint(canvas, letter.x, letter.y));
            ASSERT_TRUE(LetterOf('l')->IsSelected());
            const std::vector<std::vector<Point2>> before = OutlinePoints('l');
            ASSERT_EQ(before.size(), 1u);
            // The stem's box on the screen; the triangle stands in its middle.
            int left = 1 << 30, right = -(1 << 30), top = 1 << 30, bottom = -(1 << 30);
            for (const Point2& p : before[0]) {
                const qvPoint at = canvas.SceneToScreen(Point3{p.x, p.y, 0.0}, nullptr);
                left = std::min(left, int(at.x)), right = std::max(right, int(at.x));
                top = std::min(top, int(at.y)), bottom = std::max(bottom, int(at.y));
            }
            // The part of it the drawing window shows (the small screen's window is low).
            top = std::max(top, 0), bottom = std::min(bottom, CanvasSize(canvas).second - 1);
            const int cx = (left + right) / 2, cy = (top + bottom) / 2, half = (right - left) * 2 / 5,
                      rise = (bottom - top) * 2 / 5;
            ASSERT_GE(half, 3) << "the stem is " << right - left << " pixels wide";
            ClickMiddleOf(*drawing.ToolShelf()->FindItem(V::kToolPen));
            const int32_t objects = Scene().ObjectCount();
            const size_t messages = DefaultHeadlessUIServices().Messages().size();
            // Its corners lie far apart along the stem, however narrow the stem shows. The screen's
            // y runs down: up the stem's left side first is clockwise.
            const int turn = clockwise ? -1 : 1;
            for (const auto& [x, y] : {std::pair{cx - half, cy + turn * rise},
                                       {cx + half, cy},
                                       {cx - half, cy - turn * rise},
                                       {cx - half, cy + turn * rise}})
                ClickAt(ScreenPoint(canvas, x, y));
            EXPECT_EQ(DefaultHeadlessUIServices().Messages().size(), messages) << "no message";
            EXPECT_EQ(Scene().ObjectCount(), objects) << "no new object";
            const InputProfile2& outlines = *TextBlock::CharProfileOf(LetterOf('l'))->Outline();
            ASSERT_EQ(outlines.outlines.Count(), 2) << "the triangle is the l's hole";
            EXPECT_EQ(outlines.outlines[1].closed, 1);
            const std::vector<std::vector<Point2>> drawn = OutlinePoints('l');
            ExpectSameOutlines({drawn[0]}, before, 1e-9, "the stem stays");
            // Each click of the Pen is a step of its own: four Edit > Undo take the hole away,
            // four Edit > Redo give it back.
            for (int i = 0; i < 4; ++i)
                ASSERT_TRUE(setupinput::ClickMenuAndChoose(*EditMenuOf(frame), kUndoCommand));
            PumpAll();
            ExpectSameOutlines(OutlinePoints('l'), before, 1e-9, "undone");
            for (int i = 0; i < 4; ++i)
                ASSERT_TRUE(setupinput::ClickMenuAndChoose(*EditMenuOf(frame), kRedoCommand));
            PumpAll();
            ExpectSameOutlines(OutlinePoints('l'), drawn, 1e-9, "redone");
            expected = OutlinePoints('l');
            frame.PostNotify(0, 0, qvEvent::kOther);  // OK
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
        const std::vector<float> holed = OutputAlpha(host);
        ASSERT_EQ(holed.size(), whole.size());
        // Pixels of the l show the background through the hole; none is covered more.
        const auto opened = [&whole](const std::vector<float>& frame) {
            int32_t count = 0, covered = 0;
            for (size_t i = 0; i < whole.size(); ++i) {
                count += whole[i] - frame[i] > 0.25f;
                covered += frame[i] - whole[i] > 1.5f / 255.0f;
            }
            return covered == 0 ? count : -covered;
        };
        const int32_t openedAtOk = opened(holed);
        EXPECT_GT(openedAtOk, 5);
        ExpectSameOutlines(ReopenedOutlinesOf('l'), expected, 1e-4, "reopened");
        ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
        EXPECT_EQ(opened(OutputAlpha(host)), openedAtOk) << "the reopened project renders the hole";
    }
}

// A letter dragged with the Selection tool to a point past an edge of the drawing window: the
// window scrolls that way while the pointer lies outside, and the letter follows the pointer
// to the drawing's point under it. A drag that stays inside scrolls nothing.
TEST_P(DrawingWindowRoad, DraggingPastTheEdgeScrollsTheDrawingWindow) {
    struct Case {
        const char* name;
        int toX, toY;  // from the letter, in pixels; whole sizes of the canvas added below
        int pastX, pastY;  // -1, 0 or 1: which edge the pointer ends past
    };
    const Case cases[] = {
        {"inside", 20, 10, 0, 0},
        {"past the right edge", 30, 0, 1, 0},
        {"past the top edge", 0, -25, 0, -1},
        {"past the left edge", -30, 0, -1, 0},
    };
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectEditorPanel& drawing = ShownDrawingWindow();
        V& canvas = *drawing.Canvas();
        const auto [w, h] = CanvasSize(canvas);
        ClickMiddleOf(*drawing.ToolShelf()->FindItem(V::kToolArrow));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const qvPoint at = PixelOfLetter(canvas, 'o');
            ASSERT_GT(at.x, 0);
            ASSERT_LT(at.x, w);
            Camera& camera = *canvas.GetController().GetCamera();
            const Point3 eye = camera.GetEye(), target = camera.GetTarget();
            double pixel = 0.0;
            const Point3 cornerBefore = canvas.ScreenToScene(qvPoint(0, 0), &pixel);
            const Point3 pressed = canvas.ScreenToScene(at, nullptr);
            const LetterPlace before = PlacesOfLetters().at('o');
            // Past an edge: that far beyond the canvas's side.
            const int toX = c.pastX > 0 ? w + c.toX : c.pastX < 0 ? c.toX : at.x + c.toX;
            const int toY = c.pastY < 0 ? c.toY : at.y + c.toY;
            setupinput::DragBetween(ScreenPoint(canvas, at.x, at.y), ScreenPoint(canvas, toX, toY));
            const Point3 cornerAfter = canvas.ScreenToScene(qvPoint(0, 0), nullptr);
            const double scrolledX = (cornerAfter.x - cornerBefore.x) / pixel;
            const double scrolledY = (cornerAfter.y - cornerBefore.y) / pixel;
            EXPECT_EQ(scrolledX > 0.5 ? 1 : scrolledX < -0.5 ? -1 : 0, c.pastX) << scrolledX;
            EXPECT_EQ(scrolledY > 0.5 ? -1 : scrolledY < -0.5 ? 1 : 0, c.pastY) << scrolledY;
            // The letter moved with the pointer to the drawing's point now under it.
            const Point3 released = canvas.ScreenToScene(qvPoint(toX, toY), nullptr);
            const LetterPlace after = PlacesOfLetters().at('o');
            EXPECT_NEAR(after.outline.x - before.outline.x, released.x - pressed.x, 1e-6);
            EXPECT_NEAR(after.outline.y - before.outline.y, released.y - pressed.y, 1e-6);
            // Back as it was for the next case: the drag undone, the view where it stood.
            ASSERT_TRUE(setupinput::ClickMenuAndChoose(*EditMenuOf(frame), kUndoCommand));
            camera.SetEye(eye);
            camera.SetTarget(target);
            camera.SetChanged(true);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

RUN_ON_BOTH_SCREENS(DrawingWindowRoad);

}  // namespace
