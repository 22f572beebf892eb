#pragma once

#include "support/TestSupport.h"

#include "platform/StandInHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

/// A stand-in host with the built effect module loaded. The user folders the effect
/// creates at global set-up go into one temporary folder per test program.
inline const tolbtest::TempDir& EffectUserFolder() {
    static const tolbtest::TempDir folder;
    return folder;
}

inline std::unique_ptr<StandInHost> LoadEffectHost() {
    const std::string home = EffectUserFolder().Path().string();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    auto host = std::make_unique<StandInHost>();
    std::string error;
    EXPECT_TRUE(host->LoadModule(TOLB_EFFECT_MODULE, error)) << error;
    return host;
}
