/*
 * Runs the User Preferences window and carries values between its controls and the shared
 * settings. RunPrefsDialog creates the dialog and runs its loop; the constructor lays out the
 * controls and ShowValues fills them in. From then on HandleEvent takes commands by control id:
 * the ones for DravPrefs are stored at once, while the GL shader choices and the shadow offset
 * wait for OK. Restore puts factory files back, can reset the preferences in memory as well, and
 * has the open panels read the files again. The application, its prefs and its scene manager may
 * be null, so they are tested before use.
 */
#include "ui/dialogs/DravPrefsDialog.h"

#include "ui/dialogs/internal/DialogScripts.h"

#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/views/DravSceneView.h"
#include "app/DravSceneManager.h"
#include "app/ProgramSettings.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravPrefs.h"
#include "render/DravSceneRenderer.h"
#include "objects/SceneUtilities.h"
#include "scene/CameraX.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvAlert.h"
#include "foundation/qvColor.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPanel.h"
#include "foundation/AttentionMessage.h"
#include "foundation/BusyCursor.h"
#include "foundation/Folders.h"

#include "platform/win/WindowPresentation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

// These sizes are both the menu values and what gets stored; the labels are rounded, so 1536 is
// offered as "1500". The two arrays are read with the same index and must stay the same length,
// and the sizes must stay ascending because ShowValues stops at the first one that is large
// enough.
static constexpr int32_t kShadowSizes[] = {256, 512, 1024, 1536, 2048, 3072, 4096};
static constexpr const char* kShadowLabels[] = {"250", "500", "1000", "1500", "2000", "3000", "4000"};
// The notice about tool tips is shown once while the program runs.
static bool toolTipNoticePending = true;

// Without an application object this gives null, so callers have one pointer to test instead of
// two.
static DravPrefs* Prefs() { return GetApp() != nullptr ? GetApp()->GetPrefs() : nullptr; }
static DravSceneManager* Scenes() { return GetApp() != nullptr ? GetApp()->GetSceneManager() : nullptr; }

// The format must take exactly one double. Text beyond 63 characters is cut off by snprintf, not
// written past the buffer.
static std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

