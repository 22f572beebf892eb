// Stored text is a fixed point of reading and writing: a project read and written gives a
// text that reads and writes back to itself, byte for byte. Checked over the fuzz corpus of
// projects and scene text, the demo project, and projects made through the managers.

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "objects/Object.h"
#include "foundation/MemCmdIO.h"
#include "scene/NodeTransform.h"
#include "scene/SceneMerge.h"
#include "scene/SceneX.h"

#include "AppTestSupport.h"
#include "support/TextEdits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using apptest::AppFixture;

namespace {

/// The two roads a project takes: host memory (the effect's sequence data) and a file
/// opened and saved (the Set-Up Window, the command-line renderer).
enum class Road { Memory, File };

class RoundTrip : public AppFixture, public ::testing::WithParamInterface<Road> {
protected:
    /// Reads the text as a project and writes it back, on the test's road; empty when the
    /// read refused it.
    std::string ReadAndWrite(const std::string& text) {
        if (GetParam() == Road::File) return OpenAndSave(text);
        if (apptest::ReadManagerFromMemory(Manager(), text) != 0) return {};
        return apptest::WriteManagerToMemory(Manager());
    }

    /// Opens the text as a project file and saves it to another file, as a person does.
    std::string OpenAndSave(const std::string& text) {
        ++files;
        const std::string in = dir.File("open-" + std::to_string(files) + ".qvp");
        const std::string out = dir.File("saved-" + std::to_string(files) + ".qvp");
        if (!tolbtest::WriteWholeFile(in, text)) {
            ADD_FAILURE() << "cannot write " << in;
            return {};
        }
        if (Manager().OpenProject(in.c_str(), false, true, false, true, true, false) != 0) return {};
        EXPECT_EQ(Manager().SaveProject(out.c_str(), false), 0);
        return ReadFile(out);
    }

    /// Reads the text as a scene of its own (as the clipboard and objects files are read)
    /// and writes it back; empty when the read refused it.
    static std::string ReadAndWriteScene(const std::string& text) {
        HostHandle in = apptest::HandleWithText(text);
        std::string written;
        {
            MemCmdIO reader(nullptr);
            std::unique_ptr<SceneX> scene;
            if (reader.AttachForReading(in, 0) == 0) scene.reset(LoadScene(reader, nullptr, "round trip"));
            if (scene != nullptr) {
                HostHandle out = HeapHostMemory::Callbacks()->newHandle(4096);
                MemCmdIO writer(nullptr);
                if (writer.AttachForWriting(out, 0) == 0 && scene->WriteBlock(writer) == 0 &&
                    writer.FinishWriting() == 0)
                    written = apptest::TextOfHandle(out);
                apptest::DisposeHandle(out);
            }
        }
        apptest::DisposeHandle(in);
        return written;
    }

    /// text2 = write(read(text1)) must read and write back to itself.
    void ExpectFixedPoint(const std::string& label, const std::string& text1, bool asScene = false) {
        SCOPED_TRACE(label + (asScene ? " (scene)" : " (project)"));
        auto readAndWrite = [&](const std::string& text) {
            return asScene ? ReadAndWriteScene(text) : ReadAndWrite(text);
        };
        const std::string text2 = readAndWrite(text1);
        if (text2.empty()) return;  // refused: the fuzz harness checks it is refused safely
        ++checked[asScene ? 1 : 0];
        const std::string text3 = readAndWrite(text2);
        ASSERT_FALSE(text3.empty()) << "a written project did not read back";
        if (text3 != text2) ADD_FAILURE() << "first difference:\n" << FirstDifference(text2, text3);
        CollectClasses(text2);
    }

    /// The lines around the first line where the two texts part.
    static std::string FirstDifference(const std::string& a, const std::string& b) {
        std::istringstream sa(a), sb(b);
        std::string la, lb;
        int line = 0;
        while (true) {
            const bool moreA = static_cast<bool>(std::getline(sa, la));
            const bool moreB = static_cast<bool>(std::getline(sb, lb));
            ++line;
            if (!moreA && !moreB) return "(none)";
            if (!moreA || !moreB || la != lb) {
                return "line " + std::to_string(line) + ":\n  < " + (moreA ? la : "(end)") + "\n  > " +
                       (moreB ? lb : "(end)");
            }
        }
    }

    void CollectClasses(const std::string& text) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            const size_t at = line.find_first_not_of(' ');
            if (at == std::string::npos || line.compare(at, 6, "begin ") != 0) continue;
            std::string name = line.substr(at + 6);
            name = name.substr(0, name.find(' '));
            classes.insert(name);
        }
    }

    std::set<std::string> classes;
    int checked[2] = {0, 0};  // projects, scenes
    int files = 0;
};

INSTANTIATE_TEST_SUITE_P(Roads, RoundTrip, ::testing::Values(Road::Memory, Road::File),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             return std::string(info.param == Road::Memory ? "Memory" : "File");
                         });

/// A project's scene block, from its "begin SceneX" line on (a scene text is itself).
std::string SceneBlockOf(const std::string& text) {
    const size_t at = text.find("begin SceneX");
    if (at == std::string::npos) return text;
    const size_t line = text.rfind('\n', at);
    return text.substr(line == std::string::npos ? 0 : line + 1);
}

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST_P(RoundTrip, CorpusProjectsAndSceneTextAreFixedPointsAfterOneRead) {
    const std::filesystem::path corpus = TOLB_FUZZ_CORPUS_DIR;
    std::vector<std::filesystem::path> inputs = FilesIn(corpus / "ProjectFuzzer");
    for (const auto& file : FilesIn(corpus / "SceneTextFuzzer")) inputs.push_back(file);
    inputs.emplace_back(TOLB_DEMO_PROJECT);
    ASSERT_GT(inputs.size(), 3u);
    for (const auto& file : inputs) {
        OpenNewScene();
        const std::string text = ReadFile(file.string());
        ExpectFixedPoint(file.filename().string(), text);
        // A scene text is read on its own, whichever road projects take.
        if (GetParam() == Road::Memory) ExpectFixedPoint(file.filename().string(), SceneBlockOf(text), true);
    }
    // Refused inputs are the fuzz harnesses' business; most of the corpus must be read.
    EXPECT_GE(size_t(checked[0]) * 2, inputs.size());
    if (GetParam() == Road::Memory) EXPECT_GE(size_t(checked[1]) * 2, inputs.size());
}

