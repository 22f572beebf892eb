/*
 * Shows one material channel as a collapsible pane: a column of shader block entries, a few
 * controls for the channel itself, and a small preview of the blended stack. SetChannel loads the
 * channel's blocks into entries, HandleEvent turns the user's actions into changes of the entry
 * list and numbered notices to the parent, and ApplyToChannel carries the entries' blocks back
 * into a channel. An entry's control id is kFirstEntryId plus its place in the stack, so a change
 * of order or number needs LayOutEntries before the next event can be routed. The subclasses add a
 * base colour or sliders, and override what counts as active and, for the colour, what the preview
 * shows behind the stack.
 */
#include "ui/controls/DravMaterialChannel.h"

#include "ui/controls/DravShaderBlock.h"

#include "render/ImageBuffer.h"
#include "materials/MaterialChannel.h"
#include "materials/ShaderBlock.h"
#include "foundation/SystemUtilities.h"
#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvColorControls.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvPictureFrame.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"

#include <algorithm>
#include <utility>

namespace {

// Components run over 16 bits, so 0x8000 is about half intensity. The checkboxes take the colour
// by address, which is valid for the whole run since the constant lives at file scope.
const qvColor kPaneGrey(0x8000, 0x8000, 0x8000, qvColor::kModelRGB);

// Takes a size where qvRect takes edges: Box(15, 5, 36, 32) spans x 15 to 51 and y 5 to 37.
qvRect Box(int32_t x, int32_t y, int32_t width, int32_t height) { return qvRect(x, y, x + width, y + height); }

}  // namespace

// The child controls are made inside Contents(), not in the pane itself, and their places are
// relative to it. The member collapsed must be set before LayOutEntries runs at the end, because
// it is the top of the stack.
DravMaterialChannel::DravMaterialChannel(const qvRect& frame, qvWindow* parent, int32_t id, int32_t collapsedHeight,
                                         bool grey)
    : qvTwirlyPane(frame, parent, id, "", false, true, collapsedHeight), greyValue(grey), collapsed(collapsedHeight) {
    qvWindow* inside = Contents();
    const int32_t w = frame.GetWidth();
    blankPicture = std::make_unique<qvPicture>(20836);
    thumbnail = std::make_unique<qvPictureFrame>(Box(15, 5, 36, 32), inside, kThumbnailId);
    // A blank picture without pixels leaves the frame empty. RenderThumbnail makes the same test
    // and falls back to a flat 0.5 grey.
    thumbnail->SetPicture(blankPicture->HasPixels() ? blankPicture.get() : nullptr);
    thumbnail->SetToolTip("If blank, click to Load a Texture Map.", false);
    thumbnail->SetHelpText("Once you see a little arrow next to the thumbnail,\rclick it to disclose the shader "
                           "controls.\r\rHoles in a texture map reveal the base color or\ranother map lower in the stack.",
                           false);
    channelBox = std::make_unique<qvCheckbox>(Box(51, 0, 95, 18), inside, "Channel", kChannelBoxId, true, false,
                                              &kPaneGrey);
    channelBox->SetToolTip("Turns this channel On or Off", false);
    // Placed from the right edge: the button spans w - 22 to w - 7, which leaves a margin of 7
    // pixels.
    addButton = std::make_unique<qvPictureButton>(Box(w - 22, 5, 15, 15), inside, kAddButtonId);
    addButton->SetNormalPicture(20644);
    addButton->SetPressedPicture(20644);
    addButton->SetToolTip("Add a new shader to this channel", false);
    LayOutEntries();
}

// The entries go first, then the controls added by subclasses, while Contents() and the pane's own
// controls still exist. Left to the members' own destruction, ownControls would go before entries,
// as it is declared after them.
DravMaterialChannel::~DravMaterialChannel() {
    entries.clear();
    ownControls.clear();
}

// The pointer is not owned and holds until the entry is removed or the stack is made again. An
// index outside the stack gives null.
DravShaderBlock* DravMaterialChannel::Entry(int32_t index) const {
    return index >= 0 && index < EntryCount() ? entries[size_t(index)].get() : nullptr;
}

// The title appears as the label of the on/off box; the pane underneath is built with an empty
// title.
void DravMaterialChannel::SetTitle(const char* text) { channelBox->SetLabel(text); }

