#pragma once

#include <string>

/// The message of a settings file (named by `name`) that was not saved: it could not be
/// opened for writing, or (`writeFailed`) writing or closing it failed.
std::string SettingsNotSavedMessage(const char* name, bool writeFailed);
