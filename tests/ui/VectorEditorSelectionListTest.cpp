// The vector editor over several vector objects at once, and the scene selection of what
// the editor draws: a new Pen object stays selected on its own track.

#include "VectorEditorFixture.h"

#include "ui/views/DravSceneViewVector.h"

#include "app/DravSceneManager.h"
#include "extrude/ObjectX.h"
#include "managers/DravTrackManager.h"
#include "scene/SceneX.h"

using namespace viewtest;

namespace {

using VectorEditorSelectionList = VectorEditorFixture;

TEST_F(VectorEditorSelectionList, APenObjectStaysSelectedOnItsOwnTrack) {
    DravTrackManager* tracks = app->GetTrackManager();
    ASSERT_NE(tracks, nullptr);
    // An empty object track (its node alone) that the next edit tidies away.
    ASSERT_EQ(tracks->NewTrack("Empty", {}, 0, true, false, true, false, -1, true), 0);
    const int32_t before = tracks->TrackCount();
    DrawWithPen({{100, 150}, {200, 150}, {200, 50}});
    ObjectX* object = view->EditedObject();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsSelected());
    EXPECT_NE(tracks->FindTrackOfObject(object), nullptr);
    EXPECT_EQ(tracks->TrackCount(), before);  // the empty row went, the new object has its own
}

}  // namespace
