/*
 * Shows the start-up choices and records which one was taken. Buttons, the primitive menu and the
 * keys all arrive in HandleEvent, the keys by way of posted notices, and Choose stores the first
 * accepted choice and quits the loop. A recent scene is first checked against the preferences, and
 * a number that is not in the list clears the list instead of ending the dialog. RunStartupDialog
 * copies the recorded answers out once the loop has ended.
 */
#include "ui/dialogs/DravStartupDialog.h"

#include "ui/dialogs/internal/DialogScripts.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravPrefs.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvMenu.h"
#include "foundation/qvColor.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"


// A rectangle from its left, top, width and height.
static qvRect Box(int32_t left, int32_t top, int32_t width, int32_t height) {
    // Box(45, 18, 200, 24) gives the edges 45, 18, 245 and 42.
    return qvRect(left, top, left + width, top + height);
}

// The same number as kPrimitive, so a menu event's id can be stored as the choice without
// translation.
static constexpr int32_t kPrimitiveMenuId = 8;

DravStartupDialog::DravStartupDialog(const qvRect& frame, const char* title)
    : qvWindow(frame, nullptr, title, true, true) {
    Create();
    textButton = std::make_unique<qvButton>(Box(45, 18, 200, 24), this, "Create 3D Text", kText);
    textButton->SetToolTip("Create a 3D Scene\rand open the 3D Text window. ", false);
    illustratorButton =
        std::make_unique<qvButton>(Box(45, 54, 200, 24), this, "Import Illustrator File", kIllustratorFile);
    illustratorButton->SetToolTip("Create a 3D Scene with models\rmade from an Adobe Illustrator\r(.ai) file.", false);
    primitiveMenu = std::make_unique<qvMenu>(Box(45, 90, 200, 24), this, kPrimitiveMenuId);
    static constexpr const char* kPrimitives[] = {"Sphere",   "Plane (Wall)", "Plane (Floor)", "Cube",
                                                  "Slab",     "Cylinder",     "Cone",          "Torus",
                                                  "Pyramid (3)", "Pyramid (4)"};
    // Item values start at 1: Sphere is 1, Slab is 5 and the four-sided pyramid is 10. The chosen
    // number becomes the choice's value.
    for (int32_t i = 0; i < 10; ++i) primitiveMenu->AddItem(kPrimitives[i], i + 1);
    primitiveMenu->SetTitle("Create Primitive", false, false);
    primitiveMenu->SetToolTip("Create a 3D scene and add a 3D primitive to it.", false);
    primitiveMenu->SetHelpText("Select a primitive type from the menu.", false);
    divider = std::make_unique<qvDivider>(Box(65, 126, 160, 2), this, qvColor(0x6666, 0x6666, 0x6666, 0), false);
    emptyButton = std::make_unique<qvButton>(Box(45, 139, 200, 24), this, "Create an Empty Scene", kEmptyScene);
    emptyButton->SetToolTip("Create a 3D scene with nothing in it.\rAdd objects later.", false);
}

DravStartupDialog::~DravStartupDialog() = default;

bool DravStartupDialog::Draw(qvEvent&) {
    // The paint device is created even if there is no drawing context; only the background needs
    // one.
    qvPaintDevice device(this);
    if (device.GetDC() != nullptr) DrawInheritedBackground(device);
    return false;
}

// The first choice wins: a notice still queued after it finds finished set and changes nothing.
// The answers are stored before the loop is told to quit, since RunStartupDialog reads them
// afterwards.
void DravStartupDialog::Choose(int32_t id, int32_t value) {
    if (finished) return;
    finished = true;
    choice = id;
    choiceValue = value;
    QuitMessageLoop();
    if (parent != nullptr) SetKeyboardFocusTo(parent);
}

static DravPrefs* Prefs() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetPrefs() : nullptr;
}

