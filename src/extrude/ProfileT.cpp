#include "extrude/ProfileT.h"

#include "extrude/internal/ProfileCommands.h"
#include "extrude/internal/ProfilePorts.h"

#include "text/TextBlock.h"
#include "scene/SceneX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "foundation/CommandIO.h"
#include "foundation/SceneTextValues.h"

#include <charconv>
#include <cstring>

using extrude::detail::ProfilePorts;

// ---- Construction ------------------------------------------------------------------

static NameTable& ProfileTCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* ProfileT::CommandTable() const { return &ProfileTCommands(); }

static void RegisterProfileTCommands(ProfileT& profile);

// The member's name as a reference in the target scene's name table, bound to nothing
// new: an entry that already names a member keeps it.
static void InternName(NameRef& ref, SceneX& scene, const char* name) {
    if (name == nullptr || name[0] == '\0') {
        ref.Release();
        return;
    }
    NameTable& table = scene.GetNameTable();
    ref.Adopt(&table, table.Intern(name, nullptr));
}

ProfileT::ProfileT(SceneX& scene, const char* name, ::TextBlock* block, int32_t index)
    : Profile(scene, name),
      charIndex(index),
      ports(std::make_unique<ProfilePorts>(*this, extrude::detail::kCharacterProfilePorts)) {
    SetUpPorts();
    SetTextBlock(block);
    BindPorts();
}

ProfileT::ProfileT(SceneX& scene, const char* name, const ProfileT& other)
    : Profile(scene, name),
      charIndex(other.charIndex),
      ports(std::make_unique<ProfilePorts>(*this, extrude::detail::kCharacterProfilePorts)) {
    SetUpPorts();
    if (other.GetScene() == &scene)
        textBlock.Assign(other.textBlock);
    else
        InternName(textBlock, scene, other.textBlock.Name());
    ports->profile.SetOutline(other.ports->profile.outline);
    BindPorts();
}

ProfileT::ProfileT(SceneX& scene, const ProfileT& other, int32_t copyMode)
    : Profile(scene, other, copyMode),
      charIndex(other.charIndex),
      ports(std::make_unique<ProfilePorts>(*this, extrude::detail::kCharacterProfilePorts)) {
    SetUpPorts();
    InternName(textBlock, scene, other.textBlock.Name());
    ports->profile.SetOutline(other.ports->profile.outline);
    BindPorts();
}

// The ports go first (in reverse order of construction), then the base.
ProfileT::~ProfileT() {
    textBlock.Release();
    ports.reset();
}

void ProfileT::SetUpPorts() {
    SetProfileCode(kProfileCode);
    static const bool registered = (RegisterProfileTCommands(*this), true);
    (void)registered;
    ports->Register(*this);
}

OutputPort* ProfileT::MakePortOnFirstUse(std::string_view name) {
    if (OutputPort* port = ports->MakeOnFirstUse(name); port != nullptr) return port;
    return Profile::MakePortOnFirstUse(name);
}

void ProfileT::BindPorts() { ports->Bind(*this); }

// ---- Values ------------------------------------------------------------------------

::TextBlock* ProfileT::TextBlock() const {
    auto* member = static_cast<SceneMember*>(textBlock.Value());
    if (member == nullptr || member->GetKind() != kKindTextBlock) return nullptr;
    return static_cast<::TextBlock*>(member);
}

void ProfileT::SetTextBlock(SceneMember* block) {
    if (block == nullptr) {
        textBlock.Release();
        return;
    }
    NameTable& table = GetScene()->GetNameTable();
    textBlock.Adopt(&table, table.Intern(block->GetName(), block));
}

void ProfileT::SetOutline(const InputProfile2& outline) { ports->profile.SetOutline(outline); }

uint32_t ProfileT::OutlineStamp() { return ports->profile.Stamp(); }

InputProfile2* ProfileT::Outline() { return &ports->profile.outline; }

Profile::ProfilePort& ProfileT::OutlinePort() { return ports->profile; }

void ProfileT::AssignFrom(const ProfileT& other) {
    if (this == &other) return;
    ports->profile.outline = other.ports->profile.outline;
    charIndex = other.charIndex;
}

bool ProfileT::OutlineChanged() {
    const bool changed = Profile::OutlineChanged();
    ports->profile.TakeNewStamp();
    return changed;
}

ProfileGeometry* ProfileT::FlattenedByTolerance(bool applyPointModifications, bool applyMirror,
                                                bool runUpward, double tolerance, double angle,
                                                uint32_t* outStamp) {
    return ports->FlattenedByTolerance(applyPointModifications, applyMirror, runUpward, tolerance, angle, outStamp);
}

