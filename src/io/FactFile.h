#pragma once

#include "foundation/GrowArray.h"

#include <cstdint>

class SceneMember;

/// Writes the objects (`Object*` entries; the list is the caller's copy, released here) as
/// an ElectricImage FACT file: one group per section with its de-duplicated corner table,
/// normals, texture coordinates and polygon records. Returns 0, or -1 when the file cannot
/// be created or written.
[[nodiscard]] int write_fact(const char* path, PointerArray objects, int quality);

/// Reads every group of a FACT file into one custom-geometry object under the parent,
/// appended to created (groups without geometry included). Elements naming a corner the
/// group does not hold are refused. Returns 0, or -1 when the file cannot be opened or a
/// chunk size does not fit the file (what was read before is kept).
[[nodiscard]] int read_fact(const char* path, SceneMember& parent, PointerArray& created);

/// The 80-bit extended encoding of the format (12 bytes, see the writer) and back.
void EncodeFactExtended(double value, uint8_t out[12]);
double DecodeFactExtended(const uint8_t bytes[12]);
