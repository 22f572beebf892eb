#include "ui/panels/DravFrameWindow.h"

#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravMaterialPanel.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/panels/DravOutputPanel.h"

#include "ui/controls/DravToolShelf.h"
#include "ui/controls/DravTrackControl.h"
#include "app/DravSceneManager.h"
#include "app/SceneClipboard.h"
#include "app/SetupWindowHooks.h"
#include "app/TolbraneApp.h"
#include "anim/AnimElementCache.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "extrude/ObjectX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/InputProfile2.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "objects/Object.h"
#include "objects/Profile.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvCommandHandlers.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPanel.h"
#include "foundation/AttentionMessage.h"
#include "render/MediaCache.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Windows.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

bool IsSetGroupName(const char* name) {
    return name != nullptr && std::strncmp(name, "Set ", 4) == 0 &&
           std::isdigit(static_cast<unsigned char>(name[4])) != 0;
}

// A member directly under the scene's root.
static bool IsTopLevel(const DAGNode* node) {
    const DAGNode* parent = node != nullptr ? node->GetParent() : nullptr;
    return parent != nullptr && parent->GetKind() == kKindRoot;
}

static SceneX* WorkingScene() {
    TolbraneApp* app = GetApp();
    return app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
}

static DravFrameManager* FrameManager() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetFrameManager() : nullptr;
}

// The bar menus' items go to the application's command of that menu.
static void RunBarMenuCommand(int32_t menuId, int32_t value) {
    TolbraneApp* app = GetApp();
    if (app == nullptr || app->GetFrameManager() == nullptr) return;
    switch (menuId) {
        case 1000: app->DoFileCommand(value); break;
        case 2000: app->DoEditCommand(value); break;
        case 3000: app->DoObjectCommand(value); break;
        case 4000: app->DoPanelCommand(value); break;
        case 5000: app->DoWindowCommand(value); break;
        case 6000: app->DoHelpCommand(value); break;
        default: break;
    }
}

// The command handlers set before the window opened, given back when it closes (one Set-Up
// Window is open at a time).
static CommandHandlers previousCommandHandlers;

DravFrameWindow::DravFrameWindow(const qvRect& rect, qvWindow* parentWindow, const char* title, bool hasMenuBar,
                                 bool, const qvFrameTree* layout)
    : qvFrameWindow(rect, parentWindow, title, hasMenuBar, layout) {
    SetBarMenuCommand(RunBarMenuCommand);
    CloseCommands commands;
    commands.accept = [] {
        if (DravFrameManager* frames = FrameManager()) {
            frames->DiscardSceneBackup();
            frames->CloseSetupWindow();
        }
    };
    // The scene has changes when there is anything to undo or redo.
    commands.sceneChanged = [] {
        int32_t undoCount = 0;
        int32_t redoCount = 0;
        if (SceneX* scene = WorkingScene()) scene->GetUndoState(undoCount, redoCount);
        return undoCount > 0 || redoCount > 0;
    };
    commands.close = [] {
        if (DravFrameManager* frames = FrameManager()) frames->CloseSetupWindow();
    };
    SetCloseCommands(std::move(commands));
    previousAlertOwner = DefaultAlertOwner();
    SetDefaultAlertOwner(GetNativeHandle());
    // Each command or gesture, once ended, leaves no undo step that would restore nothing.
    CommandHandlers handlers;
    handlers.begin = [] {
        if (SceneX* scene = WorkingScene()) KeepUndoSteps(*scene);
    };
    handlers.end = [] {
        if (SceneX* scene = WorkingScene()) SettleUndo(*scene);
    };
    previousCommandHandlers = SetCommandHandlers(handlers);
}

DravFrameWindow::~DravFrameWindow() {
    SetCommandHandlers(previousCommandHandlers);
    SetDefaultAlertOwner(previousAlertOwner);
}

void DravFrameWindow::SendToPanel(int32_t panel, int32_t id, int32_t value) {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    if (qvPanelChild* target = frames != nullptr ? frames->GetPanel(panel) : nullptr)
        target->PostNotify(id, value, qvEvent::kOther);
}

