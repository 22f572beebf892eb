#pragma once

// A scene-command stream over an in-memory text, shared by the tests: writes append lines
// to a string, reads take blank-separated tokens (a double quote groups a token up to the
// next double quote that no backslash escapes). Also the writers' and readers' loops the tests run over it.
//
// The tests' expected texts were written for a few forms, chosen by TextStreamOptions:
// how deep written lines are indented, whether "#" starts a comment to the end of the
// line, and whether the reading loop stops at the first failed command.

#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace tolbtest {

/// How many spaces lead a written line.
enum class Indent {
    None,       ///< no indentation
    Depth,      ///< one space per object on the stack, the null root included
    BelowRoot,  ///< one space per object above the null root at the bottom
};

struct TextStreamOptions {
    Indent indent = Indent::BelowRoot;
    bool skipComments = false;    ///< "#" starts a comment to the end of the line
    bool stopAtFailure = false;   ///< ReadText stops at the first command that does not answer 0
};

/// Lines indented by the whole stack depth, "#" comments skipped, reading stopped at the
/// first failed command: the form the outline, font and shader tests expect.
inline constexpr TextStreamOptions kDepthIndented{Indent::Depth, true, true};

class TextStream : public CommandIO {
public:
    explicit TextStream(std::string text = {}, TextStreamOptions options = {})
        : CommandIO(nullptr, 0), input(std::move(text)), options(options) {}

    std::string output;

    int WriteLine() override {
        int spaces = 0;
        if (options.indent == Indent::Depth) spaces = StackDepth();
        if (options.indent == Indent::BelowRoot) spaces = std::max(StackDepth() - 1, 0);
        output.append(size_t(spaces), ' ');
        output += LineBuffer();
        return 0;
    }
    int WriteBytes(const void*, int) override { return -1; }
    int BytePosition() override { return int(position); }
    bool HasInput() override {
        SkipSpace();
        return position < input.size();
    }
    int ReadBytes(void*, int) override { return -1; }

    int NextToken(char* buffer, int size) override {
        buffer[0] = '\0';
        SkipSpace();
        if (position >= input.size()) return kCommandEndOfInput;
        std::string token;
        if (input[position] == '"') {
            // As the system's readers: a backslash before a double quote stands for the quote.
            ++position;
            while (position < input.size() && input[position] != '"') {
                if (input[position] == '\\' && position + 1 < input.size() && input[position + 1] == '"') ++position;
                token += input[position++];
            }
            if (position < input.size()) ++position;
        } else {
            const size_t start = position;
            while (position < input.size() && !IsTokenSpace(input[position])) ++position;
            token = input.substr(start, position - start);
        }
        const size_t n = std::min(token.size(), size_t(size - 1));
        std::memcpy(buffer, token.data(), n);
        buffer[n] = '\0';
        return kCommandOk;
    }

    /// Runs commands until the objects pushed on top of the null root are popped, the
    /// text is used up or a command fails; answers the last result.
    int Drain() {
        int result = kCommandOk;
        for (int guard = 0; guard < 10000 && StackDepth() > 1; ++guard) {
            result = ProcessNextCommand();
            if (result != kCommandOk) break;
            if (position >= input.size()) break;
        }
        return result;
    }

private:
    void SkipSpace() {
        for (;;) {
            while (position < input.size() && IsTokenSpace(input[position])) ++position;
            if (!options.skipComments || position >= input.size() || input[position] != '#') return;
            while (position < input.size() && input[position] != '\n') ++position;
        }
    }

    std::string input;
    size_t position = 0;
    TextStreamOptions options;
};

/// The object's block as `CommandEnabler::WriteBlock` writes it; the block's result goes
/// to outResult when given.
inline std::string WriteText(const TextStreamOptions& options, CommandEnabler& object,
                             int* outResult = nullptr) {
    TextStream stream({}, options);
    const int result = object.WriteBlock(stream);
    if (outResult != nullptr) *outResult = result;
    return stream.output;
}

inline std::string WriteText(CommandEnabler& object, int* outResult = nullptr) {
    return WriteText(TextStreamOptions{}, object, outResult);
}

struct ReadOutcome {
    int result = 0;                     ///< the first non-zero command result, else 0
    int failures = 0;                   ///< commands that answered -1
    bool closed = false;                ///< the receiver's own "end" line popped it
    std::string message;                ///< the reading message after the last command
    std::vector<std::string> messages;  ///< every reading message left by a command
};

/// The loaders' loop: the text's leading "begin <class>" belongs to the receiver and is
/// passed over; commands run until the receiver is popped or the text ends. By default a
/// failed command is counted and reading goes on; with `stopAtFailure` reading stops at
/// the first command that does not answer 0.
inline ReadOutcome ReadText(const TextStreamOptions& options, CommandEnabler& receiver,
                            const std::string& text) {
    TextStream stream(text, options);
    TextStream peek(text, options);
    char token[256];
    if (peek.NextToken(token, sizeof token) == kCommandOk && std::strcmp(token, "begin") == 0) {
        stream.NextToken(token, sizeof token);
        stream.NextToken(token, sizeof token);
    }
    const int depth = stream.StackDepth();
    stream.PushObject(&receiver);
    ReadOutcome outcome;
    for (int guard = 0; guard < 100000 && stream.StackDepth() > depth; ++guard) {
        if (options.stopAtFailure && !stream.HasInput()) break;
        const int result = stream.ProcessNextCommand();
        const char* message = CommandEnabler::ReadingMessage();
        outcome.message = message;
        if (message[0] != '\0') outcome.messages.push_back(message);
        if (result == kCommandFailed) ++outcome.failures;
        if (result != kCommandOk && outcome.result == kCommandOk) outcome.result = result;
        if (options.stopAtFailure && result != kCommandOk) break;
        if (result == kCommandEndOfInput || !stream.HasInput()) break;
    }
    outcome.closed = stream.StackDepth() == depth;
    return outcome;
}

inline ReadOutcome ReadText(CommandEnabler& receiver, const std::string& text) {
    return ReadText(TextStreamOptions{}, receiver, text);
}

/// Reads a block's text ("begin <class>" line included) into an existing object: the
/// "begin" line is skipped and the rest goes to the object; reading stops at the first
/// command that does not answer 0 or when the text ends. Returns that result, 0, or -1
/// when the text does not start with "begin <class>".
inline int ReadBlockInto(const std::string& text, CommandEnabler& receiver) {
    TextStream stream(text);
    char token[256];
    if (stream.NextToken(token, sizeof token) != kCommandOk || std::strcmp(token, "begin") != 0)
        return -1;
    if (stream.NextToken(token, sizeof token) != kCommandOk) return -1;
    stream.PushObject(&receiver);
    int result = kCommandOk;
    while (stream.HasInput() && stream.StackDepth() > 0) {
        result = stream.ProcessNextCommand();
        if (result != kCommandOk) break;
    }
    return result;
}

}  // namespace tolbtest
