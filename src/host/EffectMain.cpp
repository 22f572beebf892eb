/*
 * Receives the host's commands and routes them: the about text, global set-up, global setdown and
 * parameter set-up are started here, the rest go to RunInstanceCommand. Global set-up fills the
 * process-wide values below and starts FreeImage, which global setdown shuts down again. The
 * plug-in identifier is kept both in a static and in the host's global data, where the instance
 * commands read it. An exception thrown by a command stops in EffectMain, which turns it into an
 * error code and a message.
 */
#include "host/EffectMain.h"

#include "host/DravonelPlug.h"
#include "host/EffectParamSet.h"
#include "host/internal/InstanceCommands.h"
#include "host/EffectResources.h"
#include "host/HostCallFrame.h"
#include "host/HostSuiteCache.h"
#include "host/qvParam.h"

#include "app/TolbraneApp.h"
#include "foundation/AttentionMessage.h"
#include "foundation/Failure.h"
#include "foundation/Folders.h"
#include "scene/Progress.h"

#include "platform/HostInData.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// The values behind EffectGlobals. Global set-up writes them, except renderEngineMode, which the
// instance set-up commands refresh through SetRenderEngineMode.
static int32_t pluginId = -1;
static bool renderEngineMode = false;
static char pluginPath[260] = {};
static void* hostMainWindow = nullptr;

int32_t EffectGlobals::PluginId() { return pluginId; }
bool EffectGlobals::RenderEngineMode() { return renderEngineMode; }
void SetRenderEngineMode(bool on) { renderEngineMode = on; }
const char* EffectGlobals::PluginPath() { return pluginPath; }
void* EffectGlobals::HostMainWindow() { return hostMainWindow; }

// The host shows at most 255 characters; longer texts are cut.
static void SetReturnMessage(HostOutData* outData, const char* text) {
    if (outData == nullptr) return;
    // One byte is kept for the terminating zero: with a buffer of 256, a text of 300 characters
    // keeps its first 255.
    const size_t n = std::min(std::strlen(text), sizeof outData->returnMsg - 1);
    std::memcpy(outData->returnMsg, text, n);
    outData->returnMsg[n] = '\0';
}

// The failure message of each command that has its own handler.
static const char* FailureMessage(int32_t command) {
    switch (command) {
    case kCmdAbout: return "Failure during About Dialog.";
    case kCmdGlobalSetup: return "Failure during Global Setup.";
    case kCmdGlobalSetdown: return "Failure during Global Setdown.";
    case kCmdParamsSetup: return "Failure during Params Setup.";
    case kCmdSequenceSetup: return "Failure during Sequence Setup.";
    case kCmdSequenceResetup: return "Failure during Sequence Resetup.";
    case kCmdSequenceSetdown: return "Failure during Sequence Setdown.";
    case kCmdSequenceFlatten: return "Failure during Sequence Flatten.";
    case kCmdSmartPreRender: return "Failure during Smart Pre-Render.";
    case kCmdRender:
    case kCmdSmartRender: return "Failure during Render.";
    case kCmdEvent: return "Failure during Event Handling.";
    case kCmdUserChangedParam: return "Failure during Param Changed.";
    // Null makes EffectMain rethrow to its outer handler, which uses the general message.
    // kCmdDoDialog and kCmdUpdateParamsUI take this way.
    default: return nullptr;
    }
}

// The host's handle callbacks of the command under way.
static const HostUtilityCallbacks* Utils(const HostInData* inData) {
    return inData != nullptr ? inData->utils : nullptr;
}

static void AboutCommand(const HostCallFrame& call) {
    char fileName[260];
    GetPluginFilePath(call.inData, fileName, false);
    // The host shows at most 255 characters; a long module name is cut.
    char text[600];
    std::snprintf(text, sizeof text, "%s, v%d.%d.%d\r%s 3D effects for text and outlines.\r\rPlug-in Name: %s",
                  kEffectProductName, kModuleVersion.major, kModuleVersion.minor, kModuleVersion.build, kMakerName,
                  fileName);
    SetReturnMessage(call.outData, text);
}

