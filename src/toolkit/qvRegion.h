#pragma once

#include "platform/gdi/Gdi.h"

#include <cstdint>

class qvPoint;

/// A polygon region (alternate filling), deleted with the object unless detached.
class qvRegion {
public:
    qvRegion(const qvPoint* points, int32_t count);
    qvRegion(const qvRegion&) = delete;
    qvRegion& operator=(const qvRegion&) = delete;
    virtual ~qvRegion();
    /// Forgets the region without deleting it.
    virtual void Detach() { region = nullptr; }

    HRGN GetRegion() const { return region; }

private:
    HRGN region = nullptr;
};
