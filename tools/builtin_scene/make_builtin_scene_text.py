#!/usr/bin/env python3
"""Writes the compiled-in scene text of the built-in scene.

The program carries one scene of ready-made resources as scene-command text: the bevel
profile library, the preview sphere, the light and direction arrows, and the default
material, style and preview object. This script is the one source of that text; its
output, committed under src/scene/internal/, is what the program compiles:

    BuiltinSceneTextProfiles.cpp   table 1: the 107 library profiles (ProfileI blocks)
    BuiltinSceneTextSphere.cpp     table 2: ObjectP "sphere", a unit UV sphere
    BuiltinSceneTextArrow.cpp      tables 3 and 4: ObjectP "lightIcon" and "directionIcon"
    BuiltinSceneTextDefaults.cpp   table 5: default materials, style, preview object

Run from the repository root:  python3 tools/builtin_scene/make_builtin_scene_text.py

Meshes are computed from the parameters below; numbers are written with six decimals,
as the scene writer writes them. Every line is one C string; nested lines are indented
in the C++ source (outside the literal) one blank per level, as StringsIO writes them.
"""

import math
import os
import sys

# ---------------------------------------------------------------------------------------
# Table 1: the bevel library. Every profile is one open outline drawn in profile units
# (the usual height is 100): y runs from the front face (0) to the back face (100) and x
# is the outward offset of the face loop. Each starts at (0, 0) and ends at (0, 100), so
# the side meets both faces, keeps 0 <= y <= 100 and -15 <= x <= 30, and never crosses
# itself. The outlines are built by the small families below from their parameters.

PROFILE_NAMES = [
    "Basic, Flat Sides", "Basic, Highlight Edges", "Bead, Double Edge", "Bead, Medium",
    "Bead, Small", "Bevel, Small Front", "Bevel, Small", "Bevel, Medium Front",
    "Bevel, Medium", "Bevel, Large Front", "Bevel, Large", "Bevel, Power",
    "Bevel, Power Grooves", "Bevel, Flat", "Bevel, Flatter", "Bevel with In-Point",
    "Bevel with Point", "Bevel with Scoop", "Bowl, Crescent", "Bowl, L", "Bowl, T",
    "Bulb, Holiday", "Bulb, Light", "Chiseled", "Chiseled, Beveled", "Chiseled, Double",
    "Chiseled, Small Lip", "Chiseled, Medium Lip", "Chiseled, Large Lip",
    "Chiseled, Rounded", "Chiseled, Steps", "Circle, Rim", "Circle, Shallow",
    "Circle, Shallow Flanged", "Circle, Shallow Scooped", "Constructionist 1",
    "Constructionist 2", "Corrugated", "Deco 1", "Deco 2", "Fins, Thin",
    "Fins, Thin Stepped", "Fins, Medium", "Fins, Medium Stepped", "Fins, Large",
    "Fins, Large Stepped", "Flare, Curved", "Flare, Straight", "Grooves, Beveled",
    "Grooves, Small", "Grooves, Large", "Grooves, 3 Inlaid", "Halo", "Heart",
    "Heart, Clipped", "Outline", "Outline, Box", "Outline, Pressed Box",
    "Outline, Rounded Box", "Pipe, Full", "Piping, Small", "Piping, Large", "Pleats, 2",
    "Pleats, 3", "Pleats, 4", "Pleats, 10", "Point, Small", "Point, Medium", "Point, Wide",
    "Point, Full", "Round & Grooved", "Round Edges, Small", "Round Edges, Large",
    "Round Edges + 3 Grooves", "Round, Bubble Rims", "Round, Bumper",
    "Round, Butterfly Rims", "Round, Double", "Round, Half", "Round, Mushroom Cap",
    "Round, Quarter", "Scallops, 2 Point", "Scallops, 3 Point", "Scoop, Full",
    "Scoop, Half", "Semicircle", "Semicircle, 4 Stripe", "Semicircle, 6 Stripe",
    "Semicircle, Grooved", "Semicircle, Scooped", "Shrinkwrap", "Star, Overhang",
    "Star, Overhanging", "Star, Shallow", "Star, Sharp", "Steps", "Thrashed", "Threads",
    "Tiers, Beveled", "Tiers, Rounded", "Tongue, Beveled", "Tongue, Small",
    "Tongue, Large", "VexCave", "VexCave, Pouting", "Wacko", "Wavey",
]
assert len(PROFILE_NAMES) == 107

PROFILE_HEIGHT = 100.0
PROFILE_MIN_X = -15.0
PROFILE_MAX_X = 30.0

# The first profile's outline exactly as the library has always stored it.
STRAIGHT_SIDE = [(0.0, 0.0049), (0.0, 99.996101)]

# Handle length of a cubic quarter ellipse, as a fraction of its radius.
KAPPA = 0.5522847498


class Path:
    """An open outline under construction: runs of straight points and cubic Bezier
    pieces (anchor, handle, handle, anchor), each piece starting where the last ended."""

    def __init__(self, start=(0.0, 0.0)):
        self.pieces = []   # ("L", [points]) or ("B", [p0, h1, h2, p3])
        self.cur = start

    def line(self, *points):
        for p in points:
            p = (float(p[0]), float(p[1]))
            if abs(p[0] - self.cur[0]) < 1e-9 and abs(p[1] - self.cur[1]) < 1e-9:
                continue
            if self.pieces and self.pieces[-1][0] == "L":
                self.pieces[-1][1].append(p)
            else:
                self.pieces.append(("L", [self.cur, p]))
            self.cur = p
        return self

    def curve(self, h1, h2, p):
        self.pieces.append(("B", [self.cur, tuple(map(float, h1)), tuple(map(float, h2)),
                                  tuple(map(float, p))]))
        self.cur = tuple(map(float, p))
        return self

    def quarter(self, p, corner):
        """A quarter ellipse to p inscribed in the box whose corner is `corner`: it leaves
        the current point toward the corner and reaches p coming from it."""
        a, c = self.cur, corner
        h1 = (a[0] + KAPPA * (c[0] - a[0]), a[1] + KAPPA * (c[1] - a[1]))
        h2 = (p[0] + KAPPA * (c[0] - p[0]), p[1] + KAPPA * (c[1] - p[1]))
        return self.curve(h1, h2, p)

    def bulge(self, p, amount):
        """A symmetric arch to p whose middle lies `amount` to the right of the chord:
        outward (convex) for positive amounts on an upward run, inward (scooped) for
        negative ones."""
        a = self.cur
        dx, dy = p[0] - a[0], p[1] - a[1]
        length = math.hypot(dx, dy)
        nx, ny = dy / length, -dx / length
        k = 4.0 / 3.0 * amount
        h1 = (a[0] + dx / 3.0 + k * nx, a[1] + dy / 3.0 + k * ny)
        h2 = (a[0] + 2.0 * dx / 3.0 + k * nx, a[1] + 2.0 * dy / 3.0 + k * ny)
        return self.curve(h1, h2, p)

    def arc(self, centre, rx, ry, a0, a1):
        """An elliptical arc from angle a0 to a1 (degrees, counter-clockwise when a1 > a0),
        as cubic pieces of at most 90 degrees. Starts with a line from the current point
        when that is not already the arc's start."""
        cx, cy = centre
        self.line((cx + rx * math.cos(math.radians(a0)), cy + ry * math.sin(math.radians(a0))))
        count = max(1, int(math.ceil(abs(a1 - a0) / 90.0 - 1e-9)))
        step = math.radians(a1 - a0) / count
        k = 4.0 / 3.0 * math.tan(step / 4.0)
        t = math.radians(a0)
        for _ in range(count):
            u = t + step
            p0 = self.cur
            p3 = (cx + rx * math.cos(u), cy + ry * math.sin(u))
            h1 = (p0[0] - k * rx * math.sin(t), p0[1] + k * ry * math.cos(t))
            h2 = (p3[0] + k * rx * math.sin(u), p3[1] - k * ry * math.cos(u))
            self.pieces.append(("B", [p0, h1, h2, p3]))
            self.cur = p3
            t = u
        return self


