/*
 * Carries out the host commands that concern one effect instance, from its creation to its
 * removal. Between commands the instance is reached through the host's sequence data, which holds
 * either a live record with the instance's address or a flat record with the saved scene.
 * RunInstanceCommand picks the handler. SequenceSetdown does its own lookup; the other handlers go
 * through GetLivePlug, whose push, current app and handle lock have to be undone before the
 * command returns. Set-up and resetup create instances, flatten and setdown destroy them.
 */
#include "host/internal/InstanceCommands.h"

#include "host/DravonelPlug.h"
#include "host/CustomEffectUI.h"
#include "host/EffectMain.h"
#include "host/HostLayerSpace.h"
#include "host/HostSuiteCache.h"

#include "app/TolbraneApp.h"
#include "foundation/AttentionMessage.h"
#include "foundation/CommandEnabler.h"
#include "scene/Progress.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Four bytes with no terminating zero, so the tags are compared and copied with an explicit length
// of 4, not as strings.
constexpr const char kLiveTag[4] = {'L', 'I', 'V', 'E'};
constexpr const char kFlatTag[4] = {'F', 'L', 'A', 'T'};

// Null when the command carries no in-data or no callback table, so the result has to be tested
// unless an earlier step has already proved it.
const HostUtilityCallbacks* Utils(const HostCallFrame& call) {
    return call.inData != nullptr ? call.inData->utils : nullptr;
}

// The text goes through "%s", so a percent sign in a scene reader's message is printed as it
// stands, and snprintf cuts what does not fit returnMsg.
void SetMessage(const HostCallFrame& call, const char* text) {
    if (call.outData != nullptr) std::snprintf(call.outData->returnMsg, sizeof call.outData->returnMsg, "%s", text);
}

// The instance of the sequence data when it is a live record naming a live instance;
// made current with the command's records pushed. The handle stays locked until the
// command's closing steps.
DravonelPlug* GetLivePlug(const HostCallFrame& call) {
    const HostUtilityCallbacks* utils = Utils(call);
    HostHandle handle = call.inData->sequenceData;
    DravonelPlug* plug = nullptr;
    // The size is checked before the lock, so that a record shorter than LiveSequenceData is not
    // read past its end.
    if (utils != nullptr && handle != nullptr && utils->getHandleSize(handle) >= sizeof(LiveSequenceData)) {
        const auto* record = static_cast<const LiveSequenceData*>(utils->lockHandle(handle));
        // A flat record holds scene text where a live one holds the address: the tag
        // decides, and the address must name an instance of this process.
        if (record != nullptr && std::memcmp(record->tag, kLiveTag, 4) == 0 && TolbranePlug::IsLivePlug(record->plug))
            plug = static_cast<DravonelPlug*>(record->plug);
    }
    // The user is told here, so a caller that gets null only has to unlock through
    // CloseWithoutPlug and choose its return code.
    if (plug == nullptr) {
        ShowAttentionMessage("Whoops! Missing Plug. Contact Tolbrane Support.\r\rEmail: support@tolbrane.com");
        return nullptr;
    }
    // Each successful lookup needs a matching close: CloseCommand pops this push, clears the
    // current app and unlocks the handle.
    plug->PushHostCall();
    SetCurrentApp(plug->GetApp());
    plug->StoreHostCall(call);
    return plug;
}

// The closing steps of a command that found its instance.
void CloseCommand(const HostCallFrame& call, TolbranePlug* plug) {
    // A null plug skips the pop, since a failed lookup pushed nothing. The current app becomes
    // null here, not the outer command's app; EffectMain puts that one back when the command
    // returns.
    if (plug != nullptr) plug->PopHostCall();
    SetCurrentApp(nullptr);
    const HostUtilityCallbacks* utils = Utils(call);
    if (call.inData->sequenceData != nullptr && utils != nullptr) utils->unlockHandle(call.inData->sequenceData);
}

// Unlocks the sequence data after a command that found no instance (the lookup locked it).
void CloseWithoutPlug(const HostCallFrame& call) { CloseCommand(call, nullptr); }

// Runs the closing steps however the command ends.
class CommandScope {
public:
    // Holds a reference to the call frame and a bare pointer to the instance, so both must outlive
    // the scope.
    CommandScope(const HostCallFrame& call, TolbranePlug* plug) : call(call), plug(plug) {}
    ~CommandScope() { CloseCommand(call, plug); }
    // A copy would pop the records and unlock the handle a second time.
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    const HostCallFrame& call;
    TolbranePlug* plug;
};

