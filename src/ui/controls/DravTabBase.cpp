/*
 * Makes the fixed decoration of a page on request and keeps it alive until the page is destroyed;
 * callers get plain pointers to pieces they must not delete.
 */
#include "ui/controls/DravTabBase.h"

#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvDivider.h"

DravTabBase::DravTabBase(const qvRect& frame, qvWindow* parent) : qvTabbedWindow(frame, parent, nullptr) {}

// Popping one by one fixes the order, because a vector leaves unspecified the order in which it
// destroys its elements.
DravTabBase::~DravTabBase() {
    while (!captions.empty()) captions.pop_back();
    while (!fills.empty()) fills.pop_back();
}

qvCaption* DravTabBase::AddCaption(const qvRect& frame, qvWindow* parent, const char* text, int32_t captionKind,
                                   int32_t alignment, const qvColor* fillColor, bool filled, int32_t offsetX,
                                   int32_t offsetY) {
    captions.push_back(
        std::make_unique<qvCaption>(frame, parent, text, captionKind, alignment, fillColor, filled, offsetX, offsetY));
    return captions.back().get();
}

qvFill* DravTabBase::AddFills(const qvRect& frame, qvWindow* parent, const qvColor& color) {
    fills.push_back(std::make_unique<qvFill>(frame, parent, color, false));
    return fills.back().get();
}
