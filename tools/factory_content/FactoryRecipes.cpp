/*
 * Holds the constant tables the content generator builds from, and the one function that turns an
 * object style's recipe into shape. Each table is a function-local static, built on the first call
 * and returned by const reference, so callers share one copy that lives as long as the program.
 * The tables refer to one another by name: object styles name materials, materials name pictures,
 * and the generator must therefore make pictures first, then materials, then object styles.
 * ShapeObjectStyle is the exception to plain data: it writes into a style the caller owns, and the
 * caller rebuilds that style afterwards.
 */
#include "FactoryRecipes.h"

#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileProperty.h"
#include "objects/Profile.h"

namespace {

// Scales 0 .. 255 channels to 0 .. 1 and makes the colour opaque: Rgb(150, 96, 52) gives about
// 0.59, 0.38, 0.20 with alpha 1. Nothing is clamped, so an argument above 255 gives a channel
// above 1.
constexpr FloatColor Rgb(int red, int green, int blue) {
    return {float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f, 1.0f};
}

// Noise types of the "Cloudy Noise" shader: 1 cloud, 2 marble, 3 lava.
const NoiseRecipe kOakGrain{2, 6.0, 3.0, 12.0, 9.0, 41, Rgb(150, 96, 52), Rgb(96, 56, 28)};
// The material recipes keep the address of these constants, not a copy. They must stay at
// namespace scope, where they outlive the tables pointing at them.
const NoiseRecipe kWalnutGrain{2, 5.0, 4.0, 14.0, 12.0, 77, Rgb(92, 58, 36), Rgb(46, 26, 16)};
// Both marble materials use type 3 while both woods use type 2, so the type's name is no guide to
// the material it ends up in.
const NoiseRecipe kWhiteVeins{3, 6.3, 2.0, -4.4, 5.0, 62, Rgb(238, 236, 230), Rgb(120, 118, 124)};
const NoiseRecipe kGreenVeins{3, 5.0, 3.0, -3.0, 5.0, 19, Rgb(40, 92, 70), Rgb(200, 226, 210)};
// Used as bump noise, so the two colours are plain black and white, the ends of the range, and not
// colours of the material itself.
const NoiseRecipe kBrushing{1, 16.8, 6.0, 21.1, 5.0, 50, Rgb(0, 0, 0), Rgb(255, 255, 255)};
const NoiseRecipe kRubberGrain{1, 90.0, 2.0, 1.0, 5.0, 48, Rgb(0, 0, 0), Rgb(255, 255, 255)};

}  // namespace