// Projects built through the managers, as a person's edits make them.
TEST_P(RoundTrip, ProjectsMadeThroughTheManagersAreFixedPoints) {
    struct Case {
        const char* label;
        std::function<void(TolbraneApp&)> make;
    };
    const std::vector<Case> cases = {
        {"default scene", [](TolbraneApp&) {}},
        {"text",
         [](TolbraneApp& a) { ASSERT_NE(a.GetObjectManager()->MakeTextObjects("Hi", "DejaVu Sans", 72.0), nullptr); }},
        {"animated text",
         [](TolbraneApp& a) {
             Object* text = a.GetObjectManager()->MakeTextObjects("Abc", "DejaVu Serif", 60.0);
             ASSERT_NE(text, nullptr);
             DravTrackManager* tracks = a.GetTrackManager();
             ASSERT_TRUE(tracks->AddPose(0, 30, 30));
             text->GetLocalTransform().SetRotate(Point3{0.0, 0.0, 30.0});
             ASSERT_TRUE(tracks->StorePose(0, 30));
             tracks->GoToFrame(40, true, false, true);
         }},
        {"primitives and a flag",
         [](TolbraneApp& a) {
             DravObjectManager* objects = a.GetObjectManager();
             for (int32_t type : {1, 2, 3, 4, 5})
                 ASSERT_EQ(objects->CreatePrimitive(nullptr, true, type, true, false, nullptr, nullptr, nullptr, nullptr), 0);
             ASSERT_EQ(objects->CreateFlagObject(nullptr, true, true, 10.0, nullptr), 0);
         }},
        {"text on a warp track",
         [](TolbraneApp& a) {
             ASSERT_NE(a.GetObjectManager()->MakeTextObjects("Bend", "DejaVu Sans", 48.0), nullptr);
             ASSERT_EQ(a.GetTrackManager()->NewTrack("Bend", {}, DravTrackManager::kWarpTrack, true, false, true, false, 0,
                                                     true),
                       0);
         }},
        {"sets",
         [](TolbraneApp& a) {
             ASSERT_NE(a.GetObjectManager()->MakeTextObjects("Set", "DejaVu Sans", 48.0), nullptr);
             a.GetTrackManager()->SetSetMode(true, *a.GetSceneManager()->GetScene());
         }},
    };
    for (const Case& c : cases) {
        OpenNewScene();
        c.make(*app);
        ExpectFixedPoint(c.label, apptest::WriteManagerToMemory(Manager()));
    }
}

