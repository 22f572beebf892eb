/*
 * Holds copies of scene content and pastes copied objects into a scene. Objects travel through a
 * scrap scene: CopyObjects clones text blocks and objects into it and records, by position in the
 * copy list, each object's parent and text block. PasteObjects clones them onward and rebuilds the
 * links from those two index lists. Curves, input profiles and objects displace one another, and
 * so do the three shader forms, while segments are kept independently.
 */
#include "app/SceneClipboard.h"

#include "app/TolbraneApp.h"
#include "anim/AnimTrackSegment.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "extrude/ProfileT.h"
#include "materials/Shader.h"
#include "objects/Object.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"
#include "foundation/AttentionMessage.h"
#include "foundation/ByteString.h"
#include "foundation/Matrix4.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

static constexpr char kScrapSceneName[] = "Object Scrap";

SceneClipboard::SceneClipboard() { NewScrapScene(); }

SceneClipboard::~SceneClipboard() = default;

// The segment scene is made on first use and then kept, so later calls return the same scene.
SceneX& SceneClipboard::GetSegmentScene() {
    if (segmentScene == nullptr) segmentScene = std::make_unique<SceneX>("Segment Scrap");
    return *segmentScene;
}

void SceneClipboard::CopySegments(SegmentArray copies) { segments = std::move(copies); }

void SceneClipboard::NewScrapScene() { scrapScene = std::make_unique<SceneX>(kScrapSceneName); }

bool SceneClipboard::HasObjects() const { return scrapScene != nullptr && scrapScene->ObjectCount() > 0; }

// Dropping the scrap scene leaves a null pointer until the next object copy, which is why
// HasObjects, GetScrapObjects and PasteObjects test for it.
void SceneClipboard::CopyCurves(const CurveArray& source) {
    curves = source;
    inputProfiles.clear();
    scrapScene.reset();
}

void SceneClipboard::CopyInputProfiles(const InputProfileArray& source) {
    inputProfiles = source;
    curves.clear();
    scrapScene.reset();
}

void SceneClipboard::CopyShaderBlocks(const ShaderBlockArray& source) {
    shaderBlocks = source;
    shaderBlock.reset();
    shader.reset();
}

// A null block still empties all three shader forms, so nothing from an earlier copy remains to be
// pasted.
void SceneClipboard::CopyShaderBlock(const ShaderBlock* block) {
    shaderBlocks.clear();
    shaderBlock.reset();
    if (block != nullptr) shaderBlock = std::make_unique<ShaderBlock>(*block);
    shader.reset();
}

void SceneClipboard::CopyShader(const Shader* source) {
    shaderBlocks.clear();
    shaderBlock.reset();
    shader.reset();
    if (source != nullptr) shader = source->Clone();
}

// The pointers belong to the scrap scene and are valid only until a later copy replaces or drops
// it.
void SceneClipboard::GetScrapObjects(std::vector<Object*>& out) const {
    out.clear();
    if (scrapScene == nullptr) return;
    for (int32_t i = 0; i < scrapScene->ObjectCount(); ++i) out.push_back(scrapScene->GetObject(i));
}

// The node's descendants, each before its own children.
static void AppendDescendants(DAGNode& node, std::vector<Object*>& out) {
    for (int32_t i = 0; i < node.GetChildRefs().Count(); ++i) {
        DAGNode* child = node.GetChild(i);
        if (child == nullptr) continue;
        // A node that is not an Object is left out of the list, but the walk still goes on to its
        // children.
        if (auto* object = dynamic_cast<Object*>(child); object != nullptr) out.push_back(object);
        AppendDescendants(*child, out);
    }
}

// The character objects of a block in character order, through the object manager when the
// block is in its scene.
static std::vector<Object*> CharObjectsOf(TextBlock& block) {
    PointerArray found;
    TolbraneApp* app = GetApp();
    DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr;
    if (objects != nullptr && objects->Scene() == block.GetScene())
        objects->FindObjectsOfTextBlock(block, block, found);
    else
        block.CollectCharObjects(found);
    std::vector<Object*> out;
    for (void* entry : found) out.push_back(static_cast<Object*>(entry));
    return out;
}

