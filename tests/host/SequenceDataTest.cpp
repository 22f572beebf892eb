#include "EffectModuleFixture.h"

#include "MadeProject.h"

#include "app/TolbraneApp.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "objects/Object.h"
#include "scene/NodeTransform.h"

#include "support/TestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class EffectInstance : public ::testing::Test {
protected:
    // The user's swatch libraries hold none of the factory's swatches: the instance's scene
    // is the default scene alone, without the swatches a new user's libraries would bring
    // along. Each folder holds a file of the user's, so that no start fills it as it fills
    // an empty one.
    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path home = EffectUserFolder().Path();
        const fs::path library = home / "Documents/Tolbrane/3D Dravonel Zoruzod AE 6";
        for (const char* name : {"Tolbrane Swatches", "Tolbrane Environments", "Tolbrane Maps", "Tolbrane Gradients",
                                 "Tolbrane Swatches/Material Swatches", "Tolbrane Swatches/Object Style Swatches",
                                 "Tolbrane Swatches/Light Swatches", "Tolbrane Swatches/Lighting Style Swatches"}) {
            fs::remove_all(library / name);  // an earlier instance of the process installed them
            fs::create_directories(library / name);
            tolbtest::WriteWholeFile((library / name / "notes.txt").string(), "the user's own");
        }
        // Nor does it read the factory settings and workspaces.
        fs::create_directories(home / "data/Tolbrane");
        for (const char* suffix : {"Prefs", "System Workspaces", "User Workspaces", "Button Workspaces"})
            tolbtest::WriteWholeFile((home / (std::string("data/Tolbrane/Tolbrane 3D Dravonel Zoruzod 6 ") + suffix)).string(), "");
        host = LoadEffectHost();
        ASSERT_EQ(host->GlobalSetup(), 0);
        ASSERT_EQ(host->ParamsSetup(), 0);
    }
    void TearDown() override {
        host->SequenceSetdown();
        host->GlobalSetdown();
    }
    static std::string Tag(const std::vector<uint8_t>& bytes) {
        return bytes.size() >= 4 ? std::string(bytes.begin(), bytes.begin() + 4) : std::string();
    }
    static std::string FlatText(const std::vector<uint8_t>& bytes) {
        return bytes.size() > 9 ? std::string(bytes.begin() + 8, bytes.end() - 1) : std::string();
    }
    std::unique_ptr<StandInHost> host;
};