DravPrefsDialog::DravPrefsDialog(const qvRect& frame, const char* title)
    : qvTabbedWindow(frame, nullptr, title, false, true) {
    // The window is created before its children, as each control is given it as parent. All
    // controls must then exist before the tab order and ShowValues at the end, because those look
    // controls up by id and use the result without a test.
    Create();
    SetBackgroundColor(qvColor(1), true);
    AddCaption("Default Set Number", 25, 15, 113, 12, "New objects get put into this Set",
               "Everything has to be in a Set.  When objects\rare first created or imported, this is the Set\rthey are "
               "assigned to.\r\rObjects can always be assigned to a different\rSet by going to the Object List and "
               "dragging\rthe object's layer name onto the new Set.");
    auto setMenu = std::make_unique<qvMenu>(qvRect(142, 14, 186, 30), this, kSetMenuId);
    // Item values are one above the Set number, so Set 3 sits at index 3 with value 4. ShowValues
    // selects by index and uses the number as it is; HandleEvent reads the value and subtracts 1.
    for (int32_t i = 0; i <= 8; ++i) setMenu->AddItem(std::to_string(i).c_str(), i + 1);
    controls.push_back(std::move(setMenu));
    AddCaption("Shadow Map Size", 25, 40, 95, 17, "Sets the quality of the shadows",
               "If shadows are too grainy or washed\rout, increase this size.\r\rThe higher this setting, the "
               "longer\ra rendering will take.\r\rWhen more than one light is casting\rshadows the rendering will take "
               "longer.");
    auto shadowMenu = std::make_unique<qvMenu>(qvRect(122, 39, 212, 55), this, kShadowMenuId);
    // The item value is the size itself, so HandleEvent can store the selected value without a
    // lookup: choosing "3000" gives 3072.
    for (size_t i = 0; i < std::size(kShadowSizes); ++i) shadowMenu->AddItem(kShadowLabels[i], kShadowSizes[i]);
    controls.push_back(std::move(shadowMenu));
    qvSliderSetup setup;
    setup.minimum = 1;
    setup.maximum = 99;
    setup.value = GetProgramSettings().glslShadowOffset;
    // The title beside the track would leave the track a few pixels of the narrow frame:
    // title and value go above it, so the whole track lies inside the dialog.
    setup.labelMode = 1;
    auto slider = std::make_unique<qvSlider>("GL Shadow Offset", qvRect(216, 36, 346, 60), this, kShadowOffsetId, setup);
    // The plain pointer serves ShowValues and the OK command. The slider itself belongs to the
    // controls vector, and moving the unique_ptr there does not move the slider, so the pointer
    // stays good while the vector holds it.
    shadowOffset = slider.get();
    slider->SetToolTip("Set the bias for GL shadow maps.", false);
    slider->SetHelpText(
        "Larger values help remove self-shadowing\ror moire patterns, but may\rreduce shadow realism.", false);
    controls.push_back(std::move(slider));
    AddCaption("Duplication Offset", 25, 65, 100, 12, "Distance duplicates will be placed",
               "The distance away from the original object\rthat the duplicated object will be placed.\r\rA setting "
               "of 0, 0, 0 will create a duplicate\rat exactly the same location as the\roriginal.");
    const char* axes[] = {"X", "Y", "Z"};
    // The three offset ids have to be consecutive, X first: ShowValues adds k to reach a field and
    // HandleEvent subtracts kOffsetXId to get back to the array index. The fields start at 142,
    // 203 and 264, each 40 wide.
    for (int32_t k = 0; k < 3; ++k) {
        AddCaption(axes[k], 130 + 62 * k, 65, 11, 12);
        AddField(kOffsetXId + k, 142 + 61 * k, 63, 40, true);
    }
    AddCaption("Default Hard Shading", 25, 90, 110, 15, "Set where surfaces appear smooth or with an edge");
    AddField(kHardShadingId, 142, 88, 40, true);
    AddCaption("o", 185, 85, 10, 12);
    AddCaption("Shader Texture   Width", 25, 115, 115, 15, "Affects OpenGL rendering only",
               "The larger the setting the higher quality\rthe textures.\r\rThis setting affects textures only "
               "for\rOpenGL rendering.  Dravonel rendering is\rresolution independent.");
    AddField(kTextureWidthId, 142, 113, 40, true);
    AddCaption("Height", 192, 115, 33, 18);
    AddField(kTextureHeightId, 228, 113, 40, true);
    auto saveMenu = std::make_unique<qvMenu>(qvRect(142, 139, 232, 155), this, kSaveModeMenuId);
    // Value 1 stands for binary; HandleEvent takes any other value as ASCII, so a third format
    // would need its own case there.
    saveMenu->AddItem("Binary (for smaller files)", 1);
    saveMenu->AddItem("ASCII (for Macintosh compatibility)", 2);
    controls.push_back(std::move(saveMenu));
    AddCaption("Save Project Data As", 25, 140, 100, 12);
    AddCaption("Number of Undos", 25, 165, 100, 12, "If set too high you may run out of memory");
    AddField(kUndosId, 142, 163, 40, false);
    // The text ends in "0.10". The same default appears again as the fallback in ShowClipping and
    // as the near distance in ResetUserPrefs, so the three must be changed together.
    const std::string nearHelp =
        "This value must be greater than zero.\rThis affects the main camera and the user cameras only.\r\rThe "
        "default value is: " +
        Format("%.2f", 0.1);
    AddCaption("Camera Clipping   Near", 25, 190, 115, 15, "Set the near distance for camera clipping",
               nearHelp.c_str());
    AddField(kNearId, 142, 188, 60, true);
    AddCaption("Far", 207, 190, 33, 18, "Set the far distance for camera clipping");
    AddField(kFarId, 228, 188, 60, true);
    // Draws a dividing line from two strips one pixel high, in two toolkit colours: separator(225)
    // covers the rows 225 and 226. The strips are kept in controls like the rest.
    auto separator = [this](int32_t y) {
        controls.push_back(std::make_unique<qvFill>(qvRect(24, y, 351, y + 1), this, qvColor(2), false));
        controls.push_back(std::make_unique<qvFill>(qvRect(24, y + 1, 351, y + 2), this, qvColor(4), false));
    };
    separator(225);
    AddCaption("Ground Y Offset", 25, 250, 80, 12, "Raises the level of the grid lines");
    AddField(kGroundId, 142, 248, 40, true);
    AddBox(kRealtimeId, "Real-time slider interaction", 25, 275, 220, "Makes modeling and materials\rupdate as you drag sliders.")
        .SetHelpText("When this option is OFF the model or\rmaterial will  be updated once you\rrelease the mouse "
                     "button.\r\rReal-time interaction can be temporarily\rdisabled by holding down the Shift "
                     "key\rwhile you drag.",
                     false);
    AddBox(kToolTipsId, "Show Tooltips", 25, 290, 220, "Disables Tooltips");
    AddBox(kDraftShadersId, "Use GL Shaders in Draft Mode", 25, 305, 220,
           "Use high quality GL shaders when drawing objects in Draft mode.\r\rThese shaders may not be available on all systems.");
    // The indent marks this box as dependent on the one above it: it is enabled only while GL
    // shaders for the same mode are ticked. The pair for Final mode works alike.
    AddBox(kDraftShadowsId, "Show Shadows", 45, 320, 220, "Show shadows for the first light with shadows turned on.");
    AddBox(kFinalShadersId, "Use GL Shaders in Final Mode", 25, 335, 220,
           "Use high quality GL shaders when drawing objects in Final mode.\r\rThese shaders may not be available on all systems.");
    AddBox(kFinalShadowsId, "Show Shadows", 45, 350, 220, "Show shadows for the first light with shadows turned on.");
    separator(385);
    controls.push_back(std::make_unique<qvCaption>(qvRect(25, 410, 235, 428), this, "Restore files to factory settings", 1));
    controls.back()->SetToolTip("Click the Restore button to reset the options marked below", false);
    controls.push_back(std::make_unique<qvButton>(qvRect(263, 409, 335, 429), this, "Restore", kRestoreId));
    AddBox(kRestoreSwatchesId, "All Swatches (Materials, Object Styles, Lights, Lighting Styles)", 35, 440, 350,
           "Resets all swatches and maps")
        .SetHelpText("When you upgrade software you will need to\rRestore All Swatches to get any new\rmaterials "
                     "included in the upgrade.\r\rIf you have custom swatches that you\rwant to keep, remove them from "
                     "the\rswatches folder in your user documents.\r\rReplace your custom swatches once you\rhave "
                     "restored the files to factory settings.",
                     false);
    AddBox(kRestoreWorkspacesId, "Workspaces (menu and buttons)", 35, 455, 350, "Resets the layout of the panels");
    AddBox(kRestoreGradientsId, "Gradient presets", 35, 470, 350, "Resets the presets found inside\rthe Gradient shader");
    AddBox(kRestorePrefsId, "User prefs (number of undos, real-time sliders, etc.)", 35, 485, 350,
           "Resets so many things I can't keep them straight")
        .SetHelpText("Resets the following:\r- Default window position.\r- The settings inside the User Prefs "
                     "window.\r- Easter Eggs",
                     false);
    // All four kinds of file start out marked, so the user unticks what should be kept. ShowValues
    // leaves these boxes alone, which means a reset of the preferences does not disturb the
    // choice.
    for (int32_t id : {kRestoreSwatchesId, kRestoreWorkspacesId, kRestoreGradientsId, kRestorePrefsId}) Box(id).Check();
    separator(520);
    controls.push_back(std::make_unique<qvButton>(qvRect(153, 545, 225, 565), this, "OK", kOkId));
    // The list order is the Tab order and follows the window from top to bottom, which is why the
    // ground offset comes last. Each id must belong to an edit field added above.
    for (int32_t id : {kOffsetXId, kOffsetYId, kOffsetZId, kHardShadingId, kTextureWidthId, kTextureHeightId, kUndosId,
                       kNearId, kFarId, kGroundId})
        AddToTabOrder(&Field(id));
    // The controls are filled before the window appears. As the constructor also shows the window,
    // RunPrefsDialog has no Show call of its own.
    ShowValues();
    Show();
}

