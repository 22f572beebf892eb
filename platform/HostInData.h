#pragma once

#include <cstdint>

/// Stand-in for the compositing host's effect API records that the system reads: the
/// in-data record of the command being served, with the host's memory-handle and
/// platform-data callbacks. The host owns the memory behind its handles; the system
/// only asks for handles, locks them for an address, and gives them back.

struct HostHandleRecord;
/// The host's opaque memory handle; null when none.
using HostHandle = HostHandleRecord*;

/// Error code of the host callbacks: 0 for success.
using HostError = int32_t;
inline constexpr HostError kHostErrNone = 0;
inline constexpr HostError kHostErrOutOfMemory = 4;
inline constexpr HostError kHostErrBadCallbackParam = 5;

/// What `getPlatformData` is asked for.
enum class HostPlatformData : int32_t {
    /// The plug-in module's file path as 8-bit text, into 260 bytes.
    PluginFilePath = 1,
    /// The plug-in module's file path as UTF-16 text, into 260 zeroed 16-bit units.
    PluginFilePathWide = 2,
};

/// The host's utility callbacks.
struct HostUtilityCallbacks {
    /// A new handle of the given size in bytes (contents undefined), or null.
    HostHandle (*newHandle)(uint64_t size);
    /// Locks the handle and gives the address of its bytes (stable until unlocked), or
    /// null. Locks nest.
    void* (*lockHandle)(HostHandle handle);
    /// Undoes one lock.
    void (*unlockHandle)(HostHandle handle);
    /// Gives the handle back to the host.
    void (*disposeHandle)(HostHandle handle);
    /// The handle's size in bytes (0 for null).
    uint64_t (*getHandleSize)(HostHandle handle);
    /// Changes the handle's size, keeping its bytes (the handle may move; it must not be
    /// locked).
    HostError (*resizeHandle)(uint64_t newSize, HostHandle* handle);
    /// Writes platform data of the given kind for the effect into the buffer.
    HostError (*getPlatformData)(void* effectRef, HostPlatformData kind, void* buffer);
};

struct HostBasicSuite;
struct HostInteractCallbacks;

/// A rational number as the host gives scale factors.
struct HostRational {
    int32_t num = 1;
    uint32_t den = 1;
};

/// The host's in-data record of one effect command.
struct HostInData {
    /// Interaction callbacks of long operations: progress (done of total) and abort;
    /// a non-zero result asks the effect to stop.
    HostError (*progress)(void* effectRef, int32_t done, int32_t total) = nullptr;
    HostError (*abort)(void* effectRef) = nullptr;
    const HostUtilityCallbacks* utils = nullptr;
    /// The host's reference to this effect instance, handed back in callbacks.
    void* effectRef = nullptr;
    /// The host's effect-API version.
    uint16_t versionMajor = 0;
    uint16_t versionMinor = 0;
    HostRational downsampleX;
    HostRational downsampleY;
    HostRational pixelAspectRatio;
    HostHandle globalData = nullptr;
    HostHandle sequenceData = nullptr;
    /// The host's suite directory: suites are acquired from it by name and version.
    const HostBasicSuite* basicSuite = nullptr;
    /// Parameter check-out and check-in, parameter definition and custom-UI registration
    /// (`platform/HostEffectAPI.h`).
    const HostInteractCallbacks* interact = nullptr;
    /// Times in units of timeScale per second: the frame asked for, the composition's
    /// frame duration, the layer's whole duration and the layer's own frame duration.
    int32_t currentTime = 0;
    int32_t timeStep = 0;
    int32_t totalTime = 0;
    int32_t localTimeStep = 0;
    uint32_t timeScale = 1;
    /// The effect layer's size in pixels.
    int32_t width = 0;
    int32_t height = 0;
    /// Render quality: 0 low (draft), 1 high.
    int32_t quality = 1;
    /// Motion-blur shutter in degrees × 65536.
    int32_t shutterAngle = 0;
    int32_t shutterPhase = 0;
    /// The host application's four-character identifier.
    uint32_t applId = 0;
};

/// The in-data record of the host command under way, or null between commands. The
/// effect entry sets it for each command and restores the previous value afterwards.
HostInData* CurrentHostInData();
/// Replaces the current in-data record and returns the previous one.
HostInData* SetCurrentHostInData(HostInData* inData);

/// Makes an in-data record current for its own lifetime, restoring the previous one.
class ScopedHostInData {
public:
    explicit ScopedHostInData(HostInData* inData) : saved(SetCurrentHostInData(inData)) {}
    ~ScopedHostInData() { SetCurrentHostInData(saved); }
    ScopedHostInData(const ScopedHostInData&) = delete;
    ScopedHostInData& operator=(const ScopedHostInData&) = delete;

private:
    HostInData* saved;
};

/// The plug-in module's file path, asked of the host through the current in-data
/// record: UTF-16 (converted to UTF-8) from hosts of effect-API version 13.2 or later,
/// 8-bit text from older ones. At most 259 characters and a zero go into the output
/// (260 bytes); with fullPath clear only the part after the path's last "\". The output
/// is empty when there is no host or the host gives nothing.
void GetPluginFilePath(char* output, bool fullPath);
/// The same, with the version test made on the given record.
void GetPluginFilePath(const HostInData* inData, char* output, bool fullPath);

/// Memory handles of the C heap behind the host's handle callbacks: what the stand-in
/// host gives its effects and what tests run on. Each handle records its size and its
/// lock count; resizing a locked handle fails, and a resize always moves the bytes, so
/// an address kept across a resize is caught by the sanitizers.
namespace HeapHostMemory {
/// Callbacks over the C heap (platform data: none, error 5).
const HostUtilityCallbacks* Callbacks();
/// Handles made and not yet disposed.
int LiveHandleCount();
/// The handle's lock count (0 for null).
int LockCount(HostHandle handle);
}  // namespace HeapHostMemory
