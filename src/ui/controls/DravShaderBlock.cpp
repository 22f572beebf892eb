/*
 * Shows and edits one shader block of a material: its on/off state, blend mode and opacity, and an
 * RGB and an alpha half, each with a shader, transform, blur, invert and repeat. The control keeps
 * its own block; child events reach HandleEvent, which changes that block, loads it back into the
 * controls, renders the thumbnails again and tells the parent. A notice that a change is coming
 * goes to the parent before edits, so it can still see the old state. Transform and blur run in
 * modal dialogs whose values also come back as events while they are open, and queued scripts can
 * work those dialogs in place of a user.
 */
#include "ui/controls/DravShaderBlock.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "ui/dialogs/DravTransformDialog.h"
#include "ui/dialogs/DravValueDialog.h"
#include "render/ImageBuffer.h"
#include "materials/Shader.h"
#include "materials/ShaderColor.h"
#include "materials/ShaderGradient.h"
#include "materials/ShaderGrid.h"
#include "materials/ShaderImage.h"
#include "materials/ShaderLayerMap.h"
#include "materials/ShaderNoisePerlin.h"
#include "materials/ShaderNoiseWorley.h"
#include "foundation/Matrix4.h"
#include "foundation/SystemUtilities.h"
#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvPictureFrame.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvPicture.h"

#include "platform/win/WindowPresentation.h"

#include <algorithm>
#include <deque>
#include <cmath>
#include <string>

namespace {

// Colour channels are 16-bit here: 45874 of 65535 is 70 percent.
constexpr uint16_t kGrey70 = 45874;
const qvColor kEntryGrey(kGrey70, kGrey70, kGrey70, qvColor::kModelRGB);

constexpr const char* kTypeMenuHelp =
    "If you are running the plug-in version,\rLayer Maps will appear at the bottom\rof this menu.\r\rTo get Layer "
    "Maps to appear, activate\rthem in the After Effects, Effect Controls\rwindow.";

// Takes a position and a size where qvRect wants edges: Box(42, 1, 18, 18) gives the rectangle 42,
// 1, 60, 19.
qvRect Box(int32_t x, int32_t y, int32_t width, int32_t height) { return qvRect(x, y, x + width, y + height); }

}  // namespace

// Brings a repeated texture coordinate into 0..1. A coordinate already inside stays as it is
// (1 stays 1); a far one wraps in one step, and one that is not finite becomes 0.
static double WrapUnit(double value) {
    // Without this test, floor would hand an infinity or a NaN on to the shader's evaluation.
    if (!std::isfinite(value)) return 0.0;
    if (value >= 0.0 && value <= 1.0) return value;
    // 2.25 becomes 0.25 and -0.25 becomes 0.75. A whole number outside the range, such as 3,
    // becomes 0.
    return value - std::floor(value);
}

// Builds an empty entry: the window comes first because the child controls take it as their
// parent. The controls show only their starting state until LoadFromBlock is called, and
// thumbnailImage has to exist by then because RenderThumbnails writes into it.
DravShaderBlock::DravShaderBlock(const qvRect& frame, qvWindow* parent, int32_t id, bool grey)
    : qvControl(frame, parent, "", id), greyValue(grey) {
    Create();
    SetBackgroundColor(kEntryGrey, false);
    BuildControls();
    thumbnailImage = std::make_unique<ImageBuffer>(kThumbWidth, kThumbHeight, kPixelFloat);
    block.Reset(true);
}

DravShaderBlock::~DravShaderBlock() {
    // Children first: they refer to this window as their parent.
    children.clear();
}

