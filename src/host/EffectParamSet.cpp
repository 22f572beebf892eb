/*
 * Builds the list of parameter definitions that the effect offers: preview window, camera, lights,
 * sets, layer maps and documentation button. SetupEffectParams checks the host version, writes the
 * version and flags, and has DefineEffectParams rebuild the list through a ParamListBuilder. The
 * order of the calls gives each parameter its index, while the ids are fixed numbers independent
 * of that order. Saved projects are matched by id, so an id must stay unique and keep its
 * parameter even when the order changes.
 */
#include "host/EffectParamSet.h"

#include "host/EffectResources.h"
#include "host/qvParam.h"

#include "foundation/AttentionMessage.h"

#include <string>

// Version 12.11 is refused, while 12.12 and 13.0 are accepted: the minor number counts only when
// the major one is exactly 12.
bool HostVersionSupported(uint16_t major, uint16_t minor) { return major > 12 || (major == 12 && minor >= 12); }

// Takes the values from the property list, so that what the host is told here cannot drift from
// it. The flags are assigned, not merged, so bits set earlier in the out-data are lost.
void WriteEffectVersionAndFlags(HostOutData& outData) {
    outData.myVersion = kEffectPropertyList.effectVersion;
    outData.outFlags = kEffectPropertyList.outFlags;
    outData.outFlags2 = kEffectPropertyList.outFlags2;
}

namespace {

// Appends the definitions in index order; each call takes the next index.
class ParamListBuilder {
public:
    explicit ParamListBuilder(GrowArray<qvParam*>& list) : list(list) {}

    // Counts from 1: an empty list gives 1 to its first entry.
    int32_t NextIndex() const { return list.Count() + 1; }

    // Starts folded. Each start needs a GroupEnd after its members, and the end is an entry too,
    // with its own index and id.
    qvGroupParam& GroupStart(const std::string& label, int32_t id) {
        auto& p = Add<qvGroupParam>(label, id);
        p.SetIsStart(true);
        p.SetOpen(false);
        return p;
    }
    qvGroupParam& GroupEnd(const std::string& label, int32_t id) {
        auto& p = Add<qvGroupParam>(label, id);
        p.SetIsStart(false);
        return p;
    }
    // The valid range limits what may be entered, the slider range only what the slider spans.
    // Light intensity, for example, slides from 0 to 100 but accepts up to 300.
    qvSliderParam& Slider(const std::string& label, int32_t id, double validMin, double validMax, double sliderMin,
                          double sliderMax, double value) {
        auto& p = Add<qvSliderParam>(label, id);
        p.SetRanges(validMin, validMax, sliderMin, sliderMax, 2);
        p.SetValue(value);
        return p;
    }
    qvCheckboxParam& Checkbox(const std::string& label, int32_t id) { return Add<qvCheckboxParam>(label, id); }
    qvColorParam& Color(const std::string& label, int32_t id, float r, float g, float b) {
        auto& p = Add<qvColorParam>(label, id);
        p.SetColor(r, g, b, 1.0f);
        return p;
    }
    qvMenuParam& Menu(const std::string& label, int32_t id, std::initializer_list<const char*> items) {
        auto& p = Add<qvMenuParam>(label, id);
        for (const char* item : items) p.AddItem(item);
        return p;
    }
    qvImageParam& Layer(const std::string& label, int32_t id) { return Add<qvImageParam>(label, id); }

    template <class T>
    T& Add(const std::string& label, int32_t id) {
        // The index is read before the append, so it is the position that this entry is about to
        // take. The list holds pointers, so the returned reference stays good while more entries
        // are added; the builder itself frees nothing.
        auto* p = new T(label.c_str(), NextIndex(), id);
        list.Append(p);
        return *p;
    }

private:
    GrowArray<qvParam*>& list;
};

}  // namespace

// For values with the same limits on both sides of zero. Distance and ortho size call Slider
// directly because their lower limits differ.
static void CameraSlider(ParamListBuilder& b, const char* label, int32_t id, double sliderRange, double value) {
    b.Slider(label, id, -500000, 500000, -sliderRange, sliderRange, value);
}

