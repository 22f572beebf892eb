#pragma once

#include "foundation/FloatColor.h"
#include "toolkit/controls/qvTwirlyPane.h"
#include "toolkit/qvEvent.h"

#include <cstdint>
#include <memory>
#include <vector>

class DravShaderBlock;
class MaterialChannel;
class SceneX;
class Shader;
class ShaderBlock;
class qvCheckbox;
class qvColorControl;
class qvDropper;
class qvPicture;
class qvPictureButton;
class qvPictureFrame;
class qvSlider;

/// One collapsible pane of the material editor: a channel's on/off box, a 36 × 32 preview of
/// the whole channel, an add button and, opened, the channel's shader stack as a column of
/// `DravShaderBlock` entries (top first). The pane keeps the entries and reports changes to
/// its parent (−12345 before a change, 0 opened or closed, 1 the stack changed, 2 a value
/// changed, 9 a thumbnail is about to be selected, 10 an entry's thumbnail was selected); the
/// panel writes them back with `ApplyToChannel`. The channel is not owned.
class DravMaterialChannel : public qvTwirlyPane {
public:
    static constexpr int32_t kNotifyOpened = 0;
    static constexpr int32_t kNotifyStack = 1;
    static constexpr int32_t kNotifyValue = 2;
    static constexpr int32_t kNotifySelecting = 9;
    static constexpr int32_t kNotifySelected = 10;
    static constexpr int32_t kFirstEntryId = 100000;
    static constexpr int32_t kThumbnailId = 3;
    static constexpr int32_t kChannelBoxId = 4;
    static constexpr int32_t kAddButtonId = 5;

    DravMaterialChannel(const qvRect& frame, qvWindow* parent, int32_t id, int32_t collapsedHeight, bool greyValue);
    ~DravMaterialChannel() override;

    bool HandleEvent(qvEvent& event) override;
    void DrawContents(HDC dc) override;

    void SetChannel(MaterialChannel* newChannel);
    MaterialChannel* GetChannel() const { return channel; }
    void ApplyToChannel(MaterialChannel& target);
    /// The stack made again from the blocks (a pasted stack) and written into the channel.
    void ReplaceBlocks(const std::vector<ShaderBlock>& blocks);
    /// Copies of every entry's block while the channel's thumbnail is selected; else none.
    std::vector<ShaderBlock> CopyBlocksIfSelected() const;
    void RelinkImages(SceneX* scene);

    void SetTitle(const char* text) override;
    void SetChannelOn(bool on);
    bool IsChannelOn() const;

    /// Appends a new entry (index < 1) or inserts it at index and selects it; with a template
    /// the entry takes its values.
    bool AddEntry(const ShaderBlock* templateBlock, int32_t index);
    bool RemoveEntry(int32_t index);
    bool MoveEntryUp(int32_t index);
    bool MoveEntryDown(int32_t index);
    void LayOutEntries();
    /// The bottom of the last entry (the collapsed height without entries).
    int32_t StackBottom();
    int32_t EntryCount() const { return int32_t(entries.size()); }
    DravShaderBlock* Entry(int32_t index) const;

    bool IsThumbnailSelected() const;
    void DeselectAll();
    ShaderBlock* SelectedEntryBlock() const;
    Shader* SelectedShader() const;
    /// The first entry whose combined thumbnail is selected, with its index (-1 without).
    DravShaderBlock* SelectedEntry(int32_t* outIndex) const;
    bool HasSelectedShaderThumbnail() const;
    /// The shader goes into the first entry with a selected shader thumbnail; false when
    /// none takes it.
    bool PasteShader(const Shader& shader);

    /// Whether the channel has any effect now.
    virtual bool IsActive() const;
    /// Previews the stack over `BackgroundAt` into the thumbnail; the blank picture when
    /// the channel has no effect.
    virtual void RenderThumbnail(MaterialChannel* previewed);
    /// What the preview shows behind the stack: a 4-pixel grey and white checkerboard.
    virtual FloatColor BackgroundAt(int32_t x, int32_t y) const;