// Makes the child controls and gives each the id that HandleEvent switches on. The `children` list
// owns them; members such as combinedThumb and rgbType are plain pointers into it and are valid
// only as long as it is.
void DravShaderBlock::BuildControls() {
    const int32_t w = frame.GetWidth();
    auto add = [this](auto control) {
        auto* raw = control.get();
        children.push_back(std::move(control));
        return raw;
    };
    auto thumb = [&](qvRect rect, int32_t id, const char* tip) {
        auto* control = add(std::make_unique<qvPictureFrame>(rect, this, id));
        control->SetToolTip(tip, false);
        return control;
    };
    auto button = [&](qvRect rect, int32_t id, int32_t up, int32_t down, const char* tip) {
        auto* control = add(std::make_unique<qvPictureButton>(rect, this, id));
        control->SetNormalPicture(up);
        control->SetPressedPicture(down);
        control->SetToolTip(tip, false);
        return control;
    };
    auto typeMenu = [&](qvRect rect, int32_t id, const char* tip) {
        auto* menu = add(std::make_unique<qvMenu>(rect, this, id));
        menu->AddItem("None", 1);
        menu->AddSeparator();
        const char* names[] = {"Color", "Image", "Gradient", "Cloudy Noise", "Cellular Noise", "Grid"};
        // Menu values start at 2 because "None" is 1, so "Color" is 2 and "Grid" is 7. They must
        // equal the shader kinds: CreateShader switches on the value and LoadTypeMenu selects by
        // Kind().
        for (int32_t i = 0; i < 6; ++i) menu->AddItem(names[i], i + 2);
        TolbraneApp* app = GetApp();
        DravSceneManager* manager = app != nullptr ? app->GetSceneManager() : nullptr;
        if (manager != nullptr && !manager->LinkedLayerMaps().empty()) {
            menu->AddSeparator();
            // A layer map's value is its number plus 7, which keeps it clear of the fixed types;
            // CreateShader takes the 7 off again. Layer map 3 has the value 10. The list of linked
            // maps is read once, while the menu is being built.
            for (int32_t n : manager->LinkedLayerMaps()) menu->AddItem(("Layer Map " + std::to_string(n)).c_str(), n + 7);
        }
        menu->SetToolTip(tip, false);
        menu->SetHelpText(kTypeMenuHelp, false);
        return menu;
    };

    combinedThumb = thumb(Box(5, 5, kThumbWidth, kThumbHeight), kCombinedThumb, "Click to select the Shader Block");
    combinedThumb->SetHelpText("Select this thumbnail to use the Delete, Duplicate,\rCopy and Paste commands, found in "
                               "the Material\rCommands menu.",
                               false);
    activeBox = add(std::make_unique<qvCheckbox>(Box(42, 1, 18, 18), this, "", kActiveBox, true, false, &kEntryGrey));
    activeBox->SetToolTip("Turn this shader On or Off", false);
    blendSlider = add(std::make_unique<qvMenuSlider>(Box(102, 6, 100, 24), this, kBlendMenu, 0, 100, 100, true, false));
    const char* blends[] = {"Normal", "Screen", "Multiply", "Overlay", "Soft Light", "Add",
                            "Magic Glue 1", "Magic Glue 2", "Magic Glue 3"};
    // The value chosen here is stored as the block's blendingStyle, so the order of the names
    // fixes what a stored style means: "Normal" is 1 and "Multiply" is 3. A new mode belongs at
    // the end.
    for (int32_t i = 0; i < 9; ++i) blendSlider->Menu()->AddItem(blends[i], i + 1);
    blendSlider->SetToolTipAll("Blend Mode\rThe slider sets Opacity");
    static constexpr const char* kBlendHelp =
        "Sets how this shader is combined\rwith the shaders below it.\r\rThe slider sets how much this layer\rcontributes "
        "to the blending.\r\rIf slider dragging gets slow, hold\rthe Shift key down to turn off\rreal-time interaction.";
    blendSlider->SetHelpText(kBlendHelp, false);
    blendSlider->Menu()->SetHelpText(kBlendHelp, false);
    button(Box(w - 52, 5, 15, 15), kMoveUp, 20649, 20649, "Move this shader up in the stack");
    button(Box(w - 37, 5, 15, 15), kMoveDown, 20650, 20650, "Move this shader down in the stack");
    button(Box(w - 22, 5, 15, 15), kDelete, 20645, 20645, "Delete this shader");

    // The RGB and alpha halves: caption, thumbnail, settings, transform, blur, invert and
    // repeat buttons, and the type menu; the alpha half's ids follow the RGB half's by 7.
    struct Half {
        const char* caption;
        int32_t captionX, captionWidth, thumbX;
        const char* name;
        const char* invertTip;
        const char* typeTip;
    };
    const Half halves[2] = {
        {"RGB", 24, 29, 53, "RGB", "Invert the RGB shader", "Choose which type of shader\rwill create the RGB color"},
        {"Alpha", 162, 33, 195, "Alpha", "Flips the effect of the alpha channel",
         "Choose which type of shader\rwill create the Alpha mask"},
    };
    for (int32_t h = 0; h < 2; ++h) {
        const Half& half = halves[h];
        // The ids of a half run on from its thumbnail: settings +1, transform +2, blur +3, invert
        // +4, repeat +5, type +6. With seven ids to a half, the alpha thumbnail is kRgbThumb + 7,
        // and the id constants must keep to this pattern.
        const int32_t id = kRgbThumb + 7 * h;  // the thumbnail; settings .. type follow
        // For the RGB half this is 53 + 38 = 91. The five buttons of 14 pixels then stand at 91,
        // 105, 119, 133 and 147, and the type menu below them is as wide as all five, 70 pixels.
        const int32_t x = half.thumbX + 38;    // the first button
        const std::string shader = std::string(" the ") + half.name + " shader";
        add(std::make_unique<qvCaption>(Box(half.captionX, 53, half.captionWidth, 15), this, half.caption));
        qvPictureFrame* picture = thumb(Box(half.thumbX, 44, kThumbWidth, kThumbHeight), id,
                                       ("Double-click to change the settings for" + shader).c_str());
        button(Box(x, 44, 14, 14), id + 1, 20638, 20638, ("Change the settings for" + shader).c_str());
        button(Box(x + 14, 44, 14, 14), id + 2, 20651, 20651, ("Change the transform for" + shader).c_str());
        button(Box(x + 28, 44, 14, 14), id + 3, 20837, 20837, ("Change the blur amount for" + shader).c_str())
            ->SetHelpText("Since the blur effect must be done for every shader evaluation,\rthis operation can "
                          "increase render times.",
                          false);
        invertButtons[h] = button(Box(x + 42, 44, 14, 14), id + 4, 20652, 20653, half.invertTip);
        if (h == 0) invertButtons[h]->SetHelpText("This is a quick way to invert a\rblack and white image.", false);
        repeatButtons[h] = button(Box(x + 56, 44, 14, 14), id + 5, 20654, 20655,
                                  "ON repeats the texture. OFF limits\rthe texture to 1 application.");
        qvMenu* menu = typeMenu(Box(x, 59, 70, 17), id + 6, half.typeTip);
        (h == 0 ? rgbThumb : alphaThumb) = picture;
        (h == 0 ? rgbType : alphaType) = menu;
    }

    // Placeholders until the first RenderThumbnails: black for the colour and the combined result,
    // white for an alpha that masks nothing.
    qvPicture black(kThumbWidth, kThumbHeight, 32);
    black.FillRGB(0, 0, 0);
    rgbThumb->SetPicture(&black);
    combinedThumb->SetPicture(&black);
    qvPicture white(kThumbWidth, kThumbHeight, 32);
    white.FillRGB(1, 1, 1);
    alphaThumb->SetPicture(&white);
}

