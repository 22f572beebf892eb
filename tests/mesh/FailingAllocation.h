#pragma once

/// While it lives, allocation number `failing` (counted from 1) made through the global
/// operator new throws std::bad_alloc; the others go through as usual. The test program
/// replaces operator new and delete for this (FailingAllocation.cpp).
class FailingAllocation {
public:
    explicit FailingAllocation(long failing);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    /// Whether the allocation to fail was asked for.
    bool Failed() const;
};
