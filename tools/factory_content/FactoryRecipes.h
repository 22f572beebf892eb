#pragma once

// The recipes of the factory content: what each material, object style, light, lighting
// style, gradient, animation preset, picture and workspace is made of. The generator turns
// them into the system's own records; the tests read the same tables to know what ships.

#include "anim/AnimSequenceParams.h"
#include "anim/AnimVis.h"
#include "scene/Light.h"
#include "foundation/FloatColor.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <string>
#include <vector>

class ObjectXStyle;
class Profile;

struct NoiseRecipe {
    int32_t type;  ///< `PerlinNoiseSettings::Type`
    double size;
    double complexity;
    double stretch;
    double stripes;
    uint32_t seed;
    FloatColor color1;
    FloatColor color2;
};

struct MaterialRecipe {
    const char* name;
    FloatColor color;
    double sharpness;   ///< specular sharpness
    double brightness;  ///< specular brightness
    double reflection = 0.0;
    const char* environment = nullptr;  ///< picture of the environments reflected
    double transparency = 0.0;
    double refraction = 1.0;
    bool glow = false;  ///< ignores the lights
    const NoiseRecipe* noise = nullptr;
    const NoiseRecipe* bumpNoise = nullptr;
    double bumpAmount = 0.0;
    const char* colorMap = nullptr;  ///< picture of the maps on the colour channel
};

struct ObjectStyleRecipe {
    const char* name;
    const char* description;
    const char* bevel;  ///< a profile of the built-in bevel library
    double depth;
    double bevelScale;
    const char* face;
    const char* bevelMaterial;
    const char* side;
    uint16_t parts = 15;
};

struct LightRecipe {
    const char* name;
    LightType type;
    FloatColor color;
    double intensity;
    Point3 rotate;
    bool shadows = false;
    int32_t softness = 0;
    double darkness = 0.8;
    bool on = true;
    double spotInner = 20.0;
    double spotOuter = 35.0;
    Point3 place{};  ///< where a spot or point light stands
};

struct LightingStyleRecipe {
    const char* name;
    const char* description;
    std::vector<LightRecipe> lights;  ///< the scene's lights in order, from "Ambient"
};

struct GradientStop {
    double position;
    int red, green, blue;  ///< 0 .. 255
};

struct GradientRecipe {
    const char* name;
    int32_t type;  ///< `Gradient::Type`
    std::vector<GradientStop> stops;
};

/// A move of the letters of a text between their layout and a place the recipe sets.
struct MoveRecipe {
    const char* name;
    const char* category;
    Point3 offset;                 ///< added to every letter's translation
    Point3 rotate;                 ///< added to every letter's rotation, degrees
    double scale = 1.0;            ///< every letter's scale times this
    double scatter = 0.0;          ///< each letter also moved this far its own way
    bool exit = false;             ///< from the layout to the place, not back
    int32_t launch = AnimSequenceParams::kLeftRight;
    double overlap = 70.0;         ///< the cascade: 0 all letters at once, 100 one after the other
    double ease = 60.0;
    double bow = 0.0;
    double bowDirection = 0.0;
    double overshoot = 0.0;
    int32_t fade = AnimVis::kOn;
    double spin = 0.0;  ///< turns of a spin path action
    bool fragments = false;
    bool transitionPreset = false;  ///< also saved as a transition preset
    bool posePreset = false;        ///< its first pose also saved as a pose preset
    int32_t hold = 10;              ///< frames of the first pose
    int32_t length = 30;            ///< frames of the transition
    int32_t rest = 15;              ///< frames of the last pose
};

struct PictureRecipe {
    const char* fileName;
    bool environment;  ///< an environment, else a map
    int32_t width, height;
    int32_t function;  ///< which of the generator's pictures
};

struct WorkspaceRecipe {
    const char* name;
    std::vector<int32_t> bottom, left, right, rightLower;  ///< panel numbers, first one shown
    double bottomShare, leftShare, rightShare;
    int32_t viewType;  ///< 1 one view, 2 and 3 two, 4 four
};

const std::vector<MaterialRecipe>& MaterialRecipes();
const std::vector<ObjectStyleRecipe>& ObjectStyleRecipes();
/// Gives the style the recipe's shape: the bevel (the library profile the recipe names, as
/// copied into the style's scene; null keeps the style's own) for the perimeter and the
/// holes, with material intervals over them, the depth and the bevel scale.
void ShapeObjectStyle(const ObjectStyleRecipe& recipe, const Profile* bevel, ObjectXStyle& style);
const std::vector<LightRecipe>& LightRecipes();
const std::vector<LightingStyleRecipe>& LightingStyleRecipes();
const std::vector<GradientRecipe>& GradientRecipes();
const std::vector<MoveRecipe>& MoveRecipes();
const std::vector<PictureRecipe>& PictureRecipes();
const std::vector<WorkspaceRecipe>& WorkspaceRecipes();
