/*
 * Holds the vertex and fragment shader of the material program as string constants. The vertex
 * shader works in two spaces at once: eye space for the OpenGL lights, and the space
 * modelview_matrix leads to for the camera vector, reflections and shadow maps. The fragment
 * shader first works out a lit share per light slot, then either ends as a shadow catcher or
 * shades one or two channel sets and mixes them by viewing angle. The varyings are declared in
 * both texts and must keep the same names and types, or the program does not link.
 */
#pragma once

// The two shaders of the material program (GLSL 1.20 over the compatibility profile: they
// read OpenGL's light and material state). Every light slot 0..7 is looked at; a slot
// that carries no light has a negative type or a diffuse alpha of 0.
//
// The fragment shader's features can be left out of a build: a build specialised for one
// draw's uniforms (GLSLFeatures) defines SPECIALISED and each feature's value after the
// version line; without them every feature is in. A feature is left out only where the
// draw's uniforms make it do nothing, so a specialised build computes what the full one
// does, without the work that a software rasteriser spends on branches none of its
// fragments takes.

namespace glsl {

// Passes on the eye-space normal, eye vector and light vectors beside a second position and normal
// made with the uniform matrices; mixing the two spaces in one dot product would give wrong
// angles. A light of type 1 carries a direction in its position. For the others the vector runs
// from the vertex to the light: light z -2 and vertex z -5 give z 3. That one stays unnormalised
// so that it interpolates exactly across a face; the fragment shader normalises it. ftransform
// yields the same position as fixed-function drawing, so the depths of both kinds of pass agree.
constexpr const char* kVertexShaderSource = R"GLSL(#version 120
const int NUM_LIGHTS = 8;
uniform mat4 modelview_matrix;
uniform mat4 normal_matrix;
uniform vec3 camera_position;
uniform int light_types[NUM_LIGHTS];
varying vec3 normal;
varying vec3 eye_vector;
varying vec4 fragment_position;
varying vec3 fragment_normal;
varying vec3 light_direction[NUM_LIGHTS];

void main() {
    gl_TexCoord[0] = gl_MultiTexCoord0;
    normal = gl_NormalMatrix * gl_Normal;
    vec4 eyeVertex = gl_ModelViewMatrix * gl_Vertex;
    eye_vector = -eyeVertex.xyz;
    fragment_position = modelview_matrix * gl_Vertex;
    fragment_normal = (normal_matrix * vec4(gl_Normal, 0.0)).xyz;
    gl_Position = ftransform();
    for (int i = 0; i < NUM_LIGHTS; ++i) {
        if (light_types[i] == 1)
            light_direction[i] = normalize(gl_LightSource[i].position.xyz);
        else
            light_direction[i] = gl_LightSource[i].position.xyz - eyeVertex.xyz;
    }
}
)GLSL";

constexpr const char* kFragmentShaderSource = R"GLSL(#version 120
// A specialised build defines SPECIALISED and every feature itself.
#ifndef SPECIALISED
#define SHADOWS 4
#define CATCHER 1
#define FRESNEL 1
#define LIGHTING 1
#define BUMP_1 1
#define BUMP_2 1
#define SPECULAR_1 1
#define SPECULAR_2 1
#define SPECULAR_TEXTURE_1 1
#define SPECULAR_TEXTURE_2 1
#define REFLECTION_1 1
#define REFLECTION_2 1
// Per light slot: 0 no light, 1 a light that is not a spot, 2 any light.
#define LIGHT_KINDS 2, 2, 2, 2, 2, 2, 2, 2
#endif
const int NUM_LIGHTS = 8;
const int LIGHT_KIND[NUM_LIGHTS] = int[NUM_LIGHTS](LIGHT_KINDS);
const float DEGREES = 57.2957786667;
const float ALMOST_ONE = 0.999999;

// acos through atan: drivers approximate acos coarsely (tenths of a degree near 25°).
float AcosDegrees(float x) {
    float c = clamp(x, -1.0, 1.0);
    return DEGREES * atan(sqrt(max(0.0, 1.0 - c * c)), c);
}

uniform sampler2D color_texture;
uniform sampler2D specular_texture;
uniform sampler2D bump_texture;
uniform sampler2D reflection_texture;
uniform sampler2DShadow shadow_map;
uniform sampler2D color_texture2;
uniform sampler2D specular_texture2;
uniform sampler2D bump_texture2;
uniform sampler2D reflection_texture2;

uniform vec3 camera_position;
uniform int lighting_amount;
uniform float object_visibility;
uniform float color_amount;
uniform float opacity_amount;
uniform float specular_amount;
uniform float specular_texture_amount;
uniform float bump_amount;
uniform vec2 bump_offset;
uniform float reflection_amount;
uniform int light_types[NUM_LIGHTS];

