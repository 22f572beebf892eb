#pragma once

#include "platform/win/Win32Dialogs.h"

/// The module's dialog templates by number: the alert (1000), the input prompts (172, 1083,
/// 1084) and the option panels the file dialogs add below their own controls (300, 1081,
/// 173, 10810, 10820, 302); null for any other number.
const DialogTemplate* FindDialogTemplate(int id);
