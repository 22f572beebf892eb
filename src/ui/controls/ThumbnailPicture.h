#pragma once

#include <memory>

class ImageThumbnail;
class qvPicture;

// Image files keep their thumbnails as the materials' own pixels; the windows draw
// pictures. These turn one into the other, pixel for pixel.

/// A 24-bit picture of the thumbnail's pixels (a resource thumbnail's are copied); null
/// for none or an empty one.
std::unique_ptr<qvPicture> PictureOfThumbnail(const ImageThumbnail* thumbnail);
/// A thumbnail of the picture's pixels (its own or a resource's); null for none or one
/// without pixels.
std::unique_ptr<ImageThumbnail> ThumbnailOfPicture(const qvPicture* picture);
