#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"

#include "scene/SceneX.h"
#include "objects/ObjectP.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

// A text null holding 1,000 null elements and a track with one pose over 0 .. 100 (spread,
// random offset, fade on) that was rebuilt once: each iteration evaluates the track at one
// frame, as every rendered frame does. Counter: "s/frame".
static void BM_EvaluateTrack1000Elements(benchmark::State& state) {
    SceneX scene;
    ObjectP* text = CreateNullPrimitive(scene, "T", ObjectP::kNullTextBlock);
    std::vector<SceneMember*> all{text};
    for (int i = 0; i < 1000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "e%d", i);
        ObjectP* element = CreateNullPrimitive(scene, name, 0);
        element->GetLocalTransform().SetTranslate(Point3{double(i % 40) * 10.0, double(i / 40) * 10.0, 0.0});
        all.push_back(element);
    }
    auto* track = new AnimTrack(scene, "T_AnimTrack", AnimTrack::kObjectTrack);
    track->SetTargetNode(text->GetNameRef());
    track->SetAssociatedObjects(all);
    AnimPose& pose = track->AppendPose();
    pose.SetFrameStart(0);
    pose.SetLength(101);
    pose.CreateElementCaches(all);
    pose.GetSettings().spread = 50.0;
    pose.GetSettings().randomizeDistance = 20.0;
    pose.GetSettings().randomizeSeed = 9;
    pose.GetVis().visType = AnimVis::kFadeOn;
    pose.SetChanged(true);
    std::vector<AnimTrackSegment*> list = track->SegmentList();
    pose.Evaluate(list, 0, false);
    double frame = 0.0;
    for (auto _ : state) {
        track->EvaluateAtFrame(frame, false, true, false, false);
        frame = frame >= 100.0 ? 0.0 : frame + 1.0;
    }
    state.counters["s/frame"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate |
                                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_EvaluateTrack1000Elements)->Unit(benchmark::kMicrosecond);
