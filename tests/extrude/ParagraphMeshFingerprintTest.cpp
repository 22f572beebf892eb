// The meshes a paragraph of real glyphs extrudes to, recorded once as fingerprints (FNV-1a
// over every stored value of the mesh) and checked value for value. Speed work on the
// extrusion (scratch reuse, shared decompositions, moved meshes) must leave every bit of
// them as it was; a change that means to alter the meshes records the table again (run
// the program with TOLB_PRINT_FINGERPRINTS=1 and paste what it prints).
//
// The glyphs are extruded as a paragraph: one character object per letter in one scene,
// pulled in text order and then pulled again after every outline changed, as retyping
// does. State a port or a per-thread scratch carries from one letter to the next, or from
// one compute to the next, shows as a letter whose mesh differs from its table entry.

#include "extrude/ObjectX.h"

#include "extrude/ProfileT.h"

#include "geometry2d/InputProfile2.h"
#include "mesh/PackedObjDB.h"
#include "scene/DAGNode.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/Font.h"

#include "support/TestFonts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kTextSize = 72.0;

// Every value a reader of the mesh sees: packed vertices, index pool, elements, flags and
// the per-part texture coordinates the material mappings fill.
uint64_t MeshFingerprint(const PackedObjDB& mesh) {
    tolbtest::ByteHash print;
    print.Add(mesh.vertices.Count());
    for (const PackedVertex& v : mesh.vertices) print.Add(v);
    print.Add(mesh.indices.Count());
    for (int32_t index : mesh.indices) print.Add(index);
    print.Add(mesh.faces.Count());
    for (const PackedFace& face : mesh.faces) {
        print.Add(face.kind);
        print.Add(face.count);
        print.Add(face.first);
        print.Add(face.part);
        print.Add(face.basePart);
        print.Add(face.extra);
        print.Add(face.sliceFlag);
        print.Add(face.sliceFlag2);
    }
    print.Add(mesh.flags);
    print.Add(mesh.partTexCoords.Count());
    for (const Float3Array& part : mesh.partTexCoords) {
        print.Add(part.Count());
        for (const Float3& t : part) print.Add(t);
    }
    print.Add(mesh.normalSource.Count());
    for (int32_t source : mesh.normalSource) print.Add(source);
    return print.Value();
}

struct Recorded {
    char letter;
    uint64_t render;
    uint64_t preview;
};

// DejaVu Sans at 72 points, the default style of a new scene (library bevel, depth 8).
const Recorded kRecorded[] = {
#include "data/ParagraphMeshFingerprints.inc"
};

// A pangram, then every printable ASCII character once more.
std::string ParagraphText() {
    std::string text = "Sphinx of black quartz, judge my vow; The five boxing wizards jump quickly. ";
    for (char c = 33; c < 127; ++c) text += c;
    return text;
}

class ParagraphScene {
public:
    ParagraphScene() : scene(NewDefaultScene("paragraph", true)) {
        tolbrane::CodeList codes;
        for (uint16_t code = 32; code < 127; ++code) codes.Append(code);
        font = std::make_unique<tolbrane::Font>(false, tolbrane::Font::kTrueType, "DejaVu Sans",
                                                tolbtest::fonts::kDejaVuSans, &codes);
        for (const char c : ParagraphText()) {
            if (c == ' ') continue;
            InputProfile2 outline = font->GlyphOutline(uint16_t(uint8_t(c)));
            outline.Scale(kTextSize, kTextSize);
            const std::string name = "glyph" + std::to_string(letters.size());
            auto* glyph = new ProfileT(*scene, name.c_str(), nullptr, 0);  // the scene owns it
            glyph->SetOutline(outline);
            auto* object = new ObjectX(*scene, ("character" + std::to_string(letters.size())).c_str());
            object->SetFace(name.c_str());
            object->SetStyle(ObjectX::kDefaultStyleName);
            letters.push_back({c, glyph, object});
        }
    }

    struct Letter {
        char letter;
        ProfileT* glyph;
        ObjectX* object;
    };
    std::unique_ptr<SceneX> scene;
    std::unique_ptr<tolbrane::Font> font;
    std::vector<Letter> letters;
};

uint64_t Expected(char letter, int mode) {
    for (const Recorded& r : kRecorded)
        if (r.letter == letter) return mode == DAGNode::kModeRender ? r.render : r.preview;
    return 0;
}

TEST(ParagraphMeshFingerprint, EveryLetterMatchesItsRecordedMesh) {
    ParagraphScene paragraph;
    ASSERT_EQ(paragraph.font->errorCode, 0);
    ASSERT_EQ(paragraph.letters.size(), 63u + 94u);
    if (std::getenv("TOLB_PRINT_FINGERPRINTS") != nullptr) {
        std::map<char, std::pair<uint64_t, uint64_t>> table;
        for (const auto& letter : paragraph.letters) {
            const uint64_t render = MeshFingerprint(*letter.object->MeshForMode(DAGNode::kModeRender));
            const uint64_t preview = MeshFingerprint(*letter.object->MeshForMode(DAGNode::kModePreview));
            table[letter.letter] = {render, preview};
        }
        for (const auto& [letter, prints] : table)
            std::printf("    {'%s%c', 0x%016llxull, 0x%016llxull},\n", letter == '\\' || letter == '\'' ? "\\" : "",
                        letter, (unsigned long long)prints.first, (unsigned long long)prints.second);
    }
    // Render first (the goal's quality), then both again after every outline changed.
    for (int pass = 0; pass < 2; ++pass) {
        for (int mode : {DAGNode::kModeRender, DAGNode::kModePreview}) {
            for (const auto& letter : paragraph.letters) {
                SCOPED_TRACE(std::string("letter ") + letter.letter + (mode == DAGNode::kModeRender ? " Render" : " Preview") +
                             " pass " + std::to_string(pass));
                const PackedObjDB* mesh = letter.object->MeshForMode(mode);
                ASSERT_NE(mesh, nullptr);
                EXPECT_GT(mesh->faces.Count(), 0);
                EXPECT_EQ(MeshFingerprint(*mesh), Expected(letter.letter, mode));
            }
        }
        for (const auto& letter : paragraph.letters) letter.glyph->OutlineChanged();
    }
}

}  // namespace
