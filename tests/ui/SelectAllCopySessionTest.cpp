// Edit > Select All followed by Edit > Duplicate, or by Edit > Copy and Edit > Paste, through
// the Set-Up Window's menu commands: every selected object gets its copy, the text's letters
// included, in the window as it opens and after the project was saved with OK and reopened.
#include "SetupWindowFixture.h"

#include "ui/panels/DravFrameWindow.h"
#include "objects/Object.h"
#include "text/TextBlock.h"
#include "toolkit/qvEvent.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each text of the scene as the letters of its letter objects, in the scene's order ("Tol"
// for the session's text), sorted; and the names of all objects.
struct TextsSeen {
    std::vector<std::string> texts;
    std::vector<std::string> objects;
};

TextsSeen SeeTexts() {
    SceneX& scene = Scene();
    TextsSeen seen;
    std::vector<const TextBlock*> blocks;
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        seen.objects.push_back(object->GetName());
        TextBlock* block = nullptr;
        if (!TextBlock::IsTextCharObject(object, &block) || block == nullptr) continue;
        const auto at = std::find(blocks.begin(), blocks.end(), block);
        const size_t index = size_t(at - blocks.begin());
        if (at == blocks.end()) {
            blocks.push_back(block);
            seen.texts.emplace_back();
        }
        // A letter object is named after its text and its letter: "TextBlock.1 o".
        const std::string name = object->GetName();
        seen.texts[index] += name.empty() ? '?' : name.back();
    }
    std::sort(seen.texts.begin(), seen.texts.end());
    return seen;
}

struct CopyCase {
    const char* name;
    std::vector<int32_t> commands;  // Edit menu commands after Select All
    bool reopened;                  // run in the window opened again after OK
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class SelectAllCopySession : public SetupWindowSession, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(SelectAllCopySession, CopiesEverySelectedObjectWithItsLetters) {
    const CopyCase& c = GetParam();
    if (c.reopened) {
        QueueSetupWindowScript([](DravFrameWindow& frame) { frame.PostNotify(0, 0, qvEvent::kOther); });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        FlattenAndReload();
    }
    TextsSeen before, after;
    int32_t selected = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        before = SeeTexts();
        frame.PostNotify(2000, 2015, qvEvent::kOther);  // Edit > Select All
        selected = Scene().SelectionCount();
        for (int32_t command : c.commands) frame.PostNotify(2000, command, qvEvent::kOther);
        after = SeeTexts();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(before.texts, std::vector<std::string>{"Tol"});
    EXPECT_EQ(selected, int32_t(before.objects.size())) << "Select All takes every object";
    EXPECT_EQ(after.texts, (std::vector<std::string>{"Tol", "Tol"})) << "the copy holds the text's letters";
    EXPECT_EQ(after.objects.size(), 2 * before.objects.size()) << "every object has its copy";
    for (const std::string& name : before.objects)
        EXPECT_NE(std::find(after.objects.begin(), after.objects.end(), name), after.objects.end())
            << name << " is still there";
}

const CopyCase kCopyCases[] = {
    {"duplicate", {2014}, false},
    {"copy and paste", {2005, 2006}, false},
    {"duplicate after a reopen", {2014}, true},
    {"copy and paste after a reopen", {2005, 2006}, true},
};

INSTANTIATE_TEST_SUITE_P(Table, SelectAllCopySession, ::testing::ValuesIn(kCopyCases),
                         [](const ::testing::TestParamInfo<CopyCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

}  // namespace
