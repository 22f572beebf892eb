#pragma once

// A scene-command stream over an in-memory text, for the outline tests: writes append
// indented lines to a string, reads take blank-separated tokens (double quotes group a
// token, "#" starts a comment to the end of the line).

#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"

#include <cstring>
#include <string>

namespace outlinetest {

class TextStream : public CommandIO {
public:
    explicit TextStream(std::string text = {}) : CommandIO(nullptr, 0), input(std::move(text)) {}

    std::string output;

    int WriteLine() override {
        output.append(size_t(StackDepth()), ' ');
        output += LineBuffer();
        return 0;
    }
    int WriteBytes(const void*, int) override { return -1; }
    int BytePosition() override { return int(position); }
    bool HasInput() override {
        SkipSpaceAndComments();
        return position < input.size();
    }
    int ReadBytes(void*, int) override { return -1; }

    int NextToken(char* buffer, int size) override {
        SkipSpaceAndComments();
        if (position >= input.size())
            return kCommandEndOfInput;
        std::string token;
        if (input[position] == '"') {
            const size_t close = input.find('"', position + 1);
            const size_t end = close == std::string::npos ? input.size() : close;
            token = input.substr(position + 1, end - position - 1);
            position = close == std::string::npos ? input.size() : close + 1;
        } else {
            const size_t start = position;
            while (position < input.size() && !IsTokenSpace(input[position]))
                ++position;
            token = input.substr(start, position - start);
        }
        const size_t n = std::min(token.size(), size_t(size - 1));
        std::memcpy(buffer, token.data(), n);
        buffer[n] = '\0';
        return kCommandOk;
    }

private:
    void SkipSpaceAndComments() {
        for (;;) {
            while (position < input.size() && IsTokenSpace(input[position]))
                ++position;
            if (position >= input.size() || input[position] != '#')
                return;
            while (position < input.size() && input[position] != '\n')
                ++position;
        }
    }

    std::string input;
    size_t position = 0;
};

/// The text of one object's block, as `CommandEnabler::WriteBlock` writes it.
inline std::string WriteText(CommandEnabler& object, int* outResult = nullptr) {
    TextStream stream;
    const int result = object.WriteBlock(stream);
    if (outResult != nullptr)
        *outResult = result;
    return stream.output;
}

struct ReadOutcome {
    int result = 0;       ///< the first non-zero command result, else 0
    bool closed = false;  ///< the object's "end" line popped it
    std::string message;  ///< the reading message after the last command
};

/// Reads a block into the object as the loaders do: a leading "begin <class>" line is the
/// object's own and is passed over; commands run until the object is popped, a command
/// fails or the text ends.
inline ReadOutcome ReadText(CommandEnabler& object, const std::string& text) {
    TextStream stream(text);
    char token[256];
    TextStream peek(text);
    if (peek.NextToken(token, sizeof token) == kCommandOk && std::strcmp(token, "begin") == 0) {
        stream.NextToken(token, sizeof token);
        stream.NextToken(token, sizeof token);
    }
    const int depth = stream.StackDepth();
    stream.PushObject(&object);
    ReadOutcome outcome;
    while (stream.HasInput() && stream.StackDepth() > depth) {
        outcome.result = stream.ProcessNextCommand();
        outcome.message = CommandEnabler::ReadingMessage();
        if (outcome.result != kCommandOk)
            break;
    }
    outcome.closed = stream.StackDepth() == depth;
    return outcome;
}

} // namespace outlinetest