static HostError GlobalSetupCommand(const HostCallFrame& call) {
    HostInData& in = *call.inData;
    HostSuiteCache suites(in.basicSuite);
    // Starts as null, so that a call that writes nothing leaves no stray window pointer.
    void* window = nullptr;
    suites.Utility3().getMainWindow(&window);
    hostMainWindow = window;

    // Reset first, so that a repeated set-up whose registration fails does not keep the earlier
    // identifier.
    pluginId = -1;
    // A failed registration is silent: the effect works without an identifier.
    if (const auto* utility10 = static_cast<const HostUtilitySuite10*>(suites.TryAcquire(kUtilitySuiteName, 10))) {
        const std::string name = std::string(kMakerName) + "_" + kEffectProductName;
        int32_t id = -1;
        if (utility10->registerWithHost(nullptr, name.c_str(), &id) == kHostErrNone) pluginId = id;
    }

    const HostUtilityCallbacks* utils = Utils(&in);
    if (utils != nullptr && call.outData != nullptr) {
        HostHandle global = utils->newHandle(sizeof(int32_t));
        if (global != nullptr) {
            // Copies the identifier even when it is -1. If the handle could not be made,
            // globalData becomes null and GlobalPluginId answers -1 as well.
            if (void* bytes = utils->lockHandle(global)) std::memcpy(bytes, &pluginId, sizeof pluginId);
            utils->unlockHandle(global);
        }
        call.outData->globalData = global;
    }

    // FALSE lets FreeImage load external format plug-ins too. The matching call is in
    // GlobalSetdownCommand.
    FreeImage_Initialise(FALSE);
    // Fills the static path, which the next line reads to find the install folder; the two cannot
    // change places.
    GetPluginFilePath(&in, pluginPath, true);
    RememberInstallFolder(pluginPath);
    CreateLibraryFolders(kEffectProductName, LibraryReinstall{});
    return DravonelPlug::SetupParams(call);
}

static HostError GlobalSetdownCommand(const HostCallFrame& call) {
    const HostUtilityCallbacks* utils = Utils(call.inData);
    if (call.inData->globalData != nullptr && utils != nullptr) utils->disposeHandle(call.inData->globalData);
    // Cleared in both records, so that neither keeps the handle just disposed of.
    call.inData->globalData = nullptr;
    if (call.outData != nullptr) call.outData->globalData = nullptr;
    FreeImage_DeInitialise();
    return kHostErrNone;
}

HostError EffectMain(int32_t command, HostInData* inData, HostOutData* outData, HostParamDef** params,
                     HostWorld* output, void* extra) {
    // Checked before anything else because the handlers read the in-data without testing it.
    if (inData == nullptr) return kHostErrBadCallbackParam;
    // Commands can nest. If an event arrives while a render has its app current, the event's
    // closing steps set the current app to null, and the restore at the end makes the render's app
    // current again.
    TolbraneApp* savedApp = GetApp();
    ScopedHostInData scopedInData(inData);
    // Lives until the command is over, which CommandScope depends on, since it keeps a reference
    // to it.
    const HostCallFrame call{command, inData, outData, params, output, extra};
    HostError error = kHostErrNone;
    bool errorSet = false;
    try {
        try {
            switch (command) {
            case kCmdAbout: AboutCommand(call); break;
            case kCmdGlobalSetup: error = GlobalSetupCommand(call); break;
            case kCmdGlobalSetdown: error = GlobalSetdownCommand(call); break;
            case kCmdParamsSetup: error = AddParamsToHost(call); break;
            default: error = RunInstanceCommand(call, errorSet); break;
            }
        } catch (...) {
            // Covers exceptions only: an error code that a command returns normally passes through
            // without a message from here.
            const char* message = FailureMessage(command);
            if (message == nullptr) throw;
            SetReturnMessage(outData, message);
            error = 4;
        }
    } catch (...) {
        // A failure outside the commands' own handlers.
        if (!errorSet) {
            SetReturnMessage(outData, "Unable to complete the operation. (*4)");
            error = 4;
        } else {
            SetReturnMessage(outData, "After Effects Plugin error occurred during operation.");
        }
        // Reached only when the inner handler rethrew; failures with a message of their own do not
        // set this flag here.
        if (outData != nullptr) outData->outFlags |= kOutFlagDisplayErrorMessage;
    }
    // Outside both handlers, so it runs after a failed command as well as after a successful one.
    SetCurrentApp(savedApp);
    return error;
}
