#include "extrude/internal/ProfileIPorts.h"

namespace extrude::detail {

ProfileIPorts::ProfileIPorts(Profile& owner)
    : profile(owner, "Profile"),
      preview2DFlat(owner, "Preview2DFlattenedProfile"),
      previewFlat(owner, "PreviewFlattenedProfile"),
      renderFlat(owner, "RenderFlattenedProfile"),
      preview2DBounds(owner, "Preview2DBounds"),
      previewBounds(owner, "PreviewBounds"),
      renderBounds(owner, "RenderBounds") {}

static void SetDefaults(Profile::FlattenedProfileSettings& s, double tolerance, bool boxCorners) {
    s.tolerance = tolerance;
    s.angle = 30.0;
    s.applyPointModifications = true;
    s.applyMirror = false;
    s.runUpward = false;
    s.minimumArea = 0.0;
    s.segmentMode = 0;
    s.segmentCount = 0;
    s.segmentOption = false;
    s.boundingCorners = boxCorners;
}

void ProfileIPorts::Register(Profile& owner) {
    OutputPort* all[] = {&profile, &preview2DFlat, &previewFlat, &renderFlat, &preview2DBounds, &previewBounds,
                         &renderBounds};
    for (OutputPort* port : all) owner.AddNamedPort(port, port->Name().CStr());
    // The flat editing view shows the anchor box corners so that an outline can be picked
    // by its extent; the 3D levels do not want the loose vertices.
    SetDefaults(preview2DSettings, 0.1, true);
    SetDefaults(previewSettings, 1.5, false);
    SetDefaults(renderSettings, 1.5, false);
    preview2DFlat.SetSettings(preview2DSettings);
    previewFlat.SetSettings(previewSettings);
    renderFlat.SetSettings(renderSettings);
}

void ProfileIPorts::Bind(Profile& owner) {
    preview2DFlat.profileInput.Resolve(owner, "Profile");
    previewFlat.profileInput.Resolve(owner, "Profile");
    renderFlat.profileInput.Resolve(owner, "Profile");
    renderBounds.flattenedInput.Resolve(owner, "RenderFlattenedProfile");
    previewBounds.flattenedInput.Resolve(owner, "PreviewFlattenedProfile");
    preview2DBounds.flattenedInput.Resolve(owner, "Preview2DFlattenedProfile");
}

ProfileGeometry* ProfileIPorts::FlattenedByTolerance(bool applyPointModifications, bool applyMirror, bool runUpward,
                                                     double tolerance, double angle, uint32_t* outStamp) {
    Profile::FlattenedProfileSettings s;
    s.applyPointModifications = applyPointModifications;
    s.applyMirror = applyMirror;
    s.runUpward = runUpward;
    s.tolerance = tolerance;
    s.angle = angle;
    s.segmentCount = 20;
    auto* geometry = static_cast<ProfileGeometry*>(previewFlat.GetWith(s));
    if (outStamp != nullptr) *outStamp = previewFlat.Stamp();
    return geometry;
}

ProfileGeometry* ProfileIPorts::FlattenedBySegments(bool applyPointModifications, bool applyMirror,
                                                    int32_t segmentCount, double angle, bool segmentOption,
                                                    uint32_t* outStamp) {
    const auto s = Profile::FlattenedProfileSettings::BySegments(applyPointModifications, applyMirror,
                                                                 segmentCount, angle, segmentOption);
    auto* geometry = static_cast<ProfileGeometry*>(previewFlat.GetWith(s));
    if (outStamp != nullptr) *outStamp = previewFlat.Stamp();
    return geometry;
}

PolygonBox& ProfileIPorts::Bounds2D(PolygonBox& out) {
    const auto* box = static_cast<const PolygonBox*>(previewBounds.Get());
    out = box != nullptr ? *box : PolygonBox{};
    return out;
}

ProfileGeometry* ProfileIPorts::FlattenedForMode(int mode) {
    if (mode == 2) return static_cast<ProfileGeometry*>(preview2DFlat.Get());
    if (mode == 1) return static_cast<ProfileGeometry*>(renderFlat.Get());
    return static_cast<ProfileGeometry*>(previewFlat.Get());
}

}  // namespace extrude::detail
