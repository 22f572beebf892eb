#pragma once

#include "app/DefaultScene.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravCameraManager.h"

#include "platform/UIServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

// Makes the scene in a current application of its own, as the Set-Up Window would, and
// saves it as a project; false when it could not be written. The scene starts as a first
// run's: the settings file that earlier applications of the process left in the shared
// user folder (their frame range among them) is removed first.
inline bool MakeProject(const std::string& path, const std::function<void(TolbraneApp&)>& edit) {
    TolbraneApp* saved = GetApp();
    bool ok = false;
    std::string settingsPath, settingsName;
    DravSceneManager::SettingsFilePath(settingsPath, settingsName);
    std::error_code ignored;
    std::filesystem::remove(settingsPath, ignored);
    {
        TolbraneApp app;
        SetCurrentApp(&app);
        app.Initialise(false);
        DravSceneManager& manager = *app.GetSceneManager();
        manager.EnsureSceneBasics();
        EXPECT_EQ(manager.OpenProject(nullptr, false, true, false, false, false, false), 0);
        DefaultHeadlessUIServices().Reset();
        edit(app);
        SetCameraPreset(DravCameraManager::GetSceneCamera(), 0, true, true, false, true);
        ok = manager.SaveProject(path.c_str(), false) == 0;
    }
    SetCurrentApp(saved);
    return ok;
}
