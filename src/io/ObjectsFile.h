#pragma once

#include "foundation/GrowArray.h"

class SceneMember;

/// Writes the selected scene members (with the text blocks, profiles, styles, materials
/// and images they need; a text is always written with all its characters) as an objects
/// file of scene-command text. The working scene is the selection's scene and is not
/// changed: the file is written from a copy. Returns 0 (also for an empty selection, which
/// leaves an empty file), -1 when the file cannot be created, else the writer's result.
[[nodiscard]] int exportObjectsFile(const char* path, PointerArray selection);

/// Reads an objects file into a side scene and merges it into the parent's scene; members
/// whose names are taken arrive under unique names. The new objects are placed under the
/// parent (keeping their world placement) and appended to newObjects. Returns 0, -1 when
/// the file cannot be opened, else the reader's error (nothing merged then).
[[nodiscard]] int importObjectsFile(const char* path, SceneMember& parent, PointerArray& newObjects);
