// The object manager's files: Illustrator paths become extruded objects, the scene's
// objects are exported by extension and mesh files are read by model type.

#include "managers/DravObjectManager.h"

#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileI.h"
#include "extrude/ProfileM.h"
#include "extrude/ProfileProperty.h"
#include "materials/MaterialStack.h"
#include "materials/MaterialX.h"
#include "objects/ObjectP.h"
#include "scene/BoundingBox.h"
#include "mesh/PackedObjDB.h"
#include "app/DefaultScene.h"
#include "scene/NodeTransform.h"
#include "scene/Root.h"
#include "scene/SceneX.h"

#include "platform/UIServices.h"
#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The header every test file here starts with. The paths and the trailer are added after it.
const char* kProlog = "%!PS-Adobe-3.0\n%%Creator: test\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n";
// Two filled paths: a triangle 100 wide and a 100-wide square with a curved top.
const char* kTwoPaths =
    "0 0 0 1 k\n"
    "0 0 m\n100 0 l\n50 80 l\nf\n"
    "0 0 0 1 k\n"
    "200 0 m\n300 0 l\n300 100 l\n250 150 200 150 200 100 c\nf\n"
    "%%PageTrailer\n%%Trailer\n%%EOF\n";

// The members are destroyed in reverse order, so the manager goes before the scene it points to,
// and the scene before the directory.
struct FileWorld {
    FileWorld() : scene(NewDefaultScene("files", false)) {
        manager.SetScene(scene.get());
        // Done last, so the messages a test counts are only those from its own calls.
        DefaultHeadlessUIServices().Reset();
    }
    std::string Write(const char* name, const std::string& bytes) {
        const std::string path = dir.File(name);
        EXPECT_TRUE(tolbtest::WriteWholeFile(path, bytes));
        return path;
    }
    tolbtest::TempDir dir;
    std::unique_ptr<SceneX> scene;
    DravObjectManager manager;
};

TEST(IllustratorImport, EveryPathBecomesAnObjectCentredTogether) {
    FileWorld w;
    const std::string path = w.Write("logo.ai", std::string(kProlog) + kTwoPaths);
    PointerArray made;
    // The last of the four flags is true only in this test, and it asks for the paths to be
    // centred together. The other imports here leave it off.
    ASSERT_EQ(w.manager.ImportIllustratorPaths(path.c_str(), DravObjectManager::PathsMode::PerPath, false, false,
                                               false, true, &made),
              0);
    ASSERT_EQ(made.Count(), 2);
    // The import also leaves the new objects selected.
    EXPECT_EQ(w.scene->SelectionCount(), 2);
    BoundingBox all;
    for (void* entry : made) {
        auto* object = static_cast<ObjectX*>(entry);
        SCOPED_TRACE(object->GetName());
        ASSERT_NE(object->Style(), nullptr);
        BoundingBox box;
        object->GetLocalBounds(box, DAGNode::kModePreview);
        // In the file the triangle spans x 0 to 100 and the square 200 to 300. Centring moves
        // everything by -150, so the two origins should lie near x -100 and 100, each in the
        // middle of its own box and not at the common centre.
        const Point3 origin = object->GetLocalTransform().GetOrigin();
        EXPECT_NEAR(origin.x, box.Center().x, 1e-9) << "each object turns about its own middle";
        EXPECT_NEAR(origin.y, box.Center().y, 1e-9);
        all.Union(box);
    }
    // The paths span x 0..300 and y 0..~137 in the file; together they sit around the
    // origin. The centring box comes from the outlines, the meshes from their Preview
    // flattening (and a bevel that widens both sides alike): 0.1 of 300 units covers that.
    EXPECT_NEAR(all.minX + all.maxX, 0.0, 0.1);
    EXPECT_NEAR(all.minY + all.maxY, 0.0, 0.1);
    // The left edge should be near -150. Without this check, objects that had all collapsed onto
    // the origin would pass the two above.
    EXPECT_LT(all.minX, -140.0);
}