// Names are keys here: MakeObjectStyles finds a material by the exact name in its recipe, and a
// miss is recorded as a problem that makes the generator fail. Rename a material together with the
// object styles that use it. The list's size also serves as the least number of material swatch
// files expected at the end.
const std::vector<MaterialRecipe>& MaterialRecipes() {
    static const std::vector<MaterialRecipe> kRecipes = [] {
        std::vector<MaterialRecipe> r;
        // Takes its recipe by value, so a local recipe can still be changed or passed to variant
        // after it was added without touching the entry in the list.
        auto add = [&r](MaterialRecipe recipe) { r.push_back(recipe); };
        // A recipe of the same make in another colour.
        auto variant = [](MaterialRecipe recipe, const char* name, FloatColor color) {
            // The parameter is already a copy, so the recipe passed in stays as it was. Only the
            // name and base colour change; a noise pointer is kept, and the noise has its own two
            // colours, so a variant of a wood or marble would keep the old grain.
            recipe.name = name;
            recipe.color = color;
            return recipe;
        };
        // Glossy plastics: a sharp white highlight on a saturated colour.
        add({"Shiny Red", Rgb(214, 24, 30), 90, 1.0});
        // After the colour come specular sharpness and brightness. Members left out take their
        // defaults, so MakeMaterial sets no transparency, noise, map or reflection for these.
        add({"Shiny Blue", Rgb(24, 70, 210), 90, 1.0});
        add({"Shiny Green", Rgb(30, 160, 60), 90, 1.0});
        add({"Shiny Yellow", Rgb(240, 196, 20), 90, 1.0});
        add({"Shiny Orange", Rgb(245, 110, 20), 90, 1.0});
        add({"Shiny White", Rgb(235, 235, 232), 90, 0.9});
        add({"Shiny Black", Rgb(18, 18, 20), 95, 1.0});
        // Matte plastics: a broad, faint highlight.
        add({"Matte Red", Rgb(170, 40, 40), 8, 0.1});
        add({"Matte Blue", Rgb(50, 80, 160), 8, 0.1});
        add({"Matte Grey", Rgb(130, 132, 136), 8, 0.1});
        add({"Matte Purple", Rgb(110, 50, 150), 8, 0.1});
        add({"Matte Teal", Rgb(20, 130, 130), 8, 0.1});
        // Metals reflect the studio; brushed ones blur it with streaks in the bump.
        MaterialRecipe chrome{"Chrome", Rgb(70, 72, 76), 98, 1.0, 0.85, "Studio Environment.png"};
        // Because an environment is named, MakeMaterial uses the 0.85 as the strength of the
        // environment map. A reflection without a picture would go through SetReflectivityAmount
        // instead. The file name must match a PictureRecipes entry marked as an environment, since
        // it is looked up in that folder.
        add(chrome);
        add({"Polished Gold", Rgb(212, 160, 50), 95, 1.0, 0.6, "Studio Environment.png"});
        add({"Polished Copper", Rgb(196, 98, 58), 95, 1.0, 0.55, "Studio Environment.png"});
        add({"Polished Steel", Rgb(120, 124, 130), 95, 1.0, 0.6, "Studio Environment.png"});
        MaterialRecipe brushedSteel{"Brushed Steel", Rgb(150, 152, 158), 45, 0.7, 0.25, "Studio Environment.png"};
        // The noise and the amount belong together: MakeMaterial reads bumpAmount only when
        // bumpNoise is set.
        brushedSteel.bumpNoise = &kBrushing;
        brushedSteel.bumpAmount = 0.3;
        add(brushedSteel);
        // Made after the bump members are filled in, so the gold and copper versions inherit the
        // streaks, the 0.25 reflection and the highlight.
        add(variant(brushedSteel, "Brushed Gold", Rgb(200, 150, 60)));
        add(variant(brushedSteel, "Brushed Copper", Rgb(186, 100, 64)));
        // Car paint: a deep colour under a clear, reflecting coat.
        add({"Red Car Paint", Rgb(150, 10, 20), 92, 1.0, 0.3, "Sunset Environment.png"});
        add({"Blue Car Paint", Rgb(16, 40, 130), 92, 1.0, 0.3, "Sunset Environment.png"});
        // Glass and clear plastic: most light passes, bent by the refraction.
        MaterialRecipe glass{"Clear Glass", Rgb(220, 235, 240), 98, 1.0, 0.15, "Studio Environment.png"};
        // Refraction is applied only when transparency is above 0, so setting 1.5 without this
        // line would have no effect.
        glass.transparency = 0.85;
        glass.refraction = 1.5;
        add(glass);
        MaterialRecipe blueGlass = variant(glass, "Blue Glass", Rgb(60, 120, 220));
        // Lowers the amount from 0.85 to 0.7 in the blue copy alone; the refraction of 1.5 and the
        // studio reflection carry over from the clear glass.
        blueGlass.transparency = 0.7;
        add(blueGlass);
        MaterialRecipe clearPlastic{"Clear Plastic", Rgb(235, 235, 240), 85, 0.8};
        clearPlastic.transparency = 0.6;
        clearPlastic.refraction = 1.1;
        add(clearPlastic);
        MaterialRecipe rubber{"Black Rubber", Rgb(28, 28, 30), 12, 0.15};
        rubber.bumpNoise = &kRubberGrain;
        rubber.bumpAmount = 0.15;
        add(rubber);
        // Neon and glow: the colour itself, whatever the lights do.
        MaterialRecipe neonPink{"Neon Pink", Rgb(255, 60, 200), 0, 0.0};
        // Becomes SetIgnoreLighting(true). Specular sharpness and brightness are both 0 as well,
        // and the two variants below copy all three settings.
        neonPink.glow = true;
        add(neonPink);
        add(variant(neonPink, "Neon Green", Rgb(90, 255, 80)));
        add(variant(neonPink, "Neon Blue", Rgb(60, 180, 255)));
        // Wood and stone from the noise shader.
        MaterialRecipe oak{"Oak", Rgb(150, 96, 52), 30, 0.2};
        // The oak's base colour, 150, 96, 52, is repeated as the first colour of its grain. Walnut
        // and green marble do the same, so a change of tone has to be made in both places.
        oak.noise = &kOakGrain;
        add(oak);
        MaterialRecipe walnut{"Walnut", Rgb(92, 58, 36), 40, 0.3};
        walnut.noise = &kWalnutGrain;
        add(walnut);
        MaterialRecipe marble{"White Marble", Rgb(230, 228, 222), 80, 0.6};
        marble.noise = &kWhiteVeins;
        add(marble);
        MaterialRecipe greenMarble{"Green Marble", Rgb(40, 92, 70), 80, 0.6};
        greenMarble.noise = &kGreenVeins;
        add(greenMarble);
        // Pictures of our own on the colour channel.
        MaterialRecipe tiles{"Checker Tiles", Rgb(255, 255, 255), 60, 0.4};
        // Must be the file name of a PictureRecipes entry that is not an environment, because
        // MakeMaterial joins it to the maps folder.
        tiles.colorMap = "Checker Tiles.png";
        add(tiles);
        MaterialRecipe carbon{"Carbon Fibre", Rgb(255, 255, 255), 90, 0.9};
        carbon.colorMap = "Carbon Weave.png";
        add(carbon);
        MaterialRecipe candy{"Candy Stripes", Rgb(255, 255, 255), 85, 0.8};
        candy.colorMap = "Candy Stripes.png";
        add(candy);
        return r;
    }();
    return kRecipes;
}

