#pragma once

#include "foundation/ByteString.h"

namespace objects::detail {

/// The name of a port or link: its characters in storage of their exact size. Every scene
/// member makes dozens of ports and links that never rename, and a long text makes
/// thousands of members, so the grow step's room would outweigh the names themselves.
ByteString FixedPortName(const char* text);

}  // namespace objects::detail
