/*
 * Reads and writes a gradient stop as named text commands. Constructing a stop fills a command
 * table shared by all stops, whose handlers cast the object they are given back to ColorStop and
 * set its fields. WriteBody prints lines that those same handlers read back, so the two sides have
 * to change together.
 */
#include "materials/ColorStop.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <cmath>
#include <cstring>

static NameTable& ColorStopCommands() {
    static NameTable table(97);
    return table;
}

ColorStop::ColorStop() {
    RegisterCommands();
}

// Delegating first gets the commands registered and leaves the midpoint at 0.5.
ColorStop::ColorStop(double positionIn, uint16_t red, uint16_t green, uint16_t blue) : ColorStop() {
    position = positionIn;
    color.SetRGB(red, green, blue);
}

NameTable* ColorStop::CommandTable() const {
    return &ColorStopCommands();
}

// A stored channel: the number truncated to an integer, kept inside the 16-bit range so
// that a damaged file cannot wrap a channel around.
static uint16_t StoredChannel(double value) {
    // The negated test also catches a value that is not a number, which would otherwise reach the
    // cast below.
    if (!(value > 0.0))
        return 0;
    if (value >= 65535.0)
        return 65535;
    return static_cast<uint16_t>(value);
}

// All three numbers must be read before the colour is touched, so a failed line leaves the old
// colour. Channels of -5, 70000 and 12.9 become 0, 65535 and 12.
static int ReadRgb(CommandIO& stream, CommandEnabler& object) {
    double values[3];
    if (stream.ReadPoint3(values) != kCommandOk)
        return kCommandFailed;
    static_cast<ColorStop&>(object).color.SetRGB(StoredChannel(values[0]), StoredChannel(values[1]),
                                                 StoredChannel(values[2]));
    return kCommandOk;
}

void ColorStop::RegisterCommands() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterCommand("Color", ReadRgb);
    RegisterCommand("RGBColor", ReadRgb);
    RegisterCommand("HSVColor", [](CommandIO& stream, CommandEnabler& object) {
        double values[3];
        if (stream.ReadPoint3(values) != kCommandOk)
            return kCommandFailed;
        static_cast<ColorStop&>(object).color.SetHSV(StoredChannel(values[0]), StoredChannel(values[1]),
                                                     StoredChannel(values[2]));
        return kCommandOk;
    });
    RegisterCommand("Position", [](CommandIO& stream, CommandEnabler& object) {
        return stream.ReadDouble(&static_cast<ColorStop&>(object).position);
    });
    RegisterCommand("MidPoint", [](CommandIO& stream, CommandEnabler& object) {
        return stream.ReadDouble(&static_cast<ColorStop&>(object).midPoint);
    });
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler&) {
        char token[CommandIO::kTokenSize];
        if (stream.NextToken(token, sizeof token) != kCommandOk)
            return kCommandFailed;
        // Opacity stops are ColorStop objects too, so both block names end here. Any other name
        // fails and leaves the stop on the stream's stack.
        if (std::strcmp(token, "ColorStop") != 0 && std::strcmp(token, "OpacityStop") != 0)
            return kCommandFailed;
        stream.PopObject();
        return kCommandOk;
    });
}

int ColorStop::WriteBody(CommandIO& stream) {
    if (color.Model() == qvColor::kModelHSV)
        stream.PrintLine("HSVColor %d %d %d\n", color.HueChannel(), color.SaturationChannel(), color.ValueChannel());
    else
        stream.PrintLine("RGBColor %d %d %d\n", color.RedChannel(), color.GreenChannel(), color.BlueChannel());
    // Six decimals are written: a position of 1/3 is stored as 0.333333.
    stream.PrintLine("Position %f\n", position);
    stream.PrintLine("MidPoint %f\n", midPoint);
    return 0;
}

bool ColorStop::Equals(const ColorStop& other) const {
    return color.Equals(other.color) && position == other.position;
}
