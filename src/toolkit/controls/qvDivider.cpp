/*
 * Small passive controls that paint flat colour or nothing at all. The two painting ones keep
 * their own heap copies of the colours they are given, mark themselves dirty when a colour changes
 * and paint on top of the inherited background. They pass hit testing through to whatever lies
 * beneath, whereas the placeholder takes the mouse and relays it to its parent after shifting the
 * position.
 */
#include "toolkit/controls/qvDivider.h"

#include "toolkit/controls/ControlPaint.h"
#include "foundation/qvColor.h"
#include "toolkit/qvEvent.h"

#include <algorithm>

qvDivider::qvDivider(const qvRect& frame, qvWindow* parent, const qvColor& color, bool isDarker)
    : qvControl(frame, parent, "", 0), darker(isDarker) {
    Create();
    SetColor(color);
}

qvDivider::~qvDivider() = default;

bool qvDivider::OnOtherMessage(qvEvent& event) { return PassHitTestThrough(event); }

// Leaves the divider without colours, so Draw stops after its null test until SetColor is called.
// As `darker` is cleared too, that later call derives a lighter second tone.
void qvDivider::Init() {
    qvControl::Init();
    first.reset();
    second.reset();
    darker = false;
}

void qvDivider::SetColor(const qvColor& color) {
    const double factor = darker ? 0.666667 : 1.5;
    // Channels above full scale are held at full scale.
    const auto scaled = [factor](uint16_t channel) {
        // With factor 1.5 a channel of 50000 would give 75000, which does not fit 16 bits, so it
        // is held at 65535; 30000 gives 45000.
        return static_cast<uint16_t>(std::min(65535.0, channel * factor));
    };
    first = std::make_unique<qvColor>(color);
    second = std::make_unique<qvColor>(scaled(color.GetRed()), scaled(color.GetGreen()), scaled(color.GetBlue()),
                                       qvColor::kModelRGB);
    MarkDirty();
}

bool qvDivider::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    // SetColor and Init set or clear both colours together, so testing the first also covers the
    // second.
    if (dc == nullptr || first == nullptr) return true;
    PaintInheritedBackground(dc);
    qvRect local;
    GetLocalBounds(local);
    const int w = local.GetWidth(), h = local.GetHeight();
    if (w >= h) {
        // Rounding down gives an odd pixel to the second tone: at height 3 the first takes one row
        // and the second two.
        const int half = static_cast<int>(h * 0.5);
        FillBox(dc, 0, 0, w, half, ColorRef(*first));
        FillBox(dc, 0, half, w, h, ColorRef(*second));
    } else {
        const int half = static_cast<int>(w * 0.5);
        FillBox(dc, 0, 0, half, h, ColorRef(*first));
        FillBox(dc, half, 0, w, h, ColorRef(*second));
    }
    return true;
}

qvFill::qvFill(const qvRect& frame, qvWindow* parent, const qvColor& newColor, bool onlyFrame)
    : qvControl(frame, parent, "", 0), color(std::make_unique<qvColor>(newColor)), frameOnly(onlyFrame) {
    Create();
}

qvFill::~qvFill() = default;

bool qvFill::OnOtherMessage(qvEvent& event) { return PassHitTestThrough(event); }

void qvFill::Init() {
    qvControl::Init();
    color.reset();
    frameOnly = false;
}

void qvFill::SetColor(const qvColor& newColor) {
    color = std::make_unique<qvColor>(newColor);
    MarkDirty();
}

bool qvFill::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr || color == nullptr) return true;
    PaintInheritedBackground(dc);
    qvRect local;
    GetLocalBounds(local);
    if (frameOnly)
        FrameBox(dc, 0, 0, local.GetWidth(), local.GetHeight(), ColorRef(*color));
    else
        FillBox(dc, 0, 0, local.GetWidth(), local.GetHeight(), ColorRef(*color));
    return true;
}

qvEmpty::qvEmpty(const qvRect& frame, qvWindow* parent) : qvControl(frame, parent, "empty", -1) { Create(); }

bool qvEmpty::Draw(qvEvent&) {
    // Nothing is drawn; a windowed placeholder still validates its paint request.
    ControlCanvas canvas(*this);
    return true;
}

// The parent hears the mouse at the same place in its own coordinates.
static void MoveToParent(qvEvent& event, const qvRect& frame) {
    // The event is changed in place, so the caller also sees the parent's coordinates afterwards.
    event.position.x += frame.left;
    event.position.y += frame.top;
}

bool qvEmpty::OnMouseDown(qvEvent& event) {
    if (parent == nullptr) return true;
    MoveToParent(event, frame);
    return parent->OnMouseDown(event);
}

bool qvEmpty::OnMouseMove(qvEvent& event) {
    if (parent == nullptr) return true;
    MoveToParent(event, frame);
    return parent->OnMouseMove(event);
}

bool qvEmpty::OnMouseUp(qvEvent& event) {
    if (parent == nullptr) return true;
    MoveToParent(event, frame);
    parent->OnMouseUp(event);
    NotifyParent(kClick, qvEvent::kOther);
    return true;
}