// The last three names are the face, bevel and side materials, which MakeObjectStyles spreads over
// six docks as face, bevel, side, bevel, face, side. For "Gold Rim" docks 0 and 4 are Shiny Black,
// 1 and 3 Polished Gold, 2 and 5 Brushed Gold. The bevel must be a name the built-in library
// knows; an unknown bevel or material is recorded as a problem and stops the install.
const std::vector<ObjectStyleRecipe>& ObjectStyleRecipes() {
    static const std::vector<ObjectStyleRecipe> kRecipes = {
        {"Red Plastic Bevel", "Glossy red letters with a medium bevel", "Bevel, Medium", 20, 1.0, "Shiny Red",
         "Shiny Red", "Matte Red"},
        {"Gold Rim", "Gold bevels around black faces", "Bevel, Large", 16, 1.2, "Shiny Black", "Polished Gold",
         "Brushed Gold"},
        {"Chrome Round", "Chrome letters with a rounded edge", "Round, Bumper", 24, 1.0, "Chrome", "Chrome",
         "Brushed Steel"},
        {"Steel Slab", "Deep brushed steel with a small bevel", "Bevel, Small", 60, 0.8, "Brushed Steel",
         "Polished Steel", "Brushed Steel"},
        {"Copper Pipe", "Copper letters with a full pipe edge", "Pipe, Full", 18, 1.0, "Polished Copper",
         "Polished Copper", "Brushed Copper"},
        {"Glass Block", "Clear glass with a flat bevel", "Bevel, Flat", 30, 1.0, "Clear Glass", "Blue Glass",
         "Clear Glass"},
        {"Neon Tube", "Glowing pink faces on a dark body", "Round, Half", 10, 0.8, "Neon Pink", "Shiny Black",
         "Shiny Black"},
        {"Oak Block", "Oak letters with a chiselled edge", "Chiseled, Beveled", 40, 1.0, "Oak", "Walnut", "Oak"},
        {"Marble Tiers", "White marble with stepped edges", "Tiers, Beveled", 30, 1.0, "White Marble", "White Marble",
         "Green Marble"},
        {"Blue Racer", "Blue car paint with a chrome trim", "Bevel with Scoop", 22, 1.0, "Blue Car Paint",
         "Chrome", "Blue Car Paint"},
        {"Rubber Stamp", "Thick black rubber with a pointed edge", "Point, Medium", 26, 0.9, "Black Rubber",
         "Black Rubber", "Matte Grey"},
        {"Carbon Racing", "Carbon fibre faces with a red rim", "Bevel, Power", 18, 1.0, "Carbon Fibre", "Shiny Red",
         "Shiny Black"},
        {"Candy Star", "Candy stripes with a star-shaped edge", "Star, Shallow", 20, 1.0, "Candy Stripes",
         "Shiny White", "Shiny Red"},
        {"Flat Print", "Flat matte letters without a bevel", "Bevel, Flatter", 4, 0.4, "Matte Blue", "Matte Blue",
         "Matte Grey"},
    };
    return kRecipes;
}

