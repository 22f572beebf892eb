/*
 * Works out the colour that a stack of material items gives at one shading sample, and answers
 * questions about the materials those items refer to. `EvaluateAt` takes a colour from the items
 * in list order, stops at one that covers completely, then blends the collected colours from the
 * last back to the first. An item resolves its material, maps `surfaceFootprint` into
 * `sample.footprint` and shades that footprint whole or in pieces split at tile seams. The sample
 * is shared working state, overwritten by each item that gets shaded. `CopyToScene` rebuilds a
 * stack against the names of another scene.
 */
#include "materials/MaterialStack.h"

#include "materials/MaterialX.h"
#include "materials/ShadingSample.h"

#include "scene/SceneX.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static const FloatColor kClear{0.0f, 0.0f, 0.0f, 0.0f};

// ---- Item questions ----------------------------------------------------------------------

MaterialX* MaterialStackItem::GetMaterialX() const {
    // The name's member is looked up every time (renames move the reference, removals and
    // new bindings change the entry's value); only the kind check and the cast are kept.
    const void* member = material.Value();
    // The generation is read before the lookup and stored with its result, so a change that comes
    // later makes the next call resolve again. Pointer and generation must both match, since a
    // pointer alone cannot tell a member from a later one at the same address. A null result is
    // remembered too.
    const uint64_t generation = Material::Generation();
    if (member == resolvedMember && generation == resolvedGeneration) return resolvedMaterial;
    // Only materials are members of the material kind.
    SceneMember* found = GetMaterial();
    resolvedMember = member;
    resolvedMaterial = found != nullptr ? static_cast<Material*>(found)->AsMaterialX() : nullptr;
    resolvedGeneration = generation;
    return resolvedMaterial;
}

void MaterialStackItem::AddRenderNeeds(ShadingSample& sample) const {
    MaterialX* mat = GetMaterialX();
    if (mat == nullptr) return;
    if (IsProjectedMapping(mappingStyle)) sample.needs |= kNeedObjectPoint;
    mat->AddRenderNeeds(sample);
}

void MaterialStackItem::RefreshMaterial() const {
    if (MaterialX* mat = GetMaterialX(); mat != nullptr) mat->MarkChanged();
}

// Works on a copy because the suffix is cut off in place. `strncpy` writes no terminator when the
// name fills the count, hence the explicit last byte.
static void BaseName(const char* name, char (&out)[SceneMember::kNameSize]) {
    std::strncpy(out, name != nullptr ? name : "", sizeof out - 1);
    out[sizeof out - 1] = '\0';
    StripNameSuffix(out);
}

// Compares the names the items refer to, not the resolved materials. Both sides fall back to the
// same literal when unbound, so two unbound items match.
bool MaterialStackItem::SameMaterialBaseName(const MaterialStackItem& other) const {
    char mine[SceneMember::kNameSize], theirs[SceneMember::kNameSize];
    BaseName(material.IsBound() ? material.Name() : "", mine);
    BaseName(other.material.IsBound() ? other.material.Name() : "", theirs);
    return std::strcmp(mine, theirs) == 0;
}

bool MaterialStackItem::UsesBackgroundMedia() const {
    const MaterialX* mat = GetMaterialX();
    return mat != nullptr && mat->UsesBackgroundMedia();
}

void MaterialStackItem::CollectMedia(PointerArray& list) const {
    if (MaterialX* mat = GetMaterialX(); mat != nullptr) mat->CollectMedia(list);
}

void MaterialStackItem::GrowToChannelResolution(int32_t& width, int32_t& height, int32_t channelIndex) const {
    if (const MaterialX* mat = GetMaterialX(); mat != nullptr) mat->GrowToChannelResolution(width, height, channelIndex);
}

// ---- Item evaluation ---------------------------------------------------------------------

static double Clamp01(double value) { return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value); }

