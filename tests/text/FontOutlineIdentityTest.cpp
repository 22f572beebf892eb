// The outlines of whole fonts stay bit for bit what they were when the table below was
// recorded: a change meant to make loading faster must not move a single point. Every
// field the conversion writes (curve structure, flags, point records, lengths, metrics)
// goes into one hash per font and character set. The table was recorded with the fonts of
// Debian's fonts-dejavu-core and fonts-urw-base35 on the build machine; a font package of
// another version changes the hashes, and the table is then recorded again from a tree
// whose outlines are known to be right.

#include "text/Font.h"

#include "support/FreeTypeCharacters.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

void AddCurves(tolbtest::ByteHash& h, const Curve2Array& curves) {
    h.Add(curves.Count());
    for (const Curve2& curve : curves) {
        h.Add(curve.flags);
        h.Add(curve.type);
        h.Add(curve.length);
        h.Add(curve.points.Count());
        for (const CurvePoint& p : curve.points) {
            h.Add(p.x);
            h.Add(p.y);
            h.Add(p.pType);
            h.Add(p.selected);
            h.Add(p.pCornerType);
            h.Add(p.pCornerRadius);
            h.Add(p.pPointTightness);
        }
        // A curve without a table hashes as one with an empty table.
        const GrowArray<double> noTable;
        const GrowArray<double>& table = curve.arcLengths != nullptr ? *curve.arcLengths : noTable;
        h.Add(table.Count());
        for (double d : table) h.Add(d);
    }
}

uint64_t OutlineHash(const tolbrane::Font& font) {
    tolbtest::ByteHash h;
    h.Add(font.outlines.Count());
    for (int32_t slot = 0; slot < font.outlines.Count(); ++slot) {
        h.Add(font.advances[slot]);
        h.Add(font.leftSideBearings[slot]);
        const InputProfile2& profile = font.outlines[slot];
        h.Add(profile.autoHandle);
        h.Add(profile.pointModification);
        h.Add(profile.mirror);
        h.Add(profile.outlines.Count());
        for (const CompositeCurve2& outline : profile.outlines) {
            h.Add(outline.closed);
            h.Add(outline.shapeType);
            h.Add(outline.pointModification);
            h.Add(outline.mirror);
            h.Add(outline.rotAngle);
            AddCurves(h, outline.curves);
            AddCurves(h, outline.modifiedCurves);
            AddCurves(h, outline.mirroredCurves);
        }
    }
    return h.Value();
}

TEST(FontOutlineIdentity, WholeFontsAndTextSubsetsKeepTheirRecordedOutlines) {
    enum class Characters { Mapped, Printable };
    struct Case {
        const char* name;
        const char* file;
        int32_t kind;
        Characters characters;
        uint64_t hash;
    };
    const Case kCases[] = {
        {"TrueType whole", tolbtest::fonts::kDejaVuSans, tolbrane::Font::kTrueType, Characters::Mapped, 0xd2ff0b416e291fa0ull},
        {"TrueType subset", tolbtest::fonts::kDejaVuSans, tolbrane::Font::kTrueType, Characters::Printable, 0x8c0e7222580b0478ull},
        {"CFF whole", tolbtest::fonts::kNimbusSansOtf, tolbrane::Font::kOpenType, Characters::Mapped, 0x385d62ac2bfd52ffull},
        {"CFF subset", tolbtest::fonts::kNimbusSansOtf, tolbrane::Font::kOpenType, Characters::Printable, 0x5ea02e06d9c1680aull},
        {"Type 1 whole", tolbtest::fonts::kNimbusSansT1, tolbrane::Font::kType1, Characters::Mapped, 0xb9982551feb9fa76ull},
        {"Type 1 subset", tolbtest::fonts::kNimbusSansT1, tolbrane::Font::kType1, Characters::Printable, 0x3f35f700b2287be7ull},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TOLB_REQUIRE_FONT(c.file);
        tolbrane::CodeList codes;
        if (c.characters == Characters::Mapped) {
            for (uint16_t code : tolbtest::FreeTypeMappedCharacters(c.file)) codes.Append(code);
        } else {
            for (uint16_t code = 0x21; code <= 0xFF; ++code) codes.Append(code);
        }
        ASSERT_GT(codes.Count(), 150);
        tolbrane::Font font(false, c.kind, "", c.file, &codes);
        ASSERT_EQ(font.errorCode, 0);
        EXPECT_EQ(OutlineHash(font), c.hash) << std::hex << "0x" << OutlineHash(font);
    }
}

}  // namespace