// Asks version 6 of the host's application suite. A missing suite, an error code and an exception
// all count as "no", so the question cannot make a set-up fail.
bool AskRenderEngine(const HostCallFrame& call) {
    try {
        HostSuiteCache suites(call.inData->basicSuite);
        const auto* app = static_cast<const HostAppSuite6*>(suites.TryAcquire(kAppSuiteName, 6));
        uint8_t answer = 0;
        if (app == nullptr || app->isRenderEngine(&answer) != kHostErrNone) return false;
        return answer != 0;
    } catch (...) {
        return false;
    }
}

// Reads back the identifier that GlobalSetupCommand stored in the global data. The answer stays -1
// when there are no callbacks, no handle, a handle under four bytes or a lock that gives null.
int32_t GlobalPluginId(const HostCallFrame& call) {
    const HostUtilityCallbacks* utils = Utils(call);
    HostHandle global = call.inData->globalData;
    int32_t id = -1;
    if (utils == nullptr || global == nullptr || utils->getHandleSize(global) < sizeof id) return id;
    if (const void* bytes = utils->lockHandle(global)) std::memcpy(&id, bytes, sizeof id);
    utils->unlockHandle(global);
    return id;
}

// A new 16-byte live record naming the instance, or null.
HostHandle NewLiveRecord(const HostCallFrame& call, TolbranePlug* plug) {
    const HostUtilityCallbacks* utils = Utils(call);
    if (utils == nullptr) return nullptr;
    HostHandle handle = utils->newHandle(sizeof(LiveSequenceData));
    if (handle == nullptr) return nullptr;
    if (auto* record = static_cast<LiveSequenceData*>(utils->lockHandle(handle))) {
        std::memcpy(record->tag, kLiveTag, 4);
        record->unused = 0;
        record->plug = plug;
    }
    // Handed over unlocked, because GetLivePlug takes its own lock. The record only names the
    // instance: the caller still owns it until it releases its unique_ptr.
    utils->unlockHandle(handle);
    return handle;
}

// Creates an instance with a newly started app. The unique_ptr owns it until the live record
// exists, so each early return destroys it; after the release it is reached through the address in
// the record.
HostError SequenceSetup(const HostCallFrame& call) {
    std::unique_ptr<DravonelPlug> plug(NewDravonelPlug(1));
    if (plug == nullptr || plug->StartApp(nullptr, true) != 0) return kHostErrNotCompleted;
    plug->SetPluginId(GlobalPluginId(call));
    const bool engine = AskRenderEngine(call);
    SetRenderEngineMode(engine);
    // A render engine has no user to answer an alert, so a message box there would hold up the
    // render.
    if (engine) SetAlertsSuppressed(true);
    HostHandle live = NewLiveRecord(call, plug.get());
    if (live == nullptr) return kHostErrNotCompleted;
    call.outData->sequenceData = live;
    // GetLivePlug reads the in-data, not the out-data. Without this line the lookup below would
    // miss the instance just made.
    call.inData->sequenceData = live;
    plug.release();  // the live record holds it now
    if (DravonelPlug* current = GetLivePlug(call)) {
        CommandScope scope(call, current);
        current->OnSequenceSetup();
    } else {
        CloseWithoutPlug(call);
    }
    call.outData->outFlags |= kOutFlagForceRerender;
    return kHostErrNone;
}

// Whether the flat record is whole: its size field leaves room for the text's end and
// lies inside the handle (hosts may hand the record back in a larger handle).
bool FlatRecordIsWhole(const uint8_t* data, uint64_t handleSize) {
    // The first test makes sure the header can be copied at all; the second compares the size the
    // header states. A stated size of 5000 is refused in a handle of 4096 bytes, while a handle of
    // 8192 bytes has room for it.
    if (handleSize < sizeof(FlatSequenceData) + 1) return false;
    FlatSequenceData head;
    std::memcpy(&head, data, sizeof head);
    return head.size >= sizeof(FlatSequenceData) + 1 && head.size <= handleSize;
}

