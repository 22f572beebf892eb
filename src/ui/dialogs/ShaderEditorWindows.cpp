/*
 * Connects the shader code to its editor windows through function pointers.
 */
#include "ui/dialogs/ShaderEditorWindows.h"

#include "ui/dialogs/DravGradientEditor.h"
#include "ui/dialogs/DravShaderDialog.h"
#include "ui/dialogs/DravTextureOptionsDialog.h"
#include "materials/ShaderEditors.h"

void InstallShaderEditorWindows() {
    // Starts from the current hooks, so any hook not set here keeps its value.
    ShaderEditorHooks hooks = GetShaderEditorHooks();
    hooks.runGradientEditor = &RunGradientEditor;
    hooks.runShaderDialog = &RunShaderDialog;
    hooks.runMovieOptions = &RunTextureOptionsDialog;
    SetShaderEditorHooks(hooks);
}
