#pragma once

#include <cstdint>
#include <memory>

class FlagCluster;
class qvFlag;

/// What a flag object asks of the editing managers above the model while it refreshes:
/// the flag-unit manager (current flag, building the cloth), the track manager (the
/// flag's own track, scene time) and the forces manager (wind and gravity). The
/// application installs its implementation; until then (and for a scene used on its own)
/// this base answers as a scene without tracks under the default forces would.
class FlagSimulationHooks {
public:
    /// The scene's forces at one frame, as the forces manager keeps them.
    struct Forces {
        double windSpeed = 11.0;
        double windDirAngle = -85.0;     ///< degrees
        double windDirElevation = 5.0;   ///< degrees
        double gravity = 9.8;
    };

    virtual ~FlagSimulationHooks() = default;

    /// The hooks in force: the installed ones, else a process-wide instance of this class.
    static FlagSimulationHooks& Current();
    /// Installs the hooks (not owned; they must outlive their use); null restores the
    /// defaults. Answers the hooks installed before.
    static FlagSimulationHooks* Install(FlagSimulationHooks* hooks);

    /// The flag being simulated and its cloth (either may be null).
    virtual void SetCurrentFlag(FlagCluster* flag, qvFlag* cloth) {
        (void)flag;
        (void)cloth;
    }
    /// The flag is going away: forget it (and its cloth) when it is the current one.
    virtual void FlagDestroyed(FlagCluster& flag) { (void)flag; }
    /// A new cloth for the flag, built from its unit, pinned and placed; the caller owns it.
    virtual std::unique_ptr<qvFlag> BuildFlagCloth(FlagCluster& flag);

    /// The timeline row of the track that animates the flag, or -1 (then nothing is
    /// recorded and the unit's own placement is used).
    virtual int32_t FindTrackRow(FlagCluster& flag) {
        (void)flag;
        return -1;
    }
    /// Evaluates only that row's track at the frame (placing the flag object).
    virtual void EvaluateRowAt(int32_t row, int32_t frame) {
        (void)row;
        (void)frame;
    }
    /// The scene's first and last frame (the recording runs from first up to last).
    virtual void FrameRange(int32_t& outFirst, int32_t& outLast) {
        outFirst = 0;
        outLast = 0;
    }
    virtual double CurrentFrame() { return 0.0; }
    /// Moves the whole scene to the frame.
    virtual void GoToFrame(double frame) { (void)frame; }
    /// The timeline's simulation switch: with it on, flags simulate their pre-roll.
    virtual bool SimulationOn() { return true; }
    virtual Forces ForcesAtFrame(double frame) {
        (void)frame;
        return {};
    }
};
