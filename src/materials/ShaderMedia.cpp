/*
 * Keeps the pointer to the installed media services, without owning them.
 */
#include "materials/ShaderMedia.h"

static ShaderMedia* installedMedia = nullptr;

ShaderMedia* GetShaderMedia() {
    return installedMedia;
}

void SetShaderMedia(ShaderMedia* media) {
    installedMedia = media;
}