// Members are filled by position, so a light that needs a place must spell out everything before
// it. That is why the point light "Red Accent" gives 20 and 35: SetLight passes cone angles on
// only for a spot, and the place only for a spot or a point light. The shorter rows cast no
// shadow, by default.
const std::vector<LightRecipe>& LightRecipes() {
    static const std::vector<LightRecipe> kRecipes = {
        {"White Key", LightType::Directional, Rgb(255, 255, 255), 1.0, {-38, -42, 0}, true, 0, 0.7},
        {"Warm Key", LightType::Directional, Rgb(255, 214, 170), 1.0, {-35, -50, 0}, true, 0, 0.7},
        {"Cool Fill", LightType::Directional, Rgb(160, 190, 255), 0.5, {-15, 60, 0}},
        {"Blue Rim", LightType::Directional, Rgb(90, 150, 255), 1.2, {-20, 160, 0}},
        {"Orange Rim", LightType::Directional, Rgb(255, 150, 60), 1.2, {-20, -160, 0}},
        {"Top Spot", LightType::Spot, Rgb(255, 250, 240), 1.2, {-90, 0, 0}, true, 0, 0.8, true, 25, 40, {0, 400, 0}},
        {"Soft Shadow Key", LightType::Directional, Rgb(255, 255, 250), 1.0, {-45, -30, 0}, true, 4, 0.6},
        {"Hard Shadow Key", LightType::Directional, Rgb(255, 255, 255), 1.1, {-30, -60, 0}, true, 0, 0.95},
        {"Red Accent", LightType::Point, Rgb(255, 40, 40), 1.0, {0, 0, 0}, false, 0, 0.8, true, 20, 35, {250, 200, 300}},
        {"Dim Ambient", LightType::Ambient, Rgb(40, 40, 48), 1.0, {0, 0, 0}},
    };
    return kRecipes;
}

namespace {

// Has to be the first row of a lighting style, because rows are matched to the scene's lights by
// index and not by name. The same level goes to all three channels: Ambient(20) is about 0.08 in
// each.
LightRecipe Ambient(int grey) { return {"Ambient", LightType::Ambient, Rgb(grey, grey, grey), 1.0, {}}; }
// A directional light, for which SetLight ignores place and cone angles, so both stay at their
// defaults. Leaving out the last three arguments gives a light without shadows.
LightRecipe Sun(const char* name, FloatColor color, double intensity, Point3 rotate, bool shadows = false,
                int32_t softness = 0, double darkness = 0.8) {
    return {name, LightType::Directional, color, intensity, rotate, shadows, softness, darkness};
}

}  // namespace

