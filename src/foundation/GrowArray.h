#pragma once

#include "foundation/Failure.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

/// The system's growable array: storage, count, capacity and grow step, grown by one
/// fixed rule so that every list of the system reallocates the same way.
///
/// Growth: when an addition finds the array full, the grow step doubles (unless there is
/// no storage yet) and the capacity becomes step * (needed / step + 1). Every
/// reallocation then resets the step to a quarter of the new capacity (40 and up) or 10,
/// so a full array grows by about one half once it holds 40 elements.
///
/// Element kinds: trivially copyable types are plain elements, moved as raw bytes and
/// never constructed (new storage is zero-filled beyond the count, except what
/// `ReserveUnfilled` adds); other types are
/// constructed elements: every slot of the storage, not only the first Count(), holds a
/// default-constructed element, and elements are copied by assignment.
///
/// Borrowed storage: an array may be pointed at slots of a block that someone else owns
/// (`UseStorage`), so that many small arrays share one allocation. The array never frees
/// borrowed slots nor destroys constructed elements in them; when it has to grow beyond
/// them (or shrink its storage) it copies its elements into storage of its own. A copy
/// always owns its storage.
///
/// Any pointer or reference into the storage is invalid after an operation that may grow
/// it. Allocation failures raise SystemFailure; the array then keeps its old contents.
template <typename T>
class GrowArray {
public:
    static constexpr bool kPlainElements =
        std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;
    static constexpr int32_t kDefaultGrowStep = 10;

    /// An empty array without storage; growStep is the quantum of its first growth.
    explicit GrowArray(int32_t growStep = kDefaultGrowStep) : step(growStep) {
        assert(growStep > 0 && "a grow step of 0 would break the growth rule");
    }

    /// An empty array with storage for `capacity` elements (none when not positive).
    GrowArray(int32_t capacity, int32_t growStep) : step(growStep) {
        assert(growStep > 0 && "a grow step of 0 would break the growth rule");
        if (capacity > 0) {
            elements = AllocateStorage(capacity, 0);
            this->capacity = capacity;
        }
    }

    /// CopyConstruct: exactly other's count of slots, other's grow step.
    GrowArray(const GrowArray& other) : step(other.step) {
        if (other.count <= 0) return;
        elements = AllocateStorage(other.count, other.count);
        capacity = other.count;
        count = other.count;
        CopyElements(elements, other.elements, count);
    }

    GrowArray(GrowArray&& other) noexcept
        : elements(other.elements), count(other.count), capacity(other.capacity), step(other.step),
          borrowed(other.borrowed) {
        other.elements = nullptr;
        other.count = 0;
        other.capacity = 0;
        other.borrowed = false;
    }

    /// Assign: see Assign().
    GrowArray& operator=(const GrowArray& other) {
        Assign(other);
        return *this;
    }

    GrowArray& operator=(GrowArray&& other) noexcept {
        if (this == &other) return *this;
        ReleaseStorage();
        elements = other.elements;
        count = other.count;
        capacity = other.capacity;
        step = other.step;
        borrowed = other.borrowed;
        other.elements = nullptr;
        other.count = 0;
        other.capacity = 0;
        other.borrowed = false;
        return *this;
    }

    /// FreeArrayStorage: destroys every slot (constructed elements) and frees the storage.
    ~GrowArray() { ReleaseStorage(); }

    int32_t Count() const { return count; }
    int32_t Capacity() const { return capacity; }
    int32_t GrowStep() const { return step; }
    bool IsEmpty() const { return count == 0; }

    /// The element storage; null while the capacity is 0.
    T* Data() { return elements; }
    const T* Data() const { return elements; }

    T& operator[](int32_t i) {
        assert(i >= 0 && i < count && "GrowArray index out of range");
        return elements[i];
    }
    const T& operator[](int32_t i) const {
        assert(i >= 0 && i < count && "GrowArray index out of range");
        return elements[i];
    }

    T* begin() { return elements; }
    T* end() { return elements + count; }
    const T* begin() const { return elements; }
    const T* end() const { return elements + count; }

    /// The last element; the array must not be empty.
    T& Last() {
        assert(count > 0 && "Last() of an empty array");
        return elements[count - 1];
    }
    const T& Last() const {
        assert(count > 0 && "Last() of an empty array");
        return elements[count - 1];
    }

    /// The element k places before the last (k = 0: the last); the start of the storage
    /// (null without storage) when the array is empty. k is clamped to the array.
    T* FromEnd(int32_t k) {
        if (count == 0) return elements;
        assert(k >= 0 && k < count && "FromEnd beyond the array");
        int32_t index = count - 1 - k;
        if (index < 0) index = 0;
        if (index > count - 1) index = count - 1;
        return elements + index;
    }
    const T* FromEnd(int32_t k) const { return const_cast<GrowArray*>(this)->FromEnd(k); }