DravPrefsDialog::~DravPrefsDialog() = default;

// Takes a position and a size, and turns them into the corner coordinates of a qvRect. A null tip
// or help text means that none is attached.
void DravPrefsDialog::AddCaption(const char* text, int32_t x, int32_t y, int32_t w, int32_t h, const char* tip,
                                 const char* help) {
    auto caption = std::make_unique<qvCaption>(qvRect(x, y, x + w, y + h), this, text);
    if (tip != nullptr) caption->SetToolTip(tip, false);
    if (help != nullptr) caption->SetHelpText(help, false);
    controls.push_back(std::move(caption));
}

qvEditField& DravPrefsDialog::AddField(int32_t id, int32_t x, int32_t y, int32_t w, bool) {
    auto field = std::make_unique<qvEditField>(qvRect(x, y, x + w, y + 18), this, id);
    // The reference is taken before the pointer is moved away. It remains valid afterwards, since
    // only ownership passes to the vector and the field stays where it is in memory.
    qvEditField& out = *field;
    controls.push_back(std::move(field));
    return out;
}

qvCheckbox& DravPrefsDialog::AddBox(int32_t id, const char* label, int32_t x, int32_t y, int32_t w, const char* tip) {
    auto box = std::make_unique<qvCheckbox>(qvRect(x, y, x + w, y + 15), this, label, id);
    box->SetToolTip(tip, false);
    // Handing the box back lets the constructor attach a longer help text in the same statement.
    qvCheckbox& out = *box;
    controls.push_back(std::move(box));
    return out;
}

