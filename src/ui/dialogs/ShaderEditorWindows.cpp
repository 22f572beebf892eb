#include "ui/dialogs/ShaderEditorWindows.h"

#include "ui/dialogs/DravGradientEditor.h"
#include "materials/ShaderEditors.h"

void InstallShaderEditorWindows() {
    ShaderEditorHooks hooks = GetShaderEditorHooks();
    hooks.runGradientEditor = &RunGradientEditor;
    SetShaderEditorHooks(hooks);
}
