// UninitializedAllocator: an allocator that leaves I/O buffers unzeroed.
#pragma once

#include <memory>
#include <new>
#include <utility>

namespace textops {

// An allocator whose vector leaves new bytes as they come from the heap
// instead of zeroing them: for I/O buffers that are always written before
// they are read. A zeroed megabyte per file is a large share of the time spent
// on a tree of small files.
template <class T>
class UninitializedAllocator : public std::allocator<T> {
public:
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept
    {
    }

    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U; // default-initialised: no zeroing
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

} // namespace textops