// Works in two stages: first it gathers the copy list with a text block index per entry, then it
// clones blocks and objects. A text character stands for its whole block, so selecting one letter
// of "ABC" copies all three characters.
void SceneClipboard::CopyObjects(const std::vector<Object*>& selected) {
    NewScrapScene();
    parentIndices.clear();
    textBlockIndices.clear();
    std::vector<TextBlock*> blocks;
    std::vector<Object*> copyList;
    const auto listed = [&copyList](const Object* o) {
        return std::find(copyList.begin(), copyList.end(), o) != copyList.end();
    };
    for (Object* q : selected) {
        if (q == nullptr) continue;
        TextBlock* block = nullptr;
        if (TextBlock::IsTextCharObject(q, &block) && block != nullptr) {
            // Another selected character of a block already taken adds nothing, as the whole block
            // is in the list.
            if (std::find(blocks.begin(), blocks.end(), block) != blocks.end()) continue;
            const int32_t t = int32_t(blocks.size());
            blocks.push_back(block);
            for (Object* character : CharObjectsOf(*block)) {
                copyList.push_back(character);
                // Characters get the position of their block in `blocks`, everything else -1. A
                // two-letter text followed by a plain object gives 0, 0, -1. Both lists must grow
                // together, or the paste would link characters to wrong blocks.
                textBlockIndices.push_back(t);
                std::vector<Object*> descendants;
                AppendDescendants(*character, descendants);
                for (Object* d : descendants) {
                    copyList.push_back(d);
                    textBlockIndices.push_back(-1);
                }
            }
            continue;
        }
        // Skips an object that is already listed, for example as the descendant of a character.
        if (listed(q)) continue;
        copyList.push_back(q);
        textBlockIndices.push_back(-1);
    }

    SceneX& scrap = *scrapScene;
    for (TextBlock* block : blocks) {
        // The count before cloning shows whether one or two blocks were added; with two, the extra
        // one is removed before the editor is cloned separately.
        const int32_t before = scrap.TextBlockCount();
        auto* copy = dynamic_cast<TextBlock*>(scrap.CloneMember(*block, 2));
        if (copy == nullptr) continue;
        // A copy that brought its editor block along: the pair is made below.
        if (scrap.TextBlockCount() == before + 2) scrap.DeleteMember(scrap.GetTextBlock(before + 1));
        TextBlock* editor = block->EditorBlock();
        if (editor == nullptr) continue;
        // The editor is cloned directly after its text block. PasteObjects depends on this order
        // to pair the two again.
        auto* editorCopy = dynamic_cast<TextBlock*>(scrap.CloneMember(*editor, 2));
        if (editorCopy == nullptr) continue;
        copy->SetEditorTextBlock(editorCopy, false);
        editorCopy->SetObjectTextBlock(copy, false);
    }

    for (Object* o : copyList) {
        DAGNode* parent = o->GetParent();
        // The parent's position in the copy list, or -1 when the parent is absent or not copied. A
        // parent listed first and its child second give -1 and 0.
        int32_t parentIndex = -1;
        for (size_t k = 0; k < copyList.size(); ++k) {
            if (copyList[k] == parent) {
                parentIndex = int32_t(k);
                break;
            }
        }
        parentIndices.push_back(parentIndex);
        auto* copy = dynamic_cast<Object*>(scrap.CloneMember(*o, 3));
        // An object copied without its parent keeps its place in the world.
        if (copy != nullptr && parent != nullptr && parentIndex < 0)
            copy->GetLocalTransform().SetMatrix(o->GetWorldMatrix());
    }
    inputProfiles.clear();
    curves.clear();
}

// "Set " and a digit: the name of a set's top-level object.
static bool IsSetName(const char* name) {
    // The fifth character is read only when the first four match, so a short name is not overrun.
    // "Set 1" and "Set 12 left" pass, "Set A" does not. The cast is needed because isdigit must
    // not get a negative char value.
    return std::strncmp(name, "Set ", 4) == 0 && std::isdigit(static_cast<unsigned char>(name[4])) != 0;
}