ProfileGeometry* ProfileT::FlattenedBySegments(bool applyPointModifications, bool applyMirror,
                                               int32_t segmentCount, double angle, bool segmentOption,
                                               uint32_t* outStamp) {
    return ports->FlattenedBySegments(applyPointModifications, applyMirror, segmentCount, angle, segmentOption,
                                      outStamp);
}

PolygonBox& ProfileT::Bounds2D(PolygonBox& out) { return ports->Bounds2D(out); }

ProfileGeometry* ProfileT::FlattenedForMode(int mode) { return ports->FlattenedForMode(mode); }

// ---- Scene-command text ------------------------------------------------------------

int ProfileT::WriteBody(CommandIO& stream) {
    int result = SceneMember::WriteBody(stream);
    char escaped[SceneMember::kNameSize];
    // A text block that is gone (a load destroys one without its editor block) is not named:
    // the name would read back as no text block, and the next write would differ.
    std::snprintf(escaped, sizeof escaped, "%s", TextBlock() != nullptr ? textBlock.Name() : "");
    EscapeQuotes(escaped);
    stream.PrintLine("textBlock \"%s\"\n", escaped);
    stream.PrintLine("charIndex %d\n", charIndex);
    const InputProfile2& outline = ports->profile.outline;
    // The turn the letter was given in the drawing window: the text's next layout turns its
    // new letters by it. A level letter writes no line.
    if (outline.rotAngle != 0.0) stream.PrintLine("rotAngle %.10g\n", outline.rotAngle);
    stream.PrintLine("ip %d\n", outline.outlines.Count());
    for (const CompositeCurve2& composite : outline.outlines) {
        stream.PrintLine("cc %d %d\n", (composite.closed & 1) != 0 ? 1 : 0, composite.curves.Count());
        for (const Curve2& curve : composite.curves) {
            stream.PrintLine("c %d %d %d\n", int(curve.flags), int(curve.type), curve.PointCount());
            for (int32_t i = 0; i < curve.PointCount(); ++i)
                stream.PrintLine("p %d %f %f\n", i, curve.PointAt(i).x, curve.PointAt(i).y);
        }
    }
    return result;
}

static ProfileT& AsProfile(CommandEnabler& object) { return static_cast<ProfileT&>(object); }

using scenetext::ReadFiniteDouble;
using scenetext::ReadWholeInt;

static int HandleTextBlock(CommandIO& stream, CommandEnabler& object) {
    ProfileT& profile = AsProfile(object);
    char token[SceneMember::kNameSize];
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    const bool read = ResolveReferenceName(profile.GetScene()->GetNameTable(), token, KindBit(kKindTextBlock));
    profile.SetTextBlock(read ? profile.GetScene()->FindTextBlock<SceneMember>(token) : nullptr);
    return kCommandOk;
}

static int HandleCharIndex(CommandIO& stream, CommandEnabler& object) {
    int32_t index = 0;
    if (ReadWholeInt(stream, index) != kCommandOk) return kCommandFailed;
    AsProfile(object).SetCharIndex(index);
    return kCommandOk;
}

static int HandleRotAngle(CommandIO& stream, CommandEnabler& object) {
    return ReadFiniteDouble(stream, AsProfile(object).Outline()->rotAngle);
}

// Counts from the file only size the reservation; they never decide what is created.
static int32_t ReserveCount(int32_t n) { return n < ProfileT::kMaxReserve ? n : ProfileT::kMaxReserve; }

static int HandleOutlineCount(CommandIO& stream, CommandEnabler& object) {
    ProfileT& profile = AsProfile(object);
    int32_t n = 0;
    if (ReadWholeInt(stream, n) != kCommandOk || n < 0) return kCommandFailed;
    profile.Outline()->outlines.Reserve(ReserveCount(n));
    profile.OutlinePort().TakeNewStamp();
    return kCommandOk;
}

static int HandleCompositeCurve(CommandIO& stream, CommandEnabler& object) {
    ProfileT& profile = AsProfile(object);
    int32_t closed = 0;
    int32_t curveCount = 0;
    if (ReadWholeInt(stream, closed) != kCommandOk || ReadWholeInt(stream, curveCount) != kCommandOk || curveCount < 0)
        return kCommandFailed;
    CompositeCurve2Array& outlines = profile.Outline()->outlines;
    const int32_t index = outlines.Append(CompositeCurve2());
    if (closed != 0) outlines[index].closed |= 1;
    outlines[index].curves.Reserve(ReserveCount(curveCount));
    profile.OutlinePort().TakeNewStamp();
    return kCommandOk;
}

