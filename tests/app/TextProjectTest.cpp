// 3D text made through the application's object manager survives a project round trip,
// and the manager follows the scene manager's scene when a project replaces it.

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "extrude/ObjectX.h"
#include "foundation/Matrix4.h"
#include "extrude/ProfileT.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "objects/ObjectP.h"
#include "scene/BoundingBox.h"
#include "scene/DAGNode.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using apptest::AppFixture;

namespace {

class TextProject : public AppFixture {
protected:
    // The letters of a new text in DejaVu Sans, made in a new scene.
    PointerArray MakeLetters(const char* text) {
        OpenNewScene();
        DravObjectManager* objects = app->GetObjectManager();
        PointerArray letters;
        Object* textObject = objects->MakeTextObjects(text, "DejaVu Sans", 72.0);
        if (textObject != nullptr)
            objects->CollectIndexedCharObjects(*TextBlock::GetTextBlockOfObject(textObject), letters);
        return letters;
    }
};

struct Letter {
    std::string name;
    std::string parent;
    double offsetX;
};

std::vector<Letter> Letters(DravObjectManager& manager, const TextBlock& block) {
    PointerArray list;
    manager.CollectIndexedCharObjects(block, list);
    std::vector<Letter> out;
    for (void* entry : list) {
        auto* object = static_cast<ObjectX*>(entry);
        const int32_t index = TextBlock::CharProfileOf(object)->CharIndex();
        out.push_back({object->GetName(), object->GetParent() != nullptr ? object->GetParent()->GetName() : "",
                       block.chars[size_t(index)]->ProfileOffset[0]});
    }
    return out;
}

// How far a letter's x axis is turned about z in the world, in degrees: what a person sees,
// whether the turn is kept on the text or on its letters.
static double TurnAboutZ(Object& letter) {
    const Matrix4& world = letter.GetWorldMatrix();
    Point3 origin, unitX;
    TransformPoint3(origin, world, Point3{0.0, 0.0, 0.0});
    TransformPoint3(unitX, world, Point3{1.0, 0.0, 0.0});
    return std::atan2(unitX.y - origin.y, unitX.x - origin.x) * 180.0 / M_PI;
}

TEST_F(TextProject, TextObjectsSurviveAProjectRoundTrip) {
    OpenNewScene();
    DravObjectManager* objects = app->GetObjectManager();
    ASSERT_NE(objects, nullptr);
    Object* textObject = objects->MakeTextObjects("Hi", "Liberation Serif", 72.0);
    ASSERT_NE(textObject, nullptr);
    const std::string textName = textObject->GetName();
    TextBlock* block = TextBlock::GetTextBlockOfObject(textObject);
    ASSERT_NE(block, nullptr);
    const std::vector<Letter> before = Letters(*objects, *block);
    ASSERT_EQ(before.size(), 2u);
    const std::string path = dir.File("text.qvp");
    ASSERT_EQ(Manager().SaveProject(path.c_str(), true), 0);

    // A project replaces the scene; the manager follows without touching the old one.
    ASSERT_EQ(Manager().OpenProject(path.c_str(), false, true, false, true, true, false), 0);
    objects = app->GetObjectManager();
    ASSERT_EQ(objects->Scene(), Manager().GetScene());
    Object* reloaded = objects->Scene()->FindObject(textName.c_str());
    ASSERT_NE(reloaded, nullptr);
    EXPECT_TRUE(IsTextObjectMember(reloaded));
    TextBlock* reloadedBlock = TextBlock::GetTextBlockOfObject(reloaded);
    ASSERT_NE(reloadedBlock, nullptr);
    const std::vector<Letter> after = Letters(*objects, *reloadedBlock);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].name);
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(after[i].parent, textName);
        EXPECT_DOUBLE_EQ(after[i].offsetX, before[i].offsetX);
    }
}