// Turns the host's saved data back into a live instance. A record tagged live is left as it
// stands, a flat one is read into a new instance, and untagged or absent data leads to a newly
// started app. The old handle is disposed of only once the new live record exists, so a failure
// before that leaves the host its data.
HostError SequenceResetup(const HostCallFrame& call) {
    const HostUtilityCallbacks* utils = Utils(call);
    if (utils == nullptr) return kHostErrNotCompleted;
    HostHandle old = call.inData->sequenceData;
    const uint8_t* data = old != nullptr ? static_cast<const uint8_t*>(utils->lockHandle(old)) : nullptr;
    const uint64_t oldSize = old != nullptr ? utils->getHandleSize(old) : 0;
    // Both tag comparisons need four readable bytes; null data and shorter handles go to the
    // untagged branch instead.
    const bool hasTag = data != nullptr && oldSize >= 4;
    if (hasTag && std::memcmp(data, kLiveTag, 4) == 0) {
        utils->unlockHandle(old);
        return kHostErrNone;
    }
    // Drops any message left by an earlier read, so that the text added to a failure below belongs
    // to this one.
    CommandEnabler::ClearReadingMessage();
    std::unique_ptr<DravonelPlug> plug(NewDravonelPlug(1));
    if (plug == nullptr) {
        if (old != nullptr) utils->unlockHandle(old);
        return kHostErrNotCompleted;
    }
    plug->SetPluginId(GlobalPluginId(call));
    SetRenderEngineMode(AskRenderEngine(call));

    HostError error = kHostErrNone;
    if (hasTag && std::memcmp(data, kFlatTag, 4) == 0) {
        if (!FlatRecordIsWhole(data, oldSize)) {
            error = kHostErrNotCompleted;
        } else {
            FlatSequenceData head;
            std::memcpy(&head, data, sizeof head);
            // The record's own size is passed on, not the handle's, which may be larger.
            if (plug->CanReadFlatData(data, head.size, call.inData)) error = plug->ReadFlatData(old, data, head.size);
            // Whatever code the reader gave, the host gets this one; the detail travels in the
            // message text.
            if (error != kHostErrNone) error = kHostErrNotCompleted;
        }
    } else if (plug->CanReadFlatData(data, -1, call.inData)) {
        if (plug->StartApp(nullptr, false) != 0) error = kHostErrNotCompleted;
    }
    // Reading is over for success and failure alike, so data must not be used past this point.
    if (old != nullptr) utils->unlockHandle(old);
    if (error != kHostErrNone) {
        // The flat record stays the host's data: a failed read must not lose the only copy
        // of the saved scene.
        SetCurrentApp(nullptr);
        call.outData->sequenceData = old;
        // The reader's word on the command it could not take names where the scene is damaged.
        std::string message = "The saved 3D scene of this effect could not be read; it is kept unchanged.";
        if (const char* reading = CommandEnabler::ReadingMessage(); reading != nullptr && reading[0] != '\0')
            message += std::string(" ") + reading;
        SetMessage(call, message.c_str());
        return error;
    }
    HostHandle live = NewLiveRecord(call, plug.get());
    if (live == nullptr) {
        // Cleared before the return destroys the instance, so that its app cannot stay current.
        SetCurrentApp(nullptr);
        call.outData->sequenceData = old;
        return kHostErrNotCompleted;
    }
    plug.release();  // the live record holds it now
    call.outData->sequenceData = live;
    // The new live record replaces the old data, which is given back now.
    if (old != nullptr) utils->disposeHandle(old);
    // The lookup below reads the in-data, which would otherwise still name the handle just
    // disposed of.
    call.inData->sequenceData = live;
    if (DravonelPlug* current = GetLivePlug(call)) {
        CommandScope scope(call, current);
        current->OnSequenceResetup();
    } else {
        CloseWithoutPlug(call);
    }
    call.outData->outFlags |= kOutFlagForceRerender;
    return kHostErrNone;
}

