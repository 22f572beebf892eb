/*
 * Edits a gradient in place through a ramp with a row of colour stops above it and a row of
 * opacity stops below. A press selects, creates, duplicates or starts to scale stops and records a
 * snapshot; moves then compute positions from that snapshot, and the release ends the drag and
 * reports whether anything was edited. Stops dragged out of their row are taken from the gradient
 * and held aside until the pointer returns or the button is released. The key operations work on
 * the same selection and finish by handing the focus back and notifying the parent. The ramp
 * picture is cached, so changes to the stops must drop it, mostly through GradientChanged.
 */
#include "ui/controls/DravGradient.h"

#include "ui/controls/RenderGradientPicture.h"

#include "materials/Gradient.h"
#include "toolkit/controls/ControlPaint.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"

#include "platform/win/Win32CommonDialogs.h"

#include <algorithm>
#include <cmath>

namespace {

// The custom colours of the chooser, kept for the process (initially black).
COLORREF CustomColors[16] = {};

// Centres the dialog on the primary screen: 500 pixels wide on a 1920 screen, it starts at 710.
// Returning 0 leaves the message to the dialog's own handling.
UINT_PTR CentreChooserHook(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return 0;
    RECT frame;
    GetWindowRect(dialog, &frame);
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return 0;
}

}  // namespace

// One of the two stop lists with what differs between them.
struct StopList {
    // Refers to the gradient's own array, so selecting through it changes the gradient.
    ColorStopArray& stops;
    bool color;
};

// Compares by value and returns the first equal stop, or -1.
static int32_t FindStop(const ColorStopArray& stops, const ColorStop& stop) {
    for (int32_t i = 0; i < stops.Count(); ++i) {
        if (stops[i].Equals(stop)) return i;
    }
    return -1;
}

// Stable, so stops at the same position keep their order and do not swap during a drag.
static void SortStops(ColorStopArray& stops) {
    std::stable_sort(stops.begin(), stops.end(),
                     [](const ColorStop& a, const ColorStop& b) { return a.position < b.position; });
}

static bool AnySelected(const ColorStopArray& stops) {
    return std::any_of(stops.begin(), stops.end(), [](const ColorStop& s) { return s.selected; });
}

// Removes the selected stops from the highest index down, keeping at least one stop.
static void RemoveSelected(ColorStopArray& stops) {
    // Going down keeps the indices still to be visited valid. When all stops are selected, the one
    // at index 0 is left.
    for (int32_t i = stops.Count() - 1; i >= 0; --i) {
        if (stops[i].selected && stops.Count() > 1) stops.RemoveAt(i);
    }
}

// Keeps the list order, so entry k belongs to entry k of a snapshot taken at the same moment.
static ColorStopArray CopySelected(const ColorStopArray& stops) {
    ColorStopArray out;
    for (const ColorStop& stop : stops) {
        if (stop.selected) out.Append(stop);
    }
    return out;
}

// The gradient is kept by pointer and edited directly. The 24 pixels are a margin of 12 on each
// side, which PositionFromX and the rubber band also count on.
DravGradient::DravGradient(const qvRect& frame, qvWindow* parent, int32_t id, Gradient* newGradient)
    : qvControl(frame, parent, "", id), gradient(newGradient) {
    rampWidth = frame.GetWidth() - 24;
    rampHeight = frame.GetHeight() - 64;
    Create();
}

DravGradient::~DravGradient() = default;

void DravGradient::Init() {
    qvControl::Init();
    rampPicture.reset();
    tornOff = false;
    justCreated = false;
}

void DravGradient::SetGradient(Gradient* newGradient) {
    gradient = newGradient;
    GradientChanged();
    Redraw();
}

// Call this after changing stops, since Draw renders the ramp again only once the picture is gone.
// A list without a selection keeps its former current stop and flag; RefreshCurrentStops is the
// one that clears the flag.
void DravGradient::GradientChanged() {
    rampPicture.reset();
    if (gradient == nullptr) return;
    const int32_t color = gradient->FirstSelectedColorStop();
    if (color >= 0) {
        currentColorStop = gradient->colorStops[color];
        hasCurrentColorStop = true;
    }
    const int32_t opacity = gradient->FirstSelectedOpacityStop();
    if (opacity >= 0) {
        currentOpacityStop = gradient->opacityStops[opacity];
        hasCurrentOpacityStop = true;
    }
}

void DravGradient::SetCurrentStops(bool hasColor, const ColorStop& color, bool hasOpacity, const ColorStop& opacity) {
    hasCurrentColorStop = hasColor;
    currentColorStop = color;
    hasCurrentOpacityStop = hasOpacity;
    currentOpacityStop = opacity;
    FinishKeyOperation();
}

