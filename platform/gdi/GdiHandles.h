#pragma once

#include "platform/Win32Types.h"

// The drawing layer's handle types, for headers that only hold handles (Gdi.h has the
// calls and records).

struct NativePen;
struct NativeBrush;
struct NativeFont;
struct NativeRegion;
struct BitmapObject;

using HPEN = NativePen*;
using HBRUSH = NativeBrush*;
using HFONT = NativeFont*;
using HRGN = NativeRegion*;
using HBITMAP = BitmapObject*;
