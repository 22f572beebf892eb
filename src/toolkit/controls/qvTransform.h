#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>
#include <vector>

class qvButton;
class qvCaption;
class qvCapEd;
class qvPictureButton;

/// The placement the image-placement control edits: pivot, position, rotation (degrees) and
/// scale (1 = 100 %), each as x, y, z.
struct qvPlacement {
    double origin[3] = {0.0, 0.0, 0.0};
    double translation[3] = {0.0, 0.0, 0.0};
    double rotation[3] = {0.0, 0.0, 0.0};
    double scale[3] = {1.0, 1.0, 1.0};
};

/// The proportion lock every image-placement control shows and toggles (on at start).
extern bool ProportionsLocked;

/// Columns of numeric caption-edits placing an image: an optional pivot, position, rotation
/// and scale in percent, each with a "Reset" button, and a lock keeping the scale proportions.
/// The parent loads the placement with `LoadTransform` and reads `Transform` after each notice.
class qvTransform : public qvControl {
public:
    static constexpr int32_t kLockId = 25;

    qvTransform(const qvRect& frame, qvWindow* parent, int32_t id, bool withPivot, bool twoDimensional);
    ~qvTransform() override;

    const char* GetTypeName() const override { return "qvTransform"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent&) override { return false; }
    bool OnMouseUp(qvEvent&) override { return false; }
    bool OnMouseMove(qvEvent&) override { return false; }
    void SetBackgroundColor(const qvColor& color, bool forChildren) override;
    void Init() override {}

    /// The first child with that id, or (for a child with id 0) that secondary id.
    qvWindow* FindChild(int32_t id) const;
    void LoadTransform(const qvPlacement& placement);
    const qvPlacement& Transform() const { return placement; }
    bool IsTwoDimensional() const { return twoDimensional; }

    qvCaption* AddCaption(int32_t x, int32_t y, const char* text);
    qvCapEd* AddCapEd(int32_t x, int32_t y, int32_t id, const char* label, double value, double step,
                      double shiftStep);
    qvButton* AddButton(int32_t x, int32_t y, int32_t id, const char* title);
    qvPictureButton* AddPictureButton(int32_t x, int32_t y, int32_t width, int32_t height, int32_t id);

private:
    void AddColumn(int32_t x, int32_t captionX, const char* caption, const char* toolTip, int32_t firstId,
                   bool labels, double value, double step, double shiftStep);
    void SetField(int32_t id, double value);
    double FieldNumber(int32_t id) const;
    void ResetTriple(double (&triple)[3], int32_t firstId, double shown);
    void ApplyScale(int32_t axis, const qvEvent& event);

    bool twoDimensional = false;
    double lockBase[3] = {0.0, 0.0, 0.0};
    qvPlacement placement;
    std::vector<qvWindow*> children;
};