bool DravFrameWindow::HandleEvent(qvEvent& event) {
    qvFrameWindow::HandleEvent(event);
    return true;
}

bool DravFrameWindow::OnDestroy(qvEvent&) {
    TolbraneApp* app = GetApp();
    if (app != nullptr && app->GetSceneManager() != nullptr) {
        app->GetSceneManager()->GetMediaCache().ExternalClear(false, true, true);
        app->GetSceneManager()->SavePrefs();
    }
    if (loopRunning) QuitMessageLoop();
    return false;
}

// ---- Keys ------------------------------------------------------------------------------

static constexpr int32_t kKeyHome = 1036;
static constexpr int32_t kKeyLeft = 1037;
static constexpr int32_t kKeyUp = 1038;
static constexpr int32_t kKeyRight = 1039;
static constexpr int32_t kKeyDown = 1040;
static constexpr int32_t kKeyDelete = 1046;
static constexpr int32_t kKeyBackspace = 8;
static constexpr int32_t kKeyEscape = 27;
static constexpr int32_t kKeySpace = 32;
static constexpr int32_t kKeyBackquote = 96;

static qvPanelChild* PanelIfOpen(int32_t number) {
    DravFrameManager* frames = FrameManager();
    return frames != nullptr ? frames->GetPanel(number) : nullptr;
}

static void RefreshPanel(int32_t number, int32_t reason) {
    if (qvPanelChild* panel = PanelIfOpen(number)) panel->Refresh(reason);
}

static DravMaterialPanel* MaterialEditor();

static DravAnimTimelinePanel* TimelinePanel() { return dynamic_cast<DravAnimTimelinePanel*>(PanelIfOpen(2)); }

// The 3D panel's tool shelf carries the edit mode (0 Camera, 1 Object, 3 Light) and the
// tool (by shelf id) for the views.
static void SetEditMode(int32_t mode) {
    if (auto* panel = dynamic_cast<Drav3DPanel*>(PanelIfOpen(1)); panel != nullptr && panel->ToolShelf() != nullptr)
        panel->ToolShelf()->SetMode(mode);
}

static void SetTool(int32_t tool) {
    if (auto* panel = dynamic_cast<Drav3DPanel*>(PanelIfOpen(1)); panel != nullptr && panel->ToolShelf() != nullptr)
        panel->ToolShelf()->SetTool(tool, -1, true);
}

// The timeline steps from the current frame, kept inside the scene's frame range.
static void StepTimeline(bool forward, bool bigStep) {
    DravAnimTimelinePanel* timeline = TimelinePanel();
    DravTrackManager* tracks = GetApp()->GetTrackManager();
    if (timeline == nullptr || tracks == nullptr) return;
    const double step = bigStep ? 10.0 : 1.0;
    const double current = tracks->GetCurrentFrame();
    const double target = forward ? std::min(current + step, double(tracks->GetFrameEnd()))
                                  : std::max(current - step, double(tracks->GetFrameStart()));
    timeline->GoToFrame(int32_t(target), true);
}

// The panel under the mouse is shown over the whole frame, or the layout put aside comes
// back.
void DravFrameWindow::ToggleZoomUnderCursor() {
    POINT cursor{};
    if (!GetCursorPos(&cursor)) return;
    HWND top = GetAncestorTopLevel(WindowFromPoint(cursor));
    if (top == nullptr || top != GetNativeHandle()) return;
    int32_t left = 0, top_ = 0, width = 0, height = 0, clientWidth = 0, clientHeight = 0;
    GetScreenPosition(left, top_);
    GetScreenSize(width, height);
    qvRect client;
    GetLocalBounds(client);
    clientWidth = client.GetWidth();
    clientHeight = client.GetHeight();
    const double border = (width - clientWidth) * 0.5;
    const double caption = height - clientHeight;
    const qvPoint point{int32_t(cursor.x - left - border), int32_t(cursor.y - top_ - (caption - border))};
    if (qvFrameTreeNode* node = FindNodeAt(point))
        if (DravFrameManager* frames = FrameManager()) frames->ToggleZoomedPanel(node);
}