def mirrored(path):
    """The path's pieces reflected about y = 50 and run in reverse, so that a front half
    from (0, 0) becomes the back half ending at (0, 100)."""
    pieces = []
    for kind, points in reversed(path.pieces):
        pieces.append((kind, [(x, PROFILE_HEIGHT - y) for x, y in reversed(points)]))
    return pieces


def symmetric(half):
    """A profile whose back half mirrors the front half (drawn from (0, 0) up to its
    middle point, at or below y = 50)."""
    end = half.cur
    result = Path()
    result.pieces = list(half.pieces)
    result.cur = end
    result.line((end[0], PROFILE_HEIGHT - end[1]))
    for kind, points in mirrored(half):
        if kind == "L":
            result.line(*points[1:])
        else:
            result.curve(points[1], points[2], points[3])
    return result


def finish(path, flat_back=False):
    """Ends the outline at (0, 100): straight in from where it is, or with flat_back by
    running on to y = 100 first and then inward along the back face."""
    if flat_back:
        path.line((path.cur[0], PROFILE_HEIGHT))
    return path.line((0.0, PROFILE_HEIGHT))


# ---- Families ---------------------------------------------------------------------------

def bevel(width, height, front_only=False):
    """A straight chamfer `width` out over `height`, at the front (and the back)."""
    p = Path().line((width, height))
    return finish(p, flat_back=True) if front_only else symmetric(p)


def bevel_with_mid(width, height, mid_x, mid_half):
    """A bevel whose side carries a V point at mid height (outward or inward)."""
    p = Path().line((width, height), (width, 50.0 - mid_half), (mid_x, 50.0))
    return symmetric(p)


def round_edges(radius, side_features=None):
    """Quarter rounds at both faces; side_features(path, x) draws the side up to y = 50."""
    p = Path().quarter((radius, radius), (radius, 0.0))
    if side_features is not None:
        side_features(p, radius)
    return symmetric(p)


def beads(radius, centres, side_x=0.0):
    """Half-round beads standing on a straight side."""
    p = Path()
    for c in centres:
        p.line((side_x, c - radius))
        p.arc((side_x, c), radius, radius, -90.0, 90.0)
    return finish(p)


def chisel(width, front_height, lip=0.0, facets=1, back_bevel=0.0):
    """A steep chamfer at the front (after a straight lip), a flat back face."""
    p = Path().line((0.0, lip))
    for k in range(1, facets + 1):
        f = k / facets
        # Facets turn steeper toward the side: the first ones run flatter.
        p.line((width * (f ** 0.6 if facets > 1 else 1.0), lip + front_height * f ** 1.4))
    if back_bevel > 0.0:
        p.line((width, PROFILE_HEIGHT - back_bevel), (width - back_bevel, PROFILE_HEIGHT))
    return finish(p, flat_back=True)


def corners(points_out, flat_back=False):
    """Straight runs through the given corner points of the front half, mirrored at the
    back (or with flat_back, run on to a flat back face)."""
    p = Path().line(*points_out)
    return finish(p, flat_back=True) if flat_back else symmetric(p)


def fins(thickness, lengths, side_x=4.0, centres=(25.0, 50.0, 75.0)):
    """Flat plates standing out from the side at the given heights."""
    p = Path().line((side_x, side_x))
    for centre, length in zip(centres, lengths):
        y0, y1 = centre - thickness / 2.0, centre + thickness / 2.0
        p.line((side_x, y0), (side_x + length, y0), (side_x + length, y1), (side_x, y1))
    p.line((side_x, PROFILE_HEIGHT - side_x))
    return finish(p)


def grooves(side_x, edge, centres, cut):
    """A bevelled side carrying grooves; cut(path, x, centre) draws one groove."""
    p = Path().line((side_x, edge))
    for c in centres:
        cut(p, side_x, c)
    p.line((side_x, PROFILE_HEIGHT - edge))
    return finish(p)


def square_groove(depth, width):
    def cut(p, x, c):
        p.line((x, c - width / 2.0), (x - depth, c - width / 2.0), (x - depth, c + width / 2.0),
               (x, c + width / 2.0))
    return cut


def v_groove(depth, width):
    def cut(p, x, c):
        p.line((x, c - width / 2.0), (x - depth, c), (x, c + width / 2.0))
    return cut


def round_groove(radius):
    def cut(p, x, c):
        p.line((x, c - radius))
        p.arc((x, c), radius, radius, -90.0, -270.0)
    return cut


def zigzag(amplitude, count, base_x=0.0, lean=0.0, start=0.0, end=PROFILE_HEIGHT):
    """Points standing out from a straight side: count teeth between start and end, the
    tips leaning forward by `lean` (a fraction of a tooth's height)."""
    p = Path().line((base_x, start))
    pitch = (end - start) / count
    for k in range(count):
        y = start + k * pitch
        p.line((base_x + amplitude, y + pitch * (0.5 - lean)), (base_x, y + pitch))
    return finish(p)