    /// Empties the array and makes `slots` slots of block its storage, which it borrows:
    /// the block's owner keeps it alive as long as the array uses it, and destroys the
    /// elements in it. Plain slots should be zero-filled, as fresh storage is (`Resize`
    /// shows them); constructed slots must hold default elements.
    void UseStorage(T* block, int32_t slots) {
        assert(slots >= 0 && (block != nullptr || slots == 0) && "borrowed storage without slots");
        ReleaseStorage();
        elements = slots > 0 ? block : nullptr;
        count = 0;
        capacity = slots > 0 ? slots : 0;
        borrowed = slots > 0;
    }

    /// Whether the storage is borrowed (see `UseStorage`).
    bool BorrowsStorage() const { return borrowed; }

    /// The lender has grown or cut the borrowed block in place to `slots` slots, filled
    /// as `UseStorage` wants, and no fewer than the count: the capacity follows. The
    /// count and the grow step stay.
    void ResizeBorrowedStorage(int32_t slots) {
        assert(borrowed && slots >= count && slots > 0 && "only borrowed storage changes in place");
        capacity = slots;
    }

    /// Sets the capacity to exactly n. Nothing happens when n is below the count or equal
    /// to the capacity; a value between the count and the capacity shrinks the storage.
    /// The grow step becomes n / 4 when n is 40 or more, else 10.
    void Reserve(int32_t n) { ReserveWritten(n, 0); }

    /// Reserve for an array whose owner writes every slot it adds before anything reads
    /// it: new plain slots are left as the heap gives them rather than zeroed, so `Resize`
    /// and `AddSlot` show whatever they hold until the next `Reserve`.
    void ReserveUnfilled(int32_t n) { ReserveWritten(n, n > count ? n - count : 0); }

    /// Appends a copy of x and returns its index (the old count). x may be an element of
    /// this array.
    int32_t Append(const T& x) {
        const int32_t index = count;
        if constexpr (kPlainElements) {
            // A plain value is copied first: it survives a move of the storage and stays
            // in registers instead of being read back through its address.
            const T value = x;
            if (index >= capacity) GrowFor(1, 1);
            elements[index] = value;
            count = index + 1;
            return index;
        } else {
            if (count < capacity) {
                elements[index] = x;
                count = index + 1;
                return index;
            }
            if (IsInStorage(&x)) {
                T copy(x);
                GrowFor(1, 1);
                elements[index] = std::move(copy);
            } else {
                GrowFor(1, 1);
                elements[index] = x;
            }
            count = index + 1;
            return index;
        }
    }

    /// AddSlot: grows by one element as Append does and returns its index without writing
    /// the slot (a constructed element there is a default one or what the slot held).
    int32_t AddSlot() {
        const int32_t index = count;
        GrowFor(1, 0);  // the slot stays as storage made it: zero or default
        count = index + 1;
        return index;
    }

    /// Appends n elements copied from values and returns the old count. values may point
    /// at elements of this array before the count.
    int32_t AppendN(const T* values, int32_t n) {
        const int32_t old = count;
        if (n <= 0) return old;
        if (IsInStorage(values)) {
            const ptrdiff_t offset = values - elements;
            assert(offset + n <= old && "AppendN source runs past the count");
            GrowFor(n, n);
            values = elements + offset;
        } else {
            GrowFor(n, n);
        }
        CopyElements(elements + old, values, n);
        count = old + n;
        return old;
    }

    /// Appends every element of other (which may be this array) and returns the old count.
    int32_t AppendAll(const GrowArray& other) {
        const int32_t old = count;
        const int32_t n = other.count;
        if (n <= 0) return old;
        return AppendN(other.elements, n);
    }

    /// Appends x unless an equal element is present; returns its new index, or -1 when it
    /// was already there.
    int32_t AppendUnique(const T& x) {
        for (int32_t i = 0; i < count; ++i) {
            if (elements[i] == x) return -1;
        }
        return Append(x);
    }

    /// Sets the count to n, growing the storage when needed; never shrinks the storage.
    /// New plain elements are zero (fresh storage) or what the slots held before.
    void Resize(int32_t n) {
        assert(n >= 0 && "negative array size");
        if (n < 0) n = 0;
        if (capacity < n) {
            if (capacity > 0) step = DoubledStep();
            Reserve(GrownCapacity(n));
        }
        if constexpr (!kPlainElements) {
            for (int32_t i = n; i < count; ++i) elements[i] = T();
        }
        count = n;
    }

