#pragma once

#include <cstdint>
#include <span>

namespace panels::detail {

/// One group of the bevel menus: a sub-menu title and its entries in menu order.
struct BevelMenuGroup {
    const char* title;
    std::span<const char* const> entries;
};

/// The groups of the bevel menus in order; the entries take the values 1000, 1001, ...
/// across all groups.
std::span<const BevelMenuGroup> BevelMenuGroups();
/// The menu name of a bevel library name (a name not renamed stays as it is).
const char* MenuNameOfBevel(const char* libraryName);
/// The bevel library's index of a menu name, or -1.
int32_t LibraryIndexOfMenuName(const char* menuName);

}  // namespace panels::detail
