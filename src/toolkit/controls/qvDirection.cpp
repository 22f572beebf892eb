/*
 * Runs two controls that turn mouse drags into angles in degrees: a knob with one angle or an arc
 * between two, and a direction control with elevation and azimuth that converts to and from
 * vectors. In both, a press tells the parent that a change is coming and records the starting
 * state, moves update the angles and report drag steps, and the release reports the end. The knob
 * also mirrors its angles in number fields, which can be edited in turn. Knob angles are stored
 * unwrapped, so they may pass 360 or fall below 0 and are wrapped just for comparing.
 */
#include "toolkit/controls/qvDirection.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr double kDegreesToRadians = 0.01745329278;
constexpr double kRadiansToDegrees = 57.2957786667;

// Brings an angle into 0 up to but not including 360: -30 becomes 330 and 725 becomes 5. The order
// of the loops matters, since a tiny negative number plus 360 can round to 360 itself, which the
// second loop takes to 0.
double Wrap360(double a) {
    while (a < 0.0) a += 360.0;
    while (a >= 360.0) a -= 360.0;
    return a;
}

// Expects both angles wrapped. Their difference then lies within one turn, so a single correction
// is enough: from 350 to 10 is -340, which becomes +20.
double ShortestTurn(double from, double to) {
    double turn = to - from;
    if (turn > 180.0) turn -= 360.0;
    if (turn < -180.0) turn += 360.0;
    return turn;
}

// Text that does not start with a number, such as an empty field, gives the fallback, so the
// caller's angle survives.
double ReadAngle(const qvEditField* field, double fallback) {
    float v = 0.0f;
    return std::sscanf(field->GetText().c_str(), "%f", &v) == 1 ? static_cast<double>(v) : fallback;
}
}  // namespace

// ---- Knob -------------------------------------------------------------------------------

qvDirectionKnob::qvDirectionKnob(const char* title, const qvRect& frame, qvWindow* parent, int32_t id, double first,
                                 double second, bool arc, bool fields, bool smallKnob)
    : qvControl(frame, parent, title, id),
      knobPicture(std::make_unique<qvPicture>(smallKnob ? 20602 : 28130)),
      disabledPicture(std::make_unique<qvPicture>(smallKnob ? 20603 : 28131)),
      withFields(fields),
      angle1(first),
      angle2(second),
      arcMode(arc) {
    // The window comes first, since the geometry reads its bounds and the fields are made as its
    // children.
    Create();
    ComputeGeometry();
    if (withFields) MakeFields();
    UpdateFields();
}

qvDirectionKnob::~qvDirectionKnob() { DeleteFields(); }

void qvDirectionKnob::ComputeGeometry() {
    qvRect local;
    GetLocalBounds(local);
    // The left 85 pixels belong to the label and the fields. A control of 165 by 80 leaves 80 for
    // the knob: radius 40, centre at (125, 40). A control narrower than 85 gets radius 0.
    const int32_t size = std::min(local.GetHeight(), local.GetWidth() - 85);
    radius = std::max(size, 0) / 2;
    centreX = local.left + 85 + radius;
    centreY = local.top + radius;
}

void qvDirectionKnob::MakeFields() {
    // Both fields carry the knob's own id, so HandleEvent cannot tell which one was edited and
    // reads both.
    field1 = new qvEditField(qvRect(10, 20, 40, 36), this, GetId(), true);
    AddToTabOrder(field1);
    if (arcMode) {
        field2 = new qvEditField(qvRect(45, 20, 75, 36), this, GetId(), true);
        AddToTabOrder(field2);
    }
}

void qvDirectionKnob::DeleteFields() {
    // Going through pointers to the members lets the loop null them, so a second call does
    // nothing. A field leaves the tab order before it is deleted, or the order would keep a
    // dangling pointer.
    for (qvEditField** field : {&field2, &field1}) {
        if (*field == nullptr) continue;
        RemoveFromTabOrder(*field);
        delete *field;
        *field = nullptr;
    }
}

void qvDirectionKnob::UpdateFields() {
    // The field shows the whole degrees, cut off towards zero: 44.9 appears as 44 while angle1
    // keeps its fraction.
    if (field1 != nullptr) field1->SetInt(static_cast<int32_t>(angle1));
    if (field2 != nullptr) field2->SetInt(static_cast<int32_t>(angle2));
}

