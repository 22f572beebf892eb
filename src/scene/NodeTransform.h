#pragma once

#include "foundation/Matrix4.h"
#include "foundation/Point3.h"

#include <cstdint>

class CommandIO;

/// The local transform every scene node carries by value: a pivot (`origin`), a
/// translation, Euler angles in degrees and scale factors, plus the 4x4 matrix composed
/// from them in the node's transform order ("trs", "tsr", ...) and rotation order ("xyz",
/// "zyx", ...). Both directions are lazy: the matrix is composed when it is read after a
/// value changed, and the values are decomposed when one is read after the matrix was
/// set directly. Matrices are row-vector matrices (p · M, translation in row 3).
class NodeTransform {
public:
    /// Room of an order text: up to three letters and the terminating zero.
    static constexpr int kOrderSize = 4;

    /// Identity values with the given orders (null gives "trs" and "xyz").
    explicit NodeTransform(const char* transformOrder = "trs", const char* rotateOrder = "xyz");

    /// Values derived from a matrix about the pivot in the given orders; the matrix is
    /// composed again from those values when next asked for.
    static NodeTransform FromMatrix(const Matrix4& matrix, const Point3& pivot, const char* transformOrder,
                                    const char* rotateOrder);

    /// Copies another transform into this one; returns a copy of the result.
    NodeTransform Assign(const NodeTransform& other);

    /// The composed matrix (composed now when a value changed since).
    const Matrix4& GetMatrix();
    /// Stores a matrix; the values are decomposed from it when next read.
    void SetMatrix(const Matrix4& matrix);
    /// Recomputes translate, rotate and scale from the matrix. The angles are searched
    /// near the previous ones, so repeated decomposition does not jump by 360 degrees.
    void Decompose();

    const Point3& GetOrigin();
    const Point3& GetTranslate();
    const Point3& GetRotate();
    const Point3& GetScale();
    void SetOrigin(const Point3& value);
    void SetTranslate(const Point3& value);
    void SetRotate(const Point3& value);
    void SetScale(const Point3& value);

    /// Copies at most three characters of the order text (null gives an empty order);
    /// the stored text is always zero-terminated. The flags are not touched.
    void SetTransformOrder(const char* order);
    void SetRotateOrder(const char* order);
    const char* GetTransformOrder() const { return transformOrder; }
    const char* GetRotateOrder() const { return rotateOrder; }

    /// The Euler rotation of `rotate` in the axis order "xyz", whatever `rotateOrder` holds.
    Matrix4 GetRotationMatrix();

    /// Blend of this transform (t = 0) and other (t = 1) into result (orders "trs" and
    /// "xyz"). With wrapAngles the angles are blended the short way round.
    void Interpolate(NodeTransform& result, NodeTransform& other, double t, bool wrapAngles);
    /// True when every compared component differs by at most the tolerance; the origin
    /// is compared only with compareOrigin.
    bool NearlyEqual(const NodeTransform& other, bool compareOrigin, double tolerance) const;
    /// True when origin, translate, rotate and scale are exactly equal.
    bool Equals(const NodeTransform& other) const;

    /// Result gets the rotation that turns this node's local -z axis toward the target
    /// (and +y as near to world +y as possible); with setScale the scale is the distance.
    void AimAt(NodeTransform& result, NodeTransform& target, bool useOrigin, bool setScale);
    /// Result gets an aiming rotation between the world positions of two transforms.
    static void AimFromMatrices(NodeTransform& result, NodeTransform& first, NodeTransform& second);

    /// Zero origin, translate and rotate, unit scale.
    void Reset();

    /// The keys of a node's stored transform lines.
    enum class StoredKey { Translate, Rotate, RotateOrder, Scale, Origin };
    /// Writes the five stored lines ("translate", "rotate", "rotateOrder", "scale",
    /// "origin") with the decomposed values; 0, or -1 when a line could not be written.
    int WriteStoredLines(CommandIO& stream) const;
    /// Reads the values of one stored key from the stream into the transform. 0, or -1
    /// when the values cannot be read: the field then keeps its previous value and the
    /// caller's handler reports the line like any bad line.
    int ReadStoredValue(CommandIO& stream, StoredKey key);

    bool ValuesStale() const { return valuesStale != 0; }
    bool MatrixStale() const { return matrixStale != 0; }

private:
    void DecomposeIfStale() {
        if (valuesStale) Decompose();
    }
    /// The step matrices of the order walk (composing and decomposing).
    Matrix4 StepMatrix(char step, const Point3& pivot) const;

    Point3 origin;
    Point3 translate;
    Point3 rotate;
    Point3 scale;
    int32_t valuesStale;
    Matrix4 matrix;
    int32_t matrixStale;
    char transformOrder[kOrderSize];
    char rotateOrder[kOrderSize];
};