void DravMaterialChannel::SetChannelOn(bool on) {
    if (on) channelBox->Check();
    else channelBox->Uncheck();
}

bool DravMaterialChannel::IsChannelOn() const { return channelBox->IsChecked(); }

// Keeps the pointer without owning it, so the channel must outlive its use here or be replaced by
// another call; null empties the pane. Each entry is made with the channel's settings block and
// then loaded from the real block. No notice goes to the parent, since nothing was edited.
void DravMaterialChannel::SetChannel(MaterialChannel* newChannel) {
    channel = newChannel;
    entries.clear();
    if (channel != nullptr) {
        for (int32_t i = 0; i < channel->BlockCount(); ++i) {
            // Index -1 appends, so entries.back() is the new entry and the stack keeps the
            // channel's order.
            AddEntry(&channel->BlockFromSettings(), -1);
            entries.back()->LoadFromBlock(*channel->GetBlock(i), greyValue);
        }
    }
    RenderThumbnail(channel);
    ShowOrHideTwirl();
    LayOutEntries();
}

// The target may be a channel other than the one shown. Entries that are switched off are written
// too. Neither a notice nor a new preview follows, so the caller sees to those, as ReplaceBlocks
// does.
void DravMaterialChannel::ApplyToChannel(MaterialChannel& target) {
    // The channel's list becomes exactly the entries' blocks, in stack order. Whether a block
    // takes its alpha from its luminance is the channel's rule, as every copy of the
    // material makes it.
    target.ForgetBlocks();
    for (auto& entry : entries) {
        entry->Block().useLumForAlpha = target.UsesLumForAlpha();
        target.AddBlock(&entry->Block());
    }
}

// Without a channel nothing happens and the present entries stay. The channel is written before
// the stack notice goes out, so a parent that reads it on that notice finds the new blocks. No
// kBeforeChangeValue is sent from here.
void DravMaterialChannel::ReplaceBlocks(const std::vector<ShaderBlock>& blocks) {
    if (channel == nullptr) return;
    entries.clear();
    const bool rayTraced = dynamic_cast<const MaterialChannelReflectivity*>(channel) != nullptr;
    for (const ShaderBlock& block : blocks) {
        AddEntry(&channel->BlockFromSettings(), -1);
        // Set before loading, so that LoadFromBlock finds the flag in place. ApplyToChannel sets
        // it again from the channel's own rule, so this value counts only until then.
        entries.back()->Block().useLumForAlpha = rayTraced;
        entries.back()->LoadFromBlock(block, greyValue);
    }
    ApplyToChannel(*channel);
    Notify(kNotifyStack);
    RenderThumbnail(channel);
    ShowOrHideTwirl();
    LayOutEntries();
}

// An empty result has two meanings: the thumbnail is not selected, or it is selected and the stack
// has no entries.
std::vector<ShaderBlock> DravMaterialChannel::CopyBlocksIfSelected() const {
    std::vector<ShaderBlock> out;
    if (!IsThumbnailSelected()) return out;
    out.reserve(entries.size());
    for (const auto& entry : entries) out.push_back(entry->Block());
    return out;
}

// The channel and the entries are relinked separately, and the entries get their turn even when no
// channel is set.
void DravMaterialChannel::RelinkImages(SceneX* scene) {
    if (channel != nullptr) channel->RelinkImages(scene);
    for (auto& entry : entries) entry->RelinkImage(scene);
}

// With three entries, index 1 to 3 inserts and selects, while -1, 0 and 4 append without
// selecting. Index 0 therefore does not put an entry on top. A null template leaves the new block
// as the entry made it.
bool DravMaterialChannel::AddEntry(const ShaderBlock* templateBlock, int32_t index) {
    const int32_t w = frame.GetWidth();
    // The id and top given here are provisional; LayOutEntries sets both from the entry's place.
    // Inserted at 1 among three entries, it is made with kFirstEntryId + 3 and ends with
    // kFirstEntryId + 1, while the old entries 1 and 2 become 2 and 3.
    auto entry = std::make_unique<DravShaderBlock>(Box(33, collapsed, w - 33, DravShaderBlock::kHeight), Contents(),
                                                   kFirstEntryId + EntryCount(), greyValue);
    // Taken before the move into the vector. It stays valid because the vector shifts the owning
    // pointers, not the entries themselves.
    DravShaderBlock* raw = entry.get();
    // Decided before the insertion, as EntryCount() grows with it.
    const bool insert = index >= 1 && index <= EntryCount();
    if (insert) entries.insert(entries.begin() + index, std::move(entry));
    else entries.push_back(std::move(entry));
    LayOutEntries();
    if (insert) raw->SelectEntry();
    if (templateBlock != nullptr) raw->Block().AssignFrom(*templateBlock);
    LayOutEntries();
    return true;
}

