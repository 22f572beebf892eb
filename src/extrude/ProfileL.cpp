/*
 * Holds a profile that refers to an entry of the built-in bevel library by index and works on its
 * own copy of that entry's outline. The scene text stores just the index and a load command, so
 * reading a scene fetches the outline from the library again. The index must therefore be set
 * before the load. Flattening, bounds and stamps go through the ports object, which holds the
 * copy. A separate function gives a user scene its profile for an entry, reusing one of the same
 * name if present.
 */
#include "extrude/ProfileL.h"

#include "extrude/internal/ProfilePorts.h"
#include "extrude/internal/ProfileCommands.h"

#include "scene/BuiltinBevelScene.h"
#include "scene/SceneX.h"
#include "geometry2d/InputProfile2.h"
#include "foundation/CommandIO.h"

#include <cstdio>
#include <cstring>

using extrude::detail::ProfilePorts;

// ---- Construction ------------------------------------------------------------------

static NameTable& ProfileLCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* ProfileL::CommandTable() const { return &ProfileLCommands(); }

static void RegisterProfileLCommands(ProfileL& profile);

ProfileL::ProfileL(SceneX& scene, const char* name)
    : Profile(scene, name), ports(std::make_unique<ProfilePorts>(*this, extrude::detail::kOutlineProfilePorts)) {
    SetUp();
}

ProfileL::ProfileL(SceneX& scene, const char* name, const ProfileL& other)
    : Profile(scene, name), libIdx(other.libIdx), ports(std::make_unique<ProfilePorts>(*this, extrude::detail::kOutlineProfilePorts)) {
    SetUp();
    // The outline comes from the other profile, not from the library, so changes made to it there
    // carry over.
    ports->profile.SetOutline(other.ports->profile.outline);
}

ProfileL::ProfileL(SceneX& scene, const ProfileL& other, int32_t copyMode)
    : Profile(scene, other, copyMode), libIdx(other.libIdx), ports(std::make_unique<ProfilePorts>(*this, extrude::detail::kOutlineProfilePorts)) {
    SetUp();
    ports->profile.SetOutline(other.ports->profile.outline);
}

ProfileL::~ProfileL() { ports.reset(); }

void ProfileL::SetUp() {
    // Runs for the first profile of this class only; the handlers then serve all later ones.
    static const bool registered = (RegisterProfileLCommands(*this), true);
    (void)registered;
    ports->Register(*this);
    BindPorts();
}

OutputPort* ProfileL::MakePortOnFirstUse(std::string_view name) {
    if (OutputPort* port = ports->MakeOnFirstUse(name); port != nullptr) return port;
    return Profile::MakePortOnFirstUse(name);
}

void ProfileL::BindPorts() { ports->Bind(*this); }

// ---- Values ------------------------------------------------------------------------

void ProfileL::AssignFrom(const ProfileL& other) {
    if (this == &other) return;
    libIdx = other.libIdx;
    ports->profile.SetOutline(other.ports->profile.outline);
}

// Records the index and renews the stamp, but leaves the outline as it is until LoadFromLibrary
// runs.
void ProfileL::SetLibIdx(int32_t index) {
    libIdx = index;
    ports->profile.TakeNewStamp();
}

// A library entry's outline as a scene receives it. Some entries store their ends a hair
// off the front and back faces (y 0.0049 and 99.996101); the side rings built from such an
// outline miss the faces' edges by that much and leave the solid open along every edge of
// the face. The ends are snapped onto (0, 0) and (0, 100) as an edited `ProfileI` does.
static void TakeLibraryOutline(ProfileL& profile, const InputProfile2& source) {
    profile.SetOutline(source);
    // Snapping works on the profile's copy and so must follow SetOutline; done before, it would be
    // overwritten.
    profile.Outline()->SnapPointsNearOrigin();
}

bool ProfileL::LoadFromLibrary() {
    Profile* entry = GetBuiltinBevel(libIdx);
    // False for an index without an entry, and also when this profile is itself the library entry,
    // which has nothing to copy from. The outline is then left unchanged.
    if (entry == nullptr || entry == this) return false;
    const InputProfile2* source = entry->Outline();
    if (source == nullptr) return false;
    TakeLibraryOutline(*this, *source);
    return true;
}

void ProfileL::SetOutline(const InputProfile2& outline) { ports->profile.SetOutline(outline); }

