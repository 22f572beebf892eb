/*
 * Builds grouping nodes, whose one shared keyword table is filled by whichever constructor first
 * finds it empty.
 */
#include "scene/Group.h"

#include "foundation/NameTable.h"

Group::Group(SceneX& scene, const char* name) : DAGNode(scene, kKindGroup, name) {
    GetLocalTransform().SetTransformOrder("trs");
    // Virtual calls here reach Group's own versions, even while a derived object is being built.
    if (CommandTable()->Count() == 0) RegisterCommands();
}

Group::Group(SceneX& scene, const char* name, const Group& source) : DAGNode(scene, kKindGroup, name, source) {
    if (CommandTable()->Count() == 0) RegisterCommands();
}

NameTable* Group::CommandTable() const {
    // Created on the first call, then shared by all instances.
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

bool Group::EqualValues(const SceneMember& other) const {
    (void)other;
    return true;
}

void Group::RegisterCommands() {
    DAGNode::RegisterCommands();
    RegisterEndCommand();
}
