// The drop area of the swatch bins: swatches dragged with the mouse onto a pane reach its
// bin as notifications, by drag kind; a disabled pane tells its bin nothing.

#include "ViewTestSupport.h"

#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravMaterialManager.h"
#include "ui/controls/DravSwatchControl.h"
#include "ui/panels/DravPane.h"

#include "materials/MaterialX.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"
#include "foundation/FloatColor.h"

#include <memory>
#include <utility>
#include <vector>

using namespace viewtest;

namespace {

/// A bin that records the commands its pane hands on.
class RecordingBin : public qvWindow {
public:
    RecordingBin(const qvRect& frame, qvWindow* parent) : qvWindow(frame, parent, "bin") {}
    // Only commands are noted, yet every event is answered as handled. Mouse and paint traffic
    // therefore leaves no trace in the notes.
    bool HandleEvent(qvEvent& event) override {
        // The pair is the pane's id and the kind of drag, so {3, 1} is pane 3 taking a swatch from
        // a grid cell and {3, 2} one without a cell.
        if (event.kind == qvEvent::kCommand) notes.emplace_back(event.id, event.value);
        return true;
    }
    std::vector<std::pair<int32_t, int32_t>> notes;
};

class PaneDrop : public ViewFixture {
protected:
    // Plays a whole drag in screen coordinates: press 20 pixels inside the source, move in steps,
    // release 20 pixels inside the target. Both windows must be larger than that offset for the
    // points to fall on them.
    void DragOnto(qvWindow& from, qvWindow& to) {
        int fx = 0, fy = 0, tx = 0, ty = 0;
        from.GetScreenPosition(fx, fy);
        to.GetScreenPosition(tx, ty);
        // The headless clock moves on by a second before each drag, which keeps the presses of
        // successive cases apart in time.
        DefaultHeadlessUIServices().AdvanceTickCount(1000);
        SimulateMouse(MouseAction::Move, fx + 20, fy + 20);
        SimulateMouse(MouseAction::LeftDown, fx + 20, fy + 20);
        Pump();
        // Multiplying before dividing makes the fourth step land exactly on the release point. For
        // a target 280 pixels to the left, the moves are -70, -140, -210 and -280 from the press.
        for (int step = 1; step <= 4; ++step)
            SimulateMouse(MouseAction::Move, fx + 20 + (tx - fx) * step / 4, fy + 20 + (ty - fy) * step / 4);
        Pump();
        SimulateMouse(MouseAction::LeftUp, tx + 20, ty + 20);
        Pump();
    }
};

TEST_F(PaneDrop, SwatchesOfThePanesKindReachTheBin) {
    auto* material = new MaterialX(Scene(), "Gold");
    material->SetBaseColor(FloatColor{0.9f, 0.7f, 0.2f, 1.0f});
    auto* style = new DravMaterialStyle(&Scene(), *material, 1);
    style->SetThumbnail(std::make_unique<qvPicture>(50, 50, 24));
    app->GetMaterialManager()->Styles().AddAt(style, -2, -2);

    struct Case {
        const char* name;
        int32_t paneId, paneKind;
        int32_t swatchKind, row;
        bool disabled;
        std::vector<std::pair<int32_t, int32_t>> expected;
    };
    const Case kCases[] = {
        {"a material from the bin's grid", 3, 1, 1, 0, false, {{3, 1}}},
        {"a material without a cell", 3, 1, 1, -1, false, {{3, 2}}},
        {"an object style", 3, 3, 3, 0, false, {{3, 1}}},
        {"a material on the object-style pane is refused", 3, 3, 1, 0, false, {}},
        {"a light on the light pane is taken in but not handled", 0, 0, 0, 0, false, {}},
        {"a disabled pane tells nothing", 3, 1, 1, 0, true, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new bin for each case starts with empty notes. The pane is declared after its parent,
        // so it is destroyed before it.
        RecordingBin bin(qvRect(20, 20, 220, 220), top.get());
        bin.Create();
        DravPane pane(qvRect(0, 0, 200, 200), &bin, c.paneId, c.paneKind);
        if (c.disabled) pane.Disable();
        DravSwatchControl swatch(qvRect(300, 20, 360, 80), top.get(), 7, c.swatchKind, true, false, true, false);
        // Each case carries the same material style; only the kind given to the swatch differs, so
        // it is that kind which decides whether the pane accepts.
        swatch.SetStyle(style, false);
        // A row of -1 gets a column of -1 too, which marks a swatch that lies in no grid cell.
        swatch.SetCell(c.row, c.row < 0 ? -1 : 0);
        DragOnto(swatch, pane);
        // Comparing the whole list also catches a second notification for one drop, and any
        // notification where none is due.
        EXPECT_EQ(bin.notes, c.expected);
    }
}

}  // namespace
