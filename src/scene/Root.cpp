/*
 * Registers the root's keywords from the constructor while the table shared by every Root is still
 * empty, and routes the "name" keyword to the scene rather than to the node.
 */
#include "scene/Root.h"

#include "scene/SceneX.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

Root::Root(SceneX& scene) : DAGNode(scene, kKindRoot, SceneX::kRootName) {
    if (CommandTable()->Count() == 0) RegisterCommands();
}

NameTable* Root::CommandTable() const {
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

int Root::SceneNameCommand(CommandIO& stream, CommandEnabler& object) {
    char name[kNameSize] = {};
    if (stream.NextToken(name, sizeof name) != kCommandOk) return kCommandFailed;
    name[kNameSize - 1] = '\0';
    // The cast is unchecked, so this handler must be run only on a Root.
    static_cast<Root&>(object).GetScene()->SetSceneName(name);
    return kCommandOk;
}

void Root::RegisterCommands() {
    DAGNode::RegisterCommands();
    RegisterCommand("name", &SceneNameCommand);
    RegisterEndCommand();
}
