/*
 * Edits three numbers at once, either as rotation about three axes or as scale factors, by
 * dragging parts of a drawn ball or box or by typing in optional fields. The shared base holds the
 * values, the fields, the drag state and the notices; the two derived controls add their geometry,
 * hit testing and drag arithmetic. A press picks a part and saves the starting values, each move
 * recomputes from those, and the release ends the drag. Typed text travels the other way: a
 * field's event makes the control read the fields back into its values.
 */
#include "toolkit/controls/qvRotation.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPicture.h"

#include "foundation/SystemUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Tab moves X, Y, Z, then out of the control; Shift+Tab the other way.
bool FocusNext(qvEditField* const (&fields)[3], bool forward) {
    // One check is enough because MakeFields creates all three fields together.
    if (fields[0] == nullptr) return false;
    int32_t at = -1;
    for (int32_t i = 0; i < 3; ++i)
        if (fields[i]->HasFocus()) at = i;
    // With no field focused, Tab enters at X and Shift+Tab at Z. Forward from Z gives 3 and
    // backward from X gives -1, and the false result lets the focus leave the control.
    const int32_t next = at < 0 ? (forward ? 0 : 2) : at + (forward ? 1 : -1);
    if (next < 0 || next > 2) return false;
    SetKeyboardFocusTo(fields[next]);
    return true;
}

void WriteTruncated(qvEditField* field, double v) {
    // The cast cuts toward zero, so 12.7 is written as 12 and -12.7 as -12.
    if (field != nullptr) field->SetInt(static_cast<int32_t>(v));
}

double ReadField(qvEditField* field, double fallback) {
    if (field == nullptr) return fallback;
    float v = 0.0f;
    // Text that does not start with a number leaves the old value standing, while trailing
    // characters are ignored: "12abc" reads as 12.
    return std::sscanf(field->GetText().c_str(), "%f", &v) == 1 ? static_cast<double>(v) : fallback;
}

void DrawAxisLabels(HDC dc, int32_t x, int32_t y, int32_t spacing) {
    const char* names[3] = {"X", "Y", "Z"};
    for (int32_t i = 0; i < 3; ++i)
        DrawLabel(dc, names[i], RECT{x, y + i * spacing, x + 9, y + i * spacing + 16}, 0, RGB(0, 0, 0), 0);
}

}  // namespace

// ---- Three values ------------------------------------------------------------------------

qvTripleControl::qvTripleControl(const char* title, const qvRect& frame, qvWindow* parent, int32_t id, double x,
                                 double y, double z)
    : qvControl(frame, parent, title, id), initial{x, y, z}, values{x, y, z} {
    Create();
}

qvTripleControl::~qvTripleControl() {
    // The fields are raw pointers owned by this control. Without entry fields they are null, and
    // deleting null does nothing.
    for (int32_t i = 2; i >= 0; --i) delete fields[i];
}

void qvTripleControl::LoadPictures(int32_t first) {
    // Five consecutive picture ids are loaded, so the index doubles as the drag part: the ball
    // uses 28110 to 28114, with 28110 for the idle state where the part is 0.
    for (int32_t i = 0; i < 5; ++i) pictures[i] = std::make_unique<qvPicture>(first + i);
}

const qvPicture* qvTripleControl::DragPicture() const { return pictures[std::clamp(dragPart, 0, 4)].get(); }

void qvTripleControl::MakeFields(const qvRect (&rects)[3]) {
    for (int32_t i = 0; i < 3; ++i) fields[i] = new qvEditField(rects[i], this, GetId(), true);
    UpdateFields();
}

void qvTripleControl::UpdateFields() {
    WriteTruncated(fields[0], values.x);
    WriteTruncated(fields[1], values.y);
    WriteTruncated(fields[2], values.z);
}

// Used while drawing in place of UpdateFields, because it passes over the field that has the focus
// and so does not disturb text being typed.
void qvTripleControl::ShowFieldValues() {
    const double v[3] = {values.x, values.y, values.z};
    for (int32_t i = 0; i < 3; ++i)
        if (fields[i] != nullptr) fields[i]->ShowTextUnlessFocused(std::to_string(static_cast<int32_t>(v[i])));
}

