/*
 * Keeps the state of the main frame window: its place, its docked panels, the current layout and
 * the system, user and button workspaces. Reading settings or a workspace file puts each new
 * layout tree in pendingTrees, and WorkspaceRead then moves it to the place its type calls for. A
 * layout is copied into currentLayout before a window gets it, so stored workspaces stay apart
 * from the one in use. Saving copies currentLayout into a list and writes that list's whole file.
 * Separately, a backup of the open scene is held in host memory until it is restored or discarded.
 */
#include "managers/DravFrameManager.h"

#include "app/DravSceneManager.h"
#include "app/SceneTextValues.h"
#include "app/TolbraneApp.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvPanel.h"
#include "toolkit/qvUIState.h"
#include "foundation/AFile.h"
#include "foundation/AFileIO.h"
#include "foundation/AttentionMessage.h"
#include "foundation/SettingsNotSaved.h"
#include "foundation/ByteString.h"
#include "foundation/CommandIO.h"
#include "foundation/Failure.h"
#include "foundation/Folders.h"
#include "foundation/NameTable.h"
#include "foundation/PathString.h"
#include "foundation/SaturatingInt.h"
#include "foundation/SceneTextValues.h"

#include "platform/Win32Screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// A row's position is the panel number used by the lists below, by the registered factories and by
// uiStates, so rows cannot be reordered without changing those too. Number 15 in kDockedPanels,
// for example, is the Object List row.
static constexpr DravFrameManager::PanelInfo kPanels[DravFrameManager::kPanelCount] = {
    {"Output", "DravOutputPanel", 0, 0},
    {"3D Preview", "Drav3DPanel", 0, 0},
    {"Animation Timeline", "DravAnimTimelinePanel", 975, 400},
    {"Animation Controls", "DravAnimControlPanel", 975, 411},
    {"Object Controls", "DravObjectPanel", 336, 520},
    {"Object Style Swatches", "DravObjectStylePanel", 316, 415},
    {"Material Editor", "DravMaterialPanel", 358, 270},
    {"Material Docks", "DravPalettePanel", 302, 160},
    {"Material Swatches", "DravMaterialStylePanel", 316, 415},
    {"Light Editor", "DravLightPanel", 360, 410},
    {"Light Swatches", "DravLightStylePanel", 316, 415},
    {"Lighting Style Swatches", "DravLightingStylePanel", 316, 415},
    {"Material Splits", "DravProfilePanel", 0, 0},
    {"Forces", "DravForcesPanel", 180, 360},
    {"Object Drawing", "DravObjectEditorPanel", 350, 300},
    {"Object List", "DravObjectListPanel", 300, 300},
    {"Batch Project Rendering", "DravRenderPanel", 300, 300},
};

// The docked panels in the order of the Panels menu (the Forces and Animation Controls panels
// last, so that the others keep their menu places), and the timeline outside the layout. The
// animation controls are docked so that a person can open them beside the timeline whose
// selected segment they edit.
static constexpr int32_t kDockedPanels[] = {0, 1, 15, 4, 14, 5, 6, 7, 12, 8, 9, 10, 11, 13, 3};
// Number 16, Batch Project Rendering, is in neither this list nor the docked one.
static constexpr int32_t kFixedPanels[] = {2};
static constexpr int32_t k3DPanel = 1;

// Indexed by the folder number that the save and load methods share: 0 system, 1 user, 2 button.
static constexpr const char* kFolderSuffixes[] = {"System Workspaces", "User Workspaces", "Button Workspaces"};

const DravFrameManager::PanelInfo& DravFrameManager::Panel(int32_t number) {
    // Lets callers use the returned reference without a range check; an unknown number gives empty
    // names and zero sizes.
    static constexpr PanelInfo kNone = {"", "", 0, 0};
    return number >= 0 && number < kPanelCount ? kPanels[number] : kNone;
}