// Making a text places each letter about the centre of its box without building the
// letters' meshes (a long text would spend most of its making on them); the meshes built
// afterwards have their centres on those pivots.
TEST_F(TextProject, LettersPivotAboutTheirMeshesWithoutBuildingThem) {
    const PointerArray letters = MakeLetters("Bevel & g");
    ASSERT_EQ(letters.Count(), 7);
    for (void* entry : letters) {
        auto* letter = static_cast<ObjectX*>(entry);
        SCOPED_TRACE(letter->GetName());
        for (int mode : {DAGNode::kModePreview, DAGNode::kModeRender})
            EXPECT_EQ(letter->GeometryPortFor(mode).Stamp(), 0u) << "a mesh was built while the text was made";
        BoundingBox box;
        letter->BoundsAtQuality(box, DAGNode::kModePreview);
        const Point3 centre = box.Center();
        const Point3 pivot = letter->GetLocalTransform().GetOrigin();
        // The centring moves outlines and pivots by the same step after the pivots are
        // found: only the outlines' float rounding differs.
        EXPECT_NEAR(pivot.x, centre.x, 1e-4);
        EXPECT_NEAR(pivot.y, centre.y, 1e-4);
        EXPECT_NEAR(pivot.z, centre.z, 1e-4);
    }
}

// The letters of one glyph hold what their meshes have alike once (a long text repeats
// a few glyphs thousands of times) and each keeps its own vertices where it stands. (The
// back faces' tile numbers follow the letter's place on the tile grid, so not every pair
// of one glyph is alike.) A letter built again with other settings builds lists of its
// own and leaves its neighbour's as they were.
TEST_F(TextProject, LettersOfOneGlyphHoldTheirMeshListsOnce) {
    const PointerArray letters = MakeLetters("oooooooooooo");
    ASSERT_EQ(letters.Count(), 12);
    const int mode = DAGNode::kModeRender;
    std::map<const int32_t*, std::vector<ObjectX*>> holders;
    for (void* entry : letters) {
        auto* letter = static_cast<ObjectX*>(entry);
        ASSERT_NE(letter->MeshForMode(mode), nullptr);
        const PackedObjDB& mesh = letter->GeometryPortFor(mode).Mesh();
        ASSERT_GT(mesh.FaceCount(), 0);
        holders[mesh.indices.Data()].push_back(letter);
    }
    EXPECT_LE(holders.size(), size_t(letters.Count()) / 2) << "the letters share their sets of lists";
    ObjectX* first = nullptr;
    ObjectX* second = nullptr;
    for (const auto& [lists, sharing] : holders)
        if (sharing.size() >= 2) {
            first = sharing[0];
            second = sharing[1];
        }
    ASSERT_NE(first, nullptr);
    const PackedObjDB& a = first->GeometryPortFor(mode).Mesh();
    const PackedObjDB& b = second->GeometryPortFor(mode).Mesh();
    EXPECT_EQ(a.faces.Data(), b.faces.Data());
    EXPECT_EQ(a.partTexCoords.Data(), b.partTexCoords.Data());
    EXPECT_NE(a.vertices.Data(), b.vertices.Data());
    ASSERT_EQ(a.VertexCount(), b.VertexCount());
    EXPECT_NE(a.vertices[0].px, b.vertices[0].px) << "each letter keeps its own place";

    const PackedObjDB secondBefore(b);
    const double smoothness = first->Smoothness(mode);
    first->SetRenderSmoothness(smoothness > 50.0 ? smoothness / 4.0 : smoothness * 2.0 + 10.0);
    const PackedObjDB* rebuilt = first->MeshForMode(mode);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt->FaceCount(), secondBefore.FaceCount());
    EXPECT_NE(a.indices.Data(), b.indices.Data());
    ASSERT_EQ(b.FaceCount(), secondBefore.FaceCount());
    ASSERT_EQ(b.indices.Count(), secondBefore.indices.Count());
    EXPECT_EQ(std::memcmp(b.indices.Data(), secondBefore.indices.Data(), size_t(b.indices.Count()) * sizeof(int32_t)), 0);
    for (int32_t f = 0; f < b.FaceCount(); ++f) {
        EXPECT_EQ(b.faces[f].first, secondBefore.faces[f].first);
        EXPECT_EQ(b.faces[f].part, secondBefore.faces[f].part);
        EXPECT_EQ(b.faces[f].extra, secondBefore.faces[f].extra);
    }
}

