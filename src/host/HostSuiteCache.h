#pragma once

#include "platform/HostEffectAPI.h"

#include <cstdint>

/// A host error raised as an exception: a suite the host cannot supply (516) inside an
/// operation that cannot go on without it. The effect entry turns it into its failure
/// message and an error return.
struct HostErrorException {
    HostError code;
};

/// The host suites of one operation: each is acquired from the host on first use and
/// kept; the destructor releases every suite acquired, also while an exception passes.
/// Lives on the stack of one call inside one host command.
class HostSuiteCache {
public:
    explicit HostSuiteCache(const HostBasicSuite* basicSuite) : basic(basicSuite) {}
    ~HostSuiteCache();
    HostSuiteCache(const HostSuiteCache&) = delete;
    HostSuiteCache& operator=(const HostSuiteCache&) = delete;

    /// Each accessor throws `HostErrorException{516}` when the host cannot supply the suite.
    const HostUtilitySuite3& Utility3();
    const HostUtilitySuite10& Utility10();
    const HostAppSuite6& App6();
    const HostInterfaceSuite1& Interface1();
    const HostLayerSuite11& Layer11();
    const HostStreamSuite7& Stream7();
    const HostLightSuite1& Light1();
    const HostWorldSuite2& World2();
    const HostParamUtilsSuite2& ParamUtils2();
    const HostCustomUISuite1& CustomUI1();

    /// The suite of that name and version, acquired on first use; null when the host
    /// cannot supply it (no exception).
    const void* TryAcquire(const char* name, int32_t version);
    /// Releases the named suite now when it was acquired here; the host's answer.
    HostError Release(const char* name, int32_t version);

private:
    struct Entry {
        const char* name;
        int32_t version;
        const void* suite;
    };
    static constexpr int kMaxSuites = 16;

    const void* Acquire(const char* name, int32_t version);

    const HostBasicSuite* basic;
    Entry entries[kMaxSuites] = {};
    int count = 0;
};

/// Registered suite names.
inline constexpr const char* kUtilitySuiteName = "AEGP Utility Suite";
inline constexpr const char* kAppSuiteName = "PF AE App Suite";
inline constexpr const char* kInterfaceSuiteName = "AEGP PF Interface Suite";
inline constexpr const char* kLayerSuiteName = "AEGP Layer Suite";
inline constexpr const char* kStreamSuiteName = "AEGP Stream Suite";
inline constexpr const char* kLightSuiteName = "AEGP Light Suite";
inline constexpr const char* kWorldSuiteName = "PF World Suite";
inline constexpr const char* kParamUtilsSuiteName = "PF Param Utils Suite";
inline constexpr const char* kCustomUISuiteName = "PF Effect Custom UI Suite";
inline constexpr const char* kDrawSuiteName = "DRAWBOT Draw Suite";
inline constexpr const char* kSupplierSuiteName = "DRAWBOT Supplier Suite";
inline constexpr const char* kSurfaceSuiteName = "DRAWBOT Surface Suite";
inline constexpr const char* kPathSuiteName = "DRAWBOT Path Suite";

/// The pixel format of a host world through "PF World Suite" version 2 (8-bit ARGB when
/// the suite does not answer). A suite the host lacks gives the missing-suite error and
/// "Couldn't load suite." in the return message; a failed release gives its error and
/// "Couldn't release suite.". 0 normally.
HostError AskWorldPixelFormat(const HostInData& inData, HostOutData* outData, const HostWorld* world,
                              uint32_t& outFormat);
