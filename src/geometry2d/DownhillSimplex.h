#pragma once

#include "foundation/GrowArray.h"

#include <span>

/// One trial point of the simplex: its parameters and the function value there.
struct SimplexVertex {
    GrowArray<float> parameters;
    float value = 0.0f;
};

/// Reflection, expansion, contraction and shrink factors of the simplex moves.
struct SimplexCoefficients {
    float reflection;
    float expansion;
    float contraction;
    float shrink;
};

/// The classic factors: reflect through the centre, double the step on expansion, halve it
/// on contraction and shrink.
inline constexpr SimplexCoefficients kDefaultSimplexCoefficients{2.0f, 2.0f, 0.5f, 0.5f};

/// Minimises a function of N single-precision parameters without derivatives by the
/// downhill simplex method. Lives for one minimisation: construct at the start point, run
/// `Minimize` once, destroy. The function is called with the user value and a vertex, whose
/// parameters it reads; `Minimize` ends with a call at the best vertex, so a user that keeps
/// state from inside the function ends on the best point found.
class DownhillSimplex {
public:
    using Function = float (*)(void* user, const SimplexVertex& vertex);

    /// N = start.size() (steps must be as long). Vertex i < N is the start with parameter i
    /// moved by steps[i]; vertex N is the start itself. Every vertex is evaluated once.
    DownhillSimplex(void* user, Function function, std::span<const float> start, std::span<const float> steps);

    /// Steps until the relative spread of the worst and best values is not above tolerance or
    /// maxIterations have run; returns the number of iterations done. Null coefficients mean
    /// `kDefaultSimplexCoefficients`.
    int Minimize(float tolerance, int maxIterations, const SimplexCoefficients* coefficients = nullptr);

    /// One move of the worst vertex (reflect, expand, contract) or a shrink towards the best.
    void Step(const SimplexCoefficients& coefficients);

    /// Finds the worst, second-worst and best vertices.
    void Rank();
    /// The centre becomes the mean of the N vertices other than the worst.
    void UpdateCentre();
    /// target = weightA × vertex + weightB × centre, then evaluates it.
    void MakeTrial(SimplexVertex& target, const SimplexVertex& vertex, float weightA, float weightB);

    /// 2 |worst − best| / (|worst| + |best|); not a number when both values are 0.
    float RelativeSpread() const;
    const SimplexVertex& BestVertex() const;

    int VertexCount() const { return vertexCount; }
    int Dimension() const { return dimension; }
    const SimplexVertex& Vertex(int index) const;
    int WorstIndex() const { return worst; }
    int SecondWorstIndex() const { return secondWorst; }
    int BestIndex() const { return best; }

private:
    void Evaluate(SimplexVertex& vertex);
    void ReplaceWorst(const SimplexVertex& trial);

    GrowArray<SimplexVertex> vertices;
    GrowArray<float> centre;
    SimplexVertex reflected;
    SimplexVertex expanded;
    SimplexVertex contracted;
    int vertexCount = 0;
    int dimension = 0;
    int worst = 0;
    int secondWorst = 0;
    int best = 0;
    Function function = nullptr;
    void* user = nullptr;
};
