/*
 * Measures pulling a value from the far end of a chain of linked ports while it is clean, frozen,
 * or dirty at the head. ChainHolder builds the ports p0, p1 and so on and links each to the one
 * before, so the last port depends on the whole chain. The clean and frozen runs pull once before
 * timing, so the values are already there; the third marks the head dirty inside the loop.
 */
#include "objects/InputLink.h"
#include "objects/OutputPort.h"

#include "scene/SceneMember.h"
#include "scene/SceneX.h"

#include "foundation/NameTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

/// A port that adds one to its input (or starts at 0).
class StepPort : public OutputPort {
public:
    using OutputPort::OutputPort;
    // With no input the result is 0, so p0 gives 0, p1 gives 1 and p63 gives 63. A null source
    // value reports failure.
    bool Compute(Settings*) override {
        value = 0;
        if (InputCount() > 0) {
            auto* in = static_cast<int*>(Input(0).GetSourceValue());
            if (in == nullptr) return false;
            value = *in + 1;
        }
        return true;
    }
    void* Result() override { return &value; }
    int value = 0;
};

class ChainHolder : public SceneMember {
public:
    ChainHolder(SceneX& scene, int length) : SceneMember(scene, kKindBareNode, "chain") {
        char name[16];
        // Each port is registered under its name before a later link looks it up: at i = 3 the
        // link on p3 resolves "p2". The head gets no link.
        for (int i = 0; i < length; ++i) {
            std::snprintf(name, sizeof name, "p%d", i);
            ports.push_back(std::make_unique<StepPort>(*this, name));
            AddNamedPort(ports.back().get(), name);
            if (i == 0) continue;
            links.push_back(std::make_unique<InputLink>(*ports.back(), "in"));
            std::snprintf(name, sizeof name, "p%d", i - 1);
            links.back()->Resolve(*this, name);
        }
    }
    NameTable* CommandTable() const override {
        static NameTable table;
        return &table;
    }
    const char* ClassName() const override { return "ChainHolder"; }
    int32_t GetKind() const override { return kKindBareNode; }
    void MarkChanged() override {}

    std::vector<std::unique_ptr<InputLink>> links;
    std::vector<std::unique_ptr<StepPort>> ports;
};

}  // namespace

// The freshness walk that every Get of a clean port makes over its whole upstream chain.
static void BM_PortGetClean(benchmark::State& state) {
    SceneX scene;
    ChainHolder chain(scene, int(state.range(0)));
    OutputPort& last = *chain.ports.back();
    last.Get();
    for (auto _ : state) benchmark::DoNotOptimize(last.Get());
}
BENCHMARK(BM_PortGetClean)->Arg(4)->Arg(64);

// The same pull with the freeze flag set: no walk.
static void BM_PortGetFrozen(benchmark::State& state) {
    SceneX scene;
    ChainHolder chain(scene, int(state.range(0)));
    OutputPort& last = *chain.ports.back();
    last.Get();
    // Set after the first Get, so the chain has been computed once, and cleared after the loop
    // because the flag outlives this benchmark.
    PortFreezeFlag = true;
    for (auto _ : state) benchmark::DoNotOptimize(last.Get());
    PortFreezeFlag = false;
}
BENCHMARK(BM_PortGetFrozen)->Arg(4)->Arg(64);

// A change at the head recomputes the whole chain once.
static void BM_PortGetAfterHeadChange(benchmark::State& state) {
    SceneX scene;
    ChainHolder chain(scene, int(state.range(0)));
    OutputPort& last = *chain.ports.back();
    for (auto _ : state) {
        chain.ports.front()->SetDirty();
        benchmark::DoNotOptimize(last.Get());
    }
}
BENCHMARK(BM_PortGetAfterHeadChange)->Arg(4)->Arg(64);