bool DravFrameWindow::OnKeyDown(qvEvent& event) {
    if (event.keyCode == kKeyBackquote) ToggleZoomUnderCursor();
    if (event.control) {
        HandleControlKey(event);
        return false;
    }
    const int32_t key = event.keyCode;
    if (key == kKeyEscape) {
        if (SceneX* scene = WorkingScene()) {
            scene->ClearSelection(true);
            if (DravObjectManager* objects = GetApp()->GetObjectManager()) objects->SelectionChanged(true);
            RefreshPanel(1, 0);
        }
    } else if (key == kKeyBackspace || key == kKeyDelete) {
        qvPanelChild* objectPanel = PanelIfOpen(4);
        if (DravMaterialPanel* editor = MaterialEditor(); editor != nullptr && editor->DeleteSelection()) {
            // the selected shader block went, not the selected objects
        } else if (event.alt || objectPanel == nullptr)
            HandlePlainKey(event);
        else
            objectPanel->PostNotify(10, 0, qvEvent::kOther);
    } else if (key == kKeySpace) {
        DravAnimTimelinePanel* timeline = TimelinePanel();
        if (timeline != nullptr) {
            // Space plays what the transport last played: the work area after an applied
            // preset or "Play Work Area", else the whole timeline.
            if (!timeline->IsPlaying()) timeline->SetPlaying(std::max<uint32_t>(1, GetTickCount()));
        } else {
            HandlePlainKey(event);
        }
    } else {
        HandlePlainKey(event);
    }
    return false;
}

bool DravFrameWindow::HandleControlKey(qvEvent& event) {
    TolbraneApp* app = GetApp();
    if (app == nullptr) return false;
    DravSceneManager* scenes = app->GetSceneManager();
    DravObjectManager* objects = app->GetObjectManager();
    const int32_t key = event.keyCode;
    if (key == 13 || key == 10) {
        PostNotify(0, 0, qvEvent::kOther);
        return true;
    }
    if (key >= 1049 && key <= 1057) {
        PostNotify(kFirstWorkspaceButtonId + (key - 1049), 0, qvEvent::kOther);
        return true;
    }
    if (key == kKeyLeft || key == kKeyUp || key == kKeyRight || key == kKeyDown) {
        StepTimeline(key == kKeyRight || key == kKeyDown, event.shift);
        return true;
    }
    // Character 168 is what Alt+R types on some keyboards.
    const int32_t letter = key == 168 && event.alt ? 'r' : std::tolower(key);
    switch (letter) {
        case ',':
            if (app->GetSceneManager() != nullptr) app->GetSceneManager()->ShowPreferencesDialog();
            return true;
        case 'a': SendToPanel(4, 2, event.shift ? 1002 : 1001); return true;
        case 'c':
            if (event.shift) {
                if (scenes != nullptr) scenes->CollectFiles(true);
            } else {
                app->DoEditCommand(2005);
            }
            return true;
        case 'd': app->DoEditCommand(2014); return true;
        case 'f': app->DoObjectCommand(event.shift ? 3007 : 3009); return true;
        case 'g':
            if (auto* list = dynamic_cast<DravObjectListPanel*>(PanelIfOpen(15)))
                event.shift ? list->UngroupSelectedLayers(true) : list->GroupSelectedLayers(true);
            return true;
        case 'm': return true;
        case 'n': app->DoFileCommand(1001); return true;
        case 'o': app->ChooseAndOpenProject(); return true;
        case 'p':
            if (objects == nullptr) return true;
            if (event.shift) {
                objects->ShowObjectStats();
                return true;
            }
            objects->CreatePrimitive(WorkingScene(), true, 1, true, true, nullptr, nullptr, nullptr, nullptr);
            RefreshPanel(1, 0);
            return true;
        case 'r':
            if (event.alt)
                SendToPanel(1, Drav3DPanel::kRenderTestId, 0);
            else
                SendToPanel(0, DravOutputPanel::kRenderCommand, 0);
            return true;
        case 's': app->SaveProjectAs(); return true;
        case 't':
            if (objects != nullptr) objects->CreateTextObject(nullptr, false, 0);
            return true;
        case 'v': app->DoEditCommand(event.shift ? 2007 : 2006); return true;
        case 'x': app->DoEditCommand(2004); return true;
        case 'y':
            if (scenes != nullptr) scenes->Redo();
            return true;
        case 'z':
            if (scenes != nullptr) event.shift ? scenes->Redo() : scenes->Undo();
            return true;
        default: return HandlePlainKey(event);
    }
}