TEST_F(EffectInstance, SetupFlattenResetupRoundTrip) {
    ASSERT_EQ(host->SequenceSetup(), 0);
    std::vector<uint8_t> live = host->SequenceBytes();
    ASSERT_EQ(live.size(), 16u);
    EXPECT_EQ(Tag(live), "LIVE");
    EXPECT_NE(host->OutFlags() & kOutFlagForceRerender, 0u);

    ASSERT_EQ(host->SequenceFlatten(), 0);
    const std::vector<uint8_t> flat = host->SequenceBytes();
    ASSERT_GT(flat.size(), 100u);
    EXPECT_EQ(Tag(flat), "FLAT");
    uint32_t size = 0;
    std::memcpy(&size, flat.data() + 4, 4);
    EXPECT_EQ(size, flat.size());
    const std::string text = FlatText(flat);
    EXPECT_EQ(text.rfind("begin DravSceneManager", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("end DravSceneManager"), std::string::npos);
    const std::string endLine = "**EndOfStream**";
    ASSERT_GE(text.size(), endLine.size() + 1);
    EXPECT_EQ(text.substr(text.size() - endLine.size() - 1, endLine.size()), endLine);

    ASSERT_EQ(host->SequenceResetup(), 0);
    EXPECT_EQ(Tag(host->SequenceBytes()), "LIVE");
    ASSERT_EQ(host->SequenceFlatten(), 0);
    const std::vector<uint8_t> again = host->SequenceBytes();
    EXPECT_EQ(again.size(), flat.size());
    EXPECT_TRUE(again == flat) << "a flatten of a re-set-up instance differs";
}

TEST_F(EffectInstance, BadSequenceDataGivesErrorsAndKeepsTheSavedScene) {
    ASSERT_EQ(host->SequenceSetup(), 0);
    ASSERT_EQ(host->SequenceFlatten(), 0);
    const std::vector<uint8_t> flat = host->SequenceBytes();

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool mustFail = true;  // a readable text of another version may be taken up with warnings
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b = flat;
        b.resize(b.size() / 2);  // size field larger than the record
        cases.push_back({"truncated", b});
    }
    {
        std::vector<uint8_t> b = flat;
        const uint32_t huge = 0x7FFFFFFF;
        std::memcpy(b.data() + 4, &huge, 4);
        cases.push_back({"size field too large", b});
    }
    {
        std::vector<uint8_t> b = {'F', 'L', 'A', 'T', 5, 0, 0, 0};
        cases.push_back({"header only", b});
    }
    {
        std::string text = "begin DravSceneManager\n Version \"3D Dravonel (Windows x64 AE) v99.0.0\"\n";
        text += " garbage\n end DravSceneManager\n**EndOfStream**\n";
        std::vector<uint8_t> b = {'F', 'L', 'A', 'T', 0, 0, 0, 0};
        b.insert(b.end(), text.begin(), text.end());
        b.push_back(0);
        const uint32_t size = uint32_t(b.size());
        std::memcpy(b.data() + 4, &size, 4);
        cases.push_back({"another version", b, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host->SetSequenceBytes(c.bytes);
        const HostError error = host->SequenceResetup();
        if (c.mustFail) {
            EXPECT_NE(error, 0);
        }
        if (error != 0) {
            EXPECT_EQ(error, kHostErrNotCompleted);
            EXPECT_NE(std::string(host->ReturnMessage()), "");
            EXPECT_TRUE(host->SequenceBytes() == c.bytes) << "the saved scene was lost";
            // The data is still the flat record: a render finds no instance; set-down
            // disposes the record without taking its text for an address.
            EXPECT_NE(host->RenderFrame(0), 0);
        }
        EXPECT_EQ(host->SequenceSetdown(), 0);
    }
}

TEST_F(EffectInstance, CommandsWithoutAnInstanceFailCleanly) {
    // A render before set-up finds no instance.
    EXPECT_EQ(host->RenderFrame(0), kHostErrNotCompleted);
    // A set-down on a flat record disposes it.
    host->SetSequenceBytes({'F', 'L', 'A', 'T', 16, 0, 0, 0, 'b', 'e', 'g', 'i', 'n', ' ', 'x', 0});
    EXPECT_EQ(host->SequenceSetdown(), 0);
    EXPECT_EQ(host->SequenceData(), nullptr);
    // A live tag with an address that names no instance.
    std::vector<uint8_t> forged = {'L', 'I', 'V', 'E', 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    host->SetSequenceBytes(forged);
    EXPECT_EQ(host->RenderFrame(0), kHostErrNotCompleted);
    EXPECT_EQ(host->SequenceResetup(), 0);  // a live record is left as it is
    EXPECT_EQ(host->SequenceSetdown(), 0);
}

}  // namespace

namespace {

// A flat record handed back in a handle larger than its size field (hosts round handle
// sizes up) is read; its text ends each line once.
TEST_F(EffectInstance, FlatRecordInALargerHandleIsRead) {
    ASSERT_EQ(host->SequenceSetup(), 0);
    ASSERT_EQ(host->SequenceFlatten(), 0);
    std::vector<uint8_t> flat = host->SequenceBytes();
    EXPECT_EQ(FlatText(flat).find("\n\n"), std::string::npos) << "a line end written twice";
    flat.resize(flat.size() + 37, 0xCD);
    host->SetSequenceBytes(flat);
    ASSERT_EQ(host->SequenceResetup(), 0);
    EXPECT_EQ(Tag(host->SequenceBytes()), "LIVE");
    EXPECT_EQ(host->SequenceSetdown(), 0);
}

}  // namespace

namespace {

// The host keeps an instance's scene as flat sequence data between sessions: data taken up
// and flattened again gives the same bytes from the first flatten on, also for data an
// older version or a hand edit left behind.
TEST_F(EffectInstance, FlattenedDataKeepsItsBytesFromTheFirstFlatten) {
    // Extruded letters turned in a pose, made through the managers and saved as a project,
    // whose text the instance takes up as its flat data.
    tolbtest::TempDir folder;
    const std::string path = (folder.Path() / "letters.qvp").string();
    ASSERT_TRUE(MakeProject(path, [](TolbraneApp& app) {
        Object* text = app.GetObjectManager()->MakeTextObjects("Hi", "DejaVu Sans", 60.0);
        ASSERT_NE(text, nullptr);
        DravTrackManager* tracks = app.GetTrackManager();
        ASSERT_TRUE(tracks->AddPose(0, 30, 30));
        text->GetLocalTransform().SetRotate(Point3{0.0, 0.0, 30.0});
        ASSERT_TRUE(tracks->StorePose(0, 30));
    }));
    // A project file holds the manager's body; the flat data holds the whole block.
    const std::string made =
        "begin DravSceneManager\n" + tolbtest::ReadWholeFile(path) + "end DravSceneManager\n**EndOfStream**\n";
    auto flatRecord = [](const std::string& text) {
        std::vector<uint8_t> bytes = {'F', 'L', 'A', 'T', 0, 0, 0, 0};
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        const uint32_t size = uint32_t(bytes.size());
        std::memcpy(bytes.data() + 4, &size, 4);
        return bytes;
    };
    auto replaceFirst = [](const std::string& text, const std::string& what, const std::string& by) {
        const size_t at = text.find(what);
        return at == std::string::npos ? text : text.substr(0, at) + by + text.substr(at + what.size());
    };
    struct Case {
        const char* label;
        std::string text;
    };
    const Case cases[] = {
        {"as made", made},
        // Old poses kept half the extrusion depth in their start position.
        {"a pose of the old animation format", replaceFirst(made, "animVersion \"5.0\"", "animVersion \"3.0\"")},
        {"a letter whose style is missing", replaceFirst(made, "style \"TextBlock.1 H-style", "style \"No Such")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (&c != &cases[0]) ASSERT_TRUE(c.text != made) << "the fixture's edit applies";
        std::vector<uint8_t> bytes = flatRecord(c.text);
        std::vector<uint8_t> first;
        for (int cycle = 0; cycle < 3; ++cycle) {
            host->SetSequenceBytes(bytes);
            ASSERT_EQ(host->SequenceResetup(), 0);
            ASSERT_EQ(host->SequenceFlatten(), 0);
            bytes = host->SequenceBytes();
            ASSERT_EQ(host->SequenceSetdown(), 0);
            if (cycle == 0) {
                first = bytes;
                continue;
            }
            EXPECT_TRUE(bytes == first) << "cycle " << cycle << " changed the data";
        }
    }
}

}  // namespace
