#pragma once

// A scene-command stream over an in-memory text for the material tests: writes append
// indented lines to a string, reads take blank-separated tokens (double quotes group a
// token). ReadInto runs the loaders' reading loop on one receiving object.

#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace materialtest {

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
        SkipSpace();
        return position < input.size();
    }
    int ReadBytes(void*, int) override { return -1; }

    int NextToken(char* buffer, int size) override {
        SkipSpace();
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
    void SkipSpace() {
        while (position < input.size() && IsTokenSpace(input[position]))
            ++position;
    }

    std::string input;
    size_t position = 0;
};

/// The object's block as `WriteBlock` writes it.
inline std::string WriteText(CommandEnabler& object) {
    TextStream stream;
    object.WriteBlock(stream);
    return stream.output;
}

/// Reads a block's text ("begin <class>" line included) into an existing object: the
/// "begin" line is skipped and the rest goes to the object until its "end". Returns the
/// first non-zero handler result, or 0.
inline int ReadBlockInto(const std::string& text, CommandEnabler& receiver) {
    TextStream stream(text);
    char token[256];
    if (stream.NextToken(token, sizeof token) != 0 || std::strcmp(token, "begin") != 0)
        return -1;
    if (stream.NextToken(token, sizeof token) != 0)
        return -1;
    stream.PushObject(&receiver);
    int result = 0;
    while (stream.HasInput() && stream.StackDepth() > 0) {
        result = stream.ProcessNextCommand();
        if (result != 0)
            break;
    }
    return result;
}

}  // namespace materialtest
