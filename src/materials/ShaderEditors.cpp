/*
 * Keeps the one shared set of editor hooks, created empty on first use.
 */
#include "materials/ShaderEditors.h"

static ShaderEditorHooks& Hooks() {
    static ShaderEditorHooks hooks;
    return hooks;
}

void SetShaderEditorHooks(const ShaderEditorHooks& hooks) { Hooks() = hooks; }

const ShaderEditorHooks& GetShaderEditorHooks() { return Hooks(); }
