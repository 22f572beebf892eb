/*
 * Carries one effect instance through its host calls: it owns the application that holds the
 * scene, flattens that scene into a host memory handle, rebuilds it from one, and reads and writes
 * parameters. The methods work on the frame in `current`, so the host call must be stored before
 * they are used. For saving, Flatten has WriteSceneToMemory put the text after an 8-byte gap and
 * then fills that gap with the record's head. For loading, ReadFlatData starts a new application
 * and reads the text into its scene.
 */
#include "host/TolbranePlug.h"

#include "host/EffectMain.h"
#include "host/HostParamValues.h"
#include "host/HostSuiteCache.h"
#include "host/qvParam.h"

#include "ui/SetupWindowHooksImpl.h"

#include "app/DravSceneManager.h"
#include "app/ProgramSettings.h"
#include "app/TolbraneApp.h"
#include "managers/DravPrefs.h"
#include "objects/Object.h"
#include "scene/SceneX.h"
#include "foundation/MemCmdIO.h"

#include <cmath>
#include <cstring>
#include <set>

// Every instance alive in the process, so that an address read from the host's sequence
// data is used only when it names one of them.
static std::set<const TolbranePlug*>& LivePlugs() {
    // Built on first use, so the set exists before the first instance registers itself, whatever
    // the order of static initialisation.
    static std::set<const TolbranePlug*> plugs;
    return plugs;
}

TolbranePlug::TolbranePlug(int32_t kind) : kind(kind) { LivePlugs().insert(this); }

// The application is made the current one while it is destroyed, so code that asks for the current
// application during the teardown gets this one. Afterwards no application is current.
TolbranePlug::~TolbranePlug() {
    LivePlugs().erase(this);
    if (app != nullptr) {
        SetCurrentApp(app.get());
        app.reset();
        SetCurrentApp(nullptr);
    }
}

// The address is only compared with the registered ones and not followed, so a stale or arbitrary
// value may be passed.
bool TolbranePlug::IsLivePlug(const TolbranePlug* plug) {
    return plug != nullptr && LivePlugs().count(plug) != 0;
}

// Brings back the frame saved by the matching PushHostCall. Pushing copies `current` without
// changing it, so a nested call pushes, stores its own frame, and pops at the end. With nothing
// pushed, `current` stays as it is.
void TolbranePlug::PopHostCall() {
    if (frames.IsEmpty()) return;
    current = frames.Last();
    frames.RemoveLast();
}

HostParamDef* TolbranePlug::ParamAt(int32_t index) const {
    // The upper bound includes Count() because the host's array has one parameter more than the
    // list: slot 0 comes before the listed ones, which start at 1. With 3 definitions, indices 0
    // to 3 are valid.
    if (current.params == nullptr || index < 0 || index > GetParamList().Count()) return nullptr;
    return current.params[index];
}

// The sizes are written only when the answer is true; otherwise the caller's variables keep their
// values. A checked-out parameter is checked in on both outcomes.
bool TolbranePlug::GetLayerParamSize(int32_t index, int32_t& outWidth, int32_t& outHeight) const {
    const HostInData* in = current.inData;
    if (in == nullptr || in->interact == nullptr || in->interact->checkoutParam == nullptr) return false;
    HostParamDef param;
    if (in->interact->checkoutParam(in->effectRef, index, in->currentTime, in->timeStep, in->timeScale, &param) !=
        kHostErrNone)
        return false;
    const bool live = param.layer.data != nullptr && param.layer.width != 0 && param.layer.height != 0;
    if (live) {
        outWidth = param.layer.width;
        outHeight = param.layer.height;
    }
    if (in->interact->checkinParam != nullptr) in->interact->checkinParam(in->effectRef, &param);
    return live;
}

// With an existing application this just resets the running state; nothing is stored or
// initialised. Otherwise the new application replaces the one owned so far and becomes current
// before it is initialised. After a -1 it is still owned and current, until CloseApp or the
// destructor removes it.
int TolbranePlug::StartApp(TolbraneApp* existing, bool) {
    if (existing == nullptr) {
        app = std::make_unique<TolbraneApp>();
        app->SetSetupWindowHooks(std::make_unique<SetupWindowHooksImpl>());
        SetCurrentApp(app.get());
    }
    runningState = 0;
    if (existing != nullptr) return 0;
    if (!app->Initialise(!EffectGlobals::RenderEngineMode())) return -1;
    DravSceneManager* manager = app->GetSceneManager();
    if (manager == nullptr) return -1;
    manager->EnsureSceneBasics();
    // A new project always opens (the default scene when the settings cannot be read).
    (void)manager->OpenProject(nullptr, false, true, false, false, false, false);
    return 0;
}

