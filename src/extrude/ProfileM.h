#pragma once

#include "objects/OutputPort.h"
#include "objects/Profile.h"

#include "foundation/GrowArray.h"
#include "foundation/NameTable.h"

#include <cstdint>

class CommandIO;
class NameTable;
class SceneX;

/// The frame for which every `ProfileM` chooses its child (starts at 0).
extern int32_t ProfileCurrentFrame;
/// The number of frames of the sequence, the host layer's length (starts at 30).
extern int32_t ProfileTotalFrames;

/// For a frame of 0 or more, `ProfileCurrentFrame` becomes the frame, at most
/// `ProfileTotalFrames`; then, in every case, every `ProfileM` of the scene (the
/// application's current scene; none when null) rebinds its ports.
void SetCurrentFrameClamped(int32_t frame, SceneX* scene);
/// `ProfileTotalFrames` = count; the current frame is lowered to it when above.
void SetTotalFrames(int32_t count);

/// A profile without an outline of its own: its ports forward to the same-named ports of
/// one of its child profiles, chosen by the current frame, so a sequence of outlines plays
/// as a flip-book. Profile type code 3.
class ProfileM : public Profile {
public:
    static constexpr int32_t kTypeCode = 3;

    // Play orders (`cycleOption`).
    static constexpr int32_t kPlayOnce = 1;
    static constexpr int32_t kPlayThenHold = 2;
    static constexpr int32_t kLoop = 3;
    static constexpr int32_t kPingPong = 4;
    static constexpr int32_t kRandomize = 5;
    static constexpr int32_t kReversePlayOnce = 6;
    static constexpr int32_t kReversePlayThenHold = 7;
    static constexpr int32_t kReverseLoop = 8;

    /// The scene-text name of a play order, or null outside 1 .. 8.
    static const char* CycleOptionName(int32_t option);
    /// The play order of a name; 3 (LOOP) for any other text.
    static int32_t CycleOptionFromName(const char* name);

    /// A port that forwards every request to its target, the same-named port of the
    /// current child. The target is checked against the child's port table before each
    /// use, so a deleted child leaves the port without a target rather than dangling.
    /// The port takes a new stamp whenever the value it forwards is a newer one, so the
    /// readers of a switched profile see its child's edits.
    class SwitchPort : public OutputPort {
    public:
        SwitchPort(ProfileM& owner, const char* name);
        /// Does nothing and fails: the value is the target's.
        bool Compute(Settings* settings) override;
        void* Result() override { return nullptr; }
        bool IsUpToDate() override;
        bool HasUnconnectedInput() const override;
        /// Keeps the settings as the base does, then hands them to the target.
        void SetSettings(const Settings& settings) override;
        void* GetWith(const Settings& settings) override;
        void* Get() override;

        /// The target port, or null.
        OutputPort* Target() const;
        /// Makes the port of that member (or none) the target.
        void SetTarget(OutputPort* port);
        /// Whether a target was set, whether or not its member still lives.
        bool HasTarget() const { return target != nullptr; }

    private:
        /// Forwards the target's value and notes the stamp it had.
        void* Forward(OutputPort& current);

        NameRef targetMember;
        OutputPort* target = nullptr;
        /// The target's stamp when its value was last forwarded: a target recomputed
        /// since (pulled by another reader) makes this port outdated too.
        uint32_t forwardedStamp = 0;
        /// Set while a request is forwarded: a chain of switch ports that leads back here
        /// answers nothing instead of recursing without end.
        mutable bool forwarding = false;
    };

    /// A profile with the defaults: no children, `showBeforeStart` 1, `startFrame` 0,
    /// `changeCounter` 1, LOOP, `randomSeed` 1.
    ProfileM(SceneX& scene, const char* name);
    /// CopyConstruct: the source's children (same references) and play values.
    ProfileM(SceneX& scene, const char* name, const ProfileM& source);
    /// CloneConstruct: a copy into a scene by the copy mode; children are copied as
    /// `ProfileI`s by the mode's rules. Throws the failure exception when a child's copy
    /// cannot be made.
    ProfileM(SceneX& scene, const ProfileM& source, int32_t copyMode);
    ~ProfileM() override;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ProfileM"; }
    /// Sets the changed flag, then marks every child that resolves.
    void MarkChanged() override;
    /// Looks the current child up and points the seven ports at its ports.
    void BindPorts() override;

