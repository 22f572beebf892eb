#pragma once

#include <cstdint>

// The basic Win32 value and handle types, shared by every part of the platform layer
// (windows and messages, device contexts and GDI objects, fonts, movie files). Handles are
// pointers to the layer's own records; system code only passes them around.

struct NativeWindow;
struct NativeDC;
struct NativeGdiObject;

using HWND = NativeWindow*;
using HDC = NativeDC*;
using HGDIOBJ = void*;

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using COLORREF = uint32_t;

/// A point in pixels.
struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};

/// A size in pixels.
struct SIZE {
    int32_t cx = 0;
    int32_t cy = 0;
};

/// A rectangle: left and top inside, right and bottom just outside.
struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
