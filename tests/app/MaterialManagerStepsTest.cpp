// The material manager's steps around the bin: keeping an edited material, offering a copy
// of a binned one, selecting the unused swatches, deleting swatches, and building materials
// and shaders from parts.

#include "AppTestSupport.h"

#include "app/swatches/SwatchFolders.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravMaterialManager.h"
#include "objects/ObjectP.h"
#include "materials/MaterialChannel.h"
#include "materials/MaterialX.h"
#include "materials/ShaderBlock.h"
#include "materials/ShaderColor.h"
#include "materials/ShaderImage.h"
#include "scene/MemberNames.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/qvPicture.h"
#include "foundation/FloatColor.h"
#include "foundation/PathString.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Exercises the material manager against a fresh scene, pairing what it does to its list of swatch
// records with what lands in the scene and on disk. A test first builds materials in the scene and
// wraps them in records, then drives the manager, and finally checks list state, swatch files and
// scene members. Questions to the user are answered from a queue, so an answer has to be queued
// before the call that asks. Swatch files appear only once the manager keeps a material or the
// swatch index is written, so tests about files go through one of those steps first.
class MaterialSteps : public apptest::NewSceneFixture {
protected:
    SceneX& Working() { return *Manager().GetScene(); }
    DravMaterialManager& Materials() { return *app->GetMaterialManager(); }
    StyleList& List() { return Materials().Styles(); }
    // The material is created in the working scene, which owns it, and the record refers to it.
    // The position passed to the list decides the state: -2 puts the swatch in the bin, while -1
    // lists it without a place, as for a material that was edited but not yet kept.
    DravMaterialStyle* AddStyle(const char* name, bool placed) {
        auto* material = new MaterialX(Working(), name);
        auto* style = new DravMaterialStyle(&Working(), *material, 1);
        style->SetThumbnail(std::make_unique<qvPicture>(50, 50, 24));
        List().AddAt(style, placed ? -2 : -1, placed ? -2 : -1);
        return style;
    }
    bool SwatchFileExists(const char* name) {
        PathString path;
        // The path is tested only if it could be built, so a name that yields no path counts as
        // having no file.
        return BuildSwatchFilePath(SwatchKind::Material, name, path) && std::filesystem::exists(path.CStr());
    }
    // A cube that uses the material on its first part.
    void UseOnCube(const char* material) {
        // The material is assigned by name, so a record with that name has to be added before this
        // is called.
        ObjectP* cube = CreateCubePrimitive(Working(), "Cube", 10, 10, 10);
        cube->AssignMaterial(0, material, true);
    }
    // Alerts accumulate, so tests compare this count before and after a call to prove that no
    // question was asked.
    size_t AlertCount() { return DefaultHeadlessUIServices().Alerts().size(); }
};

TEST_F(MaterialSteps, AnUnbinnedUnusedMaterialIsOfferedAndKeptOnYes) {
    DravMaterialStyle* kept = AddStyle("Keeper", false);
    DefaultHeadlessUIServices().QueueAlertAnswer(1);
    EXPECT_TRUE(Materials().OfferToKeepEditedMaterial(kept));
    EXPECT_TRUE(kept->IsPlaced());
    EXPECT_TRUE(SwatchFileExists("Keeper"));

    DravMaterialStyle* dropped = AddStyle("Dropped", false);
    // Answer 2 is the refusal and answer 1 above the consent.
    DefaultHeadlessUIServices().QueueAlertAnswer(2);
    EXPECT_FALSE(Materials().OfferToKeepEditedMaterial(dropped));
    EXPECT_FALSE(dropped->IsPlaced());
    EXPECT_FALSE(dropped->GetMaterial()->IsAlwaysSaved()) << "the scene may now let it go";

    // A material an object uses stays in the scene without a question; a placed one is not asked about.
    DravMaterialStyle* used = AddStyle("Used", false);
    UseOnCube("Used");
    const size_t before = AlertCount();
    EXPECT_FALSE(Materials().OfferToKeepEditedMaterial(used));
    // This relies on the first step of the test, where the consent gave the record its place.
    EXPECT_FALSE(Materials().OfferToKeepEditedMaterial(kept));
    EXPECT_EQ(AlertCount(), before);
}