// The title is set apart from the selection, so the closed menu shows the shader's own short name
// rather than the text of the menu entry.
void DravShaderBlock::LoadTypeMenu(qvMenu& menu, const Shader* shader) {
    if (shader == nullptr) {
        menu.SelectValue(1);
        menu.SetTitle("None", true, false);
        return;
    }
    menu.SelectValue(shader->Kind());
    menu.SetTitle(shader->ShortName(), true, false);
}

// Takes over the source block and brings every control in line with it. HandleEvent passes the
// control's own block to refresh the display after an edit; the copy is then skipped. `grey`
// applies to this rendering of the thumbnails.
void DravShaderBlock::LoadFromBlock(const ShaderBlock& source, bool grey) {
    if (&source != &block) {
        // useLumForAlpha belongs to this control rather than to the loaded block, so its value is
        // kept across the assignment.
        const bool lumForAlpha = block.useLumForAlpha;
        block.AssignFrom(source);
        block.useLumForAlpha = lumForAlpha;
    }
    TolbraneApp* app = GetApp();
    // Image shaders refer to images of the scene, so the block is linked to the current scene's
    // images before anything is rendered from it.
    if (app != nullptr && app->GetSceneManager() != nullptr) block.RelinkImages(app->GetSceneManager()->GetScene());
    if (block.active) activeBox->Check();
    else activeBox->Uncheck();
    blendSlider->Menu()->SelectValue(block.blendingStyle);
    // The block holds the opacity as a fraction and the slider shows percent: 0.25 appears as 25.
    // HandleEvent converts back with 0.01.
    blendSlider->SetSliderValue(block.blendingAmount * 100.0, true);
    // Both arrays must stay in the same order, since state i drives button i.
    const bool states[4] = {block.rgbInverted, block.rgbRepeat, block.alphaInverted, block.alphaRepeat};
    qvPictureButton* buttons[4] = {invertButtons[0], repeatButtons[0], invertButtons[1], repeatButtons[1]};
    for (int32_t i = 0; i < 4; ++i) {
        if (states[i]) buttons[i]->Press();
        else buttons[i]->Release();
    }
    LoadTypeMenu(*rgbType, block.GetRgbShader());
    LoadTypeMenu(*alphaType, block.GetAlphaShader());
    RenderThumbnails(grey, 7);
    Redraw();
}

