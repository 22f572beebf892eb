#pragma once

#include "toolkit/qvPanel.h"
#include "foundation/Point3.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class FlagCluster;
class Object;
class ObjectP;
class ObjectX;
class ObjectXStyle;
class qvButton;
class qvCaption;
class qvEditField;
class qvFill;
class qvMenu;
class qvPictureButton;
class qvTwirlyPane;

/// Panel 4 of the Set-Up Window ("Object Controls"): the settings of the primary selection
/// in a header row and a stack of collapsible panes chosen by the object's kind. Every pane
/// of every kind is built once; showing an object shows one pane list and fills it. Edits
/// made in the panes reach every selected object.
class DravObjectPanel : public qvPanelChild {
public:
    /// The pane lists, one per kind of object shown.
    enum PaneList : int32_t {
        kPrimitiveList = 0,
        kNullList,
        kImportedList,
        kTextList,
        kVectorList,
        kLatheList,
        kLayerCyclingList,
        kFlagList,
        kPaneListCount,
        kNoList = -1
    };
    // Header controls.
    static constexpr int32_t kTitleId = 1;
    static constexpr int32_t kNameId = 13;
    static constexpr int32_t kSelectChildrenId = 14;
    static constexpr int32_t kReloadId = 15;
    static constexpr int32_t kReplaceId = 16;
    static constexpr int32_t kEditTextId = 17;
    static constexpr int32_t kConvertId = 18;
    static constexpr int32_t kEditBegins = -12345;
    /// Names and descriptions are handed over whole up to this length.
    static constexpr size_t kMaxNameLength = 255;

    DravObjectPanel(const qvRect& frame, qvWindow* parent);
    ~DravObjectPanel() override;

    const char* GetTypeName() const override { return "DravObjectPanel"; }
    bool HandleEvent(qvEvent& event) override;
    bool OnSize(qvEvent&) override { return false; }
    void RebuildFromScene(int32_t) override { Refresh(0); }
    /// Shows the primary selection (a group stands for its first child).
    void Refresh(int32_t reason) override;
    using qvPanelChild::Refresh;

    /// After the current frame moved: the transform fields only.
    void OnFrameChanged();
    /// The primitive view of that object (null or primitive).
    void ShowPrimitiveObject(ObjectP& object);
    void ShowPaneList(PaneList list, bool force);
    void HidePaneList(PaneList list);
    void RelayoutPanes();
    /// The first control of the current list's panes with that id, or null.
    qvWindow* FindControl(int32_t id) const;
    /// The object manager's hook after edits: nothing to do here.
    void NoOp() {}
    void FillBevelMenus(bool rebuild, bool allStyles);
    /// Empties the menu and fills it with the built-in bevels in their groups (values from
    /// 1000) and the user's bevels.
    void BuildBevelMenu(qvMenu& menu);
    /// Command 3: creates or imports objects by the Object menu's value.
    void RunObjectCommand(int32_t value);
    /// Asks, then deletes the user-drawn bevel of that index.
    void DeleteUserDrawnBevel(int32_t index);

    /// The process-wide scale lock shared by every object panel.
    static bool ScaleLocked();
    static void SetScaleLocked(bool on);

    PaneList CurrentPaneList() const { return currentList; }
    qvEditField* NameField() const { return nameField.get(); }
    const char* KindTitle() const;
    const char* FileNameText() const;
    /// The header button of that id (14 to 18), or null.
    qvWindow* HeaderButton(int32_t id) const;
    /// The pane of a list by its position, or null.
    qvTwirlyPane* PaneAt(PaneList list, size_t index) const;

private:
    struct InfoForm {
        bool meshing = false;
        bool hardShading = false;
        bool open = false;
    };
    qvTwirlyPane* AddPane(PaneList list, const char* title, int32_t contentHeight, bool open);
    void BuildInfoPane(PaneList list, InfoForm form, const char* smoothnessTitle);
    void BuildExtrudePane(PaneList list);
    void BuildLathePane(PaneList list);
    void BuildPrimitivePane(PaneList list);
    void BuildLayerCyclingPane(PaneList list);
    void BuildFlagPanes(PaneList list);

    void ShowHeader(const char* title, bool reload, bool replace, bool editText, bool fileRow, const char* file);
    void ShowView(PaneList list, Object& object);
    void ShowTrackView(const char* title, Object* object, bool keepName);
    void ShowFlagObject(FlagCluster& flag);
    void EmptyPanel();
    void FillInfoPane(Object& object);
    void FillTransformFields(Object& object);
    void FillExtrudePane(ObjectXStyle& style);
    void FillLathePane(ObjectXStyle& style);
    void FillLayerCyclingPane(ObjectX& object);
    void FillPrimitivePane(ObjectP& object);
    void SelectBevelEntry(qvMenu& menu, const char* profileName);

    // Commands (DravObjectPanelCommands.cpp).
    bool HandlePanelCommand(qvEvent& event, Object* primary);
    void RenamePrimary(Object& primary);
    /// The header's "Convert to Outlines": a text block's letters become plain objects.
    void ConvertToOutlines(Object& primary);
    void TakeUndoSnapshot(int32_t id, int32_t value);
    void ApplyPaneEdit(qvEvent& event);
    bool SkipForTransform(Object& object) const;
    void HandleInfoCommand(qvEvent& event, Object& object);
    void HandleScaleCommand(qvEvent& event, Object& object);
    bool HandleExtrudeCommand(qvEvent& event, ObjectXStyle& style);
    bool HandleBevelMenu(qvEvent& event, ObjectXStyle& style);
    void HandlePrimitiveCommand(qvEvent& event, ObjectP& object);
    void HandleLayerCyclingCommand(qvEvent& event, ObjectX& object);
    void HandleLatheCommand(qvEvent& event, ObjectXStyle& style);
    void HandleFlagCommand(qvEvent& event, FlagCluster& flag);
    void AfterEdit(const qvEvent& event, bool refresh);
    void AnnounceSelection();
    double ControlValue(int32_t id) const;
    bool ControlChecked(int32_t id) const;

    std::unique_ptr<qvCaption> kindTitle;
    std::unique_ptr<qvFill> topLine;
    std::unique_ptr<qvFill> bottomLine;
    std::unique_ptr<qvEditField> nameField;
    std::unique_ptr<qvPictureButton> selectChildrenButton;
    std::unique_ptr<qvButton> reloadButton;
    std::unique_ptr<qvButton> replaceButton;
    std::unique_ptr<qvButton> editTextButton;
    std::unique_ptr<qvButton> convertButton;
    std::unique_ptr<qvCaption> fileLabel;
    std::unique_ptr<qvCaption> fileName;
    std::unique_ptr<qvFill> separator;
    qvRect paneArea;
    std::array<std::vector<std::unique_ptr<qvTwirlyPane>>, kPaneListCount> paneLists;
    PaneList currentList = kNoList;
    bool bevelMenusNeedRebuild = false;
    /// The scale of each object at the start of a locked scale edit, one per object.
    std::map<const Object*, Point3> scaleStarts;
};
