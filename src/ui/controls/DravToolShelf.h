#pragma once

#include "toolkit/qvControl.h"
#include "toolkit/qvEvent.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Camera;
class DravMultiSceneView;
class DravObjectManager;
class qvPanelChild;
class qvPicture;
class DravTrackManager;
class qvWindow;

/// What the tool shelf asks of each scene view registered with it: the view's controller
/// takes the mode and tool, and the view hears when the editing context changed and when
/// the shelf's display options changed. Scene views implement it; the shelf does not own them.
class DravToolShelfView {
public:
    virtual ~DravToolShelfView() = default;
    virtual void SetControllerMode(int32_t mode) = 0;
    virtual void SetControllerTool(int32_t tool) = 0;
    virtual void UpdateFromToolShelf(bool contextChanged, bool redraw, bool refreshTools) = 0;
    /// 2 shaded with textures, 0 without.
    virtual void SetShadingMode(int32_t mode) = 0;
    virtual void SetDrawingQuality(bool first, bool second) = 0;
    virtual void SetAutoFit(bool on) = 0;
    virtual void SetFinalQuality(bool on) = 0;
    virtual void FitView() = 0;
    virtual void RedrawView() = 0;
    /// The opacity (0..1) of selected, or of unselected, objects in the view.
    virtual void SetObjectOpacity(bool selected, double opacity) { (void)selected, (void)opacity; }
    /// The camera the view shows (for the camera-view menus), or none.
    virtual Camera* ViewCamera() { return nullptr; }
    /// The background: colour and opacity, and the image (path and picture, none for no
    /// image) with its shown and locked states; `composition` when it is the host's picture.
    struct Background {
        std::array<float, 4> rgba{};
        const char* imagePath = nullptr;
        qvPicture* picture = nullptr;
        bool shown = false, locked = false, composition = false;
    };
    virtual void SetBackground(const Background& background) { (void)background; }
    /// The colour of lines and paths (2 light, 1 medium, 3 dark) and whether the grid shows.
    virtual void SetColorScheme(int32_t scheme, bool showGrid) { (void)scheme, (void)showGrid; }
    /// What the shelf's colour controls show of the view after a colour scheme: its background
    /// colour and opacity and its selected and unselected object opacities; false: none.
    struct Colors {
        std::array<float, 4> background{};
        double selectedOpacity = 0.0, unselectedOpacity = 0.0;
    };
    virtual bool GetColors(Colors& out) const { (void)out; return false; }
    /// The Pencil's tightness slider moved: 1 (loose) to 100 (tight).
    virtual void SetPencilTightness(int32_t value) { (void)value; }
};

/// The tool bar above a scene view: mode buttons (camera, object, group, light), the view and
/// drawing tools with their sub-tool rows, and option items. It keeps the current mode, tool
/// and sub-tool, tells every registered view when they change, and answers which editing
/// context (object, path or point editing) a tool and sub-tool give. One number space serves
/// modes (0-3), tools (4-19), option items (20-39) and sub-tools (40-64); the id is also the
/// item's control id.
class DravToolShelf : public qvControl {
public:
    DravToolShelf(const qvRect& frame, qvWindow* parent, int32_t id, bool showSubTools, uint8_t cameraOptionA,
                  uint8_t cameraOptionB, bool followsPrefs);
    ~DravToolShelf() override;

    void SetFrame(const qvRect& rect) override;
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;

    /// Creates the item of the id (with its sub-tool items); ids without an item add nothing.
    void AddTool(int32_t id, bool endsGroup);
    void AddGap(int32_t width);
    void AddSceneView(DravToolShelfView* view);
    /// The multi-view whose layout items 30 and 31 choose and whose views item 32 sets.
    void SetMultiSceneView(DravMultiSceneView* views) { multiView = views; }
    void SetManagers(DravObjectManager* objects, DravTrackManager* tracks) {
        objectManager = objects;
        trackManager = tracks;
    }

