#pragma once

class Matrix4;

/// A rotation as four doubles; w, the scalar part, is last.
struct Quaternion {
    double x;
    double y;
    double z;
    double w;
};

/// The rotation matrix of a quaternion, which is not normalised first. Its upper 3x3 part
/// turns column vectors (the transpose of `Matrix4::SetRotationVector` for the same rotation).
void QuaternionToMatrix4(Matrix4& result, const Quaternion& quaternion);
