// The object panel's commands that go back to files or move the selection, posted as the
// menus and header buttons post them: Illustrator import, Reload, Replace, Move To 3D
// Center and Convert to Outlines, each checked on the scene.
#include "SetupWindowFixture.h"

#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectPanel.h"
#include "extrude/ObjectX.h"
#include "extrude/ProfileI.h"
#include "geometry2d/InputProfile2.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "objects/ObjectP.h"
#include "mesh/PackedObjDB.h"
#include "foundation/Point3.h"
#include "scene/BoundingBox.h"
#include "text/TextBlock.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"

#include "support/TestSupport.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

DravObjectPanel* ObjectPanel() { return dynamic_cast<DravObjectPanel*>(GetApp()->GetFrameManager()->GetPanel(4)); }

const char* kProlog = "%!PS-Adobe-3.0\n%%Creator: test\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n";

// An Illustrator file of two layers, "Front" a triangle `size` wide and "Back" a square.
std::string TwoLayers(int size) {
    const std::string s = std::to_string(size);
    return std::string(kProlog) + "%AI5_BeginLayer\n1 1 1 0 1 1 1 Lb\n(Front) Ln\n0 0 0 1 k\n0 0 m\n" + s + " 0 l\n" +
           std::to_string(size / 2) + " " + s + " l\nf\n%AI5_EndLayer--\n" +
           "%AI5_BeginLayer\n1 1 1 0 1 1 1 Lb\n(Back) Ln\n0 0 0 1 k\n0 0 m\n40 0 l\n40 40 l\n0 40 l\nf\n%AI5_EndLayer--\n"
           "%%PageTrailer\n%%Trailer\n%%EOF\n";
}

// The next file dialog gets the path typed into its name field and OK.
void AnswerFileDialogWith(const std::string& path) {
    QueueDialogScript([path](HWND dialog) {
        SetDlgItemTextA(dialog, kFileNameFieldId, path.c_str());
        ClickDialogButton(dialog, IDOK);
    });
}

void SelectOnly(SceneMember* member) {
    Scene().ClearSelection(true);
    if (member != nullptr) Scene().AddToSelection(member, true, false, false);
    GetApp()->GetObjectManager()->SelectionChanged(true);
}

double WidthOf(Object& object) {
    BoundingBox box;
    object.GetLocalBounds(box, DAGNode::kModePreview);
    return box.maxX - box.minX;
}

std::string LastMessage(size_t before) {
    const auto& messages = DefaultHeadlessUIServices().Messages();
    return messages.size() > before ? messages.back().text : std::string();
}

// The panel's "Move To 3D Center" and "Reset" warn once per process about tweaks: posts
// the command again when the first post only warned.
// With the tweak warning switched off: it shows once per process, and the object panel's
// own test checks it whatever ran before in the same process.
void PostTransformCommand(DravObjectPanel& panel, int32_t id) {
    DravPrefs& prefs = *GetApp()->GetPrefs();
    const bool alert = prefs.alertAboutTweaks;
    prefs.alertAboutTweaks = false;
    panel.PostNotify(id, 0, qvEvent::kOther);
    prefs.alertAboutTweaks = alert;
}