// Text blocks come first, since the pasted characters are linked to them, then the objects.
// Results are appended to `out`, with a null entry for an object that could not be cloned.
void SceneClipboard::PasteObjects(std::vector<Object*>& out, SceneX& target, bool offset) {
    // The selection is noted before anything is cloned and put back at the end, so the caller
    // learns of the pasted objects through `out`.
    std::vector<SceneMember*> selection;
    for (int32_t i = 0; i < target.SelectionCount(); ++i) selection.push_back(target.GetSelected(i));
    TolbraneApp* app = GetApp();
    DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
    DravTrackManager* tracks = app != nullptr ? app->GetTrackManager() : nullptr;

    if (scrapScene != nullptr) {
        SceneX& scrap = *scrapScene;
        std::vector<TextBlock*> pastedBlocks;
        for (int32_t i = 0; i < scrap.TextBlockCount(); ++i) {
            TextBlock* block = scrap.GetTextBlock(i);
            if (block == nullptr) continue;
            // Lists the target's blocks before the clone, to tell an editor block that came with
            // the copy from one that was already there.
            std::vector<SceneMember*> blocksBefore;
            for (int32_t k = 0; k < target.TextBlockCount(); ++k) blocksBefore.push_back(target.GetTextBlock(k));
            auto* copy = dynamic_cast<TextBlock*>(target.CloneMember(*block, 2));
            if (copy == nullptr) continue;
            if (block->EditorBlock() != nullptr) {
                // The copy's editor link is cut; an editor block the copy brought along goes,
                // never a block that was in the target before (another text's own editor).
                TextBlock* named = copy->EditorBlock();
                copy->SetEditorTextBlock(nullptr, false);
                if (named != nullptr && std::find(blocksBefore.begin(), blocksBefore.end(), named) == blocksBefore.end())
                    target.DeleteMember(named);
                char name[SceneMember::kNameSize];
                std::snprintf(name, sizeof name, "%s", copy->GetOfficialName(false).CStr());
                target.MakeUniqueName(name);
                copy->SetOfficialName(ByteString(name));
                target.RenameMember(copy, name);
                pastedBlocks.push_back(copy);
                continue;
            }
            // A block without an editor is taken as the editor of the text block pasted last.
            if (pastedBlocks.empty()) continue;
            TextBlock* owner = pastedBlocks.back();
            if (TextBlock* old = owner->EditorBlock(); old != nullptr) target.DeleteMember(old);
            owner->SetEditorTextBlock(copy, false);
            copy->SetObjectTextBlock(owner, false);
        }
        for (TextBlock* block : pastedBlocks) {
            char name[SceneMember::kNameSize];
            // The member takes its unique official name with " Block" added, so "Title" becomes
            // "Title Block", again made unique in the target. The official name itself is not
            // changed here.
            std::snprintf(name, sizeof name, "%s Block", block->GetName());
            target.MakeUniqueName(name);
            target.RenameMember(block, name);
            // Only the origins of text blocks are moved by the duplication offset; this method
            // does not shift the other objects.
            if (offset && prefs != nullptr)
                for (int axis = 0; axis < 3; ++axis) block->Origin[axis] += prefs->duplicationOffset[axis];
        }

        // `out` may already hold entries from the caller, so parent indices count from here: with
        // 4 entries before, parent index 1 means out[5].
        const size_t first = out.size();
        for (int32_t i = 0; i < scrap.ObjectCount(); ++i) {
            Object* source = scrap.GetObject(i);
            if (source == nullptr) continue;
            const bool topLevel = source->GetParent() == nullptr || parentIndices.size() <= size_t(i) ||
                                  parentIndices[size_t(i)] < 0;
            // Mode 2 needs all three conditions: the track manager is in set mode, the object is
            // top-level in the copy, and its name is that of a set. Otherwise mode 3 is used.
            const int32_t mode = tracks != nullptr && tracks->IsSetMode() && topLevel && IsSetName(source->GetName()) ? 2 : 3;
            auto* copy = dynamic_cast<Object*>(target.CloneMember(*source, mode));
            // A failed clone is stored as well, because skipping it would shift the positions that
            // the parent indices refer to.
            out.push_back(copy);
            if (copy == nullptr) continue;
            if (TextBlock::IsTextCharObject(copy)) {
                const int32_t blockIndex = size_t(i) < textBlockIndices.size() ? textBlockIndices[size_t(i)] : -1;
                ProfileT* profile = TextBlock::CharProfileOf(copy);
                if (blockIndex >= 0 && size_t(blockIndex) < pastedBlocks.size() && profile != nullptr) {
                    TextBlock* block = pastedBlocks[size_t(blockIndex)];
                    const int32_t charIndex = profile->CharIndex();
                    // With a character index outside the block the copy keeps its cloned name, but
                    // it is still linked to the block below.
                    if (charIndex >= 0 && charIndex < block->CharCount()) {
                        char name[SceneMember::kNameSize];
                        std::snprintf(name, sizeof name, "%s", copy->GetName());
                        if (block->MakeCharObjectName(block->chars[size_t(charIndex)]->Char, name))
                            target.RenameMember(copy, name);
                    }
                    profile->SetTextBlock(block);
                } else {
                    ShowAttentionMessage("\rText Block paste linkup error.");
                }
            }
            const int32_t parentIndex = size_t(i) < parentIndices.size() ? parentIndices[size_t(i)] : -1;
            // The parent must already be in `out` and have been cloned successfully; otherwise the
            // copy is left as cloned.
            if (parentIndex >= 0 && first + size_t(parentIndex) < out.size() && out[first + size_t(parentIndex)] != nullptr) {
                Object* parent = out[first + size_t(parentIndex)];
                Matrix4 placed;
                // The child's matrix times the parent's carries the child out of the parent's
                // space. The result is stored before SetParent makes the link.
                MultiplyMatrix4(placed, copy->GetLocalTransform().GetMatrix(), parent->GetLocalTransform().GetMatrix());
                copy->GetLocalTransform().SetMatrix(placed);
                copy->SetParent(parent->GetNameRef());
            }
        }
    }

    target.ClearSelection(true);
    // Members are added back in the order they were noted, which keeps the earlier selection
    // order.
    for (SceneMember* member : selection) target.AddToSelection(member, true, false, false);
}
