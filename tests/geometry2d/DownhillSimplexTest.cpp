#include "geometry2d/DownhillSimplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Records every call, so a test can see what a user that keeps state inside the function
// (as the outline fitter does) ends up with.
struct Recorder {
    float (*objective)(const float* p) = nullptr;
    int calls = 0;
    float lowest = std::numeric_limits<float>::infinity();
    std::vector<float> lastParameters;
    float lastValue = 0.0f;
};

float Record(void* user, const SimplexVertex& vertex) {
    auto* recorder = static_cast<Recorder*>(user);
    const float value = recorder->objective(vertex.parameters.Data());
    ++recorder->calls;
    recorder->lowest = std::fmin(recorder->lowest, value);
    recorder->lastParameters.assign(vertex.parameters.begin(), vertex.parameters.end());
    recorder->lastValue = value;
    return value;
}

float Rosenbrock(const float* p) {
    const float a = 1.0f - p[0];
    const float b = p[1] - p[0] * p[0];
    return a * a + 100.0f * b * b;
}

// A bowl whose minimum value is not 0, so the relative spread can reach the tolerance.
float ShiftedBowl(const float* p) {
    const float x = p[0] - 1.0f, y = p[1] + 2.0f, z = p[2] - 0.5f;
    return x * x + 2.0f * y * y + 3.0f * z * z + 4.0f;
}

float Sum(const float* p) {
    return p[0] + p[1] + p[2];
}

TEST(DownhillSimplex, MinimisesKnownFunctions) {
    const struct {
        const char* name;
        float (*objective)(const float*);
        std::vector<float> start;
        std::vector<float> steps;
        std::vector<float> minimum;
        float minimumValue;
        float tolerance;  // on each parameter
    } kCases[] = {
        // The banana valley from its classic start; single precision and the spread test
        // stop it within a few thousandths of (1, 1).
        {"rosenbrock", Rosenbrock, {-1.2f, 1.0f}, {0.1f, 0.1f}, {1.0f, 1.0f}, 0.0f, 2e-2f},
        {"shifted bowl", ShiftedBowl, {5.0f, 5.0f, 5.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, -2.0f, 0.5f}, 4.0f, 1e-2f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        recorder.objective = c.objective;
        DownhillSimplex simplex(&recorder, Record, c.start, c.steps);
        const int iterations = simplex.Minimize(1e-5f, 50000);
        EXPECT_GT(iterations, 0);
        EXPECT_LT(iterations, 50000);
        const SimplexVertex& best = simplex.BestVertex();
        for (size_t k = 0; k < c.minimum.size(); ++k)
            EXPECT_NEAR(best.parameters[int(k)], c.minimum[k], c.tolerance) << "parameter " << k;
        EXPECT_NEAR(best.value, c.minimumValue, 1e-3f);
    }
}

TEST(DownhillSimplex, EndsOnItsBestVertex) {
    const struct {
        const char* name;
        float (*objective)(const float*);
        std::vector<float> start;
        int maxIterations;
    } kCases[] = {
        {"converged", Rosenbrock, {-1.2f, 1.0f}, 50000},
        // Stopped early the latest trial is rarely the best point so far.
        {"stopped after 7 moves", Rosenbrock, {-1.2f, 1.0f}, 7},
        {"stopped after 40 moves", ShiftedBowl, {5.0f, 5.0f, 5.0f}, 40},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        recorder.objective = c.objective;
        const std::vector<float> steps(c.start.size(), 0.5f);
        DownhillSimplex simplex(&recorder, Record, c.start, steps);
        simplex.Minimize(1e-5f, c.maxIterations);
        // The last call the user saw is at the best vertex, and no point ever tried was better.
        const SimplexVertex& best = simplex.BestVertex();
        ASSERT_EQ(recorder.lastParameters.size(), size_t(best.parameters.Count()));
        for (int k = 0; k < best.parameters.Count(); ++k)
            EXPECT_EQ(recorder.lastParameters[size_t(k)], best.parameters[k]);
        EXPECT_EQ(recorder.lastValue, best.value);
        EXPECT_EQ(best.value, recorder.lowest);
    }
}

TEST(DownhillSimplex, IterationCountNeverExceedsTheMaximum) {
    for (int maxIterations : {0, 1, 10, 100}) {
        SCOPED_TRACE(maxIterations);
        Recorder recorder;
        recorder.objective = Rosenbrock;
        DownhillSimplex simplex(&recorder, Record, std::vector<float>{-1.2f, 1.0f}, std::vector<float>{0.1f, 0.1f});
        EXPECT_EQ(simplex.Minimize(0.0f, maxIterations), maxIterations);
    }
}

TEST(DownhillSimplex, FlatFunctionsStopBeforeTheFirstMove) {
    for (float level : {5.0f, 0.0f}) {  // spread 0, and not a number when all values are 0
        SCOPED_TRACE(level);
        static float constant;
        constant = level;
        auto flat = [](void*, const SimplexVertex&) { return constant; };
        DownhillSimplex simplex(nullptr, flat, std::vector<float>{1.0f, 2.0f}, std::vector<float>{1.0f, 1.0f});
        EXPECT_EQ(simplex.Minimize(1e-5f, 100), 0);
        EXPECT_EQ(simplex.WorstIndex(), 0);
        EXPECT_EQ(simplex.BestIndex(), 0);
        EXPECT_EQ(simplex.SecondWorstIndex(), 0);
    }
}

TEST(DownhillSimplex, NoParametersGiveOneVertex) {
    int calls = 0;
    auto count = [](void* user, const SimplexVertex& vertex) {
        ++*static_cast<int*>(user);
        return float(vertex.parameters.Count());
    };
    DownhillSimplex simplex(&calls, count, std::vector<float>{}, std::vector<float>{});
    EXPECT_EQ(simplex.VertexCount(), 1);
    EXPECT_EQ(simplex.Minimize(1e-5f, 100), 0);
}

TEST(DownhillSimplex, RankPicksFirstOfEqualValues) {
    // f = sum of the parameters from the origin: vertex i < 3 has value steps[i], vertex 3 has 0.
    const struct {
        const char* name;
        std::vector<float> steps;
        int worst, secondWorst, best;
    } kCases[] = {
        {"distinct", {3.0f, 1.0f, 2.0f}, 0, 2, 3},
        {"tied worst", {5.0f, 5.0f, 2.0f}, 0, 1, 3},
        {"tied best", {-1.0f, 4.0f, -1.0f}, 1, 3, 0},
        {"all equal to the start", {0.0f, 0.0f, 0.0f}, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto sum = [](void*, const SimplexVertex& vertex) { return Sum(vertex.parameters.Data()); };
        DownhillSimplex simplex(nullptr, sum, std::vector<float>{0.0f, 0.0f, 0.0f}, c.steps);
        EXPECT_EQ(simplex.WorstIndex(), c.worst);
        EXPECT_EQ(simplex.SecondWorstIndex(), c.secondWorst);
        EXPECT_EQ(simplex.BestIndex(), c.best);
    }
}

}  // namespace
