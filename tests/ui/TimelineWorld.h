/*
 * Turns short strings into live tracks and reads tracks back as strings, so a test can state and
 * compare a timeline's segments as text. The constructor joins the two managers to the scene and
 * to each other, makes one track per string and fills it, and only then opens the window and
 * builds the control from the finished tracks. The control and the managers all work on the one
 * scene held here, so the order of construction and destruction matters.
 */
#pragma once

// A scene with tracks of described segments and a timeline (multi-track control) showing
// them in a window of its own: shared by the timeline tests, the gallery and the benchmark.

#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "toolkit/qvControl.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tolbtest {

/// "P0-29 T30-39 P40-69": the kinds and frames of a track's segments ('*' marks selected).
inline void ReplaceSegments(SceneX& scene, AnimTrack& track, const std::string& spans) {
    // The members are gathered while the old segments still exist; each new segment then builds
    // its caches for this same list.
    const std::vector<SceneMember*> members = track.CollectAssociatedObjects(-1.0, true);
    while (track.SegmentCount() > 0) track.RemoveSegment(0);
    std::istringstream in(spans);
    std::string span;
    while (in >> span) {
        int32_t first = 0, last = 0;
        // The scan starts after the kind letter and stops before a trailing '*': "T30-39*" gives
        // first 30 and last 39. Text that does not match leaves both at 0, which makes a segment
        // of one frame.
        std::sscanf(span.c_str() + 1, "%d-%d", &first, &last);
        std::unique_ptr<AnimTrackSegment> segment;
        if (span[0] == 'T')
            segment = std::make_unique<AnimTransition>(scene, &track);
        else
            segment = std::make_unique<AnimPose>(scene, &track);
        segment->SetFrameStart(first);
        // Both ends belong to the segment, so 30-39 has a length of 39 - 30 + 1 = 10 frames.
        segment->SetLength(last - first + 1);
        segment->CreateElementCaches(members);
        segment->SetChanged(true);
        segment->selected = span.back() == '*';
        track.AppendSegment(std::move(segment));
    }
}

// Writes the notation ReplaceSegments reads, one blank between segments, but leaves out the '*' of
// selected ones. A track without segments gives an empty string.
inline std::string DescribeSegments(const AnimTrack& track) {
    std::string out;
    for (int32_t i = 0; i < track.SegmentCount(); ++i) {
        const AnimTrackSegment& s = *track.GetSegment(i);
        out += (i > 0 ? " " : "");
        out += s.IsTransition() ? 'T' : 'P';
        out += std::to_string(s.GetFrameStart()) + "-" + std::to_string(s.GetFrameEnd());
    }
    return out;
}

/// A scene whose tracks are described one string per track; with letters, each track moves
/// a letter of 3D text, else a null node of its own.
struct TimelineWorld {
    TimelineWorld(const std::vector<std::string>& trackSpans, bool letters, const qvRect& frame)
        : scene(NewDefaultScene("timeline", false)) {
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
        tracks.SetObjectManager(&objects);
        for (size_t i = 0; i < trackSpans.size(); ++i) {
            if (letters) {
                // The letters repeat after Z: the track at index 26 moves an A again.
                const char text[2] = {char('A' + i % 26), 0};
                objects.MakeTextObjects(text, "Liberation Serif", 72.0);
            } else {
                char name[32];
                std::snprintf(name, sizeof(name), "Track %zu", i + 1);
                tracks.NewTrack(name, {}, DravTrackManager::kObjectTrack, true, false, false, false, -1, false);
            }
            // Relies on each pass having added exactly one track, so that index i is the one just
            // made.
            AnimTrack* track = tracks.GetTrack(int32_t(i));
            ReplaceSegments(*scene, *track, trackSpans[i]);
            track->SetSelected(false);
        }
        tracks.RebuildTracks();
        scene->ClearSelection(false);
        window = std::make_unique<qvTabbedWindow>(frame, nullptr, "Timeline", true, true);
        window->Create();
        // The control is placed in the window's own coordinates, so it starts at 0, 0 and takes
        // only the size of the frame.
        qvRect local(0, 0, frame.GetWidth(), frame.GetHeight());
        timeline = std::make_unique<DravMultiTrackControl>("Tracks", local, window.get(), 0, tracks);
        timeline->RebuildFromTracks();
        timeline->LayOut(false);
    }
    // The control goes before its parent window. Both go before the managers and the scene, which
    // are destroyed after this body.
    ~TimelineWorld() {
        timeline.reset();
        window.reset();
    }
    DravTrackControl& Row(int32_t i) const { return *timeline->GetRow(i); }
    DravTrackSegmentControl& Segment(int32_t row, int32_t i) const { return *Row(row).GetSegment(i); }
    AnimTrack& Track(int32_t i) const { return *tracks.GetTrack(i); }

    // Declared first and so destroyed last: the managers below were given its bare pointer.
    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    DravTrackManager tracks;
    std::unique_ptr<qvTabbedWindow> window;
    std::unique_ptr<DravMultiTrackControl> timeline;
};

}  // namespace tolbtest