// A seam of [a, b]: true when the footprint crosses 0 or another whole number.
static bool FindSeam(double a, double b, double& seam) {
    // Most footprints lie inside one tile: both ends truncate to 0.
    if (a >= 0.0 && a < 1.0 && b >= 0.0 && b < 1.0) return false;
    // Truncation sends both -0.2 and 0.3 to 0, so the comparison below would miss a crossing of
    // zero; it has to be tested first.
    if (a < 0.0 && 0.0 <= b) {
        seam = 0.0;
        return true;
    }
    const double ta = std::trunc(a), tb = std::trunc(b);
    if (ta == tb) return false;
    // Truncation goes towards zero, so the end farther from zero carries the number that was
    // crossed: 0.8 to 1.2 gives `tb` = 1, while -1.3 to -0.7 gives `ta` = -1. One seam is reported
    // even when several are crossed: 0.5 to 2.5 gives 2.
    seam = b < 0.0 ? ta : tb;
    return true;
}

FloatColor MaterialStackItem::Evaluate(ShadingSample& sample, bool fixedTime, int32_t styleOverride,
                                       int32_t channelMask, void* const* colourArgs, bool bake) const {
    MaterialX* mat = GetMaterialX();
    if (mat == nullptr) return kClear;
    return Evaluate(*mat, sample, fixedTime, styleOverride, channelMask, colourArgs, bake);
}

