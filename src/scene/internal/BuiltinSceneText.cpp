#include "scene/internal/BuiltinSceneText.h"

namespace scene::detail {

const char* const* BuiltinSceneTable(int32_t index) {
    // Profiles come first: the library index of a profile is its position in the scene's
    // profile list, which table 5's own profiles must not precede.
    static const char* const* const kTables[kBuiltinSceneTableCount] = {
        kBuiltinProfilesText,      kBuiltinSphereText,   kBuiltinLightIconText,
        kBuiltinDirectionIconText, kBuiltinDefaultsText,
    };
    if (index < 0 || index >= kBuiltinSceneTableCount) return nullptr;
    return kTables[index];
}

}  // namespace scene::detail
