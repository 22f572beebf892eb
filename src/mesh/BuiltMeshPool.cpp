/*
 * Lets finished meshes with identical index, face, normal and texture-coordinate lists use one
 * stored copy. ShareLists looks the lists up by hash, confirms the match by content, moves the
 * mesh's own lists into the pool if there is none, and then points the mesh at the pooled storage.
 * The pool itself keeps only weak references, so the returned handle must outlive the mesh's use
 * of the borrowed lists. ReturnLists detaches the mesh from them again, and one mutex guards the
 * table.
 */
#include "mesh/BuiltMeshPool.h"

#include "mesh/PackedObjDB.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {
// Once pooled, the lists are reached only as const, since several meshes may be reading them at
// the same time.
struct PooledLists {
    IntArray indices{10};
    PackedFaceArray faces{10};
    IntArray normalSource{10};
    TexCoordArrayList partTexCoords{10};
};

struct Pool {
    std::mutex lock;
    // Keyed by ListsHash. Several entries may share a key, because different lists can have the
    // same hash.
    std::unordered_multimap<size_t, std::weak_ptr<const PooledLists>> lists;
    /// Entries at the last sweep of expired ones; the map is swept when it doubles.
    size_t sweptSize = 64;
};
}  // namespace

static Pool& ThePool() {
    // Never destroyed: meshes may let their lists go while statics are destroyed.
    static Pool* pool = new Pool;
    return *pool;
}

// The view points into the list's storage and is valid only until that changes. Comparing through
// it is bitwise, so 0.0 and -0.0 count as different.
template <typename T>
static std::string_view BytesOf(const GrowArray<T>& list) {
    return {reinterpret_cast<const char*>(list.Data()), size_t(list.Count()) * sizeof(T)};
}

template <typename T>
static bool SameBytes(const GrowArray<T>& a, const GrowArray<T>& b) {
    return BytesOf(a) == BytesOf(b);
}

// A face with triangle records on either side never matches, because the records themselves are
// not compared.
static bool SameFaces(const PackedFaceArray& a, const PackedFaceArray& b) {
    if (a.Count() != b.Count()) return false;
    for (int32_t i = 0; i < a.Count(); ++i) {
        const PackedFace& x = a[i];
        const PackedFace& y = b[i];
        if (x.kind != y.kind || x.count != y.count || x.first != y.first || x.part != y.part ||
            x.basePart != y.basePart || x.extra != y.extra || x.sliceFlag != y.sliceFlag ||
            x.sliceFlag2 != y.sliceFlag2 || !x.triangleList.IsEmpty() || !y.triangleList.IsEmpty())
            return false;
    }
    return true;
}

static bool SameLists(const PooledLists& pooled, const PackedObjDB& mesh) {
    if (!SameBytes(pooled.indices, mesh.indices) || !SameBytes(pooled.normalSource, mesh.normalSource) ||
        !SameFaces(pooled.faces, mesh.faces) || pooled.partTexCoords.Count() != mesh.partTexCoords.Count())
        return false;
    for (int32_t part = 0; part < mesh.partTexCoords.Count(); ++part)
        if (!SameBytes(pooled.partTexCoords[part], mesh.partTexCoords[part])) return false;
    return true;
}

// Only finished meshes whose lists are their own and whose elements carry no triangle
// records.
static bool IsShareable(const PackedObjDB& mesh) {
    if (mesh.vertices.IsEmpty() || !mesh.sourcePositions.IsEmpty() || !mesh.weldHeads.IsEmpty()) return false;
    // Lists that are already borrowed are refused, so a mesh that is sharing gets a null handle on
    // a second call and the pool never takes over storage owned elsewhere.
    if (mesh.indices.BorrowsStorage() || mesh.faces.BorrowsStorage() || mesh.normalSource.BorrowsStorage() ||
        mesh.partTexCoords.BorrowsStorage())
        return false;
    return std::none_of(mesh.faces.begin(), mesh.faces.end(),
                        [](const PackedFace& face) { return !face.triangleList.IsEmpty(); });
}

