#pragma once

#include "foundation/CommandEnabler.h"

#include <cstdint>
#include <memory>
#include <vector>

class qvPicture;

/// A named preset with a thumbnail and one owned data record (a `Gradient` for gradient
/// presets), written as one file and read back. Its name is its own text, which also names
/// its file.
class DravPresetStyle : public CommandEnabler {
public:
    static constexpr int kNameSize = 256;

    /// Takes the data record; the name is cut to 255 characters.
    DravPresetStyle(const char* name, std::unique_ptr<CommandEnabler> data);
    ~DravPresetStyle() override;
    DravPresetStyle(const DravPresetStyle&) = delete;
    DravPresetStyle& operator=(const DravPresetStyle&) = delete;

    /// "Name", the thumbnail block (hex text while text thumbnails are on) and the data's
    /// block; -1 and nothing written without a thumbnail or data.
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravPresetStyle"; }

    const char* GetName() const { return name; }
    void SetName(const char* text);
    qvPicture* Thumbnail() const { return thumbnail.get(); }
    void SetThumbnail(std::unique_ptr<qvPicture> picture);
    CommandEnabler* Data() const { return presetData.get(); }
    bool IsSelected() const { return selected != 0; }
    void SetSelected(bool on) { selected = on ? 1 : 0; }

private:
    friend struct PresetCommands;

    char name[kNameSize] = {};
    std::unique_ptr<qvPicture> thumbnail;
    std::vector<uint8_t> thumbnailJpeg;  ///< the JPEG the thumbnail was read from
    std::unique_ptr<CommandEnabler> presetData;
    uint8_t selected = 0;
};
