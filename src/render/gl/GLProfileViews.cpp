// The bevel profile viewer: the perimeter profile of an extrusion style drawn mirrored to
// the left of its hole profile, between the front and back faces, with the material
// intervals of every outline and the pointer's hover mark.

#include "render/gl/GLProfileViews.h"

#include "render/gl/GLSharedContexts.h"
#include "render/gl/GLViewOverlays.h"
#include "render/gl/GLViewText.h"

#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileProperty.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/InputProfile2.h"
#include "geometry2d/Shape2DB.h"
#include "objects/Profile.h"
#include "scene/Camera.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

// Works on a copy turned to run upward, so the caller's outline keeps its direction. Both ends are
// included: k = 0 gives fraction 0, k = 60 gives 60 / 240 = 0.25 and k = 240 gives 1.
SampledOutline SampleProfileOutline(const CompositeCurve2& outline) {
    SampledOutline out;
    CompositeCurve2 upward = outline;
    upward.MakeRunUpward();
    out.points.reserve(kProfileSamples);
    out.normals.reserve(kProfileSamples);
    for (int32_t k = 0; k < kProfileSamples; ++k) {
        Point2 normal;
        out.points.push_back(upward.PointAtFraction(false, double(k) / (kProfileSamples - 1), &normal));
        out.normals.push_back(normal);
    }
    // Anchors are kept as fractions, not points; DrawSide turns each one back into the index of
    // the nearest sample.
    GrowArray<double> anchors;
    upward.AnchorFractions(anchors);
    for (double f : anchors) out.anchorFractions.push_back(f);
    return out;
}

// The curve must already run upward, because the interval's fractions are measured from that end
// and nothing here turns it. The marker steps against the normal, and multiplying by u keeps the
// distance constant on screen at any zoom.
Point2 IntervalMarkerAnchor(const CompositeCurve2& upward, const MaterialInterval& interval, double u) {
    constexpr double kMarkerOffset = 9.5;
    Point2 normal;
    // The midpoint is a length fraction: an interval from 0.2 to 0.6 is marked at 0.4.
    const Point2 c = upward.PointAtFraction(false, interval.start + 0.5 * (interval.end - interval.start), &normal);
    return Point2{c.x - kMarkerOffset * u * normal.x, c.y - kMarkerOffset * u * normal.y};
}

