/*
 * Keeps an editable outline in an output port, together with the file and layer names it is
 * labelled with, and reads and writes all three as scene text. Edits go straight to the port's
 * outline; a new stamp or a dirty mark then tells users of the port that earlier flattenings no
 * longer fit. Flattening and bounds requests are handed to the same ports object. When a block is
 * read, the handlers fill the names, the outline is pushed on the stream to be filled in place,
 * and the end handler tidies the handles and renews the stamp.
 */
#include "extrude/ProfileI.h"

#include "extrude/internal/ProfilePorts.h"
#include "extrude/internal/ProfileCommands.h"

#include "scene/SceneX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/InputProfile2.h"
#include "foundation/CommandIO.h"
#include "foundation/FilePaths.h"
#include "foundation/PathString.h"
#include "foundation/SceneTextValues.h"

#include <algorithm>
#include <cstring>
#include <string>

using extrude::detail::ProfilePorts;

// ---- Construction ------------------------------------------------------------------

static NameTable& ProfileICommands() {
    // Built on first use and shared by all profiles of this class, so it exists before the first
    // constructor registers commands in it.
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* ProfileI::CommandTable() const { return &ProfileICommands(); }

static void RegisterProfileICommands(ProfileI& profile);

// Null counts as empty, and longer text is cut to leave room for the terminator: 300 characters
// into a buffer of 257 keep 256. The size must be at least 1, or size - 1 wraps around, and text
// must not overlap the destination because of memcpy.
static void CopyBounded(char* destination, size_t size, const char* text) {
    if (text == nullptr) text = "";
    const size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(destination, text, n);
    destination[n] = '\0';
}

ProfileI::ProfileI(SceneX& scene, const char* name)
    : Profile(scene, name), ports(std::make_unique<ProfilePorts>(*this, extrude::detail::kOutlineProfilePorts)) {
    // Runs in the body because it uses the ports, which exist only once the members are
    // initialised.
    SetUp();
}

ProfileI::ProfileI(SceneX& scene, const char* name, const ProfileI& other)
    : Profile(scene, name), ports(std::make_unique<ProfilePorts>(*this, extrude::detail::kOutlineProfilePorts)) {
    SetUp();
    CopyBounded(fileName, sizeof fileName, other.fileName);
    CopyBounded(layerName, sizeof layerName, other.layerName);
    // Only the outline is taken over; the ports object is this profile's own and never shared with
    // the other.
    ports->profile.SetOutline(other.ports->profile.outline);
}

ProfileI::ProfileI(SceneX& scene, const ProfileI& other, int32_t copyMode)
    : Profile(scene, other, copyMode), ports(std::make_unique<ProfilePorts>(*this, extrude::detail::kOutlineProfilePorts)) {
    SetUp();
    CopyBounded(fileName, sizeof fileName, other.fileName);
    CopyBounded(layerName, sizeof layerName, other.layerName);
    ports->profile.SetOutline(other.ports->profile.outline);
}

// The ports go first (in reverse order of construction), then the base.
ProfileI::~ProfileI() { ports.reset(); }

void ProfileI::SetUp() {
    // The initialiser of a local static runs once, so the first profile made registers the
    // handlers and later ones skip it.
    static const bool registered = (RegisterProfileICommands(*this), true);
    (void)registered;
    ports->Register(*this);
    // Virtual, but called during construction it runs this class's version even if a derived class
    // overrides it.
    BindPorts();
}

OutputPort* ProfileI::MakePortOnFirstUse(std::string_view name) {
    // This class's own ports are tried first; a name they don't know goes to the base.
    if (OutputPort* port = ports->MakeOnFirstUse(name); port != nullptr) return port;
    return Profile::MakePortOnFirstUse(name);
}

void ProfileI::BindPorts() { ports->Bind(*this); }

// ---- Values ------------------------------------------------------------------------

void ProfileI::SetFileName(const char* text) { CopyBounded(fileName, sizeof fileName, text); }

void ProfileI::SetFileNameFromNativePath(const char* path) {
    PathString converted;
    // Conversion comes before the cut, so the length limit applies to the converted path. Null is
    // stored as an empty name.
    ConvertNativePath(converted, path != nullptr ? path : "");
    SetFileName(converted.CStr());
}

void ProfileI::SetLayerName(const char* text) { CopyBounded(layerName, sizeof layerName, text); }

void ProfileI::AssignFrom(const ProfileI& other) {
    // Without this test CopyBounded would memcpy each name onto itself.
    if (this == &other) return;
    CopyBounded(fileName, sizeof fileName, other.fileName);
    CopyBounded(layerName, sizeof layerName, other.layerName);
    ports->profile.SetOutline(other.ports->profile.outline);
    ports->profile.SetDirty();
}

void ProfileI::SetOutline(const InputProfile2& outline) { ports->profile.SetOutline(outline); }

Profile::ProfilePort& ProfileI::OutlinePort() { return ports->profile; }

void ProfileI::NormalizeDirection() { ports->profile.outline.NormalizeDirection(); }

void ProfileI::SnapPointsNearOrigin() { ports->profile.outline.SnapPointsNearOrigin(); }

// Empties the outline first, then builds one shape and appends it. An unknown type returns before
// the append, so the outline stays empty, yet it still gets a profile code and a new stamp, since
// the old content is gone.
void ProfileI::SetShape(int32_t type, double width, double height) {
    InputProfile2& outline = ports->profile.outline;
    outline.Clear();
    CompositeCurve2 shape;
    switch (type) {
        case 1:
            shape.MakeArch(width, height);
            break;
        case 2:
            shape.MakeLine(width, height, false);
            break;
        case 3:
            shape.MakeLine(width, height, true);
            break;
        case 4:
            shape.MakeRectangle(width, height);
            break;
        case 5:
            // Stays a parametric shape, so the editors can still change its corners.
            shape.shapeType = CompositeCurve2::ROUND_RECT;
            shape.shapeWidth = width;
            shape.shapeHeight = height;
            shape.p1 = 0.0;
            // Builds the curves from the fields set above, so it must come after them.
            shape.RebuildShape();
            break;
        case 6:
            shape.MakeEllipse(width, height);
            break;
        case 7:
            shape.MakeTriangle(width, height);
            break;
        case 8:
            shape.MakePolygon(width, height, 6);
            break;
        case 9:
            shape.MakeStar(width, height, 5, 0.66666667, 0.0, 0.0);
            break;
        case 10:
            shape.MakePlus(width, height, 0.666667, 0.666667, 0.5, 0.5);
            break;
        default:
            SetProfileCode(2);
            ports->profile.TakeNewStamp();
            return;
    }
    // Only the plain line, type 2, gets code 0; the line as a Bezier curve, type 3, gets 2 like
    // the other shapes.
    SetProfileCode(type == 2 ? 0 : 2);
    shape.UpdateAttachments();
    outline.outlines.Append(shape);
    outline.NormalizeDirection();
    ports->profile.TakeNewStamp();
}

// ---- Profile operations ------------------------------------------------------------

uint32_t ProfileI::OutlineStamp() { return ports->profile.Stamp(); }

InputProfile2* ProfileI::Outline() { return &ports->profile.outline; }

bool ProfileI::OutlineChanged() {
    // The base's answer is kept and returned as it is; the snapping below does not influence it.
    const bool changed = Profile::OutlineChanged();
    ports->profile.outline.SnapPointsNearOrigin();
    ports->profile.SetDirty();
    return changed;
}

ProfileGeometry* ProfileI::FlattenedByTolerance(bool applyPointModifications, bool applyMirror, bool runUpward,
                                                double tolerance, double angle, uint32_t* outStamp) {
    return ports->FlattenedByTolerance(applyPointModifications, applyMirror, runUpward, tolerance, angle, outStamp);
}

ProfileGeometry* ProfileI::FlattenedBySegments(bool applyPointModifications, bool applyMirror, int32_t segmentCount,
                                               double angle, bool segmentOption, uint32_t* outStamp) {
    return ports->FlattenedBySegments(applyPointModifications, applyMirror, segmentCount, angle, segmentOption,
                                      outStamp);
}

PolygonBox& ProfileI::Bounds2D(PolygonBox& out) { return ports->Bounds2D(out); }

ProfileGeometry* ProfileI::FlattenedForMode(int mode) { return ports->FlattenedForMode(mode); }

// ---- Scene-command text ------------------------------------------------------------

int ProfileI::WriteBody(CommandIO& stream) {
    const int result = SceneMember::WriteBody(stream);
    scenetext::PrintQuoted(stream, "filename", fileName);
    scenetext::PrintQuoted(stream, "layer", layerName);
    const int outlineResult = ports->profile.outline.WriteBlock(stream);
    // The names and the outline are written even if the base reported a failure. The base's
    // failure is returned first, otherwise the outline's result.
    return result != kCommandOk ? result : outlineResult;
}

// The cast is not checked at run time; it relies on these handlers being registered through a
// ProfileI.
static ProfileI& AsProfile(CommandEnabler& object) { return static_cast<ProfileI&>(object); }

static int HandleFileName(CommandIO& stream, CommandEnabler& object) {
    char token[ProfileI::kFileNameSize] = {};
    // A missing token fails the command and leaves the stored name unchanged.
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    AsProfile(object).SetFileNameFromNativePath(token);
    return kCommandOk;
}

static int HandleLayer(CommandIO& stream, CommandEnabler& object) {
    char token[ProfileI::kLayerNameSize] = {};
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    AsProfile(object).SetLayerName(token);
    return kCommandOk;
}

static int HandleBegin(CommandIO& stream, CommandEnabler& object) {
    char token[SceneMember::kPortNameSize] = {};
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    InputProfile2* outline = AsProfile(object).Outline();
    // The block must name the outline's class. The profile's own outline is pushed, not a copy, so
    // what is read into it needs no copying back.
    if (std::strcmp(token, outline->ClassName()) != 0) return kCommandFailed;
    stream.PushObject(outline);
    return kCommandOk;
}

static int HandleEnd(CommandIO& stream, CommandEnabler& object) {
    ProfileI& profile = AsProfile(object);
    profile.Outline()->NormalizeHandles();
    // The lines read may have changed the outline: its flattenings are stale.
    profile.OutlinePort().TakeNewStamp();
    return extrude::detail::ReadBlockEnd(stream, profile.ClassName());
}

// Reading the Illustrator file itself belongs to the import code; inside a scene block
// the line is refused.
static int HandleLoad(CommandIO&, CommandEnabler&) { return kCommandFailed; }

static void RegisterProfileICommands(ProfileI& profile) {
    profile.RegisterCommand("name", &SceneMember::NameCommand);
    profile.RegisterCommand("filename", HandleFileName);
    profile.RegisterCommand("layer", HandleLayer);
    profile.RegisterCommand("begin", HandleBegin);
    profile.RegisterCommand("end", HandleEnd);
    profile.RegisterCommand("load", HandleLoad);
}