Profile::ProfilePort& ProfileL::OutlinePort() { return ports->profile; }

// ---- Profile operations ------------------------------------------------------------

uint32_t ProfileL::OutlineStamp() { return ports->profile.Stamp(); }

InputProfile2* ProfileL::Outline() { return &ports->profile.outline; }

bool ProfileL::OutlineChanged() {
    const bool changed = Profile::OutlineChanged();
    // Takes a new stamp but does not snap points near the origin, as ProfileI does after an edit.
    ports->profile.TakeNewStamp();
    return changed;
}

ProfileGeometry* ProfileL::FlattenedByTolerance(bool applyPointModifications, bool applyMirror, bool runUpward,
                                                double tolerance, double angle, uint32_t* outStamp) {
    return ports->FlattenedByTolerance(applyPointModifications, applyMirror, runUpward, tolerance, angle, outStamp);
}

ProfileGeometry* ProfileL::FlattenedBySegments(bool applyPointModifications, bool applyMirror, int32_t segmentCount,
                                               double angle, bool segmentOption, uint32_t* outStamp) {
    return ports->FlattenedBySegments(applyPointModifications, applyMirror, segmentCount, angle, segmentOption,
                                      outStamp);
}

PolygonBox& ProfileL::Bounds2D(PolygonBox& out) { return ports->Bounds2D(out); }

ProfileGeometry* ProfileL::FlattenedForMode(int mode) { return ports->FlattenedForMode(mode); }

// ---- Scene-command text ------------------------------------------------------------

int ProfileL::WriteBody(CommandIO& stream) {
    const int result = SceneMember::WriteBody(stream);
    // Must be written before the load line, because reading runs the commands in order: for index
    // 7, "libIdx 7" sets the index that "load" then looks up. Points of the outline are not
    // written.
    stream.PrintLine("libIdx %d\n", libIdx);
    stream.PrintLine("load\n");
    return result;
}

static ProfileL& AsProfile(CommandEnabler& object) { return static_cast<ProfileL&>(object); }

static int HandleLibIdx(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    // The number is not checked against the library here; one without an entry shows up as a
    // failure at load.
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    AsProfile(object).SetLibIdx(value);
    return kCommandOk;
}

static int HandleLoad(CommandIO&, CommandEnabler& object) {
    // A failed lookup fails the command, so a missing entry is reported to the reader of the
    // scene.
    return AsProfile(object).LoadFromLibrary() ? kCommandOk : kCommandFailed;
}

static int HandleEnd(CommandIO& stream, CommandEnabler& object) {
    ProfileL& profile = AsProfile(object);
    profile.Outline()->NormalizeHandles();
    return extrude::detail::ReadBlockEnd(stream, profile.ClassName());
}

static void RegisterProfileLCommands(ProfileL& profile) {
    profile.RegisterCommand("name", &SceneMember::NameCommand);
    // These keywords must stay the same as those WriteBody prints, or written scenes can't be read
    // back.
    profile.RegisterCommand("libIdx", HandleLibIdx);
    profile.RegisterCommand("load", HandleLoad);
    profile.RegisterCommand("end", HandleEnd);
}

// ---- The library in user scenes ----------------------------------------------------

Profile* GetOrCopyBuiltinBevel(SceneX* scene, int32_t index) {
    if (scene == nullptr) return nullptr;
    Profile* entry = GetBuiltinBevel(index);
    if (entry == nullptr) return nullptr;
    const char* name = entry->GetName();
    // The match is by name alone, so a second request for an entry returns the scene's existing
    // profile with whatever changes it has had since.
    if (Profile* existing = scene->FindProfile(name); existing != nullptr) return existing;
    // A member of another kind may hold the name; the new profile then gets a free one.
    char unique[SceneMember::kNameSize] = {};
    // Copied into a buffer because MakeUniqueName changes the name in place; snprintf cuts a
    // longer name to fit.
    std::snprintf(unique, sizeof unique, "%s", name);
    if (scene->FindMember(unique) != nullptr) scene->MakeUniqueName(unique);
    auto* profile = new ProfileL(*scene, unique);  // the scene owns it
    // Stored so that the profile, once written out, loads the same entry again.
    profile->SetLibIdx(index);
    // An entry without an outline still yields a profile, which then stays empty.
    if (const InputProfile2* source = entry->Outline(); source != nullptr) TakeLibraryOutline(*profile, *source);
    return profile;
}
