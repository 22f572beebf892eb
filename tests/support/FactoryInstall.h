#pragma once

// An install of the effect as a new user meets it: a folder holding the built module (a
// link), a copy of the factory content the build made beside it and of the start-up scene,
// and a fresh home. While it lives the process takes that folder as its install folder and
// that home as the user's. A test program that uses it defines TOLB_INSTALL_FOLDER (the
// build's folder of the module) and TOLB_FACTORY_STARTUP (the build's untouched copy of the
// start-up scene, which the system deletes from an install once it has read it).

#include "foundation/Folders.h"
#include "foundation/PathString.h"

#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolbtest {

class FactoryInstall {
public:
    FactoryInstall() {
        namespace fs = std::filesystem;
        const fs::path built = TOLB_INSTALL_FOLDER;
        fs::create_directories(Folder());
        fs::create_symlink(built / "Tolbrane3D.so", Module());
        fs::copy(built / kSupportFolderName, Support(), fs::copy_options::recursive);
        fs::copy_file(TOLB_FACTORY_STARTUP, Folder() / kStartupSceneName);
        fs::create_directories(Home());
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("HOME", Home().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Home() / ".local/share").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (Home() / ".config").c_str(), 1);
        ::unsetenv("XDG_DOCUMENTS_DIR");
        PathString before;
        GetInstallFolderPath(before, "module", nullptr);
        savedModule = before.CStr();
        RememberInstallFolder(Module().c_str());
    }
    ~FactoryInstall() {
        if (!savedModule.empty()) RememberInstallFolder(savedModule.c_str());
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    FactoryInstall(const FactoryInstall&) = delete;
    FactoryInstall& operator=(const FactoryInstall&) = delete;

    std::filesystem::path Folder() const { return std::filesystem::path(dir.Path()) / "install"; }
    std::filesystem::path Module() const { return Folder() / "Tolbrane3D.so"; }
    std::filesystem::path Support() const { return Folder() / kSupportFolderName; }
    std::filesystem::path Home() const { return std::filesystem::path(dir.Path()) / "home"; }
    /// The user's library folder of the product.
    std::filesystem::path Library() const { return Home() / "Documents/Tolbrane/3D Dravonel Zoruzod AE 6"; }
    std::filesystem::path AnimatorPresets() const { return Home() / "Documents/Tolbrane/Libraries/Animator Presets"; }
    std::filesystem::path AppData() const { return Home() / ".local/share/Tolbrane"; }

private:
    TempDir dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    std::string savedModule;
};

}  // namespace tolbtest
