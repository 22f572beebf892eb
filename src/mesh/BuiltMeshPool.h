#pragma once

#include <cstddef>
#include <memory>

class PackedObjDB;

/// The parts of finished meshes that do not move with the mesh, held once for every mesh
/// that has them alike: the index pool, the elements, the normal-sharing map and the
/// mapped texture coordinates. The letters of one glyph in one style build meshes that
/// differ only where they stand, and a long text holds thousands of them.
class BuiltMeshPool {
public:
    /// What keeps a mesh's pooled lists alive.
    using Handle = std::shared_ptr<const void>;

    /// Moves `indices`, `faces`, `normalSource` and `partTexCoords` of a finished mesh into
    /// the pool, or finds equal lists there (bit for bit), and points the mesh's lists at
    /// the pooled ones, which it then borrows (`GrowArray::UseStorage`). The handle keeps
    /// them alive: the mesh must not outlive it, and must not write those lists; a copy of
    /// the mesh owns its lists. A mesh without vertices, or one that still has a write
    /// side, is left as it is (null handle).
    static Handle ShareLists(PackedObjDB& mesh);
    /// Gives the mesh empty lists of its own in place of borrowed ones; call before the
    /// handle is let go or the mesh is written again.
    static void ReturnLists(PackedObjDB& mesh);
    /// Pooled list sets some mesh still holds (for tests and statistics).
    static size_t LiveCount();
};
