#include "foundation/CommandEnabler.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <cstdio>
#include <cstring>

static char readingMessage[CommandEnabler::kReadingMessageSize] = {};
static bool readRefused = false;

static constexpr char kEndOfStreamToken[] = "**EndOfStream**";

void CommandEnabler::RefuseRead() { readRefused = true; }

bool CommandEnabler::ReadRefused() { return readRefused; }

const char* CommandEnabler::ReadingMessage() { return readingMessage; }

void CommandEnabler::ClearReadingMessage() { readingMessage[0] = '\0'; }

void CommandEnabler::SetReadingMessage(const char* text) {
    if (text == nullptr) {
        readingMessage[0] = '\0';
        return;
    }
    std::snprintf(readingMessage, sizeof readingMessage, "%s", text);
}

// Fills the reading message with one of the three per-command messages; a long token or
// class name is cut so that the message fits its 271 characters.
static void SetCommandMessage(const char* format, const char* token, const char* className,
                              int bytePosition) {
    std::snprintf(readingMessage, sizeof readingMessage, format, token, className != nullptr ? className : "",
                  bytePosition);
}

static constexpr char kRecoveringFormat[] =
    "Warning: Recovering from scene data error for command <<%s>> for class <<%s>> at byte %d.";
static constexpr char kHandlerErrorFormat[] =
    "Error processing scene command <<%s>> for class <<%s>> at byte %d.";
static constexpr char kUnknownCommandFormat[] =
    "Scene error: unknown command <<%s>> for class <<%s>> at byte %d.";

void CommandEnabler::RegisterCommand(const char* keyword, CommandHandler handler) {
    NameTable* table = CommandTable();
    if (table == nullptr || keyword == nullptr) return;
    // Handlers are kept as the entries' untyped values.
    table->Intern(keyword, reinterpret_cast<void*>(handler));
}

// Writes the block around the body; the head line is already in the stream's buffer.
static int WriteBlockAround(CommandEnabler& object, CommandIO& stream, const char* className) {
    stream.WriteLine();
    stream.PushObject(&object);
    int result = object.WriteBody(stream);
    stream.PopObject();
    stream.PrintLine("end %s\n", className);
    // Back at the top level the text is pushed out, so that a lost write shows in the
    // result of the block that was being saved.
    if (stream.StackDepth() <= 1) stream.Flush();
    if (result == 0 && stream.WriteFailed()) return -1;
    return result;
}

int CommandEnabler::WriteBlock(CommandIO& stream) {
    const char* className = ClassName();
    if (className == nullptr) className = "";
    std::snprintf(stream.LineBuffer(), CommandIO::LineBufferSize(), "begin %s\n", className);
    return WriteBlockAround(*this, stream, className);
}

int CommandEnabler::WriteIndexedBlock(CommandIO& stream, int index) {
    const char* className = ClassName();
    if (className == nullptr) className = "";
    std::snprintf(stream.LineBuffer(), CommandIO::LineBufferSize(), "begin %s %d\n", className, index);
    return WriteBlockAround(*this, stream, className);
}

int CommandEnabler::ProcessCommand(CommandIO& stream) {
    ClearReadingMessage();
    readRefused = false;
    char token[CommandIO::kTokenSize];
    for (int attempt = 0; attempt < kMaxCommandAttempts; ++attempt) {
        token[0] = '\0';
        int read = stream.NextToken(token, sizeof token);
        if (read == kCommandEndOfInput) return kCommandOk;
        token[sizeof token - 1] = '\0';
        if (read != kCommandOk) {
            if (readingMessage[0] == '\0')
                SetCommandMessage(kRecoveringFormat, token, ClassName(), stream.BytePosition());
            continue;
        }
        if (std::strcmp(token, kEndOfStreamToken) == 0) return kCommandEndOfInput;

        NameTable* table = CommandTable();
        if (table != nullptr) {
            NameEntry* entry = table->Intern(token, nullptr);
            auto handler = reinterpret_cast<CommandHandler>(entry->value);
            if (handler != nullptr) {
                int result = handler(stream, *this);
                // A block refused on one of its lines keeps that line's message: it names
                // the command and where it stands in the text.
                const bool refusedInside = readRefused && readingMessage[0] != '\0';
                if (result == kCommandFailed && !refusedInside)
                    SetCommandMessage(kHandlerErrorFormat, token, ClassName(), stream.BytePosition());
                table->Release(entry);
                return result;
            }
            // Releasing the reference just taken removes the name it added.
            table->Release(entry);
        }
        if (readingMessage[0] == '\0')
            SetCommandMessage(kRecoveringFormat, token, ClassName(), stream.BytePosition());
    }
    SetCommandMessage(kUnknownCommandFormat, token, ClassName(), stream.BytePosition());
    return kCommandFailed;
}

// The escaped form of the character at `p` (a whole run for backslashes); `next` is set
// past what it stands for.
static std::string EscapedPiece(const char* p, const char*& next) {
    next = p + 1;
    if (*p == '"') return "\\\"";
    if (*p != '\\') return std::string(1, *p);
    while (*next == '\\') ++next;
    size_t run = static_cast<size_t>(next - p);
    return std::string(*next == '"' || *next == '\0' ? run * 2 : run, '\\');
}

std::string EscapeQuotedText(const char* text) {
    std::string escaped;
    const char* next = nullptr;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; p = next) escaped += EscapedPiece(p, next);
    return escaped;
}

void EscapeQuotes(char* text) {
    constexpr size_t kMaxChars = 255;
    if (text == nullptr) return;
    size_t length = std::strlen(text);
    if (std::strchr(text, '"') == nullptr && (length == 0 || text[length - 1] != '\\')) return;
    std::string escaped;
    const char* next = nullptr;
    size_t lastPiece = 0;
    bool lastSingleRun = false;  // the last piece is a run of backslashes left single
    for (const char* p = text; *p != '\0'; p = next) {
        std::string piece = EscapedPiece(p, next);
        if (escaped.size() + piece.size() > kMaxChars) {
            // The text ends here: a run of backslashes left single at its end would
            // escape the closing quote, and there is no room to double it.
            if (lastSingleRun) escaped.resize(lastPiece);
            break;
        }
        lastPiece = escaped.size();
        lastSingleRun = *p == '\\' && piece.size() == static_cast<size_t>(next - p);
        escaped += piece;
    }
    std::memcpy(text, escaped.c_str(), escaped.size() + 1);
}
