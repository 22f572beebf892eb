#pragma once

#include "objects/ObjectC.h"

#include <cstdint>
#include <memory>

class CommandIO;
class FlagUnit;
class NameTable;
class ObjectP;
class SceneX;
class qvFlag;

/// The scene object of a waving flag: a cluster (type 1, "Flag") that owns its settings
/// (`FlagUnit`) and its cloth simulation, and keeps up to nine primitives in the scene as
/// its members, named after it: the cloth plane ("<name>|Flag"), up to four poles
/// ("|Pole1".."|Pole4") and four caps ("|Cap1".."|Cap4"). A refresh rebuilds the members
/// from the unit, records the scene's forces and the flag's placement frame by frame,
/// runs the simulation and copies the particles into the cloth mesh, interpolated
/// between two steps.
///
/// Update flags beyond the cluster's: 32 record and simulate again (adds 1024 too),
/// 1024 the cloth mesh is stale, 2048 size or simulation constants changed (rebuild the
/// cloth), 4096 poles or caps changed. Material parts: 0 cloth, 1 poles, 2 caps.
class FlagCluster : public ObjectC {
public:
    static constexpr uint32_t kUpdateSimulate = 32;
    static constexpr uint32_t kUpdateClothStale = 1024;
    static constexpr uint32_t kUpdateRebuildCloth = 2048;
    static constexpr uint32_t kUpdatePoles = 4096;

    /// The member name suffixes after "|", in member-list order.
    static constexpr const char* kMemberSuffixes[9] = {"Flag", "Pole1", "Pole2", "Pole3", "Pole4",
                                                       "Cap1", "Cap2", "Cap3", "Cap4"};

    /// A new flag with a default unit ("FlagCluster", 64 x 48, scale 10).
    FlagCluster(SceneX& scene, const char* name);
    /// A new flag taking the values of the unit when one is given.
    FlagCluster(SceneX& scene, const char* name, const FlagUnit* unit);
    /// A copy of another flag under a new name (unit values, not its simulation).
    FlagCluster(SceneX& scene, const char* name, const FlagCluster& source);
    /// A copy of a flag of another scene by the copy mode.
    FlagCluster(SceneX& scene, const FlagCluster& source, int32_t copyMode);
    ~FlagCluster() override;

    /// Makes this flag equal to another: object values, unit values, stacks, smoothness
    /// and crease angle; the simulation is dropped and rebuilt at the next refresh.
    void AssignFrom(const FlagCluster& source);

    // ---- Stored form -------------------------------------------------------------------

    /// The cluster's body, then the unit as a nested "FlagUnit" block.
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ObjectC-FlagCluster"; }

    // ---- Object operations -------------------------------------------------------------

    bool IsStale(int mode) override;
    int Refresh(int mode) override;
    void AddFlags(uint32_t mask) override;
    /// Steps the simulation to the scene frame (scaled by slow motion, after the
    /// pre-roll), or back to frame 0 when not active; the cloth mesh becomes stale.
    void SetDynamicsFrame(double frame, bool active) override;
    /// The cloth's simulation once a refresh built it.
    const qvSpringSystem* SpringSystem() const override;

    /// 0 for the cloth, 1 for a pole, 2 for a cap, else the fallback.
    int32_t PartOfMember(const SceneMember* member, int32_t fallback) const;
    /// Gives the members of the part (1 poles, 2 caps, else the cloth) the material,
    /// keeping the flag's own stack of the part in step.
    void AssignMaterialToPart(int32_t part, const char* materialName, bool front);

    FlagUnit& Unit() { return *unit; }
    const FlagUnit& Unit() const { return *unit; }
    /// The simulation, or null until a refresh builds it.
    qvFlag* Cloth() const { return cloth.get(); }
    double StepFraction() const { return stepFraction; }
    /// The member name of suffix i (0 the cloth, 1..4 poles, 5..8 caps).
    void MemberName(int i, char (&out)[SceneMember::kNameSize]) const;

private:
    void Init();
    void RegisterFlagCommands();
    /// Builds or resizes the poles and caps and deletes those not wanted.
    void UpdatePolesAndCaps(SceneX& scene, Object* (&found)[9], double x, double y);
    void RecordAndSimulate();
    void CopyParticlesToCloth(ObjectP& plane, int mode, const Matrix4& savedMatrix);

    std::unique_ptr<FlagUnit> unit;
    std::unique_ptr<qvFlag> cloth;
    double stepFraction = 0.0;
};
