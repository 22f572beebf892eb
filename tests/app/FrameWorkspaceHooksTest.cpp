#include "managers/DravFrameManager.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFrameTree.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvPanel.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvMenu.h"

#include "AppTestSupport.h"

#include "platform/win/WindowInput.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using apptest::AppFixture;

namespace {

// The frame manager's workspaces behind a live frame window: what the workspace menu and
// buttons do lands in the manager's lists and in the workspace files.
class FrameWorkspaces : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ResetWindowSystem();
        window = std::make_unique<qvFrameWindow>(qvRect(0, 0, 800, 600), nullptr, "Set-Up", false, nullptr);
        window->SetPanelSource([this](int32_t number) -> qvPanel* {
            auto& panel = panels[number];
            if (panel == nullptr)
                panel = std::make_unique<qvPanel>(qvRect(0, 0, 50, 50), window->LayoutArea(), "Panel", number);
            return panel.get();
        });
        Frame().ClearWorkspaces();
        Frame().AddSystemWorkspace(Layout("Modelling", qvFrameTree::kSystem, 2));
        Frame().AddUserWorkspace(Layout("Mine", qvFrameTree::kUser, 3));
        ASSERT_EQ(Frame().SaveWorkspaceFolder(2), 0);
        Frame().ConnectWorkspaces(*window);
    }
    void TearDown() override {
        window.reset();
        panels.clear();
        ResetWindowSystem();
        AppFixture::TearDown();
    }
    DravFrameManager& Frame() { return *app->GetFrameManager(); }
    // A one-frame layout holding one panel.
    static std::unique_ptr<qvFrameTree> Layout(const char* name, int32_t type, int32_t panel) {
        auto tree = std::make_unique<qvFrameTree>();
        tree->name = name;
        tree->treeType = type;
        tree->SetDefault(1, qvRect(0, 0, 600, 400));
        tree->root->panels = {panel};
        return tree;
    }
    bool Shows(int32_t panel) { return window->ContainsPanel(panels[panel].get(), nullptr); }
    bool Send(int32_t id, int32_t value, bool alt = false) {
        qvEvent e;
        e.id = id;
        e.value = value;
        e.alt = alt;
        return window->HandleEvent(e);
    }
    // The names of a workspace file's trees, as read back.
    std::vector<std::string> NamesInFile(int32_t folder) {
        DravFrameManager reader;
        reader.LoadWorkspaceFolder(folder);
        std::vector<std::string> names;
        if (folder == 2) {
            for (int32_t slot = 0; slot < reader.ButtonSlotCount(); ++slot)
                names.push_back(reader.ButtonWorkspace(slot) != nullptr ? reader.ButtonWorkspace(slot)->name : "-");
        } else {
            for (int32_t i = 0; i < reader.UserWorkspaceCount(); ++i) names.push_back(reader.UserWorkspace(i)->name);
        }
        return names;
    }

    std::unique_ptr<qvFrameWindow> window;
    std::map<int32_t, std::unique_ptr<qvPanel>> panels;
};

TEST_F(FrameWorkspaces, MenuAndButtonsWorkOnTheManagersWorkspaces) {
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    qvMenu* menu = window->WorkspaceMenu();
    EXPECT_GE(menu->IndexOfValue(300), 0);
    EXPECT_GE(menu->IndexOfValue(400), 0);
    EXPECT_STREQ(window->WorkspaceButton(0)->GetTitle(), "- unassigned -");

    // Choosing a workspace shows it and makes it the current layout.
    Send(qvFrameWindow::kWorkspaceMenuId, 300);
    EXPECT_TRUE(Shows(2));
    ASSERT_NE(Frame().CurrentLayout(), nullptr);
    EXPECT_EQ(Frame().CurrentLayout()->name, "Modelling");
    Send(qvFrameWindow::kWorkspaceMenuId, 400);
    EXPECT_TRUE(Shows(3));

    // Saving the live layout as a new user workspace writes the user file.
    ui.QueueTextAnswer("Fresh");
    Send(qvFrameWindow::kWorkspaceMenuId, 3);
    ASSERT_EQ(Frame().UserWorkspaceCount(), 2);
    EXPECT_EQ(Frame().UserWorkspace(1)->treeType, int32_t(qvFrameTree::kUser));
    EXPECT_EQ(NamesInFile(1), (std::vector<std::string>{"Mine", "Fresh"}));
    EXPECT_GE(menu->IndexOfValue(401), 0);

    // An empty button takes the live layout under a name; the button file keeps the slot.
    ui.QueueTextAnswer("Wide");
    Send(501, 0);
    ASSERT_NE(Frame().ButtonWorkspace(1), nullptr);
    EXPECT_EQ(Frame().ButtonWorkspace(1)->name, "Wide");
    EXPECT_EQ(NamesInFile(2), (std::vector<std::string>{"-", "Wide", "-", "-", "-", "-", "-", "-"}));
    // Another layout, then a click on the button gives its layout back.
    Send(qvFrameWindow::kWorkspaceMenuId, 300);
    EXPECT_TRUE(Shows(2));
    Send(501, 0);
    EXPECT_TRUE(Shows(3));
    EXPECT_FALSE(Shows(2));
    // Alt-click clears it, in memory and in the file.
    ui.QueueAlertAnswer(1);
    Send(501, 0, true);
    EXPECT_EQ(Frame().ButtonWorkspace(1), nullptr);
    EXPECT_EQ(NamesInFile(2), std::vector<std::string>(8, "-"));

    // Deleting a user workspace asks; "No" keeps it, "Yes" removes it from the list and file.
    ui.QueueAlertAnswer(2);
    Send(qvFrameWindow::kWorkspaceMenuId, 100);
    EXPECT_EQ(Frame().UserWorkspaceCount(), 2);
    ui.QueueAlertAnswer(1);
    Send(qvFrameWindow::kWorkspaceMenuId, 100);
    EXPECT_EQ(NamesInFile(1), (std::vector<std::string>{"Fresh"}));
    EXPECT_LT(menu->IndexOfValue(401), 0);
}

}  // namespace