// Searches in the order the controls were added and accepts a match on either of a control's two
// ids. A match of the wrong type does not end the search, so a control of type T further on can
// still be found; null means there is none.
template <class T>
static T* FindControl(const std::vector<std::unique_ptr<qvControl>>& controls, int32_t id) {
    for (const auto& control : controls)
        if (control->GetId() == id || control->GetSecondaryId() == id)
            if (auto* typed = dynamic_cast<T*>(control.get())) return typed;
    return nullptr;
}

// These three lookups dereference the result directly, so the id must name a control of that very
// type which the constructor has already added. A new id used in ShowValues or HandleEvent needs
// its control there first.
qvEditField& DravPrefsDialog::Field(int32_t id) const { return *FindControl<qvEditField>(controls, id); }
qvCheckbox& DravPrefsDialog::Box(int32_t id) const { return *FindControl<qvCheckbox>(controls, id); }
qvMenu& DravPrefsDialog::Menu(int32_t id) const { return *FindControl<qvMenu>(controls, id); }

static void Check(qvCheckbox& box, bool on) {
    if (on)
        box.Check();
    else
        box.Uncheck();
}

// Brings the controls in line with the stored settings, both when the window is built and after a
// reset. Without prefs it returns at once, and then the values from ProgramSettings are not shown
// either.
void DravPrefsDialog::ShowValues() {
    const DravPrefs* prefs = Prefs();
    if (prefs == nullptr) return;
    Menu(kSetMenuId).SelectIndex(prefs->defaultGroup);
    int32_t shadowIndex = -1;
    // Picks the smallest offered size that is not below the stored one. A stored 512 matches index
    // 1, "500"; a stored 600 passes 256 and 512 and lands on 1024, "1000".
    for (size_t i = 0; i < std::size(kShadowSizes); ++i)
        if (kShadowSizes[i] >= prefs->shadowQuality) {
            shadowIndex = int32_t(i);
            break;
        }
    // A stored size above 4096 finds no entry, and the menu then keeps the selection it had.
    if (shadowIndex >= 0) Menu(kShadowMenuId).SelectIndex(shadowIndex);
    // The format rounds to whole numbers for display, so the factory offsets appear as 50, -50 and
    // 0.
    for (int32_t k = 0; k < 3; ++k) Field(kOffsetXId + k).SetText(Format("%0.0f", prefs->duplicationOffset[k]).c_str());
    Field(kHardShadingId).SetText(Format("%0.0f", prefs->HardShadingAngle()).c_str());
    Field(kTextureWidthId).SetText(std::to_string(prefs->ShaderTextureWidth()).c_str());
    Field(kTextureHeightId).SetText(std::to_string(prefs->ShaderTextureHeight()).c_str());
    Menu(kSaveModeMenuId).SelectIndex(prefs->SaveMode() ? 1 : 0);
    // The title is set after the selection, so that the menu carries the short word and not the
    // long item text.
    Menu(kSaveModeMenuId).SetTitle(prefs->SaveMode() ? "ASCII" : "Binary", false, false);
    Field(kUndosId).SetText(std::to_string(prefs->numberUndos).c_str());
    Field(kGroundId).SetText(std::to_string(prefs->groundPlaneOption).c_str());
    Check(Box(kRealtimeId), prefs->RealtimeSliders());
    Check(Box(kToolTipsId), prefs->ShowToolTips());
    const ProgramSettings& program = GetProgramSettings();
    shadowOffset->SetValue(program.glslShadowOffset);
    Check(Box(kDraftShadersId), program.draftGLShaders);
    Check(Box(kDraftShadowsId), program.draftGLShaderShadows);
    Check(Box(kFinalShadersId), program.finalGLShaders);
    Check(Box(kFinalShadowsId), program.finalGLShaderShadows);
    // These lines only ever disable. Enabling is left to HandleEvent and ResetUserPrefs, so code
    // that turns the shaders on and then calls this must enable the shadow boxes itself.
    if (!program.draftGLShaders) Box(kDraftShadowsId).Disable();
    if (!program.finalGLShaders) Box(kFinalShadowsId).Disable();
    // The clipping distances are read from a camera and not from the prefs, hence the separate
    // step.
    ShowClipping();
}

