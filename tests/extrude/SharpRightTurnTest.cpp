#include "extrude/internal/SharpRightTurn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The quick decision agrees with the arc tangent it stands for: turns on both sides of the
// limit down to a hair's breadth, every quadrant, signed zeros, lengths from subnormal to
// overflowing, and values that are not numbers.
TEST(SharpRightTurn, AgreesWithTheArcTangent) {
    const double kInf = std::numeric_limits<double>::infinity();
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    for (const double limit : {0.5235987833333333, 30.0 * 3.14159265358979323846 / 180.0, 0.1, 1.5}) {
        const extrude::detail::SharpRightTurn sharp(limit);
        std::vector<std::pair<double, double>> turns;  // (cross, dot)
        for (const double offset : {0.0, 1e-15, -1e-15, 1e-12, -1e-12, 1e-9, -1e-9, 1e-6, -1e-6, 0.3, -0.3}) {
            for (const double length : {1.0, 1e-160, 1e-310, 3e150, 1e300}) {
                const double angle = -(limit + offset);
                turns.push_back({length * std::sin(angle), length * std::cos(angle)});
            }
        }
        for (const double angle : {-3.0, -2.0, -1.6, -1.0, -0.01, 0.0, 0.5, 2.0, 3.1}) {
            turns.push_back({std::sin(angle), std::cos(angle)});
        }
        for (const double cross : {0.0, -0.0, -1.0, 1.0, -kInf, kNaN}) {
            for (const double dot : {0.0, -0.0, 1.0, -1.0, kInf, -kInf, kNaN}) turns.push_back({cross, dot});
        }
        for (const auto& [cross, dot] : turns) {
            SCOPED_TRACE("limit " + std::to_string(limit) + " cross " + std::to_string(cross) + " dot " +
                         std::to_string(dot));
            EXPECT_EQ(sharp(cross, dot), std::atan2(cross, dot) < -limit);
        }
    }
}

}  // namespace
