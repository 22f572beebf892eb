#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"

#include "scene/SceneX.h"
#include "objects/ObjectP.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

// A text null holding 1,000 null elements on a grid, a pose over 0 .. 9, a transition over
// 10 .. 109 (bowed paths, overlap 50 %, eased, spinning) and a pose over 110 .. 119 in which
// every element stands 200 further along x and 50 higher.
struct Flight {
    Flight() {
        ObjectP* text = CreateNullPrimitive(scene, "T", ObjectP::kNullTextBlock);
        std::vector<SceneMember*> all{text};
        for (int i = 0; i < 1000; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "e%d", i);
            ObjectP* element = CreateNullPrimitive(scene, name, 0);
            element->GetLocalTransform().SetTranslate(Point3{double(i % 40) * 10.0, double(i / 40) * 10.0, 0.0});
            all.push_back(element);
        }
        track = new AnimTrack(scene, "T_AnimTrack", AnimTrack::kObjectTrack);
        track->SetTargetNode(text->GetNameRef());
        track->SetAssociatedObjects(all);
        track->InsertSegment(all, {}, AnimTrack::kPoseSegment, 0, 9);
        track->InsertSegment(all, {}, AnimTrack::kTransitionSegment, 10, 109);
        for (size_t i = 1; i < all.size(); ++i) {
            NodeTransform& t = static_cast<ObjectP*>(all[i])->GetLocalTransform();
            t.SetTranslate(t.GetTranslate() + Point3{200.0, 50.0, 0.0});
        }
        track->InsertSegment(all, {}, AnimTrack::kPoseSegment, 110, 119);
        transition = static_cast<AnimTransition*>(track->GetSegment(1));
        transition->GetPath().bowAmount = 50.0;
        transition->GetPath().bowDirectionStyle = AnimPath::kEven;
        transition->GetSequence().overlap = 50.0;
        transition->GetSequence().startEase = 30.0;
        transition->GetSequence().endEase = 30.0;
        transition->GetPathAction().actionType = AnimPathAction::kSpin;
        transition->GetPathAction().amount[0] = 360.0;
        track->UpdateSegments(-1);
    }
    SceneX scene;
    AnimTrack* track = nullptr;
    AnimTransition* transition = nullptr;
};

}  // namespace

// One frame of the transition over 1,000 elements, as every rendered frame inside it does.
static void BM_TransitionFrame1000Elements(benchmark::State& state) {
    Flight flight;
    double frame = 10.0;
    for (auto _ : state) {
        flight.transition->ApplyAtFrame(frame, false, false);
        frame = frame >= 109.0 ? 10.0 : frame + 1.0;
    }
    state.counters["s/frame"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate |
                                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_TransitionFrame1000Elements)->Unit(benchmark::kMicrosecond);

// The rebuild of that transition after an edit: both poses applied, launch order, windows,
// prepared paths.
static void BM_TransitionRebuild1000Elements(benchmark::State& state) {
    Flight flight;
    std::vector<AnimTrackSegment*> list = flight.track->SegmentList();
    for (auto _ : state) {
        flight.transition->SetChanged(true);
        flight.transition->Evaluate(list, 1, false);
    }
}
BENCHMARK(BM_TransitionRebuild1000Elements)->Unit(benchmark::kMillisecond);
