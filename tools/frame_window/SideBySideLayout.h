#pragma once

#include "toolkit/qvFrameTree.h"

#include <cstdint>
#include <memory>

/// A layout of two frames side by side in `area`, split `split` pixels from its left, each
/// holding one panel (used by the frame-window program and its benchmark).
inline void MakeSideBySideLayout(qvFrameTree& layout, const qvRect& area, int32_t split, int32_t leftPanel,
                                 int32_t rightPanel) {
    layout.root = std::make_unique<qvFrameTreeNode>();
    layout.root->frameRect = area;
    layout.root->splitDirection = 1;
    layout.root->splitAmount = split;
    layout.root->first = std::make_unique<qvFrameTreeNode>();
    layout.root->first->frameRect = qvRect(area.left, area.top, area.left + split, area.bottom);
    layout.root->first->panels = {leftPanel};
    layout.root->second = std::make_unique<qvFrameTreeNode>();
    layout.root->second->frameRect = qvRect(area.left + split, area.top, area.right, area.bottom);
    layout.root->second->panels = {rightPanel};
}