bool qvTripleControl::ReadFields() {
    bool changed = false;
    for (double* v : {&values.x, &values.y, &values.z}) {
        const int32_t axis = v == &values.x ? 0 : v == &values.y ? 1 : 2;
        // The old value is the fallback, so a missing or unreadable field changes nothing. Fields
        // show whole numbers, so a value of 12.7 shown as 12 is read back as 12 and counts as
        // changed.
        const double read = ReadField(fields[axis], *v);
        changed = changed || read != *v;
        *v = read;
    }
    return changed;
}

void qvTripleControl::FocusFirstField() {
    if (!IsDisabled() && fields[0] != nullptr) SetKeyboardFocusTo(fields[0]);
}

bool qvTripleControl::AcceptFocusForward() { return FocusNext(fields, true); }

bool qvTripleControl::AcceptFocusBackward() { return FocusNext(fields, false); }

void qvTripleControl::SetX(double v) { SetValues(v, values.y, values.z); }
void qvTripleControl::SetY(double v) { SetValues(values.x, v, values.z); }
void qvTripleControl::SetZ(double v) { SetValues(values.x, values.y, v); }

void qvTripleControl::SetValues(double x, double y, double z) {
    values = {x, y, z};
    Redraw();
    UpdateFields();
}

void qvTripleControl::BeginDrag(qvEvent& event, int32_t part) {
    // Sent before anything is altered, so the parent can still read or save the values from before
    // the drag.
    NotifyParent(kBeforeChangeValue, qvEvent::kOther);
    pressX = event.position.x;
    pressY = event.position.y;
    moved = false;
    // Moves are computed from this snapshot and the press point, not from the previous step, so
    // rounding does not build up along the drag.
    start = values;
    dragPart = part;
    qvControl::OnMouseDown(event);
    // Runs the derived control's move handling once at the press point; since moved is still
    // false, no value changes yet.
    OnMouseMove(event);
}

bool qvTripleControl::TrackMove(const qvEvent& event) {
    // The flag latches: back at the press point the drag is still live, and its zero offset
    // restores the starting values.
    if (event.position.x != pressX || event.position.y != pressY) moved = true;
    return moved;
}

void qvTripleControl::DragStepDone() {
    Redraw();
    UpdateFields();
    NotifyDragStep(*this);
}

bool qvTripleControl::OnMouseUp(qvEvent& event) {
    // Cleared ahead of the disabled check, so the idle picture returns even when the control was
    // disabled during a drag.
    dragPart = 0;
    if (IsDisabled()) return false;
    // Read before the base handler runs, since handling the release may change the highlight. The
    // last argument below is true only for a drag that moved and ended without it.
    const bool inside = IsHighlighted();
    qvControl::OnMouseUp(event);
    NotifyDragEnd(*this, event.shift, moved && !inside);
    return false;
}

bool qvTripleControl::OnDoubleClick(qvEvent& event) {
    if (!IsDisabled()) {
        // The two notices bracket the reset, so the parent can read the old values at the first
        // and the initial ones at the second.
        NotifyParent(kBeforeChangeValue, qvEvent::kOther);
        values = initial;
        Redraw();
        UpdateFields();
        NotifyParent(kClick, qvEvent::kOther);
    }
    OnMouseUp(event);
    return false;
}

// ---- Rotation ---------------------------------------------------------------------------

qvRotation::qvRotation(const char* title, const qvRect& frame, qvWindow* parent, int32_t id, double x, double y,
                       double z, int32_t width, bool entryFields)
    : qvTripleControl(title, frame, parent, id, x, y, z), labelWidth(width) {
    LoadPictures(28110);
    qvRect local;
    GetLocalBounds(local);
    // The ball takes the largest circle that fits beside the label. For a 100 by 130 area with a
    // label width of 30, the smaller side is 70, so the radius is 35, the centre is (56, 36) and
    // the fields start at heights 75, 93 and 111. The outer max turns negative space into a radius
    // of 0.
    radius = std::max(0, std::min(local.GetHeight(), local.right - labelWidth - local.left)) / 2;
    centreX = local.left + labelWidth + radius - 9;
    centreY = local.top + radius + 1;
    if (!entryFields) return;
    qvRect rects[3];
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t top = centreY + radius + 4 + 18 * i;
        rects[i] = qvRect(centreX - 15, top, centreX + 22, top + 16);
    }
    MakeFields(rects);
}

