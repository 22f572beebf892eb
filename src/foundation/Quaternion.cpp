/*
 * Expands a quaternion into the upper 3x3 part of an identity matrix; only unit length gives a
 * pure rotation.
 */
#include "foundation/Quaternion.h"

#include "foundation/Matrix4.h"

void QuaternionToMatrix4(Matrix4& result, const Quaternion& q) {
    result.SetIdentity();
    result.m[0][0] = 1.0 - 2.0 * (q.y * q.y + q.z * q.z);
    // A quarter turn about z (z = w = √½) gives -1 here and +1 in m[1][0].
    result.m[0][1] = 2.0 * (q.x * q.y - q.w * q.z);
    result.m[0][2] = 2.0 * (q.x * q.z + q.w * q.y);
    result.m[1][0] = 2.0 * (q.x * q.y + q.w * q.z);
    result.m[1][1] = 1.0 - 2.0 * (q.x * q.x + q.z * q.z);
    result.m[1][2] = 2.0 * (q.y * q.z - q.w * q.x);
    result.m[2][0] = 2.0 * (q.x * q.z - q.w * q.y);
    result.m[2][1] = 2.0 * (q.y * q.z + q.w * q.x);
    result.m[2][2] = 1.0 - 2.0 * (q.x * q.x + q.y * q.y);
}
