// The records stored outside the scene are fixed points of reading and writing: a record's
// text read and written gives a text that reads and writes back to itself, byte for byte.
// Checked over the fuzz corpus and over texts made from each record's own default text by
// putting awkward values into one line at a time; the swatch libraries of the four bins
// likewise through their managers.

#include "app/RenderItemUnit.h"
#include "foundation/AFile.h"
#include "foundation/MemCmdIO.h"
#include "managers/DravForcesManager.h"
#include "managers/DravFrameManager.h"
#include "managers/DravLightManager.h"
#include "managers/DravLightingStyleManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectStyleManager.h"
#include "managers/DravViewSet.h"
#include "managers/swatches/DravPresetStyle.h"
#include "materials/Gradient.h"
#include "toolkit/qvFrameTree.h"
#include "ui/panels/Drav3DPanelUIState.h"
#include "ui/panels/DravMaterialPanel.h"
#include "ui/panels/DravObjectEditorPanel.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/panels/DravBinUIStates.h"

#include "AppTestSupport.h"
#include "support/PresetWorld.h"
#include "support/TextEdits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using apptest::AppFixture;

namespace {

// Reads one block into the record as the loaders do: a first line "begin <class>" belongs
// to the record and is passed over.
void ReadRecord(CommandEnabler& record, std::string text) {
    const size_t start = text.find_first_not_of(" \t");
    if (start != std::string::npos && text.compare(start, 6, "begin ") == 0) {
        const size_t end = text.find('\n');
        text.erase(0, end == std::string::npos ? text.size() : end + 1);
    }
    HostHandle in = apptest::HandleWithText(text);  // with a zero after the text
    {
        MemCmdIO reader(nullptr);
        if (reader.AttachForReading(in, 0) == 0) {
            const int depth = reader.StackDepth();
            reader.PushObject(&record);
            // Every command takes a token at least: more commands than bytes is a hang.
            for (size_t commands = 0; reader.HasInput() && reader.StackDepth() > depth; ++commands) {
                ASSERT_LE(commands, text.size() + 2) << "the reader makes no progress";
                if (reader.ProcessNextCommand() == kCommandEndOfInput) break;
            }
            while (reader.StackDepth() > depth) reader.PopObject();
        }
    }
    apptest::DisposeHandle(in);
}

std::string WriteRecord(CommandEnabler& record) {
    HostHandle out = HeapHostMemory::Callbacks()->newHandle(4096);
    std::string text;
    {
        MemCmdIO writer(nullptr);
        if (writer.AttachForWriting(out, 0) == 0 && record.WriteBlock(writer) == 0 && writer.FinishWriting() == 0) {
            // Binary thumbnails hold zero bytes: the text is as long as what was written.
            const HostUtilityCallbacks* utils = HeapHostMemory::Callbacks();
            text.assign(static_cast<const char*>(utils->lockHandle(out)), size_t(writer.BytesWritten()));
            utils->unlockHandle(out);
        }
    }
    apptest::DisposeHandle(out);
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Values put into one line at a time: out of range, negative, huge, not a number, quoted
// with an escaped quote and a closing backslash, missing.
const char* const kAwkwardValues[] = {"-1", "2147483648", "1e300", "nan", "\"a\\\"b\\\\\"", ""};

// The texts made from a record's default text: each line holding a key and a value gets
// each awkward value in place of its value.
std::vector<std::string> GeneratedTexts(const std::string& defaults) {
    const std::vector<std::string> lines = Lines(defaults);
    std::vector<std::string> texts;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t key = line.find_first_not_of(' ');
        if (key == std::string::npos || line.compare(key, 6, "begin ") == 0 || line.compare(key, 4, "end ") == 0)
            continue;
        const size_t blank = line.find(' ', key);
        for (const char* value : kAwkwardValues) {
            std::string text;
            for (size_t j = 0; j < lines.size(); ++j) {
                text += j == i ? line.substr(0, blank) + (*value != '\0' ? " " : "") + value : lines[j];
                text += '\n';
            }
            texts.push_back(text);
        }
    }
    return texts;
}

std::string Corpus(const char* harness, const char* file) {
    // The corpus files start with the byte that picks the harness's reader.
    const std::string bytes = tolbtest::ReadWholeFile(std::string(TOLB_FUZZ_CORPUS_DIR) + "/" + harness + "/" + file);
    return bytes.empty() ? bytes : bytes.substr(1);
}

struct RecordKind {
    const char* name;
    std::function<std::unique_ptr<CommandEnabler>()> make;
    std::vector<std::string> corpus;
};

class StoredRecordRoundTrip : public AppFixture {
protected:
    /// text2 = write(read(text1)) into a fresh record must read and write back to itself.
    /// False when the record read could not be written (a preset without its thumbnail).
    bool ExpectFixedPoint(const RecordKind& kind, const std::string& text1) {
        std::unique_ptr<CommandEnabler> first = kind.make();
        ReadRecord(*first, text1);
        const std::string text2 = WriteRecord(*first);
        if (text2.empty()) return false;
        std::unique_ptr<CommandEnabler> second = kind.make();
        ReadRecord(*second, text2);
        EXPECT_EQ(WriteRecord(*second), text2) << "from:\n" << text1;
        return true;
    }
};

TEST_F(StoredRecordRoundTrip, RecordsAreFixedPointsAfterOneRead) {
    OpenNewScene();
    const RecordKind kKinds[] = {
        {"RenderItemUnit", [] { return std::make_unique<RenderItemUnit>(); },
         {Corpus("QueuePresetFuzzer", "queue-item")}},
        {"DravPresetStyle", [] { return std::make_unique<DravPresetStyle>("Preset", std::make_unique<Gradient>()); },
         {Corpus("QueuePresetFuzzer", "gradient-preset"), Corpus("QueuePresetFuzzer", "gradient-preset-huge-smoothness")}},
        {"qvFrameTree", [] { return std::make_unique<qvFrameTree>(); },
         {Corpus("StoredRecordFuzzer", "layout-tree.txt")}},
        {"DravViewSet", [] { return std::make_unique<DravViewSet>(); }, {}},
        {"Drav3DPanelUIState", [] { return std::make_unique<Drav3DPanelUIState>(); }, {}},
        {"DravMaterialPanelUIState", [] { return std::make_unique<DravMaterialPanelUIState>(); }, {}},
        {"DravObjectEditorPanelUIState", [] { return std::make_unique<DravObjectEditorPanelUIState>(); }, {}},
        {"DravObjectListPanelUIState", [] { return std::make_unique<DravObjectListPanelUIState>(); }, {}},
        {"DravObjectStylePanelUIState", [] { return std::unique_ptr<CommandEnabler>(NewObjectStylePanelUIState()); }, {}},
        {"DravMaterialStylePanelUIState", [] { return std::unique_ptr<CommandEnabler>(NewMaterialStylePanelUIState()); },
         {}},
        // The managers' blocks of the settings file; the frame manager's holds the layout
        // and every panel's state.
        {"DravForcesManager", [] { return std::make_unique<DravForcesManager>(); }, {}},
        {"DravFrameManager", [] { return std::make_unique<DravFrameManager>(); },
         {WriteRecord(*app->GetFrameManager())}},
    };
    for (const RecordKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // The record's own default text (when it can be written alone) and the corpus, each
        // also with awkward values put in.
        std::vector<std::string> bases = kind.corpus;
        std::unique_ptr<CommandEnabler> fresh = kind.make();
        if (std::string defaults = WriteRecord(*fresh); !defaults.empty()) bases.push_back(defaults);
        ASSERT_FALSE(bases.empty());
        for (const std::string& base : bases) {
            ASSERT_FALSE(base.empty()) << "corpus file missing";
            EXPECT_TRUE(ExpectFixedPoint(kind, base)) << "not written back:\n" << base;
            for (const std::string& text : GeneratedTexts(base)) ExpectFixedPoint(kind, text);
        }
    }
}

// A library of a bin, loaded with replacing and saved, saves the same bytes when loaded and
// saved again. The bins' own libraries (saved from a new application) and the corpus, and
// a light library that brought a material along: the bin keeps the material, and a load
// that replaces the bin takes the library's material in its place, not beside it.
TEST_F(StoredRecordRoundTrip, SwatchLibrariesAreFixedPointsAfterOneRead) {
    OpenNewScene();
    struct Bin {
        const char* name;
        std::function<int(AFile&)> save;
        std::function<int(AFile&)> load;
        const char* corpus;
    };
    DravMaterialManager& materials = *app->GetMaterialManager();
    DravLightManager& lights = *app->GetLightManager();
    DravLightingStyleManager& lightings = *app->GetLightingStyleManager();
    DravObjectStyleManager& styles = *app->GetObjectStyleManager();
    const Bin kBins[] = {
        {"materials", [&](AFile& f) { return materials.SaveLibrary(f); },
         [&](AFile& f) { return materials.LoadLibrary(f, true); }, "material-library"},
        {"lights", [&](AFile& f) { return lights.SaveLibrary(f); }, [&](AFile& f) { return lights.LoadLibrary(f, true); },
         "light-library"},
        {"lighting styles", [&](AFile& f) { return lightings.SaveLibrary(f); },
         [&](AFile& f) { return lightings.LoadLibrary(f, true); }, "lighting-style-library"},
        {"object styles", [&](AFile& f) { return styles.WriteLibrary(f); },
         [&](AFile& f) { return styles.ReadLibrary(f, true); }, "object-style-library"},
    };
    const auto save = [&](const Bin& bin, const std::string& path) {
        AFile file(path.c_str());
        EXPECT_EQ(file.OpenWrite(), 0);
        EXPECT_EQ(bin.save(file), 0);
        EXPECT_EQ(file.Close(), 0);
        return tolbtest::ReadWholeFile(path);
    };
    const auto load = [&](const Bin& bin, const std::string& path) {
        AFile file(path.c_str());
        EXPECT_EQ(file.OpenRead(), 0);
        return bin.load(file);
    };
    for (const Bin& bin : kBins) {
        SCOPED_TRACE(bin.name);
        const std::string own = dir.File(std::string(bin.name) + " own");
        save(bin, own);
        const std::string corpus = dir.File(std::string(bin.name) + " corpus");
        ASSERT_TRUE(tolbtest::WriteWholeFile(corpus, Corpus("SwatchLibraryFuzzer", bin.corpus)));
        std::vector<std::string> texts = {own, corpus};
        if (std::string(bin.name) == "lights") {
            std::string text = tolbtest::ReadWholeFile(own);
            text.insert(text.rfind("end SceneX"), " begin MaterialX\n  name \"Stray\"\n end MaterialX\n");
            texts.push_back(dir.File("lights with a material"));
            ASSERT_TRUE(tolbtest::WriteWholeFile(texts.back(), text));
        }
        for (const std::string& text1 : texts) {
            SCOPED_TRACE(text1);
            const bool stray = text1 != own && text1 != corpus;
            if (load(bin, text1) != 0) {
                EXPECT_FALSE(stray) << "the library with a material was refused";
                continue;  // refused: the fuzz harness checks that
            }
            const std::string text2 = save(bin, dir.File("text2"));
            ASSERT_EQ(load(bin, dir.File("text2")), 0) << "a saved library did not load";
            EXPECT_EQ(save(bin, dir.File("text3")), text2);
            if (stray) EXPECT_EQ(tolbtest::CountOccurrences(text2, "\"Stray\""), 1u);
        }
    }
}

// An animation preset or a segment preset of each kind, applied to a track and saved again,
// saves a text that applies and saves back to itself. The presets of the corpus and those
// saved from a new track; the segment presets of the corpus also with awkward values put
// in: every seed line, and a spread of the other lines (a track per apply is costly).
TEST_F(StoredRecordRoundTrip, PresetsAreFixedPointsAfterOneApply) {
    OpenNewScene();
    using Kind = tolbtest::PresetWorld::Kind;
    struct Preset {
        const char* name;
        bool animation;  // else a segment preset of the kind
        Kind kind;
        const char* corpus;  // empty: none
    };
    const Preset kPresets[] = {
        {"animation", true, Kind::Pose, "animation-preset"},
        {"pose", false, Kind::Pose, "pose-preset"},
        {"pose action", false, Kind::PoseAction, "pose-action-preset"},
        {"transition", false, Kind::Transition, "transition-preset"},
        // Seeds above 2^31 - 1 (tick counts) and negative ones read back as written.
        {"transition, large seeds", false, Kind::Transition, "transition-preset-large-seeds"},
        {"path action", false, Kind::PathAction, ""},
        {"fragmentation", false, Kind::Fragmentation, "fragmentation-preset"},
    };
    const std::string in = dir.File("in"), out = dir.File("out");
    // The text saved after the preset (none: the new track's own) was applied; empty when
    // the preset was refused or nothing was saved.
    const auto applyAndSave = [&](const Preset& preset, const std::string* text) {
        tolbtest::PresetWorld world;
        world.SelectFor(preset.kind);
        if (text != nullptr) {
            EXPECT_TRUE(tolbtest::WriteWholeFile(in, *text));
            const int applied = preset.animation
                                    ? world.tracks.ApplyAnimationPreset(in.c_str())
                                    : world.tracks.ApplySegmentPreset(preset.kind, 0, "in", true, in.c_str());
            if (applied != 0) return std::string();
            world.SelectFor(preset.kind);
        }
        std::filesystem::remove(out);
        const int saved = preset.animation ? world.tracks.SaveAnimationPreset(out.c_str())
                                           : world.tracks.SaveSegmentPreset(preset.kind, 0, "out", out.c_str());
        return saved == 0 ? tolbtest::ReadWholeFile(out) : std::string();
    };
    for (const Preset& preset : kPresets) {
        SCOPED_TRACE(preset.name);
        std::vector<std::string> texts = {applyAndSave(preset, nullptr)};
        ASSERT_FALSE(texts[0].empty()) << "a new track's preset was not saved";
        if (preset.corpus[0] != '\0') {
            const std::string corpus = Corpus("AnimationPresetFuzzer", preset.corpus);
            ASSERT_FALSE(corpus.empty()) << "corpus file missing";
            texts.push_back(corpus);
            if (!preset.animation) {
                const std::vector<std::string> lines = Lines(corpus);
                const std::vector<std::string> generated = GeneratedTexts(corpus);
                for (size_t i = 0; i < generated.size(); ++i) {
                    // The line that holds the awkward value.
                    const std::vector<std::string> changed = Lines(generated[i]);
                    size_t at = 0;
                    while (at < lines.size() && at < changed.size() && lines[at] == changed[at]) ++at;
                    // Every line gets six values in turn: a seed line the first two (-1 and 2^31).
                    const bool seed = at < lines.size() && lines[at].find("Seed ") != std::string::npos;
                    if (i % 36 == 0 || (seed && i % 6 < 2))
                        texts.push_back(generated[i]);
                }
            }
        }
        for (size_t i = 0; i < texts.size(); ++i) {
            const std::string text2 = applyAndSave(preset, &texts[i]);
            if (text2.empty()) {
                EXPECT_GE(i, 2u) << "refused:\n" << texts[i];  // only an awkward text may be refused
                continue;
            }
            EXPECT_EQ(applyAndSave(preset, &text2), text2) << "from:\n" << texts[i];
        }
    }
}

// The settings file (the scene manager's settings with the managers' blocks) saved by the
// application, read by a new project and saved again, saves the same bytes the next time.
TEST_F(StoredRecordRoundTrip, SettingsFileIsAFixedPointAfterOneRead) {
    OpenNewScene();
    std::string path, name;
    DravSceneManager::SettingsFilePath(path, name);
    const auto saveAndReopen = [&] {
        EXPECT_EQ(Manager().SavePrefs(), 0);
        const std::string text = tolbtest::ReadWholeFile(path);
        OpenNewScene();
        return text;
    };
    const std::string text1 = saveAndReopen();
    ASSERT_FALSE(text1.empty());
    const std::string text2 = saveAndReopen();
    EXPECT_EQ(saveAndReopen(), text2);
}

}  // namespace
