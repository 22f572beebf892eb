#pragma once

#include <cstdint>

/// The effect module's resources, compiled into the library: its version, the property
/// list that describes the effect to the host, and its pictures.

/// The product's name as the host shows it.
inline constexpr const char* kEffectProductName = "3D Dravonel Zoruzod";
/// The maker's word in names the host keeps.
inline constexpr const char* kMakerName = "Tolbrane";

/// The module's file version.
struct ModuleVersion {
    int32_t major;
    int32_t minor;
    int32_t build;
};
inline constexpr ModuleVersion kModuleVersion = {2, 0, 0};

/// The plug-in property list: what the host reads before it loads the module.
struct EffectPropertyList {
    const char* kind;
    const char* name;
    const char* category;
    const char* entryPoint;
    int32_t apiVersion;
    int32_t apiSubversion;
    uint32_t effectVersion;
    uint32_t outFlags;
    uint32_t outFlags2;
    const char* matchName;
};
inline constexpr EffectPropertyList kEffectPropertyList = {
    "effect", kEffectProductName, "Tolbrane", "main", 2, 13, 0x100000, 0x4008437, 0x148E, "Tolbrane 3D Dravonel Zoruzod"};

/// A picture: rows from the top, three bytes per pixel (blue, green, red).
struct ResourcePicture {
    int32_t number;
    int32_t width;
    int32_t height;
    const uint8_t* bgr;
};

/// The picture of that resource number, or null.
const ResourcePicture* FindResourcePicture(int32_t number);
