/*
 * Borrows function tables from the host by name and version and gives them back. A lookup first
 * searches the entries already held and asks the host only on a miss; the typed accessors add an
 * exception for failure and a cast to the matching table. Early release and the destructor work on
 * the same entries, where a null suite marks one already returned. The pixel-format query uses a
 * short-lived cache of its own.
 */
#include "host/HostSuiteCache.h"

#include <cstdio>
#include <cstring>

HostSuiteCache::~HostSuiteCache() {
    // Without a basic suite nothing can have been acquired, so there is nothing to give back.
    if (basic == nullptr) return;
    for (int i = 0; i < count; ++i)
        if (entries[i].suite != nullptr) basic->releaseSuite(entries[i].name, entries[i].version);
}

const void* HostSuiteCache::TryAcquire(const char* name, int32_t version) {
    // Names are compared by content, since equal strings may have different addresses. A released
    // entry is passed over, so asking for that suite again acquires it anew.
    for (int i = 0; i < count; ++i)
        if (entries[i].version == version && std::strcmp(entries[i].name, name) == 0 && entries[i].suite != nullptr)
            return entries[i].suite;
    // Slots are not reused after a release, so count only grows; a full table gives null just as a
    // missing suite does.
    if (basic == nullptr || basic->acquireSuite == nullptr || count == kMaxSuites) return nullptr;
    const void* suite = nullptr;
    if (basic->acquireSuite(name, version, &suite) != kHostErrNone || suite == nullptr) return nullptr;
    // The name is kept as a pointer and read again on release, so it must outlive the cache, as
    // the suite name constants do.
    entries[count++] = {name, version, suite};
    return suite;
}

HostError HostSuiteCache::Release(const char* name, int32_t version) {
    for (int i = 0; i < count; ++i) {
        if (entries[i].suite == nullptr || entries[i].version != version || std::strcmp(entries[i].name, name) != 0)
            continue;
        // Cleared before the host is called, so the destructor does not release the suite a second
        // time, even if this release reports an error.
        entries[i].suite = nullptr;
        return basic->releaseSuite(name, version);
    }
    // A suite not held here counts as success, and the host is not called.
    return kHostErrNone;
}

const void* HostSuiteCache::Acquire(const char* name, int32_t version) {
    const void* suite = TryAcquire(name, version);
    // Throwing here means the accessors below never dereference null.
    if (suite == nullptr) throw HostErrorException{kHostErrMissingSuite};
    return suite;
}

// In each accessor the version number and the table type belong together and must be changed
// together, because the cast is unchecked.
const HostUtilitySuite3& HostSuiteCache::Utility3() {
    return *static_cast<const HostUtilitySuite3*>(Acquire(kUtilitySuiteName, 3));
}
const HostUtilitySuite10& HostSuiteCache::Utility10() {
    return *static_cast<const HostUtilitySuite10*>(Acquire(kUtilitySuiteName, 10));
}
const HostAppSuite6& HostSuiteCache::App6() { return *static_cast<const HostAppSuite6*>(Acquire(kAppSuiteName, 6)); }
const HostInterfaceSuite1& HostSuiteCache::Interface1() {
    return *static_cast<const HostInterfaceSuite1*>(Acquire(kInterfaceSuiteName, 1));
}
const HostLayerSuite11& HostSuiteCache::Layer11() {
    return *static_cast<const HostLayerSuite11*>(Acquire(kLayerSuiteName, 11));
}
const HostStreamSuite7& HostSuiteCache::Stream7() {
    return *static_cast<const HostStreamSuite7*>(Acquire(kStreamSuiteName, 7));
}
const HostLightSuite1& HostSuiteCache::Light1() {
    return *static_cast<const HostLightSuite1*>(Acquire(kLightSuiteName, 1));
}
const HostWorldSuite2& HostSuiteCache::World2() {
    return *static_cast<const HostWorldSuite2*>(Acquire(kWorldSuiteName, 2));
}
const HostParamUtilsSuite2& HostSuiteCache::ParamUtils2() {
    return *static_cast<const HostParamUtilsSuite2*>(Acquire(kParamUtilsSuiteName, 2));
}
const HostCustomUISuite1& HostSuiteCache::CustomUI1() {
    return *static_cast<const HostCustomUISuite1*>(Acquire(kCustomUISuiteName, 1));
}

HostError AskWorldPixelFormat(const HostInData& inData, HostOutData* outData, const HostWorld* world,
                              uint32_t& outFormat) {
    auto report = [outData](const char* text) {
        if (outData != nullptr) std::snprintf(outData->returnMsg, sizeof outData->returnMsg, "%s", text);
    };
    // Set before anything can fail, so the caller has a usable format on the error paths too.
    outFormat = kHostPixelFormatArgb32;
    HostSuiteCache suites(inData.basicSuite);
    // TryAcquire is used in place of World2() because a missing suite must come back as an error
    // code with a message, not as an exception.
    const auto* worlds = static_cast<const HostWorldSuite2*>(suites.TryAcquire(kWorldSuiteName, 2));
    if (worlds == nullptr) {
        report("Couldn't load suite.");
        return kHostErrMissingSuite;
    }
    worlds->getPixelFormat(world, &outFormat);
    // Released by hand because the destructor discards the host's answer, which is reported here.
    // The format already obtained stays in outFormat even if the release fails.
    const HostError error = suites.Release(kWorldSuiteName, 2);
    if (error != kHostErrNone) report("Couldn't release suite.");
    return error;
}
