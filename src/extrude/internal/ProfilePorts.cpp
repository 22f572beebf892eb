#include "extrude/internal/ProfilePorts.h"

namespace extrude::detail {

static constexpr char kPreview2DFlatName[] = "Preview2DFlattenedProfile";
static constexpr char kPreview2DBoundsName[] = "Preview2DBounds";

ProfilePorts::ProfilePorts(Profile& ownerProfile, const ProfilePortStyle& portStyle)
    : style(portStyle),
      owner(ownerProfile),
      profile(ownerProfile, "Profile"),
      previewFlat(ownerProfile, "PreviewFlattenedProfile"),
      renderFlat(ownerProfile, "RenderFlattenedProfile"),
      previewBounds(ownerProfile, "PreviewBounds"),
      renderBounds(ownerProfile, "RenderBounds") {}

OutputPort* ProfilePorts::MakeOnFirstUse(std::string_view name) {
    if (name == kPreview2DFlatName) return &Preview2DFlat();
    if (name == kPreview2DBoundsName) return &Preview2DBounds();
    return nullptr;
}

Profile::FlattenedProfilePort& ProfilePorts::Preview2DFlat() {
    if (preview2DFlatPort != nullptr) return *preview2DFlatPort;
    preview2DFlatPort = std::make_unique<Profile::FlattenedProfilePort>(owner, kPreview2DFlatName);
    owner.AddNamedPort(preview2DFlatPort.get(), kPreview2DFlatName);
    preview2DFlatPort->SetSettings(LevelSettings(2));
    preview2DFlatPort->profileInput.Resolve(owner, "Profile");
    return *preview2DFlatPort;
}

Profile::BoundsPort& ProfilePorts::Preview2DBounds() {
    if (preview2DBoundsPort != nullptr) return *preview2DBoundsPort;
    preview2DBoundsPort = std::make_unique<Profile::BoundsPort>(owner, kPreview2DBoundsName);
    owner.AddNamedPort(preview2DBoundsPort.get(), kPreview2DBoundsName);
    preview2DBoundsPort->flattenedInput.Resolve(owner, kPreview2DFlatName);
    if (style.levelsKeepTheirSettings) preview2DBoundsPort->flattenedInput.SetRequiredSettings(LevelSettings(2));
    return *preview2DBoundsPort;
}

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
    OutputPort* all[] = {&profile, &previewFlat, &renderFlat, &previewBounds, &renderBounds};
    for (OutputPort* port : all) member.AddNamedPort(port, port->Name().CStr());
    previewFlat.SetSettings(LevelSettings(0));
    renderFlat.SetSettings(LevelSettings(1));
}

void ProfilePorts::Bind(Profile& member) {
    if (preview2DFlatPort != nullptr) preview2DFlatPort->profileInput.Resolve(member, "Profile");
    previewFlat.profileInput.Resolve(member, "Profile");
    renderFlat.profileInput.Resolve(member, "Profile");
    if (preview2DBoundsPort != nullptr) preview2DBoundsPort->flattenedInput.Resolve(member, kPreview2DFlatName);
    previewBounds.flattenedInput.Resolve(member, "PreviewFlattenedProfile");
    renderBounds.flattenedInput.Resolve(member, "RenderFlattenedProfile");
    if (!style.levelsKeepTheirSettings) return;
    if (preview2DBoundsPort != nullptr) preview2DBoundsPort->flattenedInput.SetRequiredSettings(LevelSettings(2));
    previewBounds.flattenedInput.SetRequiredSettings(LevelSettings(0));
    renderBounds.flattenedInput.SetRequiredSettings(LevelSettings(1));
}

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
    if (outStamp != nullptr) *outStamp = previewFlat.Stamp();
    return geometry;
}

ProfileGeometry* ProfilePorts::FlattenedBySegments(bool applyPointModifications, bool applyMirror,
                                                   int32_t segmentCount, double angle, bool segmentOption,
                                                   uint32_t* outStamp) {
    const auto s = Profile::FlattenedProfileSettings::BySegments(applyPointModifications, applyMirror,
                                                                 segmentCount, angle, segmentOption);
    auto* geometry = static_cast<ProfileGeometry*>(previewFlat.GetWith(s));
    if (outStamp != nullptr) *outStamp = previewFlat.Stamp();
    return geometry;
}

PolygonBox& ProfilePorts::Bounds2D(PolygonBox& out) {
    const auto* box = static_cast<const PolygonBox*>(previewBounds.Get());
    out = box != nullptr ? *box : PolygonBox{};
    return out;
}

ProfileGeometry* ProfilePorts::FlattenedForMode(int mode) {
    Profile::FlattenedProfilePort& port = mode == 2 ? Preview2DFlat() : mode == 1 ? renderFlat : previewFlat;
    if (!style.levelsKeepTheirSettings) return static_cast<ProfileGeometry*>(port.Get());
    return static_cast<ProfileGeometry*>(port.GetWith(LevelSettings(mode)));
}

}  // namespace extrude::detail
