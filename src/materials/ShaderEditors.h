#pragma once

#include <cstdint>
#include <span>

class DravShaderParam;
class ImageMap;
class Shader;
class ShaderGradient;
class qvWindow;

/// What opens the shaders' editor windows. The windows belong to the Set-Up Window's
/// dialogs, which install these when they start; until then every editor answers false
/// (nothing changed).
struct ShaderEditorHooks {
    /// Runs the gradient editor on the shader's unit; true when the person confirmed and the
    /// unit took the edited settings.
    bool (*runGradientEditor)(ShaderGradient& shader, qvWindow* parent, bool fromSwatch) = nullptr;
    /// Runs the shader dialog with the rows at the remembered place (in and out, -10000
    /// centres it); true on OK. The rows are the caller's.
    bool (*runShaderDialog)(Shader& shader, const char* title, int32_t width, int32_t height,
                            std::span<DravShaderParam* const> rows, qvWindow* owner, int32_t which, int32_t& left,
                            int32_t& top) = nullptr;
    /// Runs the movie-options dialog on a movie texture's map; true when the map took the
    /// dialog's timing.
    bool (*runMovieOptions)(ImageMap& map) = nullptr;
};

void SetShaderEditorHooks(const ShaderEditorHooks& hooks);
const ShaderEditorHooks& GetShaderEditorHooks();