// Undoes the 12-pixel margins: in a control 224 wide, x = 62 gives 50 / 200 = 0.25. At widths of
// 24 or less one of the two early returns takes any x, so the division never meets zero.
double DravGradient::PositionFromX(int32_t x) const {
    const int32_t width = frame.GetWidth();
    if (x <= 12) return 0.0;
    if (x >= width - 12) return 1.0;
    return double(x - 12) / double(width - 24);
}

// Accepts the height of a marker, whose tip is at y = 30, and 6 pixels to each side. Among
// overlapping markers the lowest index wins, which is also the one Draw puts on top.
int32_t DravGradient::HitColorStop(int32_t x, int32_t y) {
    hitIndex = -1;
    if (gradient == nullptr || y <= 12 || y > 30) return -1;
    for (int32_t i = 0; i < gradient->colorStops.Count(); ++i) {
        const int32_t sx = MarkerX(gradient->colorStops[i].position);
        if (x >= sx - 6 && x <= sx + 6) return hitIndex = i;
    }
    return -1;
}

// The same test for the lower row, where the markers hang down 17 pixels from their tips.
int32_t DravGradient::HitOpacityStop(int32_t x, int32_t y) {
    hitIndex = -1;
    if (gradient == nullptr || y < rampHeight + 34 || y > rampHeight + 51) return -1;
    for (int32_t i = 0; i < gradient->opacityStops.Count(); ++i) {
        const int32_t sx = MarkerX(gradient->opacityStops[i].position);
        if (x >= sx - 6 && x <= sx + 6) return hitIndex = i;
    }
    return -1;
}

// Needs a gradient; the callers test for it. With no selection in a list its flag is cleared.
void DravGradient::RefreshCurrentStops() {
    const int32_t color = gradient->FirstSelectedColorStop();
    hasCurrentColorStop = color >= 0;
    if (hasCurrentColorStop) currentColorStop = gradient->colorStops[color];
    const int32_t opacity = gradient->FirstSelectedOpacityStop();
    hasCurrentOpacityStop = opacity >= 0;
    if (hasCurrentOpacityStop) currentOpacityStop = gradient->opacityStops[opacity];
}

void DravGradient::ClearSnapshots() {
    colorSnapshot.indices.Clear();
    colorSnapshot.positions.Clear();
    opacitySnapshot.indices.Clear();
    opacitySnapshot.positions.Clear();
}

// Stores for each selected stop its index and its position as two parallel arrays. DragSelection
// measures from these positions, so a snapshot must be taken after any change to the selection
// that comes before a drag.
void DravGradient::TakeSnapshot() {
    ClearSnapshots();
    if (gradient == nullptr) return;
    colorSnapshot.indices = gradient->SelectedColorStopIndices();
    colorSnapshot.positions = gradient->SelectedColorStopPositions();
    opacitySnapshot.indices = gradient->SelectedOpacityStopIndices();
    opacitySnapshot.positions = gradient->SelectedOpacityStopPositions();
}

// Also runs when there is no gradient, so that the keyboard focus returns to the parent in any
// case.
void DravGradient::FinishKeyOperation() {
    if (GetParent() != nullptr) SetKeyboardFocusTo(GetParent());
    NotifyParent(kNotifyChanged, qvEvent::kOther);
    Redraw();
}

// A new stop at x with the gradient's colour (or opacity) there, selected and dragged.
void DravGradient::CreateStopAt(int32_t x, bool colorRow, bool extend) {
    const double t = PositionFromX(x);
    qvColor color(0, 0, 0, qvColor::kModelRGB);
    double opacity = 0.0;
    gradient->EvaluateColorAndOpacity(t, color, opacity, 0.0, Gradient::kWrapClamp);
    if (colorRow) {
        ColorStop stop(t, color.GetRed(), color.GetGreen(), color.GetBlue());
        gradient->AddColorStop(stop);
        // Selects by value, because the place the new stop was given in the list is not known
        // here.
        gradient->SelectMatchingColorStops(stop, extend);
        // The press that creates a stop goes straight on as a drag of it.
        draggingColor = true;
        dragStop = stop;
        if (!hasCurrentColorStop) {
            currentColorStop = stop;
            hasCurrentColorStop = true;
        }
    } else {
        // Opacity is stored as a grey with 16 bits per channel: 0.5 becomes 127, and 127 * 257 =
        // 32639, while 1.0 reaches 65535.
        const auto grey = static_cast<uint16_t>(uint32_t(opacity * 255.0) * 257u);
        ColorStop stop(t, grey, grey, grey);
        gradient->AddOpacityStop(stop);
        gradient->SelectMatchingOpacityStops(stop, extend);
        draggingOpacity = true;
        dragStop = stop;
        if (!hasCurrentOpacityStop) {
            currentOpacityStop = stop;
            hasCurrentOpacityStop = true;
        }
    }
    changed = true;
}