void qvDirectionKnob::SetAngle(double degrees) {
    // Stored as given, without wrapping, because an arc may span more than a full turn.
    angle1 = degrees;
    Redraw();
}

void qvDirectionKnob::SetSecondAngle(double degrees) {
    angle2 = degrees;
    Redraw();
}

void qvDirectionKnob::SetArcMode(bool flag) {
    arcMode = flag;
    // The fields are rebuilt when their number has to change, so repeating the current mode keeps
    // them and their focus. New fields start without numbers, which UpdateFields below supplies.
    if (withFields && ((flag && field2 == nullptr) || (!flag && field2 != nullptr))) {
        DeleteFields();
        MakeFields();
    }
    Redraw();
    UpdateFields();
}

void qvDirectionKnob::FocusFirstField() {
    if (!IsDisabled() && field1 != nullptr) SetKeyboardFocusTo(field1);
}

// Walks the focus through the fields: from outside to field1, then to field2 if there is one.
// False means that the focus was not moved because there is no further field.
bool qvDirectionKnob::AcceptFocusForward() {
    if (field1 == nullptr) return false;
    if (!field1->HasFocus() && (field2 == nullptr || !field2->HasFocus())) {
        SetKeyboardFocusTo(field1);
        return true;
    }
    if (field1->HasFocus() && field2 != nullptr) {
        SetKeyboardFocusTo(field2);
        return true;
    }
    return false;
}

bool qvDirectionKnob::AcceptFocusBackward() {
    if (field1 == nullptr) return false;
    // With a single field, last is field1 itself; the second test below then fails, and going back
    // leaves the knob.
    qvEditField* last = field2 != nullptr ? field2 : field1;
    if (!field1->HasFocus() && !last->HasFocus()) {
        SetKeyboardFocusTo(last);
        return true;
    }
    if (last != field1 && last->HasFocus()) {
        SetKeyboardFocusTo(field1);
        return true;
    }
    return false;
}

void qvDirectionKnob::Disable() {
    qvControl::Disable();
    if (field1 != nullptr) field1->Disable();
    if (field2 != nullptr) field2->Disable();
}

void qvDirectionKnob::Enable() {
    qvControl::Enable();
    if (field1 != nullptr) field1->Enable();
    if (field2 != nullptr) field2->Enable();
    Redraw();
    UpdateFields();
}

// Measures clockwise from straight up, with y flipped because it grows downwards on screen. The
// arc cosine covers just 0 to 180, so the left half is mirrored: a point directly left gives 90
// and then 360 - 90 = 270. The centre has no direction and counts as 90.
double qvDirectionKnob::AngleOfPointer(int32_t x, int32_t y) const {
    const double dx = x - centreX;
    const double dy = centreY - y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0) return 90.0;
    const double a = std::acos(std::clamp(dy / length, -1.0, 1.0)) * kRadiansToDegrees;
    return x < centreX ? 360.0 - a : a;
}

// Adds the shortest turn to the stored angle instead of replacing it, so dragging across the top
// keeps counting: from 350 to a pointer at 10 the angle becomes 370.
double qvDirectionKnob::AdjustAngle(double& angle, bool snap) {
    const double target = Wrap360(AngleOfPointer(pointerX, pointerY) - grabOffset);
    const double turn = ShortestTurn(Wrap360(angle), target);
    angle += turn;
    if (snap) {
        // Within 10 degrees of a multiple of 90 the angle snaps to it: 97 leaves 7 and becomes 90,
        // 172 leaves 82 and becomes 180. The remainder takes the sign of n in C++, hence the
        // separate negative cases: -83 becomes -90.
        const int32_t n = static_cast<int32_t>(angle);
        const int32_t k = n % 90;
        if (n >= 0 && k <= 10)
            angle = n - k;
        else if (n >= 0 && k >= 80)
            angle = n - k + 90;
        else if (n < 0 && k >= -10)
            angle = n - k;
        else if (n < 0 && k <= -80)
            angle = n - k - 90;
    }
    return turn;
}