TEST_F(SetupWindowSession, IllustratorImportReloadAndReplaceFromTheObjectPanel) {
    tolbtest::TempDir folder;
    const std::string layered = (folder.Path() / "layers.ai").string();
    const std::string moved = (folder.Path() / "moved.ai").string();
    const std::string whole = (folder.Path() / "whole.ai").string();
    ASSERT_TRUE(tolbtest::WriteWholeFile(layered, TwoLayers(100)));
    ASSERT_TRUE(tolbtest::WriteWholeFile(whole, std::string(kProlog) + "0 0 m\n300 0 l\n150 60 l\nf\n%%EOF\n"));
    int32_t objectsBefore = 0, objectsAfter = 0;
    bool onTracks = false;
    double before = 0, reloaded = 0, relocated = 0, replaced = 0;
    std::string faceFile, refused, cancelled;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectPanel* panel = ObjectPanel();
        ASSERT_NE(panel, nullptr);
        // Object menu: "Import Illustrator File by Layers" (command 3, value 2).
        objectsBefore = Scene().ObjectCount();
        AnswerFileDialogWith(layered);
        panel->PostNotify(3, 2, qvEvent::kOther);
        objectsAfter = Scene().ObjectCount();
        auto* front = dynamic_cast<ObjectX*>(Scene().FindMember("Front"));
        ASSERT_NE(front, nullptr) << "one object per layer, named by it";
        DravTrackManager* tracks = GetApp()->GetTrackManager();
        onTracks = tracks != nullptr && tracks->FindTrackOfObject(front) != nullptr &&
                   tracks->FindTrackOfObject(Scene().FindMember("Back")) != nullptr;
        before = WidthOf(*front);

        // Reload reads the layer again from the changed file.
        ASSERT_TRUE(tolbtest::WriteWholeFile(layered, TwoLayers(200)));
        SelectOnly(front);
        panel->PostNotify(DravObjectPanel::kReloadId, 0, qvEvent::kOther);
        reloaded = WidthOf(*front);
        // A file that moved is asked for, and the object remembers where it went.
        std::filesystem::rename(layered, moved);
        ASSERT_TRUE(tolbtest::WriteWholeFile(moved, TwoLayers(50)));
        AnswerFileDialogWith(moved);
        panel->PostNotify(DravObjectPanel::kReloadId, 0, qvEvent::kOther);
        relocated = WidthOf(*front);
        faceFile = dynamic_cast<ProfileI*>(front->FaceProfile())->FileName();
        // Cancelling the question leaves the object and tells so.
        std::filesystem::remove(moved);
        QueueDialogScript([](HWND dialog) { ClickDialogButton(dialog, IDCANCEL); });
        size_t shown = DefaultHeadlessUIServices().Messages().size();
        panel->PostNotify(DravObjectPanel::kReloadId, 0, qvEvent::kOther);
        cancelled = LastMessage(shown);

        // Replace takes the whole of another file as the face.
        AnswerFileDialogWith(whole);
        panel->PostNotify(DravObjectPanel::kReplaceId, 0, qvEvent::kOther);
        replaced = WidthOf(*front);
        // A primitive has no file to read again.
        Object* box = nullptr;
        GetApp()->GetObjectManager()->CreatePrimitive(&Scene(), true, 4, true, false, nullptr, nullptr, &box, "Box");
        ASSERT_NE(box, nullptr);
        SelectOnly(box);
        shown = DefaultHeadlessUIServices().Messages().size();
        panel->PostNotify(DravObjectPanel::kReloadId, 0, qvEvent::kOther);
        refused = LastMessage(shown);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_GE(objectsAfter, objectsBefore + 2);
    EXPECT_TRUE(onTracks) << "imported objects are placed on a track";
    EXPECT_GT(before, 90.0);
    EXPECT_NEAR(reloaded, 2 * before, 5.0);
    EXPECT_NEAR(relocated, before / 2, 5.0);
    EXPECT_EQ(faceFile, moved);
    EXPECT_EQ(cancelled, "You can only \"Reload\" object(s) that have been created with the \"Open as Layers\" option "
                         "turned on.");
    EXPECT_NEAR(replaced, 3 * before, 10.0);
    EXPECT_EQ(refused, "Unable to reload the selected object(s).");
}

