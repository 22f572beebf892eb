/*
 * Builds the cloth of waving flags, answers the flag objects' questions about frames and forces,
 * sizes flags against their poles and searches for loop frames. Flag objects reach it through one
 * installed hook object, which looks up the current application's manager on each call; the
 * manager in turn asks a track manager about time and a forces manager about wind and gravity. The
 * current flag and cloth are borrowed pointers, which FlagDestroyed has to clear when a flag goes.
 * The loop search moves the scene's time while it works and puts it back before it returns.
 */
#include "managers/DravFlagUnitManager.h"

#include "managers/DravForcesManager.h"
#include "managers/DravTrackManager.h"
#include "app/TolbraneApp.h"
#include "effects/FlagCluster.h"
#include "effects/FlagUnit.h"
#include "effects/qvFlag.h"
#include "scene/Progress.h"
#include "scene/SceneX.h"
#include "foundation/NameTable.h"

#include <algorithm>
#include <cmath>

// ---- The flag objects' hooks ------------------------------------------------------------------

namespace {
/// Passes every question of a flag object to the flag-unit manager of the current
/// application; without one, the answers of a scene on its own.
class CurrentAppFlagHooks : public FlagSimulationHooks {
public:
    void SetCurrentFlag(FlagCluster* flag, qvFlag* cloth) override {
        if (DravFlagUnitManager* m = Manager()) m->SetCurrentFlag(flag, cloth);
    }
    void FlagDestroyed(FlagCluster& flag) override {
        if (DravFlagUnitManager* m = Manager()) m->FlagDestroyed(flag);
    }
    std::unique_ptr<qvFlag> BuildFlagCloth(FlagCluster& flag) override {
        DravFlagUnitManager* m = Manager();
        return m != nullptr ? m->BuildFlagCloth(flag) : FlagSimulationHooks::BuildFlagCloth(flag);
    }
    int32_t FindTrackRow(FlagCluster& flag) override {
        DravFlagUnitManager* m = Manager();
        return m != nullptr ? m->FindTrackRow(flag) : -1;
    }
    void EvaluateRowAt(int32_t row, int32_t frame) override {
        if (DravFlagUnitManager* m = Manager()) m->EvaluateRowAt(row, frame);
    }
    void FrameRange(int32_t& outFirst, int32_t& outLast) override {
        DravFlagUnitManager* m = Manager();
        if (m != nullptr)
            m->FrameRange(outFirst, outLast);
        else
            FlagSimulationHooks::FrameRange(outFirst, outLast);
    }
    double CurrentFrame() override {
        DravFlagUnitManager* m = Manager();
        return m != nullptr ? m->CurrentFrame() : 0.0;
    }
    void GoToFrame(double frame) override {
        if (DravFlagUnitManager* m = Manager()) m->GoToFrame(frame);
    }
    bool SimulationOn() override {
        DravFlagUnitManager* m = Manager();
        return m != nullptr ? m->SimulationOn() : true;
    }
    Forces ForcesAtFrame(double frame) override {
        DravFlagUnitManager* m = Manager();
        return m != nullptr ? m->ForcesAtFrame(frame) : Forces{};
    }

private:
    // Looked up on each call and not stored, because the hook object is static and can outlive a
    // manager. A null result sends the callers to their fallback answers.
    static DravFlagUnitManager* Manager() {
        TolbraneApp* app = GetApp();
        return app != nullptr ? app->GetFlagUnitManager() : nullptr;
    }
};
}  // namespace

DravFlagUnitManager::DravFlagUnitManager() {
    // Static, because Install is given the object's address and it must outlast this manager. The
    // guard lets only the first manager install it; later ones are found through the application.
    static CurrentAppFlagHooks hooks;
    static bool installed = false;
    if (!installed) {
        installed = true;
        FlagSimulationHooks::Install(&hooks);
    }
}

NameTable* DravFlagUnitManager::CommandTable() const {
    static NameTable table(7);
    return &table;
}

void DravFlagUnitManager::SetManagers(DravTrackManager* trackManager, DravForcesManager* forcesManager) {
    tracks = trackManager;
    forces = forcesManager;
}

DravTrackManager* DravFlagUnitManager::Tracks() const {
    // A manager given to SetManagers goes before the application's. Both can be missing, so
    // callers have to check for null.
    if (tracks != nullptr) return tracks;
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetTrackManager() : nullptr;
}

DravForcesManager* DravFlagUnitManager::ForcesManager() const {
    if (forces != nullptr) return forces;
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetForcesManager() : nullptr;
}

// ---- Current flag and cloth -------------------------------------------------------------------

void DravFlagUnitManager::SetCurrentFlag(FlagCluster* flag, qvFlag* cloth) {
    currentFlag = flag;
    currentCloth = cloth;
}