def spikes(length, half_width, centres, base_x=0.0):
    """Narrow sharp spikes standing out from a straight side."""
    p = Path().line((base_x, base_x))
    for c in centres:
        p.line((base_x, c - half_width), (base_x + length, c), (base_x, c + half_width))
    p.line((base_x, PROFILE_HEIGHT - base_x))
    return finish(p)


def bubble_rims(radius, neck_x, centre_x):
    """Round bubbles at both rims, each a circle cut by the side at neck_x (so that it
    swells out in front of and behind its neck)."""
    half = math.degrees(math.acos((neck_x - centre_x) / radius))  # the neck's angle
    lift = radius * math.sin(math.radians(half))
    p = Path()
    for cy in (radius + lift, PROFILE_HEIGHT - radius - lift):
        p.arc((centre_x, cy), radius, radius, -half, half)
    return finish(p)


def pleats(count, amplitude):
    return zigzag(amplitude, count)


def semi_ellipse(rx, half_height=50.0, centre_y=50.0, notches=(), notch_depth=0.0,
                 notch_width=0.0):
    """A half ellipse standing on the side, optionally cut by V notches at the given
    angles (degrees from the front, 0 .. 180)."""
    p = Path()
    a = -90.0
    for angle in notches:
        t0 = angle - 90.0 - notch_width / 2.0
        t1 = angle - 90.0 + notch_width / 2.0
        p.arc((0.0, centre_y), rx, half_height, a, t0)
        tm = math.radians(angle - 90.0)
        p.line(((rx - notch_depth) * math.cos(tm), centre_y + (half_height - notch_depth) * math.sin(tm)))
        a = t1
    p.arc((0.0, centre_y), rx, half_height, a, 90.0)
    return finish(p)


def waves(base_x, amplitude, half_waves, start_y, end_y):
    """S-shaped waves between base_x and base_x + amplitude, tangent to y at each crest."""
    p = Path().line((base_x, start_y))
    pitch = (end_y - start_y) / half_waves
    x = base_x
    for k in range(half_waves):
        y0 = start_y + k * pitch
        nx = base_x + amplitude if x == base_x else base_x
        p.curve((x, y0 + pitch / 2.0), (nx, y0 + pitch / 2.0), (nx, y0 + pitch))
        x = nx
    p.line((x, end_y))
    return p


def highlight_edge_width():
    """The 45-degree chamfer whose facets make up the first 3.4657 percent of the outline's
    length, where the default style's highlight material interval ends."""
    f = 0.034657
    return PROFILE_HEIGHT * f / (math.sqrt(2.0) - 2.0 * f * math.sqrt(2.0) + 2.0 * f)


# ---- The library ------------------------------------------------------------------------