bool DravGradient::OnMouseDown(qvEvent& event) {
    // Clears what the last press left behind before anything can return early.
    changed = moved = rubberBand = tornOff = false;
    draggingColor = draggingOpacity = false;
    qvControl::OnMouseDown(event);
    if (gradient == nullptr) return true;
    const int32_t x = event.position.x;
    const int32_t y = event.position.y;

    int32_t hit = HitColorStop(x, y);
    bool colorHit = hit >= 0;
    if (!colorHit) hit = HitOpacityStop(x, y);
    const bool opacityHit = !colorHit && hit >= 0;
    if (colorHit || opacityHit) {
        ColorStopArray& stops = colorHit ? gradient->colorStops : gradient->opacityStops;
        auto select = [&](int32_t index, bool extend) {
            if (colorHit) gradient->SelectColorStop(index, extend);
            else gradient->SelectOpacityStop(index, extend);
        };
        // Pressing an already selected stop keeps the others selected, so that the group can be
        // dragged together; with Shift it is taken out of the selection instead.
        if (stops[hit].selected) {
            if (event.shift) stops[hit].selected = false;
            else select(hit, true);
        } else {
            select(hit, event.shift);
        }
        // The dragged stop is remembered by value, as sorting during the drag can change its
        // index.
        dragStop = stops[hit];
        (colorHit ? draggingColor : draggingOpacity) = true;
        const int32_t first = colorHit ? gradient->FirstSelectedColorStop() : gradient->FirstSelectedOpacityStop();
        bool& has = colorHit ? hasCurrentColorStop : hasCurrentOpacityStop;
        has = first >= 0;
        if (has) (colorHit ? currentColorStop : currentOpacityStop) = stops[first];
        justCreated = false;
    } else {
        // A press beside the stops drops the selection, unless Shift or Alt is held.
        if (!event.shift && !event.alt) {
            gradient->ClearSelection();
            hasCurrentColorStop = hasCurrentOpacityStop = false;
        }
        if (InColorCreationRow(y)) CreateStopAt(x, true, event.shift);
        if (!draggingOpacity && InOpacityCreationRow(y) && !draggingColor) CreateStopAt(x, false, event.shift);
        // True when this press made a stop, which keeps a double click from opening the colour
        // chooser on it.
        justCreated = changed;
    }

    scaleMode = false;
    if (draggingColor || draggingOpacity) {
        dragOrigin = dragStop.position;
        if (event.alt) {
            const ColorStopArray& own = draggingColor ? gradient->colorStops : gradient->opacityStops;
            const IntArray selected =
                draggingColor ? gradient->SelectedColorStopIndices() : gradient->SelectedOpacityStopIndices();
            const int32_t total =
                gradient->SelectedColorStopIndices().Count() + gradient->SelectedOpacityStopIndices().Count();
            const int32_t dragIndex = FindStop(own, dragStop);
            const bool isFirst = !selected.IsEmpty() && selected[0] == dragIndex;
            const bool isLast = !selected.IsEmpty() && selected.Last() == dragIndex;
            // Alt scales the selection when at least three stops are selected over both rows and
            // the dragged one is the first or last of its own row. Otherwise Alt duplicates the
            // selected stops.
            if (total < 3 || (!isFirst && !isLast)) {
                gradient->DuplicateSelectedColorStops();
                gradient->DuplicateSelectedOpacityStops();
            } else {
                scaleMode = true;
                const GrowArray<double> colors = gradient->SelectedColorStopPositions();
                const GrowArray<double> opacities = gradient->SelectedOpacityStopPositions();
                // Both start outside 0 to 1, so that the first position found replaces them.
                double lo = 100.0, hi = -100.0;
                for (const GrowArray<double>* list : {&colors, &opacities}) {
                    if (list->IsEmpty()) continue;
                    // Reading only the first and last entry relies on the lists being sorted by
                    // position.
                    lo = std::min(lo, (*list)[0]);
                    hi = std::max(hi, list->Last());
                }
                const GrowArray<double>& ownPositions = draggingColor ? colors : opacities;
                // A stop alone in its row is both first and last, so its position decides: with lo
                // 0.2 and hi 0.8, a stop at 0.3 is in the lower half and the anchor is 0.8.
                if (ownPositions.Count() == 1) {
                    const double p = ownPositions[0];
                    scaleAnchor = p <= (lo + hi) / 2 ? hi : lo;
                } else {
                    scaleAnchor = isFirst ? hi : lo;
                }
                // Signed: dragging the stop at 0.2 against the anchor 0.8 gives -0.6.
                // DragSelection divides by it and falls back to plain shifting when it is 0.
                scaleSpan = dragStop.position - scaleAnchor;
            }
        }
        // Taken after the duplication, so that the indices fit the lists as they stand now.
        TakeSnapshot();
    } else {
        ClearSnapshots();
    }
    // The copies follow the order of the snapshot; DragSelection takes the original colours from
    // them by the same index.
    pressColorStops = CopySelected(gradient->colorStops);
    pressOpacityStops = CopySelected(gradient->opacityStops);
    downX = x;
    downY = y;
    // Makes the first move of this press announce the start of a drag, once.
    pressedOnStop = draggingColor || draggingOpacity;
    if (!pressedOnStop) {
        rubberBand = true;
        // Empty until the first move, and Draw leaves out a band without width, so a mere click
        // shows none.
        rubberRect = qvRect();
        if (!event.shift) {
            gradient->ClearSelection();
            hasCurrentColorStop = hasCurrentOpacityStop = false;
        }
    }
    Redraw();
    return true;
}