// Object menu "Import 3D Objects" (command 3, value 15): a mesh file's objects join the
// scene on a track, centred; a file of another type or without objects is refused.
TEST_F(SetupWindowSession, ImportingA3DObjectsFileFromTheObjectMenu) {
    tolbtest::TempDir folder;
    const std::string cube = (folder.Path() / "quad.OBJ").string();
    const std::string notes = (folder.Path() / "notes.txt").string();
    const std::string empty = (folder.Path() / "empty.obj").string();
    ASSERT_TRUE(tolbtest::WriteWholeFile(cube, "o Quad\nv 100 0 0\nv 140 0 0\nv 140 40 0\nv 100 40 0\nf 1 2 3 4\n"));
    ASSERT_TRUE(tolbtest::WriteWholeFile(notes, "hello"));
    ASSERT_TRUE(tolbtest::WriteWholeFile(empty, "# nothing\n"));
    struct Case {
        const std::string* path;
        int32_t added;
        std::string message;
    };
    const Case cases[] = {{&cube, 1, ""},
                          {&notes, 0, "\rThis type of file cannot be imported."},
                          {&empty, 0, "\rThere were no objects in this file."}};
    std::vector<int32_t> added;
    std::vector<std::string> messages;
    bool placed = false;
    BoundingBox box;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectPanel* panel = ObjectPanel();
        ASSERT_NE(panel, nullptr);
        for (const Case& c : cases) {
            const int32_t before = Scene().ObjectCount();
            const size_t shown = DefaultHeadlessUIServices().Messages().size();
            AnswerFileDialogWith(*c.path);
            panel->PostNotify(3, 15, qvEvent::kOther);
            added.push_back(Scene().ObjectCount() - before);
            messages.push_back(LastMessage(shown));
            if (c.added == 0) continue;
            Object* made = GetApp()->GetObjectManager()->CurrentObject();
            ASSERT_NE(made, nullptr);
            placed = GetApp()->GetTrackManager()->FindTrackOfObject(made) != nullptr;
            box = made->DrawnTreeBounds(DAGNode::kModePreview, false);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(added.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(*cases[i].path);
        if (cases[i].added > 0)
            EXPECT_GE(added[i], cases[i].added);
        else
            EXPECT_EQ(added[i], 0) << "nothing of a refused file stays";
        EXPECT_EQ(messages[i], cases[i].message);
    }
    EXPECT_TRUE(placed);
    ASSERT_FALSE(box.IsEmpty());
    EXPECT_NEAR(box.Center().x, 0.0, 1e-6) << "moved to the centre";
    EXPECT_NEAR(box.maxX - box.minX, 40.0, 1e-6) << "at the file's size (scale 100 percent)";
}

// A LightWave file of one L-shaped polygon (area 3), listed from the corner beside its
// notch, which does not see the far corners: imported through "Import 3D Objects", the
// object's triangles cover the L once, all facing the file's way (+z).
std::string LShapedLwo() {
    auto u16 = [](uint32_t v) { return std::string{char((v >> 8) & 0xFF), char(v & 0xFF)}; };
    auto u32 = [&](uint32_t v) { return u16(v >> 16) + u16(v & 0xFFFF); };
    auto f32 = [&](float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        return u32(bits);
    };
    auto chunk = [&](const char* id, const std::string& content) {
        return std::string(id, 4) + u32(uint32_t(content.size())) + content +
               (content.size() % 2 ? std::string(1, '\0') : "");
    };
    const float corners[6][2] = {{20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}, {20, 0}};
    std::string points;
    for (const auto& c : corners) points += f32(c[0]) + f32(c[1]) + f32(0);
    std::string polygons = std::string("FACE") + u16(6);
    for (uint32_t k = 0; k < 6; ++k) polygons += u16(k);
    return chunk("FORM", std::string("LWO2") + chunk("TAGS", std::string("L\0", 2)) + chunk("PNTS", points) +
                             chunk("POLS", polygons));
}

TEST_F(SetupWindowSession, ImportedConcavePolygonCoversItsOwnShape) {
    tolbtest::TempDir folder;
    const std::string path = (folder.Path() / "ell.lwo").string();
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, LShapedLwo()));
    double covered = 0.0, facing = 0.0, reversed = 0.0;
    int32_t triangles = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectPanel* panel = ObjectPanel();
        ASSERT_NE(panel, nullptr);
        AnswerFileDialogWith(path);
        panel->PostNotify(3, 15, qvEvent::kOther);
        auto* made = dynamic_cast<ObjectP*>(GetApp()->GetObjectManager()->CurrentObject());
        ASSERT_NE(made, nullptr);
        const PackedObjDB* mesh = made->MeshForMode(DAGNode::kModeRender);
        ASSERT_NE(mesh, nullptr);
        IntArray corners{4};
        for (int32_t f = 0; f < mesh->FaceCount(); ++f) {
            int32_t kind = 0, part = 0;
            corners.Clear();
            mesh->GetFaceIndices(f, kind, part, corners);
            for (int32_t j = 1; j + 1 < corners.Count(); ++j) {
                const PackedVertex& a = mesh->vertices[corners[0]];
                const PackedVertex& b = mesh->vertices[corners[j]];
                const PackedVertex& c = mesh->vertices[corners[j + 1]];
                const Point3 cross = Cross(Point3{b.px - a.px, b.py - a.py, b.pz - a.pz},
                                           Point3{c.px - a.px, c.py - a.py, c.pz - a.pz});
                covered += std::sqrt(Dot(cross, cross)) / 2;
                facing += cross.z / 2;
                if (cross.z < 0) reversed -= cross.z / 2;
                ++triangles;
            }
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(triangles, 4) << "six corners, one reflex";
    EXPECT_NEAR(covered, 300.0, 1e-3);
    EXPECT_NEAR(facing, 300.0, 1e-3);
    EXPECT_EQ(reversed, 0.0);
}

// "Export 3D Objects..." of the object menu writes the scene's letters through its dialog.
TEST_F(SetupWindowSession, ExportingFromTheObjectMenuWritesTheChosenFile) {
    tolbtest::TempDir folder;
    const std::string path = (folder.Path() / "letters").string();
    QueueDialogScript([&](HWND dialog) {
        HWND types = GetDlgItem(dialog, kFileTypeListId);
        SendMessageA(types, LB_SETCURSEL, 1, 0);  // OBJ, after the objects file
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kFileTypeListId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
        SetDlgItemTextA(dialog, kFileNameFieldId, path.c_str());
        ClickDialogButton(dialog, IDOK);
    });
    ExportOptions& remembered = DravObjectManager::RememberedExportOptions();
    const ExportOptions before = remembered;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectPanel* panel = ObjectPanel();
        ASSERT_NE(panel, nullptr);
        panel->PostNotify(3, 16, qvEvent::kOther);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    remembered = before;
    ASSERT_TRUE(std::filesystem::exists(path + ".obj"));
    EXPECT_GT(std::filesystem::file_size(path + ".obj"), 100u);
}

