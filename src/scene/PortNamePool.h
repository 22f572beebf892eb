#pragma once

#include "foundation/ByteString.h"

/// The process-wide store of port and link names. Every scene member makes dozens of ports
/// and links, a long text makes thousands of members, and they all use the same few dozen
/// names: each name is kept once, and ports, links and named-port tables point at it.
/// Names are never freed, so a reference stays valid for the life of the process. Host
/// thread only.
class PortNamePool {
public:
    /// The stored copy of the text (null gives the empty name), added on first use.
    static const ByteString& Intern(const char* text);
};