// Moves every selected stop of the mouse-down snapshot to follow the pointer at t.
void DravGradient::DragSelection(double t, int32_t y) {
    // Works from the start positions, not the present ones, so a stop held at an end regains its
    // distance. Starting at 0.9, a drag from 0.5 to 0.7 holds it at 1.0, and going back to 0.55
    // puts it at 0.95.
    auto moveList = [&](ColorStopArray& stops, const Snapshot& snap, const ColorStopArray& pressStops) {
        for (int32_t k = 0; k < snap.indices.Count() && k < snap.positions.Count(); ++k) {
            const int32_t index = snap.indices[k];
            if (index < 0 || index >= stops.Count()) continue;
            const double start = snap.positions[k];
            double position = start + (t - dragOrigin);
            // Scales the distance from the anchor. With anchor 0.8 and span -0.6, moving the
            // pointer to 0.5 brings the dragged stop from 0.2 to 0.5 and one from 0.5 to 0.65.
            if (scaleMode && scaleSpan != 0.0)
                position = scaleAnchor + (start - scaleAnchor) * (t - scaleAnchor) / scaleSpan;
            position = std::clamp(position, 0.0, 1.0);
            // Has to be tested before the stop changes, since the comparison is by value; dragStop
            // then takes the new values for the next move.
            const bool isDragged = stops[index].Equals(dragStop);
            if (k < pressStops.Count()) stops[index].color = pressStops[k].color;
            stops[index].position = position;
            if (isDragged) dragStop = stops[index];
        }
        // Only after the loop, because the snapshot's indices refer to the order before sorting.
        SortStops(stops);
    };
    moveList(gradient->colorStops, colorSnapshot, pressColorStops);
    moveList(gradient->opacityStops, opacitySnapshot, pressOpacityStops);
    // Sorting may have moved the stops past unselected ones, so the indices are read again. The
    // start positions stay, as a common shift does not change the order of the selected stops
    // among themselves.
    colorSnapshot.indices = gradient->SelectedColorStopIndices();
    opacitySnapshot.indices = gradient->SelectedOpacityStopIndices();

    // The limits lie a few pixels outside the range in which OnMouseMove puts stops back (rampTop
    // - 17 to rampTop for colours), so a pointer on the border does not make them flicker.
    const bool leftRow = draggingColor ? (y < rampTop - 22 || y > rampTop + 3)
                                       : (y > rampTop + rampHeight + 24 || y < rampTop + rampHeight - 3);
    if (leftRow) TearOff();
    GradientChanged();
}