// Finds the part by distance from the centre, in order of precedence. With a radius of 100,
// anything beyond 110 is outside and 65 to 110 is the rim. The rings are ellipses flattened to
// 0.45 of the radius, so one axis is stretched by 1 / 0.45 before the same tolerance of 35
// applies: (0, 45) hits kRingY and (45, 0) hits kRingX. Where both match, as at (40, 40), kRingY
// wins because it is tested first. The centre itself is free.
int32_t qvRotation::PickRing(int32_t x, int32_t y) const {
    const double dx = x - centreX;
    const double dy = y - centreY;
    const double r = radius;
    const double h = 0.35 * r;
    const double sum = dx * dx + dy * dy;
    const double d = sum > 0.0 ? std::sqrt(sum) : 0.0;
    if (d > 1.1 * r) return kNothing;
    if (std::fabs(d - r) <= h) return kRim;
    constexpr double kStretch = 2.2222222222222223;
    if (std::fabs(std::sqrt(dx * dx + (kStretch * dy) * (kStretch * dy)) - r) <= h) return kRingY;
    if (std::fabs(std::sqrt((kStretch * dx) * (kStretch * dx) + dy * dy) - r) <= h) return kRingX;
    return kFree;
}

bool qvRotation::HandleEvent(qvEvent& event) {
    if (event.id == 0) return true;
    if (event.value == kBeforeChangeValue) {
        NotifyParent(kBeforeChangeValue, qvEvent::kOther);
        return false;
    }
    if (event.value == kTabValue && !IsDisabled()) {
        NotifyParent(kTabValue, qvEvent::kOther);
        return false;
    }
    // ReadFields stands first so that typed values are taken over even while the control is
    // hidden; only the redraw and the notice are skipped then.
    if (ReadFields() && !IsHidden()) {
        Redraw();
        NotifyParent(event.value, qvEvent::kOther);
    }
    return false;
}

bool qvRotation::OnMouseDown(qvEvent& event) {
    if (IsDisabled()) return false;
    BeginDrag(event, PickRing(event.position.x, event.position.y));
    return false;
}

bool qvRotation::OnMouseMove(qvEvent& event) {
    if (IsDisabled()) return false;
    SetCursorResource(kArrowCursor);
    qvControl::OnMouseMove(event);
    if (!IsMouseDown() || !TrackMove(event)) return false;
    const double ex = event.position.x - pressX;
    const double ey = event.position.y - pressY;
    switch (dragPart) {
    case kFree:
        // One pixel is one unit. Dragging 15 down from X = 10 gives 25, and nothing wraps or
        // limits the result. With Control held, X and Y keep the values they had at the last step.
        if (event.control) {
            values.z = start.z + ex;
        } else {
            values.x = start.x + ey;
            values.y = start.y + ex;
        }
        break;
    case kRingX:
        values.x = start.x + ey;
        break;
    case kRingY:
        values.y = start.y + ex;
        break;
    case kRim:
        values.z = start.z - ex;
        break;
    default:
        // A press outside the ball still starts a drag, but its moves change nothing and send no
        // step notice.
        return false;
    }
    DragStepDone();
    return false;
}

bool qvRotation::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    if (IsDisabled()) {
        canvas.Discard();
        return true;
    }
    qvRect local;
    GetLocalBounds(local);
    FillBox(dc, local.left, local.top, local.right, local.bottom, PresetRef(1));
    PaintInheritedBackground(dc);
    const qvPicture* picture = DragPicture();
    if (picture != nullptr && picture->HasPixels()) {
        DrawPictureAt(dc, *picture, 40, 0);
    } else {
        // The ball drawn in place of its picture: the rim and the two rings.
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        const int r = radius;
        // The same flattening as in PickRing, so the visible rings lie where the hit test looks
        // for them; the two must change together.
        const int ry = static_cast<int>(r * 0.45);
        for (int32_t part : {kRim, kRingY, kRingX}) {
            HPEN pen = CreatePen(PS_SOLID, part == dragPart ? 2 : 1, part == dragPart ? RGB(0xC0, 0, 0) : RGB(0x40, 0x40, 0x40));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            if (part == kRim) Ellipse(dc, centreX - r, centreY - r, centreX + r + 1, centreY + r + 1);
            if (part == kRingY) Ellipse(dc, centreX - r, centreY - ry, centreX + r + 1, centreY + ry + 1);
            if (part == kRingX) Ellipse(dc, centreX - ry, centreY - r, centreX + ry + 1, centreY + r + 1);
            // A pen has to be deselected before it is deleted, so the old one goes back first on
            // each pass.
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
        SelectObject(dc, oldBrush);
    }
    ShowFieldValues();
    DrawLabel(dc, GetTitle(), RECT{0, local.top, labelWidth + 5, local.bottom}, 0, RGB(0, 0, 0), DT_WORDBREAK);
    if (fields[0] != nullptr) DrawAxisLabels(dc, centreX - 26, centreY + radius + 7, 18);
    return true;
}