bool DravFrameWindow::HandlePlainKey(qvEvent& event) {
    const int32_t key = event.keyCode;
    DravTrackManager* tracks = GetApp() != nullptr ? GetApp()->GetTrackManager() : nullptr;
    if (key == kKeyBackspace || key == kKeyDelete) {
        // Alt deletes the selected segments of the timeline, leaving the objects.
        if (event.alt && tracks != nullptr) tracks->DeleteSelectedSegmentsAsStep();
        return true;
    }
    if (key == kKeyHome) {
        // The timeline goes to its first frame, or with Shift to the work area's start.
        DravAnimTimelinePanel* timeline = TimelinePanel();
        if (event.alt && timeline != nullptr) timeline->OnKeyDown(event);
        return true;
    }
    if (key == kKeyLeft || key == kKeyUp || key == kKeyRight || key == kKeyDown) {
        // Alt steps the selection of the first selected segment's row, extending with Shift.
        if (!event.alt || tracks == nullptr) return true;
        tracks->RecordUndoForTracks();
        DravTrackControl* row = tracks->FindTrackControlOfSegment(tracks->FindSelectedSegmentControl(nullptr, nullptr),
                                                                  nullptr);
        if (key == kKeyRight || key == kKeyDown)
            tracks->SelectNextSegment(row, event.shift);
        else
            tracks->SelectPreviousSegment(row, event.shift);
        return true;
    }
    static constexpr struct {
        char letter;
        bool mode;
        int32_t id;
    } kLetters[] = {{'c', true, 0},   {'l', true, 3},   {'o', true, 1},  {'d', false, 8},
                    {'m', false, 6},  {'r', false, 5},  {'s', false, 11}, {'t', false, 4},
                    {'v', false, 12}, {'z', false, 9}};
    const int32_t letter = std::tolower(key);
    for (const auto& entry : kLetters) {
        if (entry.letter != letter) continue;
        entry.mode ? SetEditMode(entry.id) : SetTool(entry.id);
        RefreshPanel(1, 0);
        return true;
    }
    return false;
}

// ---- Edit commands ---------------------------------------------------------------------

bool DravFrameWindow::CanCopy() {
    SceneX* scene = WorkingScene();
    return scene != nullptr && scene->SelectionCount() > 0;
}

bool DravFrameWindow::CanPaste() {
    TolbraneApp* app = GetApp();
    SceneClipboard* clipboard = app != nullptr ? app->GetClipboard() : nullptr;
    return clipboard != nullptr && (clipboard->HasObjects() || !clipboard->GetCurves().empty());
}

// The Material Editor when it is open: its selected blocks take the Edit commands first.
static DravMaterialPanel* MaterialEditor() {
    DravFrameManager* frames = FrameManager();
    return frames != nullptr ? dynamic_cast<DravMaterialPanel*>(frames->GetPanel(6)) : nullptr;
}

