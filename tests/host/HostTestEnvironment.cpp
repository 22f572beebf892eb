// Every test of this program runs with its user folders (settings, libraries) in one
// temporary folder, so that effect set-ups never touch the user's real folders nor those
// that other test programs read at the same time.
#include "EffectModuleFixture.h"

#include <cstdlib>

namespace {

const bool kUserFoldersRedirected = [] {
    const std::string home = EffectUserFolder().Path().string();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    return true;
}();

}  // namespace
