/*
 * Shows one host layer, picked by index, as a surface texture and saves that index as a command
 * line. SetLayerIndex moves index, kind and both names together, and the loading command goes
 * through it. Evaluate and NativeResolution ask the installed media services for the layer's entry
 * and fall back on the proxy picture. A colour read ends in Unpremultiply, while an alpha read
 * returns a grey with alpha 1.
 */
#include "materials/ShaderLayerMap.h"

#include "materials/ShaderMedia.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/PixelStore.h"

#include <cmath>
#include <cstdio>
#include <limits>

static NameTable& ShaderLayerMapCommands() {
    static NameTable table(97);
    return table;
}

ShaderLayerMap::ShaderLayerMap(bool lumaForAlphaIn) : lumaForAlpha(lumaForAlphaIn) {
    kind = kKindLayerMap;
    RegisterCommands();
}

// Registers no commands, since any source object goes back to one built by the other constructor,
// which has done it.
ShaderLayerMap::ShaderLayerMap(const ShaderLayerMap& other)
    : Shader(other),
      menuName(other.menuName),
      shortName(other.shortName),
      layerIndex(other.layerIndex),
      lumaForAlpha(other.lumaForAlpha) {
    std::snprintf(menuText, sizeof menuText, "%s", other.menuText);
    std::snprintf(shortText, sizeof shortText, "%s", other.shortText);
}

NameTable* ShaderLayerMap::CommandTable() const {
    return &ShaderLayerMapCommands();
}

void ShaderLayerMap::RegisterCommands() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterBaseCommands();
    // Loading through SetLayerIndex keeps kind and names in step with the index; a failed read
    // leaves the object as it was. The cast is unchecked, so the handler must run on a
    // ShaderLayerMap.
    RegisterCommand("index", [](CommandIO& stream, CommandEnabler& object) {
        int index = 0;
        if (stream.ReadSwitch(&index) != kCommandOk)
            return kCommandFailed;
        static_cast<ShaderLayerMap&>(object).SetLayerIndex(index);
        return kCommandOk;
    });
    RegisterCommand("end", EndCommand);
}

int ShaderLayerMap::WriteBody(CommandIO& stream) {
    const int result = Shader::WriteBody(stream);
    stream.PrintLine("index %d\n", layerIndex);
    return result;
}

Shader& ShaderLayerMap::AssignSameClass(const Shader& other) {
    Shader::AssignSameClass(other);
    const auto& source = static_cast<const ShaderLayerMap&>(other);
    menuName = source.menuName;
    shortName = source.shortName;
    layerIndex = source.layerIndex;
    std::snprintf(menuText, sizeof menuText, "%s", source.menuText);
    std::snprintf(shortText, sizeof shortText, "%s", source.shortText);
    return *this;
}

bool ShaderLayerMap::Equals(const Shader& other) const {
    return EqualsBase(other) != 0 && layerIndex == static_cast<const ShaderLayerMap&>(other).layerIndex;
}

std::unique_ptr<Shader> ShaderLayerMap::Clone() const {
    return std::make_unique<ShaderLayerMap>(*this);
}

const char* ShaderLayerMap::ShortName() const {
    return shortText;
}

const char* ShaderLayerMap::MenuName() const {
    return menuText;
}

// Leaves lumaForAlpha as it was constructed.
void ShaderLayerMap::ResetToDefaults() {
    kind = kKindLayerMap;
    menuName = ByteString("Layer Map");
    shortName = ByteString("Layer Map");
    std::snprintf(menuText, sizeof menuText, "Layer Map");
    std::snprintf(shortText, sizeof shortText, "Layer Map");
    layerIndex = -1;
}

void ShaderLayerMap::SetFromRecord(int32_t index) {
    layerIndex = index;
}

void ShaderLayerMap::SetLayerIndex(int32_t index) {
    layerIndex = index;
    // A layer index from a file may be anything; the kind is only ever compared.
    kind = index > std::numeric_limits<int32_t>::max() - kKindLayerMap ? std::numeric_limits<int32_t>::max()
                                                                       : kKindLayerMap + index;
    // The longest text, "Layer Map -2147483648", takes 22 bytes with its terminator and so fits
    // the 32.
    std::snprintf(menuText, sizeof menuText, "Layer Map %d", index);
    std::snprintf(shortText, sizeof shortText, "Layer %d", index);
    menuName = ByteString(menuText);
    shortName = ByteString(shortText);
}