TEST_F(MaterialSteps, ACopyIsOfferedOnlyForAMaterialTheBinShows) {
    DravMaterialStyle* binned = AddStyle("Binned", true);
    DravMaterialStyle* loose = AddStyle("Loose", false);
    const size_t before = AlertCount();
    // For a swatch outside the bin the same record comes back, so the caller can go on editing it
    // directly.
    EXPECT_EQ(Materials().OfferCopyIfInBin(loose), loose);
    EXPECT_EQ(AlertCount(), before);

    DefaultHeadlessUIServices().QueueAlertAnswer(2);
    EXPECT_EQ(Materials().OfferCopyIfInBin(binned), binned);
    DefaultHeadlessUIServices().QueueAlertAnswer(1);
    // Consent returns a new record rather than the one passed in. Since no list holds it, the test
    // has to take ownership here.
    std::unique_ptr<DravMaterialStyle> copy(Materials().OfferCopyIfInBin(binned));
    ASSERT_NE(copy.get(), binned);
    EXPECT_NE(std::string(copy->GetName()), "Binned");
    EXPECT_NE(copy->GetMaterial(), nullptr);
    EXPECT_EQ(List().FindByName(copy->GetName()), nullptr) << "the copy is in no list";
}

TEST_F(MaterialSteps, SelectingUnusedSkipsMaterialsObjectsUse) {
    AddStyle("Idle", true);
    AddStyle("Worn", true);
    AddStyle("Spare", true);
    UseOnCube("Worn");
    Materials().SelectUnusedStyles();
    // The select state is the position in the selection, not a flag: Idle gets 1, Worn is passed
    // over with 0, and Spare gets 2, so the numbering has no gap for the skipped swatch.
    EXPECT_EQ(List().FindByName("Idle")->GetSelectState(), 1);
    EXPECT_EQ(List().FindByName("Worn")->GetSelectState(), 0);
    EXPECT_EQ(List().FindByName("Spare")->GetSelectState(), 2);
    EXPECT_EQ(List().SelectedCount(), 2);
    EXPECT_TRUE(List().FindByName("Idle")->GetMember()->IsAlwaysSaved()) << "the test leaves the flag";
}

// With no panel open nothing holds a swatch: deleting removes it (its material is not kept
// in the scene as always saved, which would carry every library material into projects).
TEST_F(MaterialSteps, DeletingWithThePanelsClosedRemovesTheSwatches) {
    AddStyle("One", true);
    AddStyle("Two", true);
    // Writing the index first creates both swatch files. Without it the missing file of "One"
    // below would prove nothing, and "Two" would have no file to survive.
    Manager().WriteMaterialSwatchIndex(nullptr, false);
    List().ClickSelect(List().FindByName("One"), false);
    Materials().DeleteStyles(true, true);
    EXPECT_EQ(List().FindByName("One"), nullptr);
    EXPECT_FALSE(SwatchFileExists("One"));
    EXPECT_TRUE(SwatchFileExists("Two"));
    EXPECT_EQ(List().SelectedCount(), 0);
    EXPECT_EQ(Working().FindMaterial<MaterialX>("One"), nullptr);
}

