/*
 * Takes the lengths of the rows as scale and keeps their directions as rotation.
 */
#include "foundation/MatrixDecompose.h"

void SplitScaleRotation(const Matrix4& m, Point3& outScale, Matrix4& outRotation) {
    static const Point3 kUnitAxes[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    Point3 rows[3];
    for (int i = 0; i < 3; ++i) {
        double length = 0.0;
        // Lengths are not negative: a row (-2, 0, 0) gives 2 and (-1, 0, 0), so mirroring stays in
        // the rotation.
        NormalizePoint3(rows[i], m.Row(i), &length);
        if (length == 0.0) {
            rows[i] = kUnitAxes[i];
            length = 1.0;
        }
        outScale.Component(i) = length;
    }
    outRotation.SetFromAxes(Point3{0.0, 0.0, 0.0}, rows[0], rows[1], rows[2]);
}