TEST(IllustratorImport, FillAndStrokeColoursBecomeMaterials) {
    FileWorld w;
    // Cyan, magenta, cyan again, and cyan filled with a yellow stroke.
    const std::string paths =
        "1 0 0 0 k\n0 0 m\n100 0 l\n50 80 l\nf\n"
        "0 1 0 0 k\n200 0 m\n300 0 l\n250 80 l\nf\n"
        "1 0 0 0 k\n400 0 m\n500 0 l\n450 80 l\nf\n"
        "1 0 0 0 k\n0 0 1 0 K\n600 0 m\n700 0 l\n650 80 l\nb\n"
        "%%PageTrailer\n%%Trailer\n%%EOF\n";
    const std::string path = w.Write("colours.ai", std::string(kProlog) + paths);
    PointerArray made;
    // The second flag asks for materials from the file's colours.
    ASSERT_EQ(w.manager.ImportIllustratorPaths(path.c_str(), DravObjectManager::PathsMode::PerPath, false, true,
                                               false, false, &made),
              0);
    ASSERT_EQ(made.Count(), 4);
    // Gives an empty name when the stack, its first item or the material is missing, so a gap
    // shows up as a failed comparison and not as a crash.
    auto material = [&](int32_t object, int32_t index) -> std::string {
        ObjectXStyle* style = static_cast<ObjectX*>(made[object])->Style();
        const MaterialStack* stack = style->MaterialStackAt(index, true);
        const MaterialStackItem* item = stack != nullptr ? stack->FirstItem() : nullptr;
        const SceneMember* m = item != nullptr ? item->GetMaterial() : nullptr;
        return m != nullptr ? m->GetName() : "";
    };
    // Four paths use three colours, numbered in the order they are first met: cyan 1, magenta 2,
    // yellow 3.
    EXPECT_EQ(material(0, 0), "AIColor 1");
    EXPECT_EQ(material(1, 0), "AIColor 2");
    EXPECT_EQ(material(2, 0), "AIColor 1") << "a colour met again uses its material again";
    EXPECT_EQ(material(3, 0), "AIColor 1");
    EXPECT_EQ(material(3, 1), "AIColor 3") << "the stroke";
    ObjectXStyle& stroked = *static_cast<ObjectX*>(made[3])->Style();
    ASSERT_GT(stroked.PerimProperties().RowCount(), 0);
    // The perimeter points at material index 1, where the stroke's yellow was put, while the front
    // stays on index 0 with the fill.
    EXPECT_EQ(stroked.PerimProperties().RowAt(0).intervals[0].type, 1);
    EXPECT_EQ(stroked.FrontMtlIdx(), 0);
    auto* cyan = w.scene->FindMaterial<MaterialX>("AIColor 1");
    ASSERT_NE(cyan, nullptr);
    // Full cyan ink leaves almost no red and nearly full blue. The limits are loose, so the exact
    // conversion from ink to light is not fixed here.
    EXPECT_LT(cyan->GetBaseColor().red, 0.1f);
    EXPECT_GT(cyan->GetBaseColor().blue, 0.9f);
    // Without the option no material is made.
    PointerArray plain;
    ASSERT_EQ(w.manager.ImportIllustratorPaths(path.c_str(), DravObjectManager::PathsMode::PerPath, false, false,
                                               false, false, &plain),
              0);
    // The second import goes into the same scene. A material made by it would appear either as a
    // numbered copy of the first name or under the next free number.
    EXPECT_EQ(w.scene->FindMaterial<MaterialX>("AIColor 1.1"), nullptr);
    EXPECT_EQ(w.scene->FindMaterial<MaterialX>("AIColor 4"), nullptr);
}

TEST(IllustratorImport, LayerCycleMakesOneObject) {
    FileWorld w;
    const std::string path = w.Write("cycle.ai", std::string(kProlog) + kTwoPaths);
    PointerArray made;
    // The first flag turns the outlines into a cycle within one object, although the mode is still
    // PerPath. The same file gives two objects when the flag is off.
    ASSERT_EQ(w.manager.ImportIllustratorPaths(path.c_str(), DravObjectManager::PathsMode::PerPath, true, false,
                                               false, false, &made),
              0);
    ASSERT_EQ(made.Count(), 1);
    auto* face = dynamic_cast<ProfileM*>(static_cast<ObjectX*>(made[0])->FaceProfile());
    ASSERT_NE(face, nullptr) << "the face cycles through the outlines";
}