// Being a local static, the array is built on the first call, so factories can be registered
// during static initialisation in any order.
static std::array<DravFrameManager::UIStateFactory, DravFrameManager::kPanelCount>& UIStateFactories() {
    static std::array<DravFrameManager::UIStateFactory, DravFrameManager::kPanelCount> factories{};
    return factories;
}

// Has to run before a DravFrameManager is constructed, since the constructor is where the
// factories are called. A second registration for the same panel replaces the first.
void DravFrameManager::RegisterUIState(int32_t panel, UIStateFactory factory) {
    if (panel >= 0 && panel < kPanelCount) UIStateFactories()[static_cast<size_t>(panel)] = factory;
}

// ---- Command table -----------------------------------------------------------------

static NameTable& FrameCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* DravFrameManager::CommandTable() const { return &FrameCommands(); }

static DravFrameManager& AsFrame(CommandEnabler& object) { return static_cast<DravFrameManager&>(object); }

struct FrameManagerCommands {
    static int OrigScreenSize(CommandIO& s, CommandEnabler& o) {
        DravFrameManager& frame = AsFrame(o);
        // Replaces the screen size the constructor measured. If the height then fails to read, the
        // new width stays.
        if (scenetext::ReadSwitchInt(s, frame.origScreenWidth) != kCommandOk) return kCommandFailed;
        return scenetext::ReadSwitchInt(s, frame.origScreenHeight);
    }
    static int WindowLocation(CommandIO& s, CommandEnabler& o) {
        // The text holds left, top, right and bottom, while the frame keeps a size: "100 50 1100
        // 850" is stored as width 1000 and height 800. All four are read before anything is
        // stored, so a broken line leaves the old place intact.
        int32_t edges[4];
        for (int32_t& edge : edges)
            if (scenetext::ReadSwitchInt(s, edge) != kCommandOk) return kCommandFailed;
        // Edges far apart give a size beyond 32 bits: it is kept at the limit, which the
        // frame's building takes for a damaged place.
        AsFrame(o).StoreWindowLocation(edges[0], edges[1], SaturateToInt32(int64_t(edges[2]) - edges[0]),
                                       SaturateToInt32(int64_t(edges[3]) - edges[1]));
        return kCommandOk;
    }
    static int PanelLocation(CommandIO& s, CommandEnabler& o) {
        int32_t index = 0;
        if (scenetext::ReadSwitchInt(s, index) != kCommandOk) return kCommandFailed;
        std::array<double, 4> fractions{};
        bool negative = false;
        for (double& value : fractions) {
            if (scenetext::ReadFiniteDouble(s, value) != kCommandOk) return kCommandFailed;
            negative = negative || value < 0.0;
        }
        // One negative fraction spoils the whole rectangle, so all four become 0 rather than
        // leaving a mix of good and bad edges.
        if (negative) fractions = {0, 0, 0, 0};
        // An index outside the table is dropped but still reported as read, so the settings after
        // it go on loading.
        if (index >= 0 && index < DravFrameManager::kPanelCount)
            AsFrame(o).panelLocations[static_cast<size_t>(index)] = fractions;
        return kCommandOk;
    }
    static int TimelineShown(CommandIO& s, CommandEnabler& o) {
        int32_t shown = 1;
        if (scenetext::ReadSwitchInt(s, shown) != kCommandOk) return kCommandFailed;
        AsFrame(o).timelineShown = shown != 0;
        return kCommandOk;
    }
    // A height below 0 is the frame's own choice; the frame keeps any height within the
    // window as it lays the timeline out.
    static int TimelineHeight(CommandIO& s, CommandEnabler& o) {
        int32_t height = 0;
        if (scenetext::ReadSwitchInt(s, height) != kCommandOk) return kCommandFailed;
        AsFrame(o).timelineHeight = std::max(height, 0);
        return kCommandOk;
    }
    // Opens a nested block by pushing the object that is to receive its commands. A name matching
    // a panel's UI state goes to that existing state, and qvFrameTree gets a new tree.
    static int Begin(CommandIO& s, CommandEnabler& o) {
        DravFrameManager& frame = AsFrame(o);
        char name[65];
        if (s.NextToken(name, sizeof name) != kCommandOk) return kCommandFailed;
        for (auto& state : frame.uiStates) {
            if (state != nullptr && std::strcmp(state->ClassName(), name) == 0) {
                s.PushObject(state.get());
                return kCommandOk;
            }
        }
        if (std::strcmp(name, "qvFrameTree") != 0) {
            // The record of a panel this program has none of (the Set-Up Window's panels in a
            // program without the window) is passed over: the rest of the settings still apply.
            s.SkipBlock();
            return kCommandOk;
        }
        // The manager owns the tree while it is being read and the reader gets a plain pointer.
        // That pointer stays good if pendingTrees grows, because the vector moves the owners and
        // not the trees.
        frame.pendingTrees.push_back(std::make_unique<qvFrameTree>(&frame));
        s.PushObject(frame.pendingTrees.back().get());
        return kCommandOk;
    }
};