bool qvDirectionKnob::OnMouseDown(qvEvent& event) {
    if (IsDisabled()) return false;
    NotifyParent(kBeforeChangeValue, qvEvent::kOther);
    pressX = pointerX = event.position.x;
    pressY = pointerY = event.position.y;
    dragStarted = false;
    dragHandle = kNoHandle;
    grabOffset = 0.0;
    const double c = AngleOfPointer(pressX, pressY);
    const double e = Wrap360(angle1);
    const double g = Wrap360(angle2);
    // The first test compares directly; the second covers a press just short of 360 on a handle
    // just past 0, as in 350 - 360 - 5 = -15.
    const auto near = [c](double a) { return std::fabs(c - a) < 25.0 || std::fabs(c - 360.0 - a) < 25.0; };
    const auto grab = [&](int32_t handle, double unwrapped) {
        dragHandle = handle;
        // Remembers how far from the handle the press fell, so the handle does not jump to the
        // pointer. For an angle of 370 pressed at 5, -365 becomes -5. Whole turns left over do no
        // harm, since AdjustAngle wraps its target.
        grabOffset = c - unwrapped;
        if (grabOffset > 25.0) grabOffset -= 360.0;
        if (grabOffset < -25.0) grabOffset += 360.0;
        dragStarted = true;
    };
    // When both handles are near, the second call overrides the first and angle1 is taken, which
    // is also the pointer drawn on top.
    if (arcMode && near(g)) grab(kSecondAngle, angle2);
    if (near(e)) grab(kFirstAngle, angle1);
    if (dragHandle == kNoHandle) {
        // No handle was near, so an end moves to the press by the shorter way, in whole degrees.
        const double x = static_cast<int32_t>(ShortestTurn(e, c));
        if (!arcMode) {
            angle1 += x;
            dragHandle = kFirstAngle;
        } else {
            // Tests whether the press lies between the ends, in the direction the arc runs. With
            // angles 300 and 400, e is 300 and g is 40, so the arc crosses the top and a press at
            // 350 counts because it is greater than e. The second line is the same test for an arc
            // running the other way.
            const bool onArc = angle1 <= angle2 ? ((e > g && (c > e || c < g)) || (e < c && c < g))
                                                : ((e < g && (c < e || c > g)) || (g < c && c < e));
            if (std::fabs(angle1 - angle2) > 360.0 || onArc) {
                dragHandle = kWholeArc;
                grabOffset = c - e;
            } else {
                // Off the arc, the end with the shorter way comes to the pointer; on a tie it is
                // the first.
                const double m = static_cast<int32_t>(ShortestTurn(g, c));
                if (std::fabs(m) < std::fabs(x)) {
                    angle2 += m;
                    dragHandle = kSecondAngle;
                } else {
                    angle1 += x;
                    dragHandle = kFirstAngle;
                }
            }
        }
        // Makes the OnMouseMove call below act on the press itself, even though the pointer has
        // not moved yet.
        dragStarted = true;
    }
    qvControl::OnMouseDown(event);
    OnMouseMove(event);
    UpdateFields();
    Redraw();
    return false;
}

bool qvDirectionKnob::OnMouseMove(qvEvent& event) {
    if (IsDisabled()) return false;
    qvControl::OnMouseMove(event);
    if (!IsMouseDown()) return false;
    if (event.position.x != pressX || event.position.y != pressY) dragStarted = true;
    pointerX = event.position.x;
    pointerY = event.position.y;
    if (!dragStarted) return false;
    // Holding Shift turns off the snapping to quarter turns.
    const bool snap = !IsShiftKeyDown();
    switch (dragHandle) {
    case kFirstAngle:
        AdjustAngle(angle1, snap);
        break;
    case kSecondAngle:
        AdjustAngle(angle2, snap);
        break;
    case kWholeArc:
        angle2 += AdjustAngle(angle1, snap);
        break;
    default:
        return false;
    }
    Redraw();
    UpdateFields();
    NotifyDragStep(*this);
    return false;
}

bool qvDirectionKnob::OnMouseUp(qvEvent& event) {
    if (IsDisabled()) return false;
    // Taken before the base handler runs, so that it describes the state at the release: a drag
    // that ended with the pointer off the control.
    const bool leftAfterDrag = !IsHighlighted() && dragStarted;
    qvControl::OnMouseUp(event);
    NotifyDragEnd(*this, event.shift, leftAfterDrag);
    UpdateFields();
    return false;
}

bool qvDirectionKnob::HandleEvent(qvEvent& event) {
    if (event.id == 0) return true;
    // Tab is left to the tabbed window, which moves the focus, and the angles are not read for it.
    if (event.value == kTabValue) {
        qvTabbedWindow::HandleEvent(event);
        return false;
    }
    if (field1 != nullptr) angle1 = ReadAngle(field1, angle1);
    if (field2 != nullptr) angle2 = ReadAngle(field2, angle2);
    Redraw();
    NotifyParent(event.value, qvEvent::kOther);
    return false;
}