TEST_F(SetupWindowSession, MoveTo3DCenterAndConvertToOutlines) {
    BoundingBox centred;
    std::string notText;
    int32_t blocksAfter = -1;
    bool nullGone = false, lettersPlain = true, lettersUngrouped = true, lettersNonZero = true;
    int32_t letters = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectPanel* panel = ObjectPanel();
        ASSERT_NE(panel, nullptr);
        Object* box = nullptr;
        GetApp()->GetObjectManager()->CreatePrimitive(&Scene(), true, 4, true, false, nullptr, nullptr, &box, "Box");
        ASSERT_NE(box, nullptr);
        box->GetLocalTransform().SetTranslate(Point3{300.0, -120.0, 75.0});
        SelectOnly(box);
        PostTransformCommand(*panel, 11);
        centred = box->DrawnTreeBounds(DAGNode::kModePreview, false);

        // A primitive is no text.
        size_t shown = DefaultHeadlessUIServices().Messages().size();
        panel->PostNotify(DravObjectPanel::kConvertId, 0, qvEvent::kOther);
        notText = LastMessage(shown);
        // The text block's null: its letters become plain outlines, the block goes.
        auto* null = dynamic_cast<ObjectP*>(Scene().FindMember("TextBlock.1"));
        ASSERT_NE(null, nullptr);
        ASSERT_TRUE(IsTextObjectMember(null));
        SelectOnly(null);
        panel->Refresh(0);
        DefaultHeadlessUIServices().QueueAlertAnswer(1);
        panel->PostNotify(DravObjectPanel::kConvertId, 0, qvEvent::kOther);
        blocksAfter = Scene().TextBlockCount();
        // The block's group is undone in the object list: the letters join the track's node
        // and the emptied group goes.
        nullGone = Scene().FindMember("TextBlock.1") == nullptr;
        for (int32_t i = 0; i < Scene().ObjectCount(); ++i)
            if (auto* letter = dynamic_cast<ObjectX*>(Scene().GetObject(i))) {
                ++letters;
                if (letter->GetParent() == nullptr || std::string(letter->GetParent()->GetName()) != "Object Track.1")
                    lettersUngrouped = false;
                if (TextBlock::IsTextCharObject(letter) || dynamic_cast<ProfileI*>(letter->FaceProfile()) == nullptr)
                    lettersPlain = false;
                // The outline keeps the fill rule of the glyph it was taken from.
                else if (letter->FaceProfile()->Outline()->fillRule != InputProfile2::FillRule::NonZero)
                    lettersNonZero = false;
            }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_FALSE(centred.IsEmpty());
    EXPECT_NEAR(centred.Center().x, 0.0, 1e-6);
    EXPECT_NEAR(centred.Center().y, 0.0, 1e-6);
    EXPECT_NEAR(centred.Center().z, 0.0, 1e-6);
    EXPECT_EQ(notText, "Only text objects can be converted.\r\rPlease select a text object or a text block and try again.");
    EXPECT_EQ(blocksAfter, 0);
    EXPECT_TRUE(nullGone);
    EXPECT_TRUE(lettersUngrouped);
    EXPECT_EQ(letters, 3);
    EXPECT_TRUE(lettersPlain);
    EXPECT_TRUE(lettersNonZero);
}

// Object menu "Export 3D Objects..." (command 3, value 16): the export dialog writes the
// scene's objects as the chosen type.
TEST_F(SetupWindowSession, ExportingThe3DObjectsFromTheObjectMenu) {
    tolbtest::TempDir folder;
    const std::string path = (folder.Path() / "letters").string();
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectPanel* panel = ObjectPanel();
        ASSERT_NE(panel, nullptr);
        QueueDialogScript([path](HWND dialog) {
            HWND types = GetDlgItem(dialog, kFileTypeListId);
            SendMessageA(types, LB_SETCURSEL, 1, 0);  // OBJ, after the objects file
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kFileTypeListId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
            SetDlgItemTextA(dialog, kFileNameFieldId, path.c_str());
            ClickDialogButton(dialog, IDOK);
        });
        panel->PostNotify(3, 16, qvEvent::kOther);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    const std::string written = tolbtest::ReadWholeFile(path + ".obj");
    EXPECT_NE(written.find("\nv "), std::string::npos) << "the letters' vertices";
}

}  // namespace
