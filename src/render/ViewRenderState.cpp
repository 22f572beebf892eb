/*
 * Puts the render state record into its defaults, drops its references to scene members and limits
 * the anti-alias level. Reset works in two steps, first the member initialisers and then the
 * colours set here, and the default constructor goes through it too. Some colours are copied from
 * others at that moment, so a later change to a source colour does not reach the copies.
 */
#include "render/ViewRenderState.h"

#include <algorithm>

// The tag constructor stops at the member initialisers; the default constructor calls Reset and
// would recurse without end here. The assignment overwrites every field, so the colours must come
// after it.
void ViewRenderState::Reset() {
    // The defaults are the member initialisers; a fresh record carries them all.
    *this = ViewRenderState(ResetTag{});
    clearColor = backgroundColor;

    primarySelectedColor = {0.825f, 0.106f, 0.096f, 1.0f};
    objectWireColor = {0.0f, 0.0f, 0.0f, 1.0f};
    highlightColor = primarySelectedColor;
    labelFrameColor = primarySelectedColor;
    selectedColor = {0.0f, 1.0f, 0.0f, 1.0f};
    colorA = {0.47f, 0.416f, 0.84f, 1.0f};
    childOfSelectedColor = {0.47f, 0.416f, 0.84f, 1.0f};
    pathPointSelectedColor = {0.0f, 0.0f, 1.0f, 0.5f};
    pathPointColor = {1.0f, 0.0f, 0.0f, 0.5f};
    pathLineSelectedColor = {0.7f, 0.7f, 1.0f, 0.5f};
    pathLineColor = {1.0f, 0.7f, 0.7f, 0.5f};
    colorB = {0.75f, 0.75f, 1.0f, 0.5f};
    colorC = {0.0f, 0.5f, 0.0f, 1.0f};
    colorD = {1.0f, 0.0f, 0.0f, 1.0f};
    floorGridColor = {0.8f, 0.8f, 0.8f, 1.0f};
    floorAxesColor = {0.5f, 0.5f, 0.5f, 1.0f};
    gridLineColor = {0.1f, 0.1f, 0.1f, 1.0f};
    gridAxesColor = {0.5f, 0.5f, 0.5f, 1.0f};
    polylineColor = {1.0f, 0.5f, 0.5f, 1.0f};
    labelFillColor = {0.5f, 0.0f, 0.0f, 1.0f};

    // Some overlay colours follow the wire and primary-selection colours.
    const float red = primarySelectedColor.red;
    overlayColors[0] = {0.25f, 0.25f, 0.25f, 1.0f};
    overlayColors[1] = {0.5f, 0.5f, 0.25f, 1.0f};
    overlayColors[2] = {0.45f, 0.45f, 0.45f, 1.0f};
    overlayColors[3] = {0.7f, 0.7f, 0.45f, 1.0f};
    overlayColors[4] = {0.35f, 0.35f, 0.35f, 1.0f};
    overlayColors[5] = {0.6f, 0.6f, 0.35f, 1.0f};
    overlayColors[6] = objectWireColor;
    overlayColors[7] = {red, 0.75f, 0.25f, 1.0f};
    // With the default red of 0.825, green here is 0.75 × 0.825 = 0.61875.
    overlayColors[8] = {0.25f, 0.75f * red, 0.25f, 1.0f};
    overlayColors[9] = {objectWireColor.red, objectWireColor.green, 0.25f, 1.0f};
    overlayColors[10] = {red, 0.75f, 0.5f, 1.0f};
    overlayColors[11] = {0.25f, red, 0.5f, 1.0f};
    extraOverlayColors[0] = {1.0f, 1.0f, 0.0f, 1.0f};
    extraOverlayColors[1] = {0.0f, 0.5f, 0.0f, 1.0f};
    extraOverlayColors[2] = {0.25f, 0.5f, 0.25f, 1.0f};
}

void ViewRenderState::ClearMemberReferences() {
    memberList.Clear();
    memberListNoOutline.Clear();
    ghostMemberList.Clear();
    ghostMemberListNoOutline.Clear();
    // Borrowed pointers are forgotten, not deleted.
    perimeterProfile = nullptr;
    holeProfile = nullptr;
    backgroundImageMap.Release();
}

int32_t ViewRenderState::ClampedAntiAliasLevel() const {
    // A level of 0 becomes 1 and 12 becomes 8; the stored level is left alone.
    return std::clamp(antiAliasLevel, 1, kMaxAntiAliasLevel);
}
