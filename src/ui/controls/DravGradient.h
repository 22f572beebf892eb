#pragma once

#include "materials/ColorStop.h"
#include "foundation/GrowArray.h"
#include "toolkit/qvControl.h"

#include <cstdint>
#include <memory>

class Gradient;
class qvPicture;

/// The gradient editor's ramp: a `Gradient` shown as a horizontal ramp with its colour stops
/// above ("Color") and its opacity stops below ("Transparency"). Stops are selected, created,
/// dragged, stretched (Alt), duplicated (Alt), torn off (deleted) and brought back by the
/// mouse; the editor drives the keyboard operations. The gradient is edited in place and not
/// owned. The parent hears 1 at the first move of a press on a stop, 0 after moves and
/// keyboard operations, 2 at a release that changed stops.
class DravGradient : public qvControl {
public:
    static constexpr int32_t kNotifyChanged = 0;
    static constexpr int32_t kNotifyDragStart = 1;
    static constexpr int32_t kNotifyEdited = 2;

    DravGradient(const qvRect& frame, qvWindow* parent, int32_t id, Gradient* gradient);
    ~DravGradient() override;

    const char* GetTypeName() const override { return "DravGradient"; }
    void Init() override;
    bool Draw(qvEvent& event) override;
    bool OnDoubleClick(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;

    void SetGradient(Gradient* newGradient);
    Gradient* GetGradient() const { return gradient; }
    /// Drops the cached ramp and takes the first selected stops as the current ones.
    void GradientChanged();
    void SetCurrentStops(bool hasColor, const ColorStop& color, bool hasOpacity, const ColorStop& opacity);
    bool HasCurrentColorStop() const { return hasCurrentColorStop; }
    bool HasCurrentOpacityStop() const { return hasCurrentOpacityStop; }
    const ColorStop& CurrentColorStop() const { return currentColorStop; }
    const ColorStop& CurrentOpacityStop() const { return currentOpacityStop; }

    void SelectNextStop();
    void SelectPreviousStop();
    /// Removes the selected stops, but never the last stop of a list: a gradient keeps one
    /// colour and one opacity stop, so that it always has a colour to evaluate.
    void DeleteSelectedStops();
    void NudgeSelectedRight(double step, bool large);
    void NudgeSelectedLeft(double step, bool large);
    void FlipStops();
    void SelectAllStops();

    /// 0 left of the ramp, 1 right of it, else the fraction along it.
    double PositionFromX(int32_t x) const;
    /// Index of the first colour (opacity) stop whose marker holds the point, or -1.
    int32_t HitColorStop(int32_t x, int32_t y);
    int32_t HitOpacityStop(int32_t x, int32_t y);
    int32_t MarkerX(double position) const { return int32_t((rampWidth - 1) * position + 12); }
    int32_t RampTop() const { return rampTop; }
    int32_t RampHeight() const { return rampHeight; }

    /// The six-point stop marker at (x, y): tip down above the ramp (`upper`), tip up below.
    static void DrawStopMarker(HDC dc, int32_t x, int32_t y, const qvColor& color, bool upper, bool selected);

private:
    struct Snapshot {
        IntArray indices;
        GrowArray<double> positions;
    };

    void StepSelection(bool forward);
    void TakeSnapshot();
    void ClearSnapshots();
    void CreateStopAt(int32_t x, bool colorRow, bool extend);
    void DragSelection(double t, int32_t y);
    void TearOff();
    void PutBack(double t);
    void RefreshCurrentStops();
    void FinishKeyOperation();
    bool InColorCreationRow(int32_t y) const { return y > rampTop - 14 && y < rampTop + 7; }
    bool InOpacityCreationRow(int32_t y) const {
        return y > rampTop + rampHeight - 7 && y < rampTop + rampHeight + 14;
    }

    Gradient* gradient = nullptr;
    std::unique_ptr<qvPicture> rampPicture;
    int32_t rampLeft = 12;
    int32_t rampTop = 32;
    int32_t rampWidth = 0;
    int32_t rampHeight = 0;
    int32_t downX = 0;
    int32_t downY = 0;
    bool scaleMode = false;
    int32_t hitIndex = -1;
    bool pressedOnStop = false;
    bool changed = false;
    bool moved = false;
    bool justCreated = false;
    bool rubberBand = false;
    qvRect rubberRect;
    double dragOrigin = 0.0;
    double scaleAnchor = 0.0;
    double scaleSpan = 0.0;
    // The stop being dragged, found again by value after every sort (at most one is set).
    bool draggingColor = false;
    bool draggingOpacity = false;
    ColorStop dragStop;
    bool hasCurrentColorStop = false;
    ColorStop currentColorStop;
    bool hasCurrentOpacityStop = false;
    ColorStop currentOpacityStop;
    bool tornOff = false;
    bool tornFromColorRow = false;
    ColorStopArray pressColorStops;
    ColorStopArray pressOpacityStops;
    Snapshot colorSnapshot;
    Snapshot opacitySnapshot;
    ColorStopArray tornColorStops;
    ColorStopArray tornOpacityStops;
    ColorStop tornStop;
};