static Drav3DPanel* OpenThreeDPanel() {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    // The cast gives null both when there is no panel under that number and when the panel is of
    // another type, so callers have just one case to handle.
    return frames != nullptr ? dynamic_cast<Drav3DPanel*>(frames->GetPanel(1)) : nullptr;
}

// The cameras take the distances corrected as the 3D views need them; without the 3D
// panel nothing changes. Either way the fields show what the main camera now has.
void DravPrefsDialog::ApplyClipping(double nearClip, double farClip) {
    if (OpenThreeDPanel() != nullptr) SetViewCameraClipRange(nearClip, farClip);
    ShowClipping();
}

// The main camera: the one a 3D view of it shows, else the scene's first camera.
void DravPrefsDialog::ShowClipping() {
    DravSceneManager* scenes = Scenes();
    // Each link in this chain may be missing. The camera then stays null and the fields fall back
    // to 0.1 and 30000, the distances ResetUserPrefs sets.
    SceneX* scene = scenes != nullptr ? scenes->GetScene() : nullptr;
    Camera* camera = scene != nullptr ? scene->GetCamera(0) : nullptr;
    // The view's camera replaces the scene's first one only if the panel, the view and its camera
    // are all there.
    if (Drav3DPanel* panel = OpenThreeDPanel())
        if (DravSceneView* view = panel->FindMainCameraView(); view != nullptr && view->FindCamera() != nullptr)
            camera = view->FindCamera();
    Field(kNearId).SetText(Format("%g", camera != nullptr ? camera->GetClipNear() : 0.1).c_str());
    Field(kFarId).SetText(Format("%g", camera != nullptr ? camera->GetClipFar() : 30000.0).c_str());
}

// The side of a shader texture as typed: at least 8, and at most the program's largest
// texture (a larger one would be handed to OpenGL as the program-wide texture size).
static int32_t TextureSide(const std::string& text) {
    // strtol reads leading digits and gives 0 if there are none, so "300px" becomes 300, while an
    // empty field ends up at the minimum. The clamp works on the long before the conversion, so a
    // huge number becomes the maximum and cannot wrap to a negative side.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return int32_t(std::clamp<long>(value, DravPrefsDialog::kMinTextureSide, DravPrefsDialog::kMaxTextureSide));
}