    qvPictureFrame* Thumbnail() const { return thumbnail.get(); }
    qvPictureButton* AddButton() const { return addButton.get(); }

protected:
    bool AnyBlockOn() const;
    void ShowOrHideTwirl();
    qvSlider* AddValueSlider(const qvRect& rect, int32_t id, const char* label, const char* tip);
    void Notify(int32_t value) { NotifyParent(value, qvEvent::kOther); }

    bool greyValue = false;
    MaterialChannel* channel = nullptr;
    int32_t collapsed = 0;
    std::unique_ptr<qvCheckbox> channelBox;
    std::unique_ptr<qvPictureButton> addButton;
    std::unique_ptr<qvPicture> blankPicture;
    std::unique_ptr<qvPictureFrame> thumbnail;
    std::vector<std::unique_ptr<DravShaderBlock>> entries;
    std::vector<std::unique_ptr<qvWindow>> ownControls;
};

/// The colour channel's pane: "Base Color" box, colour swatch and dropper.
class DravMaterialChannelColor : public DravMaterialChannel {
public:
    DravMaterialChannelColor(const qvRect& frame, qvWindow* parent, int32_t id, int32_t collapsedHeight,
                             bool greyValue);
    bool HandleEvent(qvEvent& event) override;
    bool IsActive() const override;
    FloatColor BackgroundAt(int32_t x, int32_t y) const override;

    void SetBaseColorOn(bool on);
    bool IsBaseColorOn() const;
    void SetBaseColor(double red, double green, double blue);
    FloatColor GetBaseColor() const;

private:
    qvCheckbox* baseColorBox = nullptr;
    qvColorControl* baseColor = nullptr;
};

/// Panes with one or two value sliders: bump (one "Value"), specular ("Value 1", "Value 2"),
/// transparency and reflectivity. `kind` says which and decides the ids and the activity rule.
class DravMaterialChannelSlider : public DravMaterialChannel {
public:
    enum class Kind { Single, Double, Transparency, Reflectivity };
    DravMaterialChannelSlider(const qvRect& frame, qvWindow* parent, int32_t id, int32_t collapsedHeight,
                              bool greyValue, Kind kind);
    bool HandleEvent(qvEvent& event) override;
    bool IsActive() const override;

    void SetSliderRange(double minimum, double maximum);
    void SetSliderLabel(const char* text);
    void SetSlider2Label(const char* text);
    /// The first slider's tool tip and help text.
    void SetSliderTips(const char* toolTip, const char* help);
    void SetSliderValue(double value);
    double GetSliderValue() const;
    void SetSlider2Value(double value);
    double GetSlider2Value() const;

private:
    Kind kind;
    qvSlider* slider = nullptr;
    qvSlider* slider2 = nullptr;
};

/// The slider panes by kind: bump, specular, transparency and reflectivity.
template <DravMaterialChannelSlider::Kind K>
class DravMaterialChannelOfKind : public DravMaterialChannelSlider {
public:
    DravMaterialChannelOfKind(const qvRect& frame, qvWindow* parent, int32_t id, int32_t collapsedHeight,
                              bool greyValue)
        : DravMaterialChannelSlider(frame, parent, id, collapsedHeight, greyValue, K) {}
};

using DravMaterialChannelSingleSlider = DravMaterialChannelOfKind<DravMaterialChannelSlider::Kind::Single>;
using DravMaterialChannelDoubleSlider = DravMaterialChannelOfKind<DravMaterialChannelSlider::Kind::Double>;
using DravMaterialChannelTransparency = DravMaterialChannelOfKind<DravMaterialChannelSlider::Kind::Transparency>;
using DravMaterialChannelReflectivity = DravMaterialChannelOfKind<DravMaterialChannelSlider::Kind::Reflectivity>;