// Evaluates the shader once per pixel over the unit square and stores colour multiplied by alpha.
// With alphaMode the picture shows the shader's alpha as a grey level instead of its colour.
// Without a shader the picture is opaque white, whatever `invert` says.
void DravShaderBlock::RenderShaderThumbnail(const Shader* shader, qvPicture& picture, bool grey, bool alphaMode,
                                            bool invert, bool repeat, bool lumForAlpha) {
    const int32_t w = picture.GetWidth();
    const int32_t h = picture.GetHeight();
    // Evaluate is not a const method, so the const has to come off for the call.
    Shader* evaluated = const_cast<Shader*>(shader);
    for (int32_t i = 0; i < h; ++i) {
        for (int32_t j = 0; j < w; ++j) {
            FloatColor c{1, 1, 1, 1};
            if (shader == nullptr) {
                picture.SetPixel(j, i, c);
                continue;
            }
            // The first and last pixels fall exactly on 0 and 1: in a picture 5 pixels wide,
            // column 1 gives u = 0.25. Rows count downwards while v grows upwards, so the top row
            // has v = 1. The size tests avoid dividing by zero for a picture one pixel wide or
            // high.
            double u = w > 1 ? double(j) / (w - 1) : 0.0;
            double v = h > 1 ? 1.0 - double(i) / (h - 1) : 1.0;
            if (shader->HasTransform()) {
                Point3 moved;
                TransformPoint3(moved, shader->TextureMatrix(), Point3{u, v, 0});
                u = moved.x;
                v = moved.y;
                // Wrapping is needed only after a transform, because untransformed coordinates
                // already lie in 0..1.
                if (repeat) {
                    u = WrapUnit(u);
                    v = WrapUnit(v);
                }
            }
            // Outside a texture that does not repeat there is nothing, so the pixel is
            // transparent. The inversion below still applies to it: in alpha mode, alpha 0 turns
            // into 1 and the area around the texture becomes white.
            if (!repeat && (u < 0 || u > 1 || v < 0 || v > 1)) {
                c = FloatColor{0, 0, 0, 0};
            } else {
                evaluated->Evaluate(c, alphaMode ? false : grey, u, v, u, v, 0.0, true);
                if (lumForAlpha) {
                    c.alpha = ShaderLuminance(c.red, c.green, c.blue);
                    c.Premultiply();
                    c.Unpremultiply();
                }
            }
            FloatColor out;
            // Inverting in alpha mode turns the alpha round: 0.25 gives 0.75 in all four channels.
            // Inverting a colour leaves its alpha alone and turns only the channels: red 0.2 at
            // alpha 0.5 is stored as 0.8 * 0.5 = 0.4. The grey case works from red and uses the
            // inverted level as its alpha too.
            if (!invert) {
                out = alphaMode ? FloatColor{c.alpha, c.alpha, c.alpha, c.alpha} : FloatColor{c.red * c.alpha, c.green * c.alpha, c.blue * c.alpha, c.alpha};
            } else if (alphaMode) {
                const float k = 1.0f - c.alpha;
                out = FloatColor{k, k, k, k};
            } else if (grey) {
                const float k = 1.0f - c.red;
                out = FloatColor{k * k, k * k, k * k, k};
            } else {
                out = FloatColor{(1 - c.red) * c.alpha, (1 - c.green) * c.alpha, (1 - c.blue) * c.alpha, c.alpha};
            }
            picture.SetPixel(j, i, out);
        }
    }
}