void DravFlagUnitManager::FlagDestroyed(FlagCluster& flag) {
    // The cloth is compared as well, because BuildFlagCloth changes currentCloth without changing
    // currentFlag. The null test keeps a flag without a cloth from matching when no cloth is
    // current. The flag must still hold its cloth when it calls this.
    if (currentFlag != &flag && (currentCloth == nullptr || currentCloth != flag.Cloth())) return;
    currentFlag = nullptr;
    currentCloth = nullptr;
}

// The simulation stops when the host's progress answers that the user asked to stop.
static bool AbortRequested(int32_t, int32_t total, int32_t) { return ReportProgress(0, total) != 0; }

std::unique_ptr<qvFlag> DravFlagUnitManager::BuildFlagCloth(FlagCluster& flag) {
    auto cloth = std::make_unique<qvFlag>(flag.Unit());
    cloth->abortCallback = &AbortRequested;
    const FlagUnit& unit = flag.Unit();
    for (const qvFlag::GridPoint& p : qvFlag::PinnedPoints(unit.lockEdge, unit.lockPoints, cloth->columns, cloth->rows))
        cloth->LockParticle(p.column, p.row);
    // Saved after the pins are set and before Place, so the saved state is that of a cloth not yet
    // moved to the flag's transform.
    cloth->SaveInitialState();
    cloth->Place(flag.GetLocalTransform().GetMatrix(), unit.flagNudge);
    // Only a borrowed pointer, as the cloth goes to the caller. currentFlag stays as it was until
    // SetCurrentFlag sets both.
    currentCloth = cloth.get();
    return cloth;
}

// ---- Scene time and forces ----------------------------------------------------------------------

int32_t DravFlagUnitManager::FindTrackRow(FlagCluster& flag) {
    DravTrackManager* t = Tracks();
    return t != nullptr ? t->IndexOfTrackOfObject(&flag) : -1;
}

void DravFlagUnitManager::EvaluateRowAt(int32_t row, int32_t frame) {
    if (DravTrackManager* t = Tracks()) t->GoToFrameOnTrack(frame, row);
}

void DravFlagUnitManager::FrameRange(int32_t& outFirst, int32_t& outLast) {
    DravTrackManager* t = Tracks();
    outFirst = t != nullptr ? t->GetFrameStart() : 0;
    outLast = t != nullptr ? t->GetFrameEnd() : 0;
}

double DravFlagUnitManager::CurrentFrame() {
    DravTrackManager* t = Tracks();
    return t != nullptr ? t->GetCurrentFrame() : 0.0;
}

void DravFlagUnitManager::GoToFrame(double frame) {
    if (DravTrackManager* t = Tracks()) t->GoToFrame(frame, false, false, true);
}

bool DravFlagUnitManager::SimulationOn() {
    DravTrackManager* t = Tracks();
    // No track manager counts as simulation on, the same answer the hooks give without a flag-unit
    // manager.
    return t == nullptr || t->SimulationOn();
}

FlagSimulationHooks::Forces DravFlagUnitManager::ForcesAtFrame(double frame) {
    Forces out;
    if (DravForcesManager* f = ForcesManager(); f != nullptr) {
        // The range and rate go in before the wind speed is asked for, so the answer can rest on
        // the scene's present values. Without a forces manager the default Forces are returned.
        if (const DravTrackManager* t = Tracks(); t != nullptr) f->SetAnimationRange(t->GetFrameEnd(), t->GetFramesPerSecond());
        out.windSpeed = f->WindSpeedAtFrame(frame);
        out.windDirAngle = f->windDirAngle;
        out.windDirElevation = f->windDirElevation;
        out.gravity = f->gravity;
    }
    return out;
}

// ---- Quick Size and loop frames ---------------------------------------------------------------