// Tab is offered to the base window first; everything else is sorted by control id. The result is
// true even for ids without a case, such as the shadow offset slider, whose value is not needed
// until OK.
bool DravPrefsDialog::HandleEvent(qvEvent& event) {
    if (event.value == qvControl::kTabValue && qvTabbedWindow::HandleEvent(event)) return true;
    DravPrefs* prefs = Prefs();
    // With no prefs there is nowhere to store an edit, but OK must still end the loop or the
    // window could not be left with it.
    if (prefs == nullptr) {
        if (event.id == kOkId) QuitMessageLoop();
        return true;
    }
    DravSceneManager* scenes = Scenes();
    const int32_t id = event.id;
    switch (id) {
        case kOkId: {
            // Sends a command for each of these fields, so that its text goes through the same
            // parsing and limits as the field's own command, with no second copy of that code
            // here.
            for (int32_t field : {kOffsetXId, kOffsetYId, kOffsetZId, kHardShadingId, kGroundId, kUndosId, kNearId, kFarId})
                PostNotify(field, 0, qvEvent::kCommand);
            ProgramSettings& program = GetProgramSettings();
            program.glslShadowOffset = float(shadowOffset->GetValue());
            program.draftGLShaders = Box(kDraftShadersId).IsChecked();
            program.draftGLShaderShadows = Box(kDraftShadowsId).IsChecked();
            program.finalGLShaders = Box(kFinalShadersId).IsChecked();
            program.finalGLShaderShadows = Box(kFinalShadowsId).IsChecked();
            // Comes after all five values have been copied, so that the new settings are applied
            // together.
            ApplyProgramSettings();
            SetKeyboardFocusTo(this);
            QuitMessageLoop();
            break;
        }
        case kSetMenuId: prefs->defaultGroup = Menu(kSetMenuId).GetSelectedValue() - 1; break;
        case kShadowMenuId:
            // The prefs hold the choice; the renderer's state gets a copy straight away if there
            // is a scene manager.
            prefs->shadowQuality = Menu(kShadowMenuId).GetSelectedValue();
            if (scenes != nullptr) scenes->GetRenderer().state.shadowMapSize = prefs->shadowQuality;
            break;
        case kSaveModeMenuId: {
            const bool ascii = Menu(kSaveModeMenuId).GetSelectedValue() != 1;
            prefs->SetSaveMode(ascii);
            Menu(kSaveModeMenuId).SetTitle(ascii ? "ASCII" : "Binary", false, false);
            break;
        }
        case kRestoreId: Restore(); break;
        case kOffsetXId:
        case kOffsetYId:
        case kOffsetZId:
            // atof gives 0 for text that is not a number, so an emptied field means no offset on
            // that axis.
            prefs->duplicationOffset[id - kOffsetXId] = std::atof(Field(id).GetText().c_str());
            break;
        case kGroundId:
            prefs->groundPlaneOption = int32_t(std::strtol(Field(id).GetText().c_str(), nullptr, 10));
            if (scenes != nullptr) scenes->RenderSettings().groundPlaneValue = prefs->groundPlaneOption;
            break;
        case kUndosId: {
            const long typed = std::strtol(Field(id).GetText().c_str(), nullptr, 10);
            // Negative input becomes 0 and anything above the limit becomes kMaxNumberUndos. The
            // scene is given the limited number, not the typed one.
            prefs->numberUndos = int32_t(std::clamp<long>(typed, 0, DravPrefs::kMaxNumberUndos));
            if (scenes != nullptr && scenes->GetScene() != nullptr) scenes->GetScene()->SetUndoLimit(prefs->numberUndos);
            break;
        }
        case kNearId:
        // Both fields are read whichever of them changed, because the cameras take the distances
        // as a pair. ApplyClipping then rewrites both fields, so a typed value may be replaced by
        // a corrected one.
        case kFarId: ApplyClipping(std::atof(Field(kNearId).GetText().c_str()), std::atof(Field(kFarId).GetText().c_str())); break;
        case kRealtimeId: prefs->SetRealtimeSliders(Box(id).IsChecked()); break;
        case kToolTipsId:
            prefs->SetShowToolTips(Box(id).IsChecked());
            if (toolTipNoticePending) {
                // Cleared before the message is shown, so that another toggle handled while it is
                // up does not bring it up again. The flag is static and outlives the dialog, so
                // opening the window anew does not repeat the notice.
                toolTipNoticePending = false;
                ShowAttentionMessage("\rThis will take effect the next time the Set-Up interface is shown.");
            }
            break;
        case kDraftShadersId:
        case kFinalShadersId: {
            // Relies on each shadow box having the id directly after its shader box; renumbering
            // one without the other would switch the wrong control. Disabling does not untick the
            // box in this code, and OK stores its tick either way.
            qvCheckbox& shadows = Box(id + 1);
            if (Box(id).IsChecked())
                shadows.Enable();
            else
                shadows.Disable();
            break;
        }
        case kHardShadingId: prefs->SetHardShadingAngle(std::atof(Field(id).GetText().c_str())); break;
        case kTextureWidthId: prefs->SetShaderTextureWidth(TextureSide(Field(id).GetText())); break;
        case kTextureHeightId: prefs->SetShaderTextureHeight(TextureSide(Field(id).GetText())); break;
        default: break;
    }
    return true;
}