// The pixel position of a texture coordinate, truncated; kept inside the int range so
// that a far-away coordinate of a repeating block clamps to the edge like any other.
static int32_t PixelCoordinate(double extent, double t) {
    const double p = extent * t;
    // Written as a negation so that NaN also ends here instead of reaching the cast, where it
    // would be undefined.
    if (!(p > -1e9))
        return -1000000000;
    if (p > 1e9)
        return 1000000000;
    return static_cast<int32_t>(p);
}

FloatColor& ShaderLayerMap::Evaluate(FloatColor& out, bool alphaMode, double uMin, double vMin, double uMax,
                                     double vMax, double, bool pointSample) {
    out = {0.0f, 0.0f, 0.0f, 0.0f};
    ShaderMedia* media = GetShaderMedia();
    if (media == nullptr)
        return out;
    MediaEntry* entry = media->FindLayerEntry(layerIndex, true);
    ShaderMedia::Picture picture;
    // The entry's picture is loaded on demand, so it is asked for in point sampling only. Area
    // reads keep the proxy ready in case the entry has no sampler.
    const bool entryPicture = pointSample && entry != nullptr && media->EntryPicture(entry, picture);
    const bool havePicture = entryPicture || media->ProxyLayerPicture(picture);

    int32_t w = 0;
    int32_t h = 0;
    // Taken for area reads, and for point reads whose entry gave no picture.
    if (entry != nullptr && (!pointSample || !entryPicture) && media->EntrySampler(entry, w, h)) {
        FloatColor average{0.0f, 0.0f, 0.0f, 0.0f};
        // Coordinates scale by size minus one: with w = 101, u from 0.25 to 0.75 covers pixels 25
        // to 75.
        media->AverageRect(entry, (w - 1) * uMin, (h - 1) * vMin, (w - 1) * uMax, (h - 1) * vMax, average);
        if (alphaMode) {
            // Channel 4: alpha when the layer has a usable one, else luminance; 3: alpha.
            const float v = media->ChannelValue(entry, average, lumaForAlpha ? 4 : 3);
            out = {v, v, v, 1.0f};
            return out;
        }
        out = average;
        out.Unpremultiply();
        return out;
    }

    if (!havePicture || picture.pixels == nullptr) {
        if (!alphaMode)
            out.Unpremultiply();
        return out;
    }
    // Only the minimum corner counts here. A width of 256 and u = 0.5 give 127.5, cut to 127.
    const int32_t x = PixelCoordinate(picture.width - 1, uMin);
    const int32_t y = PixelCoordinate(picture.height - 1, vMin);
    FloatColor pixel{0.0f, 0.0f, 0.0f, 0.0f};
    if (picture.format == 0)
        picture.pixels->GetPixelFloat(x, y, pixel);
    else
        picture.pixels->GetPixelBytes(x, y, pixel);
    // Unlike channel 4 above, lumaForAlpha takes the luminance here even when the picture has
    // alpha. It is computed before Unpremultiply, so from the stored colour.
    if (alphaMode) {
        const float v = lumaForAlpha ? ShaderLuminance(pixel.red, pixel.green, pixel.blue) : pixel.alpha;
        out = {v, v, v, 1.0f};
        return out;
    }
    out = pixel;
    out.Unpremultiply();
    return out;
}

void ShaderLayerMap::NativeResolution(int32_t& outWidth, int32_t& outHeight) const {
    ShaderMedia* media = GetShaderMedia();
    if (media == nullptr)
        return;
    ShaderMedia::Picture picture;
    MediaEntry* entry = media->FindLayerEntry(layerIndex, true);
    // The proxy is asked only when the entry is missing or has no picture; if both fail, the
    // outputs keep the caller's values.
    if ((entry != nullptr && media->EntryPicture(entry, picture)) || media->ProxyLayerPicture(picture)) {
        outWidth = picture.width;
        outHeight = picture.height;
    }
}