// Row i is written onto light i of the scene, and lights past the last row are switched off: the
// four rows of "Three Point" set lights 0 to 3 and hide the rest. The order of the rows therefore
// matters. The start-up scene is lit by searching this list for the exact name "Studio", so that
// name must change in both places.
const std::vector<LightingStyleRecipe>& LightingStyleRecipes() {
    static const std::vector<LightingStyleRecipe> kRecipes = {
        {"Three Point", "A key with shadows, a soft fill and a rim from behind",
         {Ambient(20), Sun("Light 1", Rgb(255, 255, 255), 1.0, {-35, -40, 0}, true, 2, 0.75),
          Sun("Light 2", Rgb(200, 215, 255), 0.45, {-10, 55, 0}), Sun("Light 3", Rgb(255, 255, 255), 0.9, {-25, 170, 0})}},
        {"Front Key", "A high key just beside the camera, a cool fill and a warm rim",
         {Ambient(22), Sun("Light 1", Rgb(255, 250, 240), 1.0, {-48, -12, 0}, true, 2, 0.7),
          Sun("Light 2", Rgb(190, 210, 255), 0.45, {-10, 55, 0}), Sun("Light 3", Rgb(255, 210, 150), 0.8, {-25, 165, 0})}},
        {"Studio", "Even, soft light from two large boxes and above",
         {Ambient(40), Sun("Light 1", Rgb(255, 255, 250), 0.8, {-30, -35, 0}, true, 4, 0.5),
          Sun("Light 2", Rgb(255, 255, 250), 0.6, {-30, 35, 0}), Sun("Light 3", Rgb(255, 255, 255), 0.4, {-85, 0, 0})}},
        {"Rim Light", "Dark fronts outlined by two strong lights from behind",
         {Ambient(12), Sun("Light 1", Rgb(255, 255, 255), 1.3, {-15, 150, 0}),
          Sun("Light 2", Rgb(255, 255, 255), 1.3, {-15, -150, 0}), Sun("Light 3", Rgb(120, 130, 160), 0.25, {0, 0, 0})}},
        {"Top Light", "Light falls from straight above with hard shadows",
         {Ambient(15), Sun("Light 1", Rgb(255, 252, 245), 1.2, {-88, 0, 0}, true, 0, 0.9),
          Sun("Light 2", Rgb(150, 150, 170), 0.2, {-10, 0, 0})}},
        {"Warm and Cool", "A warm key against a cool fill",
         {Ambient(18), Sun("Light 1", Rgb(255, 190, 120), 1.1, {-30, -50, 0}, true, 2, 0.7),
          Sun("Light 2", Rgb(110, 160, 255), 0.8, {-20, 60, 0}), Sun("Light 3", Rgb(150, 200, 255), 0.6, {-20, 170, 0})}},
        {"Dramatic", "One low, hard light from the side and deep shadows",
         {Ambient(6), Sun("Light 1", Rgb(255, 244, 230), 1.4, {-12, -80, 0}, true, 0, 0.95),
          Sun("Light 2", Rgb(80, 90, 140), 0.2, {-10, 120, 0})}},
        {"Soft Shadows", "A broad key whose shadows fade at their edges",
         {Ambient(30), Sun("Light 1", Rgb(255, 255, 255), 1.0, {-40, -30, 0}, true, 6, 0.6),
          Sun("Light 2", Rgb(220, 225, 240), 0.4, {-15, 50, 0})}},
        {"Sunset", "Low orange sun, purple sky fill",
         {Ambient(25), Sun("Light 1", Rgb(255, 140, 60), 1.2, {-8, -70, 0}, true, 2, 0.8),
          Sun("Light 2", Rgb(150, 90, 200), 0.5, {-40, 60, 0}), Sun("Light 3", Rgb(255, 200, 120), 0.5, {-10, 170, 0})}},
        {"Night Blue", "Moonlight from above and a blue rim",
         {Ambient(10), Sun("Light 1", Rgb(140, 170, 255), 0.8, {-60, -20, 0}, true, 3, 0.8),
          Sun("Light 2", Rgb(60, 110, 255), 1.0, {-15, 165, 0})}},
        {"Flat", "Even light without shadows, for checking shapes",
         {Ambient(80), Sun("Light 1", Rgb(255, 255, 255), 0.6, {-20, -20, 0}),
          Sun("Light 2", Rgb(255, 255, 255), 0.6, {-20, 20, 0})}},
    };
    return kRecipes;
}