static void DrawPointer(HDC dc, int32_t cx, int32_t cy, int32_t r, double angle, COLORREF color) {
    const auto corner = [&](double degrees, double distance) {
        const double a = degrees * kDegreesToRadians;
        return POINT{static_cast<int>(cx + std::sin(a) * distance + 0.5),
                     static_cast<int>(cy - std::cos(a) * distance + 0.5)};
    };
    FilledPolygon(dc, color, color, {corner(angle, 0.9 * r), corner(angle - 25, 0.4 * r), corner(angle + 25, 0.4 * r)});
}

bool qvDirectionKnob::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return false;
    PaintInheritedBackground(dc);
    // Worked out again at every paint, so that the knob follows a changed size.
    ComputeGeometry();
    qvRect local;
    GetLocalBounds(local);
    const auto picture = [&](const qvPicture& p) {
        // A picture without pixels is replaced by a plain disc, so the knob can still be seen and
        // used.
        if (p.HasPixels()) {
            DrawPictureAt(dc, p, local.left + 89, local.top + 4);
        } else {
            FilledEllipse(dc, RGB(0xE0, 0xE0, 0xE0), RGB(0x40, 0x40, 0x40), centreX - radius + 4, centreY - radius + 4,
                          centreX + radius - 3, centreY + radius - 3);
        }
    };
    if (IsDisabled()) {
        picture(*disabledPicture);
        return false;
    }
    const int32_t t = withFields ? 0 : centreY - 6;
    DrawLabel(dc, GetTitle(), RECT{10, t, 85, t + 15}, 0, RGB(0, 0, 0), DT_WORDBREAK);
    picture(*knobPicture);
    if (arcMode) {
        const bool held = IsMouseDown() && dragHandle == kWholeArc;
        HPEN pen = CreatePen(PS_SOLID, 4, held ? RGB(23, 49, 190) : RGB(45, 98, 232));
        HGDIOBJ old = SelectObject(dc, pen);
        const double a1 = angle1 * kDegreesToRadians;
        const int rr = std::max(0, radius - 3);
        // AngleArc first draws a line from the current position to the start of the arc, so the
        // position is put on that start to avoid a stray line.
        MoveToEx(dc, static_cast<int>(centreX + std::sin(a1) * rr), static_cast<int>(centreY - std::cos(a1) * rr), nullptr);
        // AngleArc counts anticlockwise from the right, while the knob counts clockwise from the
        // top, hence 90 - angle1 and the reversed sweep. Angles 0 and 90 give a start of 90 and a
        // sweep of -90, from the top to the right.
        AngleArc(dc, centreX, centreY, static_cast<DWORD>(rr), static_cast<float>(90.0 - angle1),
                 static_cast<float>(angle1 - angle2));
        SelectObject(dc, old);
        DeleteObject(pen);
        DrawPointer(dc, centreX, centreY, radius, angle2, RGB(205, 0, 0));
    }
    DrawPointer(dc, centreX, centreY, radius, angle1, RGB(45, 164, 0));
    return true;
}

// ---- Direction ball ---------------------------------------------------------------------

qvDirection::qvDirection(const char* title, const qvRect& frame, qvWindow* parent, int32_t id, double newElevation,
                         double newAzimuth, bool isThreeD)
    : qvControl(frame, parent, title, id), threeD(isThreeD), elevation(newElevation), azimuth(newAzimuth) {
    Create();
}

void qvDirection::GetAngles(double* outElevation, double* outAzimuth) const {
    if (outElevation != nullptr) *outElevation = elevation;
    if (outAzimuth != nullptr) *outAzimuth = azimuth;
}

void qvDirection::SetAngles(double newElevation, double newAzimuth) {
    elevation = newElevation;
    azimuth = newAzimuth;
    Redraw();
}