// Destroys the entry but does not lay out the rest: the ids of the entries below are then one too
// high until the caller runs LayOutEntries, as HandleEvent does.
bool DravMaterialChannel::RemoveEntry(int32_t index) {
    if (index < 0 || index >= EntryCount()) return false;
    entries.erase(entries.begin() + index);
    return true;
}

// The top entry cannot move, and false tells the caller so. The owning pointers are swapped, then
// LayOutEntries gives both entries new ids and places, so the moved one answers to index - 1.
bool DravMaterialChannel::MoveEntryUp(int32_t index) {
    if (index < 1 || index >= EntryCount()) return false;
    std::swap(entries[size_t(index)], entries[size_t(index - 1)]);
    LayOutEntries();
    return true;
}

// The last entry cannot move. On an empty stack the limit is -1, so index 0 is refused as well.
bool DravMaterialChannel::MoveEntryDown(int32_t index) {
    if (index < 0 || index >= EntryCount() - 1) return false;
    std::swap(entries[size_t(index)], entries[size_t(index + 1)]);
    LayOutEntries();
    return true;
}

// Entries keep their left and right edges and their height; just the top and the id follow from
// the place in the stack. With collapsed at 40 and two entries 80 high, the tops are 40 and 121,
// with a gap of one pixel.
void DravMaterialChannel::LayOutEntries() {
    int32_t y = collapsed;
    for (int32_t i = 0; i < EntryCount(); ++i) {
        DravShaderBlock& entry = *entries[size_t(i)];
        qvRect r;
        entry.GetFrame(r);
        const int32_t height = r.GetHeight();
        entry.SetFrame(qvRect(r.left, y, r.right, y + height));
        entry.SetControlId(kFirstEntryId + i);
        y += height + 1;
    }
    // The connector lines follow the entries.
    Contents()->Invalidate();
}

// Lays the entries out first, so the result is current but the call also moves controls. The gap
// under the last entry is not counted: for tops 40 and 121 and height 80 it gives 201.
int32_t DravMaterialChannel::StackBottom() {
    LayOutEntries();
    if (entries.empty()) return collapsed;
    qvRect r;
    entries.back()->GetFrame(r);
    return r.bottom;
}

// An empty stack always closes the pane and hides its disclosure button.
void DravMaterialChannel::ShowOrHideTwirl() {
    if (!entries.empty()) return ShowTwirl(false);
    TwirlButton()->Release();
    HideTwirl(true);
}

bool DravMaterialChannel::IsThumbnailSelected() const { return thumbnail->IsSelected(); }

void DravMaterialChannel::DeselectAll() {
    if (thumbnail->IsSelected()) thumbnail->SetSelected(false, false);
    for (auto& entry : entries) entry->DeselectAll();
}

// The first entry from the top with a selected block wins. The pointer leads into that entry, so
// it must not be kept once the stack changes.
ShaderBlock* DravMaterialChannel::SelectedEntryBlock() const {
    for (auto& entry : entries) {
        if (ShaderBlock* block = entry->SelectedBlock()) return block;
    }
    return nullptr;
}

Shader* DravMaterialChannel::SelectedShader() const {
    for (auto& entry : entries) {
        if (Shader* shader = entry->SelectedShader()) return shader;
    }
    return nullptr;
}

DravShaderBlock* DravMaterialChannel::SelectedEntry(int32_t* outIndex) const {
    for (int32_t i = 0; i < EntryCount(); ++i) {
        if (!entries[size_t(i)]->CombinedThumbnail()->IsSelected()) continue;
        if (outIndex != nullptr) *outIndex = i;
        return entries[size_t(i)].get();
    }
    if (outIndex != nullptr) *outIndex = -1;
    return nullptr;
}

