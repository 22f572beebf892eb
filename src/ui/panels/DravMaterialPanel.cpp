/*
 * Edits one material at a time: it shows a style from the material manager's list, turns changes
 * in the controls into changes of the material's channels, and passes the result on to the objects
 * and the other panels. A newly chosen style goes through SetMaterialStyle, ShowCurrentStyle and
 * ShowChannelsForStyle to LoadChannels, which fills the panes; WritePane carries values the other
 * way. The panes are all made once, and the list of shown channels decides which of them are
 * visible and in what order. HandleEvent needs the notice before a change to arrive ahead of the
 * change itself, since the undo step is taken there. The saved state holds the material's name and
 * which panes are open.
 */
#include "ui/panels/DravMaterialPanel.h"

#include "ui/controls/DravMaterialChannel.h"
#include "ui/controls/DravShaderBlock.h"
#include "ui/controls/DravSwatchControl.h"
#include "ui/panels/DravObjectStylePanel.h"
#include "ui/panels/DravPalettePanel.h"
#include "ui/dialogs/DravMaterialPrefsDialog.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravFrameManager.h"
#include "foundation/SceneTextValues.h"
#include "managers/DravMaterialManager.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "render/MediaCache.h"
#include "objects/Object.h"
#include "materials/MaterialChannel.h"
#include "materials/MaterialStack.h"
#include "materials/MaterialX.h"
#include "scene/MemberNames.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "foundation/qvColor.h"
#include "toolkit/qvControl.h"
#include "toolkit/qvEvent.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include "platform/UIServices.h"

#include <cstdio>
#include <cstring>

// ---- Saved state ------------------------------------------------------------------------

