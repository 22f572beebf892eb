/*
 * Builds, writes and reads back small object trees in the scene-command text. On reading, a
 * "begin" handler creates a child, stores it in its owner and pushes it on the reader's stack; the
 * child then takes the commands until its "end" pops it. WriteBody prints the same commands in a
 * form the handlers accept, so a change to one side needs the matching change to the other. Owners
 * hold their children by unique_ptr while the stack gets plain pointers, so a tree must stay alive
 * while it is being read.
 */
#pragma once

// Stored test classes for the scene-command text: a node with a name and children
// (nodes as plain blocks, leaves as indexed blocks) and a leaf with a quoted label, a
// real, a switch, a colour and a hexadecimal byte line. A document object receives the
// top node from its "begin" line.

#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace scenetest {

// Each class has its own table because the same word differs by class: "begin" in a node accepts
// nodes and leaves, in a document just a node. As inline variables they are shared by all source
// files that include this header.
inline NameTable leafTable{4093};
inline NameTable nodeTable{4093};
inline NameTable documentTable{4093};

// Shared "end" handler: the next token must be the object's own class name.
inline int EndBlock(CommandIO& io, CommandEnabler& object) {
    char token[256];
    // On a wrong name the object stays on the stack; the reading loop pops it after seeing the
    // error.
    if (io.NextToken(token, sizeof token) != 0 || std::strcmp(token, object.ClassName()) != 0) return -1;
    io.PopObject();
    return 0;
}

class TestLeaf : public CommandEnabler {
public:
    std::string label;
    double weight = 0;
    int on = 0;
    float rgba[4] = {0, 0, 0, 0};
    std::vector<unsigned char> blob;

    TestLeaf() {
        RegisterCommand("label", [](CommandIO& io, CommandEnabler& object) {
            char token[256];
            if (io.NextToken(token, sizeof token) != 0) return -1;
            static_cast<TestLeaf&>(object).label = token;
            return 0;
        });
        RegisterCommand("weight", [](CommandIO& io, CommandEnabler& object) {
            return io.ReadDouble(&static_cast<TestLeaf&>(object).weight);
        });
        RegisterCommand("on", [](CommandIO& io, CommandEnabler& object) {
            return io.ReadSwitch(&static_cast<TestLeaf&>(object).on);
        });
        RegisterCommand("rgba", [](CommandIO& io, CommandEnabler& object) {
            return io.ReadColor(static_cast<TestLeaf&>(object).rgba, 4);
        });
        RegisterCommand("blob", [](CommandIO& io, CommandEnabler& object) {
            uint32_t count = 0;
            // 400 bytes make 800 digits, which fit in hex with the ending zero, so a valid line is
            // never cut by the buffer.
            if (io.ReadUnsigned(&count) != 0 || count > 400) return -1;
            auto& leaf = static_cast<TestLeaf&>(object);
            // Cleared before the early return, so "blob 0" empties a blob that was filled earlier.
            leaf.blob.clear();
            // The writer prints no hexadecimal line for an empty blob; reading a token here would
            // swallow the next command.
            if (count == 0) return 0;
            char hex[1024];
            if (io.NextToken(hex, sizeof hex) != 0 || std::strlen(hex) != 2 * count) return -1;
            for (uint32_t i = 0; i < count; ++i) {
                unsigned value = 0;
                // "%2x" takes at most two digits, so each step reads its own pair although the
                // string runs on. In "0aff" the steps give 10 and 255.
                if (std::sscanf(hex + 2 * i, "%2x", &value) != 1) return -1;
                leaf.blob.push_back(static_cast<unsigned char>(value));
            }
            return 0;
        });
        RegisterCommand("end", EndBlock);
    }

    int WriteBody(CommandIO& io) override {
        char text[256];
        // The label is escaped in a copy, which holds at most 255 of its characters, so writing
        // leaves the object unchanged.
        std::snprintf(text, sizeof text, "%s", label.c_str());
        EscapeQuotes(text);
        io.PrintLine("label \"%s\"\n", text);
        // "%g" keeps six significant digits: -1.249 and 3e10 survive a round trip, while a longer
        // fraction comes back rounded.
        io.PrintLine("weight %g\n", weight);
        io.PrintLine("on %s\n", on ? "on" : "off");
        io.PrintLine("rgba %f %f %f %f\n", rgba[0], rgba[1], rgba[2], rgba[3]);
        io.PrintLine("blob %d\n", static_cast<int>(blob.size()));
        if (!blob.empty()) {
            io.FormatHex(blob.data(), static_cast<int>(blob.size()));
            io.WriteLine();
        }
        return 0;
    }
    NameTable* CommandTable() const override { return &leafTable; }
    const char* ClassName() const override { return "TestLeaf"; }
};

class TestNode : public CommandEnabler {
public:
    std::string name;
    std::vector<std::unique_ptr<CommandEnabler>> children;