uniform float fresnel_falloff_start;
uniform float fresnel_falloff_end;
uniform float fresnel_falloff_tightness;
uniform float opacity_amount2;
uniform float specular_amount2;
uniform float specular_texture_amount2;
uniform float bump_amount2;
uniform vec2 bump_offset2;
uniform float reflection_amount2;

// Up to MAX_SHADOWS shadow-casting lights, each with its depth map (a depth texture that
// compares: a lookup answers the lit share of the four texels around it) and its slot of
// these arrays; shad_light_index is the light's slot of the OpenGL lights, -1 for an unused
// slot. Per slot: shad_extents left, bottom, width and height of a directional map in light
// space; shad_image the map's width and height in texels, its focal value (0 directional)
// and the world size of a texel; shad_clip the light camera's near and far distances;
// shad_taps the soft taps on each side (0: one hard lookup), shad_step their distance in
// texels and shad_weights their weights along one axis (MAX_SHADOW_TAPS a slot).
const int MAX_SHADOWS = 4;
const int MAX_SHADOW_TAPS = 7;
uniform mat4 shad_matrix[MAX_SHADOWS];
uniform int shad_light_index[MAX_SHADOWS];
uniform float shad_darkness[MAX_SHADOWS];
uniform vec4 shad_extents[MAX_SHADOWS];
uniform vec4 shad_image[MAX_SHADOWS];
uniform vec2 shad_clip[MAX_SHADOWS];
uniform int shad_taps[MAX_SHADOWS];
uniform float shad_step[MAX_SHADOWS];
uniform float shad_weights[MAX_SHADOWS * MAX_SHADOW_TAPS];
uniform float shadOffset;
uniform sampler2DShadow shadow_map1;
uniform sampler2DShadow shadow_map2;
uniform sampler2DShadow shadow_map3;

varying vec3 normal;
varying vec3 eye_vector;
varying vec4 fragment_position;
varying vec3 fragment_normal;
varying vec3 light_direction[NUM_LIGHTS];

// The depth from light k along the map's ray through image point `at` (texels) at which
// the plane n . q = planeValue (light space) lies.
float DepthOnPlane(int k, vec2 at, vec3 n, float planeValue) {
    vec4 image = shad_image[k];
    if (image.z > 0.0) {
        vec3 d = vec3((at - 0.5 * image.xy) / (image.xy * image.z), -1.0);
        return planeValue / dot(n, d);
    }
    vec2 l = shad_extents[k].xy + at * shad_extents[k].zw / image.xy;
    return (n.x * l.x + n.y * l.y - planeValue) / n.z;
}

// What the depth texture of light k stores for a depth from the light.
float StoredDepth(int k, float depth) {
    float near = shad_clip[k].x;
    float far = shad_clip[k].y;
    if (shad_image[k].z > 0.0) return far * (depth - near) / (max(depth, 1e-6) * (far - near));
    return (depth - near) / (far - near);
}

// The lit share of the four texels of light k's map around image point at + offset (texels)
// for a receiver at the depth, carried along its plane's slope towards the light only, or,
// for a receiver in something else's shadow (`shadowed`), away from it only.
float ShadowTap(sampler2DShadow map, int k, vec2 at, vec2 offset, float depth, vec2 slope, float bias,
                bool shadowed) {
    float carry = dot(offset, slope);
    float expected = depth + (shadowed ? max(carry, 0.0) : min(carry, 0.0)) - bias;
    return shadow2D(map, vec3((at + offset) / shad_image[k].xy, StoredDepth(k, expected))).r;
}

