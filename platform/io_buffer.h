#pragma once
// Memory the kernel copies file data into or out of. A copy through the
// kernel (read, write) is fastest where both sides sit alike within a
// cache line, and the page cache's side starts on a page; a block from
// malloc starts 16 bytes into one. Measured on x86-64 with 1 MiB reads and
// writes of a 442 MB file: 0.135 s from a page-aligned buffer, 0.275 s
// from one 16 bytes further on.

#include <cstddef>
#include <new>
#include <vector>

namespace quarrow {

template <typename T>
struct PageAligned {
    using value_type = T;
    static constexpr std::align_val_t kAlignment{4096};

    PageAligned() = default;
    template <typename U>
    PageAligned(const PageAligned<U>&) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(::operator new(count * sizeof(T), kAlignment)); }
    void deallocate(T* pointer, std::size_t) noexcept { ::operator delete(pointer, kAlignment); }

    template <typename U>
    bool operator==(const PageAligned<U>&) const noexcept {
        return true;
    }
};

// A buffer for the reads and writes of file data.
using IoBuffer = std::vector<unsigned char, PageAligned<unsigned char>>;

} // namespace quarrow