    int32_t GetMode() const { return mode; }
    int32_t GetTool() const { return tool; }
    int32_t GetSubTool() const { return subTool; }
    qvControl* FindItem(int32_t id) const;
    qvControl* FindSubToolItem(int32_t id) const;
    bool SetMode(int32_t id);
    bool SetTool(int32_t id, int32_t newSubTool, bool notify);
    bool SetSubTool(int32_t id, bool notify);
    bool EnableItem(int32_t id);
    void SetLastSubTool(int32_t itemIndex, int32_t value);
    int32_t LastSubTool(int32_t itemIndex) const;
    /// Chooses the mouse cursor for a tool and sub-tool (-1: the current ones); -1 is the
    /// standard arrow.
    void UpdateCursor(int32_t forTool = -1, int32_t forSubTool = -1);
    int32_t CursorResource() const { return cursorResource; }
    void Relayout() { SetFrame(frame); }
    /// Tells the parent that a view's header changed (no item of the shelf did).
    void NotifyParentOfChange() {
        changedItem = -1;
        NotifyParent(0, qvEvent::kOther);
    }
    /// The item whose change the shelf last told its parent of; -1 for a view's header.
    int32_t ChangedItem() const { return changedItem; }

    bool IsViewTool(int32_t forTool = -1) const;
    bool IsPointEditing(int32_t forTool = -1, int32_t forSubTool = -1) const;
    bool IsPathEditing(int32_t forTool = -1, int32_t forSubTool = -1) const;
    bool IsObjectEditing(int32_t forTool = -1, int32_t forSubTool = -1) const;
    bool IsNotLightOrZoom() const { return mode != 3 && tool != 9 && tool != 10; }

    /// The "Find Loop" item: searches 30 frames either side of the current one (with `here`
    /// only the current frame) for the frame at which the cloth of "Flag.1" comes closest to
    /// its state at frame 0, shows the frame, its timecode and the match value, and moves
    /// the timeline there. The report shown; empty (with a beep) when there is no loop frame.
    /// Item 35: the scene manager's offline camera follows the box; the frame is evaluated
    /// again, the views redraw and (unless the value is 111) the light panel's viewer takes
    /// the camera.
    void SwitchOfflineCamera(int32_t value);
    std::string FindFlagLoop(bool here);

    static int32_t ControllerModeForMode(int32_t id);
    static int32_t ControllerToolForTool(int32_t id);

private:
    struct SubToolEntry {
        std::unique_ptr<qvControl> control;  ///< null: a 7-pixel gap
        qvControl* owner = nullptr;
    };

    void LayOut();
    void AddSubTools(int32_t toolId, qvControl* owner);
    int32_t IndexOfItem(const qvControl* item) const;
    void ForEachView(void (*action)(DravToolShelfView&, int32_t), int32_t value);
    /// Item 29 changed (the part: 5000 top slider, 5001 menu, 5002 bottom slider).
    void ColorsChanged(int32_t part);
    /// A choice of the camera-view menus (item 27: flag on, 28: off) for every view's camera.
    void ApplyViewMenuChoice(int32_t value, bool menuFlag);
    /// Saves the first view's camera as a named view (the name asked for).
    void SaveNamedView(bool menuFlag);
    /// The Set-Up Window's panel of that number when it is open, else null.
    static qvPanelChild* OpenPanel(int32_t number);

    std::vector<DravToolShelfView*> views;
    std::vector<std::unique_ptr<qvControl>> items;
    std::vector<int32_t> lastSubTool;
    std::vector<SubToolEntry> subTools;
    std::vector<int32_t> groupEnds;
    std::vector<int32_t> gapPositions;
    std::vector<int32_t> gapWidths;
    DravObjectManager* objectManager = nullptr;
    DravTrackManager* trackManager = nullptr;
    DravMultiSceneView* multiView = nullptr;
    int32_t mode = 0;
    int32_t tool = 4;
    int32_t subTool = 40;
    int32_t cursorResource = -1;
    int32_t changedItem = -1;
    bool showSubTools = false;
    bool cameraOptionA = false, cameraOptionB = false;
};

/// The saved name of a mode, tool or sub-tool id ("" for ids without one).
const char* ToolNameFromId(int32_t id);
/// The id of a saved name (exact, case-sensitive); any other name gives 4.
int32_t ToolIdFromName(const char* name);
