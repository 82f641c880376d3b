/*
 * Converts between a list of per-channel sample arrays and one interleaved byte block, in both
 * directions. Each public Convert switches on a run-time format code to pick a template instance,
 * first for the channel format and then for the block format. The innermost Convert<A, B> does the
 * work. Writing wraps the untyped list in a typed view through CCreator, checks the channels,
 * sizes the block and fills one lane per channel. Reading builds a typed view, gives every channel
 * the block's whole frames, converts each lane into its channel and measures the channel's peak
 * level.
 */
#include "SL/Com/Interleave/ChannelInterleaver.h"

#include <algorithm>
#include <limits>

#include "SL/Com/Interleave/InterleavedBuffer.h"
#include "SL/Com/Model/ChannelUtility.h"
#include "SL/Com/Model/SampleConverter.h"


namespace SL {

namespace {

// A block must stay addressable by the 32-bit byte counts of the file layers.
constexpr std::int64_t kMaximumBlockBytes = std::numeric_limits<std::int32_t>::max();

// Writes last - first converted samples through the lane iterator.
template <int A, int B>
typename CInterleavedBuffer<B>::COutputIterator WriteLane(typename CSampleType<A>::Type const* first,
    typename CSampleType<A>::Type const* last, typename CInterleavedBuffer<B>::COutputIterator out)
{
    // Returns the lane iterator just past the last written sample, so the caller can keep writing
    // the following frames of the same lane.
    return std::transform(first, last, out, CSampleBitDepthConverter<A, B, false>());
}

// Writes one silence sample through the lane iterator for each counted frame.
template <int B>
typename CInterleavedBuffer<B>::COutputIterator FillLane(std::int32_t first, std::int32_t last,
    typename CInterleavedBuffer<B>::COutputIterator out)
{
    typedef typename CSampleType<B>::Type T;
    // The counting iterators only supply the count last - first; FZeroFiller ignores the frame
    // number. When first equals last, nothing is written and the iterator comes back unchanged.
    return std::transform(boost::counting_iterator<std::int32_t>(first),
        boost::counting_iterator<std::int32_t>(last), out, CChannelInterleaver::FZeroFiller<T>());
}

} // namespace

CChannelInterleaver::CBlockPtr CChannelInterleaver::Convert(CChannelCollection const& channels,
    CBitDepth channelFormat, GT::CRange<std::int32_t> range, CBitDepth dataFormat,
    GT::CEndianness::EEndian endian)
{
    // CCreator<A>::Create builds a view over a new list that shares the channel objects, and the
    // second switch then picks the block format. For example, INTEGER16 channels written as
    // FLOAT32 reach Convert<eInteger16, eFloat32>.
    switch (channelFormat.GetValue()) {
#define QX_CASE(A)                                                                                      \
    case A:                                                                                             \
        return Convert<A>(*CCreator<A>::Create(channels), range, dataFormat, endian);
        QX_FOR_EACH_SAMPLE_FORMAT(QX_CASE)
#undef QX_CASE
    default:
        return CBlockPtr();
    }
}

template <int A>
CChannelInterleaver::CBlockPtr CChannelInterleaver::Convert(CTypedChannelCollection<A> const& channels,
    GT::CRange<std::int32_t> range, CBitDepth dataFormat, GT::CEndianness::EEndian endian)
{
    switch (dataFormat.GetValue()) {
#define QX_CASE(B)                                                                                      \
    case B:                                                                                             \
        return Convert<A, B>(channels, range, endian);
        QX_FOR_EACH_SAMPLE_FORMAT(QX_CASE)
#undef QX_CASE
    default:
        return CBlockPtr();
    }
}

template <int A, int B>
CChannelInterleaver::CBlockPtr CChannelInterleaver::Convert(CTypedChannelCollection<A> const& channels,
    GT::CRange<std::int32_t> range, GT::CEndianness::EEndian endian)
{
    // The stored width of one block sample, for example 3 for INTEGER24 (0x18 / 8).
    constexpr int bytes = CBitDepth::ToByteWidth(B);
    CChannelCollection const& list = *channels.mChannelCollection;
    int const count = static_cast<int>(list.size());
    // A reversed range gives an empty pointer, while an empty range or an empty list gives a
    // valid, empty block; callers can tell the two apart.
    if (range.mEnd < range.mBegin) {
        return CBlockPtr();
    }
    if (count == 0 || range.mBegin == range.mEnd) {
        return CBlockPtr(new std::vector<unsigned char>());
    }
    // Every channel must be a sampled channel of format A.
    for (boost::shared_ptr<IChannel> const& channel : list) {
        // This check runs before any typed access, so channels[i] below only ever meets a
        // CChannel<A>.
        if (!channel || dynamic_cast<CChannel<A> const*>(channel.get()) == nullptr) {
            return CBlockPtr();
        }
    }

    // The frames that hold samples, taken from channel 0; apart ranges give
    // the empty range at the requested begin so that all of it is silence.
    GT::CRange<std::int32_t> const location = channels[0].GetLocation();
    GT::CRange<std::int32_t> valid = GT::CRange<std::int32_t>::Intersection(location, range);
    // The explicit test does not rely on what Intersection returns for disjoint ranges. For
    // location [100, 200) and range [0, 50), valid becomes [0, 0) and all 50 frames are silence.
    // For range [150, 250), valid is [150, 200), so 50 frames are read and 50 are silence.
    if (location.mEnd < range.mBegin || range.mEnd < location.mBegin) {
        valid = GT::CRange<std::int32_t>(range.mBegin, range.mBegin);
    }
    // The samples are read in place between At(valid begin) and At(valid
    // end): a channel that does not cover those frames would be read outside
    // its samples.
    for (int i = 0; i < count; ++i) {
        GT::CRange<std::int32_t> const own = channels[static_cast<std::uint32_t>(i)].GetLocation();
        // Only a non-empty valid range is checked. With valid [150, 200), a channel at [160, 300)
        // fails because it starts after 150.
        if (valid.mBegin < valid.mEnd && (valid.mBegin < own.mBegin || own.mEnd < valid.mEnd)) {
            return CBlockPtr();
        }
    }

    // A block holds frames × bytes × channels bytes. For example, 48000 frames of INTEGER24 in 2
    // channels take 48000 × 3 × 2 = 288000 bytes. Anything above kMaximumBlockBytes is refused.
    std::int64_t const size = range.GetLength() * bytes * count;
    if (size > kMaximumBlockBytes) {
        return CBlockPtr();
    }
    CBlockPtr block(new std::vector<unsigned char>(static_cast<std::size_t>(size)));
    unsigned char* const begin = block->data();
    // The buffer spans the whole block with count lanes per frame, so one frame is bytes × count
    // long.
    CInterleavedBuffer<B> buffer(endian, begin, begin + size, count);
    for (int i = 0; i < count; ++i) {
        CChannel<A> const& channel = channels[static_cast<std::uint32_t>(i)];
        // The lane range [i, i + 1) makes each step of this iterator move exactly one frame within
        // channel i's column.
        typename CInterleavedBuffer<B>::COutputIterator lane = buffer.OutputBegin(GT::CRange<int>(i, i + 1));
        // Three segments fill the lane in frame order: leading silence from range.mBegin to
        // valid.mBegin, the samples, then trailing silence up to range.mEnd. Their lengths add up
        // to range.GetLength(). With range [150, 250) and valid [150, 200), that is 0 + 50 + 50
        // frames.
        lane = FillLane<B>(range.mBegin, valid.mBegin, lane);
        if (valid.mBegin < valid.mEnd) {
            // At(begin) and At(end) bound the channel's samples in memory for the absolute frames
            // of valid, which the check above keeps inside every channel.
            lane = WriteLane<A, B>(channel.At(valid.mBegin), channel.At(valid.mEnd), lane);
        }
        lane = FillLane<B>(valid.mEnd, range.mEnd, lane);
    }
    return block;
}

boost::shared_ptr<CChannelCollection> CChannelInterleaver::Convert(CWaveFormat const& format,
    std::vector<unsigned char> const& data, CBitDepth channelFormat, CBitDepth dataFormat,
    GT::CEndianness::EEndian endian, int channelCount)
{
    // The reverse direction. Convert<B> returns a typed view, and CCreator<B>::Create hands back
    // the list that view wraps. An empty view becomes an empty pointer.
    switch (channelFormat.GetValue()) {
#define QX_CASE(B)                                                                                      \
    case B:                                                                                             \
        return CCreator<B>::Create(Convert<B>(format, data, dataFormat, endian, channelCount));
        QX_FOR_EACH_SAMPLE_FORMAT(QX_CASE)
#undef QX_CASE
    default:
        return boost::shared_ptr<CChannelCollection>();
    }
}

template <int B>
boost::shared_ptr<CTypedChannelCollection<B>> CChannelInterleaver::Convert(CWaveFormat const& format,
    std::vector<unsigned char> const& data, CBitDepth dataFormat, GT::CEndianness::EEndian endian,
    int channelCount)
{
    // Here the switch picks A, the block's stored format; B stays the channel format chosen above.
    switch (dataFormat.GetValue()) {
#define QX_CASE(A)                                                                                      \
    case A:                                                                                             \
        return Convert<A, B>(format, data, endian, channelCount);
        QX_FOR_EACH_SAMPLE_FORMAT(QX_CASE)
#undef QX_CASE
    default:
        return boost::shared_ptr<CTypedChannelCollection<B>>();
    }
}

template <int A, int B>
boost::shared_ptr<CTypedChannelCollection<B>> CChannelInterleaver::Convert(CWaveFormat const& format,
    std::vector<unsigned char> const& data, GT::CEndianness::EEndian endian, int channelCount)
{
    constexpr int bytes = CBitDepth::ToByteWidth(A);
    // The view exists before any check, so a channelCount of zero or less returns a view on which
    // Initialize was never called.
    boost::shared_ptr<CTypedChannelCollection<B>> view(new CTypedChannelCollection<B>(format));
    if (channelCount <= 0) {
        return view;
    }
    // Integer division keeps only whole frames. For example, 10 bytes of INTEGER16 in 2 channels
    // give 10 / 2 / 2 = 2 frames, and the last 2 bytes are ignored.
    std::int64_t const frames = static_cast<std::int64_t>(data.size()) / bytes / channelCount;
    if (frames > std::numeric_limits<std::int32_t>::max()) {
        return boost::shared_ptr<CTypedChannelCollection<B>>();
    }
    // Initialize creates the channels before their location and samples are set.
    view->Initialize(channelCount);
    // New channels lie at [0, 0) already; a header may declare thousands.
    if (frames > 0) {
        // With frames of zero, SetLocation is skipped and the channels keep their initial
        // location.
        view->SetLocation(GT::CRange<std::int32_t>(0, static_cast<std::int32_t>(frames)));
    }
    // With no data, the channels exist but their peak level is never set.
    if (data.empty()) {
        return view;
    }
    if (frames == 0) {
        // Not one whole frame (a header may declare thousands of channels):
        // every channel is empty, so its peak level is 0.
        for (int i = 0; i < channelCount; ++i) {
            (*view)[static_cast<std::uint32_t>(i)].SetPeakLevel(0.0);
        }
        return view;
    }
    // Only whole frames are read; an incomplete last frame lies outside.
    unsigned char* const begin = const_cast<unsigned char*>(data.data());
    // The end must fall on a whole frame so that each lane's begin iterator meets InputEnd
    // exactly. For example, with 2 frames, 2 channels and 2 bytes, the end is begin + 8. Lane 1
    // starts at begin + 2 and after two 4-byte steps reaches begin + 10, which is where InputEnd
    // places lane 1.
    CInterleavedBuffer<A> buffer(endian, begin, begin + frames * channelCount * bytes, channelCount);
    for (int i = 0; i < channelCount; ++i) {
        CChannel<B>& channel = (*view)[static_cast<std::uint32_t>(i)];
        GT::CRange<int> const lane(i, i + 1);
        // Each lane yields frames samples, converted from A to B and written from the channel's
        // first sample on.
        std::transform(buffer.InputBegin(lane), buffer.InputEnd(lane), channel.Begin(),
            CSampleBitDepthConverter<A, B, false>());
        // The peak is measured only after all of the channel's samples are written.
        CChannelUtility<B>(channel).SetPeakLevel();
    }
    return view;
}

} // namespace SL