DravFrameManager::DravFrameManager() {
    for (int32_t number : kDockedPanels) dockedPanelNumbers.push_back(number);
    for (int32_t number : kFixedPanels) fixedPanelNumbers.push_back(number);
    origScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    origScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Default size until settings are read: a 1920 x 1080 screen gives a window of 1745 x 880.
    windowWidth = origScreenWidth - 175;
    windowHeight = origScreenHeight - 200;
    for (auto& location : panelLocations) location = {0, 0, 1, 1};
    // Button workspaces are fixed positions, so the list starts with kButtonSlots empty entries,
    // unlike the other two lists.
    buttonWorkspaces.resize(kButtonSlots);
    for (int32_t panel = 0; panel < kPanelCount; ++panel) {
        UIStateFactory factory = UIStateFactories()[static_cast<size_t>(panel)];
        // A panel without a registered factory keeps a null state, which the loops over uiStates
        // and the callers of GetUIState have to allow for.
        if (factory != nullptr) uiStates[static_cast<size_t>(panel)] = factory();
    }
    // The command table is shared between instances, so it is filled once, by the first one built.
    if (FrameCommands().Count() == 0) {
        RegisterCommand("OrigScreenSize", FrameManagerCommands::OrigScreenSize);
        RegisterCommand("WindowLocation", FrameManagerCommands::WindowLocation);
        RegisterCommand("PanelLocation", FrameManagerCommands::PanelLocation);
        RegisterCommand("TimelineShown", FrameManagerCommands::TimelineShown);
        RegisterCommand("TimelineHeight", FrameManagerCommands::TimelineHeight);
        RegisterCommand("begin", FrameManagerCommands::Begin);
        RegisterCommand("end", ReadBlockEnd);
    }
}

DravFrameManager::~DravFrameManager() {
    CloseFrame();
    // The backup is a host handle that no destructor frees, so it has to be given back here.
    DiscardSceneBackup();
}

