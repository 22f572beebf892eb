#pragma once

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"

#include "platform/HostInData.h"
#include "platform/UIServices.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace apptest {

/// An application made and initialised over a private settings folder, with host memory
/// from the C heap and the headless desktop reset.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        DefaultHeadlessUIServices().Reset();
        inData.utils = HeapHostMemory::Callbacks();
        setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", dir.File("Documents").c_str(), 1);
        app = std::make_unique<TolbraneApp>();
        app->Initialise(true);
    }
    void TearDown() override {
        app.reset();
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DOCUMENTS_DIR");
    }

    DravSceneManager& Manager() { return *app->GetSceneManager(); }
    /// A new default scene, as the start of every instance.
    void OpenNewScene() { ASSERT_EQ(Manager().OpenProject(nullptr, false, true, false, true, true, false), 0); }
    /// The settings file's path.
    std::string SettingsPath() {
        std::string path, name;
        DravSceneManager::SettingsFilePath(path, name);
        return path;
    }
    std::string ReadFile(const std::string& path) { return tolbtest::ReadWholeFile(path); }

    tolbtest::TempDir dir;
    HostInData inData;
    ScopedHostInData scopedInData{&inData};
    std::unique_ptr<TolbraneApp> app;
};

}  // namespace apptest