int TolbranePlug::WriteExtraFlatData(MemCmdIO&) { return 0; }

// Writes with picture saving switched off, then checks the outcome and hands the handle to the
// caller. On failure the handle is disposed of here, so a null result leaves the caller nothing to
// free.
HostHandle TolbranePlug::WriteSceneToMemory() {
    const HostInData* in = CurrentHostInData();
    if (in == nullptr || in->utils == nullptr || app == nullptr || app->GetSceneManager() == nullptr) return nullptr;
    const HostUtilityCallbacks& utils = *in->utils;
    DravSceneManager& manager = *app->GetSceneManager();
    HostHandle handle = utils.newHandle(50000);
    if (handle == nullptr) return nullptr;

    // Pictures are not encoded into the instance's data while it is written.
    DravPrefs* prefs = app->GetPrefs();
    const bool savedMode = prefs != nullptr && prefs->SaveMode();
    const bool savedProgramMode = GetProgramSettings().saveMode;
    // Both switches are global to the writing that follows and are put back after it whether it
    // succeeded or not. A return added in between would leave them off.
    if (prefs != nullptr) prefs->SetSaveMode(false);
    GetProgramSettings().saveMode = false;
    int result = 0;
    {
        // The inner scope ends the writer's life before the handle is measured, disposed of or
        // returned.
        MemCmdIO writer(&manager);
        result = writer.AttachForWriting(handle, FlatSequenceData::kTextOffset);
        // The block is the text's outermost level: its begin line starts the text.
        writer.PopObject();
        if (result == 0 && sceneOption) {
            manager.EnsureSceneBasics();
            manager.MarkProjectMembers();
            result = manager.WriteBlock(writer);
        }
        // A non-zero answer means the stream has already been ended, so FinishWriting is skipped
        // and `result` stays 0, which counts as success.
        if (result == 0 && WriteExtraFlatData(writer) == 0) result = writer.FinishWriting();
    }
    if (prefs != nullptr) prefs->SetSaveMode(savedMode);
    GetProgramSettings().saveMode = savedProgramMode;
    // A handle of 8 bytes or fewer has room for the head but holds no text, so it is treated as a
    // failure.
    if (result != 0 || utils.getHandleSize(handle) <= FlatSequenceData::kTextOffset) {
        utils.disposeHandle(handle);
        return nullptr;
    }
    if (sceneOption) manager.SavePrefs();
    return handle;
}

int TolbranePlug::SaveToPushPopScenes(MemCmdIO*) { return 0; }

bool TolbranePlug::CanReadFlatData(const uint8_t*, int64_t, const HostInData*) { return true; }

// Starts a new application, then reads the text from byte 8 of the handle into its scene. Without
// the scene option the text is not read and the start-up project stays. An error after the start
// leaves the application open.
HostError TolbranePlug::ReadFlatData(HostHandle handle, const uint8_t*, uint32_t size) {
    if (StartApp(nullptr, false) != 0) return kHostErrInternalStructDamaged;
    DravSceneManager* manager = app->GetSceneManager();
    if (manager == nullptr) return kHostErrInternalStructDamaged;
    // The record's size field was checked against the handle by the caller; the text
    // ends there.
    (void)size;
    MemCmdIO reader(app.get());
    if (reader.AttachForReading(handle, FlatSequenceData::kTextOffset) != 0) return kHostErrNotCompleted;
    if (sceneOption) {
        const int result = manager->ReadProjectFromMemory(handle, false, FlatSequenceData::kTextOffset, true, &reader,
                                                          true);
        if (result != 0) return result;
    }
    SaveToPushPopScenes(&reader);
    return kHostErrNone;
}

// Same teardown as in the destructor. The pointer is null afterwards, so a second call, or the
// destructor, finds nothing left to delete.
int TolbranePlug::CloseApp() {
    if (app == nullptr) return 0;
    SetCurrentApp(app.get());
    app.reset();
    SetCurrentApp(nullptr);
    return 0;
}