static NameTable& MaterialPanelStateCommands() {
    // One table serves all the states. Being local to the function, it is made at the first call,
    // so it is ready however early a state is built.
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* DravMaterialPanelUIState::CommandTable() const { return &MaterialPanelStateCommands(); }

// Null until the application has a scene manager with a scene; the callers test for it.
static SceneX* WorkingScene() {
    TolbraneApp* app = GetApp();
    return app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
}

namespace {
// The readers for the saved state's commands. Each returns 0 when it took its values and -1 when
// it refused them. The cast in Of is unchecked and holds because these readers are registered by
// DravMaterialPanelUIState's own constructor.
struct MaterialStateCommands {
    static DravMaterialPanelUIState& Of(CommandEnabler& object) { return static_cast<DravMaterialPanelUIState&>(object); }
    static int CurrentMaterial(CommandIO& stream, CommandEnabler& object) {
        char name[256];
        if (stream.NextToken(name, sizeof name) != 0) return -1;
        DravMaterialPanelUIState& state = Of(object);
        // The name is kept even when the scene has no such material. The scene and the pointer are
        // kept beside it so that ReadMaterialOf can still find the material if it is renamed
        // before the state is restored.
        state.materialName = name;
        SceneX* scene = WorkingScene();
        MaterialX* material = scene != nullptr ? scene->FindMaterial<MaterialX>(name) : nullptr;
        // The editor's material may be worn by no object, so it needs the mark to be saved at all.
        // ReadMaterialOf also asks for this mark later.
        if (material != nullptr) material->SetAlwaysSaved(true);
        state.readScene = scene;
        state.readMaterial = material;
        return 0;
    }
    // An index outside the panel's panes is refused, so that a file cannot make the state
    // grow without bound; the flags read before stay.
    static int ChannelOpen(CommandIO& stream, CommandEnabler& object) {
        int index = 0, flag = 0;
        if (stream.ReadSwitch(&index) != 0 || stream.ReadSwitch(&flag) != 0) return -1;
        if (index < 0 || index >= DravMaterialPanelUIState::kChannels) return -1;
        std::vector<uint8_t>& flags = Of(object).openFlags;
        // Flags may come in any order and with gaps: a first line "ChannelOpen 3 1" makes four
        // flags, 0 0 0 1.
        if (flags.size() < size_t(index) + 1) flags.resize(size_t(index) + 1, 0);
        flags[size_t(index)] = flag != 0 ? 1 : 0;
        return 0;
    }
    // The class name has to follow "end"; on any other word the object stays on the stream's stack
    // and the command is refused.
    static int End(CommandIO& stream, CommandEnabler& object) {
        char name[64];
        if (stream.NextToken(name, sizeof name) != 0 || std::strcmp(name, object.ClassName()) != 0) return -1;
        stream.PopObject();
        return 0;
    }
};
}  // namespace

// The first two names must stay the same as those WriteBody prints, or a saved state can't be read
// back.
DravMaterialPanelUIState::DravMaterialPanelUIState() {
    RegisterCommand("CurrentMaterial", MaterialStateCommands::CurrentMaterial);
    RegisterCommand("ChannelOpen", MaterialStateCommands::ChannelOpen);
    RegisterCommand("end", MaterialStateCommands::End);
}

// A scene that is writing settings gets none of this, and that still counts as success. Otherwise
// the name comes first and then one line for each flag: flags 1, 0 give "ChannelOpen 0 1" and
// "ChannelOpen 1 0".
int DravMaterialPanelUIState::WriteBody(CommandIO& stream) {
    if (SceneX* scene = WorkingScene(); scene != nullptr && scene->WritingSettings()) return 0;
    scenetext::PrintQuoted(stream, "CurrentMaterial", materialName.c_str());
    for (size_t i = 0; i < openFlags.size(); ++i) stream.PrintLine("ChannelOpen %d %d\n", int(i), openFlags[i] ? 1 : 0);
    return 0;
}

// ---- The panel ----------------------------------------------------------------------------

static void RefreshPanel(int32_t number, int32_t code) {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    // A number without a panel is passed over, so callers need not ask first whether the panel is
    // open.
    if (qvPanelChild* panel = frames != nullptr ? frames->GetPanel(number) : nullptr) panel->Refresh(code);
}

// May return null; callers put the result through dynamic_cast, which takes null and also guards
// against a panel of another type.
static qvPanelChild* OpenPanel(int32_t number) {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    return frames != nullptr ? frames->GetPanel(number) : nullptr;
}

static DravMaterialManager* Materials() { return GetApp() != nullptr ? GetApp()->GetMaterialManager() : nullptr; }

// What MakePane needs to know of a pane. The height is that of the closed pane, which is also the
// one it starts with.
struct ChannelPaneInfo {
    const char* title;
    int32_t height;
};
// Indexed by channel. The second five repeat the kinds of the first five, so channels n and n + 5
// get the same sort of pane and MakePane can switch on channel % 5.
static constexpr ChannelPaneInfo kPaneInfo[DravMaterialPanel::kChannels] = {
    {"Color", 45},    {"Specular", 56},   {"Bump", 45},   {"Transparency", 45},   {"Reflectivity", 45},
    {"Color 2", 45},  {"Specular 2", 56}, {"Bump 2", 45}, {"Transparency 2", 45}, {"Reflectivity 2", 45},
};

// Builds the pane for a channel at the given height in the panel. The id is kFirstPaneId plus the
// channel, and HandleEvent subtracts it again to learn which pane spoke, so the two must agree.
static std::unique_ptr<DravMaterialChannel> MakePane(int32_t channel, qvWindow* parent, int32_t y) {
    const int32_t id = DravMaterialPanel::kFirstPaneId + channel;
    const qvRect rect(10, y, 353, y + kPaneInfo[channel].height);
    const int32_t closed = kPaneInfo[channel].height;
    // True for bump and transparency in both sets: channels 2, 3, 7 and 8.
    const bool grey = channel % 5 == 2 || channel % 5 == 3;
    std::unique_ptr<DravMaterialChannel> pane;
    switch (channel % 5) {
        case 0: pane = std::make_unique<DravMaterialChannelColor>(rect, parent, id, closed, grey); break;
        case 1: {
            auto slider = std::make_unique<DravMaterialChannelDoubleSlider>(rect, parent, id, closed, grey);
            slider->SetSliderLabel("Highlight Sharpness");
            slider->SetSliderTips("High values make tight highlights.\rLow values make wide highlights.",
                                  "-Tight highlights occur on polished or\r  glossy objects.\r-Wide highlights occur "
                                  "on satin.\r-No highlights occur on matte materials.");
            slider->SetSlider2Label("Highlight Brightness");
            slider->SetSliderRange(0, 100);
            pane = std::move(slider);
            break;
        }
        case 2: {
            auto slider = std::make_unique<DravMaterialChannelSingleSlider>(rect, parent, id, closed, grey);
            slider->SetSliderLabel("Bumpiness");
            slider->SetSliderTips("Sets the height of the bump map", "Bump maps use the grayscale values of a\rpicture "
                                                                     "to simulate bumps and scratches\ron a surface.");
            // Bump alone runs below zero. The slider shows hundredths of the channel's amount, so
            // -100 to 100 stands for -1.0 to 1.0.
            slider->SetSliderRange(-100, 100);
            pane = std::move(slider);
            break;
        }
        case 3: {
            auto slider = std::make_unique<DravMaterialChannelTransparency>(rect, parent, id, closed, grey);
            slider->SetSliderLabel("Transparency");
            slider->SetSliderRange(0, 100);
            pane = std::move(slider);
            break;
        }
        default: {
            auto slider = std::make_unique<DravMaterialChannelReflectivity>(rect, parent, id, closed, grey);
            slider->SetSliderLabel("Reflectivity");
            slider->SetSliderRange(0, 100);
            pane = std::move(slider);
            break;
        }
    }
    pane->SetTitle(kPaneInfo[channel].title);
    // The open height comes from the pane's own contents, so it is measured last. LoadChannels
    // measures it again once a channel is attached.
    pane->SetOpenHeight(pane->StackBottom());
    return pane;
}

DravMaterialPanel::DravMaterialPanel(const qvRect& frame, qvWindow* parentWindow)
    : qvPanelChild(frame, parentWindow, "DravMaterialPanel") {
    // Comes before the controls, which are made with this panel as their parent.
    Create();
    SetPanelToolTip("This panel is where you create or\rchange materials.");
    SetPanelHelpText(
        "Double click a swatch to load\rit into the Material Editor.\r\rA red highlight around the swatch\rmeans that "
        "swatch is selected.\r\rTo apply swatches, drag and\rdrop them onto objects or into\rthe Material Docks.\r\r"
        "Dragging a swatch onto an object\rapplies a copy of the material\rto that object. Option/Alt dragging "
        "a\rswatch applies the original.");
    nameField = std::make_unique<qvEditField>(qvRect(11, 5, 187, 23), this, kNameId);
    menu = std::make_unique<qvMenu>(qvRect(190, 5, 335, 22), this, kMenuId);
    menu->SetCommandMenu();
    menu->AddItem("New Material", 1);
    menu->AddItem("Duplicate Material", 2);
    menu->AddItem("Save Material To Bin", 3);
    menu->AddSeparator();
    menu->AddItem("Delete Selected Shader Block", 4);
    menu->AddItem("Duplicate Selected Shader Block", 5);
    menu->AddItem("Copy Selection", 6);
    menu->AddItem("Paste Selection", 7);
    menu->SetToolTip("These commands apply to the material\rloaded into this panel ", false);
    swatch = std::make_unique<DravSwatchControl>(qvRect(11, 32, 71, 92), this, kSwatchId, 1, true, false, false, false);
    previewButton = std::make_unique<qvPictureButton>(qvRect(74, 32, 88, 46), this, kPreviewId);
    previewButton->SetNormalPicture(20640);
    previewButton->SetPressedPicture(20640);
    previewButton->SetToolTip("Set the size of the texture buffer for\rpreviewing this texture.", false);
    styleCaption = std::make_unique<qvCaption>(qvRect(154, 53, 266, 67), this, "Standard Color");
    divider = std::make_unique<qvDivider>(qvRect(5, 99, 358, 101), this, qvColor(0x6666, 0x6666, 0x6666, 0), false);
    // These places are provisional: every pane starts hidden, and LayOutChannels moves the ones a
    // material needs when they are shown.
    int32_t y = 105;
    for (int32_t channel = 0; channel < kChannels; ++channel) {
        panes[size_t(channel)] = MakePane(channel, this, y);
        panes[size_t(channel)]->Hide();
        y += kPaneInfo[channel].height + 2;
    }
    LayOutChannels(false);
    UpdateCommandMenu();
}

// Defined here, where the types of the controls the panel owns are complete, as unique_ptr needs
// to delete them.
DravMaterialPanel::~DravMaterialPanel() = default;

// Null for a channel out of range, which WritePane relies on.
DravMaterialChannel* DravMaterialPanel::Pane(int32_t channel) const {
    return channel >= 0 && channel < kChannels ? panes[size_t(channel)].get() : nullptr;
}

bool DravMaterialPanel::OnSize(qvEvent&) {
    LayOutChannels(false);
    return true;
}

bool DravMaterialPanel::OnMouseDown(qvEvent&) {
    // The selection belongs to the manager's list and not to this panel, so a click on the empty
    // ground clears it everywhere and panels 8 and 7 have to be refreshed as well.
    if (DravMaterialManager* materials = Materials()) materials->Styles().DeselectAll();
    RedrawSwatch();
    RefreshPanel(8, 0);
    RefreshPanel(7, 0);
    return false;
}

// The second call is what brings a new material into the editor. On the way it settles the one
// shown so far: if it is not in the bin, it is offered for keeping when it was edited and removed
// when it was not.
void DravMaterialPanel::RebuildFromScene(int32_t) {
    SetMaterialStyle(currentStyle);
    SetMaterialStyle(nullptr);
}

void DravMaterialPanel::Refresh(int32_t) { RedrawSwatch(); }

void DravMaterialPanel::RedrawSwatch() {
    if (!swatch->IsHidden()) swatch->Redraw();
}

void DravMaterialPanel::SaveUIState(qvUIState* state) {
    auto* own = dynamic_cast<DravMaterialPanelUIState*>(state);
    if (own == nullptr) return;
    own->materialName = currentStyle != nullptr ? currentStyle->GetName() : "";
    // The name just taken is the current one. A pointer left from an earlier reading would
    // otherwise win over it in ReadMaterialOf.
    own->readScene = nullptr;
    own->readMaterial = nullptr;
    own->openFlags.clear();
    // Hidden panes are counted too, so a flag's place in the list is its channel number whatever
    // the material's style.
    for (const auto& pane : panes) own->openFlags.push_back(pane->IsExpanded() ? 1 : 0);
}

// The material the state names: the one it named when it was read, under whatever name it
// has now, or else the scene's material of that name.
static MaterialX* ReadMaterialOf(DravMaterialPanelUIState& state, SceneX& scene) {
    MaterialX* named = scene.FindMaterial<MaterialX>(state.materialName.c_str());
    // The pointer counts only if it was read in this very scene; after a change of scene the name
    // decides.
    const SceneMember* read = state.readScene == &scene ? state.readMaterial : nullptr;
    // Good for one use: a later restore goes by the name alone.
    state.readScene = nullptr;
    state.readMaterial = nullptr;
    if (read == nullptr || read == named) return named;
    // The material may have been deleted since the reading, so the old pointer is compared with
    // the scene's members and never followed. The match must still carry the always-saved mark
    // that the reading gave it.
    for (int32_t i = 0; i < scene.MaterialCount(); ++i)
        if (SceneMember* member = scene.MemberAt(kKindMaterial, i); member == read && member->IsAlwaysSaved())
            return dynamic_cast<MaterialX*>(member);
    return named;
}

void DravMaterialPanel::RestoreUIState(qvUIState* state) {
    auto* own = dynamic_cast<DravMaterialPanelUIState*>(state);
    SceneX* scene = WorkingScene();
    DravMaterialManager* materials = Materials();
    if (own == nullptr || scene == nullptr || materials == nullptr) return;
    DravMaterialStyle* style = nullptr;
    // A material that no swatch stands for yet gets a style of its own. If the scene has no such
    // material the style stays null, and SetMaterialStyle then makes a new material.
    if (auto* material = ReadMaterialOf(*own, *scene)) {
        style = materials->FindStyleForMaterial(*material);
        if (style == nullptr) style = materials->AddStyleForMaterial(*material);
    }
    SetMaterialStyle(style);
    // Follows SetMaterialStyle because LoadChannels measures the open heights there. The shorter
    // of the two lists sets the limit, so a state with fewer flags leaves the remaining panes as
    // they are.
    for (size_t i = 0; i < own->openFlags.size() && i < panes.size(); ++i) {
        if (own->openFlags[i] != 0) panes[i]->Expand(true);
        else panes[i]->Collapse(true);
    }
    // Opening and closing panes changes their heights, so they are stacked again. OnSize does not
    // read the event, and an empty one will do.
    qvEvent size;
    OnSize(size);
}

// Makes the style current, or a new material when it is null. It first decides whether the style
// shown so far has to go, then picks or makes the next one, shows it, and removes the old one
// last. Without a manager or a scene nothing changes.
void DravMaterialPanel::SetMaterialStyle(DravMaterialStyle* style) {
    DravMaterialManager* materials = Materials();
    SceneX* scene = WorkingScene();
    if (materials == nullptr || scene == nullptr) return;
    StyleList& list = materials->Styles();
    // Serves ShowCurrentStyle for a comparison and is not followed there, since the style may
    // already have been removed.
    DravMaterialStyle* const previousStyle = currentStyle;
    DravMaterialStyle* toRemove = nullptr;
    MaterialX* currentMaterial = currentStyle != nullptr ? currentStyle->GetMaterial() : nullptr;
    // A style whose material has the same name counts as the one already shown: currentStyle
    // stays, nothing is offered or removed, and the controls are just filled again.
    const bool sameName = style != nullptr && currentMaterial != nullptr && style->GetMaterial() != nullptr &&
                          std::strcmp(style->GetMaterial()->GetName(), currentMaterial->GetName()) == 0;
    // Row -1 means the style is not in the bin, so the editor may be the last place that holds it.
    // A style in the bin can be left without a question.
    if (currentStyle != nullptr && style != currentStyle && !sameName && currentMaterial != nullptr &&
        currentStyle->GetRow() == -1) {
        // The person is asked only about an edited material; a pristine one is dropped without
        // asking.
        const bool kept = !pristine && materials->OfferToKeepEditedMaterial(currentStyle);
        if (!kept) {
            // The mark was set because the editor showed the material, and that reason ends here.
            currentMaterial->SetAlwaysSaved(false);
            toRemove = currentStyle;
            // With no style to go to, the old one is removed at once, and currentStyle is cleared
            // first so that it does not point at a removed style.
            if (style == nullptr) {
                currentStyle = nullptr;
                list.Remove(toRemove);
                toRemove = nullptr;
            }
        }
    }
    if (style == nullptr || currentStyle == nullptr || currentStyle->GetMaterial() == nullptr ||
        style->GetMaterial() == nullptr) {
        auto* base = scene->FindMaterial<MaterialX>("defaultMtl");
        char name[256];
        // The name is made unique within the scene because materials are looked up by name.
        MakeUniqueMemberName(*scene, "New Material.", name, nullptr);
        MaterialX* material = base != nullptr ? new MaterialX(*scene, name, *base) : new MaterialX(*scene, name);
        if (style != nullptr && style->GetMaterial() != nullptr && currentStyle == nullptr) {
            // The first material shown is the one asked for.
            delete material;
            currentStyle = style;
            // A material that was handed in counts as edited, so leaving it asks before it is
            // dropped.
            pristine = false;
        } else {
            currentStyle = materials->AddStyleForMaterial(*material);
            pristine = true;
        }
    } else if (!sameName) {
        auto* base = scene->FindMaterial<MaterialX>("defaultMtl");
        // A material that still equals "defaultMtl" has nothing worth asking about, even if it was
        // not made here.
        pristine = base != nullptr && style->GetMaterial()->EqualValues(*base);
        currentStyle = style;
    }
    // Something shown here but worn by no object would otherwise not be saved with the scene.
    if (MaterialX* material = currentStyle->GetMaterial()) material->SetAlwaysSaved(true);
    ShowCurrentStyle(previousStyle);
    // Waits until the swatch and the panes have gone over to the new style; before that they still
    // refer to the old one.
    if (toRemove != nullptr && toRemove != currentStyle) list.Remove(toRemove);
}

// Another material the person has the editor show is an edit: OK saves the editor's
// material, and the one shown before only when something keeps it. The step holds which
// materials are saved and the one shown. (The window's own showing, as it opens or takes a
// new scene, is no edit.)
void DravMaterialPanel::ChooseMaterialStyle(DravMaterialStyle* style) {
    SceneX* scene = WorkingScene();
    const MaterialX* shown = currentStyle != nullptr ? currentStyle->GetMaterial() : nullptr;
    const MaterialX* chosen = style != nullptr ? style->GetMaterial() : nullptr;
    const bool sameName = shown != nullptr && chosen != nullptr && std::strcmp(shown->GetName(), chosen->GetName()) == 0;
    // Has to come before the change, and uses the same tests as SetMaterialStyle: the first
    // material shown, the same style, or one whose material has the same name takes no step.
    if (scene != nullptr && currentStyle != nullptr && style != currentStyle && !sameName) RecordUndoForSettings(*scene);
    SetMaterialStyle(style);
}

// Shows a style as it is. Unlike SetMaterialStyle it makes no new material, asks nothing, removes
// nothing and leaves the always-saved marks alone; a null style or the current one changes
// nothing.
void DravMaterialPanel::ShowGivenBackStyle(DravMaterialStyle* style) {
    if (style == nullptr || style == currentStyle) return;
    DravMaterialStyle* const previousStyle = currentStyle;
    SceneX* scene = WorkingScene();
    auto* base = scene != nullptr ? scene->FindMaterial<MaterialX>("defaultMtl") : nullptr;
    pristine = base != nullptr && style->GetMaterial() != nullptr && style->GetMaterial()->EqualValues(*base);
    currentStyle = style;
    ShowCurrentStyle(previousStyle);
}

void DravMaterialPanel::ShowCurrentStyle(const DravMaterialStyle* previousStyle) {
    // A selection made in the material shown before must not steer a paste or a delete
    // into this one.
    if (currentStyle != previousStyle)
        for (auto& pane : panes) pane->DeselectAll();
    swatch->SetStyle(currentStyle, true);
    ShowChannelsForStyle();
}

// The channels a shading style uses, in the order their panes stand from top to bottom. Fresnel
// puts each channel next to its second version: 0 and 5, then 1 and 6. Absolute has no specular
// channel, two styles have no channels at all, and an unknown style gets the standard five.
static const std::vector<int32_t>& ChannelsOfStyle(int32_t style) {
    static const std::vector<int32_t> standard{0, 1, 2, 3, 4};
    static const std::vector<int32_t> absolute{0, 2, 3, 4};
    static const std::vector<int32_t> none;
    static const std::vector<int32_t> fresnel{0, 5, 1, 6, 2, 7, 3, 8, 4, 9};
    switch (style) {
        case kStyleAbsolute: return absolute;
        case kStyleMatte:
        case kStyleShadowCatcher: return none;
        case kStyleFresnel: return fresnel;
        default: return standard;
    }
}

void DravMaterialPanel::ShowChannelsForStyle() {
    if (currentStyle == nullptr) return;
    // The old panes must be hidden while the list still names them. Going from Fresnel to
    // standard, panes 5 to 9 would otherwise stay visible.
    for (int32_t channel : shown) panes[size_t(channel)]->Hide();
    shown = ChannelsOfStyle(currentStyle->GetMaterialStyle());
    nameField->SetText(currentStyle->GetName());
    nameField->SetToolTip("Edit the name of your object", false);
    // The panes are filled while still hidden, so they do not appear with the last material's
    // values.
    LoadChannels();
    for (int32_t channel : shown) panes[size_t(channel)]->Show();
}

// Stacks the shown panes downwards from y = 105, keeping each one's height and changing only its
// place. Returns the y below the last pane and its gap; the panel's content has to reach 5
// further.
int32_t DravMaterialPanel::LayOutChannels(bool flag) {
    int32_t y = 105;
    for (size_t i = 0; i < shown.size(); ++i) {
        DravMaterialChannel& pane = *panes[size_t(shown[i])];
        qvRect paneFrame;
        pane.GetFrame(paneFrame);
        const int32_t h = paneFrame.GetHeight();
        pane.SetFrame(qvRect(10, y, 353, y + h));
        const bool nextOpen = i + 1 < shown.size() && panes[size_t(shown[i + 1])]->IsExpanded();
        // An open pane gets a wider gap above and below. With a first pane 45 high and closed, the
        // second starts at 105 + 45 + 2 = 152, or at 157 if either of them is open.
        y += h + (pane.IsExpanded() || nextOpen ? 7 : 2);
    }
    SetMinContentHeight(y + 5, flag);
    return y;
}

void DravMaterialPanel::LoadChannels() {
    LayOutChannels(true);
    MaterialX* material = currentStyle != nullptr ? currentStyle->GetMaterial() : nullptr;
    if (material == nullptr) return;
    // Only visible panes are filled. A hidden pane keeps its old contents until a style that uses
    // it is shown.
    for (int32_t index : shown) {
        DravMaterialChannel& pane = *panes[size_t(index)];
        MaterialChannel* channel = material->Channel(index);
        if (channel == nullptr) continue;
        pane.SetChannelOn(channel->active);
        if (auto* colour = dynamic_cast<MaterialChannelColor*>(channel)) {
            // The unchecked cast relies on colour channels sitting at 0 and 5, where MakePane
            // built colour panes.
            auto& colourPane = static_cast<DravMaterialChannelColor&>(pane);
            colourPane.SetBaseColorOn(colour->useBaseColor);
            colourPane.SetBaseColor(colour->color.red, colour->color.green, colour->color.blue);
        } else if (auto* slider = dynamic_cast<DravMaterialChannelSlider*>(&pane)) {
            if (auto* specular = dynamic_cast<MaterialChannelSpecular*>(channel)) {
                slider->SetSliderValue(specular->sharpness);
                // The channel holds a fraction and the slider a percentage, so 0.5 shows as 50.
                // Sharpness goes over unscaled. WritePane must do the exact reverse.
                slider->SetSlider2Value(specular->brightness * 100.0);
            } else if (auto* bump = dynamic_cast<MaterialChannelBump*>(channel)) {
                slider->SetSliderValue(bump->amount * 100.0);
            } else if (auto* transparency = dynamic_cast<MaterialChannelTransparency*>(channel)) {
                slider->SetSliderValue(transparency->amount * 100.0);
            } else if (auto* reflectivity = dynamic_cast<MaterialChannelReflectivity*>(channel)) {
                slider->SetSliderValue(reflectivity->amount * 100.0);
            }
        }
        pane.SetChannel(channel);
        // Attaching the channel can change how tall the contents are. The pane's state is noted,
        // the open height measured anew, and the same state set again so that the pane takes on
        // the new height.
        const bool open = pane.IsExpanded();
        pane.SetOpenHeight(pane.StackBottom());
        if (open) pane.Expand(true);
        else pane.Collapse(true);
    }
}

// The reverse of LoadChannels for one pane: takes the controls' values into the material's
// channel, then marks what was drawn from the old values. The objects wearing the material are
// left to UpdateObjectsUsingMaterial, which HandleEvent calls next.
void DravMaterialPanel::WritePane(int32_t index) {
    MaterialX* material = currentStyle != nullptr ? currentStyle->GetMaterial() : nullptr;
    DravMaterialChannel* pane = Pane(index);
    MaterialChannel* channel = material != nullptr ? material->Channel(index) : nullptr;
    if (pane == nullptr || channel == nullptr) return;
    pane->ApplyToChannel(*channel);
    channel->active = pane->IsChannelOn();
    if (auto* colour = dynamic_cast<MaterialChannelColor*>(channel)) {
        auto& colourPane = static_cast<DravMaterialChannelColor&>(*pane);
        colour->useBaseColor = colourPane.IsBaseColorOn();
        const FloatColor chosen = colourPane.GetBaseColor();
        // The last component is always written as 1, whatever the pane's colour holds there.
        colour->color = FloatColor{chosen.red, chosen.green, chosen.blue, 1.0f};
    } else if (auto* slider = dynamic_cast<DravMaterialChannelSlider*>(pane)) {
        if (auto* specular = dynamic_cast<MaterialChannelSpecular*>(channel)) {
            specular->sharpness = slider->GetSliderValue();
            specular->brightness = slider->GetSlider2Value() / 100.0;
        } else if (auto* bump = dynamic_cast<MaterialChannelBump*>(channel)) {
            bump->amount = slider->GetSliderValue() / 100.0;
        } else if (auto* transparency = dynamic_cast<MaterialChannelTransparency*>(channel)) {
            // From percentage back to fraction: a slider at 25 writes 0.25.
            transparency->amount = slider->GetSliderValue() / 100.0;
        } else if (auto* reflectivity = dynamic_cast<MaterialChannelReflectivity*>(channel)) {
            reflectivity->amount = slider->GetSliderValue() / 100.0;
        }
    }
    // Drawn from the channel, so it has to wait until all the new values are in.
    pane->RenderThumbnail(channel);
    material->SetTexturesDirty(true);
    currentStyle->SetThumbnailStale(true);
    swatch->Redraw();
}

// Lets every object that wears the current material take up its change; objects that do not wear
// it are left alone.
void DravMaterialPanel::UpdateObjectsUsingMaterial() {
    SceneX* scene = WorkingScene();
    MaterialX* material = currentStyle != nullptr ? currentStyle->GetMaterial() : nullptr;
    if (scene == nullptr || material == nullptr) return;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* object = scene->GetObject(i);
        bool uses = false;
        // Only the stacks the object has: asking gives it none it did not have.
        MaterialStackArray* stacks = object->MaterialStacks(true);
        // Stops at the first part that uses the material, as one is enough to update the whole
        // object.
        for (int32_t part = 0; stacks != nullptr && part < stacks->Count() && !uses; ++part)
            uses = (*stacks)[part].UsesMaterial(material);
        if (!uses) continue;
        // The flag is set before the call so that SyncMaterialStacks finds it.
        object->AddFlags(Object::kUpdateMaterials);
        object->SyncMaterialStacks();
    }
    material->SetTexturesDirty(true);
}