// ---- Scale ------------------------------------------------------------------------------

qvScale::qvScale(const char* title, const qvRect& frame, qvWindow* parent, int32_t id, double x, double y, double z,
                 bool entryFields)
    : qvTripleControl(title, frame, parent, id, x, y, z) {
    LoadPictures(28120);
    qvRect local;
    GetLocalBounds(local);
    titleWidth = local.GetWidth();
    const int32_t w = local.GetWidth();
    const int32_t h = local.GetHeight();
    fieldsX = local.right - 33;
    // In a 120 by 100 area o is 40, the box size 40, t 20 and the origin (22, 66). The front face
    // then runs from (2, 46) to (42, 86), and the back edges are shifted 20 right and 20 up,
    // ending at x = 61.
    const int32_t o = (h - 20) / 2;
    fieldsY = o - 8;
    boxSize = static_cast<int32_t>((w - 40) * 0.5);
    const int32_t s = boxSize;
    const int32_t t = s / 2;
    originX = t + 2;
    originY = o + 20 + static_cast<int32_t>(s * 0.167);
    const int32_t x0 = originX, y0 = originY;
    // Corners 0, 6, 4 and 5 go round the front face and 1, 2 and 3 follow the visible back edges.
    // Corners 0 to 5 in order form the outline, which both hit testing and drawing rely on.
    corners[0] = qvPoint(x0 - t, y0 - t);
    corners[1] = qvPoint(x0, y0 - 2 * t);
    corners[2] = qvPoint(x0 + s - 1, y0 - 2 * t);
    corners[3] = qvPoint(x0 + s - 1, y0 + s - 2 * t - 1);
    corners[4] = qvPoint(x0 + t, y0 + t);
    corners[5] = qvPoint(x0 - t, y0 + t);
    corners[6] = qvPoint(x0 + t, y0 - t);
    if (!entryFields) return;
    qvRect rects[3];
    for (int32_t i = 0; i < 3; ++i) rects[i] = qvRect(fieldsX, fieldsY + 20 * i, fieldsX + 30, fieldsY + 20 * i + 16);
    MakeFields(rects);
}

// Edges are tested before the inside, with a tolerance of 2 pixels, and horizontal edges win at
// shared corners. The inside is the whole bounding rectangle, so it also takes in the two small
// triangles beyond the outline.
int32_t qvScale::PickPart(int32_t mx, int32_t my) const {
    const qvPoint* p = corners;
    const auto near = [](int32_t a, int32_t b) { return std::abs(a - b) <= 2; };
    if ((near(my, p[1].y) && mx >= p[1].x && mx <= p[2].x) || (near(my, p[0].y) && mx >= p[0].x && mx <= p[6].x) ||
        (near(my, p[5].y) && mx >= p[5].x && mx <= p[4].x))
        return kHorizontalEdge;
    if ((near(mx, p[0].x) && my >= p[0].y && my <= p[5].y) || (near(mx, p[6].x) && my >= p[6].y && my <= p[4].y) ||
        (near(mx, p[2].x) && my >= p[2].y && my <= p[3].y))
        return kVerticalEdge;
    const int32_t depth[3][2] = {{0, 1}, {6, 2}, {4, 3}};
    for (const auto& edge : depth) {
        const qvPoint& f = p[edge[0]];
        const qvPoint& b = p[edge[1]];
        // Depth edges rise at 45 degrees, so x + y stays nearly constant along them: with corner 0
        // at (2, 46) and corner 1 at (22, 26) both sums are 48. Comparing sums therefore measures
        // how far the pointer is from the line.
        if (std::abs(mx + my - f.x - f.y - 1) <= 2 && mx >= f.x && mx <= b.x && my >= b.y && my <= f.y)
            return kDepthEdge;
    }
    if (mx >= p[0].x && mx <= p[3].x && my >= p[1].y && my <= p[5].y) return kInside;
    return kNothing;
}

