/*
 * Exports selected scene objects to a file of scene commands and imports such a file again. Both
 * directions go through a second scene: the export merges the working scene into a local copy,
 * cuts that copy down to the wanted objects and lets it write itself, while the import reads
 * commands into a side scene and merges that into the working one once reading has ended without
 * an error. So a failed read leaves the working scene without half-read objects. The commands pass
 * through an AFileIO attached to an AFile.
 */
#include "io/ObjectsFile.h"

#include "objects/Object.h"
#include "text/TextBlock.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"
#include "foundation/AFile.h"
#include "foundation/AFileIO.h"
#include "foundation/AttentionMessage.h"
#include "foundation/BusyCursor.h"
#include "foundation/CommandEnabler.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

int exportObjectsFile(const char* path, PointerArray selection) {
    BusyCursor cursor;
    AFile file(path);
    if (file.OpenWrite("QVO ") != 0) return -1;
    if (selection.Count() == 0) return file.Close() == 0 ? 0 : -1;

    // Whole texts: a character object stands for its text block, whose characters are all
    // written.
    std::vector<TextBlock*> blocks;
    GrowArray<SceneMember*> kept{10};
    int32_t dropped = 0;
    const char* droppedName = nullptr;
    for (int32_t i = selection.Count() - 1; i >= 0; --i) {
        auto* member = static_cast<SceneMember*>(selection[i]);
        TextBlock* block = nullptr;
        if (member != nullptr && TextBlock::IsTextCharObject(member, &block)) {
            if (block == nullptr) {
                // A character whose text is gone cannot be written as a text.
                ++dropped;
                // The walk runs backwards, so the name left here at the end is that of the first
                // such character in the selection.
                droppedName = member->GetName();
            } else if (std::find(blocks.begin(), blocks.end(), block) == blocks.end()) {
                blocks.push_back(block);
            }
            continue;
        }
        if (member != nullptr) kept.Append(member);
    }
    if (dropped > 0) {
        char message[400];
        std::snprintf(message, sizeof message, "\r%d character object%s without a text (\"%.200s\"%s) could not be exported.",
                      int(dropped), dropped == 1 ? "" : "s", droppedName, dropped == 1 ? "" : " and others");
        ShowAttentionMessage(message);
    }
    // Nothing left to write: an empty file is no success.
    if (kept.Count() == 0 && blocks.empty()) {
        (void)file.Close();  // nothing written: the file is removed
        std::remove(path);
        return -1;
    }
    auto* first = static_cast<SceneMember*>(selection[0]);
    SceneX* working = first != nullptr ? first->GetScene() : nullptr;
    if (working == nullptr) return file.Close() == 0 ? 0 : -1;
    // The selection was walked from last to first, so this restores its order. The characters of
    // the text blocks are appended after it, in scene order within each block.
    std::reverse(kept.begin(), kept.end());
    for (TextBlock* block : blocks) {
        for (int32_t i = 0; i < working->ObjectCount(); ++i) {
            SceneMember* object = working->GetObject<SceneMember>(i);
            TextBlock* owner = nullptr;
            if (TextBlock::IsTextCharObject(object, &owner) && owner == block) kept.Append(object);
        }
    }

    AFileIO writer(nullptr, 0);
    writer.AttachOutputFile(&file);
    SceneX copy;
    copy.MergeScene(*working, nullptr, nullptr, false);
    copy.KeepOnlyObjects(kept);
    const int result = copy.WriteObjectsFileMembers(writer);
    // Output still held by the writer must reach the file before Close, and an error in either
    // step turns even a good result into -1.
    const bool flushed = writer.CloseOutput() == 0;
    return file.Close() == 0 && flushed ? result : -1;
}

int importObjectsFile(const char* path, SceneMember& parent, PointerArray& newObjects) {
    SceneX* working = parent.GetScene();
    if (working == nullptr) return -1;
    auto side = std::make_unique<SceneX>();
    AFile file(path);
    if (file.OpenRead() != 0) return -1;
    AFileIO reader(nullptr, 0);
    reader.AttachInputFile(&file);
    const int depth = reader.StackDepth();
    reader.PushObject(side.get());
    BusyCursor cursor;
    int count = 0;
    // A message left over from an earlier read would otherwise be shown as if it came from this
    // file.
    CommandEnabler::ClearReadingMessage();
    // Reading ends once the pushed side scene has been popped and the stack is back at its
    // starting depth, or when the input runs out.
    while (reader.StackDepth() > depth && reader.HasInput()) {
        const int result = reader.ProcessNextCommand();
        if (++count % 10 == 0) cursor.Step();
        if (const char* message = CommandEnabler::ReadingMessage(); message != nullptr && message[0] != '\0') {
            ShowAttentionMessage(message);
            CommandEnabler::ClearReadingMessage();
        }
        if (result == kCommandEndOfInput) break;
        // This return comes before the merge, so the side scene is dropped together with whatever
        // it had read.
        if (result != kCommandOk) return result;
    }
    (void)file.Close();  // read only: nothing to lose

    // Objects from this index on are taken to be the merged ones, so the count has to be read
    // before the merge.
    const int32_t before = working->ObjectCount();
    working->MergeScene(*side, [](SceneMember*, SceneMember*) { return int32_t(4); }, nullptr, false);
    for (int32_t i = before; i < working->ObjectCount(); ++i) {
        Object* object = working->GetObject<Object>(i);
        if (object == nullptr) continue;
        newObjects.Append(object);
        object->SetParent(parent.GetNameRef());
        PackedObjDB* mesh = object->MeshForMode(0);
        // A mesh that brought its own normals gets the angle -1.0 in place of the default. An
        // object without a mesh for mode 0 keeps the angle it has.
        if (mesh != nullptr && (mesh->flags & PackedObjDB::kHasNormals) != 0) {
            object->SetHardShadingAngle(-1.0, false);
        } else if (mesh != nullptr) {
            object->SetHardShadingAngle(DefaultHardShadingAngle(), true);
        }
    }
    return 0;
}