int DravFrameManager::WriteBody(CommandIO& stream) {
    // What is written is the frame as it stands now, not as it was last closed.
    CaptureOpenFrame();
    // Writes the screen as it is now, not origScreenWidth and origScreenHeight, which may hold the
    // size read from earlier settings.
    stream.PrintLine("OrigScreenSize %d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // Stored as edges, the form the WindowLocation command reads. The sums are made in 64 bits
    // because left plus width can pass the 32-bit range.
    stream.PrintLine("WindowLocation %d %d %d %d\n", windowLeft, windowTop,
                     SaturateToInt32(int64_t(windowLeft) + windowWidth), SaturateToInt32(int64_t(windowTop) + windowHeight));
    // Panel locations are written only while the frame is open (one per holder).
    if (frameWindow != nullptr) {
        for (size_t i = 0; i < dockedHolders.size() && i < panelLocations.size(); ++i) {
            const std::array<double, 4>& f = panelLocations[i];
            stream.PrintLine("PanelLocation %d  %g %g %g %g\n", int32_t(i), f[0], f[1], f[2], f[3]);
        }
    }
    // The layout below fills the room the timeline leaves: it reads back into that room
    // only with the timeline as it stands.
    stream.PrintLine("TimelineShown %d\n", timelineShown ? 1 : 0);
    stream.PrintLine("TimelineHeight %d\n", timelineHeight);
    int result = 0;
    // A failed block marks the result but does not stop the writing, so the remaining states still
    // get their turn.
    if (currentLayout != nullptr && currentLayout->WriteBlock(stream) != 0) result = -1;
    for (const auto& state : uiStates)
        if (state != nullptr && state->WriteBlock(stream) != 0) result = -1;
    return result;
}

// ---- Panels and locations ----------------------------------------------------------

int32_t DravFrameManager::DockedPanelNumberAt(int32_t index) const {
    // Turns a menu position into a panel number; IndexOfDockedPanel does the reverse. Position 2
    // gives 15 with the list the constructor sets up, and both return -1 when there is no match.
    if (index < 0 || index >= static_cast<int32_t>(dockedPanelNumbers.size())) return -1;
    return dockedPanelNumbers[static_cast<size_t>(index)];
}

int32_t DravFrameManager::IndexOfDockedPanel(int32_t number) const {
    for (size_t i = 0; i < dockedPanelNumbers.size(); ++i)
        if (dockedPanelNumbers[i] == number) return static_cast<int32_t>(i);
    return -1;
}

// The manager keeps ownership of the returned state. Null means a bad number or a panel without a
// factory.
qvUIState* DravFrameManager::GetUIState(int32_t number) const {
    if (number < 0 || number >= kPanelCount) return nullptr;
    return uiStates[static_cast<size_t>(number)].get();
}

void DravFrameManager::StoreWindowLocation(int32_t left, int32_t top, int32_t width, int32_t height) {
    windowLeft = left;
    windowTop = top;
    windowWidth = width;
    windowHeight = height;
}

void DravFrameManager::GetWindowLocation(int32_t& left, int32_t& top, int32_t& width, int32_t& height) const {
    left = windowLeft;
    top = windowTop;
    width = windowWidth;
    height = windowHeight;
}

const std::array<double, 4>& DravFrameManager::PanelLocation(int32_t number) const {
    static const std::array<double, 4> kNone = {0, 0, 0, 0};
    if (number < 0 || number >= kPanelCount) return kNone;
    return panelLocations[static_cast<size_t>(number)];
}

// ---- Layouts -----------------------------------------------------------------------

// A full copy of a tree: the layout (scaled 1:1) and its header values.
static std::unique_ptr<qvFrameTree> CopyTree(const qvFrameTree& source) {
    // A tree without a root has no rectangle of its own, so an empty one stands in as the origin.
    qvRect origin = source.root != nullptr ? source.root->frameRect : qvRect();
    auto copy = std::make_unique<qvFrameTree>(source, 1.0, 1.0, origin);
    // These header values are copied one by one, so a header field added to qvFrameTree needs a
    // look here, or copies made for capturing and saving may lose it.
    copy->name = source.name;
    copy->treeType = source.treeType;
    copy->threeDViewType = source.threeDViewType;
    copy->threeDHorizSplit = source.threeDHorizSplit;
    copy->threeDVertSplit = source.threeDVertSplit;
    for (int i = 0; i < 4; ++i) copy->threeDCamera[i] = source.threeDCamera[i];
    return copy;
}

// Destroys the previous layout, so pointers into it end here. An open window is not told;
// ApplyCurrentLayout does that.
void DravFrameManager::SetCurrentLayout(std::unique_ptr<qvFrameTree> tree) { currentLayout = std::move(tree); }

void DravFrameManager::MakeCurrentLayout(const qvRect& rect) {
    auto tree = std::make_unique<qvFrameTree>();
    tree->name = "Current";
    tree->SetDefault(kPanelCount, rect);
    // The first opening shows the 3D Preview, where the scene is seen and worked on, not the
    // output settings of the first tab. Tabs are the docked panels in the leaf's order.
    int32_t tab = 0;
    for (int32_t number : tree->root->panels) {
        if (number == k3DPanel) {
            // Needs the tab position, not the panel number. If the leaf lists 0, 1, 2 and so on,
            // panel 0 is counted first and the 3D Preview is tab 1.
            tree->root->selectedPanel = tab;
            break;
        }
        // Panels that are not docked, such as 2, take no tab, so counting them would select a tab
        // too far along.
        if (std::find(dockedPanelNumbers.begin(), dockedPanelNumbers.end(), number) != dockedPanelNumbers.end()) ++tab;
    }
    currentLayout = std::move(tree);
}

void DravFrameManager::CaptureLayout(const qvFrameTree& tree) {
    // ApplyCurrentLayout passes the current layout itself through here. Without this test the
    // assignment below would destroy the very tree the caller's reference points to.
    if (&tree == currentLayout.get()) return;
    auto copy = CopyTree(tree);
    copy->treeType = qvFrameTree::kCurrent;
    currentLayout = std::move(copy);
}

void DravFrameManager::ApplyLayout(const qvFrameTree& tree, qvFrameWindow* window) {
    // The layout becomes the current one; an open frame takes it at once.
    CaptureLayout(tree);
    if (window == nullptr) window = frameWindow.get();
    if (window == nullptr || currentLayout == nullptr) return;
    // The window gets the captured copy and not the stored workspace passed in, so what follows
    // works on currentLayout.
    window->ApplyWorkspace(*currentLayout);
    // Type 0 means the layout recorded no 3D views, and the views are left as they are.
    if (currentLayout->threeDViewType == 0) return;
    const qvFrameWindow::ViewLayoutAccess& views = window->GetViewLayoutAccess();
    if (!views.apply) return;
    qvFrameWindow::ViewLayout recorded;
    recorded.type = currentLayout->threeDViewType;
    recorded.horizSplit = currentLayout->threeDHorizSplit;
    recorded.vertSplit = currentLayout->threeDVertSplit;
    for (int32_t i = 0; i < 4; ++i) recorded.cameras[i] = currentLayout->threeDCamera[i];
    views.apply(recorded);
}

void DravFrameManager::ApplyCurrentLayout() {
    if (frameWindow == nullptr) return;
    // Builds the default layout when none was read, or when the one read has no root to lay out.
    // The window has to be open first, because the default fills its layout rectangle.
    if (currentLayout == nullptr || currentLayout->root == nullptr) MakeCurrentLayout(frameWindow->GetLayoutRect());
    if (currentLayout != nullptr) ApplyLayout(*currentLayout);
    frameWindow->BuildWorkspaceMenu();
}

void DravFrameManager::ApplySystemWorkspace(int32_t index) {
    if (qvFrameTree* tree = SystemWorkspace(index); tree != nullptr) ApplyLayout(*tree);
}

void DravFrameManager::ApplyUserWorkspace(int32_t index) {
    if (qvFrameTree* tree = UserWorkspace(index); tree != nullptr) ApplyLayout(*tree);
}

// Null covers both an index out of range and, for button workspaces, an unassigned slot.
static qvFrameTree* At(const std::vector<std::unique_ptr<qvFrameTree>>& list, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(list.size())) return nullptr;
    return list[static_cast<size_t>(index)].get();
}

