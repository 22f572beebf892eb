#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>
#include <memory>
#include <vector>

class qvCaption;
class qvColor;
class qvFill;

/// The base of the Object panel's pages: a tab-ordered window that makes the page's static
/// captions and coloured fill pieces and owns them, so that a page lays out only its
/// interactive controls. Captions are deleted before fills, each list from the last one.
class DravTabBase : public qvTabbedWindow {
public:
    DravTabBase(const qvRect& frame, qvWindow* parent);
    ~DravTabBase() override;

    virtual qvCaption* AddCaption(const qvRect& frame, qvWindow* parent, const char* text, int32_t captionKind,
                                  int32_t alignment, const qvColor* fillColor, bool filled, int32_t offsetX,
                                  int32_t offsetY);
    virtual qvFill* AddFills(const qvRect& frame, qvWindow* parent, const qvColor& color);

    int32_t CaptionCount() const { return int32_t(captions.size()); }
    int32_t FillCount() const { return int32_t(fills.size()); }

private:
    std::vector<std::unique_ptr<qvCaption>> captions;
    std::vector<std::unique_ptr<qvFill>> fills;
};
