/*
 * Keeps a finished render and writes it out as a picture file. SaveImage writes the held image
 * directly unless the window was built with alpha and the file type can store it; in that case it
 * converts a floating-point copy and saves that, so the image on show stays premultiplied.
 */
#include "app/RenderImageWindow.h"

#include "app/RenderItemUnit.h"
#include "render/ImageBuffer.h"
#include "io/ImageFileIO.h"

RenderImageWindow::RenderImageWindow(const char* title, std::unique_ptr<ImageBuffer> image, bool withAlpha,
                                     const FloatColor& background)
    : title(title != nullptr ? title : ""), image(std::move(image)), withAlpha(withAlpha), background(background) {}

RenderImageWindow::~RenderImageWindow() = default;

void RenderImageWindow::SetImage(std::unique_ptr<ImageBuffer> newImage) { image = std::move(newImage); }

// Picture types whose files keep an alpha channel.
static bool TypeKeepsAlpha(int32_t type) {
    return type == RenderItemUnit::kTypePNG || type == RenderItemUnit::kTypeTGA || type == RenderItemUnit::kTypeTIF;
}

int32_t RenderImageWindow::SaveImage(int32_t outputType, const char* path) const {
    // The window can be without an image, because SetImage also takes a null pointer, so each save
    // checks again.
    if (image == nullptr || image->IsEmpty() || path == nullptr || path[0] == '\0') return -1;
    const bool alpha = withAlpha && TypeKeepsAlpha(outputType);
    if (!alpha) return SaveImageFile(*image, path, false);
    // Renders hold premultiplied colour; picture files keep it straight.
    std::unique_ptr<ImageBuffer> straight = ImageBuffer::ImageBufferCopy(*image, kPixelFloat);
    if (straight == nullptr) return -1;
    straight->Unpremultiply();
    return SaveImageFile(*straight, path, true);
}
