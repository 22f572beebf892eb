#include "effects/GradientUnit.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <cstring>

static NameTable& GradientUnitCommands() {
    static NameTable table(97);
    return table;
}

GradientUnit::GradientUnit() {
    gradient.SetUnitDefault();
    RegisterCommands();
}

GradientUnit::GradientUnit(const GradientUnit& other) : CommandEnabler(other), gradient(other.gradient) {}

GradientUnit& GradientUnit::operator=(const GradientUnit& other) {
    Assign(other);
    return *this;
}

NameTable* GradientUnit::CommandTable() const {
    return &GradientUnitCommands();
}

void GradientUnit::RegisterCommands() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterCommand("begin", [](CommandIO& stream, CommandEnabler& object) {
        char token[CommandIO::kTokenSize];
        if (stream.NextToken(token, sizeof token) != kCommandOk || std::strcmp(token, "Gradient") != 0)
            return kCommandFailed;
        Gradient& gradient = static_cast<GradientUnit&>(object).gradient;
        gradient.Clear();
        stream.PushObject(&gradient);
        return kCommandOk;
    });
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler&) {
        char token[CommandIO::kTokenSize];
        if (stream.NextToken(token, sizeof token) != kCommandOk || std::strcmp(token, "GradientUnit") != 0)
            return kCommandFailed;
        stream.PopObject();
        return kCommandOk;
    });
}

int GradientUnit::WriteBody(CommandIO& stream) {
    return gradient.WriteBlock(stream);
}

void GradientUnit::Assign(const GradientUnit& other) {
    if (this != &other)
        gradient.Assign(other.gradient);
}

bool GradientUnit::Equals(const GradientUnit& other) const {
    return gradient.Equals(other.gradient);
}
