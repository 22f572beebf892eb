#include "geometry2d/DownhillSimplex.h"

#include <cassert>
#include <cmath>

DownhillSimplex::DownhillSimplex(void* user, Function function, std::span<const float> start,
                                 std::span<const float> steps)
    : function(function), user(user) {
    assert(function && "the simplex needs a function to minimise");
    assert(start.size() == steps.size() && "one step per parameter");
    dimension = static_cast<int>(start.size());
    vertexCount = dimension + 1;
    vertices.Resize(vertexCount);
    for (int i = 0; i < vertexCount; ++i) {
        SimplexVertex& vertex = vertices[i];
        vertex.parameters.Resize(dimension);
        for (int k = 0; k < dimension; ++k)
            vertex.parameters[k] = start[k];
        if (i < dimension)
            vertex.parameters[i] = start[i] + steps[i];
        Evaluate(vertex);
    }
    centre.Resize(dimension);
    Rank();
    UpdateCentre();
}

const SimplexVertex& DownhillSimplex::Vertex(int index) const {
    return vertices[index];
}

const SimplexVertex& DownhillSimplex::BestVertex() const {
    return vertices[best];
}

void DownhillSimplex::Evaluate(SimplexVertex& vertex) {
    vertex.value = function(user, vertex);
}

float DownhillSimplex::RelativeSpread() const {
    const float high = vertices[worst].value;
    const float low = vertices[best].value;
    return 2.0f * std::fabs(high - low) / (std::fabs(high) + std::fabs(low));
}

int DownhillSimplex::Minimize(float tolerance, int maxIterations, const SimplexCoefficients* coefficients) {
    const SimplexCoefficients& moves = coefficients ? *coefficients : kDefaultSimplexCoefficients;
    int iterations = 0;
    // With both values 0 the spread is not a number and the comparison ends the loop.
    while (RelativeSpread() > tolerance && iterations < maxIterations) {
        Rank();
        Step(moves);
        ++iterations;
    }
    // Users such as the outline fitter keep the parameters of the latest call, and the latest
    // trial is rarely the best vertex: finish with a call there so they end on the best point.
    Rank();
    Evaluate(vertices[best]);
    return iterations;
}

void DownhillSimplex::MakeTrial(SimplexVertex& target, const SimplexVertex& vertex, float weightA, float weightB) {
    const int n = vertex.parameters.Count();
    target.parameters.Resize(n);
    for (int k = 0; k < n; ++k)
        target.parameters[k] = weightA * vertex.parameters[k] + weightB * centre[k];
    Evaluate(target);
}

void DownhillSimplex::ReplaceWorst(const SimplexVertex& trial) {
    SimplexVertex& slot = vertices[worst];
    slot.parameters.Assign(trial.parameters);
    slot.value = trial.value;
}

void DownhillSimplex::Step(const SimplexCoefficients& coefficients) {
    const float bestValue = vertices[best].value;
    const float secondWorstValue = vertices[secondWorst].value;

    const float r = coefficients.reflection;
    MakeTrial(reflected, vertices[worst], 1.0f - r, r);

    if (reflected.value < bestValue) {
        const float e = coefficients.expansion;
        MakeTrial(expanded, reflected, e, 1.0f - e);
        ReplaceWorst(expanded.value < reflected.value ? expanded : reflected);
    } else if (reflected.value < secondWorstValue) {
        ReplaceWorst(reflected);
    } else {
        // The contraction runs from the reflected point towards the centre; the worst
        // vertex itself is never its end.
        const float c = coefficients.contraction;
        MakeTrial(contracted, reflected, 1.0f - c, c);
        if (contracted.value < reflected.value && contracted.value < secondWorstValue) {
            ReplaceWorst(contracted);
        } else {
            const float s = coefficients.shrink;
            const SimplexVertex& anchor = vertices[best];
            for (int i = 0; i < vertexCount; ++i) {
                if (i == best)
                    continue;
                SimplexVertex& vertex = vertices[i];
                for (int k = 0; k < dimension; ++k)
                    vertex.parameters[k] = (vertex.parameters[k] - anchor.parameters[k]) * s + anchor.parameters[k];
                Evaluate(vertex);
            }
        }
    }
    Rank();
    UpdateCentre();
}

void DownhillSimplex::Rank() {
    worst = 0;
    best = 0;
    for (int i = 1; i < vertexCount; ++i) {
        const float value = vertices[i].value;
        if (value > vertices[worst].value)
            worst = i;
        if (value < vertices[best].value)
            best = i;
    }
    secondWorst = best;
    for (int i = 0; i < vertexCount; ++i) {
        if (i == worst)
            continue;
        if (vertices[i].value > vertices[secondWorst].value)
            secondWorst = i;
    }
}

void DownhillSimplex::UpdateCentre() {
    // The centroid of the face opposite the worst vertex. Averaging the worst vertex in as
    // well would carry a reflection only 1/(N + 1) of the way past that face: every move
    // would flatten the simplex, which then stops far from the minimum.
    const int others = vertexCount - 1;
    if (others <= 0)
        return;
    const float scale = 1.0f / static_cast<float>(others);
    for (int k = 0; k < dimension; ++k) {
        float sum = 0.0f;
        for (int i = 0; i < vertexCount; ++i) {
            if (i != worst)
                sum += vertices[i].parameters[k];
        }
        centre[k] = sum * scale;
    }
}