static size_t ListsHash(const PackedObjDB& mesh) {
    const std::hash<std::string_view> hash;
    size_t h = hash(BytesOf(mesh.indices));
    h = h * 1000003u ^ hash(BytesOf(mesh.normalSource));
    // Only the number of faces enters the hash. Meshes that differ just in face contents meet
    // under one key and are told apart by SameLists.
    h = h * 1000003u ^ size_t(mesh.faces.Count());
    for (const Float3Array& list : mesh.partTexCoords) h = h * 1000003u ^ hash(BytesOf(list));
    return h;
}

template <typename T>
static void Borrow(GrowArray<T>& list, const GrowArray<T>& from) {
    // The cast only satisfies the parameter type; the mesh must not write through these lists, as
    // other meshes may share the storage.
    list.UseStorage(const_cast<T*>(from.Data()), from.Count());
    list.Resize(from.Count());
}

template <typename T>
static void GiveBack(GrowArray<T>& list) {
    // Lists with storage of their own are left alone, so the call has no effect on a mesh that
    // never shared. Borrowed elements are not copied back.
    if (list.BorrowsStorage()) list = GrowArray<T>(10);
}

BuiltMeshPool::Handle BuiltMeshPool::ShareLists(PackedObjDB& mesh) {
    if (!IsShareable(mesh)) return nullptr;
    // Hashing reads all the list data, so it is done before the lock is taken.
    const size_t key = ListsHash(mesh);
    Pool& pool = ThePool();
    std::shared_ptr<const PooledLists> found;
    // Lists looked at are let go after the lock: the last holder of one frees it there.
    std::vector<std::shared_ptr<const PooledLists>> seen;
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        auto [first, last] = pool.lists.equal_range(key);
        for (auto it = first; it != last && found == nullptr;) {
            // The strong reference keeps the lists from being freed by another thread during the
            // comparison.
            std::shared_ptr<const PooledLists> held = it->second.lock();
            if (held == nullptr) {
                it = pool.lists.erase(it);
                continue;
            }
            if (SameLists(*held, mesh))
                found = std::move(held);
            else
                seen.push_back(std::move(held));
            ++it;
        }
        // Still under the lock of the lookup, so two threads with equal meshes cannot both add an
        // entry.
        if (found == nullptr) {
            // A block of its own: the weak entry must not keep the lists' storage alive.
            auto fresh = std::shared_ptr<PooledLists>(new PooledLists);
            fresh->indices = std::move(mesh.indices);
            fresh->faces = std::move(mesh.faces);
            fresh->normalSource = std::move(mesh.normalSource);
            fresh->partTexCoords = std::move(mesh.partTexCoords);
            // With the starting size of 64 the first sweep comes at 128 entries; if 100 survive,
            // the next comes at 200. Sweeping thus stays rare compared with insertions.
            if (pool.lists.size() >= 2 * pool.sweptSize) {
                std::erase_if(pool.lists, [](const auto& item) { return item.second.expired(); });
                pool.sweptSize = std::max<size_t>(64, pool.lists.size());
            }
            pool.lists.emplace(key, fresh);
            found = std::move(fresh);
        }
    }
    // On a match the mesh's own copies are given up here; after an insertion these lists were
    // moved from and now get their contents back as borrowed storage.
    Borrow(mesh.indices, found->indices);
    Borrow(mesh.faces, found->faces);
    Borrow(mesh.normalSource, found->normalSource);
    Borrow(mesh.partTexCoords, found->partTexCoords);
    return found;
}

void BuiltMeshPool::ReturnLists(PackedObjDB& mesh) {
    GiveBack(mesh.indices);
    GiveBack(mesh.faces);
    GiveBack(mesh.normalSource);
    GiveBack(mesh.partTexCoords);
}

size_t BuiltMeshPool::LiveCount() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    // Expired entries stay in the table until a lookup or sweep removes them, so its size alone
    // would count too many.
    return size_t(std::count_if(pool.lists.begin(), pool.lists.end(),
                                [](const auto& item) { return !item.second.expired(); }));
}
