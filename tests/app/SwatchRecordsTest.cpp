/*
 * Checks that four kinds of swatch record survive being written, read back and copied with not one
 * byte of the body changed. Each case is a set of closures: one builds the record, one makes an
 * empty record to read into, one ties that record to what it read, and one copies it. The test
 * loop runs them in a fixed order over three separate scenes, and the two files it writes are
 * compared at the end. Binding must follow reading, since it looks up a member in the scene the
 * record was read into.
 */
#include "AppTestSupport.h"

#include "managers/swatches/DravLightStyle.h"
#include "managers/swatches/DravLightingStyle.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/DravObjectStyle.h"
#include "managers/swatches/DravPresetStyle.h"
#include "extrude/ObjectXStyle.h"
#include "materials/Gradient.h"
#include "materials/ImageFile.h"
#include "materials/MaterialX.h"
#include "io/ImageFileIO.h"
#include "render/ImageBuffer.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"
#include "toolkit/qvPicture.h"
#include "foundation/AFileIO.h"
#include "foundation/FloatColor.h"

#include <functional>
#include <memory>
#include <string>

namespace {
using apptest::AppFixture;

// Writes the record's body into a file and answers the bytes.
std::string WriteRecord(DravStyle& record, const std::string& path) {
    // Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a
    // value. The output is closed before the file is read back, so the returned bytes are the
    // finished file.
    AFileIO writer(&record, 0);
    EXPECT_EQ(writer.OpenOutput(path.c_str()), 0);
    EXPECT_EQ(record.WriteBody(writer), 0);
    EXPECT_EQ(writer.CloseOutput(), 0);
    return tolbtest::ReadWholeFile(path);
}

// Reads a body written by WriteRecord into the record (as the library loader does).
void ReadRecord(DravStyle& record, const std::string& path) {
    // A failing ASSERT leaves only this helper; the calling test carries on with the record as it
    // is.
    AFileIO reader(&record, 0);
    ASSERT_EQ(reader.OpenInput(path.c_str()), 0);
    // Stops when the command stack is empty or the input runs out. A result of -3 also ends the
    // loop without failing, while other nonzero results fail with the reader's message.
    while (reader.StackDepth() > 0 && reader.HasInput()) {
        const int result = reader.ProcessNextCommand();
        if (result == -3) break;
        ASSERT_EQ(result, 0) << CommandEnabler::ReadingMessage();
    }
}

// The thumbnail as a picture file, to look at (the swatch_*.png in the test's temporary folder).
void SaveThumbnail(const qvPicture& picture, const std::string& path) {
    // Rows are flipped on the way: picture row y lands in image row height - 1 - y, so in a
    // picture 50 high row 0 goes to row 49.
    ImageBuffer image(picture.GetWidth(), picture.GetHeight(), 0);
    for (int32_t y = 0; y < picture.GetHeight(); ++y) {
        for (int32_t x = 0; x < picture.GetWidth(); ++x)
            image.GetPixelStore()->SetPixelFloat(x, picture.GetHeight() - 1 - y, picture.GetPixel(x, y));
    }
    EXPECT_EQ(SaveImageFile(image, path.c_str(), false), 0);
}

class SwatchRecords : public AppFixture {
protected:
    SceneX& Working() { return *Manager().GetScene(); }
    std::string Path(const char* name) { return dir.File(name); }
};
}  // namespace

