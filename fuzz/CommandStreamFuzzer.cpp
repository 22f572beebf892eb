// The four scene-command streams (memory, file, compiled-in strings, terminal file) over
// the same text, with a small document of nested nodes and typed keys as the receiver.
// The first byte picks the stream.

#include "foundation/AFileIO.h"
#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"
#include "foundation/StringsIO.h"
#include "foundation/TerminalIO.h"

#include "FuzzSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// A node with a name, numbers, a colour, a switch and any number of child nodes.
class FuzzNode : public CommandEnabler {
public:
    char label[64] = {};
    double weight = 0.0;
    float rgba[4] = {};
    int32_t flag = 0;
    Point3 at{};
    std::vector<std::unique_ptr<FuzzNode>> children;

    FuzzNode() {
        // The table stores plain handlers without captures, so each gets its node as the second
        // argument and reaches the fields through Self. Whatever a reader returns is passed on as
        // the command's result.
        RegisterCommand("label", [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadToken(s, Self(o).label); });
        RegisterCommand("weight", [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadFiniteDouble(s, Self(o).weight); });
        RegisterCommand("rgba", [](CommandIO& s, CommandEnabler& o) { return s.ReadColor(Self(o).rgba, 4); });
        RegisterCommand("flag", [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchInt(s, Self(o).flag); });
        RegisterCommand("at", [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadFinitePoint3(s, Self(o).at); });
        RegisterCommand("begin", &BeginChild);
        RegisterCommand("end", &EndNode);
    }
    const char* ClassName() const override { return "FuzzNode"; }
    // The table is a function-local static, so every FuzzNode returns the same one, however many
    // nodes the input creates.
    NameTable* CommandTable() const override {
        static NameTable table(NameTable::kDefaultBuckets);
        return &table;
    }
    // Only the label, the weight and the children are written; rgba, flag and at are read but
    // leave no trace in the output. A child's failed write is discarded, so this still returns 0.
    int WriteBody(CommandIO& stream) override {
        stream.PrintLine("label \"%s\"\n", label);
        stream.PrintLine("weight %g\n", weight);
        for (auto& child : children) (void)child->WriteBlock(stream);
        return 0;
    }

private:
    static FuzzNode& Self(CommandEnabler& object) { return static_cast<FuzzNode&>(object); }
    // The new node is owned by its parent's vector through a unique_ptr. The raw pointer given to
    // the stream therefore stays valid when the vector grows and moves its elements.
    static int BeginChild(CommandIO& s, CommandEnabler& o) {
        char name[64];
        if (scenetext::ReadToken(s, name) != kCommandOk) return kCommandFailed;
        // The count is tested before the insertion: a node with 10000 children still takes one
        // more, and with 10001 it refuses. The limit is per node, not for the whole tree.
        if (std::string(name) != "FuzzNode" || Self(o).children.size() > 10000) return kCommandFailed;
        Self(o).children.push_back(std::make_unique<FuzzNode>());
        s.PushObject(Self(o).children.back().get());
        return kCommandOk;
    }
    // The name after "end" must be present but is not compared, so any token closes the node.
    // Closing the root brings the stack back to the depth ReadBounded started from, which ends its
    // loop even with input left.
    static int EndNode(CommandIO& s, CommandEnabler&) {
        char name[64];
        if (scenetext::ReadToken(s, name) != kCommandOk) return kCommandFailed;
        s.PopObject();
        return kCommandOk;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tolbfuzz::AtCommandBoundary([&] {
        if (size == 0) return;
        // A first byte of 6 gives 2, the strings stream; that byte is then dropped and is not part
        // of the text.
        const int which = data[0] % 4;
        ++data;
        --size;
        tolbfuzz::InstallHost();
        FuzzNode root;
        switch (which) {
        case 0:
            tolbfuzz::ReadBlockFromMemory(data, size, root);
            break;
        case 1: {
            const std::string path = tolbfuzz::WriteScratchFile("stream.txt", data, size);
            AFileIO io(nullptr, 0);
            if (!path.empty() && io.OpenInput(path.c_str()) == 0) tolbfuzz::ReadBounded(io, root, size);
            break;
        }
        case 2: {
            // One string per line, as compiled-in strings are kept.
            std::vector<std::string> lines(1);
            // "a\nb" becomes two strings, and a final newline leaves an empty last one. Zero bytes
            // are dropped because c_str() would end the line there.
            for (size_t i = 0; i < size; ++i) {
                if (data[i] == '\n') lines.emplace_back();
                else if (data[i] != 0) lines.back().push_back(char(data[i]));
            }
            // Pointers are collected only once lines is complete: adding a line could move the
            // strings and leave earlier pointers dangling.
            std::vector<const char*> strings;
            for (const std::string& line : lines) strings.push_back(line.c_str());
            strings.push_back(nullptr);
            StringsIO io(nullptr);
            if (io.SetStrings(strings.data(), 0) == 0) tolbfuzz::ReadBounded(io, root, size);
            break;
        }
        default: {
            const std::string path = tolbfuzz::WriteScratchFile("terminal.txt", data, size);
            TerminalIO io(nullptr);
            if (!path.empty() && io.OpenInput(path.c_str()) == 0) tolbfuzz::ReadBounded(io, root, size);
            break;
        }
        }
        // This also runs when a stream failed to open, writing root as it then stands.
        tolbfuzz::WriteToMemory(root);
    });
}
