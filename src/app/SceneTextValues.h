#pragma once

#include <cstdint>
#include <string>

class CommandEnabler;
class CommandIO;

// Readers and writers of single scene-text values shared by the application's stored
// classes (the scene manager and the managers it writes). Each reader returns 0, or -1
// with the field untouched when the value is missing or malformed.

/// An integer as `CommandIO::ReadSwitch` takes it ("on" and "off" included).
int ReadIntValue(CommandIO& stream, int32_t& field);
/// An integer whose non-zero value sets the flag.
int ReadFlagValue(CommandIO& stream, bool& field);
int ReadDoubleValue(CommandIO& stream, double& field);
/// One token cut to `maxChars` characters.
int ReadTextValue(CommandIO& stream, std::string& field, int maxChars);
/// Writes `key "text"` with the text's double quotes escaped.
void PrintQuotedValue(CommandIO& stream, const char* key, const char* text);
/// "end <class>": pops the object when the token names its class, else fails.
int ReadBlockEnd(CommandIO& stream, CommandEnabler& object);