    /// Inserts x at position i + 1 (i = -1 for the front, Count() - 1 for the end),
    /// shifting the later elements up by one. x may be an element of this array.
    void InsertAfter(int32_t i, const T& x) {
        assert(i >= -1 && i < count && "InsertAfter position outside the array");
        if (i < -1) i = -1;
        if (i > count - 1) i = count - 1;
        T copy(x);
        GrowFor(1, 1);
        const int32_t old = count;
        count = old + 1;
        for (int32_t k = old; k > i + 1; --k) elements[k] = std::move(elements[k - 1]);
        elements[i + 1] = std::move(copy);
    }

    /// Removes the element at i, moving the later elements down by one.
    void RemoveAt(int32_t i) {
        assert(i >= 0 && i < count && "RemoveAt outside the array");
        if (i < 0 || i >= count) return;
        for (int32_t k = i; k + 1 < count; ++k) elements[k] = std::move(elements[k + 1]);
        --count;
        if constexpr (!kPlainElements) elements[count] = T();
    }

    /// Removes the last element when there is one; the storage stays.
    void RemoveLast() {
        if (count <= 0) return;
        --count;
        if constexpr (!kPlainElements) elements[count] = T();
    }

    /// Reverses the order of the elements in place.
    void Reverse() {
        for (int32_t a = 0, b = count - 1; a < b; ++a, --b) std::swap(elements[a], elements[b]);
    }

    /// Makes this array a copy of other. A source with as many elements as this
    /// capacity or more leaves exactly other's count of slots and takes other's grow
    /// step; a shorter one reuses the storage and keeps the step. A source that fits the
    /// storage exactly is copied into it: the slots are the ones new storage would have.
    void Assign(const GrowArray& other) {
        if (this == &other || (elements != nullptr && elements == other.elements)) return;
        const int32_t n = other.count;
        if (n == capacity) step = other.step;
        if (n > capacity) {
            T* fresh = n > 0 ? AllocateStorage(n, n) : nullptr;
            CopyElements(fresh, other.elements, n);
            ReleaseStorage();
            elements = fresh;
            capacity = n;
            step = other.step;
            count = n;
            return;
        }
        CopyElements(elements, other.elements, n);
        if constexpr (!kPlainElements) {
            // Slots that fall out of use give up what they hold (a NameRef its reference).
            for (int32_t i = n; i < count; ++i) elements[i] = T();
        }
        count = n;
    }

    /// Destroys every element, frees the storage and sets count and capacity to 0.
    void Clear() {
        ReleaseStorage();
        elements = nullptr;
        count = 0;
        capacity = 0;
    }

    /// True when both counts are equal and every element is equal.
    bool Equals(const GrowArray& other) const {
        if (count != other.count) return false;
        for (int32_t i = 0; i < count; ++i) {
            if (!(elements[i] == other.elements[i])) return false;
        }
        return true;
    }

private:
    bool IsInStorage(const void* p) const {
        const auto* bytes = static_cast<const unsigned char*>(p);
        const auto* first = reinterpret_cast<const unsigned char*>(elements);
        return elements != nullptr && bytes >= first &&
               bytes < reinterpret_cast<const unsigned char*>(elements + capacity);
    }

    int32_t DoubledStep() const {
        const int32_t base = step > 0 ? step : kDefaultGrowStep;
        return base > std::numeric_limits<int32_t>::max() / 2 ? base : base * 2;
    }

    /// step * (needed / step + 1), refusing a capacity beyond the 32-bit count.
    int32_t GrownCapacity(int32_t needed) {
        if (step <= 0) step = kDefaultGrowStep;
        const int64_t wanted = int64_t(step) * (int64_t(needed) / step + 1);
        if (wanted > std::numeric_limits<int32_t>::max()) RaiseFailure();
        return int32_t(wanted);
    }

    /// The growth rule for k more elements; the count is left to the caller. `written`
    /// (at most k) is how many of the new slots the caller fills right after, before
    /// anything can read them, so their zero-fill is skipped. Kept out of line so that the
    /// append loops around it stay small.
    [[gnu::noinline]] void GrowFor(int32_t k, int32_t written) {
        const int64_t needed64 = int64_t(count) + k;
        if (needed64 > std::numeric_limits<int32_t>::max()) RaiseFailure();
        const int32_t needed = int32_t(needed64);
        if (needed <= capacity) return;
        if (capacity > 0) step = DoubledStep();
        ReserveWritten(GrownCapacity(needed), written);
    }

    /// Reserve, where the caller overwrites the `written` slots after the count at once.
    void ReserveWritten(int32_t n, int32_t written) {
        if (n < count || n == capacity) return;
        if constexpr (kPlainElements) {
            ResizePlainStorage(n, count + written);
        } else {
            (void)written;
            T* fresh = n > 0 ? AllocateStorage(n, count) : nullptr;
            if (borrowed)
                CopyElements(fresh, elements, count);  // the lender destroys the old slots
            else
                MoveElements(fresh, elements, count);
            ReleaseStorage();
            elements = fresh;
        }
        capacity = n;
        step = n >= 40 ? n / 4 : 10;
    }