bool qvScale::HandleEvent(qvEvent& event) {
    if (event.id == 0) return true;
    // Goes out before the fields are read, so the parent can still see the old values.
    if ((event.value == 1 || event.value == kTabValue) && !IsDisabled())
        NotifyParent(kBeforeChangeValue, qvEvent::kOther);
    ReadFields();
    Redraw();
    NotifyParent(event.value, qvEvent::kOther);
    return false;
}

bool qvScale::OnMouseDown(qvEvent& event) {
    if (IsDisabled()) return false;
    BeginDrag(event, PickPart(event.position.x, event.position.y));
    return false;
}

bool qvScale::OnMouseMove(qvEvent& event) {
    if (IsDisabled()) return false;
    qvControl::OnMouseMove(event);
    if (!IsMouseDown() || !TrackMove(event) || dragPart == kNothing) return false;
    const double ex = event.position.x - pressX;
    const double up = pressY - event.position.y;
    // Right and up both count as growth. The larger movement decides, horizontal on a tie, except
    // that the horizontal and vertical edges follow their own direction.
    double c = std::fabs(ex) >= std::fabs(up) ? ex : up;
    if (dragPart == kHorizontalEdge) c = ex;
    if (dragPart == kVerticalEdge) c = up;
    // 200 pixels make a full step: 100 to the right gives 1.5, 50 to the left 0.75, and 200 or
    // more to the left 0. The factor never turns negative and has no upper limit. A starting value
    // of 0 stays 0 whatever the factor.
    const double f = c < 0.0 ? 1.0 - std::min(std::fabs(c), 200.0) / 200.0 : c / 200.0 + 1.0;
    switch (dragPart) {
    case kInside:
        // With Control all three values are taken from the starting X, which makes them equal
        // instead of keeping their proportions.
        if (event.control)
            values = {f * start.x, f * start.x, f * start.x};
        else
            values = {f * start.x, f * start.y, f * start.z};
        break;
    case kHorizontalEdge:
        values.x = f * start.x;
        break;
    case kVerticalEdge:
        values.y = f * start.y;
        break;
    case kDepthEdge:
        values.z = f * start.z;
        break;
    default:
        break;
    }
    DragStepDone();
    return false;
}

bool qvScale::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    qvRect local;
    GetLocalBounds(local);
    FillBox(dc, local.left, local.top, local.right, local.bottom, PresetRef(1));
    PaintInheritedBackground(dc);
    DrawLabel(dc, GetTitle(), RECT{0, 0, titleWidth, 20}, 0, RGB(0, 0, 0), DT_CENTER | DT_WORDBREAK);
    const qvPoint* p = corners;
    const auto edges = [&](COLORREF color) {
        PenPath(dc, color, {{p[0].x, p[0].y}, {p[6].x, p[6].y}, {p[4].x, p[4].y}, {p[5].x, p[5].y}, {p[0].x, p[0].y}});
        PenPath(dc, color, {{p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y}});
        PenPath(dc, color, {{p[0].x, p[0].y}, {p[1].x, p[1].y}});
        PenPath(dc, color, {{p[6].x, p[6].y}, {p[2].x, p[2].y}});
        PenPath(dc, color, {{p[4].x, p[4].y}, {p[3].x, p[3].y}});
    };
    if (IsDisabled()) {
        // The outline is filled before the edges are drawn, since the fill would otherwise cover
        // them. Corner 6 lies within the outline and is left out of the polygon.
        FilledPolygon(dc, RGB(255, 255, 255), RGB(255, 255, 255),
                      {{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y}, {p[4].x, p[4].y},
                       {p[5].x, p[5].y}});
        edges(GreyRef(0x9696));
        return true;
    }
    if (fields[0] != nullptr) DrawAxisLabels(dc, fieldsX - 11, fieldsY + 2, 20);
    const qvPicture* picture = DragPicture();
    if (picture != nullptr && picture->HasPixels()) {
        DrawPictureAt(dc, *picture, -4, 23);
    } else {
        FilledPolygon(dc, RGB(0xF0, 0xF0, 0xF0), RGB(0xF0, 0xF0, 0xF0),
                      {{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y}, {p[4].x, p[4].y},
                       {p[5].x, p[5].y}});
        edges(RGB(0x30, 0x30, 0x30));
    }
    return true;
}