// The lit share of light k at world point p whose face has the normal ng, as the software
// renderer's maps answer it: each tap compares the stored depth with the receiving face's
// own plane carried to the tap (never away from the light), so a lit face does not shadow
// itself however wide the filter; the taps are a Gaussian over the filter's reach.
float ShadowFactor(sampler2DShadow map, int k, vec3 p, vec3 ng) {
    vec4 lp = shad_matrix[k] * vec4(p, 1.0);
    float depth = -lp.z;
    vec4 image = shad_image[k];
    vec2 at;
    if (image.z > 0.0) {
        float f = depth > 0.001 ? image.z / depth : image.z;
        at = image.xy * (f * lp.xy + 0.5);
    } else {
        at = image.xy * (lp.xy - shad_extents[k].xy) / shad_extents[k].zw;
    }
    vec3 n = mat3(shad_matrix[k]) * ng;
    vec2 slope = vec2(0.0);
    if (abs(n.z) > 1e-6) {
        float planeValue = dot(n, lp.xyz);
        float here = DepthOnPlane(k, at, n, planeValue);
        slope = vec2(DepthOnPlane(k, at + vec2(1.0, 0.0), n, planeValue) - here,
                     DepthOnPlane(k, at + vec2(0.0, 1.0), n, planeValue) - here);
    }
    // The float store's and the rasteriser's rounding.
    float bias = 1e-3 + 1e-5 * abs(depth) + 0.05 * image.w;
    // A lookup blends the four texels around its point, up to half a texel away each way:
    // the receiver's plane may lie that much nearer the light there.
    float planeBias = 0.5 * (abs(slope.x) + abs(slope.y));
    // Behind the surface the map holds at the centre of the texel it falls in (its plane
    // carried there towards the light only, as the taps carry it: from near a texel's
    // corner a plane steep to the light runs a unit and more away from the light by the
    // centre, there behind the curved wall it lies on), or behind all four texels around
    // its point, by more than its plane climbs over half a texel (at most a texel's width),
    // the receiver is in something else's shadow, and neither its plane's slack nor the
    // user's offset says anything of how far the light reaches around it: a letter's foot
    // half a unit above a floor lit from below, which either slack would let the light
    // reach. Within that much of the surface the receiver lies on its own body: on the hollow side of a curved wall the light grazes (the inside
    // of a bowl) its texel holds the neighbouring facet a little in front of its plane, and
    // without its slack the lookup left lone dark pixels along the wall (at a grazing
    // light a facet's crease parts it from the plane by more than half a texel's width a
    // fraction of a texel away, as the plane's steepness magnifies the turn).
    // In something else's shadow the taps carry the receiver along its plane away from the
    // light only: at its own depth, a tap a few texels off found the floor under a letter's
    // foot already behind the foot where the floor tilts away from the light, and a line of
    // pixels along the foot took a little of the light from under the floor.
    vec2 own = floor(at) + 0.5;
    bool shadowed =
        ShadowTap(map, k, own, vec2(0.0), depth + min(dot(own - at, slope), 0.0), vec2(0.0),
                  bias + min(planeBias, image.w), false) == 0.0 ||
        ShadowTap(map, k, at, vec2(0.0), depth, vec2(0.0), bias + min(planeBias, image.w), false) == 0.0;
    if (shadowed) {
        planeBias = 0.0;
    } else {
        // The user's offset: a receiver less than that far (in tenths of a world unit, along
        // the light's rays) behind what the map holds is lit, so larger offsets keep faces at
        // a grazing light from shadowing themselves. Whole units would lift the default's
        // shadows off the floor at the feet of letters that stand on it.
        bias += 0.1 * shadOffset;
    }
    bias += planeBias;
    int taps = shad_taps[k];
    float stepSize = shad_step[k];
    // Most lookups lie wholly in the light or wholly in a shadow: where the window's corners
    // and centre agree, the taps between them would too (a shadow thinner than the taps'
    // spread aside), and the window is not summed.
    if (taps > 1) {
        float reach = float(taps) * stepSize;
        float agree = ShadowTap(map, k, at, vec2(0.0), depth, slope, bias, shadowed) +
                      ShadowTap(map, k, at, vec2(-reach, -reach), depth, slope, bias, shadowed) +
                      ShadowTap(map, k, at, vec2(reach, -reach), depth, slope, bias, shadowed) +
                      ShadowTap(map, k, at, vec2(-reach, reach), depth, slope, bias, shadowed) +
                      ShadowTap(map, k, at, vec2(reach, reach), depth, slope, bias, shadowed);
        if (agree == 5.0) return 1.0;
        if (agree == 0.0) return shad_darkness[k];
    }
    int first = k * MAX_SHADOW_TAPS + taps;
    float lit = 0.0;
    for (int j = -taps; j <= taps; ++j) {
        float row = 0.0;
        for (int i = -taps; i <= taps; ++i)
            row += shad_weights[first + i] * ShadowTap(map, k, at, vec2(float(i), float(j)) * stepSize, depth, slope, bias, shadowed);
        lit += shad_weights[first + j] * row;
    }
    return lit + (1.0 - lit) * shad_darkness[k];
}

