#pragma once

#include <cstdint>

/// The widget toolkit's integer point (whole pixels). Its operations are virtual so that
/// a subclass's replacement is seen by the derived operations.
class qvPoint {
public:
    qvPoint() = default;
    qvPoint(int32_t x, int32_t y) : x(x), y(y) {}
    qvPoint(const qvPoint&) = default;
    qvPoint& operator=(const qvPoint&) = default;
    virtual ~qvPoint() = default;

    virtual bool Equals(const qvPoint& other) const;
    /// The negation of Equals, through the table of operations.
    virtual bool NotEquals(const qvPoint& other) const;
    virtual void Set(int32_t newX, int32_t newY);
    virtual void Offset(int32_t dx, int32_t dy);
    virtual int32_t GetX() const;
    virtual int32_t GetY() const;
    virtual int32_t X() const;
    virtual int32_t Y() const;
    /// Writes X() and Y() into pair[0] and pair[1]; nothing when pair is null.
    virtual void GetXY(int32_t* pair) const;
    /// Takes x and y from pair[0] and pair[1]; nothing when pair is null.
    virtual void SetXY(const int32_t* pair);

    int32_t x = 0;
    int32_t y = 0;
};
