#include "foundation/HostMemoryBlock.h"

#include "platform/HostInData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Records the handle calls on top of the heap-backed callbacks, and can refuse new
// handles.
struct CallLog {
    // Static because the callbacks below are lambdas without captures, as a plain function pointer
    // needs. The state therefore outlasts a test and has to be reset before use.
    static std::vector<std::string> calls;
    static bool refuseNew;
    static HostUtilityCallbacks Make() {
        HostUtilityCallbacks utils = *HeapHostMemory::Callbacks();
        utils.newHandle = [](uint64_t size) -> HostHandle {
            // Logged before the refusal is decided, so a refused request still appears in the
            // calls.
            calls.push_back("new " + std::to_string(size));
            return refuseNew ? nullptr : HeapHostMemory::Callbacks()->newHandle(size);
        };
        utils.lockHandle = [](HostHandle h) {
            calls.push_back("lock");
            return HeapHostMemory::Callbacks()->lockHandle(h);
        };
        utils.unlockHandle = [](HostHandle h) {
            calls.push_back("unlock");
            HeapHostMemory::Callbacks()->unlockHandle(h);
        };
        utils.disposeHandle = [](HostHandle h) {
            calls.push_back("dispose");
            HeapHostMemory::Callbacks()->disposeHandle(h);
        };
        return utils;
    }
};
std::vector<std::string> CallLog::calls;
bool CallLog::refuseNew = false;

}  // namespace

TEST(HostMemoryBlock, AllocateReplacesReleaseGivesBack) {
    HostUtilityCallbacks utils = CallLog::Make();
    HostInData inData;
    inData.utils = &utils;
    ScopedHostInData scope(&inData);
    CallLog::calls.clear();
    CallLog::refuseNew = false;
    int liveBefore = HeapHostMemory::LiveHandleCount();
    {
        HostMemoryBlock block;
        block.Release();
        EXPECT_TRUE(CallLog::calls.empty()) << "Release on a new block does nothing";

        ASSERT_NE(block.Allocate(100), nullptr);
        auto* zeroed = static_cast<unsigned char*>(block.AllocateZeroed(10, 7));
        ASSERT_NE(zeroed, nullptr);
        EXPECT_EQ(std::vector<unsigned char>(zeroed, zeroed + 70), std::vector<unsigned char>(70, 0));
        const std::vector<std::string> expected = {"new 100", "lock", "unlock", "dispose", "new 70", "lock"};
        EXPECT_EQ(CallLog::calls, expected) << "the first handle is given back before the second is taken";
        EXPECT_EQ(HeapHostMemory::LiveHandleCount(), liveBefore + 1);

        CallLog::calls.clear();
        block.Release();
        // Releasing a locked block logs a dispose alone, whereas replacing one above logs an
        // unlock first.
        EXPECT_EQ(CallLog::calls, std::vector<std::string>{"dispose"});
        EXPECT_EQ(block.Handle(), nullptr);
        // The product is 2^65 - 4, which does not fit in 64 bits.
        EXPECT_EQ(block.AllocateZeroed(UINT64_MAX / 2, 4), nullptr) << "overflowing size";
        CallLog::refuseNew = true;
        EXPECT_EQ(block.Allocate(5), nullptr);
        CallLog::refuseNew = false;
        // Left allocated on purpose, so that the destructor has a handle to give back.
        ASSERT_NE(block.Allocate(8), nullptr);
    }
    EXPECT_EQ(HeapHostMemory::LiveHandleCount(), liveBefore) << "the destructor gives the handle back";
}

TEST(HostMemoryBlock, NoHostGivesNull) {
    ScopedHostInData scope(nullptr);
    HostMemoryBlock block;
    EXPECT_EQ(block.Allocate(16), nullptr);
}

namespace {

const char16_t kWidePath[] = u"C:\\Program Files\\Host\\Plug-ins\\Caf\u00e9 3D.aex";

// Folder and file name differ between the two answers, so the result shows which kind was
// requested.
HostError FakePlatformData(void*, HostPlatformData kind, void* buffer) {
    if (kind == HostPlatformData::PluginFilePathWide) {
        // The size is in bytes and includes the two-byte terminator.
        std::memcpy(buffer, kWidePath, sizeof kWidePath);
        return kHostErrNone;
    }
    std::strcpy(static_cast<char*>(buffer), "C:\\Old\\Plug.aex");
    return kHostErrNone;
}

}  // namespace

TEST(HostInData, PluginFilePathByHostVersion) {
    HostUtilityCallbacks utils = *HeapHostMemory::Callbacks();
    utils.getPlatformData = FakePlatformData;
    struct Case {
        const char* name;
        uint16_t major;
        uint16_t minor;
        bool fullPath;
        std::string expected;
    };
    // The wide path starts at 13.2, with the major number compared first: 14.0 gets it despite
    // minor 0, and 12.12 does not despite minor 12.
    const Case cases[] = {
        {"wide path as UTF-8", 13, 2, true, "C:\\Program Files\\Host\\Plug-ins\\Caf\xc3\xa9 3D.aex"},
        {"wide file name only", 14, 0, false, "Caf\xc3\xa9 3D.aex"},
        {"older host, 8-bit path", 13, 1, true, "C:\\Old\\Plug.aex"},
        {"older host, file name", 12, 12, false, "Plug.aex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostInData inData;
        inData.utils = &utils;
        inData.versionMajor = c.major;
        inData.versionMinor = c.minor;
        ScopedHostInData scope(&inData);
        char output[260];
        // With no zero byte beforehand, the terminator must come from the call itself.
        std::memset(output, 'x', sizeof output);
        GetPluginFilePath(output, c.fullPath);
        EXPECT_EQ(std::string(output), c.expected);
    }
    ScopedHostInData none(nullptr);
    // Old text shows that the buffer is emptied, not left alone, when there is no host.
    char output[260] = "stale";
    GetPluginFilePath(output, true);
    EXPECT_STREQ(output, "");
}

TEST(HostInData, CurrentRecordIsRestored) {
    HostInData outer;
    HostInData inner;
    ScopedHostInData first(&outer);
    {
        ScopedHostInData second(&inner);
        EXPECT_EQ(CurrentHostInData(), &inner);
    }
    EXPECT_EQ(CurrentHostInData(), &outer);
}
