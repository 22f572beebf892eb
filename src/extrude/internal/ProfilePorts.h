#pragma once

#include "objects/Profile.h"

#include <cstdint>

namespace extrude::detail {

/// The seven ports of a profile that holds its own outline (`ProfileI`, `ProfileL`): the
/// outline, its three flattenings and their three bounds, with the flattenings' default
/// settings. A field of its profile; constructed after the `Profile` base and destroyed
/// before it, ports in reverse order.
struct ProfileIPorts {
    explicit ProfileIPorts(Profile& owner);

    /// Enters the ports in the owner's named-port table and gives the flattening ports
    /// their default settings.
    void Register(Profile& owner);
    /// Links the flattenings to the outline and each bounds port to the flattening of its
    /// own quality level.
    void Bind(Profile& owner);

    ProfileGeometry* FlattenedByTolerance(bool applyPointModifications, bool applyMirror, bool runUpward,
                                          double tolerance, double angle, uint32_t* outStamp);
    ProfileGeometry* FlattenedBySegments(bool applyPointModifications, bool applyMirror, int32_t segmentCount,
                                         double angle, bool segmentOption, uint32_t* outStamp);
    PolygonBox& Bounds2D(PolygonBox& out);
    ProfileGeometry* FlattenedForMode(int mode);

    Profile::ProfilePort profile;
    Profile::FlattenedProfilePort preview2DFlat;
    Profile::FlattenedProfilePort previewFlat;
    Profile::FlattenedProfilePort renderFlat;
    Profile::BoundsPort preview2DBounds;
    Profile::BoundsPort previewBounds;
    Profile::BoundsPort renderBounds;
    Profile::FlattenedProfileSettings preview2DSettings;
    Profile::FlattenedProfileSettings previewSettings;
    Profile::FlattenedProfileSettings renderSettings;
};

}  // namespace extrude::detail
