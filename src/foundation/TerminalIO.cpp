/*
 * Reads commands line by line from a stdio stream and writes indented output and log lines,
 * starting on the standard streams until files are opened in their place. NextToken fills
 * lineBuffer and cuts tokens from it; current marks the reading position, or is null when a new
 * line is needed. Files opened here are closed here, while the standard streams are left open.
 */
#include "foundation/TerminalIO.h"

#include "foundation/Failure.h"
#include "foundation/internal/LineTokenizer.h"

#include <cstring>
#include <new>

static bool IsStandardStream(std::FILE* stream) {
    return stream == stdin || stream == stdout || stream == stderr;
}

static void CloseUnlessStandard(std::FILE* stream) {
    if (stream != nullptr && !IsStandardStream(stream)) std::fclose(stream);
}

TerminalIO::TerminalIO(CommandEnabler* root) : CommandIO(root, 0), input(stdin), output(stdout), log(stderr) {
    lineBuffer.reset(new (std::nothrow) char[kLineBufferSize]);
    // The nothrow new answers null, so a failed allocation is reported through RaiseFailure
    // instead of std::bad_alloc.
    if (!lineBuffer) RaiseFailure();
    lineBuffer[0] = '\0';
}

TerminalIO::~TerminalIO() {
    CloseUnlessStandard(input);
    if (output != nullptr && !IsStandardStream(output))
        std::fclose(output);
    else if (output != nullptr)
        std::fflush(output);
    CloseUnlessStandard(log);
}

// Opens path into slot, closing the slot's earlier file; the slot stays as it was when
// the file cannot be opened.
static bool Reopen(std::FILE*& slot, const char* path, const char* mode) {
    std::FILE* file = path != nullptr ? std::fopen(path, mode) : nullptr;
    if (file == nullptr) return false;
    CloseUnlessStandard(slot);
    slot = file;
    return true;
}

int TerminalIO::OpenInput(const char* path) {
    if (!Reopen(input, path, "r")) return kCommandFailed;
    // Drops the rest of the old file's line, which NextToken would otherwise finish before reading
    // the new file.
    current = nullptr;
    lineCount = 0;
    return kCommandOk;
}

int TerminalIO::OpenOutput(const char* path) { return Reopen(output, path, "w") ? kCommandOk : kCommandFailed; }

int TerminalIO::OpenLog(const char* path) { return Reopen(log, path, "w") ? kCommandOk : kCommandFailed; }

int TerminalIO::WriteIndented(std::FILE* stream) {
    if (stream == nullptr) return kCommandFailed;
    for (int i = StackDepth(); i > 0; --i) std::fputc(' ', stream);
    const char* line = LineBuffer();
    size_t length = strnlen(line, LineBufferSize() - 1);
    if (std::fwrite(line, 1, length, stream) != length) return kCommandFailed;
    return kCommandOk;
}

int TerminalIO::WriteLine() {
    if (WriteIndented(output) != kCommandOk) {
        MarkWriteFailed();
        return kCommandFailed;
    }
    return kCommandOk;
}

// A failed log write is answered but not marked, unlike one in WriteLine.
int TerminalIO::WriteLogLine() { return WriteIndented(log); }

int TerminalIO::Flush() {
    // Buffered text may fail to be written only now, after WriteLine has answered success, so the
    // failure is marked here as well.
    if (output != nullptr && std::fflush(output) != 0) MarkWriteFailed();
    return CommandIO::Flush();
}

int TerminalIO::WriteBytes(const void*, int) { return kCommandFailed; }

int TerminalIO::ReadBytes(void*, int) { return kCommandFailed; }

bool TerminalIO::HasInput() { return input != nullptr; }

int TerminalIO::BytePosition() {
    return current != nullptr ? static_cast<int>(current - lineBuffer.get()) : 0;
}

int TerminalIO::NextToken(char* buffer, int size) {
    for (;;) {
        if (current == nullptr) {
            if (input == nullptr) return kCommandEndOfInput;
            if (std::fgets(lineBuffer.get(), kLineBufferSize, input) == nullptr) {
                // Clearing input makes later calls answer end of input at once, until OpenInput
                // supplies a new file.
                CloseUnlessStandard(input);
                input = nullptr;
                return kCommandEndOfInput;
            }
            ++lineCount;
            current = lineBuffer.get();
            lineEnd = current + std::strlen(current);
        }
        if (foundation::detail::NextLineToken(current, lineEnd, buffer, size)) return kCommandOk;
        // Lines that yield no token are passed over by reading the next one.
        current = nullptr;
    }
}
