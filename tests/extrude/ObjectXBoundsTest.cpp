// An extruded object's box found without building its mesh must be the box of the mesh it
// builds, to the last bit: letters are placed about the centres of these boxes, and a
// saved project would change if a centre moved by a rounding step.

#include "extrude/ObjectX.h"

#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileL.h"
#include "extrude/ProfileT.h"

#include "text/Font.h"
#include "scene/BoundingBox.h"
#include "scene/BuiltinBevelScene.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "geometry2d/InputProfile2.h"
#include "foundation/Matrix4.h"

#include "support/TestFonts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

using tolbtest::fonts::kDejaVuSans;

constexpr int32_t kLibrarySize = 107;
// Glyphs with holes, loops apart from each other, crossing curves and thin strokes.
constexpr char kGlyphs[] = "B&%";

const tolbrane::Font& GlyphFont() {
    static const std::unique_ptr<tolbrane::Font> font = [] {
        tolbrane::CodeList codes;
        for (const char* c = kGlyphs; *c != '\0'; ++c) codes.Append(uint16_t(*c));
        return std::make_unique<tolbrane::Font>(false, tolbrane::Font::kTrueType, "DejaVu Sans", kDejaVuSans, &codes);
    }();
    return *font;
}

// The glyph at the size a text object gives it (72 points to the em), away from the origin.
InputProfile2 GlyphFace(char c) {
    InputProfile2 glyph = GlyphFont().GlyphOutline(uint16_t(c));
    glyph.Scale(72.0, 72.0);
    Matrix4 move;
    move.SetIdentity();
    move.m[3][0] = 131.7;
    move.m[3][1] = -48.3;
    glyph.ApplyMatrix(move, false, false);
    return glyph;
}

void ExpectSameBox(const BoundingBox& built, const BoundingBox& found) {
    EXPECT_EQ(found.minX, built.minX);
    EXPECT_EQ(found.maxX, built.maxX);
    EXPECT_EQ(found.minY, built.minY);
    EXPECT_EQ(found.maxY, built.maxY);
    EXPECT_EQ(found.minZ, built.minZ);
    EXPECT_EQ(found.maxZ, built.maxZ);
}

// A style variant on top of a library bevel at depth 8.
struct Variant {
    const char* name;
    std::function<void(ObjectXStyle&, ObjectX&)> apply;
    /// Whether the box comes without a build (else the shape needs its mesh).
    bool withoutBuild = true;
};

class ObjectXBounds : public testing::Test {
protected:
    void SetUp() override {
        BuiltinBevelScene::Free();
        ASSERT_EQ(BuildBuiltinBevelScene(), 0);
        ASSERT_EQ(BuiltinBevelScene::Count(), kLibrarySize);
    }
    void TearDown() override { BuiltinBevelScene::Free(); }

    // The box found first (no mesh built), then the built mesh's box, for every glyph at
    // the levels.
    static void CompareOverGlyphs(int32_t bevelIndex, const Variant& variant, std::initializer_list<int> modes) {
        for (const char* c = kGlyphs; *c != '\0'; ++c) {
            SCOPED_TRACE(std::string("glyph ") + *c);
            for (int mode : modes) {
                SCOPED_TRACE(mode == DAGNode::kModePreview ? "Preview" : "Render");
                SceneX scene;
                Profile* bevel = GetOrCopyBuiltinBevel(&scene, bevelIndex);
                ASSERT_NE(bevel, nullptr);
                auto* face = new ProfileT(scene, "face", nullptr, 0);  // the scene owns it
                face->SetOutline(GlyphFace(*c));
                auto* style = new ObjectXStyle(scene, "style", kAllParts);
                style->SetDepth(8.0);
                style->SetPerimProfile(bevel->GetName());
                style->SetHoleProfile(bevel->GetName());
                auto* object = new ObjectX(scene, "letter");
                object->SetFace("face");
                object->SetStyle("style");
                variant.apply(*style, *object);
                object->Rebuild();

                BoundingBox found;
                object->LocalBoundsWithoutMesh(found, mode);
                EXPECT_EQ(object->GeometryPortFor(mode).Stamp() == 0, variant.withoutBuild)
                    << "whether the mesh was built for the box";
                BoundingBox built;
                object->GetLocalBounds(built, mode);
                ASSERT_FALSE(built.IsEmpty());
                ExpectSameBox(built, found);
                // Once the mesh is there its box is answered as it is.
                BoundingBox again;
                ExpectSameBox(built, object->LocalBoundsWithoutMesh(again, mode));
            }
        }
    }
};

}  // namespace

