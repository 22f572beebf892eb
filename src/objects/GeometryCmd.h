#pragma once

#include "foundation/CommandEnabler.h"

#include <cstdint>

class CommandIO;
class NameTable;
class PackedObjDB;

/// The scene-command block ("begin GeometryCmd" ... "end GeometryCmd") that stores a
/// custom mesh inside its primitive object's block. Bound to one target mesh (not owned)
/// for one write or one read: writing prints the target's packed vertices and elements;
/// reading, while the command sits on the reader's object stack, turns each line into
/// calls that build the target.
///
/// Two vocabularies are read. The packed form ("pv" vertices, "pf3"/"pf4"/"pfn" and
/// "Pf3"/"Pf4"/"Pfn" polygons, "pln"/"Pln" lines, "ppn"/"Ppn" points) maps line for line
/// onto the target's packed vertices and elements and is the only one written. The
/// unpacked form ("v", "vn", "vt", then "f3", "f4", "fn", "l2", "l3", "l4", "ln", "p",
/// "pn" with "v/t/n" corners) goes through the target's `AddFace`, which packs the
/// corners itself.
///
/// A line that cannot be read (missing or non-numeric fields, values that are not finite,
/// counts or indices outside the mesh) fails with -1 and leaves the target unchanged.
class GeometryCmd : public CommandEnabler {
public:
    /// The largest corner count a line may give: what an element's 16-bit count holds.
    static constexpr int32_t kMaxCorners = 0xFFFF;

    explicit GeometryCmd(PackedObjDB* target);
    ~GeometryCmd() override = default;
    GeometryCmd(const GeometryCmd&) = delete;
    GeometryCmd& operator=(const GeometryCmd&) = delete;

    /// Writes the target's packed vertices that some element uses, in order of first use,
    /// then one line per element. 0, or -1 when there is no target.
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "GeometryCmd"; }

    PackedObjDB* Target() const { return target; }
    /// Packed vertices the target held before this block: the block's "pv" lines are
    /// numbered from 0 after them.
    int32_t FirstBlockVertex() const { return firstBlockVertex; }

private:
    PackedObjDB* target;
    int32_t firstBlockVertex = 0;
};
