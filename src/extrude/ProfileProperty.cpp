#include "extrude/ProfileProperty.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include <charconv>
#include <cmath>
#include <cstring>

// ---- MaterialIntervalRow -----------------------------------------------------------

MaterialIntervalRow::MaterialIntervalRow(int32_t row) : row(row) { Reset(); }

void MaterialIntervalRow::Reset() {
    intervals.Resize(0);
    // Most rows keep their single interval for life (every letter's style holds two of
    // them): a fresh row takes storage for that one alone; a split grows it as usual.
    if (intervals.Capacity() == 0) intervals.Reserve(1);
    intervals.Append(MaterialInterval{0.0, 1.0, 0});
}

void MaterialIntervalRow::ResetWithRow() {
    Reset();
    row = 0;
}

int32_t MaterialIntervalRow::BoundaryAt(double x) const {
    for (int32_t i = 0; i < intervals.Count(); ++i) {
        if (intervals[i].end == x) return i == intervals.Count() - 1 ? -1 : i;
    }
    return -1;
}

static bool Near(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance; }

bool MaterialIntervalRow::CanPlaceBoundary(int32_t b, double& x) const {
    const int32_t count = intervals.Count();
    if (b > count - 2) return false;
    if (b >= 0 && x >= intervals[b].start && x <= intervals[b + 1].end) {
        if (Near(x, intervals[b].start, kMinGap) || Near(x, intervals[b + 1].end, kMinGap)) {
            x = intervals[b].end;
            return false;
        }
        return true;
    }
    for (const MaterialInterval& interval : intervals) {
        if (x == interval.start || x == interval.end || Near(x, interval.start, kMinGap) ||
            Near(x, interval.end, kMinGap))
            return false;
        if (x > interval.start && x < interval.end) return true;
    }
    return true;
}

int32_t MaterialIntervalRow::SplitAt(double x) {
    for (int32_t i = 0; i < intervals.Count(); ++i) {
        const MaterialInterval interval = intervals[i];
        if (!(interval.start < x && x < interval.end)) continue;
        intervals[i].end = x;
        intervals.InsertAfter(i, MaterialInterval{x, interval.end, interval.type});
        return 0;
    }
    return -1;
}

int32_t MaterialIntervalRow::MergeWithNext(int32_t i, int32_t force) {
    if (i < 0 || i + 1 >= intervals.Count()) return -1;
    const MaterialInterval next = intervals[i + 1];
    if (intervals[i].type != next.type && force < 0) return -1;
    intervals[i].end = next.end;
    if (force >= 0) intervals[i].type = next.type;
    intervals.RemoveAt(i + 1);
    return 0;
}

void MaterialIntervalRow::MoveBoundary(int32_t i, double x, int32_t type) {
    if (i < 0 || i + 1 >= intervals.Count()) return;
    if (intervals[i].start < x && x < intervals[i + 1].end) {
        intervals[i].end = x;
        intervals[i + 1].start = x;
        return;
    }
    // A boundary moved onto either end empties the interval on that side: it goes, rather
    // than stay as an empty interval that no line can store.
    if (x == intervals[i].start) {
        intervals[i + 1].start = x;
        intervals.RemoveAt(i);
        return;
    }
    if (x == intervals[i + 1].end) {
        intervals[i].end = x;
        intervals.RemoveAt(i + 1);
        return;
    }
    intervals[i + 1].start = intervals[i].start;
    if (type >= 0) intervals[i + 1].type = type;
    intervals.RemoveAt(i);
    (void)SplitAt(x);
}

// The new interval starts exactly where the one it follows ends (or where the row
// starts), so that a line written a little off its boundary leaves no gap or overlap.
void MaterialIntervalRow::SetInterval(const MaterialInterval& v) {
    const int32_t count = intervals.Count();
    int32_t k = -1;
    for (int32_t i = 0; i < count; ++i) {
        MaterialInterval& interval = intervals[i];
        if (Near(interval.start, v.start, kTolerance) && Near(interval.end, v.end, kTolerance)) {
            interval.type = v.type;
            return;
        }
        // Only an interval that ends inside the first one is put before it: one reaching
        // past it (two lines of one row both starting at 0) would turn the first inside
        // out, and the next read would refuse its line and lose the band.
        if (i == 0 && v.start <= kTolerance && v.end > interval.start && v.end < interval.end) {
            const double rowStart = interval.start;
            interval.start = v.end;
            intervals.InsertAfter(-1, MaterialInterval{rowStart, v.end, v.type});
            return;
        }
        if (Near(interval.end, v.start, kTolerance)) {
            k = i;
            break;
        }
    }
    if (k < 0) return;
    const double boundary = intervals[k].end;
    if (k == count - 1) {
        if (v.end > boundary) intervals.Append(MaterialInterval{boundary, v.end, v.type});
        return;
    }
    MaterialInterval& next = intervals[k + 1];
    if (Near(next.end, v.end, kTolerance)) {
        next.type = v.type;
        return;
    }
    if (v.end > boundary && v.end < next.end) {
        next.start = v.end;
        intervals.InsertAfter(k, MaterialInterval{boundary, v.end, v.type});
    }
}

