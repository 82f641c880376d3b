// Reads arbitrary bytes as a pad's Vorc files through the input sample
// iterator and walks it to the end, then seeks to a fuzzed frame and walks
// again. Nothing may crash, hang or allocate from the file's contents; the
// iterator never hands out more samples than its frame range holds, and one
// that stays valid hands out all of them.
//
// Input layout: width selector, channel selector, 2 bytes of frame count,
// 2 bytes of seek frame, 1 byte of start offset, then the file bytes (split
// in two halves for a stereo pair).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "SL/Com/Codec/VorcFileSampleIterator.h"

namespace {

int64_t VorcFileFuzzWalk(SL::CVorcFileInputSampleIterator& iterator, int64_t limit)
{
    int64_t count = 0;
    while (iterator.HasNext()) {
        static_cast<void>(iterator.Get());
        iterator.Next();
        if (++count > limit)
            __builtin_trap();
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7)
        return 0;
    int const bits = 4 + data[0] % 5;
    int const channels = 1 + data[1] % 2;
    int32_t const frames = static_cast<int32_t>((data[2] << 8) | data[3]);
    int32_t const seek = static_cast<int32_t>((data[4] << 8) | data[5]) - 16;
    int32_t const startOffset = data[6] % 8;
    std::string const body(reinterpret_cast<char const*>(data) + 7, size - 7);

    std::vector<boost::shared_ptr<std::istream>> streams;
    if (channels == 1) {
        streams.emplace_back(new std::istringstream(body));
    } else {
        size_t const half = body.size() / 2;
        streams.emplace_back(new std::istringstream(body.substr(0, half)));
        streams.emplace_back(new std::istringstream(body.substr(half)));
    }
    SL::CSampleAttribute const attribute(SL::CBitDepth(SL::CBitDepth::eInteger16), 44100.0, channels, frames,
                                         GT::CEndianness::sPlatform);
    SL::CVorcFileInputSampleIterator iterator(bits, attribute, std::vector<int>(streams.size(), 1), streams,
                                              startOffset);
    int64_t const total = int64_t(frames) * channels;
    int64_t const count = VorcFileFuzzWalk(iterator, total);
    if (iterator.IsValid() && count != total)
        __builtin_trap();

    iterator.SetLocation(seek);
    int64_t const from = seek < 0 ? 0 : seek;
    int64_t const rest = from >= frames ? 0 : (frames - from) * channels;
    int64_t const again = VorcFileFuzzWalk(iterator, rest);
    if (iterator.IsValid() && again != rest)
        __builtin_trap();
    return 0;
}
