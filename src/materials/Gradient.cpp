/*
 * Models a ramp as two independent lists of stops, one for colour and one for opacity, and
 * evaluates, edits, reads and writes it. An evaluation turns x into a ramp position through a wrap
 * mode, finds the two stops around it and mixes them by way of a middle colour; the public
 * evaluators differ in which lists they ask and in the form of the result. The search expects
 * stops in order of position: adding and replacing sort the list again, while reading keeps the
 * order of the file. Selection is a flag inside each stop, so it travels with the stop when a list
 * is sorted, whereas indices and pointers handed out earlier do not.
 */
#include "materials/Gradient.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <cmath>
#include <cstring>


// Reading stores the index of the matching name as interpType and writing uses interpType as the
// index, so the order here must stay that of the kInterp constants.
static constexpr const char* kInterpNames[] = {"RGB", "HSV", "Special RGB", "Color Wheel"};

// Null marks an unknown type, and WriteBody then leaves the line out. The "Type" command compares
// against every value from kLinear to kTriangle without a null check, so each value in that range
// needs a case here.
const char* GradientTypeName(int32_t type) {
    switch (type) {
    case Gradient::kLinear: return "Linear";
    case Gradient::kRadial: return "Radial";
    case Gradient::kMirrorWrap: return "MirrorWrap";
    case Gradient::kCircle: return "Circle";
    case Gradient::kSquare: return "Square";
    case Gradient::kTriangle: return "Triangle";
    default: return nullptr;
    }
}

static NameTable& GradientCommands() {
    static NameTable table(97);
    return table;
}

Gradient::Gradient() {
    RegisterCommands();
}

Gradient::Gradient(const Gradient& other)
    : CommandEnabler(other),
      type(other.type),
      interpType(other.interpType),
      interpSmoothness(other.interpSmoothness),
      colorStops(other.colorStops),
      opacityStops(other.opacityStops) {}

Gradient& Gradient::operator=(const Gradient& other) {
    Assign(other);
    return *this;
}

NameTable* Gradient::CommandTable() const {
    return &GradientCommands();
}

void Gradient::RegisterCommands() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterCommand("Type", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        if (stream.NextToken(word, sizeof word) != kCommandOk)
            return kCommandFailed;
        // A word that matches no name is accepted and leaves the type as it was.
        for (int32_t t = kLinear; t <= kTriangle; ++t) {
            if (std::strcmp(word, GradientTypeName(t)) == 0)
                static_cast<Gradient&>(object).type = t;
        }
        return kCommandOk;
    });
    RegisterCommand("InterpType", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        if (stream.NextToken(word, sizeof word) != kCommandOk)
            return kCommandFailed;
        // Unlike "Type", an unknown word here does change the gradient: it selects the special RGB
        // mixing.
        int32_t model = kInterpSpecialRGB;
        for (int32_t m = 0; m < 4; ++m) {
            if (std::strcmp(word, kInterpNames[m]) == 0)
                model = m;
        }
        static_cast<Gradient&>(object).interpType = model;
        return kCommandOk;
    });
    RegisterCommand("InterpSmoothness", [](CommandIO& stream, CommandEnabler& object) {
        return stream.ReadDouble(&static_cast<Gradient&>(object).interpSmoothness);
    });
    // Opens a nested stop block. The block name picks the list, a default stop is appended to it,
    // and that stop is pushed so that the following commands fill it in place until its own "end"
    // pops it.
    RegisterCommand("begin", [](CommandIO& stream, CommandEnabler& object) {
        auto& gradient = static_cast<Gradient&>(object);
        char token[CommandIO::kTokenSize];
        if (stream.NextToken(token, sizeof token) != kCommandOk)
            return kCommandFailed;
        ColorStopArray* list = nullptr;
        if (std::strcmp(token, "ColorStop") == 0)
            list = &gradient.colorStops;
        else if (std::strcmp(token, "OpacityStop") == 0)
            list = &gradient.opacityStops;
        else
            return kCommandFailed;
        list->Append(ColorStop());
        // The stop is read before anything else is appended, so its address holds.
        stream.PushObject(&list->Last());
        return kCommandOk;
    });
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler&) {
        char token[CommandIO::kTokenSize];
        // A wrong block name fails before the pop, so the gradient then stays on the stream's
        // stack.
        if (stream.NextToken(token, sizeof token) != kCommandOk || std::strcmp(token, "Gradient") != 0)
            return kCommandFailed;
        stream.PopObject();
        return kCommandOk;
    });
}