bool DravFrameWindow::Copy() {
    if (DravMaterialPanel* editor = MaterialEditor(); editor != nullptr && editor->CopySelection()) return true;
    SceneX* scene = WorkingScene();
    TolbraneApp* app = GetApp();
    if (scene == nullptr || app == nullptr || app->GetClipboard() == nullptr) return false;
    if (scene->SelectionCount() == 0) {
        GetUIServices().Beep();
        return true;
    }
    std::vector<Object*> selected;
    for (int32_t i = 0; i < scene->SelectionCount(); ++i)
        if (auto* object = dynamic_cast<Object*>(scene->GetSelected(i))) selected.push_back(object);
    app->GetClipboard()->CopyObjects(selected);
    return true;
}

bool DravFrameWindow::Cut() {
    // Blocks are never cut: a selection in the Material Editor only beeps.
    if (DravMaterialPanel* editor = MaterialEditor(); editor != nullptr && editor->SelectionKind() != 0) {
        GetUIServices().Beep();
        return true;
    }
    SceneX* scene = WorkingScene();
    if (scene == nullptr) return false;
    if (scene->SelectionCount() == 0) {
        GetUIServices().Beep();
        return true;
    }
    Copy();
    // The object manager's delete takes whole text characters out of their blocks, the
    // children with their parent and the tracks left empty, as one undo step.
    if (DravObjectManager* objects = GetApp()->GetObjectManager()) objects->DeleteSelectedObjects(true, true, true);
    RefreshPanel(1, 0);
    RefreshPanel(14, 0);
    if (auto* list = dynamic_cast<DravObjectListPanel*>(PanelIfOpen(15))) list->RebuildLayerList();
    return true;
}

bool DravFrameWindow::DuplicateSelection(bool withOffset) {
    if (DravMaterialPanel* editor = MaterialEditor(); editor != nullptr && editor->DuplicateSelectedBlock()) return true;
    SceneX* scene = WorkingScene();
    if (scene == nullptr) return false;
    auto* first = scene->SelectionCount() > 0 ? dynamic_cast<DAGNode*>(scene->GetSelected(0)) : nullptr;
    if (IsTopLevel(first)) {
        Copy();
        ShowAttentionMessage("\rYou cannot duplicate Sets, but the contents of this one have been copied.\r\rSelect "
                             "a Set and then choose\rEdit> Paste or type Ctrl+V.");
        return true;
    }
    Copy();
    Paste(withOffset, true);
    return true;
}

// A null or group null that holds a text block: its letters are laid out about its origin.
static bool IsTextBlockObject(const Object& object) { return object.IsTextBlockNull(); }

// Moves a pasted object by the offset the way its kind is placed: an extruded object's
// outline in x and y and its translate in z; a text block object its origin; anything else
// by its translate.
static void MoveByOffset(Object& object, const double offset[3]) {
    NodeTransform& transform = object.GetLocalTransform();
    if (IsTextBlockObject(object)) {
        const Point3 origin = transform.GetOrigin();
        transform.SetOrigin(Point3{origin.x + offset[0], origin.y + offset[1], origin.z + offset[2]});
        return;
    }
    Point3 translate = transform.GetTranslate();
    if (dynamic_cast<ObjectX*>(&object) != nullptr) {
        translate.z += offset[2];
        transform.SetTranslate(translate);
        if (Profile* shape = static_cast<ObjectX&>(object).ShapeProfile(); shape != nullptr && shape->Outline()) {
            shape->Outline()->Translate(offset[0], offset[1]);
            shape->OutlineChanged();
        }
        return;
    }
    translate.x += offset[0];
    translate.y += offset[1];
    translate.z += offset[2];
    transform.SetTranslate(translate);
}

// Set while duplicating outlines with a zero offset still asks first; the first "Paste"
// clears it for the rest of the process.
static bool curvePasteWarning = true;

// The first selected extruded object whose parent is not selected: pasted outlines join it.
static ObjectX* ReceivingOutlineObject(SceneX& scene) {
    for (int32_t i = 0; i < scene.SelectionCount(); ++i) {
        auto* object = dynamic_cast<ObjectX*>(scene.GetSelected(i));
        if (object == nullptr) continue;
        const DAGNode* parent = object->GetParent();
        bool parentSelected = false;
        for (int32_t j = 0; j < scene.SelectionCount() && parent != nullptr; ++j)
            if (scene.GetSelected(j) == parent) parentSelected = true;
        if (!parentSelected) return object;
    }
    return nullptr;
}