    TestNode() {
        RegisterCommand("name", [](CommandIO& io, CommandEnabler& object) {
            char token[256];
            if (io.NextToken(token, sizeof token) != 0) return -1;
            static_cast<TestNode&>(object).name = token;
            return 0;
        });
        RegisterCommand("begin", [](CommandIO& io, CommandEnabler& object) {
            auto& node = static_cast<TestNode&>(object);
            char token[256];
            if (io.NextToken(token, sizeof token) != 0) return -1;
            if (std::strcmp(token, "TestNode") == 0) {
                node.children.push_back(std::make_unique<TestNode>());
            } else if (std::strcmp(token, "TestLeaf") == 0) {
                int index = 0;
                // The index must be the leaf's position among all children, nodes included. After
                // three children only 3 is accepted, so a lost or repeated block is noticed.
                if (io.ReadSwitch(&index) != 0 || index != static_cast<int>(node.children.size())) return -1;
                node.children.push_back(std::make_unique<TestLeaf>());
            } else {
                return -1;
            }
            // The stack borrows the child that the vector owns. The object itself stays in place
            // when the vector grows, so the pointer remains good.
            io.PushObject(node.children.back().get());
            return 0;
        });
        RegisterCommand("end", EndBlock);
    }

    int WriteBody(CommandIO& io) override {
        io.PrintLine("name \"%s\"\n", name.c_str());
        int result = 0;
        for (size_t i = 0; i < children.size(); ++i) {
            CommandEnabler* child = children[i].get();
            // Leaves get their position in the list as index, which is the number the "begin"
            // handler compares with its count on reading.
            int written = dynamic_cast<TestLeaf*>(child) != nullptr
                              ? child->WriteIndexedBlock(io, static_cast<int>(i))
                              : child->WriteBlock(io);
            // A failing child does not stop the others from being written; the last non-zero
            // result is returned.
            if (written != 0) result = written;
        }
        return result;
    }
    NameTable* CommandTable() const override { return &nodeTable; }
    const char* ClassName() const override { return "TestNode"; }
};

// Receives the top node of a text from its "begin" line.
class TestDocument : public CommandEnabler {
public:
    // Null until a "begin" line is read; a document in that state writes nothing and reports
    // success. A further top node replaces and destroys the one before.
    std::unique_ptr<TestNode> top;

    TestDocument() {
        RegisterCommand("begin", [](CommandIO& io, CommandEnabler& object) {
            char token[256];
            if (io.NextToken(token, sizeof token) != 0 || std::strcmp(token, "TestNode") != 0) return -1;
            auto& document = static_cast<TestDocument&>(object);
            document.top = std::make_unique<TestNode>();
            io.PushObject(document.top.get());
            return 0;
        });
    }
    int WriteBody(CommandIO& io) override { return top ? top->WriteBlock(io) : 0; }
    NameTable* CommandTable() const override { return &documentTable; }
    const char* ClassName() const override { return "TestDocument"; }
};

// The loaders' reading loop: push the receiving object and process commands while input
// remains and it is on the stack; every message is collected. Returns the first non-zero
// result, or 0.
inline int ReadInto(CommandIO& io, CommandEnabler& receiver, std::vector<std::string>* messages = nullptr) {
    // The receiver may have no "end" command, as TestDocument has none, and a broken text leaves
    // blocks open. Popping back to this depth removes whatever remains, the receiver included.
    int depth = io.StackDepth();
    io.PushObject(&receiver);
    int result = 0;
    while (io.HasInput() && io.StackDepth() > depth) {
        result = io.ProcessNextCommand();
        // Collected before the result is tested, so the message of the command that stops the loop
        // is kept too.
        if (messages != nullptr && CommandEnabler::ReadingMessage()[0] != '\0')
            messages->push_back(CommandEnabler::ReadingMessage());
        if (result != 0) break;
    }
    while (io.StackDepth() > depth) io.PopObject();
    return result;
}

// A tree with every kind of value: nested nodes, quotes in labels, negative and
// fractional numbers, hexadecimal lines of several lengths.
inline std::unique_ptr<TestNode> MakeSampleTree(int leaves = 3) {
    auto top = std::make_unique<TestNode>();
    top->name = "top";
    for (int i = 0; i < leaves; ++i) {
        auto leaf = std::make_unique<TestLeaf>();
        leaf->label = i % 2 == 0 ? "say \"hi\" #" + std::to_string(i) : "plain " + std::to_string(i);
        leaf->weight = -1.25 * i + 0.001;
        leaf->on = i % 2;
        leaf->rgba[0] = 0.25f;
        leaf->rgba[1] = 0.5f * i;
        leaf->rgba[2] = 1.0f;
        leaf->rgba[3] = 0.125f;
        // The lengths are 0, 7, 14 and so on, so leaf 0 covers the blob without a hexadecimal
        // line. Values wrap at 256: in leaf 2, byte 7 is 7 * 37 + 2 = 261, stored as 5.
        for (int b = 0; b < (i * 7) % 64; ++b) leaf->blob.push_back(static_cast<unsigned char>(b * 37 + i));
        top->children.push_back(std::move(leaf));
    }
    auto inner = std::make_unique<TestNode>();
    inner->name = "inner";
    auto innerLeaf = std::make_unique<TestLeaf>();
    // An empty label is written as a pair of quotes, which must come back as an empty token and
    // not be skipped.
    innerLeaf->label = "";
    innerLeaf->weight = 3e10;
    inner->children.push_back(std::move(innerLeaf));
    // The inner node comes after the leaves at position "leaves", while its own leaf starts again
    // at index 0.
    top->children.push_back(std::move(inner));
    return top;
}

}  // namespace scenetest
