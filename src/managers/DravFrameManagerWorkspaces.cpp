/*
 * Connects one frame window to the manager that owns the system, user and button workspaces. The
 * window pulls names and picks through two source callbacks and sends edits through a bundle of
 * commands, and each callback works on the manager's own lists. Picking or assigning a workspace
 * applies its tree to the window, while changes to the button or user lists are followed by a save
 * of folder 2 or 1. The callbacks hold the manager and the window by pointer and reference, so
 * both must outlive them.
 */
#include "managers/DravFrameManager.h"

#include "toolkit/qvFrameTree.h"
#include "toolkit/qvFrameWindow.h"

#include <memory>
#include <string>
#include <utility>

// The live frame takes the workspace with its 3D views; it becomes the current layout.
static void ApplyToWindow(DravFrameManager& manager, qvFrameWindow& window, const qvFrameTree* tree) {
    // A null tree, such as an empty slot or an index without a workspace, leaves the window's
    // layout as it is.
    if (tree != nullptr) manager.ApplyLayout(*tree, &window);
}

void DravFrameManager::ConnectWorkspaces(qvFrameWindow& window) {
    window.SetWorkspaceNamesSource([this] {
        qvFrameWindow::WorkspaceNames names;
        for (const auto& tree : systemWorkspaces) names.system.push_back(tree != nullptr ? tree->name : "");
        for (const auto& tree : userWorkspaces) names.user.push_back(tree != nullptr ? tree->name : "");
        // A slot without a tree or a root gets an empty name instead of being skipped, so position
        // n in the list stays slot n.
        for (const auto& tree : buttonWorkspaces)
            names.buttons.push_back(tree != nullptr && tree->root != nullptr ? tree->name : std::string());
        return names;
    });
    // The menu's workspaces: 300 + index System, 400 + index User.
    window.SetWorkspaceSource([this, &window](int32_t value) -> const qvFrameTree* {
        // With the bases at 300 and 400, value 402 picks user workspace 2 and value 301 picks
        // system workspace 1.
        const qvFrameTree* tree = value >= qvFrameWindow::kUserWorkspaceBase
                                      ? UserWorkspace(value - qvFrameWindow::kUserWorkspaceBase)
                                      : SystemWorkspace(value - qvFrameWindow::kSystemWorkspaceBase);
        ApplyToWindow(*this, window, tree);
        // The layout has already been applied through the manager, so no tree is handed back.
        return nullptr;
    });
    qvFrameWindow::WorkspaceCommands commands;
    commands.clearButton = [this](int32_t slot) {
        if (slot < 0 || slot >= ButtonSlotCount()) return;
        // The slot is emptied, not erased, so the later buttons keep their numbers.
        buttonWorkspaces[static_cast<size_t>(slot)].reset();
        SaveWorkspaceFolder(2);
    };
    commands.assignButton = [this, &window](int32_t slot, std::unique_ptr<qvFrameTree> tree) {
        if (slot < 0 || slot >= ButtonSlotCount() || tree == nullptr) return;
        auto& held = buttonWorkspaces[static_cast<size_t>(slot)];
        // The manager takes ownership first; the apply below must read the tree through held,
        // because the parameter is null after the move.
        held = std::move(tree);
        ApplyToWindow(*this, window, held.get());
        SaveWorkspaceFolder(2);
    };
    commands.applyButton = [this, &window](int32_t slot) { ApplyToWindow(*this, window, ButtonWorkspace(slot)); };
    commands.buttonWorkspace = [this](int32_t slot) -> const qvFrameTree* { return ButtonWorkspace(slot); };
    commands.deleteUserWorkspace = [this](int32_t index) {
        // The count shows whether the delete took effect, so an index that removed nothing causes
        // no write.
        const int32_t before = UserWorkspaceCount();
        DeleteUserWorkspace(index);
        if (UserWorkspaceCount() != before) SaveWorkspaceFolder(1);
    };
    // What is saved is the layout the user is looking at.
    commands.saveWorkspace = [this, &window](const std::string& name, bool toSystem) {
        // The capture must come before the save, or the saved workspace would miss what changed in
        // the window since the layout was last captured.
        if (window.Layout() != nullptr && window.Layout()->root != nullptr) CaptureLayout(*window.Layout());
        SaveWorkspace(name.c_str(), toSystem);
    };
    window.SetWorkspaceCommands(std::move(commands));
    window.BuildWorkspaceMenu();
}
