/*
 * Supplies a profile's outline, its flattenings at three quality levels and the bounds of each.
 * The outline port and the Preview and Render flattenings exist from construction; the Preview2D
 * flattening and the bounds ports are built, named and linked when first asked for. Register
 * enters the early ports and sets their defaults, and Bind links whatever exists by then. Requests
 * by tolerance or by segments go through the Preview flattening with their own settings, so the
 * style decides whether a level's result follows them or insists on its own.
 */
#include "extrude/internal/ProfilePorts.h"

namespace extrude::detail {

static constexpr char kPreview2DFlatName[] = "Preview2DFlattenedProfile";
// By mode: Preview, Render, Preview2D.
static constexpr const char* kFlatNames[3] = {"PreviewFlattenedProfile", "RenderFlattenedProfile",
                                              kPreview2DFlatName};
// Indexed like kFlatNames: BoundsFor pairs the two tables by slot, so their order must stay the
// same.
static constexpr const char* kBoundsNames[3] = {"PreviewBounds", "RenderBounds", "Preview2DBounds"};

// Folds any mode but 1 and 2 to slot 0, so the result can index the three-element tables: mode 7
// or -1 gives Preview.
static int ModeSlot(int mode) { return mode == 2 || mode == 1 ? mode : 0; }

ProfilePorts::ProfilePorts(Profile& ownerProfile, const ProfilePortStyle& portStyle)
    : style(portStyle),
      owner(ownerProfile),
      profile(ownerProfile, "Profile"),
      previewFlat(ownerProfile, "PreviewFlattenedProfile"),
      renderFlat(ownerProfile, "RenderFlattenedProfile") {}

// Preview, Render and outline names give null here, because those ports are plain members entered
// by Register.
OutputPort* ProfilePorts::MakeOnFirstUse(std::string_view name) {
    if (name == kPreview2DFlatName) return &Preview2DFlat();
    for (int mode = 0; mode < 3; ++mode)
        if (name == kBoundsNames[mode]) return &BoundsFor(mode);
    return nullptr;
}

Profile::FlattenedProfilePort& ProfilePorts::Preview2DFlat() {
    if (preview2DFlatPort != nullptr) return *preview2DFlatPort;
    preview2DFlatPort = std::make_unique<Profile::FlattenedProfilePort>(owner, kPreview2DFlatName);
    // A port made this late missed Register and Bind, so it gets its table entry, settings and
    // outline link here.
    owner.AddNamedPort(preview2DFlatPort.get(), kPreview2DFlatName);
    preview2DFlatPort->SetSettings(LevelSettings(2));
    preview2DFlatPort->profileInput.Resolve(owner, "Profile");
    return *preview2DFlatPort;
}

Profile::BoundsPort& ProfilePorts::BoundsFor(int mode) {
    const int slot = ModeSlot(mode);
    std::unique_ptr<Profile::BoundsPort>& port = boundsPorts[slot];
    if (port != nullptr) return *port;
    port = std::make_unique<Profile::BoundsPort>(owner, kBoundsNames[slot]);
    owner.AddNamedPort(port.get(), kBoundsNames[slot]);
    // Linked by name to the flattening of the same slot, so slot 1 reads RenderFlattenedProfile.
    port->flattenedInput.Resolve(owner, kFlatNames[slot]);
    // Without this, the Preview bounds would follow whatever settings FlattenedByTolerance or
    // FlattenedBySegments last put to the shared Preview flattening.
    if (style.levelsKeepTheirSettings) port->flattenedInput.SetRequiredSettings(LevelSettings(slot));
    return *port;
}

// Preview and Render get equal settings; Preview2D differs in its finer tolerance (0.1 against
// 1.5) and, where the style asks for it, in the box corners.
Profile::FlattenedProfileSettings ProfilePorts::LevelSettings(int mode) const {
    Profile::FlattenedProfileSettings s;
    s.tolerance = mode == 2 ? 0.1 : 1.5;
    s.angle = 30.0;
    s.applyPointModifications = style.applyPointModifications;
    s.applyMirror = false;
    s.runUpward = false;
    s.minimumArea = 0.0;
    s.segmentMode = 0;
    s.segmentCount = 0;
    s.segmentOption = false;
    s.boundingCorners = mode == 2 && style.boxCornersIn2D;
    return s;
}

void ProfilePorts::Register(Profile& member) {
    OutputPort* all[] = {&profile, &previewFlat, &renderFlat};
    for (OutputPort* port : all) member.AddNamedPort(port, port->Name().CStr());
    previewFlat.SetSettings(LevelSettings(0));
    renderFlat.SetSettings(LevelSettings(1));
}

// Only ports that already exist are linked; those made later link themselves to the owner as they
// are made.
void ProfilePorts::Bind(Profile& member) {
    if (preview2DFlatPort != nullptr) preview2DFlatPort->profileInput.Resolve(member, "Profile");
    previewFlat.profileInput.Resolve(member, "Profile");
    renderFlat.profileInput.Resolve(member, "Profile");
    for (int slot = 0; slot < 3; ++slot) {
        if (boundsPorts[slot] == nullptr) continue;
        boundsPorts[slot]->flattenedInput.Resolve(member, kFlatNames[slot]);
        if (style.levelsKeepTheirSettings)
            boundsPorts[slot]->flattenedInput.SetRequiredSettings(LevelSettings(slot));
    }
}

// Asks the Preview flattening, whatever level the caller works for. Settings not assigned here
// keep the defaults of FlattenedProfileSettings.
ProfileGeometry* ProfilePorts::FlattenedByTolerance(bool applyPointModifications, bool applyMirror, bool runUpward,
                                                    double tolerance, double angle, uint32_t* outStamp) {
    Profile::FlattenedProfileSettings s;
    s.applyPointModifications = applyPointModifications;
    s.applyMirror = applyMirror;
    s.runUpward = runUpward;
    s.tolerance = tolerance;
    s.angle = angle;
    s.segmentCount = style.toleranceSegmentCount;
    auto* geometry = static_cast<ProfileGeometry*>(previewFlat.GetWith(s));
    // Read after GetWith, so the stamp is the one the port has once this request is served.
    if (outStamp != nullptr) *outStamp = previewFlat.Stamp();
    return geometry;
}

// Shares the Preview flattening with FlattenedByTolerance, so the two requests replace each
// other's settings on one port.
ProfileGeometry* ProfilePorts::FlattenedBySegments(bool applyPointModifications, bool applyMirror,
                                                   int32_t segmentCount, double angle, bool segmentOption,
                                                   uint32_t* outStamp) {
    const auto s = Profile::FlattenedProfileSettings::BySegments(applyPointModifications, applyMirror,
                                                                 segmentCount, angle, segmentOption);
    auto* geometry = static_cast<ProfileGeometry*>(previewFlat.GetWith(s));
    if (outStamp != nullptr) *outStamp = previewFlat.Stamp();
    return geometry;
}

// Uses the Preview bounds (slot 0). When there is no box, out is reset to a default PolygonBox
// rather than left with its old contents.
PolygonBox& ProfilePorts::Bounds2D(PolygonBox& out) {
    const auto* box = static_cast<const PolygonBox*>(BoundsFor(0).Get());
    out = box != nullptr ? *box : PolygonBox{};
    return out;
}

ProfileGeometry* ProfilePorts::FlattenedForMode(int mode) {
    Profile::FlattenedProfilePort& port = mode == 2 ? Preview2DFlat() : mode == 1 ? renderFlat : previewFlat;
    // Here the port answers with the settings it was last asked with; below, the level's own
    // settings are asked for again on each call.
    if (!style.levelsKeepTheirSettings) return static_cast<ProfileGeometry*>(port.Get());
    return static_cast<ProfileGeometry*>(port.GetWith(LevelSettings(mode)));
}

}  // namespace extrude::detail
