#pragma once

#include "foundation/CommandIO.h"

#include <cstdio>
#include <memory>

/// The scene-command stream over the process's standard streams (or files opened in
/// their place): text is read line by line (lines of up to 49,999 characters; a longer
/// one continues as the next line), written indented to the output, logged to the log.
/// Quoted tokens know no escape here.
class TerminalIO : public CommandIO {
public:
    explicit TerminalIO(CommandEnabler* root);
    /// Closes every stream that is not a standard one.
    ~TerminalIO() override;

    /// Replaces the input with the file opened for reading; -1 when it cannot be opened.
    [[nodiscard]] int OpenInput(const char* path);
    /// Replaces the output with the file opened for writing; -1 when it cannot be opened.
    [[nodiscard]] int OpenOutput(const char* path);
    /// Replaces the log with the file opened for writing; -1 when it cannot be opened.
    int OpenLog(const char* path);
    std::FILE* Output() const { return output; }
    /// Lines read from the input so far.
    int LineCount() const { return lineCount; }

    int WriteLine() override;
    int WriteBytes(const void* bytes, int count) override;
    int WriteLogLine() override;
    int Flush() override;
    bool HasInput() override;
    /// The offset of the current position in the current line.
    int BytePosition() override;
    int NextToken(char* buffer, int size) override;
    int ReadBytes(void* buffer, int count) override;

private:
    int WriteIndented(std::FILE* stream);

    std::FILE* input;
    std::unique_ptr<char[]> lineBuffer;  // kLineBufferSize characters
    const char* lineEnd = nullptr;
    const char* current = nullptr;  // null when a new line must be read
    int lineCount = 0;
    std::FILE* output;
    std::FILE* log;
};