bool DravMaterialChannel::HasSelectedShaderThumbnail() const {
    return std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e->HasSelectedShaderThumbnail(); });
}

// The test itself does the pasting: any_of stops at the first entry that accepts the shader, so
// entries after it are not asked.
bool DravMaterialChannel::PasteShader(const Shader& shader) {
    return std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e->PasteShader(shader); });
}

bool DravMaterialChannel::AnyBlockOn() const {
    return std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e->Block().active; });
}

bool DravMaterialChannel::IsActive() const { return IsChannelOn() && AnyBlockOn(); }

// Squares of 4 pixels: a pixel is grey when just one of its column and row numbers is odd. At (5,
// 0) the column is 1 and the row 0, which gives 0.8; at (5, 5) both are 1, which gives white.
FloatColor DravMaterialChannel::BackgroundAt(int32_t x, int32_t y) const {
    const bool grey = ((x / 4) % 2 == 1) != ((y / 4) % 2 == 1);
    const float v = grey ? 0.8f : 1.0f;
    return FloatColor{v, v, v, 1.0f};
}

// Works pixel by pixel from the last entry, the bottom of the stack, up to the first, with p as
// the result so far. IsActive and BackgroundAt are virtual, so a subclass changes the preview
// without overriding this. The channel passed in is asked just for UsesBaseValue; the blocks come
// from the entries.
void DravMaterialChannel::RenderThumbnail(MaterialChannel* previewed) {
    constexpr int32_t w = DravShaderBlock::kThumbWidth;
    constexpr int32_t h = DravShaderBlock::kThumbHeight;
    qvPicture picture(w, h, 32);
    const bool active = IsActive();
    const bool usesBase = previewed != nullptr && previewed->UsesBaseValue();
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            FloatColor p = BackgroundAt(x, y);
            if (!active) {
                p = blankPicture->HasPixels() ? blankPicture->GetPixel(x, y) : FloatColor{0.5f, 0.5f, 0.5f, 1.0f};
                picture.SetPixel(x, y, p);
                continue;
            }
            FloatColor c{0, 0, 0, 0};
            for (int32_t k = EntryCount() - 1; k >= 0; --k) {
                DravShaderBlock& entry = *entries[size_t(k)];
                const ShaderBlock& block = entry.Block();
                if (!block.active) continue;
                ImageBuffer& image = entry.ThumbnailImage();
                // An image smaller than the preview repeats its last column and row: with a width
                // of 32, x from 32 to 35 reads column 31.
                if (image.GetWidth() > 0)
                    c = image.GetPixel(std::clamp(x, 0, image.GetWidth() - 1), std::clamp(y, 0, image.GetHeight() - 1));
                // The upper end alone is limited: 1.5 counts as 1, while 0.25 turns an alpha of
                // 0.8 into 0.2.
                const float amount = block.blendingAmount < 1.0 ? float(block.blendingAmount) : 1.0f;
                c.alpha *= amount;
                // Without a base value there is nothing to blend onto, so the bottom entry
                // replaces the checkerboard, alpha included. The test goes by place: if the last
                // entry is off, the one above it blends over the background.
                if (k == EntryCount() - 1 && !usesBase) p = c;
                else c.BlendWithMode(block.blendingStyle, p, true);
            }
            p.Premultiply();
            picture.SetPixel(x, y, p);
        }
    }
    thumbnail->SetPicture(&picture);
}

// Draws a trunk line down the left side with a branch to each entry, each with a shadow line
// beside it.
void DravMaterialChannel::DrawContents(HDC dc) {
    if (entries.empty()) return;
    qvPicture* mark = GetSharedPicture(20648);
    const int32_t markHeight = mark != nullptr && mark->GetHeight() > 0 ? mark->GetHeight() : 8;
    // 37 is the lower edge of the thumbnail (5 + 32), so the trunk starts one mark height below
    // it, or 8 pixels if the picture is absent.
    const int32_t y0 = 37 + markHeight;
    const COLORREF shadow = GreyRef(23129);
    int32_t from = y0;
    for (int32_t i = 0; i < EntryCount(); ++i) {
        // The step of 81 has to equal an entry's height plus the one pixel gap of LayOutEntries,
        // or the branches drift off their entries. With a mark 8 high, y0 is 45 and the branches
        // lie at 65, 146 and 227.
        const int32_t row = y0 + 81 * i + 20;
        // For entries in between, the shadow under the branch starts at x 25, right of the trunk
        // at 24, so it does not cut the trunk. The first and last start at 23; the first one's
        // overlap is drawn over by the next piece of trunk.
        const bool end = i == 0 || i == EntryCount() - 1;
        PenPath(dc, RGB(0, 0, 0), {{24, from}, {24, row}});
        PenPath(dc, RGB(0, 0, 0), {{24, row}, {32, row}});
        PenPath(dc, shadow, {{23, from}, {23, row + (end ? 1 : 0)}});
        PenPath(dc, shadow, {{end ? 23 : 25, row + 1}, {32, row + 1}});
        from = row;
    }
}