TEST_F(TextProject, AnimatedTextPlaysTheSameAfterTheProjectIsOpened) {
    OpenNewScene();
    DravObjectManager* objects = app->GetObjectManager();
    DravTrackManager* tracks = app->GetTrackManager();
    ASSERT_NE(tracks, nullptr);
    Object* text = objects->MakeTextObjects("Hi", "Liberation Serif", 72.0);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(tracks->TrackCount(), 1);
    ASSERT_TRUE(tracks->AddPose(0, 30, 30));
    NodeTransform& local = text->GetLocalTransform();
    local.SetRotate(Point3{0.0, 0.0, 45.0});
    ASSERT_TRUE(tracks->StorePose(0, 30));
    tracks->GoToFrame(40, true, false, true);
    const std::string textName = text->GetName();
    const std::string letterName = Letters(*objects, *TextBlock::GetTextBlockOfObject(text)).at(0).name;
    EXPECT_NEAR(TurnAboutZ(*Manager().GetScene()->FindObject(letterName.c_str())), 45.0, 1e-6);
    const std::string path = dir.File("animated.qvp");
    ASSERT_EQ(Manager().SaveProject(path.c_str(), true), 0);

    ASSERT_EQ(Manager().OpenProject(path.c_str(), false, true, false, true, true, false), 0);
    tracks = app->GetTrackManager();
    EXPECT_FALSE(tracks->IsSetMode()) << "a loaded scene keeps its own mode";
    Object* reloaded = Manager().GetScene()->FindObject(textName.c_str());
    ASSERT_NE(reloaded, nullptr);
    Object* letter = Manager().GetScene()->FindObject(letterName.c_str());
    ASSERT_NE(letter, nullptr);
    tracks->GoToFrame(0, true, false, true);
    EXPECT_NEAR(TurnAboutZ(*letter), 0.0, 1e-6);
    tracks->GoToFrame(40, true, false, true);
    EXPECT_NEAR(TurnAboutZ(*letter), 45.0, 1e-3);
}

TEST_F(TextProject, CursorsSurviveASceneReplacedUnderThem) {
    OpenNewScene();
    DravObjectManager* objects = app->GetObjectManager();
    ASSERT_NE(objects->MakeTextObjects("AB", "DejaVu Sans", 72.0), nullptr);
    objects->SelectAllObjects(true, false);
    int32_t cursor = 0;
    ASSERT_NE(objects->NextSelectedObject(cursor), nullptr) << "a pass left open";
    OpenNewScene();
    objects = app->GetObjectManager();
    int32_t fresh = 0;
    EXPECT_EQ(objects->NextSelectedObject(fresh), nullptr) << "the new scene has nothing selected";
    EXPECT_EQ(objects->CurrentObject(), nullptr);
}

}  // namespace

// Opening a project forgets the pairing numbers of the built text's characters (renumbered
// before each use) but keeps the editor block's, so that removing a letter still removes
// the character it was typed as.
TEST_F(TextProject, OpeningAProjectResetsTheTextCharactersPairingNumbers) {
    OpenNewScene();
    Object* textObject = app->GetObjectManager()->MakeTextObjects("Hey", "Liberation Serif", 72.0);
    ASSERT_NE(textObject, nullptr);
    const std::string textName = textObject->GetName();
    TextBlock* block = TextBlock::GetTextBlockOfObject(textObject);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->EditorBlock(), nullptr);
    block->RenumberChars();
    const std::string path = dir.File("pairs.qvp");
    ASSERT_EQ(Manager().SaveProject(path.c_str(), true), 0);
    ASSERT_EQ(Manager().OpenProject(path.c_str(), false, true, false, true, true, false), 0);

    Object* reloaded = Manager().GetScene()->FindObject(textName.c_str());
    ASSERT_NE(reloaded, nullptr);
    TextBlock* opened = TextBlock::GetTextBlockOfObject(reloaded);
    ASSERT_NE(opened, nullptr);
    TextBlock* editor = opened->EditorBlock();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(opened->CharCount(), 3);
    for (const auto& c : opened->chars) EXPECT_EQ(c->OrigIndex, -1);
    ASSERT_EQ(editor->CharCount(), 3);
    for (int32_t i = 0; i < editor->CharCount(); ++i) EXPECT_EQ(editor->chars[size_t(i)]->OrigIndex, i);

    opened->RemoveChar(1);
    ASSERT_EQ(editor->CharCount(), 2);
    EXPECT_EQ(editor->chars[0]->Char, 'H');
    EXPECT_EQ(editor->chars[1]->Char, 'y');
}