void qvDirection::GetDirection(double* x, double* y, double* z) const {
    // The sines and cosines of right angles come out slightly off zero or one; results this close
    // are set to the exact value, so callers get clean axis directions.
    const auto clean = [](double v) {
        if (std::fabs(v) < 0.0001) return 0.0;
        if (std::fabs(v - 1.0) < 0.0001) return 1.0;
        if (std::fabs(v + 1.0) < 0.0001) return -1.0;
        return v;
    };
    double vx = 0.0, vy = 0.0, vz = 0.0;
    if (threeD) {
        // Elevation 0 and azimuth 0 give (0, 0, 1), azimuth 90 gives (-1, 0, 0), and elevation 90
        // gives (0, 1, 0).
        const double e = elevation * kDegreesToRadians;
        const double a = azimuth * kDegreesToRadians;
        vx = -std::cos(e) * std::sin(a);
        vy = std::sin(e);
        vz = std::cos(e) * std::cos(a);
    } else {
        // In the flat mode elevation alone is the angle in the plane: 0 gives (0, 1) and 90 gives
        // (-1, 0), with z at 0.
        const double t = elevation * kDegreesToRadians;
        vx = -std::sin(t);
        vy = std::cos(t);
    }
    if (x != nullptr) *x = clean(vx);
    if (y != nullptr) *y = clean(vy);
    if (z != nullptr) *z = clean(vz);
}

void qvDirection::SetDirection(double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    // A vector this short has no usable direction, and dividing by its length would be
    // meaningless, so both angles become 0.
    if (length < 0.00001) {
        elevation = azimuth = 0.0;
        return;
    }
    if (threeD) {
        const double xz = std::sqrt(x * x + z * z);
        // A vector along the y axis fits any azimuth; 90 is chosen, and the elevation below comes
        // out as 90 or -90.
        if (xz == 0.0) {
            azimuth = 90.0;
        } else {
            azimuth = std::acos(std::clamp(z / xz, -1.0, 1.0)) * kRadiansToDegrees;
            if (x < 0.0) azimuth = 360.0 - azimuth;
        }
        elevation = 90.0 - std::acos(std::clamp(y / length, -1.0, 1.0)) * kRadiansToDegrees;
        return;
    }
    // The flat mode ignores z here and leaves the azimuth untouched.
    const double xy = std::sqrt(x * x + y * y);
    elevation = xy == 0.0 ? 0.0 : std::acos(std::clamp(y / xy, -1.0, 1.0)) * kRadiansToDegrees;
    if (x < 0.0) elevation = 360.0 - elevation;
}

bool qvDirection::HitHotSpot(double& outElevation, double& outAzimuth, int32_t x, int32_t y, int32_t cx, int32_t cy,
                             bool doubleClick) const {
    // With cx = cy = 49 the tolerance is 9: the centre spot covers 41 to 59, the top spot ends at
    // y = 9 and the bottom one starts at y = 89. When nothing is hit, the two outputs keep their
    // values.
    const int32_t t = cx / 5;
    const auto around = [&](double px, double py) {
        return x >= px - t + 1 && x <= px + t + 1 && y >= py - t + 1 && y <= py + t + 1;
    };
    const bool column = x >= cx - t + 1 && x <= cx + t + 1;
    const bool row = y >= cy - t + 1 && y <= cy + t + 1;
    const auto answer = [&](double e, double a) {
        outElevation = e;
        outAzimuth = a;
        return true;
    };
    // The centre faces the viewer; a double click means the same spot on the far side, azimuth
    // 180.
    if (around(cx, cy)) return answer(0, doubleClick ? 180 : 0);
    if (column && y <= t) return answer(90, 0);
    if (column && y >= 2 * cy - t) return answer(-90, 0);
    if (x <= t && row) return answer(0, 90);
    if (x >= 2 * cx - t && row) return answer(0, -90);
    // The diagonal spots lie at the cosine of 45 degrees times the half size from the centre, and
    // stand for 45 degrees up or down combined with a quarter turn.
    const double d = 0.7071;
    if (around(cx + d * cx, cy + d * cy)) return answer(-45, -90);
    if (around(cx - d * cx, cy + d * cy)) return answer(-45, 90);
    if (around(cx + d * cx, cy - d * cy)) return answer(45, -90);
    if (around(cx - d * cx, cy - d * cy)) return answer(45, 90);
    return false;
}

void qvDirection::CentreOf(int32_t& cx, int32_t& cy) const {
    // A width of 100 gives 49. Very small frames give 0 or less, which is why the callers test for
    // positive values.
    cx = (frame.GetWidth() >> 1) - 1;
    cy = (frame.GetHeight() >> 1) - 1;
}

