#pragma once

#include <cassert>
#include <cmath>

namespace extrude::detail {

/// Whether a turn bends further to the right than a limit angle (radians, above 0 and below
/// a right angle): atan2(cross, dot) < -limit, for the sine and cosine of the turn scaled
/// by any common length. The offsetters ask at every point of every ring; a right turn is
/// decided from its squared cosine where that lies clearly on one side of the limit's, and
/// only close calls (and zeros, which atan2 tells apart by their sign) take the arc tangent.
class SharpRightTurn {
public:
    explicit SharpRightTurn(double limit) : limit(limit), limitCosineSquared(std::cos(limit) * std::cos(limit)) {
        assert(limit > 0.0 && limit < 1.5707963267948966 && "limit outside the decided range");
    }

    bool operator()(double cross, double dot) const {
        // Far wider than the rounding of the squares and of atan2: a relative 1e-9 of the
        // squared length is about 1e-9 radians at these angles.
        constexpr double kMargin = 1e-9;
        if (cross < 0.0 && std::isfinite(dot)) {
            // Past a right angle: far beyond the limit.
            if (dot < 0.0) return true;
            const double lengthSquared = cross * cross + dot * dot;
            const double excess = dot * dot - limitCosineSquared * lengthSquared;
            if (std::isnormal(lengthSquared) && std::isfinite(excess)) {
                if (excess > kMargin * lengthSquared) return false;
                if (excess < -kMargin * lengthSquared) return true;
            }
        }
        return std::atan2(cross, dot) < -limit;
    }

private:
    double limit;
    double limitCosineSquared;
};

}  // namespace extrude::detail