void DravGradient::TearOff() {
    tornOff = true;
    tornFromColorRow = draggingColor;
    // Copied before the removal; PutBack restores the stops from these copies. If the button is
    // released first, nothing adds them again and they are deleted.
    tornColorStops = CopySelected(gradient->colorStops);
    tornOpacityStops = CopySelected(gradient->opacityStops);
    tornStop = dragStop;
    // Unlike RemoveSelected this takes out every selected stop, so a list can be empty while they
    // are torn off.
    for (int32_t i = gradient->colorStops.Count() - 1; i >= 0; --i) {
        if (gradient->colorStops[i].selected) gradient->colorStops.RemoveAt(i);
    }
    for (int32_t i = gradient->opacityStops.Count() - 1; i >= 0; --i) {
        if (gradient->opacityStops[i].selected) gradient->opacityStops.RemoveAt(i);
    }
    // With both flags off, OnMouseMove takes its torn-off branch and waits for the pointer to
    // return.
    draggingColor = draggingOpacity = false;
}

// Brings the torn-off stops back at the pointer's offset; the drag goes on with them.
void DravGradient::PutBack(double t) {
    const double shift = t - dragOrigin;
    auto addBack = [&](ColorStopArray& torn, const GrowArray<double>& starts, bool color) {
        for (int32_t k = 0; k < torn.Count(); ++k) {
            ColorStop stop = torn[k];
            const double start = k < starts.Count() ? starts[k] : stop.position;
            // The row is compared too, because a colour stop and an opacity stop can have equal
            // values.
            const bool isDragged = stop.Equals(tornStop) && color == tornFromColorRow;
            stop.position = std::clamp(start + shift, 0.0, 1.0);
            // The index lookup below finds the stops by their selection.
            stop.selected = true;
            if (isDragged) tornStop = stop;
            if (color) gradient->AddColorStop(stop);
            else gradient->AddOpacityStop(stop);
        }
    };
    addBack(tornColorStops, colorSnapshot.positions, true);
    addBack(tornOpacityStops, opacitySnapshot.positions, false);
    colorSnapshot.indices = gradient->SelectedColorStopIndices();
    opacitySnapshot.indices = gradient->SelectedOpacityStopIndices();
    tornOff = false;
    // Restores the drag as it was before TearOff, with the stop at its new place, so that
    // DragSelection can recognise it.
    dragStop = tornStop;
    (tornFromColorRow ? draggingColor : draggingOpacity) = true;
}

bool DravGradient::OnMouseMove(qvEvent& event) {
    if (!pressed || gradient == nullptr) return true;
    const int32_t x = event.position.x;
    const int32_t y = event.position.y;
    moved = true;
    if (pressedOnStop) {
        pressedOnStop = false;
        NotifyParent(kNotifyDragStart, qvEvent::kOther);
    }
    if (rubberBand) {
        const int32_t w = frame.GetWidth();
        const int32_t h = frame.GetHeight();
        // Keeps the band inside the control when the pointer leaves it.
        const int32_t cx = std::clamp(x, 0, w);
        const int32_t cy = std::clamp(y, 0, h);
        rubberRect = qvRect(std::min(downX, cx), std::min(downY, cy), std::max(downX, cx), std::max(downY, cy));
        auto bandList = [&](const StopList& list, const ColorStopArray& pressStops) {
            for (ColorStop& stop : list.stops) {
                const int32_t sx = int32_t((w - 24) * stop.position + 12);
                const bool across = sx + 4 >= rubberRect.left && sx - 5 <= rubberRect.right;
                // The band reaches the colour stops when its top is above the ramp and the opacity
                // stops when its bottom is below it; one drawn wholly inside the ramp reaches
                // neither.
                const bool rowMet = list.color ? rubberRect.top < rampTop : rubberRect.bottom > rampTop + rampHeight;
                // Worked out afresh on each move, so a stop is released when the band shrinks away
                // from it, unless it matches one selected at the press.
                stop.selected = (across && rowMet) || FindStop(pressStops, stop) >= 0;
            }
        };
        bandList({gradient->colorStops, true}, pressColorStops);
        bandList({gradient->opacityStops, false}, pressOpacityStops);
        if (!hasCurrentColorStop || !hasCurrentOpacityStop) RefreshCurrentStops();
    }
    const double t = PositionFromX(x);
    if (draggingColor || draggingOpacity) {
        DragSelection(t, y);
    } else if (tornOff) {
        const bool back = tornFromColorRow ? (y >= rampTop - 17 && y <= rampTop)
                                           : (y >= rampTop + rampHeight + 2 && y <= rampTop + rampHeight + 19);
        if (back) {
            PutBack(t);
            // Runs in the same move, so that scaling and sorting apply at once to the stops just
            // put back.
            DragSelection(t, y);
        }
    }
    Redraw();
    NotifyParent(kNotifyChanged, qvEvent::kOther);
    return true;
}