// Makes a finished change visible outside the panes: the editor's swatch, the docks, the bins and
// the material's index entry. It does not touch the channels, so WritePane has to come first.
void DravMaterialPanel::PublishMaterialChange() {
    if (currentStyle == nullptr) return;
    currentStyle->SetThumbnailStale(true);
    // Rebuilt before any of the redraws below, so that they show the new look.
    currentStyle->RebuildThumbnail();
    swatch->Redraw();
    // The docks are found by the material's name, while the object bin further down is given the
    // material itself.
    if (auto* docks = dynamic_cast<DravPalettePanel*>(OpenPanel(7))) docks->RefreshDocksHolding(currentStyle->GetName());
    RefreshPanel(8, 0);
    RefreshPanel(1, 1);
    if (auto* bin = dynamic_cast<DravObjectStylePanel*>(OpenPanel(5)))
        bin->UpdateSwatchesUsingMaterial(currentStyle->GetMaterial());
    if (GetApp() != nullptr && GetApp()->GetSceneManager() != nullptr)
        GetApp()->GetSceneManager()->WriteMaterialSwatchIndex(currentStyle, !currentStyle->IsPlaced());
}

// Clears every reference to the material from the panel, its swatch and all panes, hidden ones
// included. Nothing is offered or removed from the list. The next SetMaterialStyle then starts as
// if no material had been shown.
void DravMaterialPanel::ForgetMaterial() {
    currentStyle = nullptr;
    pristine = true;
    swatch->SetStyle(nullptr, false);
    for (auto& pane : panes) pane->SetChannel(nullptr);
}