// The item's colour at a sample off the usual case: maps and tiles the footprint, then
// shades the material once or once per piece where the footprint crosses a tile seam.
// Kept out of line so that the usual case needs no frame of its own.
[[gnu::noinline]] static FloatColor EvaluateMapped(const MaterialStackItem& item, MaterialX* mat,
                                                   ShadingSample& sample, bool fixedTime, int32_t styleOverride,
                                                   int32_t channelMask, void* const* colourArgs, bool bake) {
    // An alias of the sample's own footprint: `ShadeSample` is handed just the sample, so the
    // mapped, clipped and split coordinates have to be written there.
    Point3 (&fp)[2] = sample.footprint;
    if (bake) {
        fp[0] = sample.surfaceFootprint[0];
        fp[1] = sample.surfaceFootprint[1];
    } else {
        // Only the styles that project the object's point read the placement values; the
        // others map the surface's own coordinates.
        if (IsProjectedMapping(item.mappingStyle)) item.FillMappingFields(sample);
        if (item.UsesUnitSurfaceTiles()) {
            // The usual mapping: the surface's own coordinates in tiles of one, wrapped, as
            // `MapCoordinates` maps them (ordered below).
            fp[0] = sample.surfaceFootprint[0];
            fp[1] = sample.surfaceFootprint[1];
            WrapFootprint(fp);
        } else {
            item.MapCoordinates(sample, true);
        }
    }
    switch (item.tilingStyle) {
        // Coordinates outside the tile stick to its border. A span of 0.9 to 1.3 becomes 0.9 to
        // 1.0, for which `FindSeam` reports 1; the two pieces then weigh 1 and 0.
        case kTilingNone:
            for (Point3& corner : fp) {
                corner.x = Clamp01(corner.x);
                corner.y = Clamp01(corner.y);
            }
            break;
        case kTilingRepeat:
        case kTilingMirror:
            break;
        // A footprint wholly beyond one edge, such as 1.1 to 1.4, returns clear without shading.
        // One that straddles an edge is cut there, 0.9 to 1.4 becoming 0.9 to 1.0, so the part
        // outside does not enter the colour.
        case kTilingNoneClip: {
            const double ua = fp[0].x, ub = fp[1].x, va = fp[0].y, vb = fp[1].y;
            if ((ua < 0.0 && ub < 0.0) || (ua > 1.0 && ub > 1.0) || (va < 0.0 && vb < 0.0) || (va > 1.0 && vb > 1.0))
                return kClear;
            if (fp[0].x < 0.0 && 0.0 < fp[1].x) fp[0].x = 0.0;
            if (fp[0].x < 1.0 && 1.0 < fp[1].x) fp[1].x = 1.0;
            if (fp[0].y < 0.0 && 0.0 < fp[1].y) fp[0].y = 0.0;
            if (fp[0].y < 1.0 && 1.0 < fp[1].y) fp[1].y = 1.0;
            WrapFootprint(fp);
            break;
        }
        default:
            WrapFootprint(fp);
            break;
    }
    // Mapped coordinates can run either way, and `FindSeam` looks for a low end followed by a high
    // one.
    if (!bake) {
        if (fp[0].x > fp[1].x) std::swap(fp[0].x, fp[1].x);
        if (fp[0].y > fp[1].y) std::swap(fp[0].y, fp[1].y);
    }
    // Set on both evaluation paths because the sample is reused for the next item; a value left
    // from an earlier call would otherwise reach the shader.
    sample.surfaceCoordinates = bake;

    // The ends are copied because `shade` overwrites the footprint for each piece, while later
    // pieces still need the original values.
    const double ua = fp[0].x, ub = fp[1].x, va = fp[0].y, vb = fp[1].y;
    double hu = 0.0, hv = 0.0;
    const bool splitU = FindSeam(ua, ub, hu);
    const bool splitV = FindSeam(va, vb, hv);
    auto shade = [&](double u0, double u1, double v0, double v1) {
        fp[0].x = u0;
        fp[1].x = u1;
        fp[0].y = v0;
        fp[1].y = v1;
        return mat->ShadeSample(sample, fixedTime, styleOverride, channelMask, 0, colourArgs, bake);
    };
    if (!splitU && !splitV) return mat->ShadeSample(sample, fixedTime, styleOverride, channelMask, 0, colourArgs, bake);

    FloatColor sum = kClear;
    auto add = [&sum](const FloatColor& c, double weight) {
        sum.red += float(c.red * weight);
        sum.green += float(c.green * weight);
        sum.blue += float(c.blue * weight);
        sum.alpha += float(c.alpha * weight);
    };
    // Each side counts by its share of the length: 0.8 to 1.3 splits at 1 into 0.2 and 0.3, which
    // weigh 0.4 and 0.6.
    if (splitU && !splitV) {
        const double da = std::fabs(ua - hu), db = std::fabs(ub - hu), total = da + db;
        if (total <= 0.0) return shade(ua, ub, va, vb);
        add(shade(ua, hu, va, vb), da / total);
        add(shade(hu, ub, va, vb), db / total);
        return sum;
    }
    if (splitV && !splitU) {
        const double da = std::fabs(va - hv), db = std::fabs(vb - hv), total = da + db;
        if (total <= 0.0) return shade(ua, ub, va, vb);
        add(shade(ua, ub, va, hv), da / total);
        add(shade(ua, ub, hv, vb), db / total);
        return sum;
    }
    // With a seam in both directions the four pieces count by area. Lengths of 0.2 and 0.3 in u
    // and 0.1 and 0.1 in v give a total of 0.1 and weights of 0.2, 0.2, 0.3 and 0.3.
    const double da = std::fabs(ua - hu), db = std::fabs(ub - hu);
    const double ea = std::fabs(va - hv), eb = std::fabs(vb - hv);
    const double total = da * ea + da * eb + db * ea + db * eb;
    if (total <= 0.0) return shade(ua, ub, va, vb);
    add(shade(ua, hu, va, hv), da * ea / total);
    add(shade(ua, hu, hv, vb), da * eb / total);
    add(shade(hu, ub, va, hv), db * ea / total);
    add(shade(hu, ub, hv, vb), db * eb / total);
    return sum;
}

