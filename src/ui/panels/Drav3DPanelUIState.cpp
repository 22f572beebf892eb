/*
 * Writes the 3D panel's saved state as lines of key and value, and reads them back through one
 * command table that the records share. The first record constructed fills the table. Each reader
 * gets the record it works on as a CommandEnabler, casts it down and stores into a field. Writer
 * and readers meet only in the spelling of the keys, so a key renamed or added in WriteBody needs
 * the same change in the constructor's list. The nine camera names depend on one order, shared by
 * CameraKeys, DefaultCameras and the indexes given to ReadCamera.
 */
#include "ui/panels/Drav3DPanelUIState.h"

#include "ui/controls/DravToolShelf.h"
#include "ui/panels/internal/ThumbnailKeys.h"
#include "app/DravSceneManager.h"
#include "app/SceneTextValues.h"
#include "app/TolbraneApp.h"
#include "managers/swatches/DravStyle.h"
#include "materials/ImageFile.h"
#include "scene/SceneX.h"
#include "toolkit/qvPicture.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include <new>

const std::array<const char*, 9>& Drav3DPanelUIState::CameraKeys() {
    static const std::array<const char*, 9> keys = {"OneCamera",       "TwoVertCamera1", "TwoVertCamera2",
                                                    "TwoHorizCamera1", "TwoHorizCamera2", "FourCamera1",
                                                    "FourCamera2",     "FourCamera3",    "FourCamera4"};
    return keys;
}

const std::array<const char*, 9>& Drav3DPanelUIState::DefaultCameras() {
    static const std::array<const char*, 9> names = {"dflt_cam", "dflt_cam",  "|CamTop",   "|CamTop",  "dflt_cam",
                                                     "|CamTop",  "dflt_cam", "|CamFront", "|CamRight"};
    return names;
}

// The cast is unchecked. It holds because these readers are registered for this class alone, so a
// reader must not be put into another class's table.
static Drav3DPanelUIState& Of(CommandEnabler& object) { return static_cast<Drav3DPanelUIState&>(object); }

// A function-local static, made at the first call. It holds readers and no values, so one table
// can serve any number of records.
static NameTable& Commands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* Drav3DPanelUIState::CommandTable() const { return &Commands(); }

namespace {
// Readers of the keys: each field is named by a member pointer.
template <int32_t Drav3DPanelUIState::*Field>
int ReadToolName(CommandIO& stream, CommandEnabler& object) {
    // The text goes into a local first, so a failed read leaves the field with the tool it had.
    std::string name;
    if (ReadTextValue(stream, name, 256) != 0) return kCommandFailed;
    Of(object).*Field = ToolIdFromName(name.c_str());
    return kCommandOk;
}

template <bool Drav3DPanelUIState::*Field>
int ReadFlag(CommandIO& stream, CommandEnabler& object) {
    return scenetext::ReadSwitchFlag(stream, Of(object).*Field);
}

template <double Drav3DPanelUIState::*Field>
int ReadDouble(CommandIO& stream, CommandEnabler& object) {
    return scenetext::ReadFiniteDouble(stream, Of(object).*Field);
}

// The index is a template argument because a Key holds a plain function pointer, which can carry
// no state. Each camera therefore gets a function of its own.
template <size_t Index>
int ReadCamera(CommandIO& stream, CommandEnabler& object) {
    return ReadTextValue(stream, Of(object).cameras[Index], 256) == 0 ? kCommandOk : kCommandFailed;
}

struct Key {
    const char* name;
    int (*reader)(CommandIO&, CommandEnabler&);
};
}  // namespace

Drav3DPanelUIState::Drav3DPanelUIState() {
    // Must come before the early return below, or the second record and later ones would start
    // with empty camera names. A key absent from the text being read leaves its default in place.
    for (size_t i = 0; i < cameras.size(); ++i) cameras[i] = DefaultCameras()[i];
    // A table that already has entries was filled by an earlier record, so the readers are
    // registered once per run.
    if (Commands().Count() != 0) return;
    using S = Drav3DPanelUIState;
    const Key keys[] = {
        {"Mode", ReadToolName<&S::Mode>},
        {"Tool", ReadToolName<&S::Tool>},
        {"SubTool", ReadToolName<&S::SubTool>},
        {"ViewQuality", [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchInt(s, Of(o).ViewQuality); }},
        {"BackgroundColor",
         [](CommandIO& s, CommandEnabler& o) {
             // Read into a temporary so that a colour that fails to read leaves the record's own
             // colour whole.
             float rgba[4] = {0, 0, 0, 0};
             if (s.ReadColor(rgba, 4) != 0) return kCommandFailed;
             for (int i = 0; i < 4; ++i) Of(o).BackgroundColor[size_t(i)] = rgba[i];
             return kCommandOk;
         }},
        {"BackgroundImage",
         [](CommandIO& s, CommandEnabler& o) {
             return ReadTextValue(s, Of(o).BackgroundImage, 256) == 0 ? kCommandOk : kCommandFailed;
         }},
        {"ThumbnailSize", panels::detail::ReadThumbnailSize<S>},
        {"JPEGThumbnail", panels::detail::ReadThumbnail<S, false>},
        {"JPEGBinaryThumbnail", panels::detail::ReadThumbnail<S, true>},
        {"BackgroundOpacity", ReadDouble<&S::BackgroundOpacity>},
        {"BackgroundImageOn", ReadFlag<&S::BackgroundImageOn>},
        {"BackgroundImageLocked", ReadFlag<&S::BackgroundImageLocked>},
        {"ObjectAxisMode", ReadFlag<&S::ObjectAxisMode>},
        {"SimulationOn", ReadFlag<&S::SimulationOn>},
        {"ViewsActive",
         [](CommandIO& s, CommandEnabler& o) {
             int32_t value = 0;
             if (scenetext::ReadSwitchInt(s, value) != kCommandOk) return kCommandFailed;
             // A count of 0 or below becomes 1, so -3 is stored as 1. There is no upper limit
             // here: 7 stays 7.
             Of(o).ViewsActive = value <= 0 ? 1 : value;
             return kCommandOk;
         }},
        {"ViewsHorizPercent", ReadDouble<&S::ViewsHorizPercent>},
        {"ViewsVertPercent", ReadDouble<&S::ViewsVertPercent>},
        {"OneCamera", ReadCamera<0>},
        {"TwoVertCamera1", ReadCamera<1>},
        {"TwoVertCamera2", ReadCamera<2>},
        {"TwoHorizCamera1", ReadCamera<3>},
        {"TwoHorizCamera2", ReadCamera<4>},
        {"FourCamera1", ReadCamera<5>},
        {"FourCamera2", ReadCamera<6>},
        {"FourCamera3", ReadCamera<7>},
        {"FourCamera4", ReadCamera<8>},
        {"ShowFloor", ReadFlag<&S::ShowFloor>},
        {"AlphaCheckers", ReadFlag<&S::AlphaCheckers>},
        {"GridActionSafe", ReadFlag<&S::GridActionSafe>},
        {"GridTitleSafe", ReadFlag<&S::GridTitleSafe>},
        {"GridLowerThird", ReadFlag<&S::GridLowerThird>},
        {"GridUpperThird", ReadFlag<&S::GridUpperThird>},
        {"Grid12Field", ReadFlag<&S::Grid12Field>},
        {"Grid4x3Inside16x9", ReadFlag<&S::Grid4x3Inside16x9>},
        {"end", ReadBlockEnd},
    };
    for (const Key& key : keys) RegisterCommand(key.name, key.reader);
}

