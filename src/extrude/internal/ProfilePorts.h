#pragma once

#include "objects/Profile.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace extrude::detail {

/// What sets one kind of profile's flattenings apart.
struct ProfilePortStyle {
    /// The levels' flattenings apply the point modifications by default.
    bool applyPointModifications;
    /// The flat editing level's flattening adds the anchor box's corners, so that an
    /// outline can be picked by its extent; the 3D levels never want the loose vertices.
    bool boxCornersIn2D;
    /// Each level's flattening and bounds are made with the level's own settings whatever
    /// a flattening was asked with last; else they keep the settings asked last.
    bool levelsKeepTheirSettings;
    /// The segment count a flattening by tolerance is asked with.
    int32_t toleranceSegmentCount;
};

/// A profile that holds its own outline (`ProfileI`, `ProfileL`).
inline constexpr ProfilePortStyle kOutlineProfilePorts{true, true, false, 20};
/// The profile of a character (`ProfileT`): plain flattenings, and levels that a
/// flattening asked for the extrusion does not move.
inline constexpr ProfilePortStyle kCharacterProfilePorts{false, false, true, 0};

/// The seven ports of a profile that holds its outline: the outline, its three
/// flattenings and their three bounds, with the flattenings' default settings. A field of
/// its profile; constructed after the `Profile` base and destroyed before it, ports in
/// reverse order. The flat editing level's flattening and the three bounds are made when
/// first asked for (`MakeOnFirstUse`): a text has a profile per letter, whose render reads
/// the Preview and Render flattenings only.
struct ProfilePorts {
    ProfilePorts(Profile& owner, const ProfilePortStyle& style);

    /// The port of that name made on first use, made, entered, bound and given its settings
    /// first when it does not exist yet; null for any other name. The owner's
    /// `MakePortOnFirstUse`.
    OutputPort* MakeOnFirstUse(std::string_view name);
    Profile::FlattenedProfilePort& Preview2DFlat();
    /// The bounds of a level's flattening (2 Preview2D, 1 Render, anything else Preview).
    Profile::BoundsPort& BoundsFor(int mode);

    /// Enters the ports in the owner's named-port table and gives the flattening ports
    /// their default settings.
    void Register(Profile& member);
    /// Links the flattenings to the outline and each bounds port to the flattening of its
    /// own quality level.
    void Bind(Profile& member);

    ProfileGeometry* FlattenedByTolerance(bool applyPointModifications, bool applyMirror, bool runUpward,
                                          double tolerance, double angle, uint32_t* outStamp);
    ProfileGeometry* FlattenedBySegments(bool applyPointModifications, bool applyMirror, int32_t segmentCount,
                                         double angle, bool segmentOption, uint32_t* outStamp);
    PolygonBox& Bounds2D(PolygonBox& out);
    ProfileGeometry* FlattenedForMode(int mode);

    const ProfilePortStyle style;
    Profile& owner;
    Profile::ProfilePort profile;
    Profile::FlattenedProfilePort previewFlat;
    Profile::FlattenedProfilePort renderFlat;
    std::unique_ptr<Profile::FlattenedProfilePort> preview2DFlatPort;
    /// Preview, Render, Preview2D; each made on first use.
    std::unique_ptr<Profile::BoundsPort> boundsPorts[3];

    /// The default settings of a level's flattening (2 Preview2D, 1 Render, anything else
    /// Preview). They follow from the style alone, so they are made when wanted rather
    /// than kept by every profile (a text has one per letter).
    Profile::FlattenedProfileSettings LevelSettings(int mode) const;
};

}  // namespace extrude::detail