namespace {

// Colours of the material slots 0 to 5, and of any other slot.
constexpr float kSlotColors[7][3] = {{0.85f, 0.2f, 0.2f}, {0.2f, 0.6f, 0.95f}, {0.25f, 0.75f, 0.3f},
                                     {0.95f, 0.75f, 0.15f}, {0.65f, 0.3f, 0.85f}, {0.2f, 0.8f, 0.8f},
                                     {0.5f, 0.5f, 0.5f}};
// These sizes are in pixels and become scene units when multiplied by u. The offset repeats the
// constant in IntervalMarkerAnchor; keep the two equal so that face and interval markers stand
// equally far out.
constexpr double kMarkerOffset = 9.5;
constexpr double kIconHalf = 6.5;
constexpr double kArrowPixels = 7.0;

// Mirrors perimeter points only: x = 0 lands on -33 and x = 10 on -43. It includes a shift, so it
// suits positions but not directions.
double MapX(bool mirrored, double x) { return mirrored ? MirroredProfileX(x) : x; }

// Only emits two vertices; the caller must have opened glBegin(GL_LINES).
void Line(double x0, double y0, double x1, double y1) {
    glVertex3d(x0, y0, 0.0);
    glVertex3d(x1, y1, 0.0);
}

// Must be called outside glBegin/glEnd, where OpenGL does not accept enable changes. The pattern
// 0x0F0F at factor 1 gives four pixels on, four off.
void DashedLines(bool on) {
    if (on) {
        glLineStipple(1, 0x0F0F);
        glEnable(GL_LINE_STIPPLE);
    } else {
        glDisable(GL_LINE_STIPPLE);
    }
}

// A 13-pixel square in the slot's colour, with a dark rim, its lower left corner at (x, y).
void MaterialIcon(double x, double y, int32_t slot, double u) {
    // A negative slot or one above 5 falls to row 6, the grey, so any slot number is a valid index
    // here.
    const float* c = kSlotColors[slot >= 0 && slot < 6 ? slot : 6];
    const double s = 2.0 * kIconHalf * u;
    // Fill and rim share the same four corners; the rim is drawn second so that it stays visible
    // over the fill.
    auto square = [&](GLenum kind) {
        glBegin(kind);
        glVertex3d(x, y, 1.0);
        glVertex3d(x + s, y, 1.0);
        glVertex3d(x + s, y + s, 1.0);
        glVertex3d(x, y + s, 1.0);
        glEnd();
    };
    glColor3f(c[0], c[1], c[2]);
    square(GL_QUADS);
    glColor3f(0.1f, 0.1f, 0.1f);
    square(GL_LINE_LOOP);
}

// An arrow head at p pointing against the normal n (x of n already mapped).
void ArrowHead(const Point2& p, const Point2& n, double u, bool filled) {
    const double length = std::hypot(n.x, n.y);
    // A zero normal gives no direction, so no arrow is drawn; the negated test also catches NaN.
    if (!(length > 0.0)) return;
    // The tip is at p and the base lies a units back along the normal, as wide as the arrow is
    // long. With n = (0, 2) and u = 0.5, a is 3.5: the base centre is 3.5 above p and its corners
    // 1.75 to either side.
    const double dx = -n.x / length, dy = -n.y / length, a = kArrowPixels * u;
    const Point2 back{p.x - dx * a, p.y - dy * a};
    const Point2 left{back.x - dy * a * 0.5, back.y + dx * a * 0.5};
    const Point2 right{back.x + dy * a * 0.5, back.y - dx * a * 0.5};
    glBegin(filled ? GL_TRIANGLES : GL_LINE_LOOP);
    glVertex3d(p.x, p.y, 2.0);
    glVertex3d(left.x, left.y, 2.0);
    glVertex3d(right.x, right.y, 2.0);
    glEnd();
}

// One side's outlines, anchors, split arrows and interval markers.
void DrawSide(const ObjectXStyle& style, Profile* profile, bool perimeter, bool dashed, const ProfileViewMarks& marks,
              double u) {
    // A missing profile, or one without an outline, leaves this side empty without disturbing the
    // other.
    InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr;
    if (input == nullptr) return;
    const bool mirrored = perimeter;
    for (int32_t j = 0; j < input->outlines.Count(); ++j) {
        const SampledOutline samples = SampleProfileOutline(input->outlines[j]);
        const float shade = dashed ? 0.45f : 0.1f;
        glColor3f(shade, shade, shade);
        // Stipple and line width are set before the strip and reset after it, since the arrow and
        // icon outlines that follow are also lines and would inherit them.
        DashedLines(dashed);
        glLineWidth(dashed ? 1.0f : 2.0f);
        glBegin(GL_LINE_STRIP);
        for (const Point2& p : samples.points) glVertex3d(MapX(mirrored, p.x), p.y, 0.0);
        glEnd();
        glLineWidth(1.0f);
        DashedLines(false);
        // A dashed side shows its shape only: no anchors, split arrows or markers.
        if (dashed) continue;
        if ((marks.flags & ProfileViewMarks::kShowPoints) != 0) {
            glColor3f(0.0f, 0.3f, 1.0f);
            glPointSize(3.0f);
            glBegin(GL_POINTS);
            for (double f : samples.anchorFractions) {
                // Picks the nearest of the 241 samples, so a dot can sit up to half a step from
                // the true anchor: 0.333 gives 79.92, hence sample 80. The bounds check drops
                // fractions that round past the last sample.
                const auto k = static_cast<size_t>(std::lround(f * (kProfileSamples - 1)));
                if (k < samples.points.size()) glVertex3d(MapX(mirrored, samples.points[k].x), samples.points[k].y, 0.1);
            }
            glEnd();
        }
        if ((marks.flags & ProfileViewMarks::kShowMarkers) == 0) continue;
        // Rows are matched to outlines by the index j; an outline without a row still has its
        // curve and anchors drawn.
        const MaterialIntervalRow* row = perimeter ? style.PerimProperty(j) : style.HoleProperty(j);
        if (row == nullptr) continue;
        // Interval fractions count from the start of the upward run, so the curve must be turned
        // before PointAtFraction is asked for splits or markers.
        CompositeCurve2 upward = input->outlines[j];
        upward.MakeRunUpward();
        for (int32_t k = 0; k < row->intervals.Count(); ++k) {
            const MaterialInterval& interval = row->intervals[k];
            Point2 normal;
            // The first interval starts where the outline does, which is no split: three intervals
            // give two arrows.
            if (k > 0) {
                const Point2 at = upward.PointAtFraction(false, interval.start, &normal);
                glColor3f(0.1f, 0.1f, 0.1f);
                // The position goes through MapX, but the normal only changes the sign of its x;
                // adding the 33-unit shift to a direction would bend it.
                ArrowHead(Point2{MapX(mirrored, at.x), at.y}, Point2{mirrored ? -normal.x : normal.x, normal.y}, u, true);
            }
            // The anchor is found in profile coordinates and mirrored before half an icon is
            // subtracted. MaterialIcon takes a lower left corner, so subtracting first would push
            // mirrored icons a full icon width aside.
            const Point2 a = IntervalMarkerAnchor(upward, interval, u);
            MaterialIcon(MapX(mirrored, a.x) - kIconHalf * u, a.y - kIconHalf * u, interval.type, u);
        }
    }
}

// The colour of the side labels: white on a dark background, dark grey on a light one.
StateColor LabelColor(const ViewRenderState& state) {
    const StateColor& bg = state.backgroundColor;
    // The weights add up to 75, so the result stays in 0 to 1 for channels in that range. A mid
    // grey of 0.5 gives exactly 0.5 and therefore gets the dark label.
    const double brightness = (28.0 * bg.red + 24.0 * bg.green + 23.0 * bg.blue) / 75.0;
    const float grey = brightness < 0.5 ? 1.0f : 0.15f;
    return StateColor{grey, grey, grey, 1.0f};
}

// A label whose glyphs' bottom lies at y, centred on x or starting there, or whose glyphs
// stack downward from y with their column's left edge at x; l is the unscaled glyph height.
BevelGridLabel AcrossLabel(const ViewRenderState& state, const char* text, double x, double y, bool centred,
                           double scale) {
    // The measured width is multiplied by the label's scale, or a shrunken label would sit left of
    // its centre. Text that is not centred needs no measuring.
    const double width = centred ? MeasureViewText(state, text, true) * scale : 0.0;
    return BevelGridLabel{text, Point3{x - width / 2.0, y, -1000.0}, false, scale};
}
BevelGridLabel DownLabel(const char* text, double x, double y, double l, double scale) {
    // y is the top of the first glyph while the label stores its bottom, hence the subtraction: y
    // = 50, l = 16 and scale 0.5 store 42.
    return BevelGridLabel{text, Point3{x, y - l * scale, -1000.0}, true, scale};
}

}  // namespace

