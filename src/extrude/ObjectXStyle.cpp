/*
 * Implements a scene member that describes how an outline is turned into a solid: references to a
 * perimeter and a hole profile, the material intervals along them, lists of material stacks, and
 * the numbers for depth, caps and sweep. Three tracking flags let the hole side follow the
 * perimeter side, so queries choose the list or reference in force and setters keep the hole's own
 * copies in step. Setters store a value and then call Rebuild, and those that change a profile
 * reference call BindPorts first. The text reader goes through one command table shared by the
 * styles, whose handlers call the same setters, so the order of saved lines matters. The closing
 * "end" line resolves material names, derives the alternate stacks and binds the ports again.
 */
#include "extrude/ObjectXStyle.h"

#include "extrude/ProfileProperty.h"

#include "scene/SceneX.h"
#include "foundation/CommandIO.h"
#include "foundation/MemberNameRule.h"
#include "foundation/SceneTextValues.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

// ---- Names of kinds and caps -------------------------------------------------------

const char* ExtrusionStyleName(int32_t kind) {
    if (kind == kExtrusionNoodle) return "ExtrusionNoodle";
    if (kind == kExtrusionLathe) return "ExtrusionDravLathe";
    return "ExtrusionDrav";
}

// Matching is exact and case-sensitive, and a null or unknown name gives the plain style instead
// of an error. "ExtrusionDravLong" is accepted as a second name for the lathe kind, but
// ExtrusionStyleName writes only "ExtrusionDravLathe", so such a style is saved under the other
// name.
int32_t ParseExtrusionStyle(const char* name) {
    if (name == nullptr) return kExtrusionPlain;
    if (std::strcmp(name, "ExtrusionNoodle") == 0) return kExtrusionNoodle;
    if (std::strcmp(name, "ExtrusionDravLathe") == 0 || std::strcmp(name, "ExtrusionDravLong") == 0)
        return kExtrusionLathe;
    return kExtrusionPlain;
}

// Indexed by the cap type minus kCapNone, so the order here must follow the order of the cap
// constants. A new cap needs an entry in the same position, and the range checks in the two
// functions below end at kCapNotchedTail.
static constexpr const char* kCapNames[] = {"None",    "Flat",  "Beveled",     "Pointed",
                                            "Rounded", "Domed", "NotchedHead", "NotchedTail"};

// A type outside kCapFlat to kCapNotchedTail gives "None", which keeps the index inside the array
// whatever number a setter stored.
const char* CapTypeName(int32_t type) {
    if (type < kCapFlat || type > kCapNotchedTail) return "None";
    return kCapNames[type - kCapNone];
}

int32_t ParseCapType(const char* name) {
    if (name == nullptr) return kCapNone;
    // The search starts at kCapFlat because "None" needs no match of its own: it falls through to
    // the same kCapNone that an unknown word gets.
    for (int32_t type = kCapFlat; type <= kCapNotchedTail; ++type)
        if (std::strcmp(name, kCapNames[type - kCapNone]) == 0) return type;
    return kCapNone;
}

// ---- Construction ------------------------------------------------------------------

