#pragma once

#include "text/TextLayout.h"

class qvDevice;

/// The text layout's canvas over a toolkit device: boxes are filled and characters drawn
/// with the attribute's platform font into the device's context. A character of natural
/// width and height is drawn as it is; any other is drawn alone off screen and stretched
/// onto the device as coverage of its colour, its baseline kept in place.
class DravTextCanvas : public TextCanvas {
public:
    explicit DravTextCanvas(qvDevice& device) : device(device) {}

    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, TextColour colour) override;
    void DrawGlyph(uint16_t code, const TextAttr& attr, const TextGlyphBox& box, TextColour colour) override;

private:
    qvDevice& device;
};
