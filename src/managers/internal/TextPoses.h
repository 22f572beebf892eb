#pragma once

#include "scene/NodeTransform.h"

#include <vector>

class AnimTrack;
class AnimTrackSegment;
class Object;

namespace managers::detail {

/// The pose transforms of a text's letters kept across an edit of the text: recorded
/// before the letters change, given back after, re-pivoted about each element's current
/// origin. A letter that was kept gets its own transforms back; a letter without a record
/// of its own (a new one) takes those of the text's first letter.
class TextPoseMemory {
public:
    /// Records, in every pose of the track, the start and tweak transforms of the
    /// letters' elements; the first letter leads.
    void Record(AnimTrack& track, const std::vector<Object*>& letters);
    bool Empty() const { return records.empty() && leadRecords.empty(); }
    /// Drops the letter's records (before the letter is deleted).
    void Forget(const Object* letter);
    /// Gives the transforms back to the letters' elements in the poses recorded. With
    /// keep poses, a transform that counted as an identity is left as it is; without, every
    /// transform becomes the identity. In set mode the tweak goes into the start transform.
    void Reapply(AnimTrack& track, const std::vector<Object*>& letters, bool keepPoses, bool setMode) const;

    /// Near zero translate and rotate and a squared scale length at most 3.0001.
    static bool CountsAsIdentity(NodeTransform& t);

private:
    struct Record_ {
        const AnimTrackSegment* segment = nullptr;
        const Object* letter = nullptr;
        NodeTransform start;
        NodeTransform tweak;
        bool startIdentity = true;
        bool tweakIdentity = true;
    };
    static const Record_* Find(const std::vector<Record_>& list, const AnimTrackSegment* segment,
                               const Object* letter);

    /// The first letter's records (kept when that letter goes), and every letter's own.
    std::vector<Record_> leadRecords;
    std::vector<Record_> records;
};

}  // namespace managers::detail