// Deals with the files on disk only. Settings already in memory are brought up to date by
// ResetUserPrefs, and loaded presets and swatches by ReadRestoredFiles.
void DravPrefsDialog::RestoreFactoryFiles(bool swatches, bool workspaces, bool, bool gradients, bool userPrefs) {
    LibraryReinstall reinstall;
    reinstall.libraries = swatches;
    reinstall.workspaces = workspaces;
    reinstall.gradients = gradients;
    reinstall.preferences = userPrefs;
    CreateLibraryFolders(kProductFolderName, reinstall);
}

void DravPrefsDialog::Restore() {
    // The answer 1 is the first button, OK. Any other answer leaves before a file is touched.
    if (ShowAlert(this, "Are you sure you want to restore the checked items?\rAny related user-defined files will be deleted.",
                  "OK", "Cancel", nullptr, 0, "") != 1)
        return;
    // Lives to the end of the method, so it spans both the file work and the reading that follows;
    // ReadRestoredFiles advances it between its stages.
    BusyCursor busy;
    RestoreFactoryFiles(Box(kRestoreSwatchesId).IsChecked(), Box(kRestoreWorkspacesId).IsChecked(), false,
                        Box(kRestoreGradientsId).IsChecked(), Box(kRestorePrefsId).IsChecked());
    // Memory is reset only if the preferences were among the restored items. This has to follow
    // the file step and precede the re-reading, so that the panels are refreshed with the final
    // settings.
    if (Box(kRestorePrefsId).IsChecked()) ResetUserPrefs();
    ReadRestoredFiles(busy);
}

// The restored files take effect at once: the presets, workspaces and swatch libraries are
// read again and the panels that show them follow.
void DravPrefsDialog::ReadRestoredFiles(BusyCursor& busy) {
    // Runs in full after every confirmed restore, whichever boxes were ticked. Without a frame
    // manager there are no panels or menus to bring up to date.
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    if (frames == nullptr) return;
    if (auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(frames->GetPanel(2))) timeline->RebuildPresetMenus();
    busy.Step();
    // The three folders are loaded before the menu is built, so that the menu can be made from the
    // restored workspaces.
    for (int32_t folder = 0; folder < 3; ++folder) frames->LoadWorkspaceFolder(folder);
    if (qvFrameWindow* frame = frames->GetFrameWindow()) frame->BuildWorkspaceMenu();
    busy.Step();
    // The swatch libraries must be loaded before the panels below refresh, or those would redraw
    // from the old contents.
    if (DravSceneManager* scenes = Scenes()) scenes->LoadSwatchLibraries(true);
    busy.Step();
    for (int32_t number : {8, 5, 10, 11})
        if (qvPanelChild* panel = frames->GetPanel(number)) panel->Refresh(0);
    if (qvFrameWindow* frame = frames->GetFrameWindow()) frame->Invalidate();
}