// The second member is the gradient type and also indexes two six-entry tables in GradientRecord,
// so it must stay within 0 .. 5. Stops run upward from 0.0 to 1.0. Their channels are multiplied
// by 257 to fill 16 bits: 255 becomes 65535 and 230 becomes 59110. Opacity is not listed, as
// GradientRecord adds opaque stops at both ends.
const std::vector<GradientRecipe>& GradientRecipes() {
    static const std::vector<GradientRecipe> kRecipes = {
        {"Sunset", 0, {{0.0, 40, 20, 90}, {0.45, 230, 80, 60}, {0.75, 255, 170, 60}, {1.0, 255, 235, 160}}},
        {"Ocean", 0, {{0.0, 0, 20, 60}, {0.5, 0, 110, 170}, {1.0, 140, 230, 255}}},
        {"Fire", 1, {{0.0, 255, 250, 200}, {0.3, 255, 200, 40}, {0.65, 230, 60, 10}, {1.0, 60, 0, 0}}},
        {"Chrome Bands", 2, {{0.0, 30, 30, 35}, {0.3, 240, 240, 245}, {0.5, 90, 90, 100}, {0.7, 250, 250, 255}, {1.0, 60, 60, 70}}},
        {"Rainbow", 0, {{0.0, 255, 0, 0}, {0.2, 255, 160, 0}, {0.4, 250, 240, 0}, {0.6, 0, 200, 60}, {0.8, 0, 90, 255}, {1.0, 140, 0, 220}}},
        {"Gold Foil", 2, {{0.0, 120, 80, 20}, {0.35, 250, 220, 120}, {0.6, 170, 120, 30}, {1.0, 255, 240, 180}}},
        {"Steel", 0, {{0.0, 70, 74, 80}, {0.5, 190, 195, 200}, {1.0, 90, 94, 100}}},
        {"Forest", 3, {{0.0, 180, 230, 120}, {0.5, 40, 120, 50}, {1.0, 10, 40, 20}}},
        {"Neon Glow", 3, {{0.0, 255, 255, 255}, {0.2, 255, 60, 200}, {0.6, 80, 0, 120}, {1.0, 0, 0, 0}}},
        {"Twilight", 0, {{0.0, 10, 10, 40}, {0.6, 80, 40, 140}, {1.0, 240, 120, 160}}},
        {"Ice", 4, {{0.0, 255, 255, 255}, {0.5, 170, 220, 255}, {1.0, 40, 90, 160}}},
        {"Candy", 5, {{0.0, 255, 120, 200}, {0.5, 255, 250, 250}, {1.0, 120, 200, 255}}},
        {"Copper", 1, {{0.0, 255, 200, 160}, {0.5, 190, 100, 60}, {1.0, 80, 30, 15}}},
        {"Black to White", 0, {{0.0, 0, 0, 0}, {1.0, 255, 255, 255}}},
    };
    return kRecipes;
}