TEST(IllustratorImport, NoUsablePathIsTold) {
    FileWorld w;
    const std::string path = w.Write("empty.ai", std::string(kProlog) + "%%PageTrailer\n%%EOF\n");
    // The list of made objects may be left out by passing null.
    EXPECT_EQ(w.manager.ImportIllustratorPaths(path.c_str(), DravObjectManager::PathsMode::PerPath, false, false,
                                               false, false, nullptr),
              -1);
    ASSERT_EQ(DefaultHeadlessUIServices().Messages().size(), 1u);
    EXPECT_EQ(DefaultHeadlessUIServices().Messages()[0].text, "\rThere were no usable vector paths in this file.");
    // The failure leaves nothing half made in the scene.
    EXPECT_EQ(w.scene->ObjectCount(), 0);
}

// FBX has no writer: the export says so instead of reporting a file that was never written.
TEST(ObjectExport, FbxIsReportedAsNotSupported) {
    FileWorld w;
    // Gives the scene something to export, so the refusal below must come from the file type.
    ASSERT_NE(w.manager.MakeTextObjects("A", "DejaVu Sans", 72.0), nullptr);
    ExportOptions options;
    const std::string path = w.dir.File("letters.fbx");
    EXPECT_EQ(w.manager.ExportObjects(path.c_str(), options), -1);
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(DefaultHeadlessUIServices().Messages().size(), 1u);
    EXPECT_EQ(DefaultHeadlessUIServices().Messages()[0].text,
              "\rExporting to FBX is not supported.\rChoose another file type.");
}

