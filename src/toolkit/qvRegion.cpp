/*
 * Turns a list of points into a GDI polygon region and deletes it in the destructor, unless Detach
 * has dropped the handle first.
 */
#include "toolkit/qvRegion.h"

#include "foundation/qvPoint.h"

#include <vector>

qvRegion::qvRegion(const qvPoint* points, int32_t count) {
    if (points == nullptr || count <= 0) return;
    std::vector<POINT> corners(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) corners[size_t(i)] = POINT{points[i].GetX(), points[i].GetY()};
    region = CreatePolygonRgn(corners.data(), count, ALTERNATE);
}

qvRegion::~qvRegion() {
    if (region != nullptr) DeleteObject(region);
}
