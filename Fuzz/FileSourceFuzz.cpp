// Writes arbitrary bytes to a private temporary file and opens it as the
// file factories do: the input iterator is walked to its end and the input
// buffer measured for its peak levels. Nothing may crash or hang, the walk
// must end within the file, and (the data range being clamped to the file's
// real length) no read inside the range may come up short.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SL/Com/File/FileSampleBufferFactory.h"
#include "SL/Com/File/FileSampleIteratorFactory.h"

namespace {

// One temporary file per process, removed at exit.
std::string const& FileSourceFuzzPath()
{
    static std::string const path = [] {
        char const* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/qx-filesource-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        int const fd = ::mkstemp(buffer.data());
        if (fd < 0) {
            std::abort();
        }
        ::close(fd);
        std::string made(buffer.data());
        static std::string remove;
        remove = made;
        std::atexit([] { std::remove(remove.c_str()); });
        return made;
    }();
    return path;
}

template <int N>
std::int64_t FileSourceFuzzWalk(SL::IInputSampleIterator& iterator)
{
    auto& typed = static_cast<SL::CFileInputSampleIterator<N>&>(iterator);
    std::int64_t count = 0;
    double sum = 0.0;
    while (typed.HasNext()) {
        sum += static_cast<double>(typed.Get());
        (void)typed.GetLocation();
        typed.Next();
        ++count;
    }
    (void)sum;
    typed.SetLocation(0);
    (void)typed.Get();
    return count;
}

std::int64_t FileSourceFuzzWalk(SL::IInputSampleIterator& iterator)
{
    switch (iterator.GetAttribute().mBitDepth.GetValue()) {
    case SL::CBitDepth::eInteger8S: return FileSourceFuzzWalk<SL::CBitDepth::eInteger8S>(iterator);
    case SL::CBitDepth::eInteger8: return FileSourceFuzzWalk<SL::CBitDepth::eInteger8>(iterator);
    case SL::CBitDepth::eInteger16: return FileSourceFuzzWalk<SL::CBitDepth::eInteger16>(iterator);
    case SL::CBitDepth::eInteger24: return FileSourceFuzzWalk<SL::CBitDepth::eInteger24>(iterator);
    case SL::CBitDepth::eInteger32: return FileSourceFuzzWalk<SL::CBitDepth::eInteger32>(iterator);
    case SL::CBitDepth::eFloat32: return FileSourceFuzzWalk<SL::CBitDepth::eFloat32>(iterator);
    case SL::CBitDepth::eFloat64: return FileSourceFuzzWalk<SL::CBitDepth::eFloat64>(iterator);
    default: __builtin_trap();  // the factory makes iterators of these formats only
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string const& path = FileSourceFuzzPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
        if (!out) {
            std::abort();
        }
    }
    boost::shared_ptr<SL::IInputSampleIterator> iterator = SL::CFileSampleIteratorFactory().Create(path);
    if (iterator) {
        SL::CSampleAttribute const attribute = iterator->GetAttribute();
        if (attribute.mChannelCount <= 0) {
            __builtin_trap();
        }
        std::int64_t const count = FileSourceFuzzWalk(*iterator);
        std::int64_t const width = attribute.mBitDepth.GetByteWidth();
        if (!iterator->IsValid() || count * width > static_cast<std::int64_t>(size) ||
            count / attribute.mChannelCount < attribute.mFrameCount) {
            __builtin_trap();  // a clamped range reads whole, and no further than the file
        }
    }
    boost::shared_ptr<SL::ISampleBuffer> buffer = SL::CFileSampleBufferFactory().Create(path);
    if (buffer) {
        std::vector<double> const peak = buffer->GetPeakLevel();
        if (peak.size() != static_cast<std::size_t>(buffer->GetAttribute().mChannelCount)) {
            __builtin_trap();
        }
        if (dynamic_cast<SL::IFileSampleBufferMixin&>(*buffer).Finalize()) {
            __builtin_trap();  // a buffer for reading writes no header
        }
    }
    return 0;
}