TEST(ObjectExport, ExtensionChoosesTheWriterAndTheSceneStaysAsItWas) {
    FileWorld w;
    ASSERT_NE(w.manager.MakeTextObjects("AB", "DejaVu Sans", 72.0), nullptr);
    struct Case {
        const char* file;
        int32_t which;
        bool selectOnlyTopLevel;
        int32_t result;
        bool written;
    };
    // The extension is compared with its case, so ".OBJ" is refused like an unknown type. The
    // fifth row selects only the text block above the letters: with which set to 1 that gives 203
    // and no file. The ".3ds" row succeeds although nothing is selected.
    const Case kCases[] = {
        {"letters.obj", 0, false, 0, true},
        {"letters.OBJ", 0, false, -1, false},
        {"letters.fbx", 0, false, -1, false},
        {"letters.txt", 0, false, -1, false},
        {"top.obj", 1, true, 203, false},
        {"letters.3ds", 2, false, 0, true},
        {"letters.qvo", 0, false, 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        // Each row starts without a selection, so the one made for "top.obj" does not carry over
        // to later rows.
        w.scene->ClearSelection(true);
        if (c.selectOnlyTopLevel) w.scene->SelectOnly(w.scene->FindObject("TextBlock.1"), true);
        ExportOptions options;
        options.which = c.which;
        // Any value other than 1 would do. With 1 the check of the root's scale below could not
        // notice a scale that was left behind.
        options.scale = 0.5;
        const std::string path = w.dir.File(c.file);
        EXPECT_EQ(w.manager.ExportObjects(path.c_str(), options), c.result);
        EXPECT_EQ(std::filesystem::exists(path), c.written);
        const Point3 scale = w.scene->GetRoot()->GetLocalTransform().GetScale();
        EXPECT_EQ(scale.x, 1.0) << "the root's scale is restored";
    }

    // What was written reads back by its model type.
    PointerArray created;
    // Eight characters are just enough for the longest tag here, "Unknown" with its terminating
    // zero.
    char tag[8];
    // A separate scene, so that the meshes read back do not mix with the text they were exported
    // from.
    SceneX target;
    EXPECT_EQ(importModelByType(3, tag, w.dir.File("letters.obj").c_str(), *target.GetRoot(), created), 0);
    EXPECT_STREQ(tag, "OBJ");
    EXPECT_GT(created.Count(), 0);
    PointerArray fromObjectsFile;
    EXPECT_EQ(importModelByType(0, tag, w.dir.File("letters.qvo").c_str(), *target.GetRoot(), fromObjectsFile), 0);
    EXPECT_STREQ(tag, "QVO");
    EXPECT_GT(fromObjectsFile.Count(), 0);
    // 9 names no single file format, so the call fails and only the tag is filled in.
    EXPECT_EQ(importModelByType(9, tag, "nothing", *target.GetRoot(), created), -1);
    EXPECT_STREQ(tag, "Unknown");
}


// The export command through its dialog: the chosen type and options are written and
// remembered for the next export; Cancel writes nothing.
TEST(ObjectExport, TheDialogWritesTheChosenTypeAndRemembersItsOptions) {
    FileWorld w;
    ASSERT_NE(w.manager.MakeTextObjects("AB", "DejaVu Sans", 72.0), nullptr);
    // A reference to options that outlive this test. They are copied first and put back on the
    // last line, so that other tests do not inherit the choice made here.
    ExportOptions& remembered = DravObjectManager::RememberedExportOptions();
    const ExportOptions before = remembered;
    const std::string folder = w.dir.File("");
    // The script has to be queued before the command is called, because the dialog keeps control
    // until it is closed.
    QueueDialogScript([&](HWND dialog) {
        HWND types = GetDlgItem(dialog, kFileTypeListId);
        SendMessageA(types, LB_SETCURSEL, 1, 0);  // OBJ, after the objects file
        // Selecting a list entry by message sends no notification, so the dialog is told of the
        // change by hand, as a click would do.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kFileTypeListId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
        // OK with a folder in the name field moves to that folder and leaves the dialog open. The
        // second OK, with a plain name, then saves there, and the extension is added from the
        // chosen type.
        SetDlgItemTextA(dialog, kFileNameFieldId, folder.c_str());
        ClickDialogButton(dialog, IDOK);
        SetDlgItemTextA(dialog, kFileNameFieldId, "letters");
        ClickDialogButton(dialog, IDOK);
    });
    EXPECT_EQ(w.manager.ExportObjectsDialog(), 0);
    EXPECT_TRUE(std::filesystem::exists(w.dir.File("letters.obj")));
    // The type number is remembered, not the list position, which was 1. It is the same 3 that
    // importModelByType takes for OBJ.
    EXPECT_EQ(remembered.fileType, 3);

    // Starts at -1, which is also what an empty selection reports, so the later check fails if the
    // script never ran.
    int32_t offered = -1;
    QueueDialogScript([&](HWND dialog) {
        offered = int32_t(SendDlgItemMessageA(dialog, kFileTypeListId, LB_GETCURSEL, 0, 0));
        ClickDialogButton(dialog, IDCANCEL);
    });
    // Cancelling the export answers 0 as well, so the code does not tell whether a file was
    // written.
    EXPECT_EQ(w.manager.ExportObjectsDialog(), 0);
    EXPECT_EQ(offered, 1) << "the next export starts from the remembered type";
    EXPECT_EQ(remembered.fileType, 3);
    remembered = before;
}

TEST(ModelImport, ResettingTheImportTypeOffersAllFormatsAgain) {
    DravObjectManager manager;
    // The call returns a reference, so the remembered type can be set directly to something other
    // than the reset value.
    DravObjectManager::RememberedImportFileType() = 3;
    EXPECT_EQ(manager.ResetImportFileType(), 209) << "the code of a cancelled import";
    EXPECT_EQ(DravObjectManager::RememberedImportFileType(), 9);
}


// A triangle named "Tri" in OBJ text, with texture coordinates or without.
std::string TriangleObj(bool withTexCoords) {
    std::string text = "o Tri\nv 0 0 0\nv 10 0 0\nv 0 10 0\n";
    if (withTexCoords) return text + "vt 0.25 0.25\nvt 0.75 0.25\nvt 0.25 0.75\nf 1/1 2/2 3/3\n";
    return text + "f 1 2 3\n";
}

// The array holds untyped pointers, so each entry is first cast back to SceneMember and only then
// tested for being an ObjectP. The answer is null unless there is exactly one object and it is a
// mesh.
ObjectP* OnlyMesh(const PointerArray& created) {
    return created.Count() == 1 ? dynamic_cast<ObjectP*>(static_cast<SceneMember*>(created[0])) : nullptr;
}

TEST(ModelImport, ReadMeshesGetTextureCoordinatesUnlessTheFileHasThem) {
    FileWorld w;
    for (const bool withTexCoords : {false, true}) {
        SCOPED_TRACE(withTexCoords);
        SceneX target;
        PointerArray created;
        char tag[8];
        const std::string path = w.Write(withTexCoords ? "uv.obj" : "plain.obj", TriangleObj(withTexCoords));
        ASSERT_EQ(importModelByType(3, tag, path.c_str(), *target.GetRoot(), created), 0);
        ObjectP* mesh = OnlyMesh(created);
        ASSERT_NE(mesh, nullptr);
        const PackedObjDB& packed = mesh->CustomGeometry().mesh;
        // The flag is set in both rounds, because coordinates are generated when the file brings
        // none. It cannot tell where they came from.
        EXPECT_NE(packed.flags & PackedObjDB::kHasTexCoords, 0u);
        ASSERT_GT(packed.vertices.Count(), 0);
        bool fromFile = false;
        // A u of 0.75 is in the file's second texture coordinate and is not expected among
        // generated ones, so finding it shows that the file's own values were kept.
        for (const PackedVertex& v : packed.vertices) fromFile = fromFile || std::fabs(v.u - 0.75f) < 1e-6f;
        EXPECT_EQ(fromFile, withTexCoords);
    }
}

TEST(ModelImport, AnImportedObjectTakesItsMeshAgainFromItsFile) {
    FileWorld w;
    const std::string path = w.Write("tri.obj", TriangleObj(false));
    PointerArray created;
    char tag[8];
    ASSERT_EQ(importModelByType(3, tag, path.c_str(), *w.scene->GetRoot(), created), 0);
    ObjectP* object = OnlyMesh(created);
    ASSERT_NE(object, nullptr);
    // The path, the type and the name inside the file tie the object to its source. They are set
    // by hand here, because this test calls the reader directly.
    object->SetFileName(path.c_str());
    object->SetFileTypeByName(tag);
    object->SetOrigName(object->GetName());
    const int32_t vertices = object->CustomGeometry().mesh.vertices.Count();
    // The object's mesh is replaced by a cube's, then read back from the file.
    SceneX other;
    ObjectP* cube = CreateCubePrimitive(other, "Box", 2, 2, 2);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(DravObjectManager::TakeMeshFromScene(other, object), 0);
    // Makes sure the cube's mesh really differs in vertex count. Otherwise the equal count after
    // the reload would prove nothing.
    EXPECT_NE(object->CustomGeometry().mesh.vertices.Count(), vertices);
    SceneX empty;
    // A scene without a mesh to take gives 207.
    EXPECT_EQ(DravObjectManager::TakeMeshFromScene(empty, object), 207);

    ImportSideScene side;
    EXPECT_EQ(w.manager.ReloadCustomGeometry(side, path.c_str(), object), 0);
    EXPECT_EQ(object->CustomGeometry().mesh.vertices.Count(), vertices);
    // The side scene notes which file it was filled from.
    EXPECT_EQ(side.fileName, object->FileName());
    // The file is still there and readable, but it has no object of this name, so the reload
    // fails.
    object->SetOrigName("Gone");
    EXPECT_EQ(w.manager.ReloadCustomGeometry(side, path.c_str(), object), -1);
}

}  // namespace