bool DravGradient::OnMouseUp(qvEvent& event) {
    if (gradient != nullptr) {
        const int32_t x = event.position.x;
        const int32_t y = event.position.y;
        // A stop created or hit by the press has set a drag flag, so this creates one only for a
        // click that did not move and holds none.
        if (!moved && !draggingColor && !draggingOpacity) {
            if (InColorCreationRow(y) && y < rampTop) CreateStopAt(x, true, event.shift);
            if (!draggingOpacity && InOpacityCreationRow(y) && y > rampTop + rampHeight)
                CreateStopAt(x, false, event.shift);
            if (changed) justCreated = true;
        }
        if (!AnySelected(gradient->colorStops)) hasCurrentColorStop = false;
        if (!AnySelected(gradient->opacityStops)) hasCurrentOpacityStop = false;
    }
    // Read before the flags are reset below. Stops still torn off count as an edit, since they are
    // now gone.
    changed = changed || tornOff || moved;
    rubberBand = false;
    draggingColor = draggingOpacity = false;
    tornOff = false;
    ReleaseMouse();
    pressed = false;
    highlighted = false;
    if (GetParent() != nullptr) SetKeyboardFocusTo(GetParent());
    // During a drag the parent gets kNotifyChanged; kNotifyEdited comes only here, once per
    // completed edit.
    NotifyParent(changed ? kNotifyEdited : kNotifyChanged, qvEvent::kOther);
    GradientChanged();
    Redraw();
    return true;
}

bool DravGradient::OnDoubleClick(qvEvent& event) {
    const int32_t x = event.position.x;
    const int32_t y = event.position.y;
    const int32_t hit = (y >= 13 && y <= 30) ? HitColorStop(x, y) : -1;
    // A stop made by the first click of the pair does not open the chooser.
    if (gradient != nullptr && hit >= 0 && !justCreated) {
        ColorStop& stop = gradient->colorStops[hit];
        CHOOSECOLORA request;
        qvWindow* top = GetTopWindow();
        request.hwndOwner = top != nullptr ? top->GetNativeHandle() : GetNativeHandle();
        // The stop's channels have 16 bits and the chooser's 8, so the high byte is passed.
        request.rgbResult = RGB(stop.color.GetRed() >> 8, stop.color.GetGreen() >> 8, stop.color.GetBlue() >> 8);
        request.lpCustColors = CustomColors;
        // CC_ENABLEHOOK is what makes the dialog call the hook, and CC_RGBINIT what makes it start
        // with the stop's colour.
        request.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK;
        request.lpfnHook = CentreChooserHook;
        // The dialog is modal and needs the mouse, so the capture must not stay with this control.
        if (IsMouseCaptured()) ReleaseMouse();
        if (ChooseColorA(&request)) {
            // × 257 maps 255 to 65535, so white stays white.
            const COLORREF chosen = request.rgbResult;
            stop.color.SetRGB(static_cast<uint16_t>(GetRValue(chosen) * 257), static_cast<uint16_t>(GetGValue(chosen) * 257),
                              static_cast<uint16_t>(GetBValue(chosen) * 257));
            GradientChanged();
            Redraw();
            NotifyParent(kNotifyChanged, qvEvent::kOther);
        }
    }
    Redraw();
    // Finishes like a release, which clears the drag state and sends the final notification.
    return OnMouseUp(event);
}

void DravGradient::SelectNextStop() { StepSelection(true); }

void DravGradient::SelectPreviousStop() { StepSelection(false); }