qvFrameTree* DravFrameManager::SystemWorkspace(int32_t index) const { return At(systemWorkspaces, index); }
qvFrameTree* DravFrameManager::UserWorkspace(int32_t index) const { return At(userWorkspaces, index); }
qvFrameTree* DravFrameManager::ButtonWorkspace(int32_t slot) const { return At(buttonWorkspaces, slot); }

// Finds the first exact, case-sensitive match. Empty slots are skipped, a null name matches
// nothing, and outIndex is left untouched when the search fails.
static bool FindByName(const std::vector<std::unique_ptr<qvFrameTree>>& list, const char* name, int32_t* outIndex) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != nullptr && name != nullptr && list[i]->name == name) {
            if (outIndex != nullptr) *outIndex = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

bool DravFrameManager::FindSystemWorkspace(const char* name, int32_t* outIndex) const {
    return FindByName(systemWorkspaces, name, outIndex);
}

bool DravFrameManager::FindUserWorkspace(const char* name, int32_t* outIndex) const {
    return FindByName(userWorkspaces, name, outIndex);
}

// Stores the current layout under a name, replacing a workspace of that name. The user list is
// searched before the system list and one entry at most is removed, even if both hold the name.
int DravFrameManager::SaveWorkspace(const char* name, bool toSystem) {
    int32_t removedAt = -1;
    int32_t index = 0;
    if (FindUserWorkspace(name, &index)) {
        userWorkspaces.erase(userWorkspaces.begin() + index);
        removedAt = index;
    } else if (FindSystemWorkspace(name, &index)) {
        systemWorkspaces.erase(systemWorkspaces.begin() + index);
        removedAt = index;
    }
    auto copy = currentLayout != nullptr ? CopyTree(*currentLayout) : std::make_unique<qvFrameTree>();
    copy->name = name != nullptr ? name : "";
    copy->treeType = toSystem ? qvFrameTree::kSystem : qvFrameTree::kUser;
    // Even splits are the fallback for when no frame is open or its 3D views cannot be read.
    copy->threeDHorizSplit = copy->threeDVertSplit = 0.5;
    // The workspace keeps the 3D views as they are shown, splits included: applying it
    // sets the splits, so recording only 0.5 would lose what the user arranged.
    qvFrameWindow::ViewLayout views;
    if (frameWindow != nullptr && frameWindow->GetViewLayoutAccess().get && frameWindow->GetViewLayoutAccess().get(views)) {
        // A negative type becomes 0, which ApplyLayout takes as having no 3D views to set.
        copy->threeDViewType = std::max(views.type, 0);
        copy->threeDHorizSplit = views.horizSplit;
        copy->threeDVertSplit = views.vertSplit;
        for (int32_t i = 0; i < 4; ++i) copy->threeDCamera[i] = views.cameras[i];
    }
    auto& list = toSystem ? systemWorkspaces : userWorkspaces;
    // Puts the replacement where the old entry stood, so menu order survives a save. The index may
    // come from the other list: a user workspace at 1 saved as system goes to system position 1,
    // or to the end if that list is shorter.
    if (removedAt >= 0 && removedAt <= static_cast<int32_t>(list.size()))
        list.insert(list.begin() + removedAt, std::move(copy));
    else
        list.push_back(std::move(copy));
    // The list keeps the new workspace even when writing the file fails; the result tells the
    // caller about the file.
    return SaveWorkspaceFolder(toSystem ? 0 : 1);
}

// Asks first, then changes the list in memory. Writing the file is a separate call to
// SaveWorkspaceFolder.
void DravFrameManager::DeleteUserWorkspace(int32_t index) {
    qvFrameTree* tree = UserWorkspace(index);
    if (tree == nullptr) return;
    char question[400];
    std::snprintf(question, sizeof question, "\rAre you sure you want to delete '%s'?", tree->name.c_str());
    // Any answer other than the first button, Yes, keeps the workspace.
    if (ShowAlert(nullptr, question, "Yes", "No", nullptr, 0, kAttentionCaption) != 1) return;
    userWorkspaces.erase(userWorkspaces.begin() + index);
}

void DravFrameManager::AddSystemWorkspace(std::unique_ptr<qvFrameTree> tree) { systemWorkspaces.push_back(std::move(tree)); }
void DravFrameManager::AddUserWorkspace(std::unique_ptr<qvFrameTree> tree) { userWorkspaces.push_back(std::move(tree)); }
// Appends after whatever the list holds, which is why LoadWorkspaceFolder empties it first: the
// first tree in the file then lands in slot 0.
void DravFrameManager::AddButtonWorkspace(std::unique_ptr<qvFrameTree> tree) { buttonWorkspaces.push_back(std::move(tree)); }

void DravFrameManager::ClearWorkspaces() {
    systemWorkspaces.clear();
    userWorkspaces.clear();
    // Empties the slots but keeps their number, since buttons refer to them by position.
    for (auto& slot : buttonWorkspaces) slot.reset();
    pendingTrees.clear();
}

// Hands over ownership of a tree that is being read, found by address. Null means the tree is not
// pending.
std::unique_ptr<qvFrameTree> DravFrameManager::TakePending(qvFrameTree& tree) {
    for (auto it = pendingTrees.begin(); it != pendingTrees.end(); ++it) {
        if (it->get() != &tree) continue;
        // The owner is moved out before the erase, which would otherwise delete the tree.
        std::unique_ptr<qvFrameTree> taken = std::move(*it);
        pendingTrees.erase(it);
        return taken;
    }
    return nullptr;
}

void DravFrameManager::WorkspaceRead(qvFrameTree& tree) {
    std::unique_ptr<qvFrameTree> taken = TakePending(tree);
    // A tree that did not come through the begin command belongs to someone else and is left
    // alone.
    if (taken == nullptr) return;
    switch (taken->treeType) {
        case qvFrameTree::kSystem: AddSystemWorkspace(std::move(taken)); break;
        case qvFrameTree::kUser: AddUserWorkspace(std::move(taken)); break;
        case qvFrameTree::kButton: AddButtonWorkspace(std::move(taken)); break;
        // Other types, the saved current layout among them, replace currentLayout, so the last one
        // read wins.
        default: SetCurrentLayout(std::move(taken)); break;
    }
}

// ---- Workspace files ---------------------------------------------------------------

void DravFrameManager::WorkspaceFilePath(int32_t folder, std::string& outPath) {
    // An unknown folder number leaves the path empty, which SaveWorkspaceFolder treats as failure.
    outPath.clear();
    if (folder < 0 || folder > 2) return;
    ByteString name;
    MakeVersionedFolderName(name, kProductFolderName, kFolderSuffixes[folder]);
    std::string fileName(name.CStr());
    PathString path;
    GetAppDataFolder(path, fileName.c_str());
    outPath = path.CStr();
}

int DravFrameManager::SaveWorkspaceFolder(int32_t folder) {
    std::string path;
    WorkspaceFilePath(folder, path);
    if (path.empty()) return -1;
    AFileIO writer(nullptr, 0);
    // Nothing has been written at this point, which the false passed to the message tells apart
    // from the true used after a failed write.
    if (writer.OpenOutput(path.c_str()) != 0) {
        ShowAttentionMessage(SettingsNotSavedMessage(path.c_str(), false).c_str());
        return -1;
    }
    int result = 0;
    if (folder == 2) {
        for (const auto& slot : buttonWorkspaces) {
            if (slot != nullptr) {
                result |= slot->WriteBlock(writer);
                continue;
            }
            // An empty slot is written as a nameless tree to hold its position. With slots 0 and 2
            // assigned, leaving out slot 1 would bring the third workspace back in slot 1.
            qvFrameTree unassigned;
            unassigned.treeType = qvFrameTree::kButton;
            result |= unassigned.WriteBlock(writer);
        }
    } else {
        for (const auto& tree : folder == 0 ? systemWorkspaces : userWorkspaces) result |= tree->WriteBlock(writer);
    }
    // Has to come before CloseOutput, so that the writer knows the output is incomplete when it
    // closes.
    if (result != 0) writer.AbandonOutput();
    if (writer.CloseOutput() != 0) result = -1;
    if (result != 0) ShowAttentionMessage(SettingsNotSavedMessage(path.c_str(), true).c_str());
    return result == 0 ? 0 : -1;
}

int DravFrameManager::LoadWorkspaceFolder(int32_t folder) {
    if (folder < 0 || folder > 2) return -1;
    // The list is emptied before the file is opened, so a missing file leaves no workspaces of
    // that kind.
    if (folder == 0) systemWorkspaces.clear();
    if (folder == 1) userWorkspaces.clear();
    if (folder == 2) buttonWorkspaces.clear();
    std::string path;
    WorkspaceFilePath(folder, path);
    int result = -1;
    {
        // The inner scope ends the reader before pendingTrees is cleared, because the reader was
        // handed plain pointers to those trees.
        AFileIO reader(this, 0);
        result = reader.OpenInput(path.c_str());
        if (result == 0) {
            CommandEnabler::ClearReadingMessage();
            while (reader.StackDepth() >= 1 && reader.HasInput()) {
                int command = reader.ProcessNextCommand();
                const char* warning = CommandEnabler::ReadingMessage();
                if (warning != nullptr && warning[0] != '\0') ShowAttentionMessage(warning);
                // Cleared after each command so that one warning is not shown again for the next.
                CommandEnabler::ClearReadingMessage();
                // Running out of input is the normal end and keeps the result 0, while other codes
                // become the result. Trees read before an error stay in their list.
                if (command == kCommandEndOfInput) break;
                if (command != kCommandOk) {
                    result = command;
                    break;
                }
            }
        }
    }
    // Drops trees whose block was not completed and so were not claimed by WorkspaceRead.
    pendingTrees.clear();
    if (folder == 2) {
        // A short or missing file still gives every button a slot.
        if (buttonWorkspaces.size() < static_cast<size_t>(kButtonSlots)) buttonWorkspaces.resize(kButtonSlots);
        for (int32_t slot = 0; slot < kButtonSlots; ++slot) {
            auto& tree = buttonWorkspaces[static_cast<size_t>(slot)];
            // Turns the nameless placeholders from SaveWorkspaceFolder back into empty slots.
            if (tree != nullptr && (tree->name.empty() || tree->root == nullptr)) tree.reset();
        }
    }
    return result;
}

// ---- Scene backup ------------------------------------------------------------------

void DravFrameManager::SaveSceneBackup() {
    // The old backup goes first, so after a failure below there is none rather than an outdated
    // one.
    DiscardSceneBackup();
    TolbraneApp* app = GetApp();
    DravSceneManager* manager = app != nullptr ? app->GetSceneManager() : nullptr;
    if (manager == nullptr || manager->GetScene() == nullptr) return;
    const HostInData* inData = CurrentHostInData();
    const HostUtilityCallbacks* utils = inData != nullptr ? inData->utils : nullptr;
    HostHandle handle = utils != nullptr ? utils->newHandle(kBackupHandleSize) : nullptr;
    int64_t size = 0;
    // Reached with a null handle when there are no host callbacks or the allocation failed, and
    // the write is then not tried. A handle whose write failed is freed before the message.
    if (handle == nullptr || manager->WriteToMemory(handle, 0, &size, false, true, false) != 0) {
        if (handle != nullptr) utils->disposeHandle(handle);
        ShowAttentionMessage("\rFailure saving current scene. We may have run out of memory.");
        return;
    }
    sceneBackup = handle;
    // Kept with the handle so that it is freed through the same callbacks that made it, whatever
    // host data is current by then.
    backupUtils = utils;
}

void DravFrameManager::RestoreSceneFromBackup() {
    if (sceneBackup == nullptr) return;
    TolbraneApp* app = GetApp();
    DravSceneManager* manager = app != nullptr ? app->GetSceneManager() : nullptr;
    int result = 0;
    // Opening the project is the second choice, tried when the scene cannot be read back from
    // memory. The restore counts as failed if that fails too.
    if (manager != nullptr && manager->ReadProjectFromMemory(sceneBackup, true, 0, true, nullptr, true) != 0)
        result = manager->OpenProject(nullptr, true, true, false, true, true, false);
    // The backup serves one restore. It is released before RaiseFailure, so the handle is freed
    // even if that call does not return.
    DiscardSceneBackup();
    if (result != 0) RaiseFailure();
}

void DravFrameManager::DiscardSceneBackup() {
    // Makes repeated calls harmless. Both members are set and cleared together, so backupUtils can
    // be used whenever sceneBackup is not null.
    if (sceneBackup == nullptr) return;
    backupUtils->disposeHandle(sceneBackup);
    sceneBackup = nullptr;
    backupUtils = nullptr;
}
