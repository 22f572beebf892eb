/*
 * Stores a named preset as a thumbnail plus one data record that the preset owns, and reads the
 * same layout back. The data object is handed over at construction; on reading, its block is
 * filled in place and never creates a new object, so it must already be of the right class. The
 * size command makes an empty picture, which the thumbnail data that follows then fills. The JPEG
 * bytes read are kept beside the picture and written out again unchanged until the picture is
 * replaced.
 */
#include "managers/swatches/DravPresetStyle.h"

#include "managers/swatches/DravStyle.h"
#include "materials/ImageFile.h"
#include "toolkit/qvPicture.h"
#include "foundation/CommandIO.h"
#include "foundation/SceneTextValues.h"

#include <cstdio>
#include <cstring>

static NameTable& PresetCommandTable() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* DravPresetStyle::CommandTable() const { return &PresetCommandTable(); }

struct PresetCommands {
    static DravPresetStyle& Of(CommandEnabler& object) { return static_cast<DravPresetStyle&>(object); }

    static int Name(CommandIO& stream, CommandEnabler& object) {
        char text[CommandIO::kTokenSize];
        if (scenetext::ReadToken(stream, text) != kCommandOk) return kCommandFailed;
        Of(object).SetName(text);
        return kCommandOk;
    }
    static int ThumbnailSize(CommandIO& stream, CommandEnabler& object) {
        int32_t width = 0, height = 0;
        if (scenetext::ReadWholeInt(stream, width) != kCommandOk || scenetext::ReadWholeInt(stream, height) != kCommandOk)
            return kCommandFailed;
        // Limits the size before anything is allocated, as both numbers come straight from the
        // file.
        if (width <= 0 || height <= 0 || width > qvPicture::kMaxThumbnailSide || height > qvPicture::kMaxThumbnailSide)
            return kCommandFailed;
        Of(object).SetThumbnail(std::make_unique<qvPicture>(width, height, 24));
        return kCommandOk;
    }
    // Handlers share one signature without room for a flag, so the text and binary forms are two
    // instances of one template.
    template <bool Raw>
    static int Thumbnail(CommandIO& stream, CommandEnabler& object) {
        DravPresetStyle& preset = Of(object);
        if (preset.thumbnail == nullptr) return SkipThumbnailData(stream, Raw);
        if (!ReadThumbnailKeepingJpeg(stream, Raw, *preset.thumbnail, preset.thumbnailJpeg)) {
            // Picture and JPEG are dropped together, so a failed read cannot leave bytes without
            // their picture.
            preset.thumbnail.reset();
            preset.thumbnailJpeg.clear();
            return kCommandFailed;
        }
        return kCommandOk;
    }
    static int Begin(CommandIO& stream, CommandEnabler& object) {
        char className[64];
        if (scenetext::ReadToken(stream, className) != kCommandOk) return kCommandFailed;
        DravPresetStyle& preset = Of(object);
        // Rejects a block of another class before the push, since its commands would be handed to
        // a record that does not know them.
        if (preset.presetData == nullptr || std::strcmp(className, preset.presetData->ClassName()) != 0)
            return kCommandFailed;
        // Lends the data record to the stream, which sends the block's commands to it; the preset
        // remains the owner.
        stream.PushObject(preset.presetData.get());
        return kCommandOk;
    }
    static int End(CommandIO& stream, CommandEnabler&) {
        char className[CommandIO::kTokenSize];
        if (scenetext::ReadToken(stream, className) != kCommandOk) return kCommandFailed;
        if (std::strcmp(className, "DravPresetStyle") != 0) return kCommandFailed;
        stream.PopObject();
        return kCommandOk;
    }
};

DravPresetStyle::DravPresetStyle(const char* text, std::unique_ptr<CommandEnabler> data) : presetData(std::move(data)) {
    SetName(text);
    RegisterCommand("Name", PresetCommands::Name);
    RegisterCommand("ThumbnailSize", PresetCommands::ThumbnailSize);
    RegisterCommand("JPEGThumbnail", PresetCommands::Thumbnail<false>);
    RegisterCommand("JPEGBinaryThumbnail", PresetCommands::Thumbnail<true>);
    RegisterCommand("begin", PresetCommands::Begin);
    RegisterCommand("end", PresetCommands::End);
}

DravPresetStyle::~DravPresetStyle() = default;

void DravPresetStyle::SetName(const char* text) { std::snprintf(name, sizeof name, "%s", text != nullptr ? text : ""); }

void DravPresetStyle::SetThumbnail(std::unique_ptr<qvPicture> picture) {
    thumbnail = std::move(picture);
    // The kept bytes belong to the old picture, and WriteBody would prefer them to the new one.
    thumbnailJpeg.clear();
}

int DravPresetStyle::WriteBody(CommandIO& stream) {
    // Both parts are checked up front, so an incomplete preset produces no output at all.
    if (thumbnail == nullptr || presetData == nullptr) return -1;
    scenetext::PrintQuoted(stream, "Name", name);
    WriteThumbnailKeepingJpeg(stream, !ImageFile::WriteTextThumbnails(), *thumbnail, thumbnailJpeg);
    presetData->WriteBlock(stream);
    return 0;
}