// Selects, alone, the stop after the last selected one (forward) or before the first one,
// turning round at the ends; the list whose selection lies further that way wins, and at
// equal positions the colour list does.
void DravGradient::StepSelection(bool forward) {
    if (gradient == nullptr) return FinishKeyOperation();
    TakeSnapshot();
    ColorStopArray& colors = gradient->colorStops;
    ColorStopArray& opacities = gradient->opacityStops;
    const IntArray colorSel = gradient->SelectedColorStopIndices();
    const IntArray opacitySel = gradient->SelectedOpacityStopIndices();
    // With nothing selected both directions start at the first colour stop, or at the first
    // opacity stop when there are no colours.
    if (colorSel.IsEmpty() && opacitySel.IsEmpty()) {
        if (!colors.IsEmpty()) gradient->SelectColorStop(0, false);
        else if (!opacities.IsEmpty()) gradient->SelectOpacityStop(0, false);
    } else {
        // Lies beyond the valid positions on the losing side, so a list without a selection cannot
        // win.
        const double none = forward ? -1.0 : 2.0;
        const int32_t colorEnd = colorSel.IsEmpty() ? -1 : (forward ? colorSel.Last() : colorSel[0]);
        const int32_t opacityEnd = opacitySel.IsEmpty() ? -1 : (forward ? opacitySel.Last() : opacitySel[0]);
        const double a = colorEnd < 0 ? none : colors[colorEnd].position;
        const double b = opacityEnd < 0 ? none : opacities[opacityEnd].position;
        const int32_t step = forward ? 1 : -1;
        // Going forward with the last selected colour at 0.3 and the last selected opacity at 0.7,
        // the opacity list is stepped.
        const bool colorWins = forward ? (a >= b && a >= 0) : (a <= b && a <= 1);
        const bool opacityAny = forward ? b >= 0 : b <= 1;
        // Adding the count keeps the remainder from going negative: of 4 stops, stepping back from
        // index 0 gives 3 % 4 = 3, and forward from 3 gives 8 % 4 = 0.
        if (colorWins) gradient->SelectColorStop((colorEnd + step + colors.Count()) % colors.Count(), false);
        else if (opacityAny)
            gradient->SelectOpacityStop((opacityEnd + step + opacities.Count()) % opacities.Count(), false);
    }
    RefreshCurrentStops();
    TakeSnapshot();
    FinishKeyOperation();
}

void DravGradient::DeleteSelectedStops() {
    if (gradient != nullptr) {
        TakeSnapshot();
        // Each list keeps at least one stop, even when all are selected.
        RemoveSelected(gradient->colorStops);
        RemoveSelected(gradient->opacityStops);
        // Ends a drag in progress, whose snapshot indices no longer fit the shortened lists.
        draggingColor = draggingOpacity = false;
        GradientChanged();
    }
    FinishKeyOperation();
}

// Does not limit the positions; the callers cut the shift itself, so that the spacing between the
// stops is kept.
static void ShiftSelected(Gradient& gradient, double shift) {
    if (shift == 0.0) return;
    for (ColorStopArray* list : {&gradient.colorStops, &gradient.opacityStops}) {
        for (ColorStop& stop : *list) {
            if (stop.selected) stop.position += shift;
        }
    }
}

void DravGradient::NudgeSelectedRight(double step, bool large) {
    if (gradient != nullptr) {
        const double d = large ? step * 10 : step;
        // Ends as the rightmost selected position over both rows, or stays at -1 when nothing is
        // selected and no shift is made.
        double b = -1.0;
        for (const ColorStopArray* list : {&gradient->colorStops, &gradient->opacityStops}) {
            for (const ColorStop& stop : *list) {
                if (stop.selected) b = std::max(b, stop.position);
            }
        }
        // The stop furthest right limits the whole group: at 0.98 with a step of 0.1 all selected
        // stops move by 0.02.
        if (b >= 0.0) ShiftSelected(*gradient, std::min(b + d, 1.0) - b);
        // A moved stop may have passed an unselected one, and other code relies on the order by
        // position.
        SortStops(gradient->colorStops);
        SortStops(gradient->opacityStops);
        GradientChanged();
    }
    FinishKeyOperation();
}

void DravGradient::NudgeSelectedLeft(double step, bool large) {
    if (gradient != nullptr) {
        const double d = large ? step * 10 : step;
        // The mirror image of the nudge to the right: the leftmost stop sets the limit, so one at
        // 0.03 with a step of 0.1 moves the group by -0.03.
        double b = 2.0;
        for (const ColorStopArray* list : {&gradient->colorStops, &gradient->opacityStops}) {
            for (const ColorStop& stop : *list) {
                if (stop.selected) b = std::min(b, stop.position);
            }
        }
        if (b <= 1.0) ShiftSelected(*gradient, std::max(b - d, 0.0) - b);
        SortStops(gradient->colorStops);
        SortStops(gradient->opacityStops);
        GradientChanged();
    }
    FinishKeyOperation();
}

void DravGradient::FlipStops() {
    if (gradient != nullptr) {
        for (ColorStopArray* list : {&gradient->colorStops, &gradient->opacityStops}) {
            // Mirrors all stops, selected or not: 0.2 becomes 0.8. This reverses the order, so
            // each list is sorted again.
            for (ColorStop& stop : *list) stop.position = 1.0 - stop.position;
            SortStops(*list);
        }
        GradientChanged();
    }
    FinishKeyOperation();
}

