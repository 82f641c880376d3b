#pragma once

#include <cstddef>

namespace GT {

// Scratch memory for large working buffers, handed out uncleared. Blocks of
// a megabyte or more are mapped on their own, aligned to and rounded up to
// 2 MiB, and the system is asked to back them with huge pages: touching the
// first megabytes of a fresh block then costs a few faults instead of one per
// 4 KiB page, which is most of what a short task spends on its buffers.
// Where huge pages are not to be had the block behaves as any other.
class CWorkingMemory {
public:
    CWorkingMemory() = default;
    ~CWorkingMemory();
    CWorkingMemory(CWorkingMemory const&) = delete;
    CWorkingMemory& operator=(CWorkingMemory const&) = delete;

    // Room for at least bytes, suitably aligned for any scalar; what was
    // there is not kept when the block grows. Throws std::bad_alloc.
    void* Reserve(std::size_t bytes);
    std::size_t GetSize() const { return mSize; }

private:
    void Release();

    void* mData = nullptr;
    std::size_t mSize = 0;
    // Whether the block is a mapping of its own (else from operator new).
    bool mMapped = false;
};

} // namespace GT
