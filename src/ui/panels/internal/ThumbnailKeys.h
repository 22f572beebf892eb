#pragma once

// Readers of the thumbnail block of a panel's saved state ("ThumbnailSize w h", then
// "JPEGThumbnail" or "JPEGBinaryThumbnail"), for any state with `SetThumbnail` and
// `Thumbnail`.

#include "managers/swatches/DravStyle.h"
#include "toolkit/qvPicture.h"
#include "foundation/CommandIO.h"
#include "foundation/SceneTextValues.h"

#include <memory>

namespace panels::detail {

template <class State>
int ReadThumbnailSize(CommandIO& stream, CommandEnabler& object) {
    int32_t width = 0;
    int32_t height = 0;
    if (scenetext::ReadWholeInt(stream, width) != kCommandOk || scenetext::ReadWholeInt(stream, height) != kCommandOk)
        return kCommandFailed;
    // The size comes from a file: a thumbnail is small, and a huge one must not be allocated.
    auto& state = static_cast<State&>(object);
    state.SetThumbnail(nullptr);
    if (width <= 0 || height <= 0 || width > qvPicture::kMaxThumbnailSide || height > qvPicture::kMaxThumbnailSide)
        return kCommandFailed;
    state.SetThumbnail(std::make_unique<qvPicture>(width, height, 24));
    return kCommandOk;
}

template <class State, bool Raw>
int ReadThumbnail(CommandIO& stream, CommandEnabler& object) {
    qvPicture* picture = static_cast<State&>(object).Thumbnail();
    // Without a size line the data is read into a scratch picture and dropped, so the reader
    // stays in step with the text; the decoder never writes beyond the picture's size.
    if (picture == nullptr) return SkipThumbnailData(stream, Raw);
    return picture->ReadThumbnail(stream, Raw) == 0 ? kCommandOk : kCommandFailed;
}

}  // namespace panels::detail
