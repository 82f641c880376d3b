#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Linux/Source/FileDialogBase.h"

namespace {

TEST(FileDialogBaseTest, ByteSizesGetAThousandsSeparator)
{
    struct {
        std::uint64_t mValue;
        char const* mText;
    } const cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {65536, "65,536"},
        {1234567, "1,234,567"},
        {100000000, "100,000,000"},
        {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.mText, CFileDialogBase::GetByteSizeStr(c.mValue)) << c.mValue;
    }
}

} // namespace