namespace {

// The Illustrator open dialog takes the file's full path and OK.
void ChooseFileInDialog(const std::string& path) {
    // The path is captured by value, because the script runs after this function has returned. The
    // scripts that capture by reference are queued and used up inside the same test body.
    QueueDialogScript([path](HWND dialog) {
        SetDlgItemTextA(dialog, kFileNameFieldId, path.c_str());
        ClickDialogButton(dialog, IDOK);
    });
}

}  // namespace

// Replacing an object's Illustrator file: the result codes before the dialog, Cancel, a
// file whose outline replaces the face, and a file without a usable outline, which is
// reported and leaves the face as it was.
TEST(IllustratorReplace, ANewFileGivesTheObjectItsOutline) {
    FileWorld w;
    const std::string two = w.Write("two.ai", std::string(kProlog) + kTwoPaths);
    const std::string one = w.Write("one.ai", std::string(kProlog) + "0 0 0 1 k\n0 0 m\n40 0 l\n20 30 l\nf\n%%EOF\n");
    const std::string empty = w.Write("empty.ai", std::string(kProlog) + "%%PageTrailer\n%%EOF\n");
    EXPECT_EQ(w.manager.ReplaceIllustratorFile(), 203) << "no current object";

    PointerArray made;
    ASSERT_EQ(w.manager.ImportIllustratorPaths(two.c_str(), DravObjectManager::PathsMode::PerPath, false, false,
                                               false, false, &made),
              0);
    ASSERT_EQ(made.Count(), 2);
    // The manager is told after every change of selection. The result codes depend on the current
    // object it works out here, not only on what the scene has selected.
    w.manager.SelectionChanged(true);
    EXPECT_EQ(w.manager.ReplaceIllustratorFile(), 202) << "two selected objects";
    auto* object = static_cast<ObjectX*>(made[0]);
    w.scene->SelectOnly(object, true);
    w.manager.SelectionChanged(true);
    // Noted beforehand, since the replacement puts a new outline in the face's place.
    const std::string faceName = object->FaceProfile()->GetName();
    // The width of the object's preview box, used to tell the outlines apart: the first triangle
    // is 100 wide, the one in "one.ai" 40.
    const auto width = [&] {
        BoundingBox box;
        object->GetLocalBounds(box, DAGNode::kModePreview);
        return box.maxX - box.minX;
    };
    const double before = width();

    // Each queued script serves one dialog, so every call that opens one needs its own script
    // first.
    QueueDialogScript([](HWND dialog) { ClickDialogButton(dialog, IDCANCEL); });
    EXPECT_EQ(w.manager.ReplaceIllustratorFile(), 209);

    ChooseFileInDialog(empty);
    EXPECT_NE(w.manager.ReplaceIllustratorFile(), 0) << "a file without an outline is no success";
    // The old outline is still in place, so the new file must be found usable before the face is
    // changed.
    EXPECT_NEAR(width(), before, 1e-6);

    ChooseFileInDialog(one);
    ASSERT_EQ(w.manager.ReplaceIllustratorFile(), 0);
    EXPECT_EQ(object->FaceProfile()->GetName(), faceName) << "the new outline keeps the face's name";
    // The tolerance of 0.5 leaves room for the bevel and the flattened preview mesh around the
    // file's 40 units.
    EXPECT_NEAR(width(), 40.0, 0.5);

    // A primitive has no Illustrator outline to replace. The call answers 204 without a dialog,
    // which is why no script is queued.
    Object* primitive = nullptr;
    w.manager.CreatePrimitive(nullptr, true, 1, false, false, nullptr, nullptr, &primitive, "Ball");
    ASSERT_NE(primitive, nullptr);
    w.scene->SelectOnly(primitive, true);
    w.manager.SelectionChanged(true);
    EXPECT_EQ(w.manager.ReplaceIllustratorFile(), 204) << "not an Illustrator object";
}

