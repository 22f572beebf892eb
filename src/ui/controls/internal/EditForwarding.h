#pragma once

#include "toolkit/qvWindow.h"

namespace controls::detail {

/// A control whose edit commands (cut, copy, paste, duplicate and the questions before them)
/// are its parent's: the timeline's rows and segments leave them to the multi-track control.
template <class Base>
class ForwardsEditCommands : public Base {
public:
    using Base::Base;
    bool TakesEditCommands() override { return Up() != nullptr && Up()->TakesEditCommands(); }
    bool CanCopy() override { return Up() != nullptr && Up()->CanCopy(); }
    bool CanPaste() override { return Up() != nullptr && Up()->CanPaste(); }
    bool Cut() override { return Up() != nullptr && Up()->Cut(); }
    bool Copy() override { return Up() != nullptr && Up()->Copy(); }
    bool Paste() override { return Up() != nullptr && Up()->Paste(); }
    bool Duplicate() override { return Up() != nullptr && Up()->Duplicate(); }

private:
    qvWindow* Up() const { return this->GetParent(); }
};

}  // namespace controls::detail
