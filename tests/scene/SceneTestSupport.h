#pragma once

// Test doubles for the scene graph tests: a bare node with a settable box, an object
// stand-in that records its selection notices, and a member that is not a node. The
// in-memory scene-command stream and the readers' loop come from support/SceneTextStream.h.

#include "scene/DAGNode.h"
#include "scene/SceneX.h"

#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include "support/SceneTextStream.h"

#include <string>

namespace scenetest {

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