static NameTable& StyleCommands() {
    // Built on the first call and shared by the styles from then on. Handlers receive the object
    // they act on as an argument, so the table itself holds nothing that belongs to one style.
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* ObjectXStyle::CommandTable() const { return &StyleCommands(); }

// Declared ahead because SetUpPorts needs it, while its body must come after the handlers it
// names.
static void RegisterStyleCommands(ObjectXStyle& style);

// Builds a style with one front stack, and one alternate front stack, holding the default
// material; the back lists stay empty. Only the low 16 bits of partMask are kept. SetUpPorts comes
// before the stacks are filled, and BindPorts comes last, when the references, property lists and
// stacks are all in place.
ObjectXStyle::ObjectXStyle(SceneX& scene, const char* name, int32_t partMask)
    : SceneMember(scene, kKindObjectStyle, name),
      perimProperties(std::make_unique<ProfileProperty>()),
      holeProperties(std::make_unique<ProfileProperty>()),
      parts(static_cast<uint16_t>(partMask)),
      previewPerimeter(*this, "PreviewFlattenedPerimeterProfile"),
      renderPerimeter(*this, "RenderFlattenedPerimeterProfile"),
      previewHole(*this, "PreviewFlattenedHoleProfile"),
      renderHole(*this, "RenderFlattenedHoleProfile") {
    perimProperties->ResetAll();
    holeProperties->ResetAll();
    SetUpPorts();
    MaterialStackItem defaultItem(scene);
    MaterialStack defaultStack;
    defaultStack.AppendDefaultItem().SetMaterial(defaultItem.MaterialRef());
    // Every slot of a stack list holds a constructed stack: a list takes room for the one
    // it holds (a text's letters each have a style that never holds more).
    materialStacks.Reserve(1);
    altMaterialStacks.Reserve(1);
    materialStacks.Append(defaultStack);
    altMaterialStacks.Append(defaultStack);
    BindPorts();
}

// The body runs before the members are destroyed, so both names are let go while the port members
// still exist.
ObjectXStyle::~ObjectXStyle() {
    perim.Release();
    hole.Release();
}

void ObjectXStyle::SetUpPorts() {
    // An empty table means that no style has registered the commands yet. The first style built
    // fills it, and later ones find it filled and add only their own ports.
    if (StyleCommands().Count() == 0) RegisterStyleCommands(*this);
    FlattenedProfilePort* ports[] = {&previewPerimeter, &renderPerimeter, &previewHole, &renderHole};
    for (FlattenedProfilePort* port : ports) AddNamedPort(port, port->Name().CStr());
}

// ---- Queries -----------------------------------------------------------------------

static Profile* ResolveProfile(const NameRef& ref) {
    auto* member = static_cast<SceneMember*>(ref.Value());
    // The kind is tested before the cast below because static_cast makes no check at run time, and
    // a name can belong to a member of another kind.
    if (member == nullptr || member->GetKind() != kKindProfile) return nullptr;
    return static_cast<Profile*>(member);
}

Profile* ObjectXStyle::PerimProfile() const { return ResolveProfile(perim); }

// While the profile is tracked, the hole reference is not consulted at all. Code that needs the
// profile in force should ask here instead of resolving the hole field itself.
Profile* ObjectXStyle::HoleProfile() const {
    if (trackProfile != 0) return PerimProfile();
    return ResolveProfile(hole);
}

MaterialIntervalRow* ObjectXStyle::PerimProperty(int32_t row) const { return perimProperties->FindRow(row); }

// Follows trackProperties, which is separate from trackProfile: a hole can have its own profile
// and still read the perimeter's intervals.
MaterialIntervalRow* ObjectXStyle::HoleProperty(int32_t row) const {
    if (trackProperties != 0) return perimProperties->FindRow(row);
    return holeProperties->FindRow(row);
}

// A reference that finds no profile counts as the empty name, and is written so: one
// naming a member of another kind (a damaged file's track or light) bevels nothing, and
// the next read would find nothing under that name either.
static const char* ResolvedName(const NameRef& ref) { return ResolveProfile(ref) != nullptr ? ref.Name() : ""; }

const char* ObjectXStyle::PerimName() const { return ResolvedName(perim); }
const char* ObjectXStyle::HoleName() const { return ResolvedName(hole); }

// ---- Setters -----------------------------------------------------------------------

void ObjectXStyle::SetPartFlag(bool on, uint16_t mask) {
    // The operators work on int, so ~mask also sets bits above the 16 that are stored, and the
    // cast drops them again. With parts 1111 and mask 0010 in binary, switching off leaves 1101
    // and switching on leaves 1111.
    parts = static_cast<uint16_t>(on ? (parts | mask) : (parts & ~mask));
    Rebuild();
}

// Stores the value as given. The limits on depth are applied in HandleDepth, so they cover values
// read from text but not direct callers; the same holds for the finite-number and scale checks of
// the other values.
void ObjectXStyle::SetDepth(double value) {
    depth = value;
    Rebuild();
}

void ObjectXStyle::SetSpikeAngle(double value) {
    spikeAngle = value;
    Rebuild();
}

void ObjectXStyle::SetPullBackDistance(double value) {
    pullBackDistance = value;
    Rebuild();
}

void ObjectXStyle::SetFrontFaceOffset(double value) {
    frontFaceOffset = value;
    Rebuild();
}

void ObjectXStyle::SetHeadCapType(int32_t type) {
    headCapType = type;
    Rebuild();
}

void ObjectXStyle::SetHeadCapScale(double value) {
    headCapScale = value;
    Rebuild();
}

void ObjectXStyle::SetHeadCapOffset(double value) {
    headCapOffset = value;
    Rebuild();
}

void ObjectXStyle::SetTailCapType(int32_t type) {
    tailCapType = type;
    Rebuild();
}

void ObjectXStyle::SetTailCapScale(double value) {
    tailCapScale = value;
    Rebuild();
}

void ObjectXStyle::SetTailCapOffset(double value) {
    tailCapOffset = value;
    Rebuild();
}

void ObjectXStyle::SetBuildAxis(int32_t axis) {
    buildAxis = axis;
    Rebuild();
}

void ObjectXStyle::SetBuildAngleStart(double degrees) {
    buildAngleStart = degrees;
    Rebuild();
}

void ObjectXStyle::SetBuildAngleEnd(double degrees) {
    buildAngleEnd = degrees;
    Rebuild();
}

void ObjectXStyle::SetFrontMtlIdx(int32_t index) {
    frontMtlidx = index;
    Rebuild();
}

void ObjectXStyle::SetBackMtlIdx(int32_t index) {
    backMtlidx = index;
    Rebuild();
}

void ObjectXStyle::SetMitreMethod(int32_t m) {
    // An unchanged method returns before Rebuild, so setting the same value again costs nothing.
    if (m == mitreMethod) return;
    mitreMethod = m;
    Rebuild();
}

void ObjectXStyle::SetPerimXScale(double x) {
    perimXScale = x;
    // While tracked, holeXScale is kept equal to the perimeter scale, so code that reads the field
    // directly needs no look at the flag.
    if (trackXScale != 0) holeXScale = x;
    Rebuild();
}

void ObjectXStyle::SetHoleXScale(double x) {
    // A value set while the scale is tracked is ignored, since it would break the equality that
    // SetPerimXScale keeps.
    if (trackXScale == 0) holeXScale = x;
    Rebuild();
}

void ObjectXStyle::SetTrackXScale(bool on) {
    trackXScale = on ? 1 : 0;
    // The hole takes the perimeter scale in both directions, so after tracking ends it starts from
    // the perimeter's value. With a perimeter scale of 2.0, switching tracking off leaves 2.0 in
    // holeXScale, and a hole scale of its own must be set afterwards.
    holeXScale = perimXScale;
    Rebuild();
}

// An empty or null name leaves the reference released. Any other name is interned in the scene's
// name table, whether or not a profile with that name exists yet, so a style can refer to a
// profile that is added later.
void ObjectXStyle::ReferToName(NameRef& ref, const char* name) {
    if (name == nullptr || name[0] == '\0') {
        ref.Release();
        return;
    }
    SceneX* scene = GetScene();
    ref.Adopt(&scene->GetNameTable(), InternRuledName(scene->GetNameTable(), name));
}

void ObjectXStyle::SetPerimProfile(const char* name) {
    NameRef reference;
    ReferToName(reference, name);
    SetPerimProfile(std::move(reference));
}

void ObjectXStyle::SetPerimProfile(NameRef reference) {
    perim = std::move(reference);
    // Must follow the assignment above, so that the hole takes the new name and not the one just
    // replaced.
    if (trackProfile != 0) hole.Assign(perim);
    BindPorts();
    Rebuild();
}

void ObjectXStyle::SetHoleProfile(const char* name) {
    NameRef reference;
    ReferToName(reference, name);
    SetHoleProfile(std::move(reference));
}

void ObjectXStyle::SetHoleProfile(NameRef reference) {
    // While tracked, the given reference is dropped when the parameter goes out of scope and hole
    // keeps the perimeter's name. To give the hole its own profile, switch tracking off first.
    if (trackProfile == 0) hole = std::move(reference);
    BindPorts();
    Rebuild();
}

// Makes the hole follow the perimeter profile or sets it free. In both directions the hole
// reference takes the perimeter's name, so a freed hole starts with the same profile and any
// earlier hole name is lost.
void ObjectXStyle::SetTrackProfile(bool on) {
    trackProfile = on ? 1 : 0;
    hole.Assign(perim);
    // The hole ports follow the reference that now stands for the hole.
    BindPorts();
    // Freeing the profile also frees the intervals: the hole gets its own list, started from the
    // perimeter's. A caller that wants a separate profile with shared intervals must therefore
    // call SetTrackProperties(true) after this method, not before.
    if (!on && trackProperties != 0) {
        trackProperties = 0;
        holeProperties = std::make_unique<ProfileProperty>(*perimProperties);
        Rebuild();
    }
    Rebuild();
}

// Either direction replaces the hole list with a new one made from the perimeter's. The old list
// is destroyed by the assignment, so pointers to it or to its rows must not be kept across this
// call, and separate hole intervals must be set after it.
void ObjectXStyle::SetTrackProperties(bool on) {
    trackProperties = on ? 1 : 0;
    holeProperties = std::make_unique<ProfileProperty>(*perimProperties);
    Rebuild();
}

static int32_t OutlineCount(const Profile* profile) {
    if (profile == nullptr) return 0;
    // Outline() is not a const method, so the const of the parameter has to be cast away. A
    // missing profile or outline counts as zero outlines.
    InputProfile2* outline = const_cast<Profile*>(profile)->Outline();
    return outline != nullptr ? outline->outlines.Count() : 0;
}

// Writes the given intervals to one row, or to the row of each outline when row is negative. With
// row -1 and three outlines it covers rows 0, 1 and 2; with no outlines the last index is -1 and
// nothing is written. With row 5 it covers row 5 alone, whatever the outline count.
static void SetRows(ProfileProperty& list, int32_t row, const MaterialIntervalRow& intervals, int32_t outlineCount) {
    const int32_t first = row >= 0 ? row : 0;
    const int32_t last = row >= 0 ? row : outlineCount - 1;
    for (int32_t r = first; r <= last; ++r) {
        // A missing row is created first and then looked up again, and a lookup that still finds
        // nothing is passed over.
        if (list.FindRow(r) == nullptr) list.AddRow(r);
        MaterialIntervalRow* target = list.FindRow(r);
        // The source may itself be a row of this list, for instance when one row is spread over
        // the others, so a row is not assigned to itself.
        if (target != nullptr && target != &intervals) target->intervals = intervals.intervals;
    }
}

// The ports take a new stamp because the profile reference is the same as before and only the
// intervals differ. The 2D preview port is held by pointer and may be absent, hence the null
// check. The result is 0 on each path.
int ObjectXStyle::SetPerimPropertyRows(int32_t row, const MaterialIntervalRow& intervals) {
    SetRows(*perimProperties, row, intervals, OutlineCount(PerimProfile()));
    for (FlattenedProfilePort* port : {&renderPerimeter, &previewPerimeter, preview2DPerimeter.get()})
        if (port != nullptr) port->TakeNewStamp();
    Rebuild();
    return 0;
}

int ObjectXStyle::SetHolePropertyRows(int32_t row, const MaterialIntervalRow& intervals) {
    // While the intervals are tracked the hole's own rows are left alone, but the hole ports below
    // still take new stamps and Rebuild still runs.
    if (trackProperties == 0) SetRows(*holeProperties, row, intervals, OutlineCount(HoleProfile()));
    for (FlattenedProfilePort* port : {&renderHole, &previewHole, preview2DHole.get()})
        if (port != nullptr) port->TakeNewStamp();
    Rebuild();
    return 0;
}

// Adds the rows that are missing for the current outlines and removes none. It counts on keys
// running from 0 without gaps: with one row and three outlines it adds keys 1 and 2. When there
// are already enough rows the loop does not run.
void ObjectXStyle::ExtendPerimProperties() {
    const int32_t count = OutlineCount(PerimProfile());
    for (int32_t key = perimProperties->rows.Count(); key < count; ++key) perimProperties->AddRow(key);
}

void ObjectXStyle::ExtendHoleProperties() {
    const int32_t count = OutlineCount(HoleProfile());
    // Kept before the loop because each added row changes the count, and the copying below must
    // still know which rows are new.
    const int32_t firstAdded = holeProperties->rows.Count();
    for (int32_t key = firstAdded; key < count; ++key) holeProperties->AddRow(key);
    if (firstAdded >= count) return;
    // The new rows start from the intervals of the row before them. While the hole reads
    // the perimeter list, or when that row is missing, there is nothing to copy from or
    // into, and the rows keep their fresh single interval.
    const MaterialIntervalRow* source = HoleProperty(firstAdded - 1);
    if (source == nullptr) return;
    for (int32_t key = firstAdded; key < count; ++key) {
        MaterialIntervalRow* target = HoleProperty(key);
        if (target != nullptr && target != source) target->intervals = source->intervals;
    }
}

// Assigns the fields directly instead of going through the setters, so no Rebuild follows from
// here. The profile references and the extrusion kind keep their values. The three tracking flags
// end up on, so the two X scales have to be the same number.
void ObjectXStyle::ResetToDefaults() {
    parts = kAllParts;
    mitreMethod = 0;
    spikeAngle = 0.0;
    pullBackDistance = 0.1;
    frontFaceOffset = 0.0;
    perimXScale = 1.0;
    holeXScale = 1.0;
    depth = 8.0;
    headCapType = kCapFlat;
    headCapScale = 50.0;
    headCapOffset = 0.0;
    tailCapType = kCapFlat;
    tailCapScale = 50.0;
    tailCapOffset = 0.0;
    buildAxis = kBuildAxisZ;
    buildAngleStart = 0.0;
    buildAngleEnd = 360.0;
    perimProperties->ResetAll();
    holeProperties->ResetAll();
    // Each of the four lists gets kDefaultStackCount empty stacks. This differs from a newly
    // constructed style, which has a single front stack holding the default material and empty
    // back lists.
    for (MaterialStackArray* list : {&materialStacks, &backMaterialStacks, &altMaterialStacks, &altBackMaterialStacks}) {
        list->Clear();
        for (int32_t i = 0; i < kDefaultStackCount; ++i) list->Append(MaterialStack());
    }
    frontMtlidx = 0;
    backMtlidx = 0;
    trackProfile = 1;
    trackProperties = 1;
    trackXScale = 1;
}

// ---- Comparisons -------------------------------------------------------------------

// Same item count, items naming the same materials.
static bool SameMaterials(const MaterialStack& a, const MaterialStack& b) {
    // Items are compared in order and by name, so the same materials in another order make the
    // stacks differ.
    if (a.ItemCount() != b.ItemCount()) return false;
    for (int32_t i = 0; i < a.ItemCount(); ++i)
        if (std::strcmp(a.GetItem(i)->MaterialName(), b.GetItem(i)->MaterialName()) != 0) return false;
    return true;
}

// Stricter than StackListsAgree below: lists of different length are never the same here, even if
// the extra stacks hold only the default material.
static bool SameMaterialLists(const MaterialStackArray& a, const MaterialStackArray& b) {
    if (a.Count() != b.Count()) return false;
    for (int32_t i = 0; i < a.Count(); ++i)
        if (!SameMaterials(a[i], b[i])) return false;
    return true;
}

// Compares profile names after resolving them, so a reference that finds no profile equals an
// empty one, and a tracked hole is compared through its own stored name. Numbers must match
// exactly. The tracking flags, interval rows and alternate stacks play no part in the result.
bool ObjectXStyle::EqualValues(const SceneMember& other) const {
    const auto* o = dynamic_cast<const ObjectXStyle*>(&other);
    if (o == nullptr) return false;
    return std::strcmp(PerimName(), o->PerimName()) == 0 && std::strcmp(HoleName(), o->HoleName()) == 0 &&
           frontMtlidx == o->frontMtlidx && backMtlidx == o->backMtlidx && parts == o->parts && depth == o->depth &&
           spikeAngle == o->spikeAngle && frontFaceOffset == o->frontFaceOffset && perimXScale == o->perimXScale &&
           holeXScale == o->holeXScale && headCapType == o->headCapType && headCapScale == o->headCapScale &&
           headCapOffset == o->headCapOffset && tailCapType == o->tailCapType && tailCapScale == o->tailCapScale &&
           tailCapOffset == o->tailCapOffset && buildAxis == o->buildAxis &&
           SameMaterialLists(materialStacks, o->materialStacks) &&
           SameMaterialLists(backMaterialStacks, o->backMaterialStacks);
}

// Pairwise equal over the longer list; a stack without a partner must hold the default
// material on top.
static bool StackListsAgree(const MaterialStackArray& a, const MaterialStackArray& b) {
    // With one stack against three, index 0 is compared as a pair and stacks 1 and 2 of the longer
    // list must each show the default material. Two empty lists agree.
    const int32_t count = a.Count() > b.Count() ? a.Count() : b.Count();
    for (int32_t i = 0; i < count; ++i) {
        if (i < a.Count() && i < b.Count()) {
            if (!a[i].Equals(b[i])) return false;
            continue;
        }
        const MaterialStack& alone = i < a.Count() ? a[i] : b[i];
        const MaterialStackItem* first = alone.FirstItem();
        // A lone stack with no items at all does not count as default, so it makes the lists
        // differ.
        if (first == nullptr || std::strcmp(first->MaterialName(), kDefaultMaterialName) != 0) return false;
    }
    return true;
}

// Compares one aspect of two styles: 0 the perimeter profile, 1 the hole profile, 2 the perimeter
// intervals, 3 the hole intervals, 4 the front and back material stacks. An unknown number gives
// false, so callers see it as a difference.
bool ObjectXStyle::EqualPart(int32_t aspect, const ObjectXStyle& other) const {
    switch (aspect) {
        case 0:
            return perim.Equals(other.perim);
        case 1: {
            // Each side uses the reference its own flag puts in force, so a hole that tracks the
            // perimeter can equal a separate hole that refers to the same name.
            const NameRef& mine = trackProfile != 0 ? perim : hole;
            const NameRef& theirs = other.trackProfile != 0 ? other.perim : other.hole;
            return mine.Equals(theirs);
        }
        case 2:
            return perimProperties->Equals(*other.perimProperties);
        case 3: {
            // The same choice for the intervals, made for each style by its own trackProperties.
            const ProfileProperty& mine = trackProperties != 0 ? *perimProperties : *holeProperties;
            const ProfileProperty& theirs = other.trackProperties != 0 ? *other.perimProperties : *other.holeProperties;
            return mine.Equals(theirs);
        }
        case 4:
            return StackListsAgree(materialStacks, other.materialStacks) &&
                   StackListsAgree(backMaterialStacks, other.backMaterialStacks);
        default:
            return false;
    }
}

// Passes the change on to the profiles and to the stacks of all four lists, alternates included,
// so that what depends on the style is brought up to date along with it.
void ObjectXStyle::MarkChanged() {
    SetChanged(true);
    if (Profile* profile = PerimProfile(); profile != nullptr) profile->MarkChanged();
    // Resolves the hole field itself rather than asking HoleProfile. While tracked it carries the
    // perimeter's name, so the same profile is simply marked a second time.
    if (Profile* profile = ResolveProfile(hole); profile != nullptr) profile->MarkChanged();
    for (MaterialStackArray* list : {&materialStacks, &backMaterialStacks, &altMaterialStacks, &altBackMaterialStacks})
        for (MaterialStack& stack : *list) stack.RefreshMaterials();
}

// ---- Scene-command text, writing ---------------------------------------------------

// The cap, axis and angle values act on every kind of style (cap shapes and the lathe
// sweep read them), so a non-lathe style that carries other values must save them too,
// or it would come back different.
static bool HasNonDefaultLatheValues(const ObjectXStyle& s) {
    // These numbers repeat the ones in ResetToDefaults. Change a default in one place and not the
    // other, and WriteBody would leave out values that differ from the new default.
    return s.headCapType != kCapFlat || s.headCapScale != 50.0 || s.headCapOffset != 0.0 ||
           s.tailCapType != kCapFlat || s.tailCapScale != 50.0 || s.tailCapOffset != 0.0 ||
           s.buildAxis != kBuildAxisZ || s.buildAngleStart != 0.0 || s.buildAngleEnd != 360.0;
}

// Works on a local copy because EscapeQuotes changes the text in place. The copy holds kNameSize -
// 1 characters at most; a longer name is cut there.
static void WriteQuotedName(CommandIO& stream, const char* key, const char* name) {
    char escaped[SceneMember::kNameSize];
    std::snprintf(escaped, sizeof escaped, "%s", name);
    EscapeQuotes(escaped);
    stream.PrintLine("%s \"%s\"\n", key, escaped);
}

// The object is popped and the "end" line written even when its body fails, so the stream's object
// stack and the blocks in the text stay balanced and the caller can go on writing.
static int WriteNestedBody(CommandIO& stream, CommandEnabler& object, const char* blockName) {
    stream.PrintLine("begin %s\n", blockName);
    stream.PushObject(&object);
    const int result = object.WriteBody(stream);
    stream.PopObject();
    stream.PrintLine("end %s\n", blockName);
    return result;
}

// Writes the style as lines that the handlers below read back one at a time. A failing nested
// block turns the result into -1, but the remaining lines are still written.
int ObjectXStyle::WriteBody(CommandIO& stream) {
    int result = SceneMember::WriteBody(stream);
    stream.PrintLine("extrusionStyle \"%s\"\n", ExtrusionStyleName(extrusionStyle));
    // The tracking flags come before the values they govern, because the reading setters depend on
    // that order. For a hole scale of 0.5 beside a perimeter scale of 2.0, "trackXScale 0" must be
    // read first: read later, it would overwrite 0.5 with 2.0. Likewise trackProfile precedes
    // trackProperties, since "trackProfile 0" switches shared intervals off and a following
    // "trackProperties 1" switches them on again.
    stream.PrintLine("trackProfile %d\n", int(trackProfile));
    stream.PrintLine("trackProperties %d\n", int(trackProperties));
    stream.PrintLine("trackXScale %d\n", int(trackXScale));
    WriteQuotedName(stream, "perim", PerimName());
    // A tracked hole is not written: SetHoleProfile would ignore the name on reading, and the
    // perimeter line already supplies it.
    if (trackProfile == 0) WriteQuotedName(stream, "hole", HoleName());
    stream.PrintLine("perimXScale %f\n", perimXScale);
    if (trackXScale == 0) stream.PrintLine("holeXScale %f\n", holeXScale);
    stream.PrintLine("frontFaceOffset %f\n", frontFaceOffset);
    stream.PrintLine("spikeAngle %f\n", spikeAngle);
    stream.PrintLine("pullBackDistance %f\n", pullBackDistance);
    stream.PrintLine("depth %f\n", depth);
    // The bit mask is saved as four separate switches, so the text does not depend on the values
    // of the part bits.
    stream.PrintLine("frontPart %d\n", (parts & kPartFront) != 0 ? 1 : 0);
    stream.PrintLine("backPart %d\n", (parts & kPartBack) != 0 ? 1 : 0);
    stream.PrintLine("perimPart %d\n", (parts & kPartPerimeter) != 0 ? 1 : 0);
    stream.PrintLine("holePart %d\n", (parts & kPartHole) != 0 ? 1 : 0);
    stream.PrintLine("frontMtlidx %d\n", frontMtlidx);
    stream.PrintLine("backMtlidx %d\n", backMtlidx);
    if (IsLathe() || HasNonDefaultLatheValues(*this)) {
        stream.PrintLine("headCapType %s\n", CapTypeName(headCapType));
        stream.PrintLine("headCapScale %g\n", headCapScale);
        stream.PrintLine("headCapOffset %g\n", headCapOffset);
        stream.PrintLine("tailCapType %s\n", CapTypeName(tailCapType));
        stream.PrintLine("tailCapScale %g\n", tailCapScale);
        stream.PrintLine("tailCapOffset %g\n", tailCapOffset);
        // The range test protects the index into the three letters. An axis outside it writes no
        // line, and the reader then keeps the axis it already has.
        if (buildAxis >= kBuildAxisX && buildAxis <= kBuildAxisZ)
            stream.PrintLine("buildAxis %c\n", "XYZ"[buildAxis - kBuildAxisX]);
        stream.PrintLine("buildAngleStart %f\n", buildAngleStart);
        stream.PrintLine("buildAngleEnd %f\n", buildAngleEnd);
    }
    if (WriteNestedBody(stream, *perimProperties, "perimProperties") != 0) result = -1;
    if (trackProperties == 0 && WriteNestedBody(stream, *holeProperties, "holeProperties") != 0) result = -1;
    for (int32_t i = 0; i < materialStacks.Count(); ++i)
        if (materialStacks[i].WriteIndexedBlock(stream, i) != 0) result = -1;
    // Back-side stacks are saved in a block of their own, so that back-side assignments
    // survive a save; readers without it fail this block alone.
    if (!backMaterialStacks.IsEmpty()) {
        stream.PrintLine("begin backMaterialStacks\n");
        // The style is pushed a second time so that this block has a level of its own, just as
        // HandleBegin pushes it again on reading.
        stream.PushObject(this);
        for (int32_t i = 0; i < backMaterialStacks.Count(); ++i)
            if (backMaterialStacks[i].WriteIndexedBlock(stream, i) != 0) result = -1;
        stream.PopObject();
        stream.PrintLine("end backMaterialStacks\n");
    }
    // Only 0 and 1 have a word in the text; any other method number writes no line.
    if (mitreMethod == 0) stream.PrintLine("mitreMethod fast\n");
    if (mitreMethod == 1) stream.PrintLine("mitreMethod complex\n");
    return result;
}

// ---- Scene-command text, reading ---------------------------------------------------

static ObjectXStyle& AsStyle(CommandEnabler& object) { return static_cast<ObjectXStyle&>(object); }

static int ReadToken(CommandIO& stream, char* buffer, int size) {
    if (stream.NextToken(buffer, size) != kCommandOk) return kCommandFailed;
    // Ends the text inside the buffer whatever the token's length, because the handlers go on to
    // use strcmp and strlen on it.
    buffer[size - 1] = '\0';
    return kCommandOk;
}

using scenetext::ReadSwitchInt;

// A name read for "perim" or "hole": a copy's ".N" or ".NN" suffix is dropped when the
// rest names a library profile of the scene, so copies of library bevels find the shared one.
static void LibraryProfileName(const SceneX& scene, char* name) {
    const size_t length = std::strlen(name);
    auto digit = [&](size_t i) { return name[i] >= '0' && name[i] <= '9'; };
    size_t cut = 0;
    // The length tests demand at least one character before the dot. "Bevel.3" has length 7 and a
    // dot at 5, so cut is 5; "Bevel.12" has length 8 and also gives 5. "Bevel.123" and ".5" match
    // neither form, and cut stays 0, which means no suffix.
    if (length > 2 && name[length - 2] == '.' && digit(length - 1)) cut = length - 2;
    else if (length > 3 && name[length - 3] == '.' && digit(length - 2) && digit(length - 1)) cut = length - 3;
    if (cut == 0) return;
    char base[SceneMember::kNameSize];
    std::snprintf(base, sizeof base, "%.*s", int(cut), name);
    const SceneMember* profile = scene.FindProfile<SceneMember>(base);
    // The name is shortened in place only when the base names a profile of class "ProfileL". In
    // any other case the suffix is part of the name and must stay.
    if (profile != nullptr && std::strcmp(profile->ClassName(), "ProfileL") == 0) name[cut] = '\0';
}

static int HandleExtrusionStyle(CommandIO& stream, CommandEnabler& object) {
    char token[CommandIO::kTokenSize];
    if (ReadToken(stream, token, sizeof token) != kCommandOk) return kCommandFailed;
    AsStyle(object).SetExtrusionStyle(ParseExtrusionStyle(token));
    return kCommandOk;
}

template <bool kPerimeter>
static int HandleProfileName(CommandIO& stream, CommandEnabler& object) {
    ObjectXStyle& style = AsStyle(object);
    char token[CommandIO::kTokenSize];
    if (ReadToken(stream, token, sizeof token) != kCommandOk) return kCommandFailed;
    // The profiles are read after the styles: the reference waits for its profile's name.
    // An empty name refers to nothing.
    NameTable& names = style.GetScene()->GetNameTable();
    NameRef reference;
    if (token[0] != '\0') reference = MemberReference(names, token, KindBit(kKindProfile));
    // A library copy is looked for on a second buffer, so that the token stays whole for the
    // comparison below. Only if the suffix was really dropped does the reference change to the
    // shorter name.
    if (token[0] != '\0' && ResolveReferenceName(names, token, KindBit(kKindProfile))) {
        char cut[CommandIO::kTokenSize];
        std::memcpy(cut, token, sizeof cut);
        LibraryProfileName(*style.GetScene(), cut);
        if (std::strcmp(cut, token) != 0) reference.Adopt(&names, InternRuledName(names, cut));
    }
    if (kPerimeter) style.SetPerimProfile(std::move(reference));
    else style.SetHoleProfile(std::move(reference));
    return kCommandOk;
}

template <uint16_t kMask>
static int HandlePart(CommandIO& stream, CommandEnabler& object) {
    int32_t value = 0;
    // A value that cannot be read fails the command before the setter is reached, so the part
    // keeps its state. Any number other than 0 switches the part on.
    if (ReadSwitchInt(stream, value) != kCommandOk) return kCommandFailed;
    AsStyle(object).SetPartFlag(value != 0, kMask);
    return kCommandOk;
}

// A NaN or infinite depth, scale or angle would reach every point of the style's solids.
template <void (ObjectXStyle::*kSetter)(double)>
static int HandleDouble(CommandIO& stream, CommandEnabler& object) {
    double value = 0.0;
    // On failure the setter is not called, and the style keeps the value it had.
    if (scenetext::ReadFiniteDouble(stream, value) != kCommandOk) return kCommandFailed;
    (AsStyle(object).*kSetter)(value);
    return kCommandOk;
}

// The depth and the bevel scales a style can be drawn with: a depth far past what the
// Depth field takes stretches letters into beams across the frame, and a huge or negative
// one drops them; a bevel scale past tens of times its slider's range throws the bevel's
// points out as spikes over the whole frame.
static constexpr double kMaxStyleDepth = 10000.0;
// Used as a limit in both directions, so negative scales are accepted: -2 passes, while 12 and -12
// are refused.
static constexpr double kMaxBevelXScale = 10.0;

// A depth outside the range is refused, not clamped, so the earlier depth stays in force.
static int HandleDepth(CommandIO& stream, CommandEnabler& object) {
    double value = 0.0;
    if (scenetext::ReadDoubleInRange(stream, 0.0, kMaxStyleDepth, value) != kCommandOk) return kCommandFailed;
    AsStyle(object).SetDepth(value);
    return kCommandOk;
}

template <void (ObjectXStyle::*kSetter)(double)>
static int HandleBevelXScale(CommandIO& stream, CommandEnabler& object) {
    double value = 0.0;
    if (scenetext::ReadDoubleInRange(stream, -kMaxBevelXScale, kMaxBevelXScale, value) != kCommandOk)
        return kCommandFailed;
    (AsStyle(object).*kSetter)(value);
    return kCommandOk;
}

// Passes the number on without a range test, so code that uses these indexes has to allow for any
// value, negative ones included.
template <void (ObjectXStyle::*kSetter)(int32_t)>
static int HandleInteger(CommandIO& stream, CommandEnabler& object) {
    int32_t value = 0;
    if (ReadSwitchInt(stream, value) != kCommandOk) return kCommandFailed;
    (AsStyle(object).*kSetter)(value);
    return kCommandOk;
}

template <void (ObjectXStyle::*kSetter)(bool)>
static int HandleFlag(CommandIO& stream, CommandEnabler& object) {
    int32_t value = 0;
    if (ReadSwitchInt(stream, value) != kCommandOk) return kCommandFailed;
    (AsStyle(object).*kSetter)(value != 0);
    return kCommandOk;
}

// An unknown cap word is not an error: ParseCapType turns it into kCapNone, and the command
// succeeds.
template <void (ObjectXStyle::*kSetter)(int32_t)>
static int HandleCapType(CommandIO& stream, CommandEnabler& object) {
    char token[CommandIO::kTokenSize];
    if (ReadToken(stream, token, sizeof token) != kCommandOk) return kCommandFailed;
    (AsStyle(object).*kSetter)(ParseCapType(token));
    return kCommandOk;
}

static int HandleMitreMethod(CommandIO& stream, CommandEnabler& object) {
    char token[CommandIO::kTokenSize];
    if (ReadToken(stream, token, sizeof token) != kCommandOk) return kCommandFailed;
    // Only "complex" selects method 1. The "fast" that WriteBody uses for method 0, and any other
    // word, give 0.
    AsStyle(object).SetMitreMethod(std::strcmp(token, "complex") == 0 ? 1 : 0);
    return kCommandOk;
}

static int HandleBuildAxis(CommandIO& stream, CommandEnabler& object) {
    char token[CommandIO::kTokenSize];
    if (ReadToken(stream, token, sizeof token) != kCommandOk) return kCommandFailed;
    // Y is the starting choice, so a word other than "X" or "Z" selects it and the command still
    // succeeds.
    int32_t axis = kBuildAxisY;
    if (std::strcmp(token, "X") == 0) axis = kBuildAxisX;
    if (std::strcmp(token, "Z") == 0) axis = kBuildAxisZ;
    AsStyle(object).SetBuildAxis(axis);
    return kCommandOk;
}

// "material" and "backMaterial": an index and a material name. An index outside the
// stack lists' range is a damaged record: refused, so a file cannot make a list grow
// without bound or reach a negative slot.
template <bool kFront>
static int HandleMaterial(CommandIO& stream, CommandEnabler& object) {
    ObjectXStyle& style = AsStyle(object);
    int32_t index = 0;
    if (ReadSwitchInt(stream, index) != kCommandOk) return kCommandFailed;
    char name[CommandIO::kTokenSize];
    if (ReadToken(stream, name, sizeof name) != kCommandOk) return kCommandFailed;
    // Tested after both tokens have been taken from the stream, so a refused record does not leave
    // its name behind to be read as the next command.
    if (index < 0 || index > ObjectXStyle::kMaxStackIndex) return kCommandFailed;
    ResolveReferenceName(style.GetScene()->GetNameTable(), name, KindBit(kKindMaterial));
    // The name is assigned whether or not the scene has the material yet; for one that comes
    // later, HandleEnd resolves the names of the stacks.
    style.AssignMaterial(index, name, kFront);
    const SceneMember* material = style.GetScene()->FindMaterial<SceneMember>(name);
    // When the material already exists, a stack built from it is put at the same index on the same
    // side straight away.
    if (material != nullptr) style.PutMaterialStack(index, MaterialStack::FromMaterial(*material), kFront);
    return kCommandOk;
}

static int HandleBegin(CommandIO& stream, CommandEnabler& object) {
    ObjectXStyle& style = AsStyle(object);
    char word[64];
    if (ReadToken(stream, word, sizeof word) != kCommandOk) return kCommandFailed;
    if (std::strcmp(word, "MaterialStack") == 0) {
        // The same "MaterialStack" block serves both sides, and the flag set by "begin
        // backMaterialStacks" decides which list receives it. The index limit is the one
        // HandleMaterial uses.
        MaterialStackArray& list = style.readingBackStacks ? style.backMaterialStacks : style.materialStacks;
        return BeginMaterialStackBlock(stream, list, ObjectXStyle::kMaxStackIndex);
    }
    // Inside the back-side block only material stacks may begin. Without this test a nested "begin
    // backMaterialStacks" would push the style again, while a single "end" clears the flag.
    if (style.readingBackStacks) return kCommandFailed;
    if (std::strcmp(word, "perimProperties") == 0) {
        // The pushed list becomes the current object, so the lines that follow are handled by it
        // until it is popped.
        stream.PushObject(&style.PerimProperties());
        return kCommandOk;
    }
    if (std::strcmp(word, "holeProperties") == 0) {
        stream.PushObject(&style.HoleProperties());
        return kCommandOk;
    }
    if (std::strcmp(word, "backMaterialStacks") == 0) {
        // The flag and the extra push belong together: HandleEnd clears one and pops the other
        // when the block closes.
        style.readingBackStacks = true;
        stream.PushObject(&style);
        return kCommandOk;
    }
    return kCommandFailed;
}

static int HandleEnd(CommandIO& stream, CommandEnabler& object) {
    ObjectXStyle& style = AsStyle(object);
    char word[64];
    if (ReadToken(stream, word, sizeof word) != kCommandOk) return kCommandFailed;
    // An "end" line can close either the back-side block or the style itself. While the flag is
    // set only the inner block may close, and its pop leaves the outer push of the style in place,
    // so reading goes on with the same style.
    if (style.readingBackStacks) {
        if (std::strcmp(word, "backMaterialStacks") != 0) return kCommandFailed;
        style.readingBackStacks = false;
        stream.PopObject();
        return kCommandOk;
    }
    if (std::strcmp(word, "ObjectXStyle") != 0) return kCommandFailed;
    stream.PopObject();
    SceneX& scene = *style.GetScene();
    // Names are resolved here, when both lists are complete, and before the alternate lists are
    // derived from them; the other order would derive them from unresolved stacks.
    for (MaterialStack& stack : style.materialStacks) stack.ResolveMaterialNames(scene);
    for (MaterialStack& stack : style.backMaterialStacks) stack.ResolveMaterialNames(scene);
    // The renderer reads the alternate lists; they are not saved, so they are taken
    // again from the lists just read.
    style.DeriveAltMaterialStacks();
    // Done once more at the end, when the profile references, intervals and flags have their final
    // values for this block.
    style.BindPorts();
    return kCommandOk;
}

// The words here must match the ones WriteBody prints, so a newly saved value needs an entry as
// well as a line there. "material" and "backMaterial" are accepted on reading although WriteBody
// itself prints stacks as blocks. The style passed in only gives access to the shared table; none
// of its values are touched.
static void RegisterStyleCommands(ObjectXStyle& s) {
    s.RegisterCommand("name", &SceneMember::NameCommand);
    s.RegisterCommand("extrusionStyle", &HandleExtrusionStyle);
    s.RegisterCommand("perim", &HandleProfileName<true>);
    s.RegisterCommand("hole", &HandleProfileName<false>);
    s.RegisterCommand("frontPart", &HandlePart<kPartFront>);
    s.RegisterCommand("backPart", &HandlePart<kPartBack>);
    s.RegisterCommand("perimPart", &HandlePart<kPartPerimeter>);
    s.RegisterCommand("holePart", &HandlePart<kPartHole>);
    s.RegisterCommand("perimXScale",
                      &HandleBevelXScale<&ObjectXStyle::SetPerimXScale>);
    s.RegisterCommand("holeXScale",
                      &HandleBevelXScale<&ObjectXStyle::SetHoleXScale>);
    s.RegisterCommand("frontFaceOffset", &HandleDouble<&ObjectXStyle::SetFrontFaceOffset>);
    s.RegisterCommand("spikeAngle", &HandleDouble<&ObjectXStyle::SetSpikeAngle>);
    s.RegisterCommand("pullBackDistance", &HandleDouble<&ObjectXStyle::SetPullBackDistance>);
    s.RegisterCommand("depth", &HandleDepth);
    s.RegisterCommand("frontMtlidx", &HandleInteger<&ObjectXStyle::SetFrontMtlIdx>);
    s.RegisterCommand("backMtlidx", &HandleInteger<&ObjectXStyle::SetBackMtlIdx>);
    s.RegisterCommand("mitreMethod", &HandleMitreMethod);
    s.RegisterCommand("material", &HandleMaterial<true>);
    s.RegisterCommand("backMaterial", &HandleMaterial<false>);
    s.RegisterCommand("trackProfile", &HandleFlag<&ObjectXStyle::SetTrackProfile>);
    s.RegisterCommand("trackProperties", &HandleFlag<&ObjectXStyle::SetTrackProperties>);
    s.RegisterCommand("trackXScale", &HandleFlag<&ObjectXStyle::SetTrackXScale>);
    s.RegisterCommand("headCapType", &HandleCapType<&ObjectXStyle::SetHeadCapType>);
    s.RegisterCommand("headCapScale", &HandleDouble<&ObjectXStyle::SetHeadCapScale>);
    s.RegisterCommand("headCapOffset", &HandleDouble<&ObjectXStyle::SetHeadCapOffset>);
    s.RegisterCommand("tailCapType", &HandleCapType<&ObjectXStyle::SetTailCapType>);
    s.RegisterCommand("tailCapScale", &HandleDouble<&ObjectXStyle::SetTailCapScale>);
    s.RegisterCommand("tailCapOffset", &HandleDouble<&ObjectXStyle::SetTailCapOffset>);
    s.RegisterCommand("buildAngleStart", &HandleDouble<&ObjectXStyle::SetBuildAngleStart>);
    s.RegisterCommand("buildAngleEnd", &HandleDouble<&ObjectXStyle::SetBuildAngleEnd>);
    s.RegisterCommand("buildAxis", &HandleBuildAxis);
    s.RegisterCommand("begin", &HandleBegin);
    s.RegisterCommand("end", &HandleEnd);
}