// Every library bevel, as the text's default style takes it: walls moved in, out, and both.
TEST_F(ObjectXBounds, EveryLibraryBevelGivesTheBuiltMeshesBox) {
    TOLB_REQUIRE_FONT(kDejaVuSans);
    ASSERT_EQ(GlyphFont().errorCode, 0) << kDejaVuSans;
    const Variant plain{"plain", [](ObjectXStyle&, ObjectX&) {}};
    for (int32_t i = 0; i < kLibrarySize; ++i) {
        SCOPED_TRACE(BuiltinBevelScene::NameAt(i));
        CompareOverGlyphs(i, plain, {DAGNode::kModeRender});
    }
}

// The style's other settings over a spread of the library's bevels.
TEST_F(ObjectXBounds, StyleSettingsGiveTheBuiltMeshesBox) {
    TOLB_REQUIRE_FONT(kDejaVuSans);
    ASSERT_EQ(GlyphFont().errorCode, 0) << kDejaVuSans;
    const Variant kVariants[] = {
        {"one offset per ring", [](ObjectXStyle& s, ObjectX&) { s.SetMitreMethod(1); }},
        {"bevels turned outward", [](ObjectXStyle& s, ObjectX&) {
             s.SetPerimXScale(-1.0);
             s.SetHoleXScale(-0.5);
         }},
        {"wide bevels", [](ObjectXStyle& s, ObjectX&) { s.SetPerimXScale(3.0); }},
        {"no back, no holes' walls", [](ObjectXStyle& s, ObjectX&) {
             s.SetPartFlag(false, kPartBack);
             s.SetPartFlag(false, kPartHole);
         }},
        {"faces only", [](ObjectXStyle& s, ObjectX&) {
             s.SetPartFlag(false, kPartPerimeter);
             s.SetPartFlag(false, kPartHole);
         }},
        {"walls only", [](ObjectXStyle& s, ObjectX&) {
             s.SetPartFlag(false, kPartFront);
             s.SetPartFlag(false, kPartBack);
         }},
        {"flat", [](ObjectXStyle& s, ObjectX&) { s.SetDepth(0.0); }},
        {"inset front face", [](ObjectXStyle& s, ObjectX&) { s.SetFrontFaceOffset(1.5); }},
        {"rounded head cap", [](ObjectXStyle& s, ObjectX&) { s.SetHeadCapType(kCapRounded); }},
        {"meshed faces", [](ObjectXStyle&, ObjectX& o) { o.SetMeshingOn(true); }},
        {"lathe", [](ObjectXStyle& s, ObjectX&) { s.SetExtrusionStyle(kExtrusionLathe); }, false},
        {"half a turn", [](ObjectXStyle& s, ObjectX&) { s.SetBuildAngleEnd(180.0); }, false},
        // The first build gives such a style the fallback bevel, rebuilding the object's
        // settings under the build.
        {"bevels missing", [](ObjectXStyle& s, ObjectX&) {
             s.SetPerimProfile("no such bevel");
             s.SetHoleProfile("no such bevel");
         }, false},
    };
    for (const Variant& variant : kVariants) {
        SCOPED_TRACE(variant.name);
        for (int32_t i = 0; i < kLibrarySize; i += 18) {
            SCOPED_TRACE(BuiltinBevelScene::NameAt(i));
            CompareOverGlyphs(i, variant, {DAGNode::kModePreview, DAGNode::kModeRender});
        }
    }
}
