#pragma once

// A session test run on the two screens people use most, a full-HD one and a 1366 x 768
// laptop's: the Set-Up Window sizes its frames and panels from the screen, so a control's
// place, and what a click there reaches, can differ between them.

#include "platform/Win32Screen.h"

#include <gtest/gtest.h>

#include <string>

namespace screens {

struct ScreenSize {
    int width, height;
};

inline constexpr ScreenSize kFullHd{1920, 1080};
inline constexpr ScreenSize kLaptop{1366, 768};

/// `Session` on the screen of the test's parameter; the default screen comes back after it.
template <typename Session>
class OnScreen : public Session, public ::testing::WithParamInterface<ScreenSize> {
protected:
    void SetUp() override {
        SetHeadlessScreenSize(this->GetParam().width, this->GetParam().height);
        Session::SetUp();
    }
    void TearDown() override {
        Session::TearDown();
        SetHeadlessScreenSize(kFullHd.width, kFullHd.height);
    }
};

/// "1920x1080": the test's name after the suite's.
inline std::string ScreenName(const ::testing::TestParamInfo<ScreenSize>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

}  // namespace screens

/// Runs every TEST_P of the suite on both screens.
#define RUN_ON_BOTH_SCREENS(Suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Screens, Suite, ::testing::Values(screens::kFullHd, screens::kLaptop), \
                             screens::ScreenName)
