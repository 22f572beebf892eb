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
#define SHADOWS 1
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
uniform sampler2D shadow_map;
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

uniform mat4 shad_matrix;
uniform int shad_light_index;
uniform float shad_darkness;
uniform float shadLx;
uniform float shadLy;
uniform float shadDx;
uniform float shadDy;
uniform float shadFocal;
uniform float shadDepth;
uniform float shadNear;
uniform float shadFar;
uniform float shadOffset;
uniform int shadFilterSize;
uniform int shadFilterSize2;
uniform int shadFilterSize2p1;
uniform float shadFilterScaleOffset;
uniform float shadFilterScaleOffsetSize;
uniform float shadFilter[121];

varying vec3 normal;
varying vec3 eye_vector;
varying vec4 fragment_position;
varying vec3 fragment_normal;
varying vec3 light_direction[NUM_LIGHTS];

float ShadowFactor() {
#if !SHADOWS
    return 1.0;
#else
    if (shad_light_index < 0) return 1.0;
    vec4 sp = shad_matrix * fragment_position;
    sp.z = -sp.z;
    float s;
    float t;
    if (shadFocal > 0.0) {
        float k = sp.z > 0.001 ? shadFocal / sp.z : shadFocal;
        s = sp.x * k + 0.5;
        t = sp.y * k + 0.5;
    } else {
        s = (sp.x - shadLx) / shadDx;
        t = (sp.y - shadLy) / shadDy;
    }
    float factor = 0.0;
    for (int y = 0; y <= shadFilterSize2; ++y) {
        for (int x = 0; x <= shadFilterSize2; ++x) {
            float weight = shadFilterSize > 0 ? shadFilter[y * shadFilterSize2p1 + x] : 1.0;
            vec2 at = vec2(s - shadFilterScaleOffsetSize + float(x) * shadFilterScaleOffset,
                           t - shadFilterScaleOffsetSize + float(y) * shadFilterScaleOffset);
            if (at.x < 0.0 || at.x > 1.0 || at.y < 0.0 || at.y > 1.0) {
                factor += weight;
                continue;
            }
            float d = texture2D(shadow_map, at).z;
            float ze;
            if (shadFocal > 0.0) {
                float zn = 2.0 * d - 1.0;
                ze = 2.0 * shadNear * shadFar / (shadFar + shadNear - zn * shadDepth);
            } else {
                ze = shadDepth * d;
            }
            factor += shadOffset + ze < sp.z ? weight * shad_darkness : weight;
        }
    }
    return factor;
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
#if SHADOWS
    if (i == shad_light_index && shadow < 1.0) m *= shadow;
#endif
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
    float shadow = ShadowFactor();
#if CATCHER
    if (color_amount != 1.0) {
        // Shadow catcher: black, as opaque as the shadow is dark.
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
                AddLight(i, LIGHT_KIND[i], specularOn, n, E, sa, shadow, color, specular);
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
    gl_FragColor = color;
}
)GLSL";

}  // namespace glsl