// BuildMove lays each recipe out as first pose, transition and last pose. With the default hold
// 10, length 30 and rest 15, the transition covers frames 10 to 39 and the last pose frames 40 to
// 54. Each recipe gets a new text scene, so no setting carries over from one move to the next.
const std::vector<MoveRecipe>& MoveRecipes() {
    static const std::vector<MoveRecipe> kRecipes = [] {
        std::vector<MoveRecipe> r;
        auto entrance = [&r](const char* name, Point3 offset) {
            // With exit left false, the offset is where the letters start. BuildMove splits it
            // into a length and a unit direction: {0, -140, 0} becomes 140 along (0, -1, 0). A
            // zero offset leaves the pose's move settings alone.
            MoveRecipe m{name, "Entrances", offset, {}};
            r.push_back(m);
            return &r.back();
        };
        // A pointer into the list lasts until the next recipe is added: each recipe is
        // finished before the next one starts.
        MoveRecipe* m = entrance("Rise", {0, -140, 0});
        // Each flag saves one more preset under the same name, so "Rise" is written three times:
        // as a whole animation, as a transition and as its first pose.
        m->transitionPreset = m->posePreset = true;
        m = entrance("Drop In", {0, 320, 0});
        m->launch = AnimSequenceParams::kRandom;
        m->overshoot = 25;
        m->transitionPreset = true;
        m = entrance("Fly In From Left", {-700, 0, 0});
        // Replaces the default kLeftRight, which "Fly In From Right" keeps, so the two moves
        // mirror each other in launch order as well as in offset.
        m->launch = AnimSequenceParams::kRightLeft;
        m = entrance("Fly In From Right", {700, 0, 0});
        m = entrance("Fly In From Top", {0, 450, 0});
        m = entrance("Fly In From Bottom", {0, -450, 0});
        m = entrance("Fly In From Front", {0, 120, 900});
        m->bow = 40;
        m->transitionPreset = true;
        m = entrance("Spin In", {0, 0, -300});
        // Any value but 0 turns on the spin path action and also saves a path action preset; there
        // is no separate flag for it.
        m->spin = 2;
        // On an entrance kFadeOn also hides the first pose, so the letters are not seen whole
        // before the transition brings them in.
        m->fade = AnimVis::kFadeOn;
        m = entrance("Flip In", {0, 0, 0});
        m->rotate = {-90, 0, 0};
        m->overlap = 80;
        m = entrance("Zoom In", {0, 0, 500});
        // Multiplies the pose's scale of 100, so the letters start at 300 on each axis.
        m->scale = 3.0;
        m->fade = AnimVis::kFadeOn;
        m->launch = AnimSequenceParams::kInOut;
        m = entrance("Fade In", {0, 0, 0});
        m->fade = AnimVis::kFadeOn;
        m->launch = AnimSequenceParams::kBirth;
        m->overlap = 100;
        // Each letter appears after the one before it: the cascade at its full.
        m = entrance("Typewriter", {0, 0, 0});
        m->fade = AnimVis::kFadeOn;
        m->overlap = 100;
        // Sets the end ease to 0. An entrance already has a start ease of 0, so this move has no
        // easing at either end.
        m->ease = 0;
        // Shortens the transition to frames 10 to 33, and the last pose then starts at frame 34.
        m->length = 24;
        m->transitionPreset = true;
        // Each letter rises from below on a bowed path, one after the other.
        m = entrance("Wave", {0, -160, 0});
        m->bow = 80;
        m->bowDirection = 90;
        m->overlap = 85;
        m->transitionPreset = true;
        m = entrance("Scatter In", {0, 0, 0});
        // Becomes a random distance with a seed fixed in BuildMove, so the letters scatter the
        // same way each time the content is made.
        m->scatter = 420;
        m->rotate = {120, 200, 60};
        m->launch = AnimSequenceParams::kRandom;
        m->fade = AnimVis::kFadeOn;
        m = entrance("Swing In", {0, 0, 0});
        m->rotate = {0, 0, 70};
        m->overshoot = 35;
        m->posePreset = true;
        m = entrance("Tumble In", {0, 260, 200});
        m->rotate = {200, 90, 30};
        m->launch = AnimSequenceParams::kRandom;
        auto exit = [&r](const char* name, Point3 offset) {
            MoveRecipe move{name, "Exits", offset, {}};
            // Moves the offset, rotation and scale to the last pose, at frame 40 with the default
            // lengths, and leaves the first pose in the layout. The ease then applies to both ends
            // of the transition, and a fade runs from 40 to 100 instead of from 0 to 60.
            move.exit = true;
            r.push_back(move);
            return &r.back();
        };
        m = exit("Explode", {0, 0, 0});
        m->scatter = 600;
        m->rotate = {160, 220, 90};
        // Turns on radial fragmentation for the whole track, not just the transition, and also
        // saves a fragmentation preset.
        m->fragments = true;
        // The fade has to suit the direction: BuildMove hides the moved pose for kFadeOff on an
        // exit or kFadeOn on an entrance, and leaves it visible for the opposite pairing.
        m->fade = AnimVis::kFadeOff;
        m->launch = AnimSequenceParams::kOutIn;
        m->overlap = 95;
        m = exit("Fade Out", {0, 0, 0});
        m->fade = AnimVis::kFadeOff;
        m->launch = AnimSequenceParams::kBirth;
        m->overlap = 100;
        m = exit("Fall Away", {0, -500, 0});
        m->rotate = {-60, 0, 0};
        m->fade = AnimVis::kFadeOff;
        m = exit("Fly Out To Right", {800, 0, 0});
        m->launch = AnimSequenceParams::kRightLeft;
        return r;
    }();
    return kRecipes;
}