// Appends copies of the outlines to the receiving object's shape, selected and, with an
// offset, moved (by (1, -1) when the offset is zero); false when the user declined.
static bool MergeOutlines(ObjectX& receiving, const std::vector<CompositeCurve2>& outlines, bool withOffset,
                          double dx, double dy) {
    if (curvePasteWarning && withOffset && dx == 0.0 && dy == 0.0 &&
        ShowAlert(nullptr,
                  "Pasting a curve directly on top of another curve without an offset may cause problems.\r\rWould "
                  "you like to paste with a small offset or cancel the paste?",
                  "Paste", "Don't Paste", nullptr, 0, "") != 1)
        return false;
    Profile* shape = receiving.ShapeProfile();
    InputProfile2* target = shape != nullptr ? shape->Outline() : nullptr;
    if (target == nullptr) return false;
    shape->ClearPointSelection();
    for (const CompositeCurve2& outline : outlines) {
        CompositeCurve2 copy(outline);
        copy.mirror = 0;
        if (withOffset) {
            const bool zero = dx == 0.0 && dy == 0.0;
            copy.Translate(zero ? 1.0 : dx, zero ? -1.0 : dy);
            if (zero) curvePasteWarning = false;
        }
        copy.StartAtBreak();
        copy.UpdateAttachments();
        copy.selected = 1;
        PointerArray points;
        copy.SelectAllPoints(points, true);
        target->outlines.Append(copy);
    }
    shape->SplitAtBreaks();
    shape->DropDegenerateEndCurves();
    for (int32_t i = 0; i < target->outlines.Count(); ++i) target->outlines[i].UpdateAttachments();
    shape->OutlineChanged();
    return true;
}

// With a member, it becomes the scene's only selection.
static void SelectOnly(SceneX& scene, Object* member) {
    if (member == nullptr) return;
    scene.ClearSelection(true);
    scene.AddToSelection(member, true, false, false);
}

// Each pasted copy (still in the scene) starts from its source's start transform, the
// source being the scene's object of the scrap object's name; the source's tweak, moved
// by the offset when one is given, places the copy beside it.
static void TakeOverAnimation(SceneX& scene, const DravTrackManager& tracks, const std::vector<Object*>& scrap,
                              const std::vector<Object*>& copies, const std::vector<Object*>& remaining,
                              const double* offset) {
    for (size_t i = 0; i < scrap.size() && i < copies.size(); ++i) {
        Object* copy = copies[i];
        if (copy == nullptr || std::find(remaining.begin(), remaining.end(), copy) == remaining.end()) continue;
        Object* source = scrap[i] != nullptr ? scene.FindObject(scrap[i]->GetName()) : nullptr;
        AnimElementCache* from = tracks.ElementCacheOfObject(source);
        AnimElementCache* to = tracks.ElementCacheOfObject(copy);
        if (from == nullptr || to == nullptr || from == to) continue;
        NodeTransform start = from->StartTransform();
        NodeTransform tweak = from->TweakTransform();
        if (offset != nullptr) {
            const bool extruded = dynamic_cast<ObjectX*>(copy) != nullptr;
            Point3 origin = tweak.GetOrigin();
            Point3 translate = tweak.GetTranslate();
            if (IsTextBlockObject(*copy)) {
                origin = Point3{origin.x + offset[0], origin.y + offset[1], origin.z + offset[2]};
            } else if (extruded) {
                origin.x += offset[0];
                origin.y += offset[1];
                translate.z += offset[2];
            } else {
                translate = Point3{translate.x + offset[0], translate.y + offset[1], translate.z + offset[2]};
            }
            tweak.SetOrigin(origin);
            tweak.SetTranslate(translate);
        }
        to->SetStartTransform(start);
        to->SetTweakTransform(tweak);
    }
}