    // The outline queries answer for the current child: null (bounds four zeros) without.
    uint32_t OutlineStamp() override;
    /// The base behaviour on this profile, then the current child's.
    bool OutlineChanged() override;
    InputProfile2* Outline() override;
    ProfileGeometry* FlattenedByTolerance(bool applyPointModifications, bool applyMirror, bool runUpward,
                                          double tolerance, double angle, uint32_t* outStamp = nullptr) override;
    ProfileGeometry* FlattenedBySegments(bool applyPointModifications, bool applyMirror, int32_t segmentCount,
                                         double angle, bool segmentOption, uint32_t* outStamp = nullptr) override;
    PolygonBox& Bounds2D(PolygonBox& out) override;
    /// Mode 0 "PreviewFlattenedProfile", 2 "Preview2DFlattenedProfile", else
    /// "RenderFlattenedProfile".
    ProfileGeometry* FlattenedForMode(int mode) override;

    /// Takes the play values, the last shown index and the children of the source; a
    /// child named like a `ProfileI` of this scene overwrites it, other children are
    /// cloned (mode 0); unresolved children become "defaultProfileI".
    void AssignFrom(const ProfileM& source);
    /// The same, but an existing member of a child's name is referenced unchanged and
    /// clones are made with mode 1.
    void AssignFromLinked(const ProfileM& source);

    /// When 0 <= frame < `ProfileTotalFrames`: `startFrame` = frame, 0; else -1.
    int SetStartFrame(int32_t frame);
    int32_t StartFrame() const { return startFrame; }
    /// Under RANDOMIZE the random order is built again.
    void SetChangeCounter(int32_t count);
    int32_t ChangeCounter() const { return changeCounter; }
    /// Drops the random order.
    void SetRandomSeed(int32_t seed);
    int32_t RandomSeed() const { return randomSeed; }
    void SetCycleOption(int32_t option) { cycleOption = option; }
    int32_t CycleOption() const { return cycleOption; }
    void SetShowBeforeStart(int32_t show) { showBeforeStart = show; }
    int32_t ShowBeforeStart() const { return showBeforeStart; }

    const NameRefArray& Children() const { return children; }
    /// The profile of child `index`, or null (index outside the list, unresolved name).
    Profile* ChildAt(int32_t index) const;
    /// Appends a reference to the profile (its name in the scene's name table).
    void AddChild(Profile& profile);
    /// Appends a reference to the name.
    void AddChildByName(const char* name);
    /// Appends the reference a read made (it may name a profile not read yet).
    void AddChild(NameRef reference);
    /// Releases every child reference.
    void ClearChildren();

    /// The index of the child shown at `ProfileCurrentFrame`, or -1 for none.
    int32_t ChildIndexForFrame();
    /// The child shown now, or null; a newly shown child's outline counts as changed.
    Profile* CurrentChild();
    /// The file name of the current child when it is a `ProfileI`, else null.
    const char* CurrentFileName();
    /// Sets the file name of the current child when it is a `ProfileI`.
    void SetCurrentFileName(const char* name);

    /// The RANDOMIZE order (child index per frame), built by `ChildIndexForFrame`.
    const IntArray& RandomOrder() const { return randomOrder; }

    /// No order is built beyond this many frames, whatever the frame count says.
    static constexpr int32_t kMaxRandomOrderFrames = 1 << 20;

private:
    void SetUp();
    void BuildRandomOrder();
    /// Rebuilds the children from the source's; see `AssignFrom`.
    void AssignChildren(const ProfileM& source, bool linked);
    SwitchPort& PortNamed(const char* name);

    NameRefArray children{4};
    IntArray randomOrder{10};
    int32_t showBeforeStart = 1;
    int32_t startFrame = 0;
    int32_t changeCounter = 1;
    int32_t cycleOption = kLoop;
    int32_t randomSeed = 1;
    int32_t lastShownIndex = -1;
    /// Set while a query is forwarded to the current child: a child that leads back to
    /// this profile answers nothing instead of recursing without end.
    bool busy = false;

    SwitchPort profilePort;
    SwitchPort preview2DFlat;
    SwitchPort previewFlat;
    SwitchPort renderFlat;
    SwitchPort preview2DBounds;
    SwitchPort previewBounds;
    SwitchPort renderBounds;
};
