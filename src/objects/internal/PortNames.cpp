/*
 * Builds a string reserved to the text's length before appending; null gives an empty name.
 */
#include "objects/internal/PortNames.h"

#include <cstring>

namespace objects::detail {

ByteString FixedPortName(const char* text) {
    ByteString name;
    if (text == nullptr) return name;
    name.Reserve(static_cast<int32_t>(std::strlen(text)));
    name.AppendCString(text);
    return name;
}

}  // namespace objects::detail
