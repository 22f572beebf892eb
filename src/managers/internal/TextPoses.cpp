/*
 * Carries letter transforms over a change of a text's letters, keyed by the pair of segment and
 * letter. `Record` fills two lists, one for every letter and one for the first letter alone.
 * `Forget` thins only the former, and `Reapply` looks in the letter's own records, then in the
 * first letter's, then falls back to an identity record. Letter and segment pointers serve only as
 * keys for comparison and are not followed, so a key may outlive its letter.
 */
#include "managers/internal/TextPoses.h"

#include "anim/AnimElementCache.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "objects/Object.h"

namespace managers::detail {

namespace {

double SquaredLength(const Point3& p) { return p.x * p.x + p.y * p.y + p.z * p.z; }

}  // namespace

// Squared lengths are compared, so the translate and rotate limit is a length of about 0.01: a
// shift of 0.005 gives 0.000025 and passes, 0.02 gives 0.0004 and fails. Unit scale (1, 1, 1) has
// squared length 3.
bool TextPoseMemory::CountsAsIdentity(NodeTransform& t) {
    return SquaredLength(t.GetTranslate()) <= 0.0001 && SquaredLength(t.GetRotate()) <= 0.0001 &&
           SquaredLength(t.GetScale()) - 3.0 <= 0.0001;
}

// Starts afresh each time, so only the latest recording can be given back. Transitions are passed
// over here and in `Reapply` alike.
void TextPoseMemory::Record(AnimTrack& track, const std::vector<Object*>& letters) {
    records.clear();
    leadRecords.clear();
    for (AnimTrackSegment* segment : track.SegmentList()) {
        if (segment->IsTransition()) continue;
        for (const Object* letter : letters) {
            AnimElementCache* element = AnimTrackSegment::FindElementCache(segment->GetElementCaches(), letter, nullptr);
            if (element == nullptr) continue;
            Record_ record;
            record.segment = segment;
            record.letter = letter;
            record.start.Assign(element->StartTransform());
            record.tweak.Assign(element->TweakTransform());
            record.startIdentity = CountsAsIdentity(record.start);
            record.tweakIdentity = CountsAsIdentity(record.tweak);
            records.push_back(record);
            if (letter == letters.front()) leadRecords.push_back(record);
        }
    }
}

// Must run before the letter is deleted: a new letter could get the same address and match the old
// records. The lead records stay, since new letters still take their pose from them.
void TextPoseMemory::Forget(const Object* letter) {
    std::erase_if(records, [&](const Record_& record) { return record.letter == letter; });
}

const TextPoseMemory::Record_* TextPoseMemory::Find(const std::vector<Record_>& list,
                                                    const AnimTrackSegment* segment, const Object* letter) {
    for (const Record_& record : list)
        if (record.segment == segment && record.letter == letter) return &record;
    return nullptr;
}

void TextPoseMemory::Reapply(AnimTrack& track, const std::vector<Object*>& letters, bool keepPoses,
                             bool setMode) const {
    const Record_ none;
    for (AnimTrackSegment* segment : track.SegmentList()) {
        if (segment->IsTransition()) continue;
        for (const Object* letter : letters) {
            AnimElementCache* element = AnimTrackSegment::FindElementCache(segment->GetElementCaches(), letter, nullptr);
            if (element == nullptr) continue;
            const Record_* record = Find(records, segment, letter);
            // The lead records share one letter, so the first entry supplies the key and the
            // segment picks the pose.
            if (record == nullptr && !leadRecords.empty()) record = Find(leadRecords, segment, leadRecords[0].letter);
            // The empty record has both identity flags set, so with `keepPoses` the element is
            // left untouched.
            if (record == nullptr) record = &none;
            // The recorded motion about the element's own pivot: the same translate, rotate
            // and scale with the element's current origin.
            const Point3 origin = element->StartTransform().GetOrigin();
            NodeTransform identity("trs", "xyz");
            if (!keepPoses || !record->startIdentity) {
                NodeTransform start = keepPoses ? record->start : identity;
                start.SetOrigin(origin);
                element->SetStartTransform(start);
            }
            if (!keepPoses || !record->tweakIdentity) {
                NodeTransform tweak = keepPoses ? record->tweak : identity;
                // In set mode this replaces the start transform given just above, and the
                // element's own tweak is not written.
                if (setMode) {
                    tweak.SetOrigin(origin);
                    element->SetStartTransform(tweak);
                } else {
                    element->SetTweakTransform(tweak);
                }
            }
            segment->SetChanged(true);
        }
    }
}

}  // namespace managers::detail
