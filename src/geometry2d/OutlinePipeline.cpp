/*
 * Prepares a profile's outlines and flattens them into polygons of a Geo2Interface. The two
 * non-const flatteners first rebuild the derived curve lists, then hand over to the const
 * variants, which take those lists as they stand. Auto handles and attachments are not part of
 * that path, so a caller who wants them must apply them before flattening.
 */
#include "geometry2d/InputProfile2.h"

#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Geo2Interface.h"

bool InputProfile2::ApplyAutoHandles() {
    if (!autoHandle) return false;
    for (CompositeCurve2& outline : outlines) outline.ApplyAutoHandles();
    return true;
}

bool InputProfile2::ApplyPointModifications() {
    if (!pointModification) return false;
    bool any = false;
    for (CompositeCurve2& outline : outlines) {
        // No early exit on the first true: the remaining outlines still need their modified curves
        // built.
        if (outline.BuildModifiedCurves()) any = true;
    }
    return any;
}

void InputProfile2::BuildMirrors(bool useModified) {
    if (!mirror) return;
    for (CompositeCurve2& outline : outlines) outline.BuildMirroredCurves(useModified);
}

void InputProfile2::ApplyAutoHandlesAndAttachments() {
    if (autoHandle) {
        for (CompositeCurve2& outline : outlines) outline.ApplyAutoHandles();
    }
    // Runs even when auto handles are off.
    for (CompositeCurve2& outline : outlines) outline.UpdateAttachments();
}

/// Builds the derived lists the flattening asks for.
static void PrepareDerived(InputProfile2& profile, bool useDerived, bool buildMirrors) {
    // Must precede the mirrors, which are built from the modified curves when point modification
    // is on.
    if (useDerived && profile.pointModification) profile.ApplyPointModifications();
    if (buildMirrors && profile.mirror) {
        for (CompositeCurve2& outline : profile.outlines)
            outline.BuildMirroredCurves(profile.pointModification != 0);
    }
}

int InputProfile2::FlattenAdaptive(bool useDerived, bool buildMirrors, double tolerance, double angle,
                                   Geo2Interface& geometry) {
    PrepareDerived(*this, useDerived, buildMirrors);
    return FlattenAdaptiveAsIs(useDerived, tolerance, angle, geometry);
}

int InputProfile2::FlattenBySegments(bool useDerived, bool buildMirrors, int32_t n, double angle,
                                     bool keepAll, Geo2Interface& geometry) {
    PrepareDerived(*this, useDerived, buildMirrors);
    return FlattenBySegmentsAsIs(useDerived, n, angle, keepAll, geometry);
}

int InputProfile2::FlattenAdaptiveAsIs(bool useDerived, double tolerance, double angle,
                                       Geo2Interface& geometry) const {
    for (int32_t i = 0; i < outlines.Count(); ++i) {
        const int result = outlines[i].FlattenAdaptive(useDerived, tolerance, angle, i, geometry);
        // A curve of unknown type yields -1 and ends the loop; polygons already added stay in the
        // geometry.
        if (result != 0) return result;
    }
    return 0;
}

int InputProfile2::FlattenBySegmentsAsIs(bool useDerived, int32_t n, double angle, bool keepAll,
                                         Geo2Interface& geometry) const {
    for (int32_t i = 0; i < outlines.Count(); ++i) {
        // Index i becomes polygon part i + 1. Below the segment cap, n = 4 gives a Bezier curve 5
        // samples.
        const int result = outlines[i].FlattenBySegments(useDerived, n, angle, keepAll, i, geometry);
        if (result != 0) return result;
    }
    return 0;
}