// Sorts events by id: the disclosure button goes to the base class, ids below kFirstEntryId are
// the pane's own controls, and the rest name an entry by its index, with the action in
// event.value.
bool DravMaterialChannel::HandleEvent(qvEvent& event) {
    // Tested before the ids, so a before-change notice from whatever child goes straight up and is
    // not taken for the change itself.
    if (event.value == kBeforeChangeValue) {
        Notify(kBeforeChangeValue);
        return true;
    }
    if (event.id == kTwirlId) return qvTwirlyPane::HandleEvent(event);
    if (event.id < kFirstEntryId) {
        switch (event.id) {
        case kThumbnailId:
            if (event.value == 1) Notify(kNotifySelecting);
            // A click on the thumbnail of an empty stack acts as the add button with value -1. The
            // copy leaves the caller's event as it was.
            if (entries.empty()) {
                qvEvent add = event;
                add.id = kAddButtonId;
                add.value = -1;
                HandleEvent(add);
            }
            return false;
        case kChannelBoxId:
            Notify(kBeforeChangeValue);
            Notify(kNotifyValue);
            return false;
        case kAddButtonId: {
            Notify(kBeforeChangeValue);
            if (!IsChannelOn()) channelBox->Check();
            // A negative value asks for the channel's default block at the end of the stack; other
            // values take the settings block and serve as the index for AddEntry.
            if (event.value < 0) {
                AddEntry(channel != nullptr ? &channel->DefaultBlock() : nullptr, -1);
            } else {
                AddEntry(channel != nullptr ? &channel->BlockFromSettings() : nullptr, event.value);
            }
            // AddEntry appends for values up to 0, so the new entry is then the last one;
            // otherwise it is looked up at the index where it was inserted.
            DravShaderBlock* added = event.value <= 0 ? entries.back().get() : Entry(event.value);
            // AddEntry assigned the block's values without LoadFromBlock, so the entry is loaded
            // now from its own block. LoadFromBlock must therefore accept its own block as the
            // source.
            if (added != nullptr) added->LoadFromBlock(added->Block(), greyValue);
            if (event.value < 0 && !entries.empty()) {
                // The default block holds an image shader: its settings open at once.
                qvEvent open = event;
                open.id = DravShaderBlock::kRgbSettings;
                open.value = 0;
                entries.front()->HandleEvent(open);
            }
            ShowTwirl(true);
            Notify(kNotifyStack);
            return false;
        }
        default:
            return false;
        }
    }
    const int32_t index = event.id - kFirstEntryId;
    switch (event.value) {
    case 7: Notify(kNotifySelecting); break;
    case 8: Notify(kNotifySelected); break;
    case 10:
        Notify(kBeforeChangeValue);
        Notify(kNotifyValue);
        break;
    case 12:
    case 13:
        // A move refused at either end of the stack sends no notice, just a beep.
        if (event.value == 12 ? MoveEntryUp(index) : MoveEntryDown(index)) {
            Notify(kBeforeChangeValue);
            Notify(kNotifyValue);
        } else {
            Beep();
        }
        break;
    case 14:
        Notify(kBeforeChangeValue);
        // The layout comes before the notice, so the remaining entries have their proper ids when
        // the parent reacts. If that was the last entry, ShowOrHideTwirl then closes the pane.
        if (RemoveEntry(index)) {
            LayOutEntries();
            Notify(kNotifyStack);
            ShowOrHideTwirl();
        }
        break;
    default:
        if ((event.value >= 1 && event.value <= 4) || event.value == 11 || (event.value >= 15 && event.value <= 28))
            Notify(kNotifyValue);
        break;
    }
    return true;
}

