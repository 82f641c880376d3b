#include "GT/Linux/WorkingMemory.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace GT {

namespace {

// Huge pages on x86-64 and most other targets; a larger one only means less
// of the block is backed by them.
std::size_t const kHugePage = std::size_t(2) << 20;
// Below this a block comes from the ordinary heap.
std::size_t const kMappedMinimum = std::size_t(1) << 20;

} // namespace

CWorkingMemory::~CWorkingMemory() {
    Release();
}

void CWorkingMemory::Release() {
    if (mData != nullptr) {
        if (mMapped) {
            ::munmap(mData, mSize);
        } else {
            ::operator delete(mData);
        }
    }
    mData = nullptr;
    mSize = 0;
    mMapped = false;
}

void* CWorkingMemory::Reserve(std::size_t bytes) {
    if (mData != nullptr && bytes <= mSize) {
        return mData;
    }
    Release();
    if (bytes < kMappedMinimum) {
        mData = ::operator new(bytes == 0 ? 1 : bytes);
        mSize = bytes;
        return mData;
    }
    if (bytes > SIZE_MAX - 2 * kHugePage) {
        throw std::bad_alloc();
    }
    std::size_t const size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // Mapped with a huge page's worth of slack, then trimmed to an aligned
    // block, so that every huge page of it can be backed by one.
    std::size_t const mapped = size + kHugePage;
    void* const raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        throw std::bad_alloc();
    }
    std::uintptr_t const begin = reinterpret_cast<std::uintptr_t>(raw);
    std::uintptr_t const aligned = (begin + kHugePage - 1) / kHugePage * kHugePage;
    std::size_t const head = aligned - begin;
    std::size_t const tail = mapped - head - size;
    if (head != 0) {
        ::munmap(raw, head);
    }
    if (tail != 0) {
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    }
    mData = reinterpret_cast<void*>(aligned);
    mSize = size;
    mMapped = true;
#if defined(MADV_HUGEPAGE)
    // Only advice: refused or not, the block works the same.
    ::madvise(mData, mSize, MADV_HUGEPAGE);
#endif
    return mData;
}

} // namespace GT