FloatColor MaterialStackItem::Evaluate(MaterialX& resolved, ShadingSample& sample, bool fixedTime,
                                       int32_t styleOverride, int32_t channelMask, void* const* colourArgs,
                                       bool bake) const {
    const Point3 (&surface)[2] = sample.surfaceFootprint;
    // Baking leaves this path even inside the first tile, because the code below orders the
    // footprint and marks it as not being in surface coordinates.
    if (bake || !UsesUnitSurfaceTiles() || !FootprintInsideFirstTile(surface[0], surface[1]))
        return EvaluateMapped(*this, &resolved, sample, fixedTime, styleOverride, channelMask, colourArgs, bake);
    // The usual case: the surface's own coordinates in tiles of one, with the footprint
    // inside the first tile, where wrapping leaves it as it is and no seam splits it.
    Point3 (&fp)[2] = sample.footprint;
    fp[0] = sample.surfaceFootprint[0];
    fp[1] = sample.surfaceFootprint[1];
    if (fp[0].x > fp[1].x) std::swap(fp[0].x, fp[1].x);
    if (fp[0].y > fp[1].y) std::swap(fp[0].y, fp[1].y);
    sample.surfaceCoordinates = false;
    return resolved.ShadeSample(sample, fixedTime, styleOverride, channelMask, 0, colourArgs, bake);
}


// ---- Stack questions ---------------------------------------------------------------------

bool MaterialStack::SameMaterialBaseNames(const MaterialStack& other) const {
    const ItemList& mine = Items();
    const ItemList& theirs = other.Items();
    // Position counts: the same names in another order do not match. Two empty stacks do.
    if (mine.Count() != theirs.Count()) return false;
    for (int32_t i = 0; i < mine.Count(); ++i) {
        if (!mine[i].SameMaterialBaseName(theirs[i])) return false;
    }
    return true;
}

bool MaterialStack::UsesMaterial(const SceneMember* material) const {
    // Without this test a null argument would match an item whose own material resolves to null.
    if (material == nullptr) return false;
    for (const MaterialStackItem& item : Items()) {
        if (item.GetMaterial() == material) return true;
    }
    return false;
}

bool MaterialStack::UsesMaterialStyle(int32_t style) const { return FindMaterialWithStyle(style) != nullptr; }

MaterialX* MaterialStack::FindMaterialWithStyle(int32_t style) const {
    for (const MaterialStackItem& item : Items()) {
        MaterialX* mat = item.GetMaterialX();
        if (mat != nullptr && mat->GetStyle() == style) return mat;
    }
    return nullptr;
}

// An amount below 1 calls for blending even when the material itself is opaque. Items without a
// resolvable material have no say.
bool MaterialStack::NeedsBlending(bool checkRefraction, bool* outRefracts) const {
    for (const MaterialStackItem& item : Items()) {
        const MaterialX* mat = item.GetMaterialX();
        if (mat == nullptr) continue;
        if (mat->MayBeTransparent(checkRefraction, outRefracts) || item.blendingAmount < 1.0) return true;
    }
    return false;
}

void MaterialStack::GetRenderNeeds(ShadingSample& sample) const {
    // The items add their needs to what is already there, so the needs of a stack handled earlier
    // must be cleared first.
    sample.evaluateAllBlocks = false;
    sample.needs = 0;
    for (const MaterialStackItem& item : Items()) item.AddRenderNeeds(sample);
}

bool MaterialStack::UsesBackgroundMedia() const {
    for (const MaterialStackItem& item : Items()) {
        if (item.UsesBackgroundMedia()) return true;
    }
    return false;
}

void MaterialStack::CollectMedia(PointerArray& list) const {
    for (const MaterialStackItem& item : Items()) item.CollectMedia(list);
}

void MaterialStack::GrowToChannelResolution(int32_t& width, int32_t& height, int32_t channelIndex) const {
    // The items grow these values, so whatever the caller passed in is discarded. A stack in which
    // no item resolves leaves 0 by 0.
    width = 0;
    height = 0;
    for (const MaterialStackItem& item : Items()) item.GrowToChannelResolution(width, height, channelIndex);
}

