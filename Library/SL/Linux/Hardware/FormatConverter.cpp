/*
 * Converts interleaved, packed linear-PCM frames from one stream format to another, pulling source
 * blocks on demand from a caller's input procedure. Create validates both formats into CLayout
 * values and, when the rates differ, makes two libsamplerate states: one driven by its callback
 * (ResamplerCallback) and one driven by src_process (ResampleStream), chosen per fill by
 * mContinuous. Within a fill, source samples are decoded to floats already mapped to the
 * destination's channel count, resampled if needed, then encoded. Same-kind, same-channel,
 * same-rate conversions copy bytes, swapping them when only the byte order differs. Pending source
 * pointers, decoded leftovers and end flags persist between fills until Reset.
 */
#include "SL/Linux/Hardware/FormatConverter.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace AudioHardware {

namespace {

// Frames converted per step; the blocks are sized for it.
constexpr std::uint32_t kBlockFrames = 1024;

// Assembles up to four bytes into an unsigned value. Big-endian takes the first byte as most
// significant and little-endian the last, so bytes 01 02 read 0x0102 big-endian and 0x0201
// little-endian.
std::uint32_t LoadUnsigned(unsigned char const* p, std::uint32_t bytes, bool isBigEndian)
{
    std::uint32_t value = 0;
    if (isBigEndian) {
        for (std::uint32_t i = 0; i < bytes; ++i)
            value = (value << 8) | p[i];
    } else {
        for (std::uint32_t i = bytes; i > 0; --i)
            value = (value << 8) | p[i - 1];
    }
    return value;
}

// Inverse of LoadUnsigned: writes the low bytes of value, least significant byte last for
// big-endian and first for little-endian; bits above bytes*8 are dropped.
void StoreUnsigned(unsigned char* p, std::uint32_t bytes, bool isBigEndian, std::uint32_t value)
{
    if (isBigEndian) {
        for (std::uint32_t i = bytes; i > 0; --i) {
            p[i - 1] = static_cast<unsigned char>(value & 0xFF);
            value >>= 8;
        }
    } else {
        for (std::uint32_t i = 0; i < bytes; ++i) {
            p[i] = static_cast<unsigned char>(value & 0xFF);
            value >>= 8;
        }
    }
}

// Integer scales: a value is divided by the format's largest value, as the
// sound library's own conversion rule does, so that integer -> float ->
// integer gives the value back.
constexpr double kScale8 = 127.0;
constexpr double kScale16 = 32767.0;
constexpr double kScale24 = 8388607.0;
constexpr double kScale32 = 2147483647.0;

float Decode(CFormatConverter::CLayout const& layout, unsigned char const* p)
{
    switch (layout.mKind) {
    case CFormatConverter::eUnsigned8:
        // Unsigned 8-bit is offset by 128, so byte 0x80 decodes to 0.0, 0xFF to 1.0 and 0x00 to
        // about -1.008.
        return static_cast<float>((static_cast<int>(p[0]) - 128) / kScale8);
    case CFormatConverter::eSigned8:
        return static_cast<float>(static_cast<std::int8_t>(p[0]) / kScale8);
    case CFormatConverter::eSigned16:
        return static_cast<float>(static_cast<std::int16_t>(LoadUnsigned(p, 2, layout.mIsBigEndian)) / kScale16);
    case CFormatConverter::eSigned24: {
        std::uint32_t const raw = LoadUnsigned(p, 3, layout.mIsBigEndian);
        // Shifting the 24-bit value to the top of 32 bits and back sign-extends it: 0xFFFFFF
        // becomes -1, 0x800000 becomes -8388608.
        std::int32_t const value = static_cast<std::int32_t>(raw << 8) >> 8;
        return static_cast<float>(value / kScale24);
    }
    case CFormatConverter::eSigned32:
        return static_cast<float>(static_cast<std::int32_t>(LoadUnsigned(p, 4, layout.mIsBigEndian)) / kScale32);
    case CFormatConverter::eFloat32: {
        std::uint32_t const raw = LoadUnsigned(p, 4, layout.mIsBigEndian);
        float value;
        // The 32 bits are reinterpreted as a float, not scaled.
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    case CFormatConverter::eFloat64: {
        // A double is read as two 32-bit words, each in the stream's byte order; the high word
        // comes first for big-endian and second for little-endian.
        std::uint64_t const high = LoadUnsigned(p + (layout.mIsBigEndian ? 0 : 4), 4, layout.mIsBigEndian);
        std::uint64_t const low = LoadUnsigned(p + (layout.mIsBigEndian ? 4 : 0), 4, layout.mIsBigEndian);
        std::uint64_t const raw = (high << 32) | low;
        double value;
        std::memcpy(&value, &raw, sizeof value);
        return static_cast<float>(value);
    }
    }
    // Not reached for the kinds ToLayout assigns, which are all handled above.
    return 0.0f;
}

// Scales, rounds half away from zero and clamps to [low, high]. Example: 0.5 at scale 32767 is
// 16383.5, rounded to 16384; 2.0 clamps to 32767.
std::int64_t RoundClip(double value, double scale, std::int64_t low, std::int64_t high)
{
    double const scaled = value * scale;
    // The comparison fails only for NaN, which would fail both clamp tests below and reach the
    // cast.
    if (!(scaled == scaled))
        return 0;
    double const rounded = scaled >= 0.0 ? std::floor(scaled + 0.5) : std::ceil(scaled - 0.5);
    if (rounded <= static_cast<double>(low))
        return low;
    if (rounded >= static_cast<double>(high))
        return high;
    return static_cast<std::int64_t>(rounded);
}

void Encode(CFormatConverter::CLayout const& layout, float value, unsigned char* p)
{
    switch (layout.mKind) {
    case CFormatConverter::eUnsigned8:
        // Encoded as signed and then offset by 128, so 0.0 gives 0x80, the SilenceByte value for
        // unsigned 8-bit.
        p[0] = static_cast<unsigned char>(RoundClip(value, kScale8, -128, 127) + 128);
        return;
    case CFormatConverter::eSigned8:
        p[0] = static_cast<unsigned char>(static_cast<std::int8_t>(RoundClip(value, kScale8, -128, 127)));
        return;
    case CFormatConverter::eSigned16:
        StoreUnsigned(p, 2, layout.mIsBigEndian,
                      static_cast<std::uint16_t>(static_cast<std::int16_t>(RoundClip(value, kScale16, -32768, 32767))));
        return;
    case CFormatConverter::eSigned24:
        // The mask keeps the 24 two's-complement bits of a negative value, e.g. -1 is stored as
        // 0xFFFFFF.
        StoreUnsigned(p, 3, layout.mIsBigEndian,
                      static_cast<std::uint32_t>(RoundClip(value, kScale24, -8388608, 8388607)) & 0xFFFFFFu);
        return;
    case CFormatConverter::eSigned32:
        StoreUnsigned(p, 4, layout.mIsBigEndian,
                      static_cast<std::uint32_t>(RoundClip(value, kScale32, -2147483648LL, 2147483647LL)));
        return;
    case CFormatConverter::eFloat32: {
        std::uint32_t raw;
        std::memcpy(&raw, &value, sizeof raw);
        StoreUnsigned(p, 4, layout.mIsBigEndian, raw);
        return;
    }
    case CFormatConverter::eFloat64: {
        double const wide = value;
        std::uint64_t raw;
        std::memcpy(&raw, &wide, sizeof raw);
        // Written as two words in the same order Decode reads them, so a round trip keeps the
        // value.
        StoreUnsigned(p + (layout.mIsBigEndian ? 0 : 4), 4, layout.mIsBigEndian, static_cast<std::uint32_t>(raw >> 32));
        StoreUnsigned(p + (layout.mIsBigEndian ? 4 : 0), 4, layout.mIsBigEndian, static_cast<std::uint32_t>(raw));
        return;
    }
    }
}

// Source frames into floats of the destination's channel count.
void DecodeFrames(CFormatConverter::CLayout const& from, std::uint32_t toChannels, unsigned char const* data,
                  std::uint32_t frames, float* out)
{
    // Three channel cases, matching those Create accepts: equal counts decode sample by sample;
    // mono is copied to every destination channel; otherwise (stereo to mono) the first two
    // samples are averaged.
    for (std::uint32_t f = 0; f < frames; ++f, data += from.mBytesPerFrame) {
        if (from.mChannels == toChannels) {
            for (std::uint32_t c = 0; c < toChannels; ++c)
                *out++ = Decode(from, data + c * from.mBytesPerSample);
        } else if (from.mChannels == 1) {
            float const value = Decode(from, data);
            for (std::uint32_t c = 0; c < toChannels; ++c)
                *out++ = value;
        } else {
            float const left = Decode(from, data);
            float const right = Decode(from, data + from.mBytesPerSample);
            *out++ = 0.5f * (left + right);
        }
    }
}

void EncodeFrames(CFormatConverter::CLayout const& to, float const* in, std::uint32_t frames, unsigned char* data)
{
    // in holds frames times destination channels floats, already in destination channel order.
    std::uint32_t const samples = frames * to.mChannels;
    for (std::uint32_t s = 0; s < samples; ++s, data += to.mBytesPerSample)
        Encode(to, in[s], data);
}

} // namespace

bool CFormatConverter::ToLayout(AudioStreamBasicDescription const& format, CLayout& layout)
{
    // Accepts only one frame per packet, at least one channel and a positive, finite sample rate;
    // the rate test is written so that NaN fails too.
    if (format.mFormatID != kAudioFormatLinearPCM || format.mFramesPerPacket != 1 || format.mChannelsPerFrame < 1)
        return false;
    if (!(format.mSampleRate > 0.0) || !std::isfinite(format.mSampleRate))
        return false;
    bool const isFloat = (format.mFormatFlags & kAudioFormatFlagIsFloat) != 0;
    layout.mIsBigEndian = (format.mFormatFlags & kAudioFormatFlagIsBigEndian) != 0;
    layout.mChannels = format.mChannelsPerFrame;
    // Bit depth picks the sample kind: 8 is signed only with the signed flag, 16 and 24 must be
    // integer, 32 may be either, and 64 must be float; other depths fail.
    switch (format.mBitsPerChannel) {
    case 8:
        if (isFloat)
            return false;
        layout.mKind = (format.mFormatFlags & kAudioFormatFlagIsSignedInteger) != 0 ? eSigned8 : eUnsigned8;
        break;
    case 16:
        if (isFloat)
            return false;
        layout.mKind = eSigned16;
        break;
    case 24:
        if (isFloat)
            return false;
        layout.mKind = eSigned24;
        break;
    case 32:
        layout.mKind = isFloat ? eFloat32 : eSigned32;
        break;
    case 64:
        if (!isFloat)
            return false;
        layout.mKind = eFloat64;
        break;
    default:
        return false;
    }
    // Example: 24-bit stereo gives 3 bytes per sample and 6 per frame, so a format that pads
    // samples to 4 bytes (8 per frame) is refused by the check below.
    layout.mBytesPerSample = format.mBitsPerChannel / 8;
    layout.mBytesPerFrame = layout.mBytesPerSample * layout.mChannels;
    // Only packed interleaved frames.
    return format.mBytesPerFrame == layout.mBytesPerFrame && format.mBytesPerPacket == layout.mBytesPerFrame;
}

OSStatus CFormatConverter::Create(AudioStreamBasicDescription const& source,
                                  AudioStreamBasicDescription const& destination,
                                  std::unique_ptr<CFormatConverter>& converter)
{
    // Cleared first, so any failure leaves the caller with no converter.
    converter.reset();
    CLayout from;
    CLayout to;
    if (!ToLayout(source, from) || !ToLayout(destination, to))
        return kAudioConverterFormatNotSupported;
    // Channel counts must be equal or go between mono and stereo; DecodeFrames handles no other
    // mapping.
    bool const channelsServed = from.mChannels == to.mChannels || (from.mChannels == 1 && to.mChannels == 2) ||
                                (from.mChannels == 2 && to.mChannels == 1);
    if (!channelsServed)
        return kAudioConverterFormatNotSupported;
    std::unique_ptr<CFormatConverter> made(new CFormatConverter(source, destination, from, to));
    // Both resamplers work on destination-channel floats, since decoding has already mapped the
    // channels. Example: 44100 to 48000 gives a ratio of about 1.088.
    if (source.mSampleRate != destination.mSampleRate) {
        int error = 0;
        made->mRatio = destination.mSampleRate / source.mSampleRate;
        if (src_is_valid_ratio(made->mRatio) == 0)
            return kAudioConverterFormatNotSupported;
        made->mResampler = src_callback_new(&CFormatConverter::ResamplerCallback, SRC_SINC_MEDIUM_QUALITY,
                                            static_cast<int>(to.mChannels), &error, made.get());
        // An early return here drops made, whose destructor frees whichever resampler was already
        // created.
        if (made->mResampler == nullptr)
            return kAudioConverterFormatNotSupported;
        made->mStreamResampler = src_new(SRC_SINC_MEDIUM_QUALITY, static_cast<int>(to.mChannels), &error);
        if (made->mStreamResampler == nullptr)
            return kAudioConverterFormatNotSupported;
    }
    converter = std::move(made);
    return kAudioHardwareNoError;
}

CFormatConverter::CFormatConverter(AudioStreamBasicDescription const& source,
                                   AudioStreamBasicDescription const& destination, CLayout const& sourceLayout,
                                   CLayout const& destinationLayout)
    : mSource(source), mDestination(destination), mSourceLayout(sourceLayout), mDestinationLayout(destinationLayout),
      mIsCopy(sourceLayout.mKind == destinationLayout.mKind && sourceLayout.mChannels == destinationLayout.mChannels &&
              source.mSampleRate == destination.mSampleRate),
      mDecoded(static_cast<std::size_t>(kBlockFrames) * destinationLayout.mChannels),
      mResampled(static_cast<std::size_t>(kBlockFrames) * destinationLayout.mChannels)
{
}

// Frees the libsamplerate states made by Create, if any.
CFormatConverter::~CFormatConverter()
{
    if (mResampler != nullptr)
        src_delete(static_cast<SRC_STATE*>(mResampler));
    if (mStreamResampler != nullptr)
        src_delete(static_cast<SRC_STATE*>(mStreamResampler));
}

// Drops only the reference to the source's current block, so the next fill pulls afresh. Decoded
// frames held for the stream resampler and the resamplers' own state are kept; Reset clears those
// too.
void CFormatConverter::DiscardPendingInput()
{
    mPending = nullptr;
    mPendingFrames = 0;
}

// Returns to the state after Create: end flags, pending input and decoded leftovers are cleared
// and both resamplers reset, so the next fill starts a new stream.
void CFormatConverter::Reset()
{
    mResamplerEnded = false;
    mResamplerDrained = false;
    mPending = nullptr;
    mPendingFrames = 0;
    mEnded = false;
    mPullStatus = 0;
    mDecodedFrames = 0;
    mDecodedStart = 0;
    if (mResampler != nullptr)
        src_reset(static_cast<SRC_STATE*>(mResampler));
    if (mStreamResampler != nullptr)
        src_reset(static_cast<SRC_STATE*>(mStreamResampler));
}

// Asks the input procedure for at least one packet. An error status, zero packets or no data
// leaves nothing pending, and mEnded is set only when the procedure answered success, so the end
// of the source is told apart from a failure.
bool CFormatConverter::Pull(std::uint32_t wanted)
{
    AudioBufferList list{};
    list.mNumberBuffers = 1;
    std::uint32_t packets = std::max<std::uint32_t>(wanted, 1);
    mPullStatus = mProc(*this, packets, list, mUser);
    if (mPullStatus != 0 || packets == 0 || list.mBuffers[0].mData == nullptr) {
        mEnded = mPullStatus == 0;
        mPending = nullptr;
        mPendingFrames = 0;
        return false;
    }
    // Never trust the count beyond the bytes handed over.
    std::uint32_t const held = list.mBuffers[0].mDataByteSize / mSourceLayout.mBytesPerFrame;
    // Example: 100 packets claimed with 200 bytes of 16-bit stereo (4 bytes per frame) leave only
    // 50 frames pending.
    mPending = static_cast<unsigned char const*>(list.mBuffers[0].mData);
    mPendingFrames = std::min(packets, held);
    return mPendingFrames > 0;
}

// libsamplerate's callback: points it at mDecoded and answers how many destination-channel frames
// were decoded there, at most kBlockFrames per call; 0 tells it the input has ended.
long CFormatConverter::ResamplerCallback(void* self, float** data)
{
    CFormatConverter& converter = *static_cast<CFormatConverter*>(self);
    *data = converter.mDecoded.data();
    // Once told of the end the resampler gives out what it holds, fill after
    // fill, and is asked for nothing more.
    if (converter.mResamplerEnded)
        return 0;
    // With no input procedure (a read outside a fill) or no more source, the end is recorded, so
    // later calls keep answering 0.
    if (converter.mProc == nullptr || (converter.mPendingFrames == 0 && !converter.Pull(kBlockFrames))) {
        converter.mResamplerEnded = true;
        return 0;
    }
    std::uint32_t const frames = std::min(converter.mPendingFrames, kBlockFrames);
    DecodeFrames(converter.mSourceLayout, converter.mDestinationLayout.mChannels, converter.mPending, frames,
                 converter.mDecoded.data());
    // The frames left in the pending block feed the next callback.
    converter.mPending += static_cast<std::size_t>(frames) * converter.mSourceLayout.mBytesPerFrame;
    converter.mPendingFrames -= frames;
    return static_cast<long>(frames);
}

OSStatus CFormatConverter::FillComplexBuffer(FormatConverterInputProc proc, void* user, std::uint32_t& frames,
                                             AudioBufferList* output)
{
    // frames is both the request and, on return, the count produced; it is 0 on any early exit.
    std::uint32_t const asked = frames;
    frames = 0;
    if (proc == nullptr || output == nullptr || output->mNumberBuffers < 1 || output->mBuffers[0].mData == nullptr)
        return kAudioHardwareIllegalOperationError;
    // The procedure and its status belong to this fill only; they are cleared before returning, so
    // the callback resampler cannot pull outside a fill.
    mEnded = false;
    mPullStatus = 0;
    mProc = proc;
    mUser = user;
    if (mResamplerEnded && mResamplerDrained) {
        // The resampler gave out all it held and takes nothing more: the
        // fill has nothing to give unless the source has more after all,
        // which starts it afresh.
        if (mPendingFrames == 0 && !Pull(kBlockFrames)) {
            mProc = nullptr;
            mUser = nullptr;
            return mPullStatus;
        }
        // Restarting the callback resampler drops its ended state, so it takes the new source
        // frames.
        src_reset(static_cast<SRC_STATE*>(mResampler));
        mResamplerEnded = false;
        mResamplerDrained = false;
    }
    // Example: 512 frames asked into 1024 bytes of 16-bit stereo (4 bytes per frame) give room for
    // 256.
    std::uint32_t const room = std::min(asked, output->mBuffers[0].mDataByteSize / mDestinationLayout.mBytesPerFrame);
    unsigned char* out = static_cast<unsigned char*>(output->mBuffers[0].mData);
    std::uint32_t produced = 0;
    while (produced < room) {
        // Each step is at most kBlockFrames, which is what mDecoded and mResampled hold per
        // channel.
        std::uint32_t const wanted = std::min(room - produced, kBlockFrames);
        std::uint32_t made = 0;
        // When resampling, mContinuous chooses the src_process path over the callback path.
        if (mResampler != nullptr && mContinuous) {
            if (!ResampleStream(wanted, out, made))
                break;
        } else if (mResampler != nullptr) {
            long const got = src_callback_read(static_cast<SRC_STATE*>(mResampler), mRatio, static_cast<long>(wanted),
                                               mResampled.data());
            if (got <= 0) {
                // Nothing more after the end: the held frames are all out.
                mResamplerDrained = mResamplerEnded;
                break;
            }
            made = static_cast<std::uint32_t>(got);
            EncodeFrames(mDestinationLayout, mResampled.data(), made, out);
        } else {
            if (mPendingFrames == 0 && !Pull(wanted))
                break;
            made = std::min(mPendingFrames, wanted);
            // Same kind, channels and rate: bytes are copied as they are, or each sample's bytes
            // are reversed when only the byte order differs.
            if (mIsCopy) {
                std::size_t const bytes = static_cast<std::size_t>(made) * mSourceLayout.mBytesPerFrame;
                if (mSourceLayout.mIsBigEndian == mDestinationLayout.mIsBigEndian) {
                    std::memcpy(out, mPending, bytes);
                } else {
                    std::uint32_t const width = mSourceLayout.mBytesPerSample;
                    for (std::size_t s = 0; s < bytes; s += width)
                        for (std::uint32_t b = 0; b < width; ++b)
                            out[s + b] = mPending[s + width - 1 - b];
                }
            } else {
                DecodeFrames(mSourceLayout, mDestinationLayout.mChannels, mPending, made, mDecoded.data());
                EncodeFrames(mDestinationLayout, mDecoded.data(), made, out);
            }
            mPending += static_cast<std::size_t>(made) * mSourceLayout.mBytesPerFrame;
            mPendingFrames -= made;
        }
        produced += made;
        // The output pointer advances by what this step made, so the next step writes after it.
        out += static_cast<std::size_t>(made) * mDestinationLayout.mBytesPerFrame;
        // A source that has nothing more ends the fill; a resampler first
        // gives out what it can still make (it stops by itself).
        if ((mPullStatus != 0 || mEnded) && mResampler == nullptr)
            break;
    }
    // The fill answers the last pull status; frames produced before an error are still counted in
    // frames.
    mProc = nullptr;
    mUser = nullptr;
    frames = produced;
    return mPullStatus;
}

// Makes up to wanted frames with the src_process resampler, decoding source blocks into mDecoded
// as needed. Decoded frames the resampler has not taken stay in mDecoded (mDecodedStart,
// mDecodedFrames) for the next step or fill. Answers true once frames are encoded into out; false
// when the source is dry and nothing came out, when no progress is possible, or on a libsamplerate
// error.
bool CFormatConverter::ResampleStream(std::uint32_t wanted, unsigned char* out, std::uint32_t& made)
{
    made = 0;
    std::uint32_t const channels = mDestinationLayout.mChannels;
    for (;;) {
        // Dry: the source has nothing more in this fill. The resampler may
        // still make frames of input it took in earlier (it stopped when its
        // output was full), so it is asked all the same.
        bool dry = false;
        if (mDecodedFrames == 0) {
            if (mPendingFrames == 0 && (mEnded || mPullStatus != 0 || !Pull(kBlockFrames))) {
                dry = true;
            } else {
                std::uint32_t const frames = std::min(mPendingFrames, kBlockFrames);
                DecodeFrames(mSourceLayout, channels, mPending, frames, mDecoded.data());
                mPending += static_cast<std::size_t>(frames) * mSourceLayout.mBytesPerFrame;
                mPendingFrames -= frames;
                mDecodedStart = 0;
                mDecodedFrames = frames;
            }
        }
        SRC_DATA data{};
        data.data_in = mDecoded.data() + static_cast<std::size_t>(mDecodedStart) * channels;
        data.input_frames = static_cast<long>(mDecodedFrames);
        data.data_out = mResampled.data();
        data.output_frames = static_cast<long>(wanted);
        data.src_ratio = mRatio;
        // The end of input is never signalled, so the resampler keeps its tail for the next fill
        // rather than flushing it.
        data.end_of_input = 0;
        if (src_process(static_cast<SRC_STATE*>(mStreamResampler), &data) != 0)
            return false;
        // Only the frames the resampler used are consumed; the rest stay at mDecodedStart for the
        // next pass.
        mDecodedStart += static_cast<std::uint32_t>(data.input_frames_used);
        mDecodedFrames -= static_cast<std::uint32_t>(data.input_frames_used);
        if (data.output_frames_gen > 0) {
            made = static_cast<std::uint32_t>(data.output_frames_gen);
            EncodeFrames(mDestinationLayout, mResampled.data(), made, out);
            return true;
        }
        // Otherwise the loop runs again: input was taken but nothing came out yet, so the
        // resampler is fed until it produces.
        if (dry || (data.input_frames_used == 0 && mDecodedFrames > 0))
            return false; // nothing more now, or no progress possible
    }
}

// The converter exposes no properties: info, reads and writes all answer
// kAudioConverterPropertyNotSupported, with size zero and not writable.
OSStatus CFormatConverter::GetPropertyInfo(PropertyID, std::uint32_t& size, bool& writable) const
{
    size = 0;
    writable = false;
    return kAudioConverterPropertyNotSupported;
}

OSStatus CFormatConverter::GetProperty(PropertyID, std::uint32_t& size, void*) const
{
    size = 0;
    return kAudioConverterPropertyNotSupported;
}

OSStatus CFormatConverter::SetProperty(PropertyID, std::uint32_t, void const*)
{
    return kAudioConverterPropertyNotSupported;
}

} // namespace AudioHardware