// Covers the hidden panes too, so no selection can survive out of sight.
void DravMaterialPanel::DeselectAllBlocks() {
    for (auto& pane : panes) pane->DeselectAll();
}

void DravMaterialPanel::RenameMaterial() {
    if (currentStyle == nullptr) return;
    // The whole text is handed over (names hold up to 255 characters).
    char name[256];
    std::snprintf(name, sizeof name, "%s", nameField->GetText().c_str());
    // An empty field or an unchanged name is no renaming.
    if (name[0] == '\0' || std::strcmp(name, currentStyle->GetName()) == 0) return;
    if (!ValidateNewName(name, SwatchKind::Material)) {
        // A refused name stays in the field with the focus on it, so that the person can correct
        // it.
        nameField->SetKeyboardFocus(true);
        return;
    }
    // Copied before the renaming, because the swatch file is still known by the old name
    // afterwards.
    const std::string oldName = currentStyle->SwatchName();
    if (!currentStyle->Rename(name)) {
        nameField->SetKeyboardFocus(true);
        return;
    }
    DravSceneManager* scenes = GetApp() != nullptr ? GetApp()->GetSceneManager() : nullptr;
    if (scenes != nullptr) scenes->RenameSwatchFile(SwatchKind::Material, oldName.c_str(), currentStyle->GetName());
    // The field shows the name the style really has now, which is read back from it and not taken
    // from the typed text.
    nameField->SetText(currentStyle->GetName());
    swatch->UpdateToolTip();
    swatch->Redraw();
    if (scenes != nullptr) scenes->WriteMaterialSwatchIndex(currentStyle, !currentStyle->IsPlaced());
}

