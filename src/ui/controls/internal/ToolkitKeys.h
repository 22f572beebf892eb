#pragma once

#include <cstdint>

namespace controls::detail {

// The key codes the toolkit's window procedures hand to `OnKeyDown` for the keys they remap:
// the virtual-key code plus 1000. Characters arrive as their code.
constexpr int32_t kKeyTab = 1009;
constexpr int32_t kKeyPageUp = 1033;
constexpr int32_t kKeyPageDown = 1034;
constexpr int32_t kKeyEnd = 1035;
constexpr int32_t kKeyHome = 1036;
constexpr int32_t kKeyLeft = 1037;
constexpr int32_t kKeyUp = 1038;
constexpr int32_t kKeyRight = 1039;
constexpr int32_t kKeyDown = 1040;
constexpr int32_t kKeyDelete = 1046;

}  // namespace controls::detail