// ownControls owns the slider, and the raw pointer returned holds until the destructor clears that
// list. The range starts as 0 to 100; SetSliderRange can change it for the first slider.
qvSlider* DravMaterialChannel::AddValueSlider(const qvRect& rect, int32_t id, const char* label, const char* tip) {
    auto slider = std::make_unique<qvSlider>(label, rect, Contents(), id, qvSliderSetup{.minimum = 0, .maximum = 100,
                                                                                        .value = 0});
    slider->SetBackgroundColor(kPaneGrey, false);
    if (tip != nullptr) slider->SetToolTip(tip, false);
    qvSlider* raw = slider.get();
    ownControls.push_back(std::move(slider));
    return raw;
}

// Ids 100 to 102 form the group that HandleEvent tests for. The dropper is given the swatch's
// address, so the two have to live equally long, and ownControls holds both.
DravMaterialChannelColor::DravMaterialChannelColor(const qvRect& frame, qvWindow* parent, int32_t id,
                                                   int32_t collapsedHeight, bool grey)
    : DravMaterialChannel(frame, parent, id, collapsedHeight, grey) {
    auto box = std::make_unique<qvCheckbox>(Box(168, 13, 75, 17), Contents(), "Base Color", 100, true, false,
                                            &kPaneGrey);
    box->SetToolTip("Turn the Base Color On or Off", false);
    box->SetHelpText("The base color is the color at the bottom of the\rshader stack.  All other colors are laid on "
                     "top\rof the base color.\r\rTurning off the base color leaves the object\rtransparent wherever the "
                     "base color shows.",
                     false);
    auto swatch = std::make_unique<qvColorControl>(Box(246, 12, 26, 20), Contents(), "", 101,
                                                   qvColor(65535, 65535, 65535, qvColor::kModelRGB));
    swatch->SetToolTip("Click to choose a Base Color", false);
    auto dropper = std::make_unique<qvDropper>(Box(274, 12, 20, 20), Contents(), 102, swatch.get());
    dropper->SetToolTip("Sample a color", false);
    // The raw pointers are taken before ownership moves, since box and swatch are null afterwards.
    baseColorBox = box.get();
    baseColor = swatch.get();
    ownControls.push_back(std::move(dropper));
    ownControls.push_back(std::move(swatch));
    ownControls.push_back(std::move(box));
}

bool DravMaterialChannelColor::HandleEvent(qvEvent& event) {
    // The dropper tells as its pick begins and again once it sampled: a notice that brings
    // no other colour than the channel's changes nothing (the pick may still go on).
    if (event.id == 102 && GetChannel() != nullptr) {
        const auto* colour = dynamic_cast<const MaterialChannelColor*>(GetChannel());
        const qvColor shown = baseColor->GetColor();
        // Both colours are compared in the swatch's 16-bit units, through the same conversion
        // SetBaseColor uses, so exact equality is a fair test. For a channel of another type, held
        // equals shown and the notice is dropped.
        const qvColor held = colour != nullptr ? SwatchColorFromUnitRGB(colour->color.red, colour->color.green,
                                                                        colour->color.blue)
                                               : shown;
        if (shown.GetRed() == held.GetRed() && shown.GetGreen() == held.GetGreen() && shown.GetBlue() == held.GetBlue())
            return true;
    }
    // These controls get both notices from here, in order. Their own kBeforeChangeValue events
    // fall through to the base class, which passes them up.
    if (event.id >= 100 && event.id <= 102 && event.value != kBeforeChangeValue) {
        Notify(kBeforeChangeValue);
        Notify(kNotifyValue);
        return true;
    }
    DravMaterialChannel::HandleEvent(event);
    return true;
}

// The base colour by itself makes the channel active, so a stack without entries can still have a
// real preview.
bool DravMaterialChannelColor::IsActive() const { return IsChannelOn() && (IsBaseColorOn() || AnyBlockOn()); }

FloatColor DravMaterialChannelColor::BackgroundAt(int32_t x, int32_t y) const {
    if (IsChannelOn() && IsBaseColorOn()) return GetBaseColor();
    return DravMaterialChannel::BackgroundAt(x, y);
}

