#include "GT/Linux/WorkingMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(WorkingMemory, SmallAndLargeBlocksAreWritableAndKeptWhileTheyFit) {
    GT::CWorkingMemory memory;
    EXPECT_EQ(memory.GetSize(), 0u);
    // Small blocks come from the heap, large ones are mapped on their own,
    // aligned to and rounded up to 2 MiB.
    struct Case {
        std::size_t bytes;
        bool mapped;
    };
    for (Case const c : {Case{1000, false}, Case{(std::size_t(1) << 20) - 8, false}, Case{std::size_t(1) << 20, true},
             Case{(std::size_t(5) << 20) + 3, true}}) {
        SCOPED_TRACE(c.bytes);
        void* const block = memory.Reserve(c.bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(memory.GetSize(), c.bytes);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
        if (c.mapped) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (std::size_t(2) << 20), 0u);
            EXPECT_EQ(memory.GetSize() % (std::size_t(2) << 20), 0u);
        }
        std::memset(block, 0x5A, c.bytes);
        EXPECT_EQ(static_cast<unsigned char*>(block)[c.bytes - 1], 0x5A);
    }
    // A request that fits keeps the block and what is in it.
    std::size_t const size = memory.GetSize();
    unsigned char* const kept = static_cast<unsigned char*>(memory.Reserve(64));
    EXPECT_EQ(memory.GetSize(), size);
    EXPECT_EQ(kept[10], 0x5A);
}

} // namespace
