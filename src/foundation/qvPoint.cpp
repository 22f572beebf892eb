/*
 * Gives a two-coordinate point comparison, movement and array exchange. GetXY reads through X and
 * Y, which read through GetX and GetY, so replacing GetX changes three results; Equals, Set,
 * Offset and SetXY use the fields directly.
 */
#include "foundation/qvPoint.h"

bool qvPoint::Equals(const qvPoint& other) const { return x == other.x && y == other.y; }

bool qvPoint::NotEquals(const qvPoint& other) const { return !Equals(other); }

void qvPoint::Set(int32_t newX, int32_t newY) {
    x = newX;
    y = newY;
}

void qvPoint::Offset(int32_t dx, int32_t dy) {
    x += dx;
    y += dy;
}

int32_t qvPoint::GetX() const { return x; }

int32_t qvPoint::GetY() const { return y; }

int32_t qvPoint::X() const { return GetX(); }

int32_t qvPoint::Y() const { return GetY(); }

void qvPoint::GetXY(int32_t* pair) const {
    if (pair == nullptr) return;
    pair[0] = X();
    pair[1] = Y();
}

void qvPoint::SetXY(const int32_t* pair) {
    if (pair == nullptr) return;
    x = pair[0];
    y = pair[1];
}