def design_profiles():
    """The outline of every library profile, by name."""
    d = {}
    d["Basic, Flat Sides"] = STRAIGHT_SIDE
    w = highlight_edge_width()
    d["Basic, Highlight Edges"] = bevel(w, w)
    d["Bead, Double Edge"] = beads(8.0, (8.0, 92.0))
    d["Bead, Medium"] = beads(12.0, (50.0,))
    d["Bead, Small"] = beads(6.0, (50.0,))
    for size, amount in (("Small", 8.0), ("Medium", 15.0), ("Large", 25.0)):
        d["Bevel, %s Front" % size] = bevel(amount, amount, front_only=True)
        d["Bevel, %s" % size] = bevel(amount, amount)
    d["Bevel, Power"] = bevel(20.0, 35.0)

    power = Path().line((20.0 / 35.0 * 10.0, 10.0), (20.0 / 35.0 * 10.0 - 3.0, 12.5),
                        (20.0 / 35.0 * 15.0, 15.0), (20.0 / 35.0 * 20.0, 20.0),
                        (20.0 / 35.0 * 20.0 - 3.0, 22.5), (20.0 / 35.0 * 25.0, 25.0), (20.0, 35.0))
    d["Bevel, Power Grooves"] = symmetric(power)
    d["Bevel, Flat"] = bevel(20.0, 8.0)
    d["Bevel, Flatter"] = bevel(24.0, 4.0)
    d["Bevel with In-Point"] = bevel_with_mid(12.0, 12.0, 4.0, 10.0)
    d["Bevel with Point"] = bevel_with_mid(12.0, 12.0, 22.0, 10.0)
    d["Bevel with Scoop"] = symmetric(Path().quarter((15.0, 15.0), (0.0, 15.0)))

    d["Bowl, Crescent"] = finish(Path().line((24.0, 4.0)).curve((10.0, 30.0), (10.0, 70.0), (24.0, 96.0)))
    d["Bowl, L"] = finish(Path().line((24.0, 3.0), (24.0, 12.0)).quarter((6.0, 30.0), (6.0, 12.0))
                          .line((6.0, 97.0)))
    d["Bowl, T"] = symmetric(Path().line((6.0, 6.0), (6.0, 30.0)).quarter((24.0, 48.0), (6.0, 48.0)))

    d["Bulb, Holiday"] = finish(Path().line((5.0, 3.0), (5.0, 18.0))
                                .curve((5.0, 30.0), (28.0, 35.0), (28.0, 60.0))
                                .curve((28.0, 85.0), (14.0, 100.0), (0.0, 100.0)))
    d["Bulb, Light"] = finish(Path().line((6.0, 2.0), (4.0, 6.0), (7.0, 10.0), (4.0, 14.0), (7.0, 18.0),
                                          (4.0, 22.0), (6.0, 26.0))
                              .curve((8.0, 34.0), (26.0, 38.0), (26.0, 62.0))
                              .curve((26.0, 88.0), (12.0, 100.0), (0.0, 100.0)))

    d["Chiseled"] = chisel(20.0, 12.0)
    d["Chiseled, Beveled"] = chisel(20.0, 12.0, back_bevel=8.0)
    d["Chiseled, Double"] = chisel(20.0, 14.0, facets=2)
    for size, lip in (("Small", 3.0), ("Medium", 7.0), ("Large", 12.0)):
        d["Chiseled, %s Lip" % size] = chisel(20.0, 12.0, lip=lip)
    d["Chiseled, Rounded"] = finish(Path().line((12.0, 7.0)).curve((18.5, 10.9), (20.0, 14.0), (20.0, 20.0)),
                                    flat_back=True)
    d["Chiseled, Steps"] = corners([(7.0, 4.0), (7.0, 8.0), (14.0, 12.0), (14.0, 16.0), (21.0, 20.0)],
                                   flat_back=True)

    d["Circle, Rim"] = finish(Path().line((6.0, 2.0), (6.0, 10.0))
                              .arc((6.0, 50.0), 20.0, 40.0, -90.0, 90.0).line((6.0, 98.0)))
    d["Circle, Shallow"] = finish(Path().bulge((0.0, 100.0), 15.0))
    d["Circle, Shallow Flanged"] = finish(Path().line((16.0, 3.0), (16.0, 8.0), (8.0, 10.0))
                                          .bulge((8.0, 90.0), 12.0).line((16.0, 92.0), (16.0, 97.0)))
    d["Circle, Shallow Scooped"] = finish(Path().line((14.0, 3.0)).bulge((14.0, 97.0), -10.0))

    d["Constructionist 1"] = finish(Path().line((8.0, 4.0), (8.0, 20.0), (20.0, 24.0), (20.0, 40.0),
                                                (12.0, 44.0), (12.0, 100.0)))
    d["Constructionist 2"] = symmetric(Path().line((16.0, 8.0), (16.0, 30.0), (6.0, 34.0)))
    d["Corrugated"] = finish(waves(4.0, 6.0, 12, 5.0, 95.0))
    d["Deco 1"] = corners([(6.0, 6.0), (6.0, 14.0), (14.0, 22.0), (14.0, 30.0), (22.0, 38.0)])
    d["Deco 2"] = symmetric(Path().line((8.0, 4.0), (8.0, 16.0)).quarter((20.0, 28.0), (20.0, 16.0)))
    for size, thickness in (("Thin", 2.0), ("Medium", 5.0), ("Large", 9.0)):
        d["Fins, %s" % size] = fins(thickness, (20.0, 20.0, 20.0))
        d["Fins, %s Stepped" % size] = fins(thickness, (8.0, 14.0, 20.0))

    d["Flare, Curved"] = finish(Path().curve((2.0, 50.0), (12.0, 90.0), (26.0, 96.0)), flat_back=True)
    d["Flare, Straight"] = finish(Path().line((26.0, 96.0)), flat_back=True)

    d["Grooves, Beveled"] = grooves(10.0, 10.0, (30.0, 50.0, 70.0), v_groove(5.0, 10.0))
    d["Grooves, Small"] = grooves(6.0, 6.0, (22.0, 36.0, 50.0, 64.0, 78.0), square_groove(3.0, 4.0))
    d["Grooves, Large"] = grooves(12.0, 12.0, (30.0, 50.0, 70.0), square_groove(8.0, 10.0))
    d["Grooves, 3 Inlaid"] = grooves(8.0, 8.0, (30.0, 50.0, 70.0), round_groove(4.0))

    d["Halo"] = finish(Path().line((4.0, 2.0)).arc((4.0, 10.0), 18.0, 8.0, -90.0, 90.0).line((4.0, 96.0)))
    d["Heart"] = finish(Path().curve((12.0, 0.0), (24.0, 10.0), (24.0, 26.0))
                        .curve((24.0, 48.0), (6.0, 80.0), (0.0, 100.0)))
    d["Heart, Clipped"] = finish(Path().curve((12.0, 0.0), (24.0, 10.0), (24.0, 26.0))
                                 .curve((24.0, 44.0), (14.0, 66.0), (8.0, 84.0)), flat_back=True)

    d["Outline"] = finish(Path().line((0.0, 4.0), (10.0, 4.0)), flat_back=True)
    d["Outline, Box"] = finish(Path().line((0.0, 6.0), (14.0, 6.0), (14.0, 94.0), (0.0, 94.0)))
    d["Outline, Pressed Box"] = finish(Path().line((0.0, 6.0), (10.0, 6.0), (14.0, 10.0), (14.0, 90.0),
                                                   (10.0, 94.0), (0.0, 94.0)))
    d["Outline, Rounded Box"] = finish(Path().line((0.0, 6.0), (10.0, 6.0)).quarter((14.0, 10.0), (14.0, 6.0))
                                       .line((14.0, 90.0)).quarter((10.0, 94.0), (14.0, 94.0)).line((0.0, 94.0)))

    d["Pipe, Full"] = finish(Path().arc((0.0, 50.0), 28.0, 50.0, -90.0, 90.0))
    for size, radius in (("Small", 6.0), ("Large", 12.0)):
        d["Piping, %s" % size] = finish(Path().arc((2.0, radius), radius, radius, -90.0, 90.0)
                                        .line((2.0, 100.0 - 2.0 * radius))
                                        .arc((2.0, 100.0 - radius), radius, radius, -90.0, 90.0))
    for count in (2, 3, 4):
        d["Pleats, %d" % count] = pleats(count, 12.0)
    d["Pleats, 10"] = pleats(10, 6.0)

    d["Point, Small"] = finish(Path().line((0.0, 35.0), (10.0, 50.0), (0.0, 65.0)))
    d["Point, Medium"] = finish(Path().line((0.0, 20.0), (18.0, 50.0), (0.0, 80.0)))
    d["Point, Wide"] = corners([(10.0, 10.0), (26.0, 50.0)])
    d["Point, Full"] = finish(Path().line((24.0, 50.0)))

    # Symmetric halves end at mid height, so a middle groove is drawn up to its deepest point.
    d["Round & Grooved"] = round_edges(10.0, lambda p, x: p.line((x, 45.0)).arc((x, 50.0), 5.0, 5.0, -90.0, -180.0))
    d["Round Edges, Small"] = round_edges(6.0)
    d["Round Edges, Large"] = round_edges(15.0)

    def three_grooves(p, x):
        square_groove(3.0, 4.0)(p, x, 34.0)
        p.line((x, 48.0), (x - 3.0, 48.0), (x - 3.0, 50.0))
    d["Round Edges + 3 Grooves"] = round_edges(10.0, three_grooves)

    d["Round, Bubble Rims"] = bubble_rims(8.0, 4.0, 10.0)
    d["Round, Bumper"] = finish(Path().quarter((22.0, 30.0), (22.0, 0.0)).line((22.0, 70.0))
                                .quarter((0.0, 100.0), (22.0, 100.0)))
    d["Round, Butterfly Rims"] = symmetric(Path().curve((8.0, 0.0), (20.0, 0.0), (26.0, 4.0))
                                           .curve((16.0, 8.0), (6.0, 14.0), (6.0, 30.0)))
    d["Round, Double"] = finish(Path().arc((0.0, 25.0), 18.0, 25.0, -90.0, 90.0)
                                .arc((0.0, 75.0), 18.0, 25.0, -90.0, 90.0))
    d["Round, Half"] = finish(Path().arc((0.0, 50.0), 22.0, 50.0, -90.0, 90.0))
    d["Round, Mushroom Cap"] = finish(Path().curve((14.0, 0.0), (26.0, 8.0), (26.0, 22.0))
                                      .curve((26.0, 30.0), (14.0, 30.0), (8.0, 24.0)).line((8.0, 96.0)))
    d["Round, Quarter"] = finish(Path().quarter((24.0, 24.0), (24.0, 0.0)), flat_back=True)

    for count in (2, 3):
        tips = [PROFILE_HEIGHT * (k + 1) / (count + 1) for k in range(count)]
        p = Path()
        for y in tips:
            p.bulge((16.0, y), -4.0)
        p.bulge((0.0, PROFILE_HEIGHT), -4.0)
        d["Scallops, %d Point" % count] = finish(p)
    d["Scoop, Full"] = finish(Path().quarter((24.0, 100.0), (0.0, 100.0)))
    d["Scoop, Half"] = finish(Path().quarter((24.0, 50.0), (0.0, 50.0)), flat_back=True)

    d["Semicircle"] = semi_ellipse(30.0)
    d["Semicircle, 4 Stripe"] = semi_ellipse(30.0, notches=(36.0, 72.0, 108.0, 144.0), notch_depth=3.0,
                                             notch_width=4.0)
    d["Semicircle, 6 Stripe"] = semi_ellipse(30.0, notches=(25.0, 50.0, 75.0, 100.0, 125.0, 150.0),
                                             notch_depth=2.5, notch_width=3.0)
    d["Semicircle, Grooved"] = semi_ellipse(30.0, notches=(90.0,), notch_depth=12.0, notch_width=12.0)
    d["Semicircle, Scooped"] = finish(Path().arc((0.0, 50.0), 30.0, 50.0, -90.0, -30.0)
                                      .bulge((30.0 * math.cos(math.radians(30.0)), 75.0), -6.0)
                                      .arc((0.0, 50.0), 30.0, 50.0, 30.0, 90.0))
    d["Shrinkwrap"] = round_edges(4.0, lambda p, x: p.bulge((x, 50.0), -1.0))

    d["Star, Overhang"] = finish(Path().line((6.0, 40.0), (26.0, 30.0), (10.0, 60.0)))
    d["Star, Overhanging"] = finish(Path().line((4.0, 25.0), (24.0, 15.0), (8.0, 45.0), (8.0, 55.0),
                                                (24.0, 50.0), (8.0, 80.0)))
    d["Star, Shallow"] = zigzag(8.0, 3, base_x=4.0, start=4.0, end=96.0)
    d["Star, Sharp"] = spikes(24.0, 3.0, (25.0, 50.0, 75.0), base_x=2.0)
    d["Steps"] = corners([(0.0, 10.0), (6.0, 10.0), (6.0, 22.0), (12.0, 22.0), (12.0, 34.0), (18.0, 34.0)])
    d["Thrashed"] = finish(Path().line((3.0, 4.0), (9.0, 9.0), (5.0, 14.0), (12.0, 21.0), (7.0, 26.0),
                                       (15.0, 33.0), (10.0, 37.0), (17.0, 46.0), (9.0, 52.0), (14.0, 58.0),
                                       (6.0, 63.0), (13.0, 71.0), (8.0, 76.0), (11.0, 84.0), (4.0, 89.0),
                                       (7.0, 95.0)))
    d["Threads"] = zigzag(5.0, 10, base_x=4.0, lean=0.3, start=4.0, end=96.0)
    d["Tiers, Beveled"] = corners([(4.0, 4.0), (4.0, 24.0), (12.0, 28.0), (12.0, 42.0), (20.0, 46.0)])
    d["Tiers, Rounded"] = symmetric(Path().quarter((4.0, 4.0), (4.0, 0.0)).line((4.0, 24.0))
                                    .quarter((12.0, 32.0), (4.0, 32.0)).line((12.0, 38.0))
                                    .quarter((20.0, 46.0), (12.0, 46.0)))
    d["Tongue, Beveled"] = finish(Path().line((0.0, 35.0), (12.0, 40.0), (12.0, 60.0), (0.0, 65.0)))
    d["Tongue, Small"] = finish(Path().line((0.0, 40.0), (8.0, 40.0), (8.0, 60.0), (0.0, 60.0)))
    d["Tongue, Large"] = finish(Path().line((0.0, 30.0), (20.0, 30.0), (20.0, 70.0), (0.0, 70.0)))
    d["VexCave"] = finish(Path().bulge((12.0, 50.0), 8.0).bulge((24.0, 100.0), -8.0))
    d["VexCave, Pouting"] = finish(Path().bulge((8.0, 40.0), -5.0).bulge((26.0, 80.0), 8.0))
    d["Wacko"] = finish(Path().line((6.0, 3.0)).curve((20.0, 6.0), (2.0, 20.0), (14.0, 28.0))
                        .line((22.0, 31.0), (10.0, 40.0)).bulge((10.0, 58.0), 8.0)
                        .line((4.0, 62.0), (18.0, 70.0)).curve((28.0, 76.0), (6.0, 84.0), (12.0, 92.0)))
    d["Wavey"] = finish(waves(4.0, 8.0, 4, 4.0, 96.0))
    return d