// The reference a material gets in the target scene by the copy mode.
static NameRef TranslateMaterial(SceneX& target, const SceneMember& material, int32_t copyMode) {
    NameRef result;
    NameTable& names = target.GetNameTable();
    auto refer = [&](const char* name) { result.Adopt(&names, names.Intern(name, nullptr)); };
    // Mode 5 hands on the source's own reference and looks nothing up in the target scene.
    if (copyMode == 5) {
        result.Assign(material.GetNameRef());
        return result;
    }
    const char* name = material.GetName();
    SceneMember* existing = target.FindMember(name);
    // Mode 2 passes over a member that already has the name and goes on towards a copy. Mode 0
    // overwrites that member's values when the scenes differ and both are `MaterialX`; the other
    // modes that get here just refer to it.
    if (copyMode != 2 && existing != nullptr) {
        if (copyMode != 0) {
            refer(name);
            return result;
        }
        if (&target == material.GetScene()) {
            result.Assign(material.GetNameRef());
            return result;
        }
        auto* to = dynamic_cast<MaterialX*>(existing);
        const auto* from = dynamic_cast<const MaterialX*>(&material);
        if (to != nullptr && from != nullptr) to->Assign(*from);
        refer(name);
        return result;
    }
    // The default material is shared rather than copied once the target's table has its name, even
    // in mode 2.
    if (names.Contains(name, true, false) != 0 && std::strcmp(name, kDefaultMaterialName) == 0) {
        refer(kDefaultMaterialName);
        return result;
    }
    if (const auto* from = dynamic_cast<const MaterialX*>(&material); from != nullptr) {
        // The reference is taken from the copy and not from `name`, so it follows the copy
        // whatever name it ends up with.
        auto* copy = new MaterialX(target, *from, copyMode);  // the scene owns it
        result.Assign(copy->GetNameRef());
        return result;
    }
    refer(kDefaultMaterialName);
    return result;
}

void MaterialStack::CopyToScene(SceneX& target, const MaterialStack& source, int32_t copyMode) {
    // Resetting `items` below would empty the source as well if both were the same stack.
    if (&source == this) return;
    // The source may hold our very items: they are kept alive until copied.
    const std::shared_ptr<ItemList> kept = source.items;
    // Letting go of the shared list, rather than emptying it, leaves other stacks that hold it
    // unchanged.
    items.reset();
    NameTable& names = target.GetNameTable();
    for (const MaterialStackItem& from : source.Items()) {
        MaterialStackItem& item = AppendDefaultItem();
        // The general assignment comes first, so that the material translated for the target scene
        // has the last word.
        item.Assign(from);
        if (const SceneMember* material = from.GetMaterial(); material != nullptr) {
            item.material = TranslateMaterial(target, *material, copyMode);
        } else {
            // A name that resolves to no material is still carried over, as a name in the target's
            // table.
            item.material.Adopt(&names, names.Intern(from.material.IsBound() ? from.material.Name() : "", nullptr));
        }
    }
}

// ---- Stack composite ---------------------------------------------------------------------

FloatColor MaterialStack::EvaluateAt(ShadingSample& sample, bool fixedTime, int32_t styleOverride,
                                     int32_t channelMask) const {
    struct Collected {
        FloatColor color;
        int32_t style;
        double amount;
    };
    std::vector<Collected> collected;
    collected.reserve(size_t(ItemCount()));
    for (const MaterialStackItem& item : Items()) {
        const FloatColor color = item.Evaluate(sample, fixedTime, styleOverride, channelMask, nullptr, false);
        collected.push_back({color, item.blendingStyle, item.blendingAmount});
        // Only an item that covers completely hides the ones below: at an amount below 1
        // they show through it.
        if (double(color.alpha) * item.blendingAmount >= 1.0 && item.blendingStyle == 1) break;
    }
    FloatColor result = kClear;
    // Runs from the last collected item to the first, so the items listed earlier are blended over
    // the later ones. The decrement inside the test lets an unsigned index stop after 0, and an
    // empty stack stays clear.
    for (size_t k = collected.size(); k-- > 0;) {
        FloatColor c = collected[k].color;
        c.alpha = float(c.alpha * collected[k].amount);
        // The amount scales alpha alone: alpha 0.8 at amount 0.5 gives 0.4. With blending style 1
        // the lowest item has nothing under it and becomes the result directly; with another style
        // it is blended with the clear start value.
        if (k == collected.size() - 1 && collected[k].style == 1)
            result = c;
        else
            c.BlendWithMode(collected[k].style, result, true);
    }
    return result;
}