int DrawProfileViewerScene(SceneX&, ViewRenderState& state, Camera& camera, ObjectX* extrusion, ProfileViewMarks& marks) {
    // At least one pixel each way, so that the division giving u cannot be by zero.
    const double width = std::max(state.viewportWidth, 1.0);
    const double height = std::max(state.viewportHeight, 1.0);
    const bool ortho = camera.GetProjection() == CameraProjection::Orthographic && camera.GetOrthoWidth() > 0.0;
    const double orthoWidth = ortho ? camera.GetOrthoWidth() : 200.0;
    // Scene units per pixel: 200 units across 400 pixels give 0.5. Every pixel-sized mark below is
    // scaled by it.
    const double u = orthoWidth / width;
    const Point3 centre = camera.GetWorldMatrix().Translation();
    const ObjectXStyle* style = marks.style;
    // True only with a style present, which lets the lathe branch below use the style before the
    // null check.
    const bool lathe = extrusion != nullptr && style != nullptr && style->IsLathe();

    // The depths of the faces: 0 and 100, or for a lathe just beyond its perimeter's ends.
    double front = 0.0, back = 100.0;
    if (lathe && style->PerimProfile() != nullptr) {
        PolygonBox bounds;
        style->PerimProfile()->Bounds2D(bounds);
        // An inverted box holds no extent and leaves the faces at 0 and 100. Truncation is toward
        // zero: -12.7 to 80.9 gives -12 - 25 = -37 and 80 + 25 = 105.
        if (bounds.minY <= bounds.maxY) front = std::trunc(bounds.minY) - 25.0, back = std::trunc(bounds.maxY) + 25.0;
    }
    // Stored before the early return for a missing style, so the marks hold current face levels
    // even when only the background is drawn.
    marks.frontFaceY = front;
    marks.backFaceY = back;

    const StateColor& bg = state.backgroundColor;
    glClearColor(bg.red, bg.green, bg.blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    // Without a depth test the order of drawing decides what is on top: frame, labels, profiles,
    // face markers, then the pointer.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The height uses the same u as the width, so a unit is equally long both ways and circles
    // stay round.
    glOrtho(centre.x - orthoWidth / 2, centre.x + orthoWidth / 2, centre.y - height * u / 2, centre.y + height * u / 2,
            -10000.0, 10000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (style == nullptr) return 0;

    // The frame: dashed axis lines, then the solid limit lines of the two faces.
    glColor3f(0.72f, 0.72f, 0.72f);
    DashedLines(true);
    glBegin(GL_LINES);
    if (lathe) {
        // x = -33 is the perimeter's own x = 0 after mirroring.
        Line(-33.0, front + 15.0, -33.0, back - 15.0);
    } else {
        Line(0.0, front, 0.0, back);
        Line(-33.0, front - 10.0, -33.0, back + 10.0);
    }
    glEnd();
    DashedLines(false);
    glColor3f(0.0f, 0.0f, 0.0f);
    glBegin(GL_LINES);
    const double x0 = lathe ? -16.0 : -2.0, x1 = lathe ? -50.0 : -31.0;
    Line(x0, front, x1, front);
    Line(x0, back, x1, back);
    glEnd();

    // The labels name the faces and the two profiles, at the scale that keeps them apart.
    state.orthoUnitsPerPixel = u;
    const StateColor colour = LabelColor(state);
    // The layout reads state.orthoUnitsPerPixel, so that must hold this view's u before the labels
    // are built.
    for (const BevelGridLabel& label : ProfileViewerLabels(state, lathe, front, back))
        DrawSceneText(state, label.text, label.point, label.vertical, nullptr, &colour, label.scale);

    DrawSide(*style, style->PerimProfile(), true, false, marks, u);
    // A lathe shows no hole profile. For other styles TrackProperties decides whether the hole
    // side is dashed.
    if (!lathe) DrawSide(*style, style->HoleProfile(), false, style->TrackProperties(), marks, u);

    if ((marks.flags & ProfileViewMarks::kShowMarkers) != 0) {
        const double fx = lathe ? -32.5 : -16.5;
        // The front marker stands below the front line and the back marker above the back line,
        // both outside the depth range.
        MaterialIcon(fx - kIconHalf * u, front - kMarkerOffset * u - kIconHalf * u, style->FrontMtlIdx(), u);
        MaterialIcon(fx - kIconHalf * u, back + kMarkerOffset * u - kIconHalf * u, style->BackMtlIdx(), u);
    }
    // The pointer: an orange arrow where a split would go, the dragged material's icon.
    if ((marks.flags & ProfileViewMarks::kMaterialDrag) != 0) {
        // A drag takes precedence over the split arrow. The hover point is used as the icon's
        // lower left corner, without centring.
        MaterialIcon(marks.hoverPoint.x, marks.hoverPoint.y, marks.currentMaterial, u);
    } else if ((marks.flags & ProfileViewMarks::kOnCurve) != 0 && marks.hoverFraction >= 0.0) {
        glColor3f(1.0f, 0.2f, 0.0f);
        // The hover point is already in viewer coordinates and is used as it is; the normal is in
        // profile coordinates, so the perimeter side needs its x negated.
        const Point2 normal{marks.side == 0 ? -marks.hoverNormal.x : marks.hoverNormal.x, marks.hoverNormal.y};
        ArrowHead(marks.hoverPoint, normal, u, true);
    }
    return 0;
}

double BevelGridLabelScale(double unitsPerPixel) {
    // At u = 0.5 the band is 80 pixels and the scale 1; at u = 1 it is 40 pixels and the scale 40
    // / 75, about 0.53.
    const double band = 40.0 / unitsPerPixel;  // the profile band's width in pixels
    return band < 75.0 ? band / 75.0 : 1.0;
}

std::vector<BevelGridLabel> BevelGridLabels(const ViewRenderState& state) {
    const double u = state.orthoUnitsPerPixel;
    // l is a glyph height of 16 pixels in scene units, before the scale o.
    const double l = 16.0 * u, o = BevelGridLabelScale(u);
    auto across = [&](const char* text, double x, double y, bool centred) {
        return AcrossLabel(state, text, x, y, centred, o);
    };
    auto down = [&](const char* text, double x, double y) { return DownLabel(text, x, y, l, o); };
    // In the vertical layout depth runs along y, with the profiles left and right of the band;
    // otherwise depth runs along x. At u = 0.5 the BACK label's bottom is at 100 - 8.8 = 91.2,
    // which puts its top just inside the back line.
    if (state.profileVertical)
        return {down("OUTSIDE", -20.0, 1.8 * l * o + 50.0), down("HOLES", 20.0 - 1.1 * l * o, l * o + 50.0),
                across("FRONT", 0.0, -0.1 * l * o, true), across("BACK", 0.0, 100.0 - 1.1 * l * o, true)};
    return {across("OUTSIDE", 50.0 - 4.0 * l, 20.0 + 1.1 * l, false), across("HOLES", 50.0 - 3.0 * l, -20.0 - 1.1 * l, false),
            down("FRONT", 0.1 * l, l), down("BACK", 100.0 - 1.1 * l, 0.6 * l)};
}

double ProfileViewerLabelScale(double unitsPerPixel, bool lathe, double depthExtent) {
    // Dividing by u holds the glyph height at 16 units once zoomed out: at u = 2, l is 32 and the
    // scale 0.5.
    if (lathe) return depthExtent > 0.0 && unitsPerPixel > 1.0 ? 1.0 / unitsPerPixel : 1.0;
    const double gap = 33.0 / unitsPerPixel;  // the distance between the two profiles' axes in pixels
    return gap < 75.0 ? gap / 75.0 : 1.0;
}

std::vector<BevelGridLabel> ProfileViewerLabels(const ViewRenderState& state, bool lathe, double front, double back) {
    const double u = state.orthoUnitsPerPixel;
    const double l = 16.0 * u, h = ProfileViewerLabelScale(u, lathe, back - front);
    if (lathe)
        return {AcrossLabel(state, "FRONT", -33.0, back - 1.1 * h * l, true, h),
                AcrossLabel(state, "BACK", -33.0, front - 0.1 * h * l, true, h)};
    // Both columns lie between the axes: HOLES starts 1.1 scaled glyph heights left of x = 0,
    // OUTSIDE at the perimeter's axis. The face labels are centred near the middle, at -17.
    return {DownLabel("HOLES", -1.1 * h * l, l * h + 50.0, l, h), DownLabel("OUTSIDE", -33.0, 1.8 * l * h + 50.0, l, h),
            AcrossLabel(state, "FRONT", -17.0, front - 0.1 * h * l, true, h),
            AcrossLabel(state, "BACK", -17.0, back - 1.1 * h * l, true, h)};
}

void DrawBevelEditorGrid(SceneX&, ViewRenderState& state) {
    if (!state.showEditorGrid || !state.profileEditMode) return;
    if (!state.showHoleProfile) {
        // The plain orthographic grid, which profile edit mode otherwise leaves out.
        state.profileEditMode = false;
        DrawOrthoGrid(state);
        // Restored at once, since the state belongs to the caller and later drawing must still see
        // profile edit mode.
        state.profileEditMode = true;
        return;
    }
    const double u = state.orthoUnitsPerPixel;
    // The order is left, right, bottom, top.
    const double* r = state.orthoVisibleRect;
    // The negated tests reject NaN as well as empty ranges, and returning before the pushes keeps
    // the GL stacks balanced.
    if (!(u > 0.0) || !(r[1] > r[0]) || !(r[3] > r[2])) return;
    // These groups cover the states changed below: enables, colour, depth mask, blend function and
    // line width. A new kind of state change needs its bit here, or it leaks into the scene.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_LINE_BIT);
    glPushMatrix();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    const bool vertical = state.profileVertical;
    const double s = state.editorGridSpacing;
    const float alpha = float(state.editorGridAlpha);
    constexpr double z = -1000.0;
    auto line = [](double x0, double y0, double x1, double y1) {
        glVertex3d(x0, y0, z);
        glVertex3d(x1, y1, z);
    };
    // Leaves the grid out when it is almost transparent, its lines are 5 pixels apart or closer,
    // or either direction would need 2000 or more. The spacing test comes first because it
    // guarantees s > 0 for the divisions and for the loops' steps.
    if (alpha >= 0.00001f && s > 5.0 * u && (r[1] - r[0]) / s < 2000.0 && (r[3] - r[2]) / s < 2000.0) {
        const StateColor& c = state.gridLineColor;
        glColor4f(c.red, c.green, c.blue, alpha);
        // Truncation is toward zero, so one extra spacing on each end is needed to cover the view:
        // from -37 to 37 with s = 10, the lines run from -40 to 40.
        const double x0 = std::trunc(r[0] / s) * s - s, x1 = std::trunc(r[1] / s) * s + s;
        const double y0 = std::trunc(r[2] / s) * s - s, y1 = std::trunc(r[3] / s) * s + s;
        glBegin(GL_LINES);
        for (double x = x0; x <= x1; x += s) {
            if (vertical && (x <= -20.0 || x >= 20.0)) line(x, r[2] - 1.0, x, r[3] + 1.0);
            // Each line is split in two so that the band from -20 to 20 stays clear.
            if (!vertical && x >= 0.0 && x <= 100.0) line(x, r[2] - 1.0, x, -20.0), line(x, 20.0, x, r[3] + 1.0);
        }
        for (double y = y0; y <= y1; y += s) {
            if (vertical) line(r[0] - 1.0, y, -20.0, y), line(20.0, y, r[1] + 1.0, y);
            if (!vertical && (y > 20.0 || y < -20.0)) line(0.0, y, 100.0, y);
        }
        glEnd();
    }
    // The face lines, then the profile band's edges.
    const StateColor& axes = state.gridAxesColor;
    // The width cannot change inside glBegin/glEnd, so the thick opaque face lines and the thin
    // band edges, which fade with the grid's alpha, need separate blocks.
    glLineWidth(2.0f);
    glColor4f(axes.red, axes.green, axes.blue, 1.0f);
    glBegin(GL_LINES);
    if (vertical)
        line(-18.0, 0.0, 18.0, 0.0), line(-18.0, 100.0, 18.0, 100.0);
    else
        line(0.0, -18.0, 0.0, 18.0), line(100.0, -18.0, 100.0, 18.0);
    glEnd();
    glLineWidth(1.0f);
    glColor4f(axes.red, axes.green, axes.blue, alpha);
    glBegin(GL_LINES);
    if (vertical)
        line(-20.0, 0.0, -20.0, 100.0), line(20.0, 0.0, 20.0, 100.0);
    else
        line(0.0, 20.0, 100.0, 20.0), line(0.0, -20.0, 100.0, -20.0);
    glEnd();
    const StateColor colour = LabelColor(state);
    for (const BevelGridLabel& label : BevelGridLabels(state))
        DrawSceneText(state, label.text, label.point, label.vertical, nullptr, &colour, label.scale);
    // Undoes the pushes in reverse; a return added between them must pop both too.
    glPopMatrix();
    glPopAttrib();
}

int RenderProfileViewerToWindow(HDC dc, HGLRC context, SceneX& scene, ViewRenderState& state, Camera& camera,
                                ObjectX* extrusion, ProfileViewMarks& marks, int32_t width, int32_t height) {
    // Checked before any context is touched, so bad arguments leave the current context and the
    // state unchanged.
    if (dc == nullptr || context == nullptr || width < 1 || height < 1) return -1;
    // Constructed before the switch, and its destructor runs on each return below, including the
    // failed one.
    GLContextSaver saver;
    if (!wglMakeCurrent(dc, context)) return -1;
    glViewport(0, 0, width, height);
    // Must be set before the scene is drawn, which derives its units per pixel from the stored
    // viewport size.
    state.viewportWidth = width;
    state.viewportHeight = height;
    DrawProfileViewerScene(scene, state, camera, extrusion, marks);
    // Waits for the drawing to complete before the buffers are swapped.
    glFinish();
    SwapBuffers(dc);
    return 0;
}