// Takes four ids in a row from firstId. The lights start at 17, 23 and 29, so light 1 uses 17 to
// 20, and the ids 21 and 22 stay unused before light 2.
static void LightParams(ParamListBuilder& b, int32_t k, int32_t firstId, float r, float g, float bl,
                        double intensity, double direction, double elevation) {
    const std::string name = "Light " + std::to_string(k);
    b.Color(name + " Color", firstId, r, g, bl);
    b.Slider(name + " Intensity", firstId + 1, 0, 300, 0, 100, intensity);
    b.Slider(name + " Direction", firstId + 2, -7200, 7200, -360, 360, direction);
    b.Slider(name + " Elevation", firstId + 3, -7200, 7200, -90, 90, elevation);
}

// The host ids of set block s (0..15), in block order. Sets 1 to 8 keep their
// historical ids; sets 9 to 16 take the seventeen ids from 17s + 248 on, one per
// parameter (host ids must be unique; the block's first parameter keeps the id it
// always had).
static void SetBlockIds(int32_t s, int32_t outIds[EffectParams::kParamsPerSet]) {
    if (s >= 8) {
        // Block 8 gets 384 to 400 and block 15 gets 503 to 519, which ends just before 520, where
        // the later layer maps begin.
        for (int32_t offset = 0; offset < EffectParams::kParamsPerSet; ++offset) outIds[offset] = 17 * s + 248 + offset;
        return;
    }
    // Three separate runs of ids, none overlapping for blocks 0 to 7: nine per block from 36 to
    // 107, seven per block from 135 to 190, and one per block from 376 to 383. Block 1, for
    // example, starts with 45 and has 142 as its pivot group.
    const int32_t ids[EffectParams::kParamsPerSet] = {
        9 * s + 36,  9 * s + 37,  9 * s + 38,  9 * s + 39,  7 * s + 135, 7 * s + 136, 7 * s + 137, 7 * s + 138, 7 * s + 139,
        s + 376,     9 * s + 40,  9 * s + 41,  9 * s + 42,  7 * s + 140, 7 * s + 141, 9 * s + 43,  9 * s + 44};
    for (int32_t offset = 0; offset < EffectParams::kParamsPerSet; ++offset) outIds[offset] = ids[offset];
}