void DravFlagUnitManager::QuickSizeFlag(int32_t sizePreset, int32_t lockEdges, double& width, double& height,
                                        double poleLength, double& poleRadius, Point3& nudge) {
    if (lockEdges == FlagUnit::kLockNone) return;
    // These defaults serve the presets outside 1..4: the whole pole and no offset. On a pole of
    // length 10, kSizeSmall gives size 2, offset 3.5 and pole radius 0.1.
    double fraction = 1.0;
    double offset = 0.0;
    switch (sizePreset) {
        case kSizeSmall: fraction = 0.2, offset = 0.35 * poleLength; break;
        case kSizeMedium: fraction = 0.35, offset = 0.3 * poleLength; break;
        case kSizeLarge: fraction = 0.5, offset = 0.2 * poleLength; break;
        case kSizeHuge: fraction = 0.9, offset = 0.0; break;
        default: break;
    }
    if (sizePreset >= kSizeSmall && sizePreset <= kSizeHuge) poleRadius = 0.01 * poleLength;
    // The pole radius is already set at this point, so a lock value out of range leaves width,
    // height and nudge alone but not the radius.
    if (lockEdges < FlagUnit::kLockLeft || lockEdges > FlagUnit::kLockAll) return;

    const double size = fraction * poleLength;
    // A flag without width or height has no aspect to keep: it becomes square.
    double aspect = width / height;
    // 0 / 0 gives NaN and 5 / 0 infinity; both fail this test, as does an aspect of 0, which would
    // otherwise be a divisor below.
    if (!(std::isfinite(aspect) && aspect > 0.0)) aspect = 1.0;
    // The size goes to the width for top and bottom locks and to the height for the others, and
    // the aspect gives the other side. With size 2, a flag of 3 by 2 becomes 2 by 1.33 in the
    // first case and 3 by 2 in the rest.
    switch (lockEdges) {
        case FlagUnit::kLockTop:
        case FlagUnit::kLockBottom:
        case FlagUnit::kLockTopBottom:
            width = size;
            height = size / aspect;
            nudge = {0.0, 0.0, 0.0};
            break;
        case FlagUnit::kLockAll:
            height = size;
            width = aspect * size;
            nudge = {0.0, 0.0, 0.0};
            break;
        default:
            height = size;
            width = aspect * size;
            // Only these locks use the preset's offset, as a shift along y; the other cases reset
            // the nudge to zero.
            nudge = {0.0, offset, 0.0};
            break;
    }
}

FlagCluster* DravFlagUnitManager::FindFlag(const char* name) const {
    DravTrackManager* t = Tracks();
    SceneX* scene = t != nullptr ? t->Scene() : nullptr;
    return scene != nullptr && name != nullptr ? scene->FindObject<FlagCluster>(name) : nullptr;
}

int32_t DravFlagUnitManager::FindFlagLoopFrame(const char* objectName, int32_t referenceFrame, int32_t startFrame,
                                               int32_t searchLength, bool bothWays, double& outBestValue) {
    if (referenceFrame > startFrame) return -1;
    // The reference frame would match itself with distance 0, so the search starts one later:
    // reference 10 and start 10 begin at 11.
    if (referenceFrame == startFrame) startFrame = referenceFrame + 1;
    DravTrackManager* t = Tracks();
    if (t == nullptr) return -1;

    // Each return from here on first goes back to this frame.
    const double remembered = t->GetCurrentFrame();
    t->GoToFrame(referenceFrame, false, false, true);
    FlagCluster* flag = FindFlag(objectName);
    if (flag == nullptr || flag->Cloth() == nullptr) {
        t->GoToFrame(remembered, false, false, true);
        return -1;
    }
    // A copy is needed because the live cloth changes as the scene moves to other frames.
    ParticleSnapshot reference;
    reference.AssignParticles(flag->Cloth()->particles);

    double best = 10000000.0;
    int32_t bestFrame = -1;
    bool lost = false;
    // Examines one frame; false when the flag or its cloth went missing.
    auto examine = [&](int32_t g) {
        // A skipped frame answers true, which means carry on; false is kept for a missing flag or
        // cloth.
        if (g == referenceFrame || g > t->GetFrameEnd() || g < t->GetFrameStart()) return true;
        t->GoToFrame(g, false, false, true);
        // Looked up again after the move, so no pointer from an earlier frame is used.
        FlagCluster* current = FindFlag(objectName);
        if (current == nullptr || current->Cloth() == nullptr) return false;
        const double scale = current->Unit().scaleX;
        const double distance = current->Cloth()->MeanDistance(reference);
        if (distance < 0.0 || scale == 0.0) return true;  // not comparable
        // A distance of 0.6 at scaleX 2 counts as 0.3, so the size of the flag does not decide the
        // result.
        const double value = distance / scale;
        // On a tie the frame examined first stays: one ahead of the start before one behind it,
        // and the nearer before the farther.
        if (value < best) {
            best = value;
            bestFrame = g;
        }
        return true;
    };
    // Only frames of the scene's range are examined, so a long search ends at its ends.
    const int64_t last = std::min<int64_t>(int64_t(startFrame) + searchLength, t->GetFrameEnd());
    // Counted in 64 bits, since start plus length can pass the 32-bit limit; the scene's range
    // keeps g small enough for the cast. With start 20, length 50 and range 0..60 this pass covers
    // 20..60 and the backward one 19..0.
    for (int64_t g = startFrame; g <= last && !lost; ++g) lost = !examine(int32_t(g));
    // The second pass runs backwards from the start, over as many frames.
    const int64_t first = std::max<int64_t>(int64_t(startFrame) - searchLength, t->GetFrameStart());
    if (bothWays)
        for (int64_t g = int64_t(startFrame) - 1; g >= first && !lost; --g) lost = !examine(int32_t(g));

    t->GoToFrame(remembered, false, false, true);
    if (lost) return -1;
    // Written only when the search ran to its end. If no frame could be compared, it is 10000000.0
    // and the result is -1.
    outBestValue = best;
    return bestFrame;
}
