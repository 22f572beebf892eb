#pragma once

#include <cstdint>
#include <string>

class CommandEnabler;
class CommandIO;

// Text values of the application's stored classes (the scene manager and the managers it
// writes), beside the numeric readers of foundation/SceneTextValues.h. The reader returns
// 0, or -1 with the field untouched when the value is missing.

/// One token cut to `maxChars` characters.
int ReadTextValue(CommandIO& stream, std::string& field, int maxChars);
/// Writes `key "text"` with the text's double quotes escaped.
void PrintQuotedValue(CommandIO& stream, const char* key, const char* text);
/// "end <class>": pops the object when the token names its class, else fails.
int ReadBlockEnd(CommandIO& stream, CommandEnabler& object);