bool qvDirection::HandleEvent(qvEvent& event) {
    if (event.id != 0 && event.value == 1) {
        Redraw();
        NotifyParent(kClick, qvEvent::kOther);
    }
    return false;
}

bool qvDirection::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    if (canvas.Context() != nullptr) PaintInheritedBackground(canvas.Context());
    return true;
}

bool qvDirection::OnMouseDown(qvEvent& event) {
    if (IsDisabled()) return false;
    NotifyParent(kBeforeChangeValue, qvEvent::kOther);
    pressX = event.position.x;
    pressY = event.position.y;
    // Drags are computed from these starting angles and not step by step, so moving the pointer
    // back to the press point restores them, even after the elevation has hit its limit.
    elevationAtPress = elevation;
    azimuthAtPress = azimuth;
    dragStarted = false;
    // The remainder of a negative number is negative, so 360 is added and the remainder taken
    // again: -100 becomes 260, which is on the back.
    const int32_t whole = ((static_cast<int32_t>(azimuthAtPress) % 360) + 360) % 360;
    backSide = whole >= 91 && whole <= 269;
    qvControl::OnMouseDown(event);
    OnMouseMove(event);
    return false;
}

bool qvDirection::OnMouseMove(qvEvent& event) {
    if (IsDisabled()) return false;
    if (IsMouseDown()) {
        if (event.position.x != pressX || event.position.y != pressY) dragStarted = true;
        if (dragStarted) {
            // One pixel is one degree. With the back side in front, horizontal movement is
            // reversed for the azimuth.
            const int32_t dx = (event.position.x - pressX) * (backSide ? -1 : 1);
            const int32_t dy = event.position.y - pressY;
            if (threeD) {
                azimuth = azimuthAtPress - dx;
                elevation = std::clamp(elevationAtPress - dy, -90.0, 90.0);
            } else {
                // The flat mode turns without a limit and takes no notice of the back side.
                elevation = elevationAtPress - (event.position.x - pressX);
            }
            Redraw();
            NotifyDragStep(*this);
        }
    } else {
        hoverX = event.position.x;
        hoverY = event.position.y;
    }
    return qvControl::OnMouseMove(event);
}

bool qvDirection::OnMouseUp(qvEvent& event) {
    if (IsDisabled()) return false;
    // A press and release without movement is a click that picks a direction: a hot spot if one is
    // hit, otherwise a position in proportion to the distance from the centre. In a frame 100
    // high, a press at y = 24 gives (49 - 24) * 90 / 50 = 45.
    if (!dragStarted) {
        int32_t cx = 0;
        int32_t cy = 0;
        CentreOf(cx, cy);
        double e = 0.0;
        double a = 0.0;
        if (HitHotSpot(e, a, pressX, pressY, cx, cy, false)) {
            elevation = e;
            azimuth = a;
        } else if (cx > 0 && cy > 0) {
            elevation = (cy - pressY) * 90.0 / ((frame.GetHeight() >> 1));
            azimuth = (cx - pressX) * 90.0 / ((frame.GetWidth() >> 1));
        }
        Redraw();
    }
    const bool leftAfterDrag = !IsHighlighted() && dragStarted;
    qvControl::OnMouseUp(event);
    NotifyDragEnd(*this, event.shift, leftAfterDrag);
    return false;
}

bool qvDirection::OnDoubleClick(qvEvent& event) {
    if (IsDisabled()) return false;
    qvControl::OnDoubleClick(event);
    int32_t cx = 0;
    int32_t cy = 0;
    CentreOf(cx, cy);
    const int32_t x = event.position.x;
    const int32_t y = event.position.y;
    double e = 0.0;
    double a = 0.0;
    if (HitHotSpot(e, a, x, y, cx, cy, true)) {
        elevation = e;
        azimuth = a;
    } else if (cx > 0 && cy > 0) {
        elevation = (cy - y) * 90.0 / ((frame.GetHeight() >> 1));
        const double front = (cx - x) * 90.0 / ((frame.GetWidth() >> 1));
        // Mirrors the front azimuth to the far side and keeps its sign: 30 becomes 150 and -30
        // becomes -150.
        azimuth = front >= 0.0 ? 180.0 - front : -180.0 - front;
    }
    // Keeps the release that follows the double click from being handled as a single click, which
    // would replace these angles with those of the front.
    dragStarted = true;
    Redraw();
    NotifyParent(kClick, qvEvent::kOther);
    return false;
}
