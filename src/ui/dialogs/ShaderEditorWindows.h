#pragma once

/// Lets the shaders open their editor windows (the gradient editor and the shader dialog).
/// The Set-Up Window's hooks call it when they are made.
void InstallShaderEditorWindows();