void DravMaterialChannelColor::SetBaseColorOn(bool on) {
    if (on) baseColorBox->Check();
    else baseColorBox->Uncheck();
}

bool DravMaterialChannelColor::IsBaseColorOn() const { return baseColorBox->IsChecked(); }

void DravMaterialChannelColor::SetBaseColor(double red, double green, double blue) {
    baseColor->SetColor(SwatchColorFromUnitRGB(red, green, blue));
}

FloatColor DravMaterialChannelColor::GetBaseColor() const {
    const qvColor& c = baseColor->GetColor();
    // This is 1 / 65535: a component of 65535 becomes 1.0 and 32768 about 0.5.
    constexpr float kScale = 1.525902189669642e-5f;
    return FloatColor{c.GetRed() * kScale, c.GetGreen() * kScale, c.GetBlue() * kScale, 1.0f};
}

// The second slider exists for Kind::Double alone and stays null otherwise, which is why its
// setters and getter test it.
DravMaterialChannelSlider::DravMaterialChannelSlider(const qvRect& frame, qvWindow* parent, int32_t id,
                                                     int32_t collapsedHeight, bool grey, Kind sliderKind)
    : DravMaterialChannel(frame, parent, id, collapsedHeight, grey), kind(sliderKind) {
    switch (kind) {
    case Kind::Single:
        slider = AddValueSlider(Box(144, 6, 158, 28), 200, "Value", nullptr);
        break;
    case Kind::Double:
        slider = AddValueSlider(Box(144, 3, 158, 25), 300, "Value 1", nullptr);
        slider2 = AddValueSlider(Box(144, 28, 158, 25), 301, "Value 2", nullptr);
        break;
    case Kind::Transparency:
        slider = AddValueSlider(Box(144, 3, 158, 25), 500, "Transparency", "Lets you see through an object.");
        break;
    case Kind::Reflectivity:
        slider = AddValueSlider(Box(144, 3, 158, 25), 600, "Reflectivity",
                                "Uses a picture as the reflection that appears in a surface.");
        break;
    }
}

void DravMaterialChannelSlider::SetSliderTips(const char* toolTip, const char* help) {
    slider->SetToolTip(toolTip, false);
    slider->SetHelpText(help, false);
}

// Sends just the value notice, unlike the colour pane. A before-change event from a slider goes to
// the base class, which passes it up.
bool DravMaterialChannelSlider::HandleEvent(qvEvent& event) {
    const bool own = event.id == slider->GetId() || (slider2 != nullptr && event.id == slider2->GetId());
    if (own && event.value != kBeforeChangeValue) {
        Notify(kNotifyValue);
        return true;
    }
    DravMaterialChannel::HandleEvent(event);
    return true;
}

// The rule differs by kind. Single needs both a block that is on and a value other than 0, while
// Transparency needs either. Double looks at the second slider alone: 50 in the first and 0 in the
// second is inactive.
bool DravMaterialChannelSlider::IsActive() const {
    switch (kind) {
    case Kind::Single: return IsChannelOn() && AnyBlockOn() && slider->GetValue() != 0;
    case Kind::Double: return IsChannelOn() && slider2->GetValue() != 0;
    case Kind::Transparency: return IsChannelOn() && (AnyBlockOn() || slider->GetValue() != 0);
    case Kind::Reflectivity: return IsChannelOn();
    }
    return false;
}

void DravMaterialChannelSlider::SetSliderRange(double minimum, double maximum) {
    slider->SetMinimum(minimum);
    slider->SetMaximum(maximum);
}

void DravMaterialChannelSlider::SetSliderLabel(const char* text) { slider->SetTitle(text); }

void DravMaterialChannelSlider::SetSlider2Label(const char* text) {
    if (slider2 != nullptr) slider2->SetTitle(text);
}

void DravMaterialChannelSlider::SetSliderValue(double value) { slider->SetValue(value); }

double DravMaterialChannelSlider::GetSliderValue() const { return slider->GetValue(); }

void DravMaterialChannelSlider::SetSlider2Value(double value) {
    if (slider2 != nullptr) slider2->SetValue(value);
}

// Gives 0 when there is no second slider, the same as a slider that stands at 0.
double DravMaterialChannelSlider::GetSlider2Value() const { return slider2 != nullptr ? slider2->GetValue() : 0.0; }