// ---- ProfileProperty ---------------------------------------------------------------

static NameTable& ProfilePropertyCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* ProfileProperty::CommandTable() const { return &ProfilePropertyCommands(); }

static void RegisterProfilePropertyCommands(ProfileProperty& property);

ProfileProperty::ProfileProperty() {
    static const bool registered = (RegisterProfilePropertyCommands(*this), true);
    (void)registered;
}

ProfileProperty::ProfileProperty(const ProfileProperty& other) : CommandEnabler(other) {
    // Every slot of the row storage holds a constructed row with storage of its own, so
    // the copy takes exactly the rows it holds.
    rows.Reserve(other.rows.Count());
    for (const MaterialIntervalRow& row : other.rows) rows.Append(row);
}

ProfileProperty& ProfileProperty::operator=(const ProfileProperty& other) {
    if (this == &other) return *this;
    rows.Resize(0);
    for (const MaterialIntervalRow& row : other.rows) rows.Append(row);
    return *this;
}

ProfileProperty::~ProfileProperty() = default;

MaterialIntervalRow* ProfileProperty::FindRow(int32_t row) {
    for (MaterialIntervalRow& entry : rows) {
        if (entry.row == row) return &entry;
    }
    return nullptr;
}

const MaterialIntervalRow* ProfileProperty::FindRow(int32_t row) const {
    for (const MaterialIntervalRow& entry : rows) {
        if (entry.row == row) return &entry;
    }
    return nullptr;
}

int32_t ProfileProperty::AddRow(int32_t row) {
    if (FindRow(row) != nullptr) return -1;
    rows.Append(MaterialIntervalRow(row));
    return 0;
}

void ProfileProperty::ResetAll() {
    rows.Resize(0);
    if (rows.Capacity() == 0) rows.Reserve(1);
    (void)AddRow(0);
}

bool ProfileProperty::Equals(const ProfileProperty& other) const {
    if (rows.Count() != other.rows.Count()) return false;
    for (int32_t r = 0; r < rows.Count(); ++r) {
        const auto& a = rows[r].intervals;
        const auto& b = other.rows[r].intervals;
        if (a.Count() != b.Count()) return false;
        for (int32_t i = 0; i < a.Count(); ++i) {
            if (!Near(a[i].start, b[i].start, MaterialIntervalRow::kTolerance) ||
                !Near(a[i].end, b[i].end, MaterialIntervalRow::kTolerance))
                return false;
        }
    }
    return true;
}

int ProfileProperty::WriteBody(CommandIO& stream) {
    for (const MaterialIntervalRow& row : rows) {
        for (const MaterialInterval& interval : row.intervals)
            stream.PrintLine("mtlInterval %d %f %f %d\n", row.row, interval.start, interval.end, interval.type);
    }
    return kCommandOk;
}

// ---- Reading -----------------------------------------------------------------------

using scenetext::ReadWholeInt;

static int HandleMtlInterval(CommandIO& stream, CommandEnabler& object) {
    auto& property = static_cast<ProfileProperty&>(object);
    int32_t row = 0;
    MaterialInterval v;
    if (ReadWholeInt(stream, row) != kCommandOk || stream.ReadDouble(&v.start) != kCommandOk ||
        stream.ReadDouble(&v.end) != kCommandOk || ReadWholeInt(stream, v.type) != kCommandOk)
        return kCommandFailed;
    // Positions are kept as the line writes them (six decimals): an interval narrower
    // than that would be written empty, and the next read would refuse it.
    v.start = std::round(v.start * 1e6) / 1e6;
    v.end = std::round(v.end * 1e6) / 1e6;
    // Written this way so that a NaN fails as well.
    if (!(v.start >= 0.0) || !(v.end <= 1.0) || !(v.start < v.end)) return kCommandFailed;
    MaterialIntervalRow* target = property.FindRow(row);
    if (target == nullptr) {
        if (property.RowCount() >= ProfileProperty::kMaxRows) return kCommandFailed;
        (void)property.AddRow(row);
        target = property.FindRow(row);
    }
    if (target->intervals.Count() >= ProfileProperty::kMaxIntervalsPerRow) return kCommandFailed;
    target->SetInterval(v);
    return kCommandOk;
}

// The owning style names the block; whatever the name, the property is done.
static int HandleEnd(CommandIO& stream, CommandEnabler&) {
    char token[64] = {};
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    stream.PopObject();
    return kCommandOk;
}

static void RegisterProfilePropertyCommands(ProfileProperty& property) {
    property.RegisterCommand("mtlInterval", HandleMtlInterval);
    property.RegisterCommand("end", HandleEnd);
}