// Locating a missing file: an object opened by layers whose file moved is read again from
// the file the person points at; Cancel skips it, and with nothing read again the answer
// is 204. Without a current object: 203.
TEST(IllustratorReplace, AMovedLayerFileIsLocatedAndReadAgain) {
    FileWorld w;
    EXPECT_EQ(w.manager.LocateMissingFiles(), 203);
    // One layer named Front with a single triangle, so the import by layers below makes one
    // object.
    const std::string layers = std::string(kProlog) +
                               "%AI5_BeginLayer\n1 1 1 0 1 1 1 Lb\n(Front) Ln\n0 0 0 1 k\n0 0 m\n60 0 l\n30 60 l\nf\n"
                               "%AI5_EndLayer--\n%%PageTrailer\n%%Trailer\n%%EOF\n";
    const std::string first = w.Write("layers.ai", layers);
    PointerArray made;
    ASSERT_EQ(w.manager.ImportIllustratorPaths(first.c_str(), DravObjectManager::PathsMode::PerLayer, false, false,
                                               false, false, &made),
              0);
    ASSERT_EQ(made.Count(), 1);
    auto* object = static_cast<ObjectX*>(made[0]);
    w.scene->SelectOnly(object, true);
    w.manager.SelectionChanged(true);
    const std::string moved = w.dir.File("moved.ai");
    // The object still holds the old path, which now leads nowhere. That is what makes the file
    // count as missing.
    std::filesystem::rename(first, moved);

    QueueDialogScript([](HWND dialog) { ClickDialogButton(dialog, IDCANCEL); });
    EXPECT_EQ(w.manager.LocateMissingFiles(), 204) << "skipped: nothing read again";
    ChooseFileInDialog(moved);
    // Skipping did not settle the matter: the same object is still missing its file, so a second
    // call asks again.
    EXPECT_EQ(w.manager.LocateMissingFiles(), 0);
    auto* outline = dynamic_cast<ProfileI*>(object->FaceProfile());
    ASSERT_NE(outline, nullptr);
    // The outline now carries the new path, so the file would no longer be looked for in its old
    // place. Both sides are compared as strings, by content and not by pointer.
    EXPECT_EQ(std::string(outline->FileName()), moved);
}
