#include "extrude/internal/ProfilePorts.h"

namespace extrude::detail {

ProfilePorts::ProfilePorts(Profile& owner, const ProfilePortStyle& portStyle)
    : style(portStyle),
      profile(owner, "Profile"),
      preview2DFlat(owner, "Preview2DFlattenedProfile"),
      previewFlat(owner, "PreviewFlattenedProfile"),
      renderFlat(owner, "RenderFlattenedProfile"),
      preview2DBounds(owner, "Preview2DBounds"),
      previewBounds(owner, "PreviewBounds"),
      renderBounds(owner, "RenderBounds") {}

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

void ProfilePorts::Register(Profile& owner) {
    OutputPort* all[] = {&profile, &preview2DFlat, &previewFlat, &renderFlat, &preview2DBounds, &previewBounds,
                         &renderBounds};
    for (OutputPort* port : all) owner.AddNamedPort(port, port->Name().CStr());
    preview2DFlat.SetSettings(LevelSettings(2));
    previewFlat.SetSettings(LevelSettings(0));
    renderFlat.SetSettings(LevelSettings(1));
}

void ProfilePorts::Bind(Profile& owner) {
    preview2DFlat.profileInput.Resolve(owner, "Profile");
    previewFlat.profileInput.Resolve(owner, "Profile");
    renderFlat.profileInput.Resolve(owner, "Profile");
    preview2DBounds.flattenedInput.Resolve(owner, "Preview2DFlattenedProfile");
    previewBounds.flattenedInput.Resolve(owner, "PreviewFlattenedProfile");
    renderBounds.flattenedInput.Resolve(owner, "RenderFlattenedProfile");
    if (!style.levelsKeepTheirSettings) return;
    preview2DBounds.flattenedInput.SetRequiredSettings(LevelSettings(2));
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
    Profile::FlattenedProfilePort& port = mode == 2 ? preview2DFlat : mode == 1 ? renderFlat : previewFlat;
    if (!style.levelsKeepTheirSettings) return static_cast<ProfileGeometry*>(port.Get());
    return static_cast<ProfileGeometry*>(port.GetWith(LevelSettings(mode)));
}

}  // namespace extrude::detail