class Lines:
    """Scene-command lines with their nesting depth."""

    def __init__(self):
        self.items = []
        self.depth = 0

    def add(self, text):
        self.items.append((self.depth, text))

    def begin(self, cls, suffix=""):
        self.add("begin " + cls + suffix)
        self.depth += 1

    def end(self, cls):
        self.depth -= 1
        self.add("end " + cls)


def f6(value):
    text = "%.6f" % value
    return "0.000000" if text == "-0.000000" else text


def profile_pieces(outline):
    """The outline as pieces: a point list is one straight run."""
    if isinstance(outline, Path):
        return outline.pieces
    return [("L", list(outline))]


def handle_types(pieces):
    """The point types of every piece as the outline kernel normalises them after reading:
    a Bezier piece's handles are HANDLE_FIXED where they line up with the neighbouring
    piece's handle across their shared anchor, HANDLE_BROKEN otherwise (the first piece's
    neighbour before it is the last piece, and the last one's after it the first)."""
    types = [["ANCHOR", "HANDLE_BROKEN", "HANDLE_BROKEN", "ANCHOR"] if kind == "B" else
             ["ANCHOR"] * len(points) for kind, points in pieces]

    def unit(dx, dy):
        length = math.hypot(dx, dy)
        return (dx / length, dy / length) if length > 0.0 else (0.0, 0.0)

    n = len(pieces)
    for i, (kind, points) in enumerate(pieces):
        if kind != "B":
            continue
        for k in (1, 2):
            pivot = points[0] if k == 1 else points[3]
            if k == 1:
                j, kind_j = (i - 1) % n, pieces[(i - 1) % n][0]
                index = len(pieces[j][1]) - 2
            else:
                j, kind_j = (i + 1) % n, pieces[(i + 1) % n][0]
                index = 1
            if kind_j != "B" or types[j][index] == "ANCHOR":
                continue
            opposite = pieces[j][1][index]
            u = unit(points[k][0] - pivot[0], points[k][1] - pivot[1])
            v = unit(pivot[0] - opposite[0], pivot[1] - opposite[1])
            fixed = math.hypot(u[0] - v[0], u[1] - v[1]) <= 0.01
            types[i][k] = types[j][index] = "HANDLE_FIXED" if fixed else "HANDLE_BROKEN"
    return types