// Faults that once changed a project on every save and load, each a small edit of a project
// made through the managers. What the first read makes of the edit is saved; from that save
// on, reading and saving gives the same bytes.
TEST_P(RoundTrip, RepairedProjectsAreStableFromTheFirstSave) {
    // The first match in the text replaced; the text unchanged when nothing matches.
    auto replaceFirst = [](const std::string& text, const std::string& pattern, const std::string& by) {
        return std::regex_replace(text, std::regex(pattern), by, std::regex_constants::format_first_only);
    };
    // The lines put just before the first end line of the class, one level inside its block.
    auto insertBeforeEnd = [&](const std::string& text, const std::string& className,
                               const std::vector<std::string>& lines) {
        std::string format;
        for (const std::string& line : lines) format += "$1 " + line + "\n";
        return replaceFirst(text, "( *)(end " + className + ")", format + "$1$2");
    };
    auto makeAnimatedText = [](TolbraneApp& a) {
        Object* text = a.GetObjectManager()->MakeTextObjects("Hi", "DejaVu Sans", 60.0);
        ASSERT_NE(text, nullptr);
        DravTrackManager* tracks = a.GetTrackManager();
        ASSERT_TRUE(tracks->AddPose(0, 30, 30));
        text->GetLocalTransform().SetRotate(Point3{0.0, 0.0, 30.0});
        ASSERT_TRUE(tracks->StorePose(0, 30));
    };
    // The demo project: a text whose letters fly in one after another, in a launch order.
    auto makeDemo = [this](TolbraneApp& a) {
        ASSERT_EQ(apptest::ReadManagerFromMemory(*a.GetSceneManager(), ReadFile(TOLB_DEMO_PROJECT)), 0);
    };
    // The lines of the text that begin (after their indent) with the key, sorted.
    auto linesWith = [](const std::string& text, const std::string& key) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.compare(std::min(line.size(), line.find_first_not_of(' ')), key.size(), key) == 0)
                lines.push_back(line.substr(line.find_first_not_of(' ')));
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    const std::vector<std::string> demoTweaks = linesWith(ReadFile(TOLB_DEMO_PROJECT), "tweakTranslate ");
    // The parent line of the first letter's block.
    auto lettersParentLine = [](const std::string& text) {
        const size_t block = text.find("name \"TextBlock.1 H\"");
        const size_t line = text.find("parent \"", block == std::string::npos ? text.size() : block);
        return line == std::string::npos ? std::string() : text.substr(line, text.find('\n', line) - line);
    };
    // The text object renamed by hand in the file, every reference to it with it.
    auto renameTextObject = [](const char* name) {
        return [name](const std::string& text) {
            return std::regex_replace(text, std::regex("\"TextBlock\\.1\""), std::string("\"") + name + "\"");
        };
    };
    struct Case {
        const char* label;
        std::function<void(TolbraneApp&)> make;
        std::function<std::string(const std::string&)> edit;
        std::function<void(const std::string& firstSave)> check;
    };
    const std::vector<Case> cases = {
        {"a name with a code-page character", makeAnimatedText, renameTextObject("Caf\xE9"),
         [&](const std::string& firstSave) {
             EXPECT_NE(firstSave.find("name \"Caf\xE9\""), std::string::npos) << "the name is kept whole";
             EXPECT_EQ(lettersParentLine(firstSave), "parent \"Caf\xE9\"") << "the letter keeps its parent";
         }},
        {"a name with a backslash", makeAnimatedText, renameTextObject("Ca\\fe"),
         [&](const std::string& firstSave) {
             EXPECT_NE(firstSave.find("name \"Ca_fe\""), std::string::npos) << "the backslash is replaced";
             EXPECT_EQ(lettersParentLine(firstSave), "parent \"Ca_fe\"") << "the letter's parent line follows";
         }},
        {"a face and a style whose names break the name rule", makeAnimatedText,
         [&](const std::string& text) {
             const std::string faces = std::regex_replace(text, std::regex("\"ProfileT\\.1\""), "\"Profile\\T\"");
             return std::regex_replace(faces, std::regex("\"TextBlock\\.1 H-style\\.1\""), "\"H\\style\"");
         },
         [](const std::string& firstSave) {
             // The letter's references follow the names its face and style were read with.
             const size_t letter = firstSave.find("name \"TextBlock.1 H\"");
             ASSERT_NE(letter, std::string::npos);
             const std::string block = firstSave.substr(letter, firstSave.find("end ObjectX", letter) - letter);
             EXPECT_NE(block.find("face \"Profile_T\""), std::string::npos) << block;
             EXPECT_NE(block.find("style \"H_style\""), std::string::npos) << block;
         }},
        {"an extruded letter whose style is missing in a pose", makeAnimatedText,
         [&](const std::string& text) {
             return replaceFirst(text, "style \"TextBlock\\.1 H-style[^\"]*\"", "style \"No Such Style\"");
         },
         nullptr},
        {"a pose of the old animation format over extruded letters", makeAnimatedText,
         [&](const std::string& text) { return replaceFirst(text, "animVersion \"5\\.0\"", "animVersion \"3.0\""); },
         nullptr},
        {"a pose of the old animation format over a letter whose style and the default style are missing",
         makeAnimatedText,
         [&](const std::string& text) {
             const std::string old = replaceFirst(text, "animVersion \"5\\.0\"", "animVersion \"3.0\"");
             const std::string noLetterStyle =
                 replaceFirst(old, " *begin ObjectXStyle\n *name \"TextBlock\\.1 H-style[^\"]*\"\n[\\s\\S]*? *end ObjectXStyle\n", "");
             return replaceFirst(noLetterStyle,
                                 " *begin ObjectXStyle\n *name \"defaultObjXStyle\"\n[\\s\\S]*? *end ObjectXStyle\n", "");
         },
         nullptr},
        {"a view set naming a missing object and a name with a code-page character", makeAnimatedText,
         [&](const std::string& text) {
             return replaceFirst(text, "( *)(end DravObjectListPanelUIState)",
                                 "$1 ViewSet 0\n$1 begin DravViewSetFlat\n$1  Name \"Caf\xE9 letters\"\n"
                                 "$1  SetItem \"Gone Object\" 16\n$1  SetItem \"TextBlock.1 H\" 272\n"
                                 "$1 end DravViewSetFlat\n$1$2");
         },
         [](const std::string& firstSave) {
             EXPECT_NE(firstSave.find("Name \"Caf\xE9 letters\""), std::string::npos);
             EXPECT_NE(firstSave.find("SetItem \"Gone Object\" 16"), std::string::npos) << "the missing object's entry";
         }},
        {"a material stack item without its end line", makeAnimatedText,
         [&](const std::string& text) {
             // The text object's own item, which the letters' blocks follow.
             return replaceFirst(text, "(primitiveType GROUP_NULL[\\s\\S]*?) *end MaterialStackItem\n", "$1");
         },
         [](const std::string& firstSave) {
             // The stack's end line closes the item: the members after it are read as
             // members, not taken into the item.
             EXPECT_NE(firstSave.find("name \"TextBlock.1 H\""), std::string::npos) << "the letter is kept";
             EXPECT_NE(firstSave.find("name \"TextBlock.1 i\""), std::string::npos) << "the next letter is kept";
         }},
        {"a text block cut short after its name", makeAnimatedText,
         [&](const std::string& text) {
             return replaceFirst(text, "(name \"TextBlock\\.1 Block[^\"]*\"\n)[\\s\\S]*?( *end TextBlock)", "$1$2");
         },
         [](const std::string& firstSave) {
             size_t blocks = 0;
             for (size_t at = firstSave.find("begin TextBlock"); at != std::string::npos;
                  at = firstSave.find("begin TextBlock", at + 1))
                 ++blocks;
             EXPECT_EQ(blocks, 2u) << "the object block and its one editor block";
         }},
        {"a pose without its settings block", makeAnimatedText,
         [&](const std::string& text) {
             return replaceFirst(text, " *begin AnimPoseSettings\n[\\s\\S]*? *end AnimPoseSettings\n", "");
         },
         [](const std::string& firstSave) {
             EXPECT_EQ(firstSave.find("distributeParam2b -10000"), std::string::npos) << "the unset end is completed";
         }},
        {"an element record under the root", makeAnimatedText,
         [&](const std::string& text) {
             return replaceFirst(text, "( *)(object \"[^\"]*\"\n)(?= *startTranslate)", "$1$2$1parent \"root\"\n");
         },
         [](const std::string& firstSave) {
             EXPECT_TRUE(std::regex_search(firstSave, std::regex("object \"[^\"]*\"\n *parent \"root\"\n")))
                 << "the root parent is kept";
         }},
        {"a pose holding only the record of its track's node", makeAnimatedText,
         [&](const std::string& text) {
             return std::regex_replace(
                 text, std::regex(" *begin AnimElementCache\n(?: *is[^\n]*\n)* *object \"TextBlock[^\"]*\"\n"
                                  "[\\s\\S]*? *end AnimElementCache\n"),
                 "");
         },
         [&](const std::string& firstSave) {
             EXPECT_EQ(lettersParentLine(firstSave), "parent \"TextBlock.1\"")
                 << "the letter stays in its text object";
         }},
        {"an element record naming its parent before a second object line naming that parent", makeAnimatedText,
         [&](const std::string& text) {
             return replaceFirst(text, "(object \"TextBlock\\.1\"\n( *)parent \"Object Track\\.1\"\n)",
                                 "$1$2object \"Object Track.1\"\n");
         },
         [](const std::string& firstSave) {
             EXPECT_EQ(firstSave.find("object \"Object Track.1\"\n     parent \"Object Track.1\""), std::string::npos)
                 << "no record is its own parent";
         }},
        {"a pose of the old animation format whose letter record lacks its start origin", makeAnimatedText,
         [&](const std::string& text) {
             const std::string old = replaceFirst(text, "animVersion \"5\\.0\"", "animVersion \"3.0\"");
             return replaceFirst(old, "(object \"TextBlock\\.1 H\"\n[^b]*?) *startOrigin [^\n]*\n", "$1");
         },
         nullptr},
        {"an editor text block that names an editor block after its object block", makeAnimatedText,
         [&](const std::string& text) {
             return replaceFirst(text, "( *)(ObjectTextBlock \"TextBlock\\.1 Block\\.1\"\n)",
                                 "$1$2$1EditorTextBlock \"TextBlock.1 Block.1\"\n");
         },
         [](const std::string& firstSave) {
             EXPECT_EQ(tolbtest::CountOccurrences(firstSave, "EditorTextBlock \""), 1u)
                 << "only the object block names an editor block";
         }},
        {"a pose of the old animation format holding only the record of its track's node", makeAnimatedText,
         [&](const std::string& text) {
             const std::string old = replaceFirst(text, "animVersion \"5\\.0\"", "animVersion \"3.0\"");
             return std::regex_replace(
                 old, std::regex(" *begin AnimElementCache\n(?: *is[^\n]*\n)* *object \"TextBlock[^\"]*\"\n"
                                 "[\\s\\S]*? *end AnimElementCache\n"),
                 "");
         },
         [&](const std::string& firstSave) {
             EXPECT_EQ(lettersParentLine(firstSave), "parent \"TextBlock.1\"") << "the letter stays in its text object";
         }},
        {"a pose of the old animation format cut short inside a letter's record", makeAnimatedText,
         [&](const std::string& text) {
             const std::string old = replaceFirst(text, "animVersion \"5\\.0\"", "animVersion \"3.0\"");
             const size_t letter = old.find("object \"TextBlock.1 H\"");
             const size_t cut = old.find("tweakTranslate", letter);
             return letter == std::string::npos || cut == std::string::npos ? old : old.substr(0, cut);
         },
         nullptr},
        {"a letter whose style is missing and a later letter's block holding the default style's name line",
         makeAnimatedText,
         [&](const std::string& text) {
             // The default style listed after the letters, the first letter's style gone, and
             // the second letter named as the default style before its own name again.
             const std::regex defaultStyle(" *begin ObjectXStyle\n *name \"defaultObjXStyle\"\n[\\s\\S]*? *end ObjectXStyle\n");
             std::smatch found;
             if (!std::regex_search(text, found, defaultStyle)) return text;
             const std::string block = found.str();
             std::string edited = replaceFirst(text, block.substr(0, 40) + "[\\s\\S]*? *end ObjectXStyle\n", "");
             edited = replaceFirst(edited, "( *)(end SceneX)", block + "$1$2");
             edited = replaceFirst(edited, " *begin ObjectXStyle\n *name \"TextBlock\\.1 H-style[^\"]*\"\n[\\s\\S]*? *end ObjectXStyle\n", "");
             return replaceFirst(edited, "(name \"TextBlock\\.1 i\"\n)( *)",
                                 "$1$2name \"defaultObjXStyle\"\n$2name \"Letter i\"\n$2");
         },
         [](const std::string& firstSave) {
             EXPECT_EQ(firstSave.find("style \"Letter i\""), std::string::npos) << "no letter takes another letter as its style";
         }},
        {"letters without their parent lines, which only their records hang under the text object", makeAnimatedText,
         [&](const std::string& text) {
             return std::regex_replace(
                 text, std::regex("(name \"TextBlock\\.1 [Hi]\"\n(?:   [^\n]*\n)*?)   parent \"TextBlock\\.1\"\n"), "$1");
         },
         [&](const std::string& firstSave) {
             EXPECT_EQ(lettersParentLine(firstSave), "parent \"TextBlock.1\"") << "the letter is back in its text object";
             EXPECT_EQ(tolbtest::CountOccurrences(firstSave, "nullType TEXTBLOCK"), 1u) << "no second text object";
         }},
        {"a letter's record with a second object line naming the track's node", makeAnimatedText,
         [&](const std::string& text) {
             return replaceFirst(text, "(object \"TextBlock\\.1 H\"\n( *)[^\n]*\n)",
                                 "$1$2object \"Object Track.1\"\n");
         },
         [](const std::string& firstSave) {
             EXPECT_FALSE(std::regex_search(firstSave, std::regex("(^| )-0( |$)", std::regex::multiline)))
                 << "a zero is written as 0";
         }},
        {"a view set naming a missing object with a backslash", makeAnimatedText,
         [&](const std::string& text) {
             return insertBeforeEnd(text, "DravObjectListPanelUIState",
                                    {"ViewSet 0", "begin DravViewSetFlat", " Name \"Set\"", " SetItem \"Gone\\Object\" 16",
                                     "end DravViewSetFlat"});
         },
         [](const std::string& firstSave) {
             EXPECT_NE(firstSave.find("SetItem \"Gone\\Object\" 16"), std::string::npos) << "the name is kept as read";
         }},
        {"a project cut short inside a letter's outline", makeAnimatedText,
         [&](const std::string& text) {
             const size_t outline = text.find("name \"ProfileT.2\"");
             const size_t cut = text.find("   p 1 ", outline);
             return outline == std::string::npos || cut == std::string::npos ? text : text.substr(0, cut);
         },
         nullptr},
        {"segments whose first record names a missing object and which lack the text object's record",
         makeAnimatedText,
         [&](const std::string& text) {
             const std::string gone =
                 std::regex_replace(text, std::regex("( *)object \"Object Track\\.1\"\n"), "$1object \"Gone\"\n");
             return std::regex_replace(
                 gone, std::regex(" *begin AnimElementCache\n(?: *is[^\n]*\n)* *object \"TextBlock\\.1\"\n"
                                  "[\\s\\S]*? *end AnimElementCache\n"),
                 "");
         },
         nullptr},
        {"a project whose last pose's settings block lacks its end line", makeDemo,
         [&](const std::string& text) {
             // The block then holds the rest of the text, the scene's end line with it.
             const size_t last = text.rfind("end AnimPoseSettings\n");
             if (last == std::string::npos) return text;
             const size_t line = text.rfind('\n', last) + 1;
             return text.substr(0, line) + text.substr(text.find('\n', last) + 1);
         },
         [](const std::string& firstSave) {
             // The letters fly in left to right, as the demo has them: ordered by where
             // they stand, which the read knows once their faces are bound.
             EXPECT_NE(firstSave.find("launchOrder 2\n    launchOrder 3\n    launchOrder 4\n"), std::string::npos);
         }},
        {"a camera listed after the text object it hangs under", makeAnimatedText,
         [&](const std::string& text) {
             return insertBeforeEnd(text, "SceneX",
                                    {"begin CameraX", " name \"Late Camera\"", " translate 0 0 50",
                                     " parent \"TextBlock.1\"", "end CameraX"});
         },
         [](const std::string& firstSave) {
             const size_t camera = firstSave.find("name \"Late Camera\"");
             ASSERT_NE(camera, std::string::npos);
             const size_t parent = firstSave.find("parent \"", camera);
             EXPECT_EQ(firstSave.compare(parent, 13, "parent \"root\""), 0)
                 << "a camera is saved before the objects: its object parent would not read back";
             EXPECT_NE(firstSave.find("translate 0.000000 0.000000 50.000000", camera), std::string::npos)
                 << "it keeps its own transform, as a reader leaves it";
         }},
        {"a text block named like its letter's object style, every reference to either with it", makeAnimatedText,
         [&](const std::string& text) {
             std::smatch style;
             if (!std::regex_search(text, style, std::regex("style \"(TextBlock\\.1 H-style[^\"]*)\""))) return text;
             return tolbtest::RenameQuoted(text, "TextBlock.1 Block.1", style[1].str());
         },
         [](const std::string& firstSave) {
             EXPECT_EQ(tolbtest::CountOccurrences(firstSave, "begin TextBlock"), 2u) << "the block and its editor";
             EXPECT_EQ(tolbtest::CountOccurrences(firstSave, "begin ObjectXStyle"), 3u) << "the default and two letters'";
             const size_t letter = firstSave.find("name \"TextBlock.1 H\"");
             ASSERT_NE(letter, std::string::npos);
             const size_t line = firstSave.find(" style \"", letter) + 8;
             const std::string style = firstSave.substr(line, firstSave.find('"', line) - line);
             EXPECT_NE(style, "defaultObjXStyle") << "the letter keeps its own style";
             EXPECT_NE(firstSave.find("name \"" + style + "\"\n"), std::string::npos) << "which is saved";
             // The faces' profiles still name the text block, not the style.
             const size_t block = firstSave.find("name \"", firstSave.find("begin TextBlock"));
             const std::string blockName = firstSave.substr(block + 5, firstSave.find('\n', block) - block - 5);
             EXPECT_NE(blockName, "\"" + style + "\"");
             EXPECT_EQ(tolbtest::CountOccurrences(firstSave, "textBlock " + blockName + "\n"),
                       tolbtest::CountOccurrences(firstSave, "textBlock \""))
                 << "every face's profile names the text block " << blockName;
         }},
        // The demo's letters, held by its poses, where a letter's style (and the default
        // style) is missing, in both animation formats: no pose moves the letter, and the
        // styles the read makes keep their material's width.
        {"a demo letter whose style is missing, held by its poses", makeDemo,
         [&](const std::string& text) { return replaceFirst(text, "style \"TextBlock\\.1 T-style\\.1\"", "style \"Gone\""); },
         [&](const std::string& firstSave) { EXPECT_EQ(linesWith(firstSave, "tweakTranslate "), demoTweaks); }},
        {"a demo letter of the old animation format whose style and the default style are missing", makeDemo,
         [&](const std::string& text) {
             std::string edited = std::regex_replace(text, std::regex("animVersion \"5\\.0\""), "animVersion \"3.0\"");
             for (const char* name : {"TextBlock\\.1 T-style\\.1", "defaultObjXStyle"})
                 edited = replaceFirst(edited, std::string(" *begin ObjectXStyle\n *name \"") + name +
                                                   "\"\n[\\s\\S]*? *end ObjectXStyle\n", "");
             return edited;
         },
         [&](const std::string& firstSave) {
             EXPECT_EQ(linesWith(firstSave, "tweakTranslate "), demoTweaks);
             EXPECT_EQ(tolbtest::CountOccurrences(firstSave, "applyWidth "),
                       tolbtest::CountOccurrences(firstSave, "applyWidth 100\n"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OpenNewScene();
        c.make(*app);
        std::string text = apptest::WriteManagerToMemory(Manager());
        if (c.edit) {
            const std::string edited = c.edit(text);
            ASSERT_TRUE(edited != text) << "the fixture's edit applies";
            text = edited;
        }
        auto readAndWrite = [&](const std::string& input) {
            OpenNewScene();
            return ReadAndWrite(input);
        };
        const std::string firstSave = readAndWrite(text);
        ASSERT_FALSE(firstSave.empty());
        if (c.check) c.check(firstSave);
        for (int cycle = 1; cycle <= 3; ++cycle) {
            SCOPED_TRACE("cycle " + std::to_string(cycle));
            const std::string next = readAndWrite(firstSave);
            ASSERT_FALSE(next.empty());
            if (next != firstSave) {
                ADD_FAILURE() << "first difference:\n" << FirstDifference(firstSave, next);
                break;
            }
        }
    }
}

// A text's font is reloaded from the font list by its name when the project is read; the
// file path its save names must still be saved again, not lost at the first reopen.
TEST_P(RoundTrip, TheFontFilePathOfATextSurvivesSaveAndLoad) {
    auto fontInfoLines = [](const std::string& text) {
        std::vector<std::string> lines;
        const std::regex line("fontInfo [^\n]*");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
            lines.push_back(it->str());
        return lines;
    };
    OpenNewScene();
    ASSERT_NE(app->GetObjectManager()->MakeTextObjects("Hi", "DejaVu Sans", 60.0), nullptr);
    const std::string made = apptest::WriteManagerToMemory(Manager());
    const std::vector<std::string> madeLines = fontInfoLines(made);
    ASSERT_FALSE(madeLines.empty());
    EXPECT_NE(madeLines.front().find(".ttf\" "), std::string::npos) << madeLines.front();
    std::string text = made;
    for (int cycle = 1; cycle <= 2; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        OpenNewScene();
        text = ReadAndWrite(text);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(fontInfoLines(text), madeLines);
    }
}

// Members renamed by hand in a project, every quoted mention of each with it: names with a
// backslash (outside the name rule: the read renames the member), names with a code-page
// character (kept whole), and names whose ruled form another member holds, that member read
// before or after. Each reference, wherever it stands in the file (a text block's editor
// block, an object's face and a text object's parent are read before their members), must
// follow its member: the first save names the member as often as the project did, and
// saving again changes nothing.
TEST_P(RoundTrip, EveryReferenceFollowsAMemberTheReadRenamed) {
    auto quoted = [](const std::string& name) { return "\"" + name + "\""; };
    // The mentions of the name as a member's name or a reference to it. A text block's
    // official name and an object's original name are texts of their own that only
    // happen to match: they are kept as written.
    auto mentions = [&quoted](const std::string& text, const std::string& name) {
        size_t n = 0;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const size_t key = line.find_first_not_of(' ');
            if (key == std::string::npos || line.compare(key, 13, "OfficialName ") == 0 ||
                line.compare(key, 9, "origName ") == 0)
                continue;
            n += tolbtest::CountOccurrences(line, quoted(name));
        }
        return n;
    };
    // A letter in a material with a picture, so that its image map and file are saved, and
    // a sequence profile, so that its member lines have a profile to name.
    std::string base = ReadFile(TOLB_DEMO_PROJECT);
    const std::string red = "material \"Shiny Red\"";
    const size_t used = base.find(red, base.find("name \"TextBlock.1 T-style.1\""));
    ASSERT_NE(used, std::string::npos);
    base.replace(used, red.size(), "material \"Candy Stripes\"");
    const size_t sceneEnd = base.find(" end SceneX");
    ASSERT_NE(sceneEnd, std::string::npos);
    base.insert(sceneEnd, "  begin ProfileM\n   name \"Letter Sequence\"\n   profileName \"ProfileT.2\"\n"
                          "   profileName \"ProfileT.1\"\n  end ProfileM\n");
    OpenNewScene();
    base = ReadAndWrite(base);
    ASSERT_FALSE(base.empty());

    struct Member {
        const char* what;
        const char* name;
        bool byOfficialName = false;  // also found by the text its text block names it with
    };
    const Member kMembers[] = {
        {"a material, named by material stacks", "Shiny Red"},
        {"an image file, named by its image map", "ImageFile.10"},
        {"a text block, named by its faces' profiles and its editor block", "TextBlock.1 Block.1"},
        {"an editor text block, named by its text block", "TextBlock.1 Block.1 - Editor TextBlock"},
        {"a text object, named by parent lines and animation records", "TextBlock.1", true},
        {"a track's object, named by its track, its text object and animation records", "Object Track.1"},
        {"a face profile, named by its letter and a sequence", "ProfileT.1"},
    };
    // Groups holding a name the rule makes of a member's: placed at the start of the scene,
    // among the members (after the image files, before the materials) or at its end.
    enum class Holders { None, First, Among, Last };
    struct Case {
        const char* what;
        std::function<std::string(const std::string& name)> newName;  // as the file writes it
        std::function<std::string(const std::string& name)> readAs;   // as the read names it
        Holders holders = Holders::None;
        std::function<std::string(const std::string& name)> holderName = nullptr;
        std::function<std::string(const std::string& name)> holderReadAs = nullptr;
        // A text object is found by its block's official name, a text, not a reference: a
        // backslash in it means the member holding the ruled form, here the holder.
        bool withTextObject = true;
    };
    auto backslashed = [](const std::string& name) { return name + "\\x"; };
    auto ruled = [](const std::string& name) { return name + "_x"; };
    auto renamed = [](const std::string& name) { return name + "_x_DUPLICATE_FOUND.1"; };
    const Case kCases[] = {
        {"names with a backslash", backslashed, ruled},
        {"names with a code-page character", [](const std::string& name) { return name + " \xE9t\xE9"; },
         [](const std::string& name) { return name + " \xE9t\xE9"; }},
        // The member written with the ruled name keeps it; the one written with a backslash
        // gets a name of its own, and every reference still finds it, not the holder.
        {"names with a backslash whose ruled form another member holds", backslashed, renamed, Holders::Among, ruled,
         ruled, false},
        {"names with a backslash whose ruled form a member read last holds", backslashed, renamed, Holders::Last,
         ruled, ruled, false},
        // A member read first with a backslash name gives the ruled name up to the member
        // written with it, whose references (some read before it) find it under that name.
        {"names whose form a backslash name read first takes", ruled, ruled, Holders::First, backslashed, renamed},
    };
    for (const Member& m : kMembers)
        ASSERT_GE(mentions(base, m.name), 2u) << m.what << ": the project names it and refers to it";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        auto covered = [&c](const Member& m) { return c.withTextObject || !m.byOfficialName; };
        std::string text = base;
        for (const Member& m : kMembers)
            if (covered(m)) text = tolbtest::RenameQuoted(text, m.name, c.newName(m.name));
        if (c.holders != Holders::None) {
            const char* const before = c.holders == Holders::First  ? "begin CameraX\n"
                                       : c.holders == Holders::Among ? "begin MaterialX\n"
                                                                     : "end SceneX\n";
            const size_t block = text.find(before);
            ASSERT_NE(block, std::string::npos);
            const size_t line = text.rfind('\n', block) + 1;
            const std::string indent = c.holders == Holders::Last ? "  " : text.substr(line, block - line);
            for (const Member& m : kMembers)
                if (covered(m))
                    text.insert(line, indent + "begin Group\n" + indent + " name " + quoted(c.holderName(m.name)) +
                                          "\n" + indent + "end Group\n");
        }
        OpenNewScene();
        const std::string firstSave = ReadAndWrite(text);
        ASSERT_FALSE(firstSave.empty());
        for (const Member& m : kMembers) {
            if (!covered(m)) continue;
            SCOPED_TRACE(m.what);
            EXPECT_EQ(mentions(firstSave, c.readAs(m.name)), mentions(base, m.name));
            if (c.holders != Holders::None)
                EXPECT_EQ(mentions(firstSave, c.holderReadAs(m.name)), 1u) << "the holder has no reference";
        }
        OpenNewScene();
        const std::string secondSave = ReadAndWrite(firstSave);
        if (secondSave != firstSave) ADD_FAILURE() << "first difference:\n" << FirstDifference(firstSave, secondSave);
    }
}

// Letters whose text object is missing get one made from their block's official name. That
// name is the block's own text: a backslash in it gives the object the ruled name, and the
// block then names the object so, so the project saves the same from the first save on.
TEST_P(RoundTrip, TextObjectMadeAgainFromAnOfficialNameFollowsTheNameRule) {
    std::string text = ReadFile(TOLB_DEMO_PROJECT);
    const size_t object = text.find("begin ObjectP\n   name \"TextBlock.1\"\n");
    ASSERT_NE(object, std::string::npos);
    const size_t from = text.rfind('\n', object) + 1;
    const std::string end = "end ObjectP\n";
    text.erase(from, text.find(end, object) + end.size() - from);
    const std::string official = "OfficialName \"TextBlock.1\"";
    ASSERT_EQ(tolbtest::CountOccurrences(text, official), 2u) << "the text block and its editor block";
    text = tolbtest::ReplaceAll(text, official, "OfficialName \"TextBlock\\A\"");

    OpenNewScene();
    const std::string firstSave = ReadAndWrite(text);
    ASSERT_FALSE(firstSave.empty());
    EXPECT_EQ(tolbtest::CountOccurrences(firstSave, " name \"TextBlock_A.1\"\n"), 1u) << "the object made again";
    EXPECT_EQ(tolbtest::CountOccurrences(firstSave, "parent \"TextBlock_A.1\"\n"),
              tolbtest::CountOccurrences(text, "parent \"TextBlock.1\"\n"))
        << "its letters and their element records";
    EXPECT_EQ(tolbtest::CountOccurrences(firstSave, "OfficialName \"TextBlock_A.1\""), 1u) << "the block names it";
    EXPECT_EQ(tolbtest::CountOccurrences(firstSave, "name \"TextBlock\\"), 0u) << "no member name breaks the rule";
    OpenNewScene();
    const std::string secondSave = ReadAndWrite(firstSave);
    if (secondSave != firstSave) ADD_FAILURE() << "first difference:\n" << FirstDifference(firstSave, secondSave);
}

// An object on a track that hangs under a camera or a light, its pose record naming that
// parent, stays under it: the read hangs only elements without a parent of their own under
// the track's node. Its save, block and record, names the parent again; a record whose
// parent is the root goes under the node, as before. Under a hidden light turned half
// round, which no pose places its object under, the object keeps its place in the light's
// space: the reopening, which meets the light after the object, neither moves nor turns it.
TEST_P(RoundTrip, AnObjectOnATrackKeepsTheCameraOrLightItHangsUnder) {
    const struct {
        const char* parentBlock;  ///< the class of the block the parent is read from
        const char* parentLines;  ///< more lines of that block
        const char* parent;       ///< the name the object's block and record give
        const char* saved;        ///< the parent the saves give
        const char* translate;    ///< the object block's translate line in the saves
    } kCases[] = {
        {"CameraX", "", "Side Camera", "Side Camera", "translate 5.000000 6.000000 7.000000"},
        {"LightX", "", "Key Light", "Key Light", "translate 5.000000 6.000000 7.000000"},
        {"CameraX", "", "root", "Object Track.1", "translate 5.000000 6.000000 7.000000"},
        {"LightX", "   vis 0\n   rotate 0 180 0\n", "Side Camera", "Side Camera", "translate 0.000000 0.000000 0.000000"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.parentBlock) + " " + c.parent + (c.parentLines[0] != '\0' ? " turned, hidden" : ""));
        const std::string parent = std::string("\"") + c.parent + "\"";
        const std::string text = std::string(" Version \"3D Dravonel (Win 64-Bit) v6.1.0\"\n begin SceneX\n") +
                                 "  begin CameraX\n   name \"dflt_cam\"\n  end CameraX\n"
                                 "  begin " + c.parentBlock + "\n   name \"Side Camera\"\n" + c.parentLines + "  end " +
                                 c.parentBlock + "\n" +
                                 "  begin LightX\n   name \"Key Light\"\n  end LightX\n"
                                 "  begin ObjectP\n   name \"Object Track.1\"\n  end ObjectP\n"
                                 "  begin ObjectP\n   name \"Box\"\n   parent " + parent + "\n  end ObjectP\n"
                                 "  begin AnimTrack\n   name \"Object Track.1_AnimTrack\"\n   trackType \"object\"\n"
                                 "   trackNode \"Object Track.1\"\n   associatedObject \"Object Track.1\"\n"
                                 "   associatedObject \"Box\"\n   begin AnimPose\n    animVersion \"5.0\"\n"
                                 "    frameStart 0.000000\n    frameEnd 29.000000\n"
                                 "    begin AnimElementCache\n     object \"Object Track.1\"\n    end AnimElementCache\n"
                                 "    begin AnimElementCache\n     object \"Box\"\n     parent " + parent + "\n"
                                 "     startTranslate 5 6 7\n    end AnimElementCache\n   end AnimPose\n  end AnimTrack\n end SceneX\n";
        OpenNewScene();
        const std::string firstSave = ReadAndWrite(text);
        ASSERT_FALSE(firstSave.empty());
        const size_t box = firstSave.find("name \"Box\"");
        ASSERT_NE(box, std::string::npos);
        const std::string savedLine = std::string("parent \"") + c.saved + "\"\n";
        EXPECT_EQ(firstSave.find("parent ", box), firstSave.find(savedLine, box)) << "the object's block";
        const size_t record = firstSave.find("object \"Box\"");
        ASSERT_NE(record, std::string::npos);
        EXPECT_EQ(firstSave.find("parent ", record), firstSave.find(savedLine, record)) << "its pose record";
        // The pose places the object at frame 0 where its record says, in its parent's space:
        // the block holds the same translate, so a reopening does not move it.
        EXPECT_EQ(firstSave.find("translate ", box), firstSave.find(std::string(c.translate) + "\n", box))
            << "the object's block";
        EXPECT_EQ(firstSave.find("rotate ", box), firstSave.find("rotate 0.000000 0.000000 0.000000\n", box))
            << "the object is not turned";
        EXPECT_EQ(firstSave.find("startTranslate ", record), firstSave.find("startTranslate 5 6 7\n", record))
            << "its pose record";
        OpenNewScene();
        const std::string secondSave = ReadAndWrite(firstSave);
        if (secondSave != firstSave) ADD_FAILURE() << "first difference:\n" << FirstDifference(firstSave, secondSave);
    }
}