// `parts` is a set of bits: 1 for the combined thumbnail, 2 for RGB and 4 for alpha, so 7 updates
// all three. The RGB and alpha pictures are rendered whatever the bits are, because the combined
// one is made from them.
void DravShaderBlock::RenderThumbnails(bool grey, int32_t parts) {
    Shader* rgb = block.GetRgbShader();
    Shader* alpha = block.GetAlphaShader();
    qvPicture rgbPicture(kThumbWidth, kThumbHeight, 32);
    qvPicture alphaPicture(kThumbWidth, kThumbHeight, 32);
    RenderShaderThumbnail(rgb, rgbPicture, grey, false, block.rgbInverted, block.rgbRepeat, false);
    // The mask comes from the alpha shader's grey level if there is one. Otherwise it is the RGB
    // shader's own alpha, or its luminance with useLumForAlpha, using the RGB repeat flag so that
    // the mask covers the same area as the colour. With neither shader it is plain white.
    if (alpha != nullptr)
        RenderShaderThumbnail(alpha, alphaPicture, true, false, block.alphaInverted, block.alphaRepeat, false);
    else if (rgb != nullptr)
        RenderShaderThumbnail(rgb, alphaPicture, grey, true, block.alphaInverted, block.rgbRepeat, block.useLumForAlpha);
    else
        RenderShaderThumbnail(nullptr, alphaPicture, grey, true, block.alphaInverted, block.alphaRepeat, false);
    if ((parts & 2) != 0) rgbThumb->SetPicture(&rgbPicture);
    if ((parts & 4) != 0) alphaThumb->SetPicture(&alphaPicture);
    if ((parts & 1) == 0) return;
    qvPicture combined(kThumbWidth, kThumbHeight, 32);
    for (int32_t y = 0; y < kThumbHeight; ++y) {
        for (int32_t x = 0; x < kThumbWidth; ++x) {
            const uint8_t* colour = rgbPicture.PixelAddress(x, y);
            const uint8_t* mask = alphaPicture.PixelAddress(x, y);
            // Pixels are stored as blue, green, red, alpha, so index 2 reads the mask's red as its
            // level. For a colour byte of 200 and a mask of 128, a is about 0.502 and the result
            // is 100, as the fraction is cut off.
            const double a = mask[2] / 255.0;
            const auto b = uint8_t(colour[0] * a);
            const auto g = uint8_t(colour[1] * a);
            const auto r = uint8_t(colour[2] * a);
            uint8_t* out = combined.PixelAddress(x, y);
            out[0] = b;
            out[1] = g;
            out[2] = r;
            out[3] = mask[2];
            // The same combined pixels are kept as floats in 0..1, made from the rounded bytes so
            // that they match the picture shown.
            thumbnailImage->SetPixel(x, y, FloatColor{r / 255.0f, g / 255.0f, b / 255.0f, float(a)});
        }
    }
    combinedThumb->SetPicture(&combined);
    for (qvPictureFrame* frameControl : {rgbThumb, alphaThumb, combinedThumb}) frameControl->Redraw();
}

// Makes the shader chosen in a type menu and opens its editor at once. "None" matches no case and
// gives null, which empties that half when HandleEvent stores it. The block still holds the
// previous shader until the caller stores the new one, and `current` points to that previous
// shader.
std::unique_ptr<Shader> DravShaderBlock::CreateShader(int32_t type, int32_t editorEventId, const Shader* current) {
    std::unique_ptr<Shader> shader;
    switch (type) {
    case Shader::kKindColor: shader = std::make_unique<ShaderColor>(); break;
    case Shader::kKindImage: shader = std::make_unique<ShaderImage>(); break;
    case Shader::kKindGradient: shader = std::make_unique<ShaderGradient>(); break;
    case Shader::kKindNoisePerlin: shader = std::make_unique<ShaderNoisePerlin>(); break;
    case Shader::kKindNoiseWorley: shader = std::make_unique<ShaderNoiseWorley>(); break;
    case Shader::kKindGrid: shader = std::make_unique<ShaderGrid>(); break;
    default:
        if (type >= Shader::kKindLayerMap) {
            auto layer = std::make_unique<ShaderLayerMap>();
            layer->SetLayerIndex(type - 7);
            shader = std::move(layer);
        }
        break;
    }
    if (shader == nullptr) return nullptr;
    // Choosing the type a half already has keeps its settings as the starting point. Layer maps
    // are left out, so the index just picked from the menu stands.
    if (type < Shader::kKindLayerMap && current != nullptr && current->Kind() == type) shader->AssignSameClass(*current);
    // The editor's result is not looked at: the new shader is returned whichever way the editor
    // ends.
    shader->RunEditor(this, editorEventId, 0, false);
    return shader;
}

// The notice goes out before the editor opens, since the editor works directly on the block's
// shader. On false, HandleEvent stops without reloading the controls or reporting a change.
bool DravShaderBlock::EditShaderSettings(Shader* shader, int32_t editorEventId, bool fromThumbnail) {
    NotifyParent(kBeforeChangeValue, qvEvent::kOther);
    if (shader == nullptr) return false;
    if (!shader->IsEditable()) {
        Beep();
        return false;
    }
    return shader->RunEditor(this, editorEventId, 0, fromThumbnail);
}