// The numbers are those given to the menu entries in the constructor. Choosing another material
// goes through ChooseMaterialStyle, so commands 1 and 2 can be undone.
void DravMaterialPanel::HandleMaterialCommand(int32_t command) {
    DravMaterialManager* materials = Materials();
    DravSceneManager* scenes = GetApp() != nullptr ? GetApp()->GetSceneManager() : nullptr;
    if (materials == nullptr || scenes == nullptr) return;
    switch (command) {
        case 1:
            ChooseMaterialStyle(nullptr);
            scenes->WriteMaterialSwatchIndex(currentStyle, true);
            break;
        case 2:
            if (currentStyle != nullptr) {
                DravMaterialStyle* copy = materials->Styles().DuplicateMaterialStyle(*currentStyle, false);
                ChooseMaterialStyle(copy);
                scenes->WriteMaterialSwatchIndex(copy, true);
            }
            RefreshPanel(8, 0);
            break;
        case 3:
            // A style already in the bin is not added a second time; the panel refresh happens
            // either way.
            if (currentStyle != nullptr && currentStyle->GetRow() == -1) {
                materials->Styles().AddAt(currentStyle, -2, -2);
                scenes->WriteMaterialSwatchIndex(currentStyle, false);
            }
            RefreshPanel(8, 0);
            break;
        case 4:
        case 5:
            // Both commands need a selected row. Without one neither function is called and the
            // person hears a beep, as also when the function itself fails.
            if (SelectionKind() != kRowSelected || !(command == 4 ? DeleteSelectedBlock() : DuplicateSelectedBlock()))
                GetUIServices().Beep();
            break;
        case 6: CopySelection(); break;
        case 7: PasteSelection(); break;
        default: break;
    }
}

