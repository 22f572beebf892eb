#pragma once

#include "app/TolbraneApp.h"

#include "foundation/FloatColor.h"

#include <cstdint>
#include <memory>
#include <string>

class ImageBuffer;

/// The application's window of a finished render: it owns the rendered image, shows it
/// under its title and saves it as a picture file. The batch render queue shows each frame
/// in one and saves the pictures through it.
class RenderImageWindow : public TolbraneApp::Window {
public:
    /// `withAlpha`: the picture keeps the image's alpha (the render was not flattened on
    /// its background).
    RenderImageWindow(const char* title, std::unique_ptr<ImageBuffer> image, bool withAlpha,
                      const FloatColor& background);
    ~RenderImageWindow() override;

    const char* Title() const override { return title.c_str(); }
    void SetTitle(const char* text) override { title = text != nullptr ? text : ""; }

    /// The window takes the image over, replacing the one it showed.
    void SetImage(std::unique_ptr<ImageBuffer> newImage);
    const ImageBuffer* Image() const { return image.get(); }
    const FloatColor& Background() const { return background; }

    /// Saves the image as a picture of the output type (the type codes of the render queue)
    /// at the path: 0, or -1 when there is no image or the save fails.
    int32_t SaveImage(int32_t outputType, const char* path) const;

private:
    std::string title;
    std::unique_ptr<ImageBuffer> image;
    bool withAlpha = true;
    FloatColor background;
};
