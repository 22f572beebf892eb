/*
 * Exercises the material editor's channel pane and shader entries at three levels: thumbnails
 * rendered straight into a picture, panes driven by clicks and command events, and dialogs driven
 * by queued scripts. The pane tests attach a pane to the fixture's top object, which records the
 * notices that reach it, and bind it to a channel. They pump events after an action where later
 * checks depend on its effects. Checks then look at the entries, the recorded notices, the
 * channel's blocks or single thumbnail pixels. A dialog script has to be queued before the button
 * press that opens its dialog.
 */
#include "ui/controls/DravMaterialChannel.h"
#include "ui/controls/DravShaderBlock.h"
#include "ui/dialogs/DravTransformDialog.h"
#include "ui/dialogs/DravValueDialog.h"

#include "toolkit/controls/ControlTestSupport.h"

#include "materials/MaterialChannel.h"
#include "materials/ShaderBlock.h"
#include "materials/ShaderColor.h"
#include "scene/NodeTransform.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/controls/qvPictureFrame.h"
#include "toolkit/qvPicture.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

namespace tolbtest {
namespace {

// An opaque, pure red shader makes one pixel tell the outcomes apart: red is (1, 0), white (1, 1)
// and black (0, 0) in the red and green channels. The caller owns the result.
std::unique_ptr<ShaderColor> RedShader(const Point3& translate, const Point3& scale) {
    auto shader = std::make_unique<ShaderColor>(FloatColor{1.0f, 0.0f, 0.0f, 1.0f});
    NodeTransform transform;
    transform.SetTranslate(translate);
    transform.SetScale(scale);
    shader->SetTransform(transform);
    return shader;
}

// A repeated texture far from the origin, or at a coordinate that is not a number, wraps at
// once instead of stepping back one unit at a time (which never ends for 1e15).
TEST(ShaderThumbnail, RepeatWrapsFarCoordinatesAtOnce) {
    const double huge = 1e15;
    const double inf = std::numeric_limits<double>::infinity();
    // The middle case is an ordinary offset, negative on one axis and fractional on both, so plain
    // wrapping is covered beside the extreme values.
    const Point3 cases[] = {{huge, -huge, 0}, {-3.25, 7.5, 0}, {inf, 0, 0}};
    for (const Point3& translate : cases) {
        SCOPED_TRACE(translate.x);
        auto shader = RedShader(translate, {1, 1, 1});
        qvPicture picture(36, 32, 32);
        // A steady clock cannot jump when the system time is adjusted, so the measured span is
        // reliable.
        const auto start = std::chrono::steady_clock::now();
        DravShaderBlock::RenderShaderThumbnail(shader.get(), picture, false, false, false, true, false);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        const FloatColor pixel = picture.GetPixel(17, 16);
        // The texture is one solid colour, so wherever the coordinate wraps to, the pixel has to
        // be red. Red at 1 rules out black and green at 0 rules out white.
        EXPECT_FLOAT_EQ(pixel.red, 1.0f);
        EXPECT_FLOAT_EQ(pixel.green, 0.0f);
    }
}

TEST(ShaderThumbnail, PreviewModes) {
    // Each row holds the flags for one rendering, the texture's scale, the pixel to read and the
    // red and green expected there. Inverting turns the red (1, 0) into (0, 1). Alpha mode shows
    // the shader's alpha of 1 as white, and inverting that gives black.
    struct Case {
        const char* name;
        bool withShader, grey, alphaMode, invert, repeat;
        Point3 scale;
        int x, y;
        float red, green;
    };
    // The red shader's grey value (its luminance) is 0.37333333.
    const Case cases[] = {
        {"no shader is white", false, false, false, false, true, {1, 1, 1}, 5, 5, 1, 1},
        {"colour", true, false, false, false, true, {1, 1, 1}, 5, 5, 1, 0},
        {"inverted colour", true, false, false, true, true, {1, 1, 1}, 5, 5, 0, 1},
        {"alpha mode shows alpha", true, false, true, false, true, {1, 1, 1}, 5, 5, 1, 1},
        {"inverted alpha", true, false, true, true, true, {1, 1, 1}, 5, 5, 0, 0},
        {"outside the texture without repeat", true, false, false, false, false, {3, 3, 1}, 35, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shader = RedShader({0, 0, 0}, c.scale);
        qvPicture picture(36, 32, 32);
        // The shader is built for every row, but the first passes null instead, which has to give
        // white. In the last row repeat is off, so the corner pixel (35, 0) falls outside the
        // texture and stays black.
        DravShaderBlock::RenderShaderThumbnail(c.withShader ? shader.get() : nullptr, picture, c.grey, c.alphaMode,
                                               c.invert, c.repeat, false);
        const FloatColor pixel = picture.GetPixel(c.x, c.y);
        EXPECT_FLOAT_EQ(pixel.red, c.red);
        EXPECT_FLOAT_EQ(pixel.green, c.green);
    }
}

using MaterialPane = ControlsTest;

TEST_F(MaterialPane, AddMoveAndDeleteEntriesThroughTheControls) {
    MaterialChannelColor channel;
    // The id 100 comes back as the first member of the notices this pane sends, which is how they
    // are told from another pane's.
    DravMaterialChannelColor pane(qvRect(0, 0, 343, 45), top.get(), 100, 45, false);
    pane.SetTitle("Color");
    pane.SetChannel(&channel);
    pane.Show();
    PumpAll();
    EXPECT_EQ(pane.EntryCount(), 0);
    EXPECT_TRUE(pane.TwirlButton()->IsHidden());

    // The add button appends an entry from the channel's template and opens the pane.
    Click(*pane.AddButton(), 7, 7);
    Click(*pane.AddButton(), 7, 7);
    ASSERT_EQ(pane.EntryCount(), 2);
    EXPECT_TRUE(pane.IsChannelOn());
    EXPECT_TRUE(pane.IsExpanded());
    EXPECT_EQ(top->notices.back(), (NotifyRecorder::Notice{100, DravMaterialChannel::kNotifyStack}));
    // The closed pane's 45 pixels, then two entries of 80 with a gap of 1 between them, make 206.
    EXPECT_EQ(pane.StackBottom(), 45 + 80 + 1 + 80);

    // Clicking an entry's thumbnail selects it: the panel hears 9, then 10.
    pane.SetOpenHeight(pane.StackBottom() + 2);
    // The open height was just set to 208, two more than the stack's bottom, so there is room for
    // both entries before the second is clicked.
    pane.Expand(false);
    PumpAll();
    // The check after the click compares the whole list of notices, so those from adding the
    // entries have to go first.
    top->notices.clear();
    Click(*pane.Entry(1)->CombinedThumbnail(), 10, 10);
    EXPECT_EQ(top->Values(), (std::vector<int32_t>{DravMaterialChannel::kNotifySelecting,
                                                   DravMaterialChannel::kNotifySelected}));
    EXPECT_EQ(pane.SelectedEntryBlock(), &pane.Entry(1)->Block());
    pane.DeselectAll();
    EXPECT_EQ(pane.SelectedEntryBlock(), nullptr);

    // The first entry's "down" button moves it; ids follow the positions.
    DravShaderBlock* first = pane.Entry(0);
    // The style marks this entry, so its block can be recognised in the channel after the move.
    first->Block().blendingStyle = 3;
    qvEvent down;
    down.kind = qvEvent::kCommand;
    down.id = DravShaderBlock::kMoveDown;
    down.value = 0;
    first->HandleEvent(down);
    PumpAll();
    // Comparing pointers shows that the entry object itself changed places, not just the contents
    // of two entries.
    EXPECT_EQ(pane.Entry(1), first);
    EXPECT_EQ(pane.Entry(1)->GetId(), DravMaterialChannel::kFirstEntryId + 1);
    EXPECT_EQ(pane.Entry(0)->GetId(), DravMaterialChannel::kFirstEntryId);

    // The pane's order reaches the channel here, so the marked block is now expected at index 1.
    pane.ApplyToChannel(channel);
    ASSERT_EQ(channel.BlockCount(), 2);
    EXPECT_EQ(channel.GetBlock(1)->blendingStyle, 3);

    // Deleting both entries closes the pane and hides its disclosure button.
    for (int i = 0; i < 2; ++i) {
        // Copying the earlier event keeps its kind and value; only the command differs.
        qvEvent remove = down;
        remove.id = DravShaderBlock::kDelete;
        // Index 0 is right both times, because the remaining entry moves up once the first is
        // gone.
        pane.Entry(0)->HandleEvent(remove);
        PumpAll();
    }
    EXPECT_EQ(pane.EntryCount(), 0);
    EXPECT_FALSE(pane.IsExpanded());
    EXPECT_TRUE(pane.TwirlButton()->IsHidden());
}

TEST_F(MaterialPane, ChoosingNoneRemovesTheShaderAndTheThumbnailTurnsWhite) {
    DravMaterialChannelColor pane(qvRect(0, 0, 343, 45), top.get(), 100, 45, false);
    MaterialChannelColor channel;
    pane.SetChannel(&channel);
    pane.AddEntry(nullptr, -1);
    DravShaderBlock& entry = *pane.Entry(0);
    ShaderBlock block;
    block.SetRgbShader(RedShader({0, 0, 0}, {1, 1, 1}));
    entry.LoadFromBlock(block, false);
    EXPECT_FLOAT_EQ(entry.RgbThumbnail()->Picture()->GetPixel(4, 4).green, 0.0f);
    // The menu is first moved off the value 0, so the label "None" checked below has to come from
    // handling the event.
    entry.RgbTypeMenu()->SelectValue(1);
    qvEvent choose;
    choose.kind = qvEvent::kCommand;
    choose.id = DravShaderBlock::kRgbType;
    choose.value = 0;
    entry.HandleEvent(choose);
    EXPECT_EQ(entry.Block().GetRgbShader(), nullptr);
    EXPECT_FLOAT_EQ(entry.RgbThumbnail()->Picture()->GetPixel(4, 4).green, 1.0f);
    EXPECT_EQ(entry.RgbTypeMenu()->LabelText(), "None");

    // With the base colour on, the channel previews the stack over it.
    pane.SetChannelOn(true);
    pane.SetBaseColorOn(true);
    pane.SetBaseColor(0, 0, 1);
    // An inactive entry adds nothing to the stack, so the blue base colour shows through alone. A
    // white layer over it would bring red up to 1.
    entry.Block().active = false;
    pane.RenderThumbnail(&channel);
    const FloatColor shown = pane.Thumbnail()->Picture()->GetPixel(10, 10);
    EXPECT_FLOAT_EQ(shown.blue, 1.0f);
    EXPECT_FLOAT_EQ(shown.red, 0.0f);
}

TEST_F(MaterialPane, StacksAreCopiedFromASelectedThumbnailAndPastedWhole) {
    MaterialChannelColor source;
    DravMaterialChannelColor from(qvRect(0, 0, 343, 45), top.get(), 100, 45, false);
    from.SetChannel(&source);
    from.Show();
    PumpAll();
    Click(*from.AddButton(), 7, 7);
    Click(*from.AddButton(), 7, 7);
    // Two different styles let the checks after pasting prove the order of the blocks as well as
    // their number.
    from.Entry(0)->Block().blendingStyle = 3;
    from.Entry(1)->Block().blendingStyle = 5;
    EXPECT_TRUE(from.CopyBlocksIfSelected().empty()) << "nothing while the thumbnail is not selected";
    Click(*from.Thumbnail(), 10, 10);
    ASSERT_TRUE(from.IsThumbnailSelected());
    const std::vector<ShaderBlock> copied = from.CopyBlocksIfSelected();
    ASSERT_EQ(copied.size(), 2u);

    MaterialChannelReflectivity target;
    // The second pane sits below the first and shares its recorder; its id 101 marks the notices
    // as its own.
    DravMaterialChannelReflectivity to(qvRect(0, 60, 343, 105), top.get(), 101, 45, false);
    to.SetChannel(&target);
    to.Show();
    PumpAll();
    top->notices.clear();
    to.ReplaceBlocks(copied);
    ASSERT_EQ(to.EntryCount(), 2);
    // ApplyToChannel is not called here: replacing the blocks has to update the bound channel by
    // itself.
    ASSERT_EQ(target.BlockCount(), 2) << "written into the channel";
    EXPECT_EQ(target.GetBlock(0)->blendingStyle, 3);
    EXPECT_EQ(target.GetBlock(1)->blendingStyle, 5);
    EXPECT_TRUE(to.Entry(0)->Block().useLumForAlpha) << "a reflectivity channel is ray traced";
    EXPECT_FALSE(to.TwirlButton()->IsHidden());
    EXPECT_EQ(top->notices.back(), (NotifyRecorder::Notice{101, DravMaterialChannel::kNotifyStack}));

    // A shader pastes into the entry whose shader thumbnail is selected, and only there.
    auto red = RedShader({0, 0, 0}, {1, 1, 1});
    EXPECT_FALSE(to.HasSelectedShaderThumbnail());
    EXPECT_FALSE(to.PasteShader(*red));
    // Starting from 5 proves that the call writes -1 when no entry is selected, and does not leave
    // the index untouched.
    int32_t index = 5;
    EXPECT_EQ(to.SelectedEntry(&index), nullptr);
    EXPECT_EQ(index, -1);
    to.Entry(1)->RgbThumbnail()->Select();
    EXPECT_TRUE(to.HasSelectedShaderThumbnail());
    EXPECT_TRUE(to.PasteShader(*red));
    ASSERT_NE(to.Entry(1)->Block().GetRgbShader(), nullptr);
    // The test's unique_ptr still owns the pasted shader, so an entry holding the same pointer
    // would be left with a dangling one.
    EXPECT_NE(to.Entry(1)->Block().GetRgbShader(), red.get()) << "a copy";
}

// The transform and blur buttons run their dialogs over the entry's shader: the transform
// applies live while the dialog runs, a cancel puts back what the shader had, OK keeps what
// was typed; without a shader they only beep.
TEST_F(MaterialPane, TransformAndBlurDialogsEditTheEntrysShader) {
    DefaultHeadlessUIServices().Reset();  // a running clock: the scripts start on a timer
    DravMaterialChannelColor pane(qvRect(0, 0, 343, 45), top.get(), 100, 45, false);
    MaterialChannelColor channel;
    pane.SetChannel(&channel);
    pane.AddEntry(nullptr, -1);
    DravShaderBlock& entry = *pane.Entry(0);
    ShaderBlock block;
    block.SetRgbShader(RedShader({0, 0, 0}, {1, 1, 1}));
    entry.LoadFromBlock(block, false);
    // Stands in for a click on an entry's button. For the dialog buttons, the queued script has
    // run and the dialog has ended by the time this returns.
    const auto press = [&](int32_t id) {
        qvEvent click;
        click.kind = qvEvent::kCommand;
        click.id = id;
        click.value = 0;
        entry.HandleEvent(click);
    };
    // Fetches the shader anew on each call and returns a copy, so no reference is kept to a shader
    // the entry may replace.
    const auto transform = [&] { return NodeTransform(entry.Block().GetRgbShader()->GetTransform()); };
    const auto translateX = [&] { return transform().GetTranslate().x; };
    // Types 50 into the offset and scale fields and applies; `finish` ends the dialog.
    const auto typeAndApply = [&](int32_t finish, double& live) {
        // The script captures locals by reference, which holds only because it runs during the
        // press below, while they are still alive. finish is captured by value.
        QueueShaderBlockDialogScript([&, finish](qvWindow& window) {
            auto& dialog = dynamic_cast<DravTransformDialog&>(window);
            EXPECT_EQ(entry.RunningTransformDialog(), &dialog);
            dialog.Field(DravTransformDialog::kTranslateXId)->GetField()->SetText("50");
            dialog.Field(DravTransformDialog::kScaleXId)->GetField()->SetText("50");
            dialog.PostNotify(DravTransformDialog::kApplyId, 0, qvEvent::kCommand);
            PumpAll();
            // The live value has to be read after Apply has been handled and before the finishing
            // notice, since a cancel would undo it.
            live = translateX();
            dialog.PostNotify(finish, 0, qvEvent::kCommand);
        });
        press(DravShaderBlock::kRgbTransform);
    };
    double live = 0.0;
    typeAndApply(DravTransformDialog::kCancelId, live);
    EXPECT_NE(live, 0.0) << "Apply changes the shader while the dialog runs";
    EXPECT_EQ(translateX(), 0.0) << "a cancel puts the transform back";
    EXPECT_EQ(transform().GetScale().x, 1.0);

    typeAndApply(DravTransformDialog::kOkId, live);
    // OK must leave exactly what Apply had set; applying the offset a second time on top would
    // show up here.
    EXPECT_EQ(translateX(), live);
    // The 50 typed into the scale field is a percentage, and its inverse is 100 / 50 = 2.
    EXPECT_DOUBLE_EQ(transform().GetScale().x, 2.0)
        << "the dialog shows the texture's scale inverted";
    EXPECT_EQ(entry.RunningTransformDialog(), nullptr);

    struct BlurCase {
        const char* name;
        double typed;
        int32_t finish;
        double expected;
    };
    // The rows depend on their order: the cancelled one expects the 4.5 left by the accepted one
    // before it. The last shows that 0 is kept as a real value.
    const BlurCase blurs[] = {
        {"accepted", 4.5, DravValueDialog::kOkId, 4.5},
        {"cancelled", 7.0, DravValueDialog::kCancelId, 4.5},
        {"accepted at 0", 0.0, DravValueDialog::kOkId, 0.0},
    };
    for (const BlurCase& c : blurs) {
        SCOPED_TRACE(c.name);
        // No row types -1, so a script that never ran fails the check on this value.
        double whileDragged = -1.0;
        QueueShaderBlockDialogScript([&](qvWindow& window) {
            auto& dialog = dynamic_cast<DravValueDialog&>(window);
            dialog.Slider()->SetValue(c.typed);
            // The slider's notice while it is dragged: the blur follows it at once.
            dialog.PostNotify(DravValueDialog::kSliderId, 0, qvEvent::kCommand);
            // No events are pumped before this read, so the blur has to have changed by the time
            // PostNotify returns.
            whileDragged = entry.Block().RgbBlur();
            dialog.PostNotify(c.finish, 0, qvEvent::kCommand);
        });
        press(DravShaderBlock::kRgbBlur);
        EXPECT_DOUBLE_EQ(whileDragged, c.typed);
        EXPECT_DOUBLE_EQ(entry.Block().RgbBlur(), c.expected);
    }

    // The alpha side has no shader: nothing runs (a queued script stays unused).
    bool ran = false;
    QueueShaderBlockDialogScript([&](qvWindow&) { ran = true; });
    press(DravShaderBlock::kAlphaTransform);
    press(DravShaderBlock::kAlphaBlur);
    EXPECT_FALSE(ran);
    // The unused script refers to a local of this test, so it must not stay queued for a later
    // dialog to run.
    ClearShaderBlockDialogScripts();
}

}  // namespace
}  // namespace tolbtest
