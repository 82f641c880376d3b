#pragma once

// Conversion between a wave's channel list (one sample array per channel) and
// an interleaved byte block (frames side by side) of any of the ten sample
// formats, in either byte order. The WAV and AIFF marshallers use it to write
// and read the sample-data chunks.

#include <cstdint>
#include <vector>

#include <boost/iterator/counting_iterator.hpp>
#include <boost/shared_ptr.hpp>

#include "GT/Com/Endian.h"
#include "GT/Com/Numeric.h"
#include "SL/Com/Model/BitDepth.h"
#include "SL/Com/Model/ChannelCollection.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace SL {

class CChannelInterleaver {
public:
    typedef boost::shared_ptr<std::vector<unsigned char>> CBlockPtr;

    // Channels to bytes. Arguments: the channels, their format A, the frames
    // to write (absolute), the block's format B and byte order. Frames of the
    // range outside channel 0's location are silence. An empty pointer when a
    // format is not one of the ten or the input cannot be laid out (a channel
    // missing or of another format, a channel not covering the frames taken
    // from channel 0, a reversed range, a block of 2 GiB or more); a pointer to
    // an empty block when there are no channels or no frames.
    static CBlockPtr Convert(CChannelCollection const& channels, CBitDepth channelFormat,
        GT::CRange<std::int32_t> range, CBitDepth dataFormat, GT::CEndianness::EEndian endian);

    // Bytes to channels: one channel of channelFormat per lane, each starting
    // at frame 0 with the block's whole frames, its peak level measured. An
    // empty pointer when a format is not one of the ten.
    static boost::shared_ptr<CChannelCollection> Convert(CWaveFormat const& format,
        std::vector<unsigned char> const& data, CBitDepth channelFormat, CBitDepth dataFormat,
        GT::CEndianness::EEndian endian, int channelCount);

    // Typed views across the untyped list.
    template <int N>
    class CCreator {
    public:
        // A view over a new list sharing the given list's channel objects.
        static boost::shared_ptr<CTypedChannelCollection<N>> Create(CChannelCollection const& channels)
        {
            boost::shared_ptr<CChannelCollection> shared(new CChannelCollection(channels, false));
            return boost::shared_ptr<CTypedChannelCollection<N>>(new CTypedChannelCollection<N>(shared));
        }

        // The list a view wraps.
        static boost::shared_ptr<CChannelCollection> Create(
            boost::shared_ptr<CTypedChannelCollection<N>> const& view)
        {
            if (!view) {
                return boost::shared_ptr<CChannelCollection>();
            }
            return view->mChannelCollection;
        }
    };

    // The silence sample of a sample type: 128 for unsigned 8-bit, zero
    // otherwise. The frame number is ignored.
    template <typename T>
    struct FZeroFiller {
        T operator()(std::int32_t) const
        {
            if constexpr (std::is_same<T, unsigned char>::value) {
                return static_cast<T>(128);
            } else {
                return T();
            }
        }
    };

    template <int A>
    static CBlockPtr Convert(CTypedChannelCollection<A> const& channels, GT::CRange<std::int32_t> range,
        CBitDepth dataFormat, GT::CEndianness::EEndian endian);
    template <int A, int B>
    static CBlockPtr Convert(CTypedChannelCollection<A> const& channels, GT::CRange<std::int32_t> range,
        GT::CEndianness::EEndian endian);

    template <int B>
    static boost::shared_ptr<CTypedChannelCollection<B>> Convert(CWaveFormat const& format,
        std::vector<unsigned char> const& data, CBitDepth dataFormat, GT::CEndianness::EEndian endian,
        int channelCount);
    template <int A, int B>
    static boost::shared_ptr<CTypedChannelCollection<B>> Convert(CWaveFormat const& format,
        std::vector<unsigned char> const& data, GT::CEndianness::EEndian endian, int channelCount);
};

} // namespace SL
