#pragma once

#include <cstddef>

// Counts the C++ heap allocations (operator new) made on this thread while a counter is alive.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    size_t count() const;

private:
    size_t start_;
};