bool DravStartupDialog::HandleEvent(qvEvent& event) {
    // A control's notice before a change is not yet a choice, so it must not reach Choose.
    if (event.value == qvControl::kBeforeChangeValue) return true;
    const int32_t id = event.id;
    // Ids 1 to 11 and 13 are stored as they come; 12, a recent scene, needs the check below first.
    if ((id >= 1 && id <= 11) || id == kNoChoice) {
        Choose(id, event.value);
        return false;
    }
    if (id != kRecentScene) return false;
    // Event values count from 1 and the list from 0, so value 3 means index 2.
    recentIndex = event.value - 1;
    DravPrefs* prefs = Prefs();
    if (prefs != nullptr && recentIndex >= 0 && recentIndex < prefs->GetRecentSceneCount()) {
        Choose(kRecentScene, event.value);
        return false;
    }
    // A recent scene that is not there: the list is cleared and the dialog stays.
    if (prefs != nullptr) prefs->ClearRecentScenes();
    if (TolbraneApp* app = GetApp(); app != nullptr && app->GetSceneManager() != nullptr)
        app->GetSceneManager()->SavePrefs();
    // Undoes the index set above, so that a later choice does not carry a scene that was not
    // there.
    recentIndex = -1;
    return false;
}

// Plain digits 1 to 9 pick a recent scene; with two scenes kept, 3 only beeps. Checking here keeps
// a mistyped digit from reaching HandleEvent, which would clear the list.
bool DravStartupDialog::OnKeyDown(qvEvent& event) {
    const int32_t key = event.keyCode;
    if (!event.control) {
        if (key < '1' || key > '9') return false;
        const int32_t n = key - '0';
        DravPrefs* prefs = Prefs();
        if (prefs == nullptr || prefs->GetRecentSceneCount() < n) {
            GetUIServices().Beep();
            return false;
        }
        PostNotify(kRecentScene, n, qvEvent::kCommand);
        return false;
    }
    // Setting bit 0x20 folds capitals into small letters: 'F' (0x46) becomes 'f' (0x66).
    switch (key == 0 ? 0 : (key | 0x20)) {
        case 'f': PostNotify(kIllustratorFile, 0, qvEvent::kCommand); break;
        case 'n': PostNotify(kEmptyScene, 0, qvEvent::kCommand); break;
        case 'o': PostNotify(kOpenScene, 0, qvEvent::kCommand); break;
        // The value 1 is the menu's first item, so this key asks for a sphere.
        case 'p': PostNotify(kPrimitive, 1, qvEvent::kCommand); break;
        case 't': PostNotify(kText, 0, qvEvent::kCommand); break;
        case 'u': PostNotify(kIllustratorLayerCycle, 0, qvEvent::kCommand); break;
        default: break;
    }
    return false;
}

// ---- Running the dialog --------------------------------------------------------------------------

using Scripts = dialogs::detail::DialogScripts<DravStartupDialog>;

void QueueStartupDialogScript(StartupDialogScript script) { Scripts::Queue(std::move(script)); }
void ClearStartupDialogScripts() { Scripts::Clear(); }

// A dialog the script left open is closed, as a person closing its window would.
static void CloseLeftOpen(DravStartupDialog& dialog) {
    // Once a choice has been made the loop has already been told to quit, so it is not told again.
    // A forced close leaves the choice at kNoChoice.
    if (!dialog.IsFinished()) QuitMessageLoop();
}

// When it returns false, out is untouched; true means only that the dialog ran, possibly ending in
// kNoChoice.
bool RunStartupDialog(const char* title, StartupDialogResult& out) {
    const bool scripted = Scripts::HasWaiting();
    if (!scripted && GetWindowPresenter() == nullptr) return false;  // nobody is there to work it
    DravStartupDialog dialog(qvRect(0, 0, DravStartupDialog::kWidth, DravStartupDialog::kHeight),
                             title != nullptr && title[0] != '\0' ? title : kProductName);
    Scripts::Arm(dialog, 0x57A, CloseLeftOpen);
    GetUIServices().SetCursor(-1);
    dialog.CentreOnScreen();
    dialog.Show();
    Scripts::RunLoop(dialog);
    dialog.Hide();
    out.choice = dialog.Choice();
    out.value = dialog.ChoiceValue();
    out.recentIndex = dialog.RecentSceneIndex();
    return true;
}