int Gradient::WriteBody(CommandIO& stream) {
    if (const char* name = GradientTypeName(type))
        stream.PrintLine("Type \"%s\"\n", name);
    if (interpType >= 0 && interpType <= 3)
        stream.PrintLine("InterpType \"%s\"\n", kInterpNames[interpType]);
    stream.PrintLine("InterpSmoothness %f\n", interpSmoothness);
    // One failing stop does not end the writing: the remaining stops are still written, and the
    // last nonzero result is returned.
    int result = 0;
    for (ColorStop& stop : colorStops) {
        const int written = stop.WriteBlock(stream);
        if (written != 0)
            result = written;
    }
    for (ColorStop& stop : opacityStops) {
        // The block is written by hand because a stop's class name is "ColorStop", while the
        // reader needs "OpacityStop" to choose the opacity list. The push and pop around the body
        // must stay paired.
        stream.PrintLine("begin OpacityStop\n");
        stream.PushObject(&stop);
        const int written = stop.WriteBody(stream);
        stream.PopObject();
        stream.PrintLine("end OpacityStop\n");
        if (written != 0)
            result = written;
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// Evaluation

// Moves t into [0, 1] by whole steps: up while below 0, then down while above 1.
static double Fold(double t) {
    // Infinities and values that are not numbers have no usable fraction, so they go to the start
    // of the ramp.
    if (!std::isfinite(t))
        return 0.0;
    // For example, -0.25 has the floor -1 and becomes 0.75.
    if (t < 0.0)
        t -= std::floor(t);  // ends in [0, 1), as adding 1 until not negative does
    // 1.25 becomes 0.25, but 2.0 becomes 1.0: whole numbers above 1 land on the end of the ramp,
    // not on its start.
    if (t > 1.0)
        t = t - std::ceil(t) + 1.0;  // ends in (0, 1], as subtracting 1 while above 1 does
    return t;
}

// The ramp position of x under a wrap mode; false when the position shows nothing.
static bool WrapPosition(double x, double offset, int32_t wrap, double& outT) {
    switch (wrap) {
    case Gradient::kWrapRepeat: {
        const double d = x - offset;
        double t = d - std::trunc(d);
        // Truncation goes towards zero, so a negative distance leaves a fraction of zero or less.
        // Adding 1 turns -0.25 into 0.75, and a whole negative step such as -1 into exactly 1, the
        // end of the ramp.
        if (d < 0.0)
            t += 1.0;
        if (d > 0.0 && t == 0.0)
            t = 0.9999;  // a whole positive step shows the end of the ramp, not its start
        outT = t;
        return true;
    }
    case Gradient::kWrapMirror: {
        // The ramp runs forwards and backwards in turn, with k as the whole steps from the offset.
        // A distance of 0.25 gives 0.25, 1.25 gives 0.75 and 2.25 gives 0.25 again; negative
        // distances give the same values as their positive counterparts.
        const double d = x - offset;
        const double k = std::trunc(d);
        double t;
        if (d >= 0.0)
            t = d - k;
        else if (d >= -1.0)
            t = -d;
        else
            t = d - k + 1.0;
        // Half of a whole number has a fraction only when the number is odd. Testing this in
        // floating point avoids converting a large k to an integer.
        const double half = k / 2.0;
        const bool odd = half != std::trunc(half);
        // Below -1 the fraction was already measured from the far end of its step, so there the
        // even steps are turned round instead of the odd ones: -1.25 stays at 0.75, while -2.25
        // goes from 0.75 to 0.25.
        if ((k > 0.0 && odd) || (k < 0.0 && !odd))
            t = 1.0 - t;
        outT = t;
        return true;
    }
    case Gradient::kWrapClamp: {
        // Only x is clamped; the offset is applied afterwards and the result folded. With an
        // offset of 0.25, an x of 1.5 shows position 0.75, and so does an x of 0, by way of -0.25.
        const double clamped = x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
        outT = Fold(clamped - offset);
        return true;
    }
    case Gradient::kWrapInsideOnly:
        // The limits apply to x itself, before the offset moves it, so the offset shifts the ramp
        // inside a fixed interval.
        if (x < 0.0 || x > 1.0)
            return false;
        outT = Fold(x - offset);
        return true;
    // Any other mode ignores the offset and passes x through; the end stops then cover whatever
    // lies outside the ramp.
    default:
        outT = x;
        return true;
    }
}

static uint16_t ToChannel(double value) {
    // Written so that a value that is not a number gives 0. Fractions are cut off, not rounded.
    if (!(value > 0.0))
        return 0;
    if (value >= 65535.0)
        return 65535;
    return static_cast<uint16_t>(value);
}

static void ChannelsOf(const qvColor& color, bool hsv, double* out) {
    if (hsv) {
        out[0] = color.GetHue();
        out[1] = color.GetSaturation();
        out[2] = color.GetValue();
    } else {
        out[0] = color.GetRed();
        out[1] = color.GetGreen();
        out[2] = color.GetBlue();
    }
}

qvColor Gradient::EvaluateStops(const ColorStopArray& stops, double x, bool forceRGB, double offset,
                                int32_t wrap) const {
    // Opacity is kept in the red channel, so its callers force plain RGB mixing whatever mode the
    // colours use.
    const int32_t model = forceRGB ? kInterpRGB : interpType;
    double t = 0.0;
    // Black also works for the opacity list, where a red channel of 0 means fully transparent.
    if (!WrapPosition(x, offset, wrap, t))
        return qvColor(0, 0, 0, qvColor::kModelRGB);
    const int32_t count = stops.Count();
    // White likewise means that a list without stops reads as fully opaque when it holds opacity.
    if (count == 0)
        return qvColor(65535, 65535, 65535, qvColor::kModelRGB);
    // Positions at or beyond an end stop take its colour unchanged. A single stop therefore
    // colours the whole ramp, since any ordinary t lies on one side of it or exactly on it.
    if (t <= stops[0].position)
        return stops[0].color;
    if (t >= stops[count - 1].position)
        return stops[count - 1].color;
    // An exact hit returns the stop's own colour without mixing, and the first such stop in the
    // list when several share the position. The search below uses strict comparisons and relies on
    // this case being handled here.
    for (int32_t i = 0; i < count; ++i) {
        if (t == stops[i].position)
            return stops[i].color;
    }
    int32_t i = 0;
    // Both comparisons are strict, so two stops at the same position can never be chosen as a
    // segment and the division by their distance cannot be by zero.
    while (i + 1 < count && !(stops[i].position < t && t < stops[i + 1].position))
        ++i;
    // Unsorted stops (as read from a file) or a position that is not a number may leave
    // no segment around t: the last stop stands.
    if (i + 1 >= count)
        return stops[count - 1].color;

    const ColorStop& left = stops[i];
    const ColorStop& right = stops[i + 1];
    const double f = (t - left.position) / (right.position - left.position);
    const double s = interpSmoothness;
    // Smoothness blends a straight line with the curve 3f² - 2f³, which is flat at both ends. For
    // f = 0.25 a smoothness of 0 gives 0.25, 1 gives 0.15625 and 0.5 gives 0.203125.
    const double l = (1.0 - s) * f + s * (3.0 * f * f - 2.0 * f * f * f);
    const double h = left.midPoint;
    // Reciprocals of the two parts of the segment, before and after the left stop's midpoint. A
    // midpoint of exactly 0 or 1 leaves one part empty, and its factor is set by hand to avoid
    // dividing by zero.
    const double m = h == 0.0 ? 0.0 : 1.0 / h;
    const double o = h == 1.0 ? 1.0 : 1.0 / (1.0 - h);
    // HSV and colour wheel mixing take the same path from here on: both interpolate hue,
    // saturation and value.
    const bool hsv = model == kInterpHSV || model == kInterpColorWheel;

    double a[3];
    double b[3];
    double middle[3];
    ChannelsOf(left.color, hsv, a);
    ChannelsOf(right.color, hsv, b);
    if (model == kInterpSpecialRGB) {
        // The middle keeps the stops' brightness: the RGB mean takes the mean HSV value.
        const qvColor mean(ToChannel((a[0] + b[0]) / 2.0), ToChannel((a[1] + b[1]) / 2.0),
                           ToChannel((a[2] + b[2]) / 2.0), qvColor::kModelRGB);
        // Between pure red and pure green the RGB mean is a dark yellow of about half value. Both
        // stops have full value, so the middle becomes a bright yellow instead.
        const double meanValue = std::trunc((static_cast<double>(left.color.GetValue()) + right.color.GetValue()) / 2.0);
        const qvColor bright(mean.GetHue(), mean.GetSaturation(), ToChannel(meanValue), qvColor::kModelHSV);
        middle[0] = bright.GetRed();
        middle[1] = bright.GetGreen();
        middle[2] = bright.GetBlue();
    } else {
        for (int c = 0; c < 3; ++c)
            middle[c] = (a[c] + b[c]) / 2.0;
    }

    uint16_t result[3];
    // The mix runs in two straight parts, from the left colour to the middle and from there to the
    // right colour, meeting where l equals h. With h = 0.25 and l = 0.5, g is 0.25 / 0.75, so the
    // result is two thirds middle and one third right.
    if (l <= h) {
        const double g = l * m;
        for (int c = 0; c < 3; ++c)
            result[c] = ToChannel((1.0 - g) * a[c] + g * middle[c]);
    } else {
        const double g = (l - h) * o;
        for (int c = 0; c < 3; ++c)
            result[c] = ToChannel((1.0 - g) * middle[c] + g * b[c]);
    }
    // The three numbers are hue, saturation and value after an HSV mix, so the colour must be
    // tagged with the model they were mixed in.
    return qvColor(result[0], result[1], result[2], hsv ? qvColor::kModelHSV : qvColor::kModelRGB);
}

// Both lists are asked at the same x, offset and wrap mode. Outside the interval of
// kWrapInsideOnly the result is therefore black with an alpha of 0.
void Gradient::EvaluateFloat(double x, FloatColor& out, double offset, int32_t wrap) const {
    const qvColor color = EvaluateStops(colorStops, x, false, offset, wrap);
    const qvColor opacity = EvaluateStops(opacityStops, x, true, offset, wrap);
    out.red = static_cast<float>(color.GetRed() / 65535.0);
    out.green = static_cast<float>(color.GetGreen() / 65535.0);
    out.blue = static_cast<float>(color.GetBlue() / 65535.0);
    out.alpha = static_cast<float>(opacity.GetRed() / 65535.0);
}

void Gradient::EvaluateOpacity(double x, float& out, double offset, int32_t wrap) const {
    out = static_cast<float>(EvaluateStops(opacityStops, x, true, offset, wrap).GetRed() / 65535.0);
}

void Gradient::EvaluateColorAndOpacity(double x, qvColor& outColor, double& outOpacity, double offset,
                                       int32_t wrap) const {
    outColor = EvaluateStops(colorStops, x, false, offset, wrap);
    outOpacity = EvaluateStops(opacityStops, x, true, offset, wrap).GetRed() / 65535.0;
}

static constexpr double kSixteenToEight = 0.0038910505836575876;  // 255 / 65535

void Gradient::EvaluateBytes(double x, uint8_t* outRgba, double offset, int32_t wrap) const {
    const qvColor color = EvaluateStops(colorStops, x, false, offset, wrap);
    const qvColor opacity = EvaluateStops(opacityStops, x, true, offset, wrap);
    // The cast drops the fraction: a channel of 65535 gives 255, and 40000 gives 155 from about
    // 155.6.
    outRgba[0] = static_cast<uint8_t>(color.GetRed() * kSixteenToEight);
    outRgba[1] = static_cast<uint8_t>(color.GetGreen() * kSixteenToEight);
    outRgba[2] = static_cast<uint8_t>(color.GetBlue() * kSixteenToEight);
    outRgba[3] = static_cast<uint8_t>(opacity.GetRed() * kSixteenToEight);
}

void Gradient::EvaluateOpacityByte(double x, uint8_t& out, double offset, int32_t wrap) const {
    out = static_cast<uint8_t>(EvaluateStops(opacityStops, x, true, offset, wrap).GetRed() * kSixteenToEight);
}

// Looks at the stops only, without evaluating. An empty list reports no variation, which agrees
// with its evaluation as fully opaque.
bool Gradient::HasOpacityVariation() const {
    for (const ColorStop& stop : opacityStops) {
        if (stop.color.GetRed() < 65535 || stop.color.GetGreen() < 65535 || stop.color.GetBlue() < 65535)
            return true;
    }
    return false;
}

// The answer points into the opacity list, so it must not be kept across an edit of that list;
// null when no stop has a full red channel.
const ColorStop* Gradient::FirstOpaqueOpacityStop() const {
    for (const ColorStop& stop : opacityStops) {
        if (stop.color.GetRed() == 65535)
            return &stop;
    }
    return nullptr;
}

const ColorStop* Gradient::LastOpaqueOpacityStop() const {
    for (int32_t i = opacityStops.Count() - 1; i >= 0; --i) {
        if (opacityStops[i].color.GetRed() == 65535)
            return &opacityStops[i];
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Editing

static int32_t FindIn(const ColorStopArray& stops, const ColorStop& stop) {
    // Matches by colour and position alone, so of several equal stops the first is found even if
    // their midpoints or selection differ.
    for (int32_t i = 0; i < stops.Count(); ++i) {
        if (stops[i].Equals(stop))
            return i;
    }
    return -1;
}

int32_t Gradient::FindColorStop(const ColorStop& stop) const {
    return FindIn(colorStops, stop);
}

int32_t Gradient::FindOpacityStop(const ColorStop& stop) const {
    return FindIn(opacityStops, stop);
}

// Both lists are cleared, so a new selection in one list also drops the selection in the other
// unless it extends.
void Gradient::ClearSelection() {
    for (ColorStop& stop : colorStops)
        stop.selected = false;
    for (ColorStop& stop : opacityStops)
        stop.selected = false;
}

void Gradient::SelectColorStop(int32_t index, bool extend) {
    if (!extend)
        ClearSelection();
    // The clearing comes before this check, so an index outside the list, such as -1, without
    // extending simply deselects everything.
    if (index >= 0 && index < colorStops.Count())
        colorStops[index].selected = true;
}

void Gradient::SelectOpacityStop(int32_t index, bool extend) {
    if (!extend)
        ClearSelection();
    if (index >= 0 && index < opacityStops.Count())
        opacityStops[index].selected = true;
}

void Gradient::SelectMatchingColorStops(const ColorStop& stop, bool extend) {
    if (!extend)
        ClearSelection();
    for (ColorStop& candidate : colorStops) {
        if (candidate.Equals(stop))
            candidate.selected = true;
    }
}

void Gradient::SelectMatchingOpacityStops(const ColorStop& stop, bool extend) {
    if (!extend)
        ClearSelection();
    for (ColorStop& candidate : opacityStops) {
        if (candidate.Equals(stop))
            candidate.selected = true;
    }
}

static int32_t FirstSelected(const ColorStopArray& stops) {
    for (int32_t i = 0; i < stops.Count(); ++i) {
        if (stops[i].selected)
            return i;
    }
    return -1;
}

int32_t Gradient::FirstSelectedColorStop() const {
    return FirstSelected(colorStops);
}

int32_t Gradient::FirstSelectedOpacityStop() const {
    return FirstSelected(opacityStops);
}

bool Gradient::IsColorStopSelected(int32_t index) const {
    // An index outside the list, such as the -1 of a failed search, counts as not selected.
    return index >= 0 && index < colorStops.Count() && colorStops[index].selected;
}

bool Gradient::IsOpacityStopSelected(int32_t index) const {
    return index >= 0 && index < opacityStops.Count() && opacityStops[index].selected;
}

// The indices rise in list order and describe the list as it is now; a later sort or removal can
// make them point at other stops.
static IntArray SelectedIndices(const ColorStopArray& stops) {
    IntArray result;
    for (int32_t i = 0; i < stops.Count(); ++i) {
        if (stops[i].selected)
            result.Append(i);
    }
    return result;
}

static GrowArray<double> SelectedPositions(const ColorStopArray& stops) {
    GrowArray<double> result;
    for (const ColorStop& stop : stops) {
        if (stop.selected)
            result.Append(stop.position);
    }
    return result;
}

IntArray Gradient::SelectedColorStopIndices() const {
    return SelectedIndices(colorStops);
}

IntArray Gradient::SelectedOpacityStopIndices() const {
    return SelectedIndices(opacityStops);
}

GrowArray<double> Gradient::SelectedColorStopPositions() const {
    return SelectedPositions(colorStops);
}

GrowArray<double> Gradient::SelectedOpacityStopPositions() const {
    return SelectedPositions(opacityStops);
}

static void SortStops(ColorStopArray& stops) {
    const int32_t count = stops.Count();
    for (int32_t i = 0; i + 1 < count; ++i) {
        for (int32_t j = i + 1; j < count; ++j) {
            // Whole records are exchanged, so midpoint and selection stay with their stop. Stops
            // at equal positions may still change their relative order: with positions 0.5, 0.5
            // and 0.2 the first and third trade places, which puts the former first stop last.
            if (stops[j].position < stops[i].position) {
                ColorStop held = stops[i];
                stops[i] = stops[j];
                stops[j] = held;
            }
        }
    }
}

void Gradient::SortColorStops() {
    SortStops(colorStops);
}

void Gradient::SortOpacityStops() {
    SortStops(opacityStops);
}

static ColorStop* AddStop(ColorStopArray& stops, const ColorStop& stop) {
    const ColorStop added = stop;  // the argument may be an element of the list
    stops.Append(added);
    SortStops(stops);
    // Sorting may have moved the new stop, so it is looked up by value, and the answer is the
    // first stop equal to it. A position that is not a number equals nothing and gives null. The
    // pointer holds only until the list changes again.
    const int32_t index = FindIn(stops, added);
    return index >= 0 ? &stops[index] : nullptr;
}

ColorStop* Gradient::AddColorStop(const ColorStop& stop) {
    return AddStop(colorStops, stop);
}

ColorStop* Gradient::AddOpacityStop(const ColorStop& stop) {
    return AddStop(opacityStops, stop);
}

static int32_t ReplaceStop(ColorStopArray& stops, int32_t index, const ColorStop& stop) {
    if (index < 0 || index >= stops.Count())
        return -1;
    // Copied first because the argument may be an element of this list, which the assignment and
    // the sort would change before the final lookup.
    const ColorStop replacement = stop;
    stops[index] = replacement;
    SortStops(stops);
    // The new index can differ from the old one: moving the first of the stops at 0, 0.5 and 1 to
    // position 0.8 returns 1.
    return FindIn(stops, replacement);
}

int32_t Gradient::ReplaceColorStop(int32_t index, const ColorStop& stop) {
    return ReplaceStop(colorStops, index, stop);
}

int32_t Gradient::ReplaceOpacityStop(int32_t index, const ColorStop& stop) {
    return ReplaceStop(opacityStops, index, stop);
}

void Gradient::RemoveColorStopAt(int32_t index) {
    if (index >= 0 && index < colorStops.Count())
        colorStops.RemoveAt(index);
}

void Gradient::RemoveOpacityStopAt(int32_t index) {
    if (index >= 0 && index < opacityStops.Count())
        opacityStops.RemoveAt(index);
}

void Gradient::RemoveColorStop(const ColorStop& stop) {
    // When nothing matches, the search gives -1 and the range check in the removal turns the call
    // into no change.
    RemoveColorStopAt(FindIn(colorStops, stop));
}

void Gradient::RemoveOpacityStop(const ColorStop& stop) {
    RemoveOpacityStopAt(FindIn(opacityStops, stop));
}

static ColorStopArray CopySelected(const ColorStopArray& stops) {
    ColorStopArray result;
    for (const ColorStop& stop : stops) {
        if (stop.selected)
            result.Append(stop);
    }
    return result;
}

ColorStopArray Gradient::CopySelectedColorStops() const {
    return CopySelected(colorStops);
}

ColorStopArray Gradient::CopySelectedOpacityStops() const {
    return CopySelected(opacityStops);
}

// The copies join unselected, so of each equal pair the original keeps the selection.
static ColorStop* DuplicateSelected(ColorStopArray& stops) {
    // The copies are gathered before any is added, because each AddStop grows and reorders the
    // list that holds the originals.
    ColorStopArray copies = CopySelected(stops);
    ColorStop* last = nullptr;
    for (ColorStop& copy : copies) {
        copy.selected = false;
        last = AddStop(stops, copy);
    }
    // Null when nothing was selected, otherwise what AddStop answered for the last copy.
    return last;
}

ColorStop* Gradient::DuplicateSelectedColorStops() {
    return DuplicateSelected(colorStops);
}

ColorStop* Gradient::DuplicateSelectedOpacityStops() {
    return DuplicateSelected(opacityStops);
}

void Gradient::SetSelectedColorStopsColor(const qvColor& color) {
    for (ColorStop& stop : colorStops) {
        if (stop.selected)
            stop.color = color;
    }
}

void Gradient::SetSelectedOpacityStopsColor(const qvColor& color) {
    for (ColorStop& stop : opacityStops) {
        if (stop.selected)
            stop.color = color;
    }
}

static uint16_t ClampedSum(int32_t channel, int32_t delta) {
    // The sum is formed in 32 bits so that it can leave the channel's range in either direction
    // before it is limited. StepOf keeps the delta small enough for this not to overflow.
    const int32_t sum = channel + delta;
    return static_cast<uint16_t>(sum < 0 ? 0 : (sum > 65535 ? 65535 : sum));
}

static void AdjustColor(qvColor& color, int32_t channel, int32_t d) {
    int32_t r = color.GetRed();
    int32_t g = color.GetGreen();
    int32_t b = color.GetBlue();
    // Codes 1 to 3 change red, green and blue, 4 to 6 hue, saturation and value; any other code
    // leaves the colour alone. Hue alone wraps around, the others stop at their limits.
    switch (channel) {
    case 1: color.SetRGB(ClampedSum(r, d), static_cast<uint16_t>(g), static_cast<uint16_t>(b)); break;
    case 2: color.SetRGB(static_cast<uint16_t>(r), ClampedSum(g, d), static_cast<uint16_t>(b)); break;
    case 3: color.SetRGB(static_cast<uint16_t>(r), static_cast<uint16_t>(g), ClampedSum(b, d)); break;
    case 4: {
        // Hue turns on a circle of 256 steps of 257.
        int32_t hue = color.GetHue() + d;
        if (hue < 0)
            hue += 65792;
        if (hue > 65535)
            hue -= 65792;
        // At most one turn is corrected, and the clamp catches the rest. A hue of 65000 moved by
        // 2570 becomes 1778, and a sum of -257 becomes 65535, while sums from -256 to -1 and from
        // 65536 to 65791 end at 0.
        color.SetHSV(ClampedSum(hue, 0), color.GetSaturation(), color.GetValue());
        break;
    }
    case 5: color.SetHSV(color.GetHue(), ClampedSum(color.GetSaturation(), d), color.GetValue()); break;
    case 6: color.SetHSV(color.GetHue(), color.GetSaturation(), ClampedSum(color.GetValue(), d)); break;
    default: break;
    }
}

static int32_t StepOf(double amount) {
    // Amounts count in steps of 1/255 of the channel range: 10 becomes 2570, and 255 becomes the
    // full 65535.
    const double d = amount * 257.0;
    // Limited before the cast, since converting a double that does not fit the integer type is
    // undefined. The limit also leaves room to add a channel value.
    if (!(d > -1e9 && d < 1e9))
        return d > 0 ? 1000000000 : -1000000000;
    return static_cast<int32_t>(d);
}

void Gradient::AdjustSelectedColorStops(int32_t channel, double amount, ColorStop* extra) {
    const int32_t d = StepOf(amount);
    for (ColorStop& stop : colorStops) {
        if (stop.selected)
            AdjustColor(stop.color, channel, d);
    }
    // The extra stop gets the same step whether or not it is selected. It is meant to be separate
    // from the list: a selected element passed here would be moved twice.
    if (extra != nullptr)
        AdjustColor(extra->color, channel, d);
}

static void AdjustOpacity(qvColor& color, int32_t channel, int32_t d) {
    // Opacity has a single adjustment code, 7. All three channels move by the same step, so a grey
    // stop stays grey.
    if (channel != 7)
        return;
    color.SetRGB(ClampedSum(color.GetRed(), d), ClampedSum(color.GetGreen(), d), ClampedSum(color.GetBlue(), d));
}

void Gradient::AdjustSelectedOpacityStops(int32_t channel, double amount, ColorStop* extra) {
    const int32_t d = StepOf(amount);
    for (ColorStop& stop : opacityStops) {
        if (stop.selected)
            AdjustOpacity(stop.color, channel, d);
    }
    if (extra != nullptr)
        AdjustOpacity(extra->color, channel, d);
}

void Gradient::Assign(const Gradient& other) {
    // Returns early so that neither list is assigned from itself.
    if (this == &other)
        return;
    type = other.type;
    interpType = other.interpType;
    interpSmoothness = other.interpSmoothness;
    colorStops.Assign(other.colorStops);
    opacityStops.Assign(other.opacityStops);
}

static bool SameStops(const ColorStopArray& a, const ColorStopArray& b) {
    if (a.Count() != b.Count())
        return false;
    for (int32_t i = 0; i < a.Count(); ++i) {
        // The midpoint is compared here because ColorStop::Equals leaves it out, yet it changes
        // how the ramp looks. Selection does not count, and the stops must match in order.
        if (!a[i].Equals(b[i]) || a[i].midPoint != b[i].midPoint)
            return false;
    }
    return true;
}

bool Gradient::Equals(const Gradient& other) const {
    return type == other.type && interpType == other.interpType && interpSmoothness == other.interpSmoothness &&
           SameStops(colorStops, other.colorStops) && SameStops(opacityStops, other.opacityStops);
}

// Leaves both lists empty, which evaluates as opaque white. The presets below start from here and
// append their stops in rising position, so they need no sort.
void Gradient::Clear() {
    colorStops.Clear();
    opacityStops.Clear();
    type = kLinear;
    interpType = kInterpSpecialRGB;
    interpSmoothness = 1.0;
}

static void AddGrey(ColorStopArray& stops, double position, uint16_t level) {
    stops.Append(ColorStop(position, level, level, level));
}

void Gradient::SetSolidWhite() {
    Clear();
    AddGrey(colorStops, 0.0, 65535);
    // In the opacity list a grey level is the opacity itself. One stop covers the whole ramp, so
    // its position does not matter.
    AddGrey(opacityStops, 0.0, 65535);
}

// A white band from 0.45 to 0.55 runs into light blue at 0.25 and 0.75, which holds out to the
// ends. Opacity rises from 0 at the start to full at 0.3, stays there until 0.7 and falls back to
// 0 at the end.
void Gradient::SetUnitDefault() {
    Clear();
    colorStops.Append(ColorStop(0.25, 32896, 32896, 65535));
    AddGrey(colorStops, 0.45, 65535);
    AddGrey(colorStops, 0.55, 65535);
    colorStops.Append(ColorStop(0.75, 32896, 32896, 65535));
    AddGrey(opacityStops, 0.0, 0);
    AddGrey(opacityStops, 0.3, 65535);
    AddGrey(opacityStops, 0.7, 65535);
    AddGrey(opacityStops, 1.0, 0);
}

// White throughout, but visible only between 0.8 and 1: opacity climbs to full at 0.875, holds
// until 0.925 and is back at 0 at the end.
void Gradient::SetGlintDefault() {
    Clear();
    AddGrey(colorStops, 0.9, 65535);
    AddGrey(opacityStops, 0.8, 0);
    AddGrey(opacityStops, 0.875, 65535);
    AddGrey(opacityStops, 0.925, 65535);
    AddGrey(opacityStops, 1.0, 0);
}

void Gradient::SetWhiteToBlack() {
    Clear();
    AddGrey(colorStops, 0.0, 65535);
    AddGrey(colorStops, 1.0, 0);
    AddGrey(opacityStops, 0.5, 65535);
}

void Gradient::SetBlackWhiteBlack() {
    Clear();
    AddGrey(colorStops, 0.0, 0);
    AddGrey(colorStops, 0.5, 65535);
    AddGrey(colorStops, 1.0, 0);
    AddGrey(opacityStops, 0.5, 65535);
}

// Gives the angle of a direction, with 0 along (0, -1), 90 along (1, 0), 180 along (0, 1) and 270
// along (-1, 0). The length does not matter, and the zero vector gives 90 because it passes the
// division by and then counts as horizontal.
double DirectionAngleDegrees(double x, double y) {
    const double length = std::sqrt(x * x + y * y);
    if (length > 0.0) {
        x /= length;
        y /= length;
    }
    const double e = -y;  // cosine to the direction (0, -1)
    // Besides giving exact results on the axes, these early returns keep a cosine that rounding
    // pushed slightly past 1 or -1 away from acos, which would not return a number.
    if (std::fabs(1.0 - e) < 1e-8)
        return 0.0;
    if (std::fabs(-1.0 - e) < 1e-8)
        return 180.0;
    if (std::fabs(e) < 1e-8)
        return x >= 0.0 ? 90.0 : 270.0;
    const double a = std::acos(e) * 57.2957786667;
    // acos covers only 0 to 180, so the sign of x picks the side: (1, -1) gives 45 and (-1, -1)
    // gives 315.
    return x >= 0.0 ? a : 360.0 - a;
}