// Each pasted member has its element in its timeline row at the current frame, under its
// parent (the row's node for a member at the top); with nothing pasted, the object the
// outlines went to has its own.
static void RegisterInTimelineRows(DravTrackManager& tracks, const std::vector<Object*>& pasted, Object* receiving,
                                   int32_t row) {
    const AnimTrack* rowTrack = row >= 0 ? tracks.GetTrack(row) : nullptr;
    Object* rowNode = rowTrack != nullptr ? rowTrack->GetTargetObject() : nullptr;
    for (Object* member : pasted) {
        DravTrackControl* control = tracks.FindTrackControlOfObject(member, nullptr);
        if (control == nullptr) continue;
        DAGNode* parent = member->GetParent();
        control->AddObjectElement(member, parent == nullptr || IsRootNode(parent) ? rowNode : parent);
    }
    if (!pasted.empty() || receiving == nullptr) return;
    if (DravTrackControl* control = tracks.FindTrackControlOfObject(receiving, nullptr))
        control->AddObjectElement(receiving, receiving->GetParent());
}

bool DravFrameWindow::Paste(bool withOffset, bool onNewLayer) {
    if (DravMaterialPanel* editor = MaterialEditor(); editor != nullptr && editor->PasteSelection()) return true;
    TolbraneApp* app = GetApp();
    SceneX* scene = WorkingScene();
    if (app == nullptr || scene == nullptr || app->GetClipboard() == nullptr) return false;
    std::vector<Object*> scrap;
    app->GetClipboard()->GetScrapObjects(scrap);
    // Nothing to paste leaves the scene as it is: no row picked to receive it, no step.
    if (scrap.empty() && app->GetClipboard()->GetCurves().empty()) return false;
    RecordUndoForScene(*scene, true);
    int32_t firstNew = scene->ObjectCount();
    DravTrackManager* tracks = app->GetTrackManager();
    DravObjectManager* objects = app->GetObjectManager();
    const DravPrefs* prefs = app->GetPrefs();
    Object* target = nullptr;
    int32_t row = tracks != nullptr ? tracks->FindTargetTrack(&target) : -1;
    // Nothing to aim at: the preferred row takes the paste, selected with its objects, so
    // that pasted outlines join what that row holds.
    if (tracks != nullptr && prefs != nullptr && prefs->defaultGroup >= 0 && (target == nullptr || row < 0)) {
        tracks->SelectTrackRowByIndex(prefs->defaultGroup);
        row = tracks->FindTargetTrack(&target);
    }
    std::vector<CompositeCurve2> outlines(app->GetClipboard()->GetCurves().begin(),
                                          app->GetClipboard()->GetCurves().end());
    // Copied outlines join the selected extruded object; pasted objects alone join nothing.
    ObjectX* receiving = outlines.empty() ? nullptr : ReceivingOutlineObject(*scene);
    // Members pasted beside outlines that found no object to join take the preferred
    // shading, as a new drawing would.
    const bool resetShading = !outlines.empty() && receiving == nullptr;

    std::vector<Object*> pasted;
    app->GetClipboard()->PasteObjects(pasted, *scene, withOffset);
    // Each copy stands beside its source: the copies take over the sources' animation.
    const bool oneForOne = !pasted.empty() && pasted.size() == scrap.size();
    const std::vector<Object*> copies = pasted;
    pasted.erase(std::remove(pasted.begin(), pasted.end(), nullptr), pasted.end());
    if (pasted.empty() && outlines.empty()) return false;

    // A pasted set group hands its children to its own parent; its transform goes to the
    // target object, and without a target the group's children simply stay where they are.
    for (size_t i = pasted.size(); i-- > 0;) {
        Object* member = pasted[i];
        if (!IsTopLevel(member) || !IsSetGroupName(member->GetName())) continue;
        for (int32_t c = scene->ObjectCount(); c-- > 0;) {
            Object* child = scene->GetObject(c);
            if (child == nullptr || child->GetParent() != member) continue;
            child->SetParent(member->GetParent() != nullptr ? member->GetParent()->GetNameRef() : NameRef());
            child->GetLocalTransform() = member->GetLocalTransform();
        }
        if (target != nullptr) target->GetLocalTransform() = member->GetLocalTransform();
        pasted.erase(pasted.begin() + std::ptrdiff_t(i));
        scene->DeleteMember(member);
    }

    const double offset[3] = {prefs != nullptr ? prefs->duplicationOffset[0] : 50.0,
                              prefs != nullptr ? prefs->duplicationOffset[1] : -50.0,
                              prefs != nullptr ? prefs->duplicationOffset[2] : 0.0};
    if (!outlines.empty() && (onNewLayer || receiving == nullptr) && objects != nullptr) {
        receiving = objects->CreateVectorObject(false, scene, true, nullptr, false, false, false, false, 0.0, 0.0,
                                                nullptr);
        firstNew = scene->ObjectCount();
    }
    // Pasted extruded objects give their outlines to the receiving object; the copies
    // themselves go, so that no stray object is left behind the merge.
    if (receiving != nullptr) {
        for (size_t i = pasted.size(); i-- > 0;) {
            auto* extruded = dynamic_cast<ObjectX*>(pasted[i]);
            Profile* shape = extruded != nullptr ? extruded->ShapeProfile() : nullptr;
            if (shape == nullptr || shape->Outline() == nullptr) continue;
            const InputProfile2& source = *shape->Outline();
            for (int32_t o = 0; o < source.outlines.Count(); ++o) outlines.push_back(source.outlines[o]);
            pasted.erase(pasted.begin() + std::ptrdiff_t(i));
            scene->DeleteMember(extruded);
        }
    }
    bool merged = false;
    if (receiving != nullptr && !outlines.empty())
        merged = MergeOutlines(*receiving, outlines, withOffset, offset[0], offset[1]);

    scene->ClearSelection(true);
    for (Object* member : pasted) {
        if (withOffset) MoveByOffset(*member, offset);
        if (resetShading && prefs != nullptr) member->SetHardShadingAngle(prefs->HardShadingAngle(), true);
        scene->AddToSelection(member, true, false, false);
    }
    if (merged) scene->AddToSelection(receiving, true, false, false);
    Object* newTrackNode = nullptr;
    if (tracks != nullptr) {
        // The copies join the target row (Duplicate's among them): a new layer is a new
        // object for pasted outlines, not a new track.
        if (row >= 0) {
            std::vector<SceneMember*> members(pasted.begin(), pasted.end());
            if (!members.empty()) tracks->PutObjectsOnTrack(row, members, target, true, true);
        } else {
            tracks->CreateTracksForObjects(firstNew, false);
            // The new track gets its timeline row, which the pasted members are registered in.
            tracks->RebuildTimeline();
            if (tracks->TrackCount() > 0) newTrackNode = tracks->GetTrack(tracks->TrackCount() - 1)->GetTargetObject();
        }
        RegisterInTimelineRows(*tracks, pasted, merged ? receiving : nullptr, row);
    }
    if (objects != nullptr) {
        objects->RelinkTextBlocks();
        SelectOnly(*scene, newTrackNode);
        objects->RefreshAfterEdit(false, false);
        objects->FrameNewObjects(false, false);
    }
    if (auto* list = dynamic_cast<DravObjectListPanel*>(PanelIfOpen(15))) list->RebuildLayerList();
    // The object list takes its rows' selection back; the new track's node stays the only
    // selection.
    SelectOnly(*scene, newTrackNode);
    if (tracks != nullptr) {
        if (oneForOne) TakeOverAnimation(*scene, *tracks, scrap, copies, pasted, withOffset ? offset : nullptr);
        tracks->RebuildTracks();
    }
    if (objects != nullptr) objects->SelectionChanged(true);
    RefreshPanel(14, 3);
    return true;
}