    /// Gives plain storage exactly n slots in place where the C heap can (a large block
    /// is remapped rather than copied), keeping the first `count` elements. Slots from
    /// `zeroFrom` on are zeroed, as in fresh storage: stale values between the count and
    /// the old capacity must not show through either. On failure the old block and
    /// every field stay as they were.
    void ResizePlainStorage(int32_t n, int32_t zeroFrom) {
        if (n == 0) {
            ReleaseStorage();
            elements = nullptr;
            return;
        }
        if (borrowed) {
            // Borrowed slots are left to their owner: the elements move to a block of our own.
            T* own = AllocateStorage(n, zeroFrom);
            CopyElements(own, elements, count);
            elements = own;
            borrowed = false;
            return;
        }
        void* block = std::realloc(static_cast<void*>(elements), size_t(n) * sizeof(T));
        if (block == nullptr) RaiseFailure();
        elements = static_cast<T*>(block);
        if (zeroFrom < n)
            std::memset(static_cast<void*>(elements + zeroFrom), 0, size_t(n - zeroFrom) * sizeof(T));
    }

    /// Storage for n elements. Plain slots from `filled` on are zeroed (the caller copies
    /// into the ones before), so no slot is ever read uninitialised.
    static T* AllocateStorage(int32_t n, int32_t filled) {
        if constexpr (kPlainElements) {
            void* block = std::malloc(size_t(n) * sizeof(T));
            if (block == nullptr) RaiseFailure();
            T* storage = static_cast<T*>(block);
            if (filled < n)
                std::memset(static_cast<void*>(storage + filled), 0, size_t(n - filled) * sizeof(T));
            return storage;
        } else {
            (void)filled;
            try {
                return new T[size_t(n)];
            } catch (const std::bad_alloc&) {
                RaiseFailure();
            }
        }
    }

    /// Frees the storage unless it is borrowed; the fields are left to the caller.
    void ReleaseStorage() {
        if (!borrowed) FreeStorage(elements, capacity);
        borrowed = false;
    }

    static void FreeStorage(T* storage, int32_t slots) {
        if (storage == nullptr || slots <= 0) return;
        if constexpr (kPlainElements)
            std::free(storage);
        else
            delete[] storage;
    }

    static void CopyElements(T* to, const T* from, int32_t n) {
        if (n <= 0) return;
        if constexpr (kPlainElements) {
            std::memcpy(static_cast<void*>(to), from, size_t(n) * sizeof(T));
        } else {
            for (int32_t i = 0; i < n; ++i) to[i] = from[i];
        }
    }

    /// Moves elements into new storage; the old slots are destroyed right after.
    static void MoveElements(T* to, T* from, int32_t n) {
        if (n <= 0) return;
        if constexpr (kPlainElements) {
            std::memcpy(static_cast<void*>(to), from, size_t(n) * sizeof(T));
        } else {
            for (int32_t i = 0; i < n; ++i) to[i] = std::move(from[i]);
        }
    }

    T* elements = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t step = kDefaultGrowStep;
    bool borrowed = false;  ///< the storage belongs to someone else (`UseStorage`)
};

/// Pointers that the array does not own; their owner deletes them.
using PointerArray = GrowArray<void*>;
/// Signed 32-bit integers.
using IntArray = GrowArray<int32_t>;

/// A block of the C heap with its size in bytes. The block is freed by Free() or when the
/// holder goes away.
class HeapBuffer {
public:
    HeapBuffer() = default;
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;
    HeapBuffer(HeapBuffer&& other) noexcept : data(other.data), size(other.size) { other.Clear(); }
    HeapBuffer& operator=(HeapBuffer&& other) noexcept;
    ~HeapBuffer() { Free(); }

    void* Data() const { return data; }
    /// The recorded size; after a lesser Grow() the block may be larger than this.
    uint64_t Size() const { return size; }

    /// Forgets the block without freeing it (pointer and size zero).
    void Clear() {
        data = nullptr;
        size = 0;
    }
    /// Allocates n bytes (freeing a block held before); raises SystemFailure on failure.
    /// Allocate(0) holds no block.
    void Allocate(uint64_t n);
    /// Frees the block, if any; pointer and size become zero.
    void Free();
    /// Makes the block at least n bytes long, keeping its contents; a larger block stays.
    /// The recorded size becomes n. On failure pointer and size become zero (the old
    /// block is freed) and SystemFailure is raised.
    void Grow(uint64_t n);

private:
    void* data = nullptr;
    uint64_t size = 0;
};
