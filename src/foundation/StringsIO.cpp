/*
 * Feeds command tokens from strings in memory and prints written lines as C literals. SetStrings
 * chooses the layout and rewinds; NextToken then takes one string at a time through StringAt and
 * cuts tokens between current and lineEnd. The end of the list clears source, so HasInput stays
 * false until SetStrings is called again.
 */
#include "foundation/StringsIO.h"

#include "foundation/internal/LineTokenizer.h"

#include <cstring>
#include <string>

StringsIO::StringsIO(CommandEnabler* root) : CommandIO(root, 0), output(stdout), log(stderr) {}

const char* StringsIO::StringAt(int index) const {
    if (source == nullptr) return nullptr;
    if (stride == 0) return source[index];
    if (source[0] == nullptr) return nullptr;
    // With a stride of 80, index 3 starts 240 bytes after source[0].
    return source[0] + static_cast<size_t>(stride) * static_cast<size_t>(index);
}

int StringsIO::SetStrings(const char* const* strings, int newStride) {
    source = strings;
    stride = newStride < 0 ? 0 : newStride;
    nextIndex = 0;
    current = lineStart = lineEnd = nullptr;
    if (StringAt(0) == nullptr) {
        source = nullptr;
        return -1;
    }
    return 0;
}

bool StringsIO::HasInput() { return source != nullptr; }

int StringsIO::BytePosition() { return current != nullptr ? static_cast<int>(current - lineStart) : 0; }

int StringsIO::NextToken(char* buffer, int size) {
    for (;;) {
        if (current == nullptr) {
            const char* text = StringAt(nextIndex);
            if (text == nullptr || text[0] == '\0') {
                source = nullptr;
                return kCommandEndOfInput;
            }
            ++nextIndex;
            // A string that fills its whole stride has no terminator inside it, so the stride
            // bounds the search.
            size_t length = stride > 0 ? strnlen(text, static_cast<size_t>(stride)) : std::strlen(text);
            lineStart = current = text;
            lineEnd = text + length;
        }
        if (foundation::detail::NextLineToken(current, lineEnd, buffer, size)) return kCommandOk;
        // A string with no token left sends the loop on to the next one instead of ending the
        // input.
        current = nullptr;
    }
}

int StringsIO::ReadBytes(void*, int) { return kCommandFailed; }

int StringsIO::WriteBytes(const void*, int) { return kCommandFailed; }

// Blanks, then the line (cut at its first line feed) as a C literal whose value is the
// line: quotes and backslashes are escaped.
int StringsIO::WriteLine() {
    const char* line = LineBuffer();
    size_t length = strnlen(line, LineBufferSize() - 1);
    const char* feed = static_cast<const char*>(std::memchr(line, '\n', length));
    if (feed != nullptr) length = static_cast<size_t>(feed - line);
    std::string text(static_cast<size_t>(StackDepth()), ' ');
    // At worst every character gains a backslash; the 4 covers both quotes, the comma and the line
    // feed.
    text.reserve(text.size() + 2 * length + 4);
    text += '"';
    for (size_t i = 0; i < length; ++i) {
        if (line[i] == '"' || line[i] == '\\') text += '\\';
        text += line[i];
    }
    text += "\",\n";
    if (std::fwrite(text.data(), 1, text.size(), output) != text.size()) {
        MarkWriteFailed();
        return kCommandFailed;
    }
    return kCommandOk;
}

int StringsIO::WriteLogLine() {
    std::string text(static_cast<size_t>(StackDepth()), ' ');
    text += LineBuffer();
    std::fwrite(text.data(), 1, text.size(), log);
    return kCommandOk;
}
