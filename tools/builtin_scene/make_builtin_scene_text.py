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
# Table 1: the bevel library. Only the first profile's outline is final; until the
# extrusion work designs the others, each entry carries that straight line under its
# own name, so names, order and block classes are already the ones callers rely on.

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

# The first profile's outline, in profile units (usual height 100).
STRAIGHT_SIDE = [(0.0, 0.0049), (0.0, 99.996101)]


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


def profile_block(out, name, points):
    out.begin("ProfileI")
    out.add('name "%s"' % name)
    out.add('filename ",0,0"')
    out.add('layer ""')
    out.begin("InputProfile2")
    out.begin("CompositeCurve2")
    out.add("closed 0")
    out.begin("Curve2")
    out.add("type Linear")
    for x, y in points:
        out.add("p %s %s" % (f6(x), f6(y)))
    out.add("attachedHead 0")
    out.add("attachedTail 0")
    out.add("closed 0")
    out.end("Curve2")
    out.end("CompositeCurve2")
    out.end("InputProfile2")
    out.end("ProfileI")


def profiles_table():
    out = Lines()
    for name in PROFILE_NAMES:
        profile_block(out, name, STRAIGHT_SIDE)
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
            out.begin("ShaderNoise")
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
