#pragma once

namespace io::detail {

/// The preview picture that every material chunk of a C4D file carries.
extern const unsigned char kMaterialPreviewJpeg[];
extern const unsigned kMaterialPreviewJpegSize;

}  // namespace io::detail
