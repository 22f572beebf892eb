// The stand-in host's answers to the effect's platform questions.
#include "EffectModuleFixture.h"

#include "platform/HostInData.h"

#include <filesystem>
#include <string>

namespace {

// A module path in UTF-8 reaches the effect as the same characters in UTF-16, and back
// through the effect's own path query.
TEST(StandInHostPaths, ModulePathIsDecodedFromUtf8) {
    const std::filesystem::path folder = EffectUserFolder().Path() / "Effekte Grö\xc3\x9f" "e \xe2\x82\xac";
    std::filesystem::create_directories(folder);
    const std::filesystem::path link = folder / "Tolbrane3D.so";
    std::error_code ignored;
    std::filesystem::remove(link, ignored);
    std::filesystem::create_symlink(TOLB_EFFECT_MODULE, link);

    StandInHost host;
    std::string error;
    ASSERT_TRUE(host.LoadModule(link.string(), error)) << error;
    HostInData& in = host.InData();
    ASSERT_NE(in.utils, nullptr);
    char16_t wide[260] = {};
    ASSERT_EQ(in.utils->getPlatformData(in.effectRef, HostPlatformData::PluginFilePathWide, wide), kHostErrNone);
    const std::u16string got(wide);
    EXPECT_NE(got.find(u"Effekte Gr\u00f6\u00dfe \u20ac/Tolbrane3D.so"), std::u16string::npos);

    in.versionMajor = 13;
    in.versionMinor = 2;
    HostInData* previous = SetCurrentHostInData(&in);
    char path[260] = {};
    GetPluginFilePath(&in, path, true);
    SetCurrentHostInData(previous);
    EXPECT_EQ(std::string(path), link.string());
}

}  // namespace