TEST_F(MaterialSteps, MaterialsAndShadersAreBuiltFromParts) {
    std::unique_ptr<ShaderColor> colour = DravMaterialManager::MakeColorShader(FloatColor{1.0f, 0.5f, 0.25f, 1.0f});
    // The three weights add up to 1, and the channel values 1, 0.5 and 0.25 give 0.37333 + 0.16 +
    // 0.07667 = 0.61. Different values per channel make a swapped weight show up.
    EXPECT_NEAR(colour->Luminance(), 0.37333333 + 0.32 * 0.5 + 0.30666667 * 0.25, 1e-5);

    ShaderBlock block;
    // The colour shader is moved into the block, so the pointer is empty from here on and the
    // luminance had to be read before.
    DravMaterialManager::SetBlockShaders(block, std::move(colour), DravMaterialManager::MakeImageShader("/no/such.png"));
    EXPECT_NE(block.GetRgbShader(), nullptr);
    EXPECT_NE(block.GetAlphaShader(), nullptr);
    // The same block is listed twice on purpose: the channel counts entries, not distinct blocks,
    // so two are expected below.
    std::vector<const ShaderBlock*> blocks{&block, &block};
    std::vector<const ShaderBlock*> none;
    // A null list and an empty one both leave their channel without blocks, as the specular and
    // transparency counts show.
    MaterialX* made = DravMaterialManager::MakeMaterial(&Working(), "Built", &blocks, nullptr, &none, &blocks);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Working().FindMaterial<MaterialX>("Built"), made);
    EXPECT_EQ(made->ColorChannel(true)->BlockCount(), 2);
    EXPECT_EQ(made->SpecularChannel(true)->BlockCount(), 0);
    EXPECT_EQ(made->TransparencyChannel(true)->BlockCount(), 0);
    EXPECT_EQ(made->ReflectivityChannel(true)->BlockCount(), 2);
    // Without a scene nothing is built and null is returned, even though blocks are given.
    EXPECT_EQ(DravMaterialManager::MakeMaterial(nullptr, "None", &blocks, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(MaterialSteps, ARecordCopiesItsMaterialsValuesAndSetsItsStyleWithUndo) {
    DravMaterialStyle* from = AddStyle("From", true);
    DravMaterialStyle* into = AddStyle("Into", true);
    MaterialX& source = *from->GetMaterial();
    // Each amount differs from the others, so a value copied into the wrong channel would fail a
    // check below.
    source.SetBaseColor(FloatColor{0.2f, 0.4f, 0.6f, 1.0f});
    source.SetSpecular(33.0, 0.7);
    source.SetTransparencyAmount(0.25);
    source.SetReflectivityAmount(0.5);
    source.SetBumpAmount(-0.3);
    from->CopyMaterialTo(*into);
    MaterialX& target = *into->GetMaterial();
    EXPECT_FLOAT_EQ(target.GetBaseColor().green, 0.4f);
    double sharpness = 0.0, brightness = 0.0;
    // Sharpness and brightness come back through the first two arguments. They are compared
    // exactly because the values are copied, not recalculated.
    target.GetSpecular(sharpness, brightness, true);
    EXPECT_EQ(sharpness, 33.0);
    EXPECT_EQ(brightness, 0.7);
    EXPECT_EQ(target.TransparencyChannel(true)->amount, 0.25);
    EXPECT_EQ(target.ReflectivityChannel(true)->amount, 0.5);
    EXPECT_EQ(target.BumpChannel(true)->amount, -0.3);
    ASSERT_NE(into->Thumbnail(), nullptr);

    from->SetThumbnail(nullptr);
    // The target still has the thumbnail from the first copy, so this shows that a missing one
    // replaces it instead of leaving an outdated picture.
    from->CopyMaterialTo(*into);
    EXPECT_EQ(into->Thumbnail(), nullptr) << "no thumbnail is copied as none";

    into->SetThumbnail(std::make_unique<qvPicture>(50, 50, 24));
    // Changing the style keeps the record's thumbnail from counting as current, since it was made
    // before the change.
    into->SetMaterialStyle(kStyleCartoon);
    EXPECT_EQ(into->GetMaterialStyle(), kStyleCartoon);
    EXPECT_TRUE(into->IsThumbnailStale());
}

}  // namespace

namespace {

// Two names that make one file name (a leading "." and characters a file name cannot hold
// are replaced) would write one file: the later swatch gets a name of its own, and both
// come back from the library.
TEST_F(MaterialSteps, NamesThatMakeOneFileNameGetFilesOfTheirOwn) {
    AddStyle("_Gold", true);
    AddStyle(".Gold", true);
    PathString first, second;
    ASSERT_TRUE(BuildSwatchFilePath(SwatchKind::Material, "_Gold", first));
    ASSERT_TRUE(BuildSwatchFilePath(SwatchKind::Material, ".Gold", second));
    // This is the premise of the test: if the two names stopped sharing a path, the renaming below
    // would not be exercised.
    ASSERT_EQ(std::string(first.CStr()), std::string(second.CStr())) << "the names share one file name";

    ASSERT_EQ(Manager().WriteMaterialSwatchIndex(nullptr, false), 0);
    ASSERT_EQ(List().Count(), 2);
    // The name is copied into a string because it is needed after the libraries are unloaded.
    // Writing the index renamed the second record, while the first kept its name.
    const std::string renamed = List().At(1)->GetName();
    EXPECT_EQ(std::string(List().At(0)->GetName()), "_Gold");
    EXPECT_NE(renamed, ".Gold");
    PathString renamedPath;
    ASSERT_TRUE(BuildSwatchFilePath(SwatchKind::Material, renamed.c_str(), renamedPath));
    EXPECT_NE(std::string(renamedPath.CStr()), std::string(first.CStr()));
    EXPECT_TRUE(SwatchFileExists("_Gold"));
    EXPECT_TRUE(SwatchFileExists(renamed.c_str()));

    // Unloading before loading makes the names found below come from the written files rather than
    // from the records added above.
    Manager().UnloadSwatchLibraries();
    Manager().LoadSwatchLibraries(true);
    EXPECT_NE(List().FindByName("_Gold"), nullptr);
    EXPECT_NE(List().FindByName(renamed.c_str()), nullptr);
}

}  // namespace