// The channel textures made at the old preview size go; they are made again at the new one.
static void ReleasePreviewTextures(MaterialX& material) {
    TolbraneApp* app = GetApp();
    DravSceneManager* scenes = app != nullptr ? app->GetSceneManager() : nullptr;
    // Transparency, channels 3 and 8, is left out of this list.
    for (int32_t channel : {0, 1, 2, 4, 5, 6, 7, 9}) {
        MediaEntry* entry = material.GetChannelTexture(channel);
        if (entry == nullptr) continue;
        // The material lets go of the entry before the cache does, so it never points at one that
        // was released.
        material.SetChannelTexture(channel, nullptr);
        if (scenes != nullptr) scenes->GetMediaCache().Release(entry);
    }
}

// Whether the command under way already took its undo step for the material: the newest
// step, taken since the command began, holds that material alone.
static bool StepTakenThisCommand(MaterialX& material) {
    SceneX* scene = material.GetScene();
    if (scene == nullptr) return false;
    UndoHistory& history = scene->GetUndoHistory();
    // Without an unsettled step nothing was recorded since the command began. The test of Top also
    // keeps the index below from becoming negative.
    if (!history.HasUnsettled() || history.Top() <= 0) return false;
    // Top is one past the newest step: with Top at 3 the newest is record 2.
    const UndoRecord* newest = history.RecordAt(history.Top() - 1);
    return newest != nullptr && newest->type == UndoRecord::kTypeMembers && newest->names.Count() == 1 &&
           newest->names[0].IsBound() && std::strcmp(newest->names[0].Name(), material.GetName()) == 0;
}