// The push and pop of the scene enclose the writing on every path, so an early return must not be
// added between them.
HostHandle TolbranePlug::Flatten() {
    PushSceneToHost();
    ResetState();
    HostHandle handle = WriteSceneToMemory();
    if (handle != nullptr) {
        // A non-null handle proves that the host data and its utility callbacks were there, since
        // WriteSceneToMemory returns null without them.
        const HostUtilityCallbacks& utils = *CurrentHostInData()->utils;
        const uint64_t size = utils.getHandleSize(handle);
        // The head stores the size in 32 bits, so a larger record is dropped instead of having its
        // size cut short.
        if (size > UINT32_MAX) {
            utils.disposeHandle(handle);
            handle = nullptr;
        } else if (auto* bytes = static_cast<uint8_t*>(utils.lockHandle(handle))) {
            FlatSequenceData head;
            std::memcpy(head.tag, "FLAT", 4);
            // The size counts the head too: 1000 bytes of text give 1008.
            head.size = uint32_t(size);
            std::memcpy(bytes, &head, sizeof head);
            utils.unlockHandle(handle);
        } else {
            utils.disposeHandle(handle);
            handle = nullptr;
        }
    }
    PopSceneFromHost();
    return handle;
}

int TolbranePlug::UserChangedParam(int32_t) { return 0; }
int TolbranePlug::UpdateParamsUI() { return 0; }
int TolbranePlug::DoDialog() { return 0; }
int TolbranePlug::PushSceneToHost() { return 0; }
int TolbranePlug::PopSceneFromHost() { return 0; }
int TolbranePlug::OnSequenceSetup() { return 0; }
int TolbranePlug::OnSequenceResetup() { return 0; }

// There is one slot for the saved handle, so a second swap before RestoreSequenceData would lose
// the first. When flattening fails, the host's slot holds null until the restore.
int TolbranePlug::SwapInFlatData() {
    HostInData* in = current.inData;
    if (in == nullptr) return 0;
    savedSequenceData = in->sequenceData;
    in->sequenceData = Flatten();
    return 0;
}

// Disposes of whatever handle is in the host's slot before putting the saved one back. It must
// therefore follow SwapInFlatData, with the same host data current; called alone it would free the
// live record.
int TolbranePlug::RestoreSequenceData() {
    HostInData* in = current.inData;
    if (in == nullptr) return 0;
    if (in->sequenceData != nullptr && in->utils != nullptr) in->utils->disposeHandle(in->sequenceData);
    in->sequenceData = savedSequenceData;
    savedSequenceData = nullptr;
    return 0;
}

void TolbranePlug::RunWithFlatData(const std::function<void()>& work) {
    struct Restore {
        TolbranePlug& plug;
        ~Restore() { plug.RestoreSequenceData(); }
    };
    SwapInFlatData();
    // Set up after the swap: if Flatten throws, the host's slot has not been changed yet and needs
    // no restoring.
    Restore restore{*this};
    work();
}

// Widens the target to take in the source. An empty source changes nothing, and an empty target is
// replaced, not united: joining 0,0,0,0 with 10,20,110,70 by minimum and maximum would wrongly
// stretch the result to the origin.
static void GrowRect(HostRect& target, const HostRect& source) {
    if (source.left >= source.right || source.top >= source.bottom) return;
    if (target.left >= target.right || target.top >= target.bottom) {
        target = source;
        return;
    }
    target.left = std::min(target.left, source.left);
    target.top = std::min(target.top, source.top);
    target.right = std::max(target.right, source.right);
    target.bottom = std::max(target.bottom, source.bottom);
}

// Marks the instance as smart-rendering, which makes LoadLayerMaps fetch pixels through the
// smart-render callbacks. It then checks the input layer out under three ids and lets each
// parameter add its own check-outs. The first failing input check-out ends the work.
HostError TolbranePlug::SmartPreRender() {
    smartRender = true;
    auto* extra = static_cast<HostSmartPreRenderExtra*>(current.extra);
    HostInData* in = current.inData;
    if (extra == nullptr || in == nullptr || extra->callbacks == nullptr || extra->callbacks->checkoutLayer == nullptr)
        return kHostErrBadCallbackParam;
    const HostRenderRequest asGiven = extra->outputRequest != nullptr ? *extra->outputRequest : HostRenderRequest{};
    HostRenderRequest request = asGiven;
    request.channelMask = 15;
    request.preserveRgbOfZeroAlpha = 1;
    HostCheckoutResult result;
    HostError error = extra->callbacks->checkoutLayer(in->effectRef, 0, 100000, &request, in->currentTime,
                                                      in->timeStep, in->timeScale, &result);
    if (error != kHostErrNone) return error;
    if (extra->output != nullptr) {
        GrowRect(extra->output->resultRect, result.resultRect);
        GrowRect(extra->output->maxResultRect, result.maxResultRect);
    }
    for (int32_t id : {100001, 100002}) {
        // These two use the host's request unaltered, without the channel mask and alpha setting
        // of the first, and their result rectangles do not affect the output.
        HostRenderRequest fresh = asGiven;
        HostCheckoutResult ignored;
        error = extra->callbacks->checkoutLayer(in->effectRef, 0, id, &fresh, in->currentTime, in->timeStep,
                                                in->timeScale, &ignored);
        if (error != kHostErrNone) return error;
    }
    for (const qvParam* param : GetParamList()) param->SmartPreRenderHook(*in, *extra);
    return kHostErrNone;
}