// Defined here and not in the header, because destroying the unique_ptr needs the full qvPicture
// type, which the header only declares.
Drav3DPanelUIState::~Drav3DPanelUIState() = default;

void Drav3DPanelUIState::SetThumbnail(std::unique_ptr<qvPicture> picture) { thumbnail = std::move(picture); }

// The settings file keeps no background image: it belongs to a project.
static bool WritingSettingsFile() {
    // Any link of this chain may be null. The answer is then false, and WriteBody writes the
    // background image.
    TolbraneApp* app = GetApp();
    DravSceneManager* scenes = app != nullptr ? app->GetSceneManager() : nullptr;
    const SceneX* scene = scenes != nullptr ? scenes->GetScene() : nullptr;
    return scene != nullptr && scene->WritingSettings();
}

int Drav3DPanelUIState::WriteBody(CommandIO& stream) {
    PrintQuotedValue(stream, "Mode", ToolNameFromId(Mode));
    PrintQuotedValue(stream, "Tool", ToolNameFromId(Tool));
    PrintQuotedValue(stream, "SubTool", ToolNameFromId(SubTool));
    stream.PrintLine("ViewQuality %d\n", ViewQuality);
    // %g keeps six significant digits, so 0.12345678 is written as 0.123457 and does not come back
    // bit for bit.
    stream.PrintLine("BackgroundColor %g %g %g %g\n", BackgroundColor[0], BackgroundColor[1], BackgroundColor[2],
                     BackgroundColor[3]);
    stream.PrintLine("BackgroundOpacity %g\n", BackgroundOpacity);
    if (!WritingSettingsFile()) {
        PrintQuotedValue(stream, "BackgroundImage", BackgroundImage.c_str());
        // The flag is the inverse of the text setting: with text thumbnails off, WriteThumbnail
        // gets true. Its result is dropped, so a thumbnail that cannot be written does not stop
        // the keys after it.
        if (thumbnail != nullptr) (void)thumbnail->WriteThumbnail(stream, !ImageFile::WriteTextThumbnails());
    }
    stream.PrintLine("BackgroundImageOn %d\n", BackgroundImageOn ? 1 : 0);
    stream.PrintLine("BackgroundImageLocked %d\n", BackgroundImageLocked ? 1 : 0);
    stream.PrintLine("ObjectAxisMode %d\n", ObjectAxisMode ? 1 : 0);
    stream.PrintLine("SimulationOn %d\n", SimulationOn ? 1 : 0);
    stream.PrintLine("ViewsActive %d\n", ViewsActive);
    stream.PrintLine("ViewsHorizPercent %g\n", ViewsHorizPercent);
    stream.PrintLine("ViewsVertPercent %g\n", ViewsVertPercent);
    // Key and name are paired by index: with the defaults, i = 2 writes TwoVertCamera2 with
    // "|CamTop".
    for (size_t i = 0; i < cameras.size(); ++i) PrintQuotedValue(stream, CameraKeys()[i], cameras[i].c_str());
    const std::pair<const char*, bool> flags[] = {
        {"ShowFloor", ShowFloor},         {"AlphaCheckers", AlphaCheckers},   {"GridActionSafe", GridActionSafe},
        {"GridTitleSafe", GridTitleSafe}, {"GridLowerThird", GridLowerThird}, {"GridUpperThird", GridUpperThird},
        {"Grid12Field", Grid12Field},     {"Grid4x3Inside16x9", Grid4x3Inside16x9}};
    for (const auto& [key, on] : flags) stream.PrintLine("%s %d\n", key, on ? 1 : 0);
    return 0;
}

// The nothrow form returns null when there is no memory for the record, so the caller has to test
// the result.
std::unique_ptr<qvUIState> CreateDrav3DPanelUIState() {
    return std::unique_ptr<qvUIState>(new (std::nothrow) Drav3DPanelUIState());
}
