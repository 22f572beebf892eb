#pragma once

// Test stream and test doubles for the scene graph tests: an in-memory scene-command
// stream, the readers' loop, a bare node with a settable box, an object stand-in that
// records its selection notices, and a member that is not a node.

#include "scene/DAGNode.h"
#include "scene/SceneX.h"

#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace scenetest {

/// Writes append indented lines to `output`; reads take blank-separated tokens, a double
/// quote groups a token up to the next double quote.
class TextStream : public CommandIO {
public:
    explicit TextStream(std::string text = {}) : CommandIO(nullptr, 0), input(std::move(text)) {}

    std::string output;

    int WriteLine() override {
        output.append(size_t(std::max(StackDepth() - 1, 0)), ' ');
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
            size_t close = input.find('"', position + 1);
            size_t end = close == std::string::npos ? input.size() : close;
            token = input.substr(position + 1, end - position - 1);
            position = close == std::string::npos ? input.size() : close + 1;
        } else {
            size_t start = position;
            while (position < input.size() && !IsTokenSpace(input[position])) ++position;
            token = input.substr(start, position - start);
        }
        size_t n = std::min(token.size(), size_t(size - 1));
        std::memcpy(buffer, token.data(), n);
        buffer[n] = '\0';
        return kCommandOk;
    }

private:
    void SkipSpace() {
        while (position < input.size() && IsTokenSpace(input[position])) ++position;
    }

    std::string input;
    size_t position = 0;
};

/// The object's block as the writers write it.
inline std::string WriteText(CommandEnabler& object) {
    TextStream stream;
    object.WriteBlock(stream);
    return stream.output;
}

struct ReadOutcome {
    std::vector<std::string> messages;  ///< every reading message left by a command
    int failures = 0;                   ///< commands that answered -1
    bool closed = false;                ///< the receiver's own "end" line popped it
};

/// The loaders' loop: the text's leading "begin <class>" belongs to the receiver; commands
/// run until the receiver is popped or the input ends. A failed command is reported and
/// reading goes on.
inline ReadOutcome ReadText(CommandEnabler& receiver, const std::string& text) {
    TextStream stream(text);
    TextStream peek(text);
    char token[256];
    if (peek.NextToken(token, sizeof token) == kCommandOk && std::strcmp(token, "begin") == 0) {
        stream.NextToken(token, sizeof token);
        stream.NextToken(token, sizeof token);
    }
    int depth = stream.StackDepth();
    stream.PushObject(&receiver);
    ReadOutcome outcome;
    for (int guard = 0; guard < 100000 && stream.StackDepth() > depth; ++guard) {
        int result = stream.ProcessNextCommand();
        if (CommandEnabler::ReadingMessage()[0] != '\0') outcome.messages.push_back(CommandEnabler::ReadingMessage());
        if (result == kCommandFailed) ++outcome.failures;
        if (result == kCommandEndOfInput || !stream.HasInput()) break;
    }
    outcome.closed = stream.StackDepth() == depth;
    return outcome;
}

/// A node of any kind (a bare node by default) with a settable local box and class name.
class TestNode : public DAGNode {
public:
    TestNode(SceneX& scene, const char* name, int32_t kind = kKindBareNode, const char* className = "TestNode")
        : DAGNode(scene, kind, name), kind(kind), className(className) {
        if (CommandTable()->Count() == 0) RegisterCommands();
    }
    NameTable* CommandTable() const override {
        static NameTable table;
        return &table;
    }
    const char* ClassName() const override { return className; }
    int32_t GetKind() const override { return kind; }
    void MarkChanged() override { SetChanged(true); }
    void RegisterCommands() override {
        DAGNode::RegisterCommands();
        RegisterEndCommand();
    }
    BoundingBox& GetLocalBounds(BoundingBox& out, int) override {
        out = box;
        return out;
    }

    BoundingBox box = BoundingBox::Zero();
    int32_t kind;
    const char* className;
};

/// An object stand-in (kind 1, class "ObjectP" so that the scene deletes it) with a state
/// word and a record of its selection notices ("+name" selected, "-name" deselected).
class TestObject : public TestNode {
public:
    TestObject(SceneX& scene, const char* name, std::string* log = nullptr)
        : TestNode(scene, name, kKindObject, "ObjectP"), log(log) {}
    uint32_t StateFlags() const override { return state; }
    void OnSelected(bool) override {
        if (log != nullptr) *log += std::string("+") + GetName() + " ";
    }
    void OnDeselected(bool) override {
        if (log != nullptr) *log += std::string("-") + GetName() + " ";
    }

    static constexpr uint32_t kSelectable = 0x08;
    static constexpr uint32_t kFragment = 0x40;
    uint32_t state = kSelectable | 0x80;
    std::string* log;
};

/// A member that is not a node (a material's kind).
class TestMaterial : public SceneMember {
public:
    TestMaterial(SceneX& scene, const char* name) : SceneMember(scene, kKindMaterial, name) {
        if (CommandTable()->Count() == 0) {
            RegisterNameCommand();
            RegisterEndCommand();
        }
    }
    /// A copy into a scene by the copy mode.
    TestMaterial(SceneX& scene, const TestMaterial& source, int32_t copyMode)
        : SceneMember(scene, kKindMaterial, source, copyMode) {}
    NameTable* CommandTable() const override {
        static NameTable table;
        return &table;
    }
    const char* ClassName() const override { return "TestMaterial"; }
    int32_t GetKind() const override { return kKindMaterial; }
    void MarkChanged() override { SetChanged(true); }
};

}  // namespace scenetest