// Each light's lit share at the fragment (1 for a light without a map).
void ShadowFactors(out float shadows[NUM_LIGHTS]) {
    for (int i = 0; i < NUM_LIGHTS; ++i) shadows[i] = 1.0;
#if SHADOWS > 0
    vec3 p = fragment_position.xyz;
    vec3 ng = cross(dFdx(p), dFdy(p));
    ng = dot(ng, ng) > 0.0 ? normalize(ng) : normalize(fragment_normal);
    if (shad_light_index[0] >= 0) shadows[shad_light_index[0]] = ShadowFactor(shadow_map, 0, p, ng);
#endif
#if SHADOWS > 1
    if (shad_light_index[1] >= 0) shadows[shad_light_index[1]] = ShadowFactor(shadow_map1, 1, p, ng);
#endif
#if SHADOWS > 2
    if (shad_light_index[2] >= 0) shadows[shad_light_index[2]] = ShadowFactor(shadow_map2, 2, p, ng);
#endif
#if SHADOWS > 3
    if (shad_light_index[3] >= 0) shadows[shad_light_index[3]] = ShadowFactor(shadow_map3, 3, p, ng);
#endif
}

// Adds light i's diffuse and specular share at the fragment; kind: the slot's LIGHT_KIND;
// specularOn: the specular amount may be above 0.
void AddLight(int i, int kind, bool specularOn, vec3 n, vec3 E, float sa, float shadow, inout vec4 color,
              inout vec4 specular) {
    if (kind == 0 || light_types[i] < 0 || gl_LightSource[i].diffuse.a <= 0.0) return;
    vec4 lightColor = gl_LightSource[i].diffuse * gl_LightSource[i].diffuse.a;
    vec3 L = normalize(light_direction[i]);
    float lambda = dot(n, L);
    float m = 1.0;
    if (kind > 1 && light_types[i] == 2) {
        float e = dot(normalize(gl_LightSource[i].spotDirection), -L);
        if (e > gl_LightSource[i].spotCosCutoff) {
            float outer = AcosDegrees(gl_LightSource[i].spotCosCutoff);
            float angle = AcosDegrees(e);
            float inner = gl_LightSource[i].spotExponent;
            if (inner < outer && angle > inner) {
                float x = 1.0 - (angle - inner) / (outer - inner);
                m *= -2.0 * x * x * x + 3.0 * x * x;
            }
        } else {
            m = 0.0;
        }
    }
    if (shadow < 1.0) m *= shadow;
    if (m > 0.0 && lambda > 0.0) color += m * lambda * lightColor;
    if (specularOn && m > 0.0 && sa > 0.0) {
        vec3 R = reflect(-L, n);
        float s = max(0.0, dot(R, E));
        float k = 0.25 * gl_FrontMaterial.shininess;
        float spec = s / (k - k * s + s) * m * sa;
        if (spec > 0.0) {
            specular.rgb += spec * gl_LightSource[i].diffuse.a * gl_LightSource[i].diffuse.rgb;
            specular.a += spec * gl_LightSource[i].diffuse.a;
        }
    }
}

