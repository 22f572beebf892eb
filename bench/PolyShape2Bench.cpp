// Union and convex pieces of a paragraph of glyph-like letters (about 1000 loops), the work
// the face builders do for a text object, with Clipper's union of the same loops for scale.

#include "geometry2d/PolyShape2.h"

#include "support/TestFontPaths.h"

#include "tests/geometry2d/GlyphParagraph.h"
#include "tests/geometry2d/PolyShape2TestLoops.h"

#include <benchmark/benchmark.h>

namespace {

// Letters 100 units tall, as the face builders scale them; 48 samples per bowl.
const testloops::Loops& ParagraphLoops()
{
    static const testloops::Loops loops = testloops::Scaled(testloops::Paragraph(1000, 48), 10.0);
    return loops;
}

template <typename LoopList>
PolyShape2 Oriented(const LoopList& loops)
{
    PolyShape2 shape;
    for (const Point2Array& loop : loops)
        shape.AddLoop(loop);
    shape.OrientLoops();
    return shape;
}

PolyShape2 OrientedParagraph()
{
    return Oriented(ParagraphLoops());
}

}  // namespace

// Our kernel's union of the shape's loops, timed; items are links.
static void RunUnite(benchmark::State& state, const PolyShape2& oriented)
{
    for (auto _ : state) {
        state.PauseTiming();
        PolyShape2 shape = oriented;
        state.ResumeTiming();
        benchmark::DoNotOptimize(shape.Unite());
    }
    state.SetItemsProcessed(state.iterations() * oriented.prec.Count());
}

static void BM_PolyShape2Unite(benchmark::State& state)
{
    RunUnite(state, OrientedParagraph());
}
BENCHMARK(BM_PolyShape2Unite)->Unit(benchmark::kMillisecond);

// Clipper's union of the shape's loops, timed; items are vertices.
static void RunClipperUnion(benchmark::State& state, const PolyShape2& oriented)
{
    Point2ArrayList loops;
    oriented.ExtractLoops(loops);
    const ClipperLib::Paths paths = testloops::ToPaths(loops);
    size_t vertices = 0;
    for (const ClipperLib::Path& path : paths)
        vertices += path.size();
    for (auto _ : state) {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(paths, ClipperLib::ptSubject, true);
        ClipperLib::Paths solution;
        clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftPositive, ClipperLib::pftPositive);
        benchmark::DoNotOptimize(solution.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(vertices));
}

static void BM_ClipperUnionReference(benchmark::State& state)
{
    RunClipperUnion(state, OrientedParagraph());
}
BENCHMARK(BM_ClipperUnionReference)->Unit(benchmark::kMillisecond);

static void BM_PolyShape2ConvexPieces(benchmark::State& state)
{
    PolyShape2 united = OrientedParagraph();
    united.Unite();
    int64_t pieces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PolyShape2 shape = united;
        state.ResumeTiming();
        shape.BuildPointGrid();
        IntArray ids;
        for (;;) {
            if (shape.NextConvexPiece(ids, 4096) < 1 && shape.NextLoop(ids, 4096) == 0)
                break;
            ++pieces;
        }
    }
    state.counters["pieces"] = benchmark::Counter(double(pieces), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * united.prec.Count());
}
BENCHMARK(BM_PolyShape2ConvexPieces)->Unit(benchmark::kMillisecond);

// ---- Real glyph loops ----------------------------------------------------------------------

namespace {

PolyShape2 OrientedGlyphParagraph()
{
    return Oriented(testloops::GlyphParagraphLoops());
}

}  // namespace

// The union of real glyph loops (oriented by nesting first, as the face builders orient
// them) by our kernel and by Clipper.
static void BM_PolyShape2UniteGlyphs(benchmark::State& state)
{
    if (tolbtest::fonts::Missing(tolbtest::fonts::kDejaVuSans))
        return state.SkipWithError("DejaVu Sans not installed");
    RunUnite(state, OrientedGlyphParagraph());
}
BENCHMARK(BM_PolyShape2UniteGlyphs)->Unit(benchmark::kMillisecond);

static void BM_ClipperUnionGlyphs(benchmark::State& state)
{
    if (tolbtest::fonts::Missing(tolbtest::fonts::kDejaVuSans))
        return state.SkipWithError("DejaVu Sans not installed");
    RunClipperUnion(state, OrientedGlyphParagraph());
}
BENCHMARK(BM_ClipperUnionGlyphs)->Unit(benchmark::kMillisecond);