// Writes the scene into a flat record, then closes and deletes the instance, so a later resetup
// has to build a new one. It closes by hand, without a CommandScope, because that destructor would
// pop the records of a deleted instance.
HostError SequenceFlatten(const HostCallFrame& call) {
    DravonelPlug* plug = GetLivePlug(call);
    if (plug == nullptr) {
        CloseWithoutPlug(call);
        SetMessage(call, "Failure during Sequence Flatten.");
        return kHostErrNotCompleted;
    }
    HostHandle flat = nullptr;
    // An exception is treated like a null result, so both take the path that keeps the instance.
    try {
        flat = plug->Flatten();
    } catch (...) {
        flat = nullptr;
    }
    if (flat == nullptr) {
        // The instance stays live with its scene: a flatten that wrote nothing must not
        // close it and report success.
        CloseCommand(call, plug);
        SetMessage(call, "Failure during Sequence Flatten.");
        return 4;
    }
    // The app is closed and the records are popped while the instance still exists; only then is
    // it deleted. The result of CloseApp becomes the command's result, and the flat record is
    // handed over even when that is not zero.
    const int closed = plug->CloseApp();
    plug->PopHostCall();
    delete plug;
    SetCurrentApp(nullptr);
    // The callbacks need no null test here: GetLivePlug finds an instance only when they are
    // present.
    if (call.inData->sequenceData != nullptr) Utils(call)->unlockHandle(call.inData->sequenceData);
    call.outData->sequenceData = flat;
    return closed;
}

// Does not call GetLivePlug, which would show the missing-instance message for a flat record, a
// normal case here. The lock lasts only while the address is read, since the handle itself is
// disposed of below.
HostError SequenceSetdown(const HostCallFrame& call) {
    const HostUtilityCallbacks* utils = Utils(call);
    HostHandle handle = call.inData->sequenceData;
    if (handle == nullptr) return kHostErrNone;
    // A flat record (an instance never set up again) has no instance: only its data goes.
    DravonelPlug* plug = nullptr;
    if (utils != nullptr && utils->getHandleSize(handle) >= sizeof(LiveSequenceData)) {
        const auto* record = static_cast<const LiveSequenceData*>(utils->lockHandle(handle));
        if (record != nullptr && std::memcmp(record->tag, kLiveTag, 4) == 0 && TolbranePlug::IsLivePlug(record->plug))
            plug = static_cast<DravonelPlug*>(record->plug);
        utils->unlockHandle(handle);
    }
    int result = 0;
    if (plug != nullptr) {
        plug->PushHostCall();
        SetCurrentApp(plug->GetApp());
        plug->StoreHostCall(call);
        result = plug->CloseApp();
        delete plug;
        SetCurrentApp(nullptr);
    }
    // Done whether or not an instance was found. Both records are cleared afterwards so that
    // neither keeps a disposed handle.
    if (utils != nullptr) utils->disposeHandle(handle);
    call.inData->sequenceData = nullptr;
    if (call.outData != nullptr) call.outData->sequenceData = nullptr;
    return result;
}

// The render's progress hook: the host's progress and abort callbacks.
struct ProgressContext {
    HostInData* inData = nullptr;
};

// The abort callback is asked only when the progress callback gave no error, so the first code
// that is not zero wins; it is stored as the progress status and returned. A missing callback
// counts as no error.
int HostProgressCallback(void* context, int32_t done, int32_t total) {
    auto* progress = static_cast<ProgressContext*>(context);
    if (progress == nullptr || progress->inData == nullptr) return 0;
    HostInData& in = *progress->inData;
    HostError error = in.progress != nullptr ? in.progress(in.effectRef, done, total) : kHostErrNone;
    if (error == kHostErrNone && in.abort != nullptr) error = in.abort(in.effectRef);
    if (error != kHostErrNone) SetProgressStatus(1, error);
    return error;
}

// Removes the progress hook however the render ends.
class ProgressHookScope {
public:
    explicit ProgressHookScope(HostInData* inData) {
        // The hook is given the address of this member, so the context lives as long as the hook
        // does. A copy's destructor would remove the hook while the render still runs.
        context.inData = inData;
        SetProgressCallback(HostProgressCallback, &context);
        SetProgressStatus(0, 0);
    }
    ~ProgressHookScope() { SetProgressCallback(nullptr, nullptr); }
    ProgressHookScope(const ProgressHookScope&) = delete;
    ProgressHookScope& operator=(const ProgressHookScope&) = delete;

private:
    ProgressContext context;
};

HostError RenderCommand(const HostCallFrame& call) {
    DravonelPlug* plug = GetLivePlug(call);
    if (plug == nullptr) {
        CloseWithoutPlug(call);
        SetMessage(call, "Failure during Render.");
        return kHostErrNotCompleted;
    }
    // The two scopes end in reverse order: the hook is removed first and the instance closed after
    // it, also when the render throws.
    CommandScope scope(call, plug);
    ProgressHookScope progress(call.inData);
    const HostError error = RenderPlugFrame(*plug);
    // Set even when the render gave an error; the OR keeps flags set during the render.
    call.outData->outFlags |= kOutFlagRefreshUI;
    return error;
}

