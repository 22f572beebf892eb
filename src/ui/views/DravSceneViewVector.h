#pragma once

#include "ui/views/DravSceneView.h"

#include "foundation/Point3.h"

#include <cstdint>

class CompositeCurve2;
class ObjectX;
class Profile;

/// The 2D editor of the Object Drawing panel: a scene view through an orthographic camera in
/// which the outlines of vector objects are drawn. The Pen tool places anchors click by
/// click; a click on the first anchor closes the outline, and the object extrudes it. The
/// selected outline shows its transform box.
class DravSceneViewVector : public DravSceneView {
public:
    static constexpr int32_t kToolArrow = 13;
    static constexpr int32_t kToolPen = 14;
    static constexpr int32_t kSubToolBezierPen = 43;
    /// Pixels within which a press lands on an existing anchor.
    static constexpr double kPickPixels = 4.0;

    DravSceneViewVector(const qvRect& frame, qvWindow* parent, const char* cameraName);
    ~DravSceneViewVector() override;

    const char* GetTypeName() const override { return "DravSceneViewVector"; }
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    void DeselectAll() override;

    /// The tool and sub-tool the shelf has chosen (13 Arrow, 14 Pen, ...).
    void SetEditorTool(int32_t tool, int32_t subTool) {
        editorTool = tool;
        editorSubTool = subTool;
    }
    int32_t GetEditorTool() const { return editorTool; }

    /// The Pen: phase 0 press, 1 drag step, 2 release.
    void PenToolMouse(qvEvent& event, int32_t phase, int32_t subTool, bool shift, bool spare, bool ctrl, bool alt);

    /// The object whose outline the Pen draws, and that outline (null when none).
    ObjectX* EditedObject() const { return editedObject; }
    CompositeCurve2* EditedOutline() const;
    /// Places the transform box around the selected outline (hidden without one).
    void RebuildSelectionBox();

private:
    bool StartObject();
    void OutlineEdited();

    int32_t editorTool = kToolPen;
    int32_t editorSubTool = kSubToolBezierPen;
    ObjectX* editedObject = nullptr;
    int32_t editedOutlineIndex = -1;
    Point3 pressScenePoint;
    double unitsPerPixel = 1.0;
    bool closingPath = false;
};