// Whether the project holds the material the editor shows: a swatch of the bin is the
// library's, and a project write saves its material only where something in the scene wears
// it; the editor's own material (no swatch of the bin) is kept with the project.
static bool ProjectHoldsMaterial(const DravMaterialStyle& style, MaterialX& material) {
    SceneX* scene = material.GetScene();
    // A style outside the bin belongs to the project, so its edits are always recorded; without a
    // scene there is nobody to ask.
    if (!style.IsPlaced() || scene == nullptr) return true;
    const bool kept = material.IsAlwaysSaved();
    // SetMaterialStyle marks the shown material as always saved. The mark is lifted while the
    // scene is asked, so that the answer rests on what wears the material, and is then put back as
    // it was.
    material.SetAlwaysSaved(false);
    const bool worn = scene->MarkDependentsChanged(&material);
    material.SetAlwaysSaved(kept);
    return worn;
}

// Sorts the notices by their control. The one before a change takes the undo step and goes no
// further. Clicks, renaming and menu commands finish in their own branches; a pane that wrote its
// values and the preview button go on to the common end, which publishes the change.
bool DravMaterialPanel::HandleEvent(qvEvent& event) {
    const int32_t id = event.id, value = event.value;
    MaterialX* material = currentStyle != nullptr ? currentStyle->GetMaterial() : nullptr;
    if (value == qvControl::kBeforeChangeValue) {
        // One gesture, one step: a control may tell of the coming change more than once (a
        // check box before its change and with it, a block's row and then its pane); the
        // first notice keeps the material as it stood, and the later ones would only hold
        // the same again. An edit of a bin swatch nothing wears changes no part of the
        // project, and takes no step.
        if (material != nullptr && !StepTakenThisCommand(*material) && ProjectHoldsMaterial(*currentStyle, *material))
            RecordUndoForMember(*material, false);
        return true;
    }
    DravMaterialManager* materials = Materials();
    if (id == kSwatchId) {
        if (materials != nullptr) materials->Styles().ClickSelect(currentStyle, event.shift);
        RedrawSwatch();
        RefreshPanel(7, 0);
        RefreshPanel(8, 0);
        return false;
    }
    if (id >= kFirstPaneId && id < kFirstPaneId + kChannels) {
        const int32_t channel = id - kFirstPaneId;
        DravMaterialChannel& pane = *panes[size_t(channel)];
        // Clears the other panes before the new selection is made, so that a menu command finds a
        // selection in one pane at most.
        if (value == DravMaterialChannel::kNotifySelecting) DeselectAllBlocks();
        // Adding or removing a block changes the height of the pane's contents, so the open height
        // is measured again and the pane opened to it.
        if (value == DravMaterialChannel::kNotifyStack) {
            pane.SetOpenHeight(pane.StackBottom());
            pane.Expand(true);
        }
        // Other notices, such as opening or selecting, change the layout and the menu but not the
        // material, and so publish nothing.
        const bool write = value == DravMaterialChannel::kNotifyStack || value == DravMaterialChannel::kNotifyValue;
        if (write) WritePane(channel);
        LayOutChannels(true);
        UpdateCommandMenu();
        if (!write) return false;
        UpdateObjectsUsingMaterial();
    } else if (id == kNameId) {
        if (value == 0) RenameMaterial();
        RefreshPanel(8, 0);
        return false;
    } else if (id == kMenuId) {
        HandleMaterialCommand(value);
        UpdateCommandMenu();
        RefreshPanel(8, 0);
        RefreshPanel(7, 0);
        return false;
    } else if (id == kPreviewId) {
        if (material == nullptr) return false;
        // The old textures go only if the dialog reports a change; otherwise they stay in use.
        if (AskMaterialPreviewTextureSize(*material)) ReleasePreviewTextures(*material);
        ShowChannelsForStyle();
    } else {
        return false;
    }
    // Reached after a written value or the preview button. From here on SetMaterialStyle asks
    // before it drops this material.
    pristine = false;
    PublishMaterialChange();
    RefreshPanel(8, 0);
    // Panels 14 and 15 are refreshed only while panel 1 is open.
    if (OpenPanel(1) != nullptr) {
        RefreshPanel(1, 0);
        RefreshPanel(14, 1);
        RefreshPanel(15, 1);
    }
    return false;
}