// Runs the work on the command's instance and closes it afterwards, also after an exception.
// Without an instance the work is not called and the command fails, whereas EventCommand reports
// no error in that case.
template <class Work>
HostError WithPlug(const HostCallFrame& call, Work work) {
    DravonelPlug* plug = GetLivePlug(call);
    if (plug == nullptr) {
        CloseWithoutPlug(call);
        return kHostErrNotCompleted;
    }
    CommandScope scope(call, plug);
    return work(*plug);
}

}  // namespace

// Draws the custom interface and handles its mouse events. Events that arrive during an alert or
// while the set-up window is active, and events of other types, are dropped without an error
// before any lookup.
HostError EventCommand(const HostCallFrame& call) {
    SetProgressCallback(nullptr, nullptr);
    SetProgressStatus(0, 0);
    auto* event = static_cast<HostEventExtra*>(call.extra);
    if (event == nullptr || IsAlertBusy() || SetupWindowActive()) return kHostErrNone;
    if (event->eType != kEventClick && event->eType != kEventDrag && event->eType != kEventDraw) return kHostErrNone;
    DravonelPlug* plug = GetLivePlug(call);
    if (plug == nullptr) {
        CloseWithoutPlug(call);
        return kHostErrNone;
    }
    CommandScope scope(call, plug);
    const int32_t index = event->effectWin.index;
    if (event->eType == kEventDraw) {
        HostColor16 background;
        const bool hasColor = GetHostBackgroundColor(*call.inData, background) == kHostErrNone;
        plug->DrawCustomUI(index, hasColor ? &background : nullptr);
        // The error is held back so that EndDrawCustomUI runs for the same index before it is
        // returned.
        const HostError error = DrawCustomUIParam(*call.inData, *call.outData, *event);
        plug->EndDrawCustomUI(index);
        event->evtOutFlags = kEventOutHandled;
        return error;
    }
    // Clicks and drags share this path. The action starts as Down, HandleCustomUIMouse may change
    // it by reference, and EndCustomUIClick gets the final value.
    plug->BeginCustomUIClick(index);
    CustomUIAction action = CustomUIAction::Down;
    call.outData->outFlags |= HandleCustomUIMouse(*call.inData, *call.outData, *event, *plug, action);
    plug->EndCustomUIClick(index, int32_t(action));
    // Asks the host to keep sending drag events, which come back through this same path.
    event->doClick.sendDrag = 1;
    event->evtOutFlags = kEventOutHandled;
    // Tells the host that the parameter has a new value. A negative index or an absent entry is
    // skipped.
    if (call.params != nullptr && index >= 0 && call.params[index] != nullptr)
        call.params[index]->changeFlags = kParamChangedValue;
    return kHostErrNone;
}

// Commands without a case of their own return no error, so the host may send ones that the effect
// does not handle.
HostError RunInstanceCommand(const HostCallFrame& call, bool& outErrorSet) {
    outErrorSet = false;
    switch (call.command) {
    case kCmdSequenceSetup: return SequenceSetup(call);
    case kCmdSequenceResetup: return SequenceResetup(call);
    case kCmdSequenceFlatten: return SequenceFlatten(call);
    case kCmdSequenceSetdown: return SequenceSetdown(call);
    case kCmdDoDialog:
        SetProgressCallback(nullptr, nullptr);
        return WithPlug(call, [](DravonelPlug& plug) {
            plug.DoDialog();
            return kHostErrNone;
        });
    case kCmdRender:
    case kCmdSmartRender: return RenderCommand(call);
    case kCmdUserChangedParam: {
        const auto* extra = static_cast<const HostUserChangedParamExtra*>(call.extra);
        // The index is -1 when the host sent no extra record, so UserChangedParam has to accept a
        // value that names no parameter.
        return WithPlug(call, [extra](DravonelPlug& plug) {
            plug.UserChangedParam(extra != nullptr ? extra->paramIndex : -1);
            return kHostErrNone;
        });
    }
    case kCmdUpdateParamsUI:
        return WithPlug(call, [](DravonelPlug& plug) {
            plug.UpdateParamsUI();
            return kHostErrNone;
        });
    case kCmdEvent: return EventCommand(call);
    case kCmdSmartPreRender:
        return WithPlug(call, [](DravonelPlug& plug) { return plug.SmartPreRender(); });
    default: return kHostErrNone;
    }
}