// Ids 1 to 6 come from open dialogs and editors: 1 and 2 from the transform dialog, 3 and 4 from
// the blur dialog, 5 and 6 from the shader editors, the odd one being the RGB half. The other ids
// are the child controls. A case that breaks goes on to the reload and the change notice at the
// end; one that returns skips both.
bool DravShaderBlock::HandleEvent(qvEvent& event) {
    if (event.value == kBeforeChangeValue) {
        NotifyParent(kBeforeChangeValue, qvEvent::kOther);
        return true;
    }
    int32_t passOn = event.id;
    auto before = [this] { NotifyParent(kBeforeChangeValue, qvEvent::kOther); };
    // Relies on the RGB ids all coming before the alpha ids, with the RGB type menu the last of
    // its half.
    const bool rgbSide = event.id <= kRgbType;
    switch (event.id) {
    case 1:
    case 2:
        // The transform dialog's values apply live (its scale is shown inverted).
        if (Shader* shader = event.id == 1 ? block.GetRgbShader() : block.GetAlphaShader();
            shader != nullptr && transformDialog != nullptr) {
            bool translateOn = true, rotateOn = true, scaleOn = true;
            shader->SetTransform(transformDialog->GetTransform(translateOn, rotateOn, scaleOn, true));
        }
        // Dialog ids mean nothing to the parent, so a live change is reported under the settings
        // id of its half.
        passOn = event.id == 1 ? kRgbSettings : kAlphaSettings;
        break;
    case 5:
    case 6:
        passOn = event.id == 5 ? kRgbSettings : kAlphaSettings;
        break;
    case 3:
    case 4:
        // The blur dialog's value applies live; a cancel puts the old amount back.
        if (blurDialog != nullptr) {
            if (event.id == 3)
                block.SetRgbBlur(blurDialog->CurrentValue());
            else
                block.SetAlphaBlur(blurDialog->CurrentValue());
        }
        passOn = event.id == 3 ? kRgbSettings : kAlphaSettings;
        break;
    case kCombinedThumb:
        // Thumbnail events with value 1 or 2 are about selection and change nothing in the block,
        // so they are passed to the parent in their own form and the refresh is skipped.
        if (event.value == 1 || event.value == 2) {
            NotifyParent(event.value == 1 ? kNotifySelecting : kNotifySelected, qvEvent::kOther);
            return true;
        }
        break;
    case kActiveBox:
        before();
        block.active = activeBox->IsChecked();
        break;
    case kBlendMenu:
        // The notice must go out while the block still has the old mode. The handler runs for the
        // slider as well, and then the mode is unchanged and no notice is sent from here.
        if (blendSlider->Menu()->GetSelectedValue() != block.blendingStyle) before();
        block.blendingStyle = blendSlider->Menu()->GetSelectedValue();
        block.blendingAmount = blendSlider->GetSliderValue(true) * 0.01;
        break;
    case kRgbThumb:
    case kAlphaThumb:
        if (event.value == 1 || event.value == 2) {
            NotifyParent(event.value == 1 ? kNotifySelecting : kNotifySelected, qvEvent::kOther);
            return true;
        }
        if (event.value != 0) break;
        [[fallthrough]];
    case kRgbSettings:
    case kAlphaSettings: {
        if (event.value != 0) break;
        const bool fromThumbnail = event.id == kRgbThumb || event.id == kAlphaThumb;
        Shader* shader = rgbSide ? block.GetRgbShader() : block.GetAlphaShader();
        if (!EditShaderSettings(shader, rgbSide ? 5 : 6, fromThumbnail)) return true;
        break;
    }
    case kRgbTransform:
    case kAlphaTransform:
    case kRgbBlur:
    case kAlphaBlur: {
        Shader* shader = rgbSide ? block.GetRgbShader() : block.GetAlphaShader();
        if (shader == nullptr) {
            Beep();
            break;
        }
        // The notice comes before the dialog opens, because its values already reach the block
        // while it is open. The value returned afterwards is stored in any case: the accepted one,
        // or the old one after a cancel. `shader` is held through the whole dialog, so nothing
        // handled meanwhile may replace that half's shader.
        before();
        if (event.id == kRgbTransform || event.id == kAlphaTransform)
            shader->SetTransform(EditTransform(shader->GetTransform(), rgbSide ? 1 : 2));
        else if (rgbSide)
            block.SetRgbBlur(EditBlur(block.RgbBlur(), 3));
        else
            block.SetAlphaBlur(EditBlur(block.AlphaBlur(), 4));
        break;
    }
    case kRgbInvert:
        before();
        block.rgbInverted = !block.rgbInverted;
        break;
    case kRgbRepeat:
        before();
        block.rgbRepeat = !block.rgbRepeat;
        break;
    case kAlphaInvert:
        before();
        block.alphaInverted = !block.alphaInverted;
        break;
    case kAlphaRepeat:
        before();
        block.alphaRepeat = !block.alphaRepeat;
        break;
    case kRgbType:
        before();
        block.SetRgbShader(CreateShader(rgbType->GetSelectedValue(), 5, block.GetRgbShader()));
        break;
    case kAlphaType:
        before();
        block.SetAlphaShader(CreateShader(alphaType->GetSelectedValue(), 6, block.GetAlphaShader()));
        break;
    default:
        break;
    }
    LoadFromBlock(block, greyValue);
    NotifyParent(passOn, qvEvent::kOther);
    return true;
}

