#pragma once

#include "scene/DAGNode.h"

class NameTable;

/// The scene's root node, named "root": the parent of every top-level node. It is in no
/// typed list; the scene makes it in its constructor, holds it apart and deletes it last.
class Root : public DAGNode {
public:
    explicit Root(SceneX& scene);
    ~Root() override = default;

    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "Root"; }
    int32_t GetKind() const override { return kKindRoot; }
    /// Sets only its own changed flag.
    void MarkChanged() override { SetChanged(true); }
    /// The node keywords, "end", and a "name" that names the scene instead.
    void RegisterCommands() override;

private:
    static int SceneNameCommand(CommandIO& stream, CommandEnabler& object);
};
