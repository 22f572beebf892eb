/*
 * Wraps CommandIO reads so that the number and switch readers write the caller's variable only
 * after success, leaving its earlier value on failure.
 */
#include "geometry2d/internal/SceneTextValues.h"

#include "foundation/CommandIO.h"

#include <cmath>

namespace geometry2d::detail {

int ReadFiniteDouble(CommandIO& stream, double& outValue) {
    double value = 0.0;
    if (stream.ReadDouble(&value) != kCommandOk || !std::isfinite(value))
        return kCommandFailed;
    outValue = value;
    return kCommandOk;
}

int ReadSwitchValue(CommandIO& stream, int& outValue) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk)
        return kCommandFailed;
    outValue = value;
    return kCommandOk;
}

int ReadToken(CommandIO& stream, char* buffer, int size) {
    buffer[0] = '\0';
    if (stream.NextToken(buffer, size) != kCommandOk)
        return kCommandFailed;
    // With a size of 64 this leaves at most 63 characters, even if NextToken filled the whole
    // buffer.
    buffer[size - 1] = '\0';
    return kCommandOk;
}

int ReadByteSwitch(CommandIO& stream, uint8_t& field) {
    int value = 0;
    if (ReadSwitchValue(stream, value) != kCommandOk)
        return kCommandFailed;
    // Testing against zero turns 256 into 1, where plain narrowing to uint8_t would store 0.
    field = value != 0 ? 1 : 0;
    return kCommandOk;
}

} // namespace geometry2d::detail