// ---- The transform and blur dialogs ------------------------------------------------------------

static std::deque<ShaderBlockDialogScript>& DialogScripts() {
    // A function-local static is built on first use, so scripts can be queued from other static
    // initialisers too.
    static std::deque<ShaderBlockDialogScript> scripts;
    return scripts;
}

void QueueShaderBlockDialogScript(ShaderBlockDialogScript script) { DialogScripts().push_back(std::move(script)); }
void ClearShaderBlockDialogScripts() { DialogScripts().clear(); }

namespace {

// The dialog now in its modal loop, kept at file level because a timer callback carries no pointer
// of its own. `finished` tells whether the dialog has already been closed by one of its buttons.
struct RunningDialog {
    qvWindow* dialog = nullptr;
    int32_t cancelId = 0;
    std::function<bool()> finished;
    ShaderBlockDialogScript script;
};
RunningDialog running;
constexpr UINT_PTR kDialogScriptTimer = 0x7EA;

// Runs inside the dialog's modal loop, as soon as that loop handles the timer message. A script
// that leaves its dialog open gets a cancel posted for it, so the loop ends.
void RunPendingDialogScript(HWND window, UINT, UINT_PTR id, DWORD) {
    // A window timer repeats until it is killed, and the script must run only once.
    KillTimer(window, id);
    // The script is taken out of `running` before it is called, because it may open another
    // dialog, and RunDialog then replaces `running` for that time.
    ShaderBlockDialogScript script = std::move(running.script);
    running.script = nullptr;
    qvWindow* dialog = running.dialog;
    if (dialog == nullptr) return;
    if (script) script(*dialog);
    if (running.dialog == dialog && !running.finished()) dialog->PostNotify(running.cancelId, 0, qvEvent::kCommand);
}

// Nobody could work a dialog: no screen and no test script.
bool DialogCannotRun() { return DialogScripts().empty() && GetWindowPresenter() == nullptr; }

// Runs the dialog modally (with the next script when one is queued).
void RunDialog(qvWindow& dialog, int32_t cancelId, std::function<bool()> finished) {
    // Dialogs can nest: the outer one's entry is set aside here and put back after the loop.
    // Putting it back also drops `finished`, which refers to a dialog in the caller's scope.
    const RunningDialog outer = std::move(running);
    running = RunningDialog{&dialog, cancelId, std::move(finished), nullptr};
    if (!DialogScripts().empty()) {
        running.script = std::move(DialogScripts().front());
        DialogScripts().pop_front();
        SetTimer(dialog.GetNativeHandle(), kDialogScriptTimer, 0, RunPendingDialogScript);
    }
    RunModalLoop(&dialog);
    running = outer;
}

// Where the dialogs were last (-10000: never shown yet) and the "Auto Apply" state, for
// the whole program.
struct DialogPlace {
    int32_t left = -10000, top = -10000;
    qvRect Rect() const {
        // At first the dialog opens at 100, 60 and so covers 100, 60 to 400, 250. Afterwards it
        // opens where it was last closed.
        const int32_t x = left <= -10000 ? 100 : left, y = top <= -10000 ? 60 : top;
        return qvRect(x, y, x + 300, y + 190);
    }
};
DialogPlace transformPlace, blurPlace;
bool transformAutoApply = true;

// The dialog shows how large the texture appears, the reverse of the scale on its coordinates: a
// scale of 4 is shown as 0.25. An axis of 0 has no inverse and stays 0.
NodeTransform WithInvertedScale(NodeTransform transform) {
    Point3 scale = transform.GetScale();
    for (double* axis : {&scale.x, &scale.y, &scale.z})
        if (*axis != 0.0) *axis = 1.0 / *axis;
    transform.SetScale(scale);
    return transform;
}

}  // namespace

