#pragma once

#include "effects/FlagSimulationHooks.h"

#include "foundation/CommandEnabler.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <memory>

class DravForcesManager;
class DravTrackManager;
class FlagCluster;
class NameTable;
class qvFlag;

/// The application's service for waving flags: it remembers the flag being simulated and
/// its cloth, builds a flag's cloth with the pole points pinned, sizes a flag against its
/// pole (Quick Size) and finds the frame at which a waving flag comes closest to its state
/// at another frame (for loops). It answers the flag objects' questions about scene time
/// and forces through the application's track and forces managers. Nothing of it is stored.
class DravFlagUnitManager : public CommandEnabler, public FlagSimulationHooks {
public:
    /// Quick Size presets.
    static constexpr int32_t kSizeSmall = 1, kSizeMedium = 2, kSizeLarge = 3, kSizeHuge = 4;

    /// Both fields null. The first manager made installs the flag objects' hooks, which
    /// reach the manager of the current application.
    DravFlagUnitManager();
    ~DravFlagUnitManager() override = default;

    int WriteBody(CommandIO&) override { return 0; }
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravFlagUnitManager"; }

    /// The managers it asks about scene time and forces (not owned; without them the
    /// current application's are used).
    void SetManagers(DravTrackManager* tracks, DravForcesManager* forces);

    FlagCluster* CurrentFlag() const { return currentFlag; }
    qvFlag* CurrentCloth() const { return currentCloth; }

    // ---- What the flag objects ask (FlagSimulationHooks) --------------------------------

    void SetCurrentFlag(FlagCluster* flag, qvFlag* cloth) override;
    void FlagDestroyed(FlagCluster& flag) override;
    /// A cloth from the flag's unit with the pole points of its lock settings pinned,
    /// its initial state saved and placed at the flag's transform plus its nudge. The
    /// caller owns it; it becomes the current cloth.
    std::unique_ptr<qvFlag> BuildFlagCloth(FlagCluster& flag) override;
    int32_t FindTrackRow(FlagCluster& flag) override;
    void EvaluateRowAt(int32_t row, int32_t frame) override;
    void FrameRange(int32_t& outFirst, int32_t& outLast) override;
    double CurrentFrame() override;
    void GoToFrame(double frame) override;
    bool SimulationOn() override;
    Forces ForcesAtFrame(double frame) override;

    // ---- Editing helpers -----------------------------------------------------------------

    /// Sizes a flag against its pole for a preset (1 Small .. 4 Huge; others keep the
    /// pole radius and use the whole pole). Nothing for Lock Edges 1; the flag keeps its
    /// aspect (a square one when its width or height is 0). Width, height, pole radius
    /// and nudge are in-out.
    static void QuickSizeFlag(int32_t sizePreset, int32_t lockEdges, double& width, double& height,
                              double poleLength, double& poleRadius, Point3& nudge);
    /// The frame from startFrame over searchLength frames (and as far back with
    /// `bothWays`) at which the named flag's cloth is most like its state at the
    /// reference frame; the mean particle distance over the scale goes to outBestValue.
    /// -1 when the reference lies after the start, the flag or its cloth is missing, or
    /// no frame was examined. The scene goes back to the frame it was at.
    int32_t FindFlagLoopFrame(const char* objectName, int32_t referenceFrame, int32_t startFrame,
                              int32_t searchLength, bool bothWays, double& outBestValue);

private:
    DravTrackManager* Tracks() const;
    DravForcesManager* ForcesManager() const;
    FlagCluster* FindFlag(const char* name) const;

    FlagCluster* currentFlag = nullptr;
    qvFlag* currentCloth = nullptr;
    DravTrackManager* tracks = nullptr;
    DravForcesManager* forces = nullptr;
};