void main() {
    float shadows[NUM_LIGHTS];
    ShadowFactors(shadows);
#if CATCHER
    if (color_amount != 1.0) {
        // Shadow catcher: black, as opaque as the shadows together are dark.
        float shadow = 1.0;
        for (int i = 0; i < NUM_LIGHTS; ++i) shadow *= shadows[i];
        float amount = color_amount > 0.0 ? color_amount : 1.0;
        gl_FragColor = vec4(0.0, 0.0, 0.0, clamp(1.0 - amount * shadow, 0.0, ALMOST_ONE));
        return;
    }
#endif
    vec3 c = normalize(camera_position - fragment_position.xyz);
    vec3 E = normalize(eye_vector);
    int loops = fresnel_falloff_start >= 0.0 ? 2 : 1;
    bool backFacing = false;
    vec4 firstColor = vec4(0.0);
    vec3 firstNormal = vec3(0.0, 0.0, 1.0);
    vec4 color = vec4(0.0);
    for (int loop = 0; loop < (FRESNEL != 0 ? 2 : 1); ++loop) {
        if (loop >= loops) break;
        bool second = loop == 1;
        bool bumpOn = second ? BUMP_2 != 0 : BUMP_1 != 0;
        bool specularOn = second ? SPECULAR_2 != 0 : SPECULAR_1 != 0;
        bool specularTextureOn = second ? SPECULAR_TEXTURE_2 != 0 : SPECULAR_TEXTURE_1 != 0;
        bool reflectionOn = second ? REFLECTION_2 != 0 : REFLECTION_1 != 0;
        float oa = second ? opacity_amount2 : opacity_amount;
        float sa = second ? specular_amount2 : specular_amount;
        float ba = second ? bump_amount2 : bump_amount;
        float ra = second ? reflection_amount2 : reflection_amount;
        float sta = second ? specular_texture_amount2 : specular_texture_amount;
        vec2 bo = second ? bump_offset2 : bump_offset;
        color = vec4(0.0);
        vec4 specular = vec4(0.0);
        vec3 fn = normalize(fragment_normal);
        vec3 n = normalize(normal);
        if (loop == 0 && dot(c, fn) < -0.01) backFacing = true;
        if (backFacing) {
            fn = -fn;
            n = -n;
        }
        vec2 uv = gl_TexCoord[0].st;
        vec4 T = second ? texture2D(color_texture2, uv) : texture2D(color_texture, uv);
        T.rgb *= T.a;
        T *= object_visibility;
        if (bumpOn && ba != 0.0) {
            float b = second ? texture2D(bump_texture2, uv).a : texture2D(bump_texture, uv).a;
            float bu = b - (second ? texture2D(bump_texture2, uv - vec2(bo.x, 0.0)).a
                                   : texture2D(bump_texture, uv - vec2(bo.x, 0.0)).a);
            float bv = b - (second ? texture2D(bump_texture2, uv - vec2(0.0, bo.y)).a
                                   : texture2D(bump_texture, uv - vec2(0.0, bo.y)).a);
            bu *= 45.0 * ba;
            bv *= 45.0 * ba;
            vec3 n0 = n;
            n = normalize(n + bu * cross(fn, vec3(0.0, 1.0, 0.0)) - bv * cross(fn, vec3(1.0, 0.0, 0.0)));
            fn = normalize(fn + bu * cross(n0, vec3(0.0, 1.0, 0.0)) - bv * cross(n0, vec3(1.0, 0.0, 0.0)));
        }
#if LIGHTING
        if (lighting_amount > 0) {
            for (int i = 0; i < NUM_LIGHTS; ++i)
                AddLight(i, LIGHT_KIND[i], specularOn, n, E, sa, shadows[i], color, specular);
            color.rgb *= T.rgb;
            color.a = T.a;
            color.rgb += T.rgb * gl_FrontMaterial.ambient.rgb;
            color.rgb = min(color.rgb, T.rgb);
            color.a = min(color.a, 1.0);
        } else {
            color = T;
        }
#else
        color = T;
#endif
        color *= oa;
        vec4 S = specularTextureOn && sta > 0.0
                     ? (second ? texture2D(specular_texture2, uv) : texture2D(specular_texture, uv))
                     : vec4(1.0);
        S.rgb *= S.a;
        float f = object_visibility * T.a;
        if (reflectionOn && ra > 0.0) {
            float d = dot(c, fn);
            vec3 r = normalize(2.0 * d * fn - c);
            vec2 pq = normalize(vec2(-r.z, -r.x));
            float u = atan(pq.x, pq.y);
            if (u < 0.0) u += 6.28318530718;
            u = 0.25 - u / 6.28318530718;
            if (u < 0.0) u += 1.0;
            float v = min((asin(clamp(r.y, -1.0, 1.0)) + 1.57079632679) / 3.14159265359, 1.0);
            vec4 Rc = second ? texture2D(reflection_texture2, vec2(u, v)) : texture2D(reflection_texture, vec2(u, v));
            Rc = oa * Rc + (1.0 - oa) * vec4(Rc.rgb * Rc.a, Rc.a);
            Rc *= ra * f;
            color = clamp(color + Rc, 0.0, ALMOST_ONE);
        }
        if (specularOn && sa > 0.0 && S.a > 0.0 && specular.a > 0.0) color += specular * f * S;
        if (loop == 0) {
            firstColor = color;
            firstNormal = fn;
        } else {
            float a = clamp(dot(-c, firstNormal), -1.0, 1.0);
            float angle = AcosDegrees(a);
            if (angle > 90.0) angle = 180.0 - angle;
            float w = angle / 90.0;
            float span = fresnel_falloff_end - fresnel_falloff_start;
            if (span > 0.0) w = clamp((w - fresnel_falloff_start) / span, 0.0, 1.0);
            if (fresnel_falloff_tightness > 0.0) w = pow(w, 10.0 * fresnel_falloff_tightness);
            color = firstColor * (1.0 - w) + color * w;
        }
    }
    color = clamp(color, 0.0, ALMOST_ONE);
    if (color.a > 0.0 && color.a < ALMOST_ONE) color.rgb /= color.a;
    // An opaque surface is wholly opaque: the half-float targets store the clamp's 0.999999
    // as the step below 1, which a host compositing the render lets the layer under it show
    // through.
    if (color.a >= ALMOST_ONE) color.a = 1.0;
    gl_FragColor = color;
}
)GLSL";

}  // namespace glsl
