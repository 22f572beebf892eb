#pragma once

#include "platform/gdi/Gdi.h"

#include <cstdint>

class qvColor;
class qvDevice;

/// A pen, brush or font that selects itself into a device and puts back what it displaced
/// when deselected or destroyed. Items are made on the stack for one drawing pass and
/// selected into one device at a time.
class qvDrawingItem {
public:
    qvDrawingItem() = default;
    qvDrawingItem(const qvDrawingItem&) = delete;
    qvDrawingItem& operator=(const qvDrawingItem&) = delete;
    virtual ~qvDrawingItem();

    virtual void Select(qvDevice& device);
    virtual void Deselect();
    /// Clears the object, the displaced object and the device (without freeing).
    virtual void Init();

    HGDIOBJ GetObject() const { return object; }

protected:
    HGDIOBJ object = nullptr;
    HGDIOBJ displaced = nullptr;
    qvDevice* device = nullptr;
};

/// A solid pen; black without a colour.
class qvPen : public qvDrawingItem {
public:
    qvPen(int32_t width, const qvColor* color);
    void Init() override {}
};

/// A solid brush. Selecting it also makes the device's text colour the brush's.
class qvBrush : public qvDrawingItem {
public:
    explicit qvBrush(const qvColor& color);
    /// From 16-bit channels (their high bytes are used).
    qvBrush(uint16_t red, uint16_t green, uint16_t blue);
    void Select(qvDevice& device) override;
    void Init() override {}

    HBRUSH GetBrush() const { return static_cast<HBRUSH>(object); }
    int32_t GetRed() const { return red; }
    int32_t GetGreen() const { return green; }
    int32_t GetBlue() const { return blue; }

private:
    void Make(int32_t r, int32_t g, int32_t b);

    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
};

/// A font. Only fonts made from a style keep their face name and so give the device an
/// anti-aliased text font; the other constructors make GDI fonts only.
class qvFont : public qvDrawingItem {
public:
    static constexpr int32_t kFaceSize = 256;
    /// 0: 11-pixel Arial, 1: 11-pixel bold, 2: 14-pixel, 3: 14-pixel bold; any other
    /// style the system's default font.
    explicit qvFont(int32_t style);
    qvFont(const char* face, int32_t height, bool bold, bool italic);
    /// The first two values are not used.
    qvFont(int32_t, int32_t, int32_t height, const char* face);
    void Select(qvDevice& device) override;
    void Init() override {}

    const char* GetFaceName() const { return faceName; }
    int32_t GetHeight() const { return height; }
    bool IsBold() const { return bold; }

private:
    char faceName[kFaceSize] = {};
    int32_t height = 0;
    bool bold = false;
};