// Each kind written, read back into a record of a fresh scene, copied into another scene and
// written again gives the same bytes, thumbnail included.
TEST_F(SwatchRecords, EachKindRoundTripsByteForByte) {
    // Must come first: the light and lighting style cases dereference the application's working
    // scene through Working().
    OpenNewScene();
    struct Case {
        const char* kind;
        std::function<std::unique_ptr<DravStyle>(SceneX&)> make;   // the record to write
        std::function<std::unique_ptr<DravStyle>(SceneX&)> blank;  // the reading record
        std::function<void(DravStyle&)> bind;                      // binds it to what it read
        std::function<std::unique_ptr<DravStyle>(SceneX&, DravStyle&)> copy;
    };
    // The returned closure holds its own copy of kind, as the parameter is gone by the time the
    // loop calls it. It takes the first member of that kind in the record's scene and gives the
    // record that member's name handle.
    auto bindFirst = [](int32_t kind) {
        return [kind](DravStyle& record) {
            SceneMember* member = record.GetScene()->MemberAt(kind, 0);
            ASSERT_NE(member, nullptr);
            record.SetNameHandle(member->GetNameRef(), nullptr);
        };
    };
    const Case kCases[] = {
        {"material",
         [](SceneX& scene) {
             auto* material = new MaterialX(scene, "Gold");
             material->SetBaseColor(FloatColor{0.9f, 0.7f, 0.2f, 1.0f});
             auto record = std::make_unique<DravMaterialStyle>(&scene, *material, 1);
             // The result is ignored here, but the loop later requires Thumbnail() to be non-null.
             record->GetThumbnail(50, 50);
             return std::unique_ptr<DravStyle>(std::move(record));
         },
         [](SceneX& scene) { return std::unique_ptr<DravStyle>(std::make_unique<DravMaterialStyle>(&scene)); },
         bindFirst(kKindMaterial),
         [](SceneX& scene, DravStyle& source) {
             return std::unique_ptr<DravStyle>(std::make_unique<DravMaterialStyle>(&scene, source, "Gold", 1));
         }},
        {"object style",
         [](SceneX& scene) {
             auto* style = new ObjectXStyle(scene, "Chunky", kAllParts);
             auto record = std::make_unique<DravObjectStyle>(&scene, *style, 1, true);
             // The quotes inside the text make the round trip cover quote characters within a
             // string value.
             record->SetDescription("heavy \"bevel\"");
             return std::unique_ptr<DravStyle>(std::move(record));
         },
         [](SceneX& scene) { return std::unique_ptr<DravStyle>(std::make_unique<DravObjectStyle>(&scene)); },
         bindFirst(kKindObjectStyle),
         [](SceneX& scene, DravStyle& source) {
             return std::unique_ptr<DravStyle>(std::make_unique<DravObjectStyle>(&scene, source, "Chunky", 1));
         }},
        {"light",
         [this](SceneX& scene) {
             // Built from light 1 of the working scene but placed in the scene passed in, so the
             // record refers to a light of its own scene.
             auto* light = new LightX(scene, "Key", *Working().GetLight<LightX>(1));
             auto record = std::make_unique<DravLightStyle>(&scene, *light, 1);
             record->GetThumbnail(50, 50);
             return std::unique_ptr<DravStyle>(std::move(record));
         },
         [](SceneX& scene) { return std::unique_ptr<DravStyle>(std::make_unique<DravLightStyle>(&scene)); },
         bindFirst(kKindLight),
         [](SceneX& scene, DravStyle& source) {
             return std::unique_ptr<DravStyle>(std::make_unique<DravLightStyle>(&scene, source, "Key", 1));
         }},
        {"lighting style",
         [this](SceneX& scene) {
             auto record = std::make_unique<DravLightingStyle>(&scene, &Working());
             record->SetDescription("three point");
             return std::unique_ptr<DravStyle>(std::move(record));
         },
         [](SceneX& scene) { return std::unique_ptr<DravStyle>(std::make_unique<DravLightingStyle>(&scene, nullptr)); },
         [](DravStyle&) {},
         [](SceneX& scene, DravStyle& source) {
             // The cast holds because the source was made by this case's own blank closure. This
             // is also the one copy that takes its name from the source record; its bind closure
             // does nothing.
             return std::unique_ptr<DravStyle>(
                 std::make_unique<DravLightingStyle>(&scene, static_cast<DravLightingStyle&>(source), source.GetName(), 1));
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        // Each scene is declared before the record that points to it, so the record is destroyed
        // first.
        SceneX source("source");
        std::unique_ptr<DravStyle> record = c.make(source);
        ASSERT_NE(record->Thumbnail(), nullptr);
        // The kind goes into the file name as it stands, blank included, for example
        // "swatch_object style.png".
        SaveThumbnail(*record->Thumbnail(), testing::TempDir() + "swatch_" + c.kind + ".png");
        const std::string first = WriteRecord(*record, Path("first"));
        // Without this check two bodies that both lacked a thumbnail would still compare equal.
        EXPECT_NE(first.find("JPEGBinaryThumbnail"), std::string::npos);
        // The body holds no name, which is why binding and copying have to supply one.
        EXPECT_EQ(first.find("Name"), std::string::npos);

        SceneX temporary;
        std::unique_ptr<DravStyle> read = c.blank(temporary);
        ReadRecord(*read, Path("first"));
        c.bind(*read);
        EXPECT_FALSE(read->IsThumbnailStale());
        SceneX target("target");
        std::unique_ptr<DravStyle> copy = c.copy(target, *read);
        const std::string second = WriteRecord(*copy, Path("second"));
        EXPECT_EQ(first, second);
        ASSERT_NE(copy->Thumbnail(), nullptr);
        // Equal bytes cover the files; this looks at the picture the copy holds in memory.
        EXPECT_EQ(copy->Thumbnail()->GetWidth(), record->Thumbnail()->GetWidth());
    }
}
