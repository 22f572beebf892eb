#pragma once

#include "scene/SceneMember.h"

#include <cstdint>

class CommandIO;
class NameTable;
class SceneX;

/// The time settings of one scene (kind 11, held apart from the typed lists): frame range,
/// current frame, work area and visible range of the timeline, frames per second, timecode
/// display and motion blur; and the conversions between frames, seconds and timecode text.
/// Every setter and every key read sets the values-set flag; while it is clear the scene
/// neither writes nor merges the block.
class AnimGlobals : public SceneMember {
public:
    /// Room for a timecode text written by `FrameToTimecode`.
    static constexpr int kTimecodeSize = 64;

    AnimGlobals(SceneX& scene, const char* name);
    /// The member copy form (scene, source, copy mode), then every value of the source.
    AnimGlobals(SceneX& scene, const AnimGlobals& source, int32_t copyMode);
    /// A copy under a new name.
    AnimGlobals(SceneX& scene, const char* name, const AnimGlobals& source);

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "AnimGlobals"; }
    int32_t GetKind() const override { return kKindAnimGlobals; }
    void MarkChanged() override { SetChanged(true); }

    /// Copies every value (values-set flag included), nothing of the member part.
    AnimGlobals& Assign(const AnimGlobals& other);

    int32_t GetFrameStart() const { return frameStart; }
    /// Also moves the work-area start when it was at the old frame start.
    void SetFrameStart(int32_t value);
    int32_t GetFrameEnd() const { return frameEnd; }
    void SetFrameEnd(int32_t value);
    double GetCurrentFrame() const { return currFrame; }
    void SetCurrentFrame(double value);
    int32_t GetWorkFrameStart() const { return workFrameStart; }
    void SetWorkFrameStart(int32_t value);
    int32_t GetWorkFrameEnd() const { return workFrameEnd; }
    void SetWorkFrameEnd(int32_t value);
    int32_t GetVisibleFrameStart() const { return visibleFrameStart; }
    void SetVisibleFrameStart(int32_t value);
    int32_t GetVisibleFrameEnd() const { return visibleFrameEnd; }
    void SetVisibleFrameEnd(int32_t value);
    float GetFramesPerSecond() const { return framesPerSecond; }
    /// A rate of 0 or below (or not a number) is refused: the conversions divide by it.
    void SetFramesPerSecond(float value);
    bool GetDisplayAsFrames() const { return displayAsFrames; }
    void SetDisplayAsFrames(bool value);
    int32_t GetMotionBlurPasses() const { return motionBlurPasses; }
    void SetMotionBlurPasses(int32_t value);
    double GetMotionBlurShutter() const { return motionBlurShutter; }
    void SetMotionBlurShutter(double value);

    bool HasValuesSet() const { return valuesSet; }
    /// Also sets the member's changed flag to the value: the scene writes the block only
    /// while it is set.
    void SetValuesSet(bool flag);

    /// Writes a whole frame count as timecode ("h:mm:ss:ff", "mm:ss:ff" or "ss:ff"; hours
    /// always with forceHours) into a buffer of `size` bytes.
    void FrameToTimecode(int32_t frames, char* text, int size, bool forceHours) const;
    /// The frame count of a timecode text (see the class comment of the reader in the .cpp).
    int32_t TimecodeToFrame(const char* text) const;
    double TimecodeToSeconds(const char* text) const;
    void SecondsToTimecode(double seconds, char* text, int size, bool forceHours) const;

private:
    void SetDefaults();
    void RegisterCommands();
    void MarkValuesSet() { SetValuesSet(true); }
    void CopyValues(const AnimGlobals& other);

    static int FrameStartCommand(CommandIO& stream, CommandEnabler& object);
    static int FrameEndCommand(CommandIO& stream, CommandEnabler& object);
    static int CurrFrameCommand(CommandIO& stream, CommandEnabler& object);
    static int WorkStartCommand(CommandIO& stream, CommandEnabler& object);
    static int WorkEndCommand(CommandIO& stream, CommandEnabler& object);
    static int VisibleStartCommand(CommandIO& stream, CommandEnabler& object);
    static int VisibleEndCommand(CommandIO& stream, CommandEnabler& object);
    static int FramesPerSecondCommand(CommandIO& stream, CommandEnabler& object);
    static int DisplayAsFramesCommand(CommandIO& stream, CommandEnabler& object);
    static int MotionBlurPassesCommand(CommandIO& stream, CommandEnabler& object);
    static int MotionBlurShutterCommand(CommandIO& stream, CommandEnabler& object);

    int32_t frameStart = 0;
    int32_t frameEnd = 300;
    double currFrame = 0.0;
    int32_t workFrameStart = 0;
    int32_t workFrameEnd = 0;
    int32_t visibleFrameStart = 0;
    int32_t visibleFrameEnd = 300;
    float framesPerSecond = 30.0f;
    bool displayAsFrames = false;
    int32_t motionBlurPasses = 1;
    double motionBlurShutter = 180.0;
    bool valuesSet = false;
};