// Puts the factory values into DravPrefs and ProgramSettings, and also into the running scene and
// renderer, which hold copies of some of them. A default changed in one place must be changed in
// its copy too, for instance 512 for the shadow map and 50 for the undos.
void DravPrefsDialog::ResetUserPrefs() {
    DravPrefs* prefs = Prefs();
    if (prefs == nullptr) return;
    DravSceneManager* scenes = Scenes();
    SceneX* scene = scenes != nullptr ? scenes->GetScene() : nullptr;
    // The history goes first, so the limit set further down applies to an empty one.
    if (scene != nullptr) scene->ClearUndoHistory();
    prefs->defaultGroup = 1;
    if (scenes != nullptr) {
        // The toolkit's colour 0, the grey the views start with.
        const float grey = float(qvColor(0).GetRed()) / 65535.0f;
        // The division maps a channel of 0 to 65535 onto 0.0 to 1.0. Only red is read and used
        // three times, which is enough for a grey.
        scenes->GetRenderer().state.backgroundColor = {grey, grey, grey, 1.0f};
    }
    // An entry of kShadowSizes, so the menu shows it exactly, as "500".
    prefs->shadowQuality = 512;
    if (scenes != nullptr) scenes->GetRenderer().state.shadowMapSize = 512;
    ProgramSettings& program = GetProgramSettings();
    program.glslShadowOffset = 10.0f;
    program.draftGLShaders = true, program.draftGLShaderShadows = false;
    program.finalGLShaders = true, program.finalGLShaderShadows = true;
    // The dialog's OK is not needed for these values: they are applied here, and ShowValues then
    // copies them into the boxes, so a later OK stores the same ones.
    ApplyProgramSettings();
    prefs->duplicationOffset[0] = 50, prefs->duplicationOffset[1] = -50, prefs->duplicationOffset[2] = 0;
    prefs->groundPlaneOn = true, prefs->groundPlaneOption = 0;
    if (scenes != nullptr) scenes->RenderSettings().groundPlaneOn = true, scenes->RenderSettings().groundPlaneValue = 0;
    prefs->numberUndos = 50;
    if (scene != nullptr) scene->SetUndoLimit(50);
    prefs->SetRealtimeSliders(true);
    prefs->retainTexturesBetweenRenders = true;
    prefs->alertAboutTweaks = true;
    program.timelineSync = true;
    if (scenes != nullptr) scenes->GetRenderer().SetAntiAliasPreset(6);
    prefs->SetHardShadingAngle(40.0);
    prefs->SetShaderTextureWidth(256);
    prefs->SetShaderTextureHeight(256);
    // Calls the camera function directly instead of ApplyClipping, as ShowValues at the end
    // refreshes the two fields anyway.
    SetViewCameraClipRange(0.1, 30000.0);
    prefs->SetSaveMode(false);
    // Outlines drawn with the old hard-shading angle are made again with the new one.
    if (scene != nullptr) RefreshProfileOutlines(*scene);
    prefs->SetShowToolTips(true);
    // Both shader options were just switched on, so their shadow boxes must be usable again, and
    // ShowValues would not enable them.
    Box(kDraftShadowsId).Enable();
    Box(kFinalShadowsId).Enable();
    ShowValues();
}

// ---- Running the dialog -----------------------------------------------------------------------

using Scripts = dialogs::detail::DialogScripts<DravPrefsDialog>;

void QueuePrefsDialogScript(std::function<void(DravPrefsDialog&)> script) { Scripts::Queue(std::move(script)); }
void ClearPrefsDialogScripts() { Scripts::Clear(); }

// A dialog the script left open takes its values, as a person pressing OK would.
static void ConfirmLeftOpen(DravPrefsDialog& dialog) {
    dialog.PostNotify(DravPrefsDialog::kOkId, 0, qvEvent::kCommand);
}

bool RunPrefsDialog() {
    // With neither a waiting script nor a window presenter nobody could answer, and the loop would
    // have no one to end it, so no dialog is built.
    if (!Scripts::HasWaiting() && GetWindowPresenter() == nullptr) return false;
    DravPrefsDialog dialog(qvRect(0, 0, 370, 588), "User Preferences");
    CentreDialogOverOwner(dialog);
    // The script is armed once the dialog is complete and before the loop starts. ConfirmLeftOpen
    // is the way out if the script does not close the window itself.
    Scripts::Arm(dialog, 0x7EA, ConfirmLeftOpen);
    Scripts::RunLoop(dialog);
    // True says that the dialog was run, not that anything changed; the edits have already been
    // stored by HandleEvent.
    return true;
}