// A transition runs from the pose before it. A track whose first block is a transition (the
// demo project's first pose moved below it) is refused on both roads, and the project that
// was open saves the same bytes as before; the demo as it is reads.
TEST_P(RoundTrip, ATrackStartingWithATransitionIsRefusedAndTheOpenProjectStays) {
    const std::string demo = ReadFile(TOLB_DEMO_PROJECT);
    const size_t pose = demo.find("   begin AnimPose\n");
    const size_t transition = demo.find("   begin AnimTransition\n");
    ASSERT_NE(pose, std::string::npos);
    ASSERT_GT(transition, pose);
    const size_t transitionEnd = demo.find("   end AnimTransition\n", transition) + 22;
    std::string damaged = demo;
    damaged.replace(pose, transitionEnd - pose,
                    demo.substr(transition, transitionEnd - transition) + demo.substr(pose, transition - pose));
    ASSERT_EQ(damaged.size(), demo.size());

    // The open project as its road saves it.
    const auto saveOpen = [this] {
        if (GetParam() == Road::Memory) return apptest::WriteManagerToMemory(Manager());
        const std::string path = dir.File("open-project.qvp");
        EXPECT_EQ(Manager().SaveProject(path.c_str(), false), 0);
        return ReadFile(path);
    };
    ASSERT_FALSE(ReadAndWrite(demo).empty()) << "the demo project reads";
    const std::string before = saveOpen();
    EXPECT_TRUE(ReadAndWrite(damaged).empty()) << "a track starting with a transition is refused";
    EXPECT_EQ(saveOpen(), before);
}

}  // namespace
// TEMPDEBUG
TEST_P(RoundTrip, TempDumpSaves) {
    const char* in = std::getenv("TOLB_DUMP_IN");
    if (in == nullptr) GTEST_SKIP();
    const std::string t1 = ReadFile(in);
    const std::string t2 = ReadAndWrite(t1);
    const std::string t3 = ReadAndWrite(t2);
    const std::string tag = GetParam() == Road::Memory ? "mem" : "file";
    tolbtest::WriteWholeFile(std::string(in) + "." + tag + "-2.qvp", t2);
    tolbtest::WriteWholeFile(std::string(in) + "." + tag + "-3.qvp", t3);
}