// Returns the transform to store, or `current` unchanged if the dialog is cancelled or cannot run.
// `which` is the event id (1 or 2) under which the open dialog reports its live changes to
// HandleEvent.
NodeTransform DravShaderBlock::EditTransform(NodeTransform current, int32_t which) {
    if (DialogCannotRun()) return current;
    DravTransformDialog dialog(transformPlace.Rect(), "Transform", false, false, this, which, true);
    dialog.SetAutoApply(transformAutoApply);
    NodeTransform shown = WithInvertedScale(current);
    dialog.SetTransform(shown, true, true, true);
    // HandleEvent reads the live values through this pointer. It is set only around the modal
    // loop, because the dialog is a local object and is gone when this method returns.
    transformDialog = &dialog;
    RunDialog(dialog, DravTransformDialog::kCancelId, [&dialog] { return dialog.Accepted(); });
    transformDialog = nullptr;
    // The place and the "Auto Apply" state are read before the result is checked, so they are
    // remembered after a cancel as well.
    dialog.GetScreenPosition(transformPlace.left, transformPlace.top);
    transformAutoApply = dialog.IsAutoApply();
    dialog.Hide();
    // A cancel undoes what applied live.
    if (!dialog.Accepted()) return current;
    bool translateOn = true, rotateOn = true, scaleOn = true;
    return dialog.GetTransform(translateOn, rotateOn, scaleOn, true);
}

// Works like EditTransform, for the blur amount: live changes arrive in HandleEvent as event 3 or
// 4 through blurDialog, and a cancel returns the amount from before.
double DravShaderBlock::EditBlur(double current, int32_t eventId) {
    if (DialogCannotRun()) return current;
    DravValueDialog dialog(blurPlace.Rect(), nullptr, "Shader Blur", "Blur Amount", 0, true, 0.0, 10.0, this,
                           eventId);
    dialog.Slider()->SetValue(current);
    blurDialog = &dialog;
    RunDialog(dialog, DravValueDialog::kCancelId, [&dialog] { return dialog.Done(); });
    blurDialog = nullptr;
    dialog.GetScreenPosition(blurPlace.left, blurPlace.top);
    dialog.Hide();
    if (!dialog.Accepted()) return current;
    return dialog.CurrentValue();
}

void DravShaderBlock::SelectEntry() { combinedThumb->Select(); }

void DravShaderBlock::DeselectAll() {
    for (qvPictureFrame* frameControl : {combinedThumb, rgbThumb, alphaThumb}) {
        if (frameControl->IsSelected()) frameControl->SetSelected(false, false);
    }
}

// Hands out the control's own block, not a copy, so changes made through the pointer take effect
// here.
ShaderBlock* DravShaderBlock::SelectedBlock() { return combinedThumb->IsSelected() ? &block : nullptr; }

// A selected thumbnail whose half has no shader counts as nothing selected;
// HasSelectedShaderThumbnail returns true for it, so an empty half can still be pasted into.
Shader* DravShaderBlock::SelectedShader() {
    if (rgbThumb->IsSelected() && block.GetRgbShader() != nullptr) return block.GetRgbShader();
    if (alphaThumb->IsSelected() && block.GetAlphaShader() != nullptr) return block.GetAlphaShader();
    return nullptr;
}

bool DravShaderBlock::HasSelectedShaderThumbnail() const { return rgbThumb->IsSelected() || alphaThumb->IsSelected(); }

// Stores a clone, so the caller keeps its shader. Returns false and changes nothing when neither
// the RGB nor the alpha thumbnail is selected.
bool DravShaderBlock::PasteShader(const Shader& shader) {
    if (rgbThumb->IsSelected()) {
        block.SetRgbShader(shader.Clone());
        rgbThumb->Select();
    } else if (alphaThumb->IsSelected()) {
        block.SetAlphaShader(shader.Clone());
        alphaThumb->Select();
    } else {
        return false;
    }
    Redraw();
    return true;
}

// Paints only the background and its lines; the child controls are windows of their own.
bool DravShaderBlock::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    const int32_t w = frame.GetWidth();
    const int32_t h = frame.GetHeight();
    FillBox(dc, 0, 0, w, h, ColorRef(kEntryGrey));
    // The strip at the lower left, below the top row, is filled darker and left out of the entry's
    // shape: the outline steps in at x = 23, y = 40 and runs round it.
    FillBox(dc, 0, 41, 24, h, GreyRef(0x8000));
    const COLORREF line = GreyRef(39321);
    PenPath(dc, line, {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {23, h - 1}, {23, 40}, {0, 40}, {0, 0}});
    PenPath(dc, line, {{23, 40}, {w - 1, 40}});
    if (qvPicture* mark = GetSharedPicture(20656)) mark->Draw(canvas.Device(), 12, 41, mark->GetWidth());
    return true;
}
