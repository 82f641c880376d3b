/*
 * Builds SL's Vorc iterators over a list of per-channel files: each path becomes one stream
 * carrying one channel. The bit widths come from the QX-310 descriptor, whose values the QX-720
 * shares. An input is sized from its first file. An output starts with zero frames and a finalizer
 * that flushes the last block.
 */
#include "QX/Com/VorcFileSampleIteratorFactory.h"

#include <algorithm>
#include <limits>

#include "GT/Com/Numeric.h"
#include "QX/Com/TargetDescriptor.h"
#include "SL/Com/File/DataSource.h"

namespace QX {

namespace {

// The last, partial block is written once; the iterator calls this once per
// file and only the first call finds samples pending.
class CFinalizer {
public:
    // The written range is not needed; the flush alone decides the result.
    static bool Finalize(SL::CVorcFileOutputSampleIterator& iterator, GT::CRange<std::int32_t> const& /*written*/)
    {
        return iterator.FinalFlush();
    }
};

// Describes the set as one interleaved 16-bit 44.1 kHz stream in the platform's byte order, with
// one channel per path.
SL::CSampleAttribute StreamAttribute(std::size_t channels, std::int32_t frames)
{
    return SL::CSampleAttribute(SL::CBitDepth(SL::CBitDepth::eInteger16), 44100.0, static_cast<int>(channels),
                                frames, GT::CEndianness::sPlatform);
}

} // namespace

boost::shared_ptr<SL::IInputSampleIterator> CVorcFileSampleIteratorFactory::CreateInput(
    std::vector<std::string> const& paths, bool lofi, std::int32_t frames)
{
    if (paths.empty())
        return boost::shared_ptr<SL::IInputSampleIterator>();
    std::vector<boost::shared_ptr<std::istream>> streams;
    for (std::string const& path : paths) {
        boost::shared_ptr<std::istream> stream = SL::CFileDataSource(path, false).CreateInputStream();
        if (!stream)
            return boost::shared_ptr<SL::IInputSampleIterator>();
        streams.push_back(stream);
    }

    std::istream& first = *streams.front();
    first.seekg(0, std::ios::end);
    std::streamoff const end = first.tellg();
    // clear() drops an error state the seek may have set; a failed tellg answers -1, which is
    // taken as 0 bytes.
    first.clear();
    std::int64_t const size = end < 0 ? 0 : static_cast<std::int64_t>(end);

    CTargetDescriptor const descriptor(eTargetQx310);
    std::int64_t const bits = lofi ? descriptor.GetLofiEncodeBitsPerSample() : descriptor.GetEncodeBitsPerSample();

    // For example, at 8 bits a 1000-byte file gives 1000 frames when frames is negative, and 2000
    // at the lo-fi width of 4 bits. Asking 1200 frames at 8 bits fails the check below, since 1000
    // < 1200. Only the first file's length is checked.
    std::int64_t wanted = frames;
    if (wanted < 0) {
        // A stream position is a 32-bit frame number: a larger file is read
        // as far as that reaches.
        wanted = std::min<std::int64_t>(size * 8 / bits, std::numeric_limits<std::int32_t>::max());
    }
    if (size < wanted * bits / 8)
        return boost::shared_ptr<SL::IInputSampleIterator>();

    // Each file carries exactly one channel, in the order of the paths.
    std::vector<int> const channelsPerStream(paths.size(), 1);
    return boost::shared_ptr<SL::IInputSampleIterator>(new SL::CVorcFileInputSampleIterator(
        static_cast<int>(bits), StreamAttribute(paths.size(), static_cast<std::int32_t>(wanted)), channelsPerStream,
        streams, 0));
}

boost::shared_ptr<SL::CVorcFileOutputSampleIterator> CVorcFileSampleIteratorFactory::CreateOutput(
    std::vector<std::string> const& paths)
{
    if (paths.empty())
        return boost::shared_ptr<SL::CVorcFileOutputSampleIterator>();
    std::vector<boost::shared_ptr<std::ostream>> streams;
    for (std::string const& path : paths) {
        boost::shared_ptr<std::ostream> stream = SL::CFileDataSource(path, false).CreateOutputStream();
        if (!stream)
            return boost::shared_ptr<SL::CVorcFileOutputSampleIterator>();
        streams.push_back(stream);
    }
    // An import never codes at the lo-fi width, whatever the pad's setting.
    int const bits = static_cast<int>(CTargetDescriptor(eTargetQx310).GetEncodeBitsPerSample());
    std::vector<int> const channelsPerStream(paths.size(), 1);
    // The output starts with a frame count of 0, may write any frame from 0 up to the largest
    // 32-bit value, and ends through CFinalizer::Finalize.
    return boost::shared_ptr<SL::CVorcFileOutputSampleIterator>(new SL::CVorcFileOutputSampleIterator(
        bits, StreamAttribute(paths.size(), 0), channelsPerStream, streams,
        GT::CRange<std::int32_t>(0, std::numeric_limits<std::int32_t>::max()), &CFinalizer::Finalize));
}

} // namespace QX