// Adds one block of seventeen entries. The calls must follow the order of the table in
// SetBlockIds, since each takes its id by offset; a new entry in the middle would shift the ids of
// those after it.
static void SetParams(ParamListBuilder& b, int32_t s) {
    int32_t ids[EffectParams::kParamsPerSet];
    SetBlockIds(s, ids);
    const std::string set = "Set " + std::to_string(s + 1);
    // Also used for pivots and rotations, which share these ranges and the default of 0.
    auto position = [&](const char* suffix, int32_t id) { b.Slider(set + suffix, id, -500000, 500000, -100, 100, 0); };
    // The lower limit of 1 keeps a scale from reaching zero or turning negative; the default is
    // 100.
    auto scale = [&](const char* suffix, int32_t id) { b.Slider(set + suffix, id, 1, 30000, 1, 500, 100); };
    b.GroupStart(set, ids[0]);
    position(" X Position", ids[1]);
    position(" Y Position", ids[2]);
    position(" Z Position", ids[3]);
    b.GroupStart(set + " Pivot", ids[4]);
    position(" X Pivot", ids[5]);
    position(" Y Pivot", ids[6]);
    position(" Z Pivot", ids[7]);
    b.GroupEnd(set + " Pivot", ids[8]);
    // The label carries no set number, so this menu reads the same in each block and only its id
    // and index tell the blocks apart.
    b.Menu("Rotation Order", ids[9], {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"});
    position(" X Rotation", ids[10]);
    position(" Y Rotation", ids[11]);
    position(" Z Rotation", ids[12]);
    scale(" X Scale", ids[13]);
    scale(" Y Scale", ids[14]);
    scale(" Z Scale", ids[15]);
    b.GroupEnd(set, ids[16]);
}

void DefineEffectParams() {
    // Emptied first, so that a second call does not append everything again and indices start over
    // at 1.
    ClearParamList();
    ParamListBuilder b(GetParamList());

    auto& preview = b.Add<qvWindowParam>("Scene Preview", 1);
    preview.SetUISize(370, 270);
    preview.SetReferenceValue(0xDEADBEEF);
    b.Checkbox("Use Comp Camera", 123);
    b.Checkbox("Use Comp Lights", 124);

    b.GroupStart("Camera", 2);
    b.Menu("Camera Type", 3, {"Orbit", "Look At", "Hand Held"});
    CameraSlider(b, "(L,H) Camera Eye X", 4, 3000, 300);
    CameraSlider(b, "(L,H) Camera Eye Y", 5, 3000, 500);
    CameraSlider(b, "(L,H) Camera Eye Z", 6, 3000, 500);
    CameraSlider(b, "(O,L) Camera Target X", 7, 3000, 0);
    CameraSlider(b, "(O,L) Camera Target Y", 8, 3000, 0);
    CameraSlider(b, "(O,L) Camera Target Z", 9, 3000, 0);
    b.Slider("(O) Camera Distance", 10, 0, 100000, 0, 3000, 907);
    CameraSlider(b, "(O,H) Camera Tumble Left", 11, 360, 30);
    b.Slider("(O,H) Camera Tumble Up", 12, -500000, 500000, -90, 90, -20);
    CameraSlider(b, "(O,L,H) Camera Roll", 13, 360, 0);
    // The id 122 lies outside the group's run of 2 to 14; its place in the group comes from the
    // order of the calls alone.
    b.Slider("(O,L,H) Camera Ortho Size", 122, 0.1, 500000, 1, 5000, 500);
    b.GroupEnd("Camera", 14);

    b.GroupStart("Lights", 15);
    LightParams(b, 1, 17, 1.0f, 1.0f, 1.0f, 100, -38, -42);
    LightParams(b, 2, 23, 1.0f, 0.87058824f, 0.69803923f, 80, 94, 48);
    LightParams(b, 3, 29, 1.0f, 0.70980394f, 0.63137257f, 30, -170, 11);
    b.GroupEnd("Lights", 34);

    b.GroupStart("Sets", 35);
    for (int32_t s = 0; s < EffectParams::kSetCount; ++s) SetParams(b, s);
    b.GroupEnd("Sets", 108);

    b.GroupStart("Layer Maps", 109);
    for (int32_t k = 1; k <= EffectParams::kLayerMapCount; ++k) {
        // Maps 1 to 10 use 110 to 119. The next id, 120, closes the group, so map 11 jumps to 520,
        // map 12 gets 523, and so on in steps of three.
        const int32_t id = k <= 10 ? 109 + k : 520 + 3 * (k - 11);
        b.Layer("Layer Map " + std::to_string(k), id);
    }
    b.GroupEnd("Layer Maps", 120);
    b.Checkbox("Composite On Original", 121);

    auto& documentation = b.Add<qvPictureButtonParam>("Online Documentation", 375);
    documentation.SetPictureNumber(20804);
    documentation.SetUISize(175, 20);
    documentation.SetReferenceValue(0xDEADBEEB);
}

HostError SetupEffectParams(const HostCallFrame& call) {
    // Absent in-data is treated like an unsupported host. The return comes before anything is
    // written, so the flags and the existing list stay as they were.
    if (call.inData == nullptr || !HostVersionSupported(call.inData->versionMajor, call.inData->versionMinor)) {
        ShowAttentionMessage("3D Dravonel requires After Effects 7.0 and above.");
        return kHostErrInternalStructDamaged;
    }
    // The out-data is optional: without it the list is still built.
    if (call.outData != nullptr) WriteEffectVersionAndFlags(*call.outData);
    DefineEffectParams();
    return kHostErrNone;
}