// A curve line before any "cc" line has no outline to join, and a point line before any
// curve has no curve: both are refused rather than guessed at.
static int HandleCurve(CommandIO& stream, CommandEnabler& object) {
    ProfileT& profile = AsProfile(object);
    int32_t flags = 0;
    int32_t type = 0;
    int32_t pointCount = 0;
    if (ReadWholeInt(stream, flags) != kCommandOk || ReadWholeInt(stream, type) != kCommandOk ||
        ReadWholeInt(stream, pointCount) != kCommandOk)
        return kCommandFailed;
    if (flags < 0 || flags > 0xFFFF) return kCommandFailed;
    if (type != Curve2::Linear && type != Curve2::Bezier && type != Curve2::Empty) return kCommandFailed;
    if (pointCount < 0 || pointCount > ProfileT::kMaxCurvePoints) return kCommandFailed;
    CompositeCurve2Array& outlines = profile.Outline()->outlines;
    if (outlines.Count() == 0) return kCommandFailed;
    Curve2Array& curves = outlines.Last().curves;
    Curve2& curve = curves[curves.Append(Curve2())];
    curve.flags = uint16_t(flags);
    curve.type = int16_t(type);
    // The count is final: growing to it by the growth rule would leave a glyph's typical
    // four-point curve with room for eight, in every letter of a text.
    curve.points.Reserve(pointCount);
    curve.SetPointCount(pointCount);
    for (int32_t i = 0; i < pointCount; ++i) curve.PointAt(i) = CurvePoint();
    profile.OutlinePort().TakeNewStamp();
    return kCommandOk;
}

static int HandlePoint(CommandIO& stream, CommandEnabler& object) {
    ProfileT& profile = AsProfile(object);
    int32_t index = 0;
    double xy[2] = {0.0, 0.0};
    if (ReadWholeInt(stream, index) != kCommandOk || stream.ReadPoint2(xy) != kCommandOk) return kCommandFailed;
    CompositeCurve2Array& outlines = profile.Outline()->outlines;
    if (outlines.Count() == 0 || outlines.Last().curves.Count() == 0) return kCommandFailed;
    Curve2& curve = outlines.Last().curves.Last();
    if (index < 0 || index >= curve.PointCount()) return kCommandFailed;
    curve.PointAt(index).x = xy[0];
    curve.PointAt(index).y = xy[1];
    if (index == curve.PointCount() - 1) curve.UpdateLength();
    profile.OutlinePort().TakeNewStamp();
    return kCommandOk;
}

// A character's outline is its font's glyph, which the font fills by the non-zero rule;
// the text does not store the rule, so it is known again from what the outline is. The
// one outline that is no glyph is the hollow square of a missing character: its squares
// share one outline and each closes on itself, which no glyph conversion makes (a
// contour's curves close only together), and it shows hollow only by the even-odd rule.
static InputProfile2::FillRule CharacterFillRule(const InputProfile2& outline) {
    for (const CompositeCurve2& composite : outline.outlines) {
        int32_t selfClosed = 0;
        for (const Curve2& curve : composite.curves) selfClosed += curve.IsClosed() ? 1 : 0;
        if (selfClosed > 1) return InputProfile2::FillRule::EvenOdd;
    }
    return InputProfile2::FillRule::NonZero;
}

void ProfileT::FinishCutShortRead() {
    Outline()->fillRule = CharacterFillRule(*Outline());
    Outline()->NormalizeHandles();
}

// Only the block's own end line completes the outline: lines of other blocks read into an
// open profile may still be followed by its own lines.
static int HandleEnd(CommandIO& stream, CommandEnabler& object) {
    ProfileT& profile = AsProfile(object);
    const int result = extrude::detail::ReadBlockEnd(stream, profile.ClassName());
    if (result == kCommandOk) profile.FinishCutShortRead();
    return result;
}

static void RegisterProfileTCommands(ProfileT& profile) {
    profile.RegisterCommand("name", &SceneMember::NameCommand);
    profile.RegisterCommand("textBlock", HandleTextBlock);
    profile.RegisterCommand("charIndex", HandleCharIndex);
    profile.RegisterCommand("rotAngle", HandleRotAngle);
    profile.RegisterCommand("ip", HandleOutlineCount);
    profile.RegisterCommand("cc", HandleCompositeCurve);
    profile.RegisterCommand("c", HandleCurve);
    profile.RegisterCommand("p", HandlePoint);
    profile.RegisterCommand("end", HandleEnd);
}