def flatten(pieces, steps=32):
    """The outline as a polyline (Bezier pieces sampled evenly in their parameter)."""
    polyline = [pieces[0][1][0]]
    for kind, points in pieces:
        if kind == "L":
            polyline.extend(points[1:])
            continue
        p0, p1, p2, p3 = points
        for s in range(1, steps + 1):
            t = s / steps
            a, b, c, e = (1 - t) ** 3, 3 * t * (1 - t) ** 2, 3 * t * t * (1 - t), t ** 3
            polyline.append((a * p0[0] + b * p1[0] + c * p2[0] + e * p3[0],
                             a * p0[1] + b * p1[1] + c * p2[1] + e * p3[1]))
    return polyline


def segments_cross(a, b, c, d):
    def orient(p, q, r):
        value = (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
        return 0 if abs(value) < 1e-12 else (1 if value > 0 else -1)
    return (orient(a, b, c) * orient(a, b, d) < 0) and (orient(c, d, a) * orient(c, d, b) < 0)


def check_profile(name, pieces):
    """Refuses an outline the bevel sweep could not use: it must run from (0, 0) to
    (0, 100) through joined pieces, stay inside the profile box and never cross itself."""
    first, last = pieces[0][1][0], pieces[-1][1][-1]
    assert math.hypot(first[0], first[1]) <= 0.005, name
    assert abs(last[0]) <= 0.005 and abs(last[1] - PROFILE_HEIGHT) <= 0.005, name
    for (_, a), (_, b) in zip(pieces, pieces[1:]):
        assert a[-1] == b[0], name
    line = flatten(pieces)
    for x, y in line:
        assert PROFILE_MIN_X <= x <= PROFILE_MAX_X and -0.005 <= y <= PROFILE_HEIGHT + 0.005, (name, x, y)
    segs = [(line[i], line[i + 1]) for i in range(len(line) - 1)
            if math.hypot(line[i + 1][0] - line[i][0], line[i + 1][1] - line[i][1]) > 1e-9]
    for i in range(len(segs)):
        for j in range(i + 2, len(segs)):
            assert not segments_cross(*segs[i], *segs[j]), (name, i, j)


def profile_block(out, name, outline):
    pieces = profile_pieces(outline)
    check_profile(name, pieces)
    types = handle_types(pieces)
    out.begin("ProfileI")
    out.add('name "%s"' % name)
    out.add('filename ",0,0"')
    out.add('layer ""')
    out.begin("InputProfile2")
    out.begin("CompositeCurve2")
    out.add("closed 0")
    for index, (kind, points) in enumerate(pieces):
        out.begin("Curve2")
        out.add("type " + ("Bezier" if kind == "B" else "Linear"))
        for (x, y), point_type in zip(points, types[index]):
            out.add("p %s %s" % (f6(x), f6(y)))
            if kind == "B":
                out.add("pType " + point_type)
        out.add("attachedHead %d" % (1 if index > 0 else 0))
        out.add("attachedTail %d" % (1 if index + 1 < len(pieces) else 0))
        out.add("closed 0")
        out.end("Curve2")
    out.end("CompositeCurve2")
    out.end("InputProfile2")
    out.end("ProfileI")


def profiles_table():
    designs = design_profiles()
    assert sorted(designs) == sorted(PROFILE_NAMES)
    out = Lines()
    for name in PROFILE_NAMES:
        profile_block(out, name, designs[name])
    return out


# ---------------------------------------------------------------------------------------
# Meshes. Faces are counter-clockwise seen from outside; indices count from 0 within
# the block, corners are "vertex/texcoord/normal".

def object_header(out, name, filename):
    out.begin("ObjectP")
    out.add('name "%s"' % name)
    out.add("vis 1")
    out.add("translate 0.000000 0.000000 0.000000")
    out.add("rotate 0.000000 0.000000 0.000000")
    out.add("scale 1.000000 1.000000 1.000000")
    out.add("origin 0.000000 0.000000 0.000000")
    out.add('parent "root"')
    out.add('filename "%s"' % filename)
    out.add("primitiveType CUSTOM")
    for slot in range(6):
        out.add('material %d "defaultMtl"' % slot)


def mesh_block(out, vertices, texcoords, normals, faces):
    out.begin("GeometryCmd")
    for p in vertices:
        out.add("v %s %s %s" % tuple(f6(c) for c in p))
    for t in texcoords:
        out.add("vt %s %s %s" % tuple(f6(c) for c in t))
    for n in normals:
        out.add("vn %s %s %s" % tuple(f6(c) for c in n))
    for corners in faces:
        parts = []
        for v, t, n in corners:
            parts.append("%d/%s/%d" % (v, "" if t is None else str(t), n))
        out.add("f3 0 " + " ".join(parts))
    out.add("# %d vertices, %d texture coordinates, %d normals, %d faces"
            % (len(vertices), len(texcoords), len(normals), len(faces)))
    out.end("GeometryCmd")


SPHERE_SEGMENTS = 20   # around the y axis
SPHERE_BANDS = 21      # from pole to pole: 2 * 20 + 19 * 40 = 800 triangles


def sphere_table():
    s, b = SPHERE_SEGMENTS, SPHERE_BANDS
    # Positions (and unit normals): north pole, b - 1 rings of s, south pole.
    vertices = [(0.0, 1.0, 0.0)]
    for i in range(1, b):
        theta = math.pi * i / b
        for j in range(s):
            phi = 2.0 * math.pi * j / s
            vertices.append((math.sin(theta) * math.sin(phi), math.cos(theta),
                             math.sin(theta) * math.cos(phi)))
    vertices.append((0.0, -1.0, 0.0))
    south = len(vertices) - 1

    def ring(i, j):  # ring i in 1 .. b-1, segment j (wraps)
        return 1 + (i - 1) * s + (j % s)

    # Texture coordinates: the seam column is doubled; each pole triangle has its own.
    texcoords = []

    def tex(i, j):  # ring i in 1 .. b-1, column j in 0 .. s
        return len(pole_tex) + (i - 1) * (s + 1) + j

    pole_tex = []
    for j in range(s):
        pole_tex.append(((j + 0.5) / s, 1.0, 0.0))
    for j in range(s):
        pole_tex.append(((j + 0.5) / s, 0.0, 0.0))
    texcoords.extend(pole_tex)
    for i in range(1, b):
        for j in range(s + 1):
            texcoords.append((j / s, 1.0 - i / b, 0.0))

    faces = []
    for j in range(s):
        a, c = ring(1, j), ring(1, j + 1)
        faces.append([(0, j, 0), (a, tex(1, j), a), (c, tex(1, j + 1), c)])
    for i in range(1, b - 1):
        for j in range(s):
            a, c = ring(i, j), ring(i, j + 1)
            d, e = ring(i + 1, j), ring(i + 1, j + 1)
            ta, tc, td, te = tex(i, j), tex(i, j + 1), tex(i + 1, j), tex(i + 1, j + 1)
            faces.append([(a, ta, a), (d, td, d), (e, te, e)])
            faces.append([(a, ta, a), (e, te, e), (c, tc, c)])
    for j in range(s):
        a, c = ring(b - 1, j), ring(b - 1, j + 1)
        faces.append([(south, s + j, south), (c, tex(b - 1, j + 1), c), (a, tex(b - 1, j), a)])

    out = Lines()
    object_header(out, "sphere", "meshes/sphere.qvo")
    mesh_block(out, vertices, texcoords, vertices, faces)
    out.end("ObjectP")
    return out


# The arrow points along -z (the way a light shines): a shaft of ARROW_SIDES sides from
# z = 0 to -SHAFT_LENGTH and a cone head from there to -(SHAFT_LENGTH + HEAD_LENGTH).
# Faces: 2n shaft sides, n - 2 back cap, 2n head underside, n cone = 6n - 2 = 52.
ARROW_SIDES = 9
SHAFT_RADIUS = 1.5
SHAFT_LENGTH = 12.0
HEAD_RADIUS = 3.5
HEAD_LENGTH = 8.0


def arrow_table(name):
    n = ARROW_SIDES
    z1 = -SHAFT_LENGTH
    z2 = -(SHAFT_LENGTH + HEAD_LENGTH)
    angles = [2.0 * math.pi * k / n for k in range(n)]
    vertices = []
    back = [len(vertices) + k for k in range(n)]
    vertices += [(SHAFT_RADIUS * math.cos(a), SHAFT_RADIUS * math.sin(a), 0.0) for a in angles]
    neck = [len(vertices) + k for k in range(n)]
    vertices += [(SHAFT_RADIUS * math.cos(a), SHAFT_RADIUS * math.sin(a), z1) for a in angles]
    rim = [len(vertices) + k for k in range(n)]
    vertices += [(HEAD_RADIUS * math.cos(a), HEAD_RADIUS * math.sin(a), z1) for a in angles]
    tip = len(vertices)
    vertices.append((0.0, 0.0, z2))

    normals = []
    radial = [len(normals) + k for k in range(n)]
    normals += [(math.cos(a), math.sin(a), 0.0) for a in angles]
    back_normal = len(normals)
    normals.append((0.0, 0.0, 1.0))
    under_normal = len(normals)
    normals.append((0.0, 0.0, 1.0))
    # The cone's smooth normal tilts toward the tip by the slope of its side.
    slope = math.atan2(HEAD_RADIUS, HEAD_LENGTH)
    cone = [len(normals) + k for k in range(n)]
    normals += [(math.cos(a) * math.cos(slope), math.sin(a) * math.cos(slope), -math.sin(slope))
                for a in angles]
    tip_normals = [len(normals) + k for k in range(n)]
    for k in range(n):
        a = 2.0 * math.pi * (k + 0.5) / n
        normals.append((math.cos(a) * math.cos(slope), math.sin(a) * math.cos(slope), -math.sin(slope)))

    faces = []
    for k in range(n):
        m = (k + 1) % n
        faces.append([(back[k], None, radial[k]), (neck[k], None, radial[k]), (neck[m], None, radial[m])])
        faces.append([(back[k], None, radial[k]), (neck[m], None, radial[m]), (back[m], None, radial[m])])
    for k in range(1, n - 1):  # back cap, facing +z
        faces.append([(back[0], None, back_normal), (back[k], None, back_normal),
                      (back[k + 1], None, back_normal)])
    for k in range(n):  # underside of the head, facing +z
        m = (k + 1) % n
        faces.append([(neck[k], None, under_normal), (rim[m], None, under_normal),
                      (neck[m], None, under_normal)])
        faces.append([(neck[k], None, under_normal), (rim[k], None, under_normal),
                      (rim[m], None, under_normal)])
    for k in range(n):
        m = (k + 1) % n
        faces.append([(rim[k], None, cone[k]), (tip, None, tip_normals[k]), (rim[m], None, cone[m])])

    out = Lines()
    object_header(out, name, "meshes/arrow.qvo")
    mesh_block(out, vertices, [], normals, faces)
    out.end("ObjectP")
    return out


# ---------------------------------------------------------------------------------------
# Table 5: the default material and style with their preview object. Written as the
# classes' writers write them; values not fixed elsewhere are ordinary defaults.

def defaults_table():
    out = Lines()

    def material(name, style, colour, specular, fresnel, noise_channels):
        out.begin("MaterialX")
        out.add('name "%s"' % name)
        out.add('materialStyle "%s"' % style)
        out.add("shaderTextureWidth 0")
        out.add("shaderTextureHeight 0")
        if fresnel:
            out.add("fresnelStart 0")
            out.add("fresnelEnd 1")
            out.add("fresnelBlend 0.5")
        out.begin("MaterialChannelColor", " 0")
        out.add("color %s %s %s 1" % colour)
        out.add("useBaseColor 0")
        out.add("active 1")
        out.end("MaterialChannelColor")
        out.begin("MaterialChannelSpecular", " 0")
        out.add("brightness %s" % specular[0])
        out.add("sharpness %s" % specular[1])
        out.add("active 1")
        out.end("MaterialChannelSpecular")
        for cls, amount, size in noise_channels:
            out.begin(cls, " 0")
            out.add("amount %s" % amount)
            out.add("active 1")
            out.begin("ShaderBlock")
            out.add("active 1")
            out.add('blendingStyle "Normal"')
            out.add("blendingAmount 1")
            out.add("rgbInverted 0")
            out.add("alphaInverted 0")
            out.add("rgbRepeat 1")
            out.add("alphaRepeat 1")
            out.add("useLumForAlpha 0")
            out.begin("ShaderNoise", " 0")
            out.add('Type "Cloud"')
            out.add("Color1 0 0 0 1")
            out.add("Color2 1 1 1 1")
            out.add("Size %s" % size)
            out.add("Complexity 4")
            out.add("Persistence 0.5")
            out.add("Stretch 1")
            out.add("Narrow 0")
            out.add("BlackPoint 0")
            out.add("WhitePoint 1")
            out.add("PointSmooth 0")
            out.add("Gamma 0")
            out.add("NumStripes 1")
            out.add("Seed 1")
            out.end("ShaderNoise")
            out.end("ShaderBlock")
            out.end(cls)
        out.end("MaterialX")

    material("defaultMtl", "Standard", ("0.8", "0.8", "0.8"), ("0.2", "80"), False, [])
    for name, amount in (("Black.7", "0.7"), ("Black.2", "0.2")):
        material(name, "Fresnel", ("0", "0", "0"), ("0.5", "60"), True,
                 [("MaterialChannelBump", amount, "0.05"),
                  ("MaterialChannelReflectivity", amount, "0.1")])

    out.begin("ObjectXStyle")
    out.add('name "defaultObjXStyle"')
    out.add('extrusionStyle "ExtrusionDrav"')
    out.add("trackProfile 1")
    out.add("trackProperties 1")
    out.add("trackXScale 1")
    out.add('perim "Basic, Highlight Edges"')
    out.add("perimXScale 0.918033")
    out.add("frontFaceOffset 0.000000")
    out.add("spikeAngle 0.000000")
    out.add("pullBackDistance 0.000000")
    out.add("depth 31.967213")
    for part in ("frontPart", "backPart", "perimPart", "holePart"):
        out.add("%s 1" % part)
    out.add("frontMtlidx 0")
    out.add("backMtlidx 0")
    out.add("buildAxis Z")
    out.begin("perimProperties")
    out.add("mtlInterval 0 0.000000 0.034657 1")
    out.add("mtlInterval 0 0.034657 0.965404 0")
    out.add("mtlInterval 0 0.965404 1.000000 1")
    out.end("perimProperties")
    for index, mtl in enumerate(["Black.7", "Black.2"] + ["defaultMtl"] * 4):
        out.begin("MaterialStack", " %d" % index)
        out.begin("MaterialStackItem")
        out.add('material "%s"' % mtl)
        out.end("MaterialStackItem")
        out.end("MaterialStack")
    out.add("mitreMethod fast")
    out.end("ObjectXStyle")

    out.begin("ObjectX")
    out.add('name "defaultObjXStyleObject"')
    out.add("vis 1")
    out.add("translate 0.000000 0.000000 0.000000")
    out.add("rotate 0.000000 0.000000 0.000000")
    out.add("scale 1.000000 1.000000 1.000000")
    out.add("origin 0.000000 0.000000 0.000000")
    out.add('parent "root"')
    out.add("hardShadingAngle 40.000000")
    out.add('face "ProfileT.1"')
    out.add('style "defaultObjXStyle"')
    out.add("smoothnessPreview 20.000000")
    out.add("smoothnessRender 50.000000")
    out.add("selected 0")
    out.end("ObjectX")

    out.begin("ProfileL")
    out.add('name "Basic, Highlight Edges"')
    out.add("libIdx 1")
    out.add("load")
    out.end("ProfileL")

    # A block letter's outline: one closed rectangle of four straight curves.
    out.begin("ProfileT")
    out.add('name "ProfileT.1"')
    out.add('textBlock "TextBlock.1"')
    out.add("charIndex 0")
    out.add("ip 1")
    out.add("cc 1 4")
    corners = [(0.0, 0.0), (60.0, 0.0), (60.0, 80.0), (0.0, 80.0)]
    for k in range(4):
        a, b = corners[k], corners[(k + 1) % 4]
        out.add("c 3 0 2")
        out.add("p 0 %s %s" % (f6(a[0]), f6(a[1])))
        out.add("p 1 %s %s" % (f6(b[0]), f6(b[1])))
    out.end("ProfileT")
    return out


# ---------------------------------------------------------------------------------------

HEADER = """// Generated by tools/builtin_scene/make_builtin_scene_text.py; edit that program, not this file.
// %s

#include "scene/internal/BuiltinSceneText.h"

// The indentation inside the tables shows the nesting of the blocks.
// clang-format off

namespace scene::detail {

"""


def c_literal(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_table(handle, symbol, lines):
    handle.write("const char* const %s[] = {\n" % symbol)
    for depth, text in lines.items:
        handle.write("    " + " " * depth + c_literal(text) + ",\n")
    handle.write("    nullptr,\n};\n")


def write_file(root, filename, purpose, tables):
    path = os.path.join(root, "src", "scene", "internal", filename)
    with open(path, "w", newline="\n") as handle:
        handle.write(HEADER % purpose)
        for index, (symbol, lines) in enumerate(tables):
            if index > 0:
                handle.write("\n")
            write_table(handle, symbol, lines)
        handle.write("\n}  // namespace scene::detail\n\n// clang-format on\n")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
    write_file(root, "BuiltinSceneTextProfiles.cpp", "The bevel profile library, in library order.",
               [("kBuiltinProfilesText", profiles_table())])
    write_file(root, "BuiltinSceneTextSphere.cpp", "The unit sphere of the material previews.",
               [("kBuiltinSphereText", sphere_table())])
    write_file(root, "BuiltinSceneTextArrow.cpp", "The arrow of the light icon and the direction preview.",
               [("kBuiltinLightIconText", arrow_table("lightIcon")),
                ("kBuiltinDirectionIconText", arrow_table("directionIcon"))])
    write_file(root, "BuiltinSceneTextDefaults.cpp", "The default material and style with their preview object.",
               [("kBuiltinDefaultsText", defaults_table())])


if __name__ == "__main__":
    main()
