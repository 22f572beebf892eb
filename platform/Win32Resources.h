#pragma once

#include <cstddef>
#include <cstdint>

/// Stand-ins for the Win32 memory-handle and module-resource calls the toolkit makes.
/// Global memory blocks live on the C heap with a lock count; resources of this module are
/// blocks of memory that need no unlocking. The module carries no string resources.

using HGLOBAL = void*;
using HINSTANCE = void*;

inline constexpr unsigned GMEM_MOVEABLE = 0x0002;

/// A new global memory block of the given size (zero-filled), or null.
HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes);
/// Frees a block (null is ignored); answers null.
HGLOBAL GlobalFree(HGLOBAL block);
/// The block's bytes (stable while locked), or null for a null block.
void* GlobalLock(HGLOBAL block);
/// Undoes one lock; answers non-zero while the block stays locked.
int GlobalUnlock(HGLOBAL block);
/// The block's size in bytes (0 for null).
std::size_t GlobalSize(HGLOBAL block);
/// The block's lock count (0 for null).
int GlobalLockCount(HGLOBAL block);
/// The bytes of a loaded resource; null for null.
void* LockResource(HGLOBAL resource);
/// Copies string resource `id` into the buffer; answers its length, 0 (and an empty
/// buffer) when the module has no such string.
int LoadStringA(HINSTANCE module, unsigned id, char* buffer, int bufferSize);
