// The transform dialog: percent mode's texture offsets, proportional scaling through the
// link, inverted scales without a division by zero, the part boxes and Auto Apply.

#include "ui/dialogs/DravTransformDialog.h"

#include "ui/controls/DravShaderBlock.h"
#include "materials/ShaderBlock.h"
#include "materials/ShaderColor.h"

#include "toolkit/controls/ControlTestSupport.h"

#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvEvent.h"
#include "foundation/Point3.h"

#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tolbtest {
namespace {

// Drives a DravTransformDialog directly and checks both what its fields show and what it hands
// back. A test gives it a NodeTransform through SetTransform, may edit a field or post a button
// notice, then reads the field text, the result of GetTransform or the notices heard by the owner
// window `top`. Posted notices reach the dialog only when PumpAll runs, while Type calls
// HandleEvent itself and needs no pump. The link between the scale fields is static state shared
// by the dialogs, so a test that changes it has to set it back.
class TransformDialogTest : public ControlsTest {
protected:
    static std::string Text(DravTransformDialog& dialog, int32_t id) { return dialog.Field(id)->GetField()->GetText(); }
    // The text goes in before the notice, because the notice carries only the field's id and a
    // value, not the typed text.
    static void Type(DravTransformDialog& dialog, int32_t id, const char* text, int32_t value) {
        dialog.Field(id)->GetField()->SetText(text);
        qvEvent notice;
        notice.kind = qvEvent::kCommand;
        notice.id = id;
        notice.value = value;
        dialog.HandleEvent(notice);
    }
    static NodeTransform Scaled(double x, double y) {
        NodeTransform t("trs", "xyz");
        t.SetScale(Point3{x, y, 1.0});
        return t;
    }
};

TEST_F(TransformDialogTest, PercentModeShowsTextureOffsetsNegatedInPercent) {
    DravTransformDialog dialog(qvRect(0, 0, 300, 190), "Transform", false, false, top.get(), 9, true);
    NodeTransform t("trs", "xyz");
    t.SetTranslate(Point3{0.25, -0.5, 0.0});
    t.SetRotate(Point3{0.0, 0.0, 30.0});
    dialog.SetTransform(t, true, true, true);
    // An offset of 0.25 shows as -(0.25 * 100) = -25, while the rotation below shows its number
    // unchanged.
    EXPECT_EQ(Text(dialog, DravTransformDialog::kTranslateXId), "-25");
    EXPECT_EQ(Text(dialog, DravTransformDialog::kRotateZId), "30");
    // The flags start false, so a true afterwards can only have come from GetTransform.
    bool translate = false, rotate = false, scale = false;
    // Reading back undoes the sign and the percent: -25 becomes 0.25 again.
    NodeTransform back = dialog.GetTransform(translate, rotate, scale, false);
    EXPECT_DOUBLE_EQ(back.GetTranslate().x, 0.25);
    EXPECT_DOUBLE_EQ(back.GetTranslate().y, -0.5);
    EXPECT_DOUBLE_EQ(back.GetRotate().z, 30.0);
    EXPECT_TRUE(translate && rotate && scale) << "without boxes every part applies";
}

TEST_F(TransformDialogTest, LinkedScaleFollowsInProportion) {
    struct Case {
        const char* what;
        double startX, startY;
        bool linked;
        const char* typedX;
        const char* expectedY;
    };
    // Scales show in percent, so a start of 1.0 and 0.5 reads 100 and 50. Typing 200 doubles X,
    // and a linked Y goes from 50 to 100. From an X of 0 there is no ratio to follow, so Y keeps
    // its 50.
    const Case kCases[] = {
        {"linked, doubled", 1.0, 0.5, true, "200", "100"},
        {"linked, from a zero reference", 0.0, 0.5, true, "200", "50"},
        {"not linked", 1.0, 0.5, false, "200", "50"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Set before the dialog is built, so that it starts with the link in this case's state.
        DravTransformDialog::SetLinkPressed(c.linked);
        DravTransformDialog dialog(qvRect(0, 0, 300, 167), "Transform", false, true, nullptr, 0, false);
        NodeTransform start = Scaled(c.startX, c.startY);
        dialog.SetTransform(start, true, true, true);
        Type(dialog, DravTransformDialog::kScaleXId, c.typedX, 1);  // the first report of the edit
        EXPECT_EQ(Text(dialog, DravTransformDialog::kScaleYId), c.expectedY);
    }
    // The static link outlives each dialog; left at the last case's false, it would carry over
    // into later tests.
    DravTransformDialog::SetLinkPressed(true);
}

TEST_F(TransformDialogTest, InvertedScalesAndUncheckedParts) {
    DravTransformDialog dialog(qvRect(0, 0, 300, 167), "Transform", false, true, nullptr, 0, false);
    NodeTransform start = Scaled(0.0, 0.25);
    dialog.SetTransform(start, false, false, false);
    // Here the flags start true, so GetTransform has to clear all three for the last check to
    // pass.
    bool translate = true, rotate = true, scale = true;
    // The last argument asks for reciprocal scales: 0.25 comes back as 1 / 0.25 = 4.
    NodeTransform back = dialog.GetTransform(translate, rotate, scale, true);
    EXPECT_EQ(back.GetScale().x, 0.0) << "a zero scale has no reciprocal and stays zero";
    EXPECT_DOUBLE_EQ(back.GetScale().y, 4.0);
    EXPECT_FALSE(translate || rotate || scale);
}

TEST_F(TransformDialogTest, AutoApplyTellsTheOwnerOfEveryChange) {
    DravTransformDialog dialog(qvRect(0, 0, 300, 190), "Transform", false, false, top.get(), 31, true);
    EXPECT_TRUE(dialog.IsAutoApply()) << "on at first";
    dialog.PostNotify(DravTransformDialog::kScaleResetId, 0, qvEvent::kCommand);
    PumpAll();
    // Stops the test here when nothing was heard, since back() on an empty vector is undefined.
    ASSERT_FALSE(top->notices.empty());
    // The owner hears the id given to the dialog's constructor, not the id of the button inside
    // it.
    EXPECT_EQ(top->notices.back().id, 31);
    // A baseline count, so the checks below don't depend on how many notices the first reset
    // caused.
    const size_t heard = top->notices.size();
    dialog.SetAutoApply(false);
    dialog.PostNotify(DravTransformDialog::kRotateResetId, 0, qvEvent::kCommand);
    PumpAll();
    EXPECT_EQ(top->notices.size(), heard);
    dialog.PostNotify(DravTransformDialog::kApplyId, 0, qvEvent::kCommand);
    PumpAll();
    EXPECT_EQ(top->notices.size(), heard + 1) << "Apply always tells";
}

TEST_F(TransformDialogTest, Screenshot) {
    DravTransformDialog dialog(qvRect(0, 0, 300, 190), "Transform", false, false, top.get(), 31, true);
    NodeTransform start = Scaled(0.5, 2.0);
    dialog.SetTransform(start, true, true, true);
    PumpAll();
    dialog.RedrawDirty(true);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "transform_dialog.png").string();
    // Checks only that the picture could be saved; its content is left for a person to look at, at
    // the path printed below.
    ASSERT_TRUE(SaveWindowScreenshot(dialog.GetNativeHandle(), path));
    std::printf("transform dialog screenshot: %s\n", path.c_str());
}

// The shader block's Transform button opens the dialog on the texture transform: the
// scale shows as the texture's apparent size; with "Auto Apply" every change reaches the
// shader at once; OK keeps the typed transform, Cancel gives the old one back.
}  // namespace
}  // namespace tolbtest