void DravGradient::SelectAllStops() {
    if (gradient != nullptr) {
        for (ColorStopArray* list : {&gradient->colorStops, &gradient->opacityStops}) {
            for (ColorStop& stop : *list) stop.selected = true;
        }
        // The first stop of each list becomes the current one, and an empty list has none.
        hasCurrentColorStop = !gradient->colorStops.IsEmpty();
        if (hasCurrentColorStop) currentColorStop = gradient->colorStops[0];
        hasCurrentOpacityStop = !gradient->opacityStops.IsEmpty();
        if (hasCurrentOpacityStop) currentOpacityStop = gradient->opacityStops[0];
    }
    rampPicture.reset();
    FinishKeyOperation();
}

// The point x, y is where the tip touches. The upper marker stands above it and the lower one
// hangs below; both carry a square of 7 by 7 pixels in the stop's colour.
void DravGradient::DrawStopMarker(HDC dc, int32_t x, int32_t y, const qvColor& color, bool upper, bool selected) {
    const COLORREF fill = selected ? RGB(0, 0, 0) : RGB(255, 255, 255);
    if (upper) {
        FilledPolygon(dc, fill, RGB(0, 0, 0),
                      {{x - 5, y - 17}, {x + 6, y - 17}, {x + 6, y - 6}, {x, y}, {x - 5, y - 6}, {x - 5, y - 17}});
        // The shaded right side shows only on the white marker; on the black fill of a selected
        // one it is left out.
        if (!selected) PenPath(dc, GreyRef(34952), {{x + 5, y - 15}, {x + 5, y - 6}});
        FillBox(dc, x - 3, y - 15, x + 4, y - 8, ColorRef(color));
    } else {
        FilledPolygon(dc, fill, RGB(0, 0, 0),
                      {{x - 5, y + 17}, {x + 6, y + 17}, {x + 6, y + 6}, {x, y - 1}, {x - 5, y + 5}, {x - 5, y + 16}});
        if (!selected) PenPath(dc, GreyRef(34952), {{x + 5, y + 6}, {x + 5, y + 16}});
        FillBox(dc, x - 3, y + 8, x + 4, y + 15, ColorRef(color));
    }
}

bool DravGradient::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    const int32_t w = frame.GetWidth();
    const int32_t h = frame.GetHeight();
    const int32_t cx = w / 2;
    FillBox(dc, 0, 0, w, h, PresetRef(1));
    const COLORREF frameGrey = GreyRef(16448);
    FrameBox(dc, rampLeft - 2, rampTop - 2, rampLeft + rampWidth + 2, rampTop + rampHeight + 2, frameGrey);
    // Marks the eighths of the ramp; the even ones, which are the quarters, get the longer ticks.
    for (int32_t k = 1; k < 8; ++k) {
        const int32_t tx = rampLeft + rampWidth * k / 8;
        const bool longTick = k % 2 == 0;
        PenPath(dc, frameGrey, {{tx, longTick ? 16 : 21}, {tx, 25}});
        PenPath(dc, frameGrey, {{tx, h - (longTick ? 17 : 22)}, {tx, h - 26}});
    }
    DrawLabel(dc, "Color", RECT{cx - 50, 0, cx + 50, 14}, 3, RGB(0x40, 0x40, 0x40), DT_CENTER | DT_SINGLELINE);
    DrawLabel(dc, "Transparency", RECT{cx - 50, h - 14, cx + 50, h}, 3, RGB(0x40, 0x40, 0x40),
              DT_CENTER | DT_SINGLELINE);
    if (gradient == nullptr) return true;
    // Rendered only when no picture is cached, and not at all when the frame is too small to leave
    // a ramp.
    if (rampPicture == nullptr && rampWidth > 0 && rampHeight > 0)
        rampPicture = RenderGradientPicture(*gradient, rampWidth, rampHeight, 0, 0.0, 1.0, true, false, true, false, 1);
    if (rampPicture != nullptr) rampPicture->Draw(canvas.Device(), rampLeft, rampTop, rampWidth);
    // Drawn from the last to the first, so that the lowest index lies on top and matches what
    // HitColorStop finds.
    for (int32_t i = gradient->colorStops.Count() - 1; i >= 0; --i) {
        const ColorStop& stop = gradient->colorStops[i];
        DrawStopMarker(dc, MarkerX(stop.position), 30, stop.color, true, stop.selected);
    }
    for (int32_t i = gradient->opacityStops.Count() - 1; i >= 0; --i) {
        const ColorStop& stop = gradient->opacityStops[i];
        DrawStopMarker(dc, MarkerX(stop.position), rampHeight + 34, stop.color, false, stop.selected);
    }
    if (rubberBand && rubberRect.GetWidth() > 0) canvas.Device().DrawHatchedFrame(rubberRect);
    return true;
}