// The last number picks a function from the generator's six-entry table by position, so it must
// stay within 0 .. 5 and follow that table's order. The flag picks the folder, environments or
// maps, where the materials look for the file. Environments are twice as wide as high, as a
// latitude-longitude picture needs. A picture ships whether or not a material names it.
const std::vector<PictureRecipe>& PictureRecipes() {
    static const std::vector<PictureRecipe> kRecipes = {
        {"Studio Environment.png", true, 512, 256, 0}, {"Sunset Environment.png", true, 512, 256, 1},
        {"Checker Tiles.png", false, 256, 256, 2},     {"Carbon Weave.png", false, 256, 256, 3},
        {"Candy Stripes.png", false, 256, 256, 4},     {"Brushed Lines.png", false, 256, 256, 5},
    };
    return kRecipes;
}

// MakeLayout starts from the 3D preview, so panel 1 appears in none of the lists. It adds the
// bottom frame under the views, then the left and right frames beside the whole, and splits the
// right frame in half if rightLower is not empty. The first panel of a list opens the frame and
// the others join it as tabs. Keep "Standard" first: the front entry is also the layout a new user
// starts with.
const std::vector<WorkspaceRecipe>& WorkspaceRecipes() {
    // Panel numbers: 0 Output, 1 3D Preview, 2 Animation Timeline, 3 Animation Controls,
    // 4 Object Controls, 5 Object Style Swatches, 6 Material Editor, 7 Material Docks,
    // 8 Material Swatches, 9 Light Editor, 10 Light Swatches, 11 Lighting Style Swatches,
    // 12 Material Splits, 13 Forces, 14 Object Drawing, 15 Object List, 16 Batch Project
    // Rendering. The frame under the 3D views is kept low: with the timeline under the
    // layout, the views keep at least a third of a 1366 x 768 screen's window.
    static const std::vector<WorkspaceRecipe> kRecipes = {
        {"Standard", {2, 3, 0}, {15, 4}, {8, 5, 11, 10}, {6, 7, 9, 12, 13, 14, 16}, 0.2, 0.2, 0.25, 1},
        {"Animation", {2, 3, 13}, {15, 4}, {3, 8, 5}, {}, 0.26, 0.16, 0.22, 1},
        {"Materials", {2, 0}, {15, 4}, {6, 7, 12}, {8, 5}, 0.18, 0.18, 0.3, 1},
        {"Lighting", {2, 0}, {15, 4}, {9, 10}, {11, 8}, 0.18, 0.18, 0.3, 1},
        {"Modeling", {2, 0}, {14, 15, 4}, {5, 8}, {6, 7}, 0.18, 0.3, 0.22, 4},
    };
    return kRecipes;
}

// Works on the style in place and does not rebuild it: MakeObjectStyles assigns the materials next
// and then calls Rebuild. The profile is handed over by name, not by pointer. With a null bevel
// the profiles and material intervals are left alone, but depth and scale are still set.
void ShapeObjectStyle(const ObjectStyleRecipe& recipe, const Profile* bevel, ObjectXStyle& style) {
    if (bevel != nullptr) {
        style.SetPerimProfile(bevel->GetName());
        style.SetHoleProfile(bevel->GetName());
        // The loop below visits only rows that exist, so both lists have to be extended before it
        // runs.
        style.ExtendPerimProperties();
        style.ExtendHoleProperties();
        // The rim, bevels and sides, takes the bevel's material (part 1): a new row holds
        // one interval of part 0, which would give the rim the face's material.
        for (ProfileProperty* list : {&style.PerimProperties(), &style.HoleProperties()})
            for (int32_t i = 0; i < list->RowCount(); ++i) {
                MaterialIntervalRow& row = list->RowAt(i);
                // Comes before the type is written, as resetting afterwards would put part 0 back.
                // It also drops intervals a row already had, so old and new rows end up alike.
                row.Reset();
                row.intervals[0].type = 1;
            }
    }
    // Outside the null check, since depth and bevel scale apply to the style's own profile too.
    // One scale serves outline and holes, which keeps their bevels in proportion: "Gold Rim" gets
    // depth 16 and 1.2 for both.
    style.SetDepth(recipe.depth);
    style.SetPerimXScale(recipe.bevelScale);
    style.SetHoleXScale(recipe.bevelScale);
}
