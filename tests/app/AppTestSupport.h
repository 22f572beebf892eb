#pragma once

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"

#include "platform/HostInData.h"
#include "platform/UIServices.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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

/// An application over a new default scene, as an instance starts.
class NewSceneFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        OpenNewScene();
    }
};

}  // namespace apptest

namespace apptest {

/// A host handle holding the text (and a zero), from the C heap.
inline HostHandle HandleWithText(const std::string& text) {
    const HostUtilityCallbacks* utils = HeapHostMemory::Callbacks();
    HostHandle handle = utils->newHandle(text.size() + 1);
    auto* bytes = static_cast<char*>(utils->lockHandle(handle));
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    utils->unlockHandle(handle);
    return handle;
}

inline std::string TextOfHandle(HostHandle handle) {
    const HostUtilityCallbacks* utils = HeapHostMemory::Callbacks();
    auto* bytes = static_cast<const char*>(utils->lockHandle(handle));
    std::string text(bytes, strnlen(bytes, utils->getHandleSize(handle)));
    utils->unlockHandle(handle);
    return text;
}

inline void DisposeHandle(HostHandle handle) { HeapHostMemory::Callbacks()->disposeHandle(handle); }

/// The manager written as a project into host memory.
inline std::string WriteManagerToMemory(DravSceneManager& manager) {
    HostHandle handle = HeapHostMemory::Callbacks()->newHandle(1024);
    int64_t size = 0;
    EXPECT_EQ(manager.WriteToMemory(handle, 0, &size, false, true, false), 0);
    std::string text = TextOfHandle(handle);
    DisposeHandle(handle);
    return text;
}

/// Reads project text (settings keys and blocks) from memory into the manager.
inline int ReadManagerFromMemory(DravSceneManager& manager, const std::string& text) {
    HostHandle handle = HandleWithText(text);
    int result = manager.ReadProjectFromMemory(handle, false, 0, false, nullptr, true);
    DisposeHandle(handle);
    return result;
}

}  // namespace apptest