double TolbranePlug::GetFloatParam(int32_t index) const {
    return current.inData != nullptr ? ReadFloatParam(*current.inData, index, current.inData->currentTime) : 0.0;
}

bool TolbranePlug::GetCheckboxParam(int32_t index) const {
    return current.inData != nullptr && ReadCheckboxParam(*current.inData, index, current.inData->currentTime);
}

int32_t TolbranePlug::GetPopupParam(int32_t index) const {
    return current.inData != nullptr ? ReadPopupParam(*current.inData, index, current.inData->currentTime) : 0;
}

FloatColor TolbranePlug::GetColorParam(int32_t index) const {
    return current.inData != nullptr ? ReadColorParam(*current.inData, index, current.inData->currentTime)
                                     : FloatColor{1, 1, 1, 1};
}

bool TolbranePlug::SetFloatParam(int32_t index, double value) {
    HostParamDef* param = ParamAt(index);
    if (param == nullptr) return false;
    // The tolerance absorbs single-precision rounding: a host value of 0.1 becomes about
    // 0.1000000015, and setting 0.1 again is not taken for a change.
    if (std::fabs(double(float(param->floatSlider.value)) - value) <= 0.00001) return false;
    param->floatSlider.value = value;
    param->changeFlags = kParamChangedValue;
    return true;
}

// Compares after conversion to bytes, so a change too small to move a byte is not reported: red
// 0.5 and 0.501 both give 128. Alpha is not written.
bool TolbranePlug::SetColorParam(int32_t index, const FloatColor& color) {
    HostParamDef* param = ParamAt(index);
    if (param == nullptr) return false;
    const uint8_t r = ColorChannelToByte(color.red), g = ColorChannelToByte(color.green),
                  b = ColorChannelToByte(color.blue);
    if (r == param->color.red && g == param->color.green && b == param->color.blue) return false;
    param->color.red = r;
    param->color.green = g;
    param->color.blue = b;
    param->changeFlags = kParamChangedValue;
    return true;
}

bool TolbranePlug::SetPopupParam(int32_t index, int32_t item) {
    HostParamDef* param = ParamAt(index);
    if (param == nullptr || param->popup.value == item + 1) return false;
    // Items count from 0 here and from 1 in the host, as in qvMenuParam::AddToHost: item 2 is
    // stored as 3.
    param->popup.value = item + 1;
    param->changeFlags = kParamChangedValue;
    return true;
}

HostError TolbranePlug::UpdateParamUI(int32_t index) {
    HostInData* in = current.inData;
    HostParamDef* param = ParamAt(index);
    if (in == nullptr || param == nullptr) return kHostErrBadCallbackParam;
    HostSuiteCache suites(in->basicSuite);
    const auto* utils = static_cast<const HostParamUtilsSuite2*>(suites.TryAcquire(kParamUtilsSuiteName, 2));
    if (utils == nullptr) {
        if (current.outData != nullptr) {
            current.outData->outFlags |= kOutFlagDisplayErrorMessage;
            std::snprintf(current.outData->returnMsg, sizeof current.outData->returnMsg, "%s",
                          "Error loading ParamUtilsSuite1");
        }
        return kHostErrMissingSuite;
    }
    const HostError error = utils->updateParamUI(in->effectRef, index, param);
    // When the release fails and there is output data to carry the message, this error takes the
    // place of the update's own result.
    if (suites.Release(kParamUtilsSuiteName, 2) != kHostErrNone && current.outData != nullptr) {
        current.outData->outFlags |= kOutFlagDisplayErrorMessage;
        std::snprintf(current.outData->returnMsg, sizeof current.outData->returnMsg, "%s",
                      "Error releasing ParamUtilsSuite1");
        return kHostErrMissingSuite;
    }
    return error;
}
