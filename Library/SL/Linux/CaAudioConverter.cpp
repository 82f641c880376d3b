/*
 * Bridges sample attributes and a packed linear PCM format converter on Linux. CAudioStreamDesc
 * turns a sample attribute into a stream description, reads one from a device, and maps one back
 * to an attribute. CConverter owns the converter made by Create and a single scratch buffer that
 * must be sized after Create. That buffer is the source staging area for FillComplexBuffer and
 * FillBuffer, which pull frames from the user callback through ConverterComplexCallback. It is the
 * destination for CopyToBuffer, which feeds one caller-supplied buffer list once through
 * ConverterComplexCallbackToCopy. The status-returning conversion and property calls return
 * kWhatStatus while no converter exists.
 */
#include "SL/Linux/CaAudioConverter.h"

#include <cstring>
#include <new>

#include "GT/Com/Trace.h"

namespace CoreAudio {

using AudioHardware::FourCCToString;

namespace {

// The status of an input procedure that has no data for now.
constexpr OSStatus kNoDataNow = -1;

// Everything the copy callback needs for one CopyToBuffer call; mCalls counts the times it has
// handed over input, so the input goes out once.
struct CCopyFeed {
    CConverter* mConverter;
    AudioBufferList const* mInput;
    std::uint32_t mFrames;
    int mCalls;
};

} // namespace

// ---------------------------------------------------------------------------
// CAudioStreamDesc

CAudioStreamDesc::CAudioStreamDesc() : AudioStreamBasicDescription()
{
    // Only the base description is cleared, so every field reads zero until Init or SetAttribute
    // fills it.
    std::memset(static_cast<AudioStreamBasicDescription*>(this), 0, sizeof(AudioStreamBasicDescription));
}

CAudioStreamDesc::CAudioStreamDesc(AudioStreamBasicDescription const& description)
    : AudioStreamBasicDescription(description)
{
}

// The status of Init is dropped: a device that can't be read leaves the description all zero.
CAudioStreamDesc::CAudioStreamDesc(CDevice const& device, bool isInput) : CAudioStreamDesc()
{
    Init(device.GetDeviceId(), isInput);
}

CAudioStreamDesc::CAudioStreamDesc(std::uint32_t deviceId, bool isInput) : CAudioStreamDesc()
{
    Init(deviceId, isInput);
}

OSStatus CAudioStreamDesc::Init(std::uint32_t deviceId, bool isInput)
{
    AudioStreamBasicDescription read{};
    std::uint32_t size = sizeof read;
    // Read into a local first, so a failed query leaves *this as it was.
    OSStatus const status = CDevice(deviceId).GetProperty(0, isInput, kPropertyStreamFormat, size, &read);
    if (status == 0)
        *static_cast<AudioStreamBasicDescription*>(this) = read;
    return status;
}

void CAudioStreamDesc::SetAttribute(SL::CSampleAttribute const& attribute)
{
    int const code = attribute.mBitDepth.GetValue();
    std::uint32_t const bits = static_cast<std::uint32_t>(code & SL::CBitDepth::eWidthMask);
    mSampleRate = attribute.mSampleRate;
    mFormatID = AudioHardware::kAudioFormatLinearPCM;
    mFormatFlags = (code & SL::CBitDepth::eKindInteger) != 0
                       ? AudioHardware::kAudioFormatFlagIsPacked
                       : AudioHardware::kAudioFormatFlagIsFloat | AudioHardware::kAudioFormatFlagIsPacked;
    // The sample copier writes the stream's own byte order; a big-endian
    // stream (an AIFF file played as it is) says so, and the converter swaps.
    if (attribute.IsBigEndian() && bits > 8)
        mFormatFlags |= AudioHardware::kAudioFormatFlagIsBigEndian;
    mBitsPerChannel = bits;
    // Worked case: 24-bit integer stereo gives bits 24, 2 channels, and 2 × 3 = 6 bytes per frame
    // and per packet; a channel count of 0 or below gives 0 bytes per frame, which the converter's
    // frame arithmetic guards against.
    mChannelsPerFrame = attribute.mChannelCount > 0 ? static_cast<std::uint32_t>(attribute.mChannelCount) : 0;
    mFramesPerPacket = 1;
    mBytesPerFrame = mChannelsPerFrame * (bits / 8);
    mBytesPerPacket = mBytesPerFrame;
}

bool CAudioStreamDesc::GetAttribute(SL::CSampleAttribute& attribute) const
{
    // Any format other than linear PCM leaves attribute untouched and returns false.
    if (mFormatID != AudioHardware::kAudioFormatLinearPCM)
        return false;
    attribute.mSampleRate = mSampleRate;
    attribute.mChannelCount = static_cast<int>(mChannelsPerFrame);
    int code;
    // The big-endian flag is not read back, so the attribute keeps whatever byte order it had;
    // 8-bit integer maps to its own code rather than to 8 with the integer kind.
    if ((mFormatFlags & AudioHardware::kAudioFormatFlagIsFloat) != 0)
        code = static_cast<int>(mBitsPerChannel) | SL::CBitDepth::eKindFloat;
    else if (mBitsPerChannel == 8)
        code = SL::CBitDepth::eInteger8;
    else
        code = static_cast<int>(mBitsPerChannel) | SL::CBitDepth::eKindInteger;
    attribute.mBitDepth = SL::CBitDepth(code);
    return true;
}

// ---------------------------------------------------------------------------
// CConverter

CConverter::CConverter(Callback callback, void* user) : mBufferSize(0), mCallback(callback), mUser(user) {}

CConverter::~CConverter()
{
    Dispose();
}

OSStatus CConverter::Create(AudioStreamBasicDescription const& source, AudioStreamBasicDescription const& destination)
{
    // An existing converter is dropped first, so a failed Create leaves none; the old formats and
    // the buffer stay.
    if (mConverter) {
        OSStatus const status = Dispose();
        if (status != 0)
            return status;
    }
    // Only one frame per packet is accepted, since the callbacks treat every frame count as a
    // packet count.
    if (source.mFramesPerPacket != 1 || destination.mFramesPerPacket != 1)
        return AudioHardware::kAudioConverterFormatNotSupported;
    std::unique_ptr<AudioHardware::CFormatConverter> made;
    OSStatus const status = AudioHardware::CFormatConverter::Create(source, destination, made);
    if (status != 0) {
        TRACE("AudioConverterNew() failed: error=%s \n", FourCCToString(status).c_str());
        return CLog::Error(status);
    }
    // Formats are stored only after success; the buffer sizing reads mBytesPerFrame from them, so
    // buffers must be allocated after Create.
    mConverter = std::move(made);
    mSourceFormat = CAudioStreamDesc(source);
    mDestinationFormat = CAudioStreamDesc(destination);
    return 0;
}

OSStatus CConverter::Dispose()
{
    mConverter.reset();
    return 0;
}

bool CConverter::Allocate(std::uint32_t frames, std::uint32_t bytesPerFrame, char const* name)
{
    // The product is taken in 64 bits: 2^31 frames at 8 bytes is 2^34, which fails the 32-bit
    // limit below instead of wrapping to a small buffer.
    std::uint64_t const bytes = static_cast<std::uint64_t>(frames) * bytesPerFrame;
    // The buffer only grows: a request that fits keeps the current buffer and its contents. To
    // grow, the old buffer is freed first, so a failed allocation leaves none and returns false,
    // as does a request for zero bytes with no buffer.
    if (bytes > mBufferSize) {
        mBuffer.reset();
        mBufferSize = 0;
        if (bytes <= 0xFFFFFFFFull) {
            // The nothrow form yields null instead of throwing, and the empty parentheses
            // zero-fill the bytes.
            mBuffer.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(bytes)]());
            if (mBuffer)
                mBufferSize = static_cast<std::uint32_t>(bytes);
        }
        if (mBuffer)
            TRACE("%s() succeed: bytes=%d, frames=%d \n", name, static_cast<int>(bytes), frames);
        else
            TRACE("%s() failed: bytes=%d, frames=%d \n", name, static_cast<int>(bytes), frames);
    }
    return mBufferSize != 0;
}

// Source and destination share the one buffer; each call sizes it for that side's frame size.
bool CConverter::AllocateSourceBuffer(std::uint32_t frames)
{
    return Allocate(frames, mSourceFormat.mBytesPerFrame, "AllocateSourceBuffer");
}

bool CConverter::AllocateDestinationBuffer(std::uint32_t frames)
{
    return Allocate(frames, mDestinationFormat.mBytesPerFrame, "AllocateDestinationBuffer");
}

void CConverter::ReleaseBuffer()
{
    mBuffer.reset();
    mBufferSize = 0;
}

OSStatus CConverter::FillComplexBuffer(std::uint32_t& frames, AudioBufferList* output)
{
    if (!mConverter) {
        TRACE("FillComplexBuffer(): AudioConverter is not created. \n");
        return kWhatStatus;
    }
    // Pull mode: the converter calls ConverterComplexCallback with this object, and the user
    // callback writes the source frames into the scratch buffer.
    OSStatus const status = mConverter->FillComplexBuffer(&ConverterComplexCallback, this, frames, output);
    // kNoDataNow only means the user callback had nothing yet; the frames converted so far stand,
    // so it counts as success.
    if (status == 0 || status == kNoDataNow)
        return 0;
    TRACE("AudioConverterFillComplexBuffer() failed: error=%s, frames=%d \n", FourCCToString(status).c_str(), frames);
    return CLog::Error(status);
}

OSStatus CConverter::CopyToBuffer(AudioBufferList const* input, std::uint32_t& frames)
{
    if (!mConverter) {
        TRACE("CopyToBuffer(): AudioConverter is not created. \n");
        return kWhatStatus;
    }
    // The scratch buffer is the destination here, so it must have been sized with
    // AllocateDestinationBuffer.
    AudioBufferList output{};
    output.mNumberBuffers = 1;
    output.mBuffers[0].mNumberChannels = mDestinationFormat.mChannelsPerFrame;
    output.mBuffers[0].mDataByteSize = mBufferSize;
    output.mBuffers[0].mData = mBuffer.get();
    CCopyFeed feed{this, input, frames, 0};
    // A device's input goes on cycle after cycle: no cycle ends the source.
    mConverter->SetContinuousSource(true);
    // The whole buffer may be filled: more frames come out than went in
    // when the stream's rate is the higher one.
    std::uint32_t const bytesPerFrame = mDestinationFormat.mBytesPerFrame;
    // Capacity in frames: a 4096-byte buffer at 4 bytes per frame allows 1024; the input frame
    // count passed in was already saved in feed.
    frames = bytesPerFrame == 0 ? 0 : mBufferSize / bytesPerFrame;
    // Without a buffer the fill is refused as an illegal operation, and frames ends at 0.
    OSStatus const status =
        mBuffer ? mConverter->FillComplexBuffer(&ConverterComplexCallbackToCopy, &feed, frames, &output)
                : AudioHardware::kAudioHardwareIllegalOperationError;
    // The input list lives only for this cycle.
    mConverter->DiscardPendingInput();
    if (status != 0) {
        TRACE("AudioConverterFillComplexBuffer() failed: error=%s, frames=%d \n", FourCCToString(status).c_str(),
              frames);
        frames = 0;
        return CLog::Error(status);
    }
    return 0;
}

OSStatus CConverter::FillBuffer(std::uint32_t& bytes, void* output)
{
    if (!mConverter) {
        TRACE("FillBuffer(): AudioConverter is not created. \n");
        return kWhatStatus;
    }
    std::uint32_t const bytesPerFrame = mDestinationFormat.mBytesPerFrame;
    AudioBufferList list{};
    list.mNumberBuffers = 1;
    list.mBuffers[0].mNumberChannels = mDestinationFormat.mChannelsPerFrame;
    list.mBuffers[0].mDataByteSize = bytes;
    list.mBuffers[0].mData = output;
    // Whole frames only: 1000 bytes at 6 bytes per frame asks for 166 frames, and bytes comes back
    // as the converted frames × 6, at most 996.
    std::uint32_t frames = bytesPerFrame == 0 ? 0 : bytes / bytesPerFrame;
    OSStatus status = mConverter->FillComplexBuffer(&ConverterComplexCallback, this, frames, &list);
    if (status == kNoDataNow)
        status = 0;
    bytes = frames * bytesPerFrame;
    // Failures are logged, and the converter's own status is returned rather than the log's
    // result.
    if (status != 0) {
        TRACE("AudioConverterFillBuffer() failed: error=%s, bytes=%d \n", FourCCToString(status).c_str(), bytes);
        CLog::Error(status);
    }
    return status;
}

OSStatus CConverter::GetPropertyInfo(std::uint32_t property, std::uint32_t& size, bool& writable) const
{
    if (!mConverter)
        return kWhatStatus;
    OSStatus const status = mConverter->GetPropertyInfo(property, size, writable);
    if (status != 0) {
        TRACE("AudioConverterGetPropertyInfo() failed: error=%s, property=%s \n", FourCCToString(status).c_str(),
              FourCCToString(property).c_str());
        CLog::Error(status);
    }
    return status;
}

OSStatus CConverter::GetProperty(std::uint32_t property, std::uint32_t& size, void* data) const
{
    if (!mConverter)
        return kWhatStatus;
    OSStatus const status = mConverter->GetProperty(property, size, data);
    if (status != 0) {
        TRACE("AudioConverterGetProperty() failed: error=%s, property=%s \n", FourCCToString(status).c_str(),
              FourCCToString(property).c_str());
        CLog::Error(status);
    }
    return status;
}

OSStatus CConverter::SetProperty(std::uint32_t property, std::uint32_t size, void const* data) const
{
    if (!mConverter) {
        TRACE("SetProperty(): AudioConverter is not created. \n");
        return kWhatStatus;
    }
    OSStatus const status = mConverter->SetProperty(property, size, data);
    if (status != 0) {
        TRACE("AudioConverterSetProperty() failed: error=%s, property=%s \n", FourCCToString(status).c_str(),
              FourCCToString(property).c_str());
        CLog::Error(status);
    }
    return status;
}

bool CConverter::HasProperty(std::uint32_t property) const
{
    if (!mConverter)
        return false;
    std::uint32_t size = 0;
    bool writable = false;
    // Only probes existence: any nonzero status reads as absent and, unlike GetPropertyInfo, is
    // neither traced nor logged.
    return mConverter->GetPropertyInfo(property, size, writable) == 0;
}

OSStatus CConverter::ConverterComplexCallback(AudioHardware::CFormatConverter&, std::uint32_t& packets,
                                              AudioBufferList& data, void* user)
{
    // user is the CConverter that FillComplexBuffer or FillBuffer passed in.
    CConverter* const self = static_cast<CConverter*>(user);
    if (self == nullptr || data.mNumberBuffers == 0) {
        TRACE("ConverterComplexCallback(): invalid parameter. \n");
        return kWhatStatus;
    }
    std::uint32_t const bytesPerFrame = self->mSourceFormat.mBytesPerFrame;
    if (!self->mBuffer || self->mCallback == nullptr || bytesPerFrame == 0) {
        TRACE("ConverterComplexCallback(): invalid setting. \n");
        return kWhatStatus;
    }
    // Asks for no more than the buffer holds: 512 packets wanted with a 4096-byte buffer at 4
    // bytes per frame gives min(512, 1024) = 512. The user callback may change frames; the second
    // min keeps a raised count inside the buffer.
    std::uint32_t frames = std::min(packets, self->mBufferSize / bytesPerFrame);
    bool const ok = self->mCallback(frames, self->mBuffer.get(), self->mUser);
    frames = std::min(frames, self->mBufferSize / bytesPerFrame);
    packets = frames;
    // Only buffer 0 is filled: the source frames are handed over interleaved in one buffer.
    if (frames > 0) {
        data.mBuffers[0].mNumberChannels = self->mSourceFormat.mChannelsPerFrame;
        data.mBuffers[0].mData = self->mBuffer.get();
        data.mBuffers[0].mDataByteSize = frames * bytesPerFrame;
        return 0;
    }
    // With no frames every buffer is cleared. A callback that returned true is waiting for data,
    // so kNoDataNow stops this fill without ending the stream; false returns 0 with zero packets,
    // which ends the source.
    for (std::uint32_t i = 0; i < data.mNumberBuffers; ++i) {
        data.mBuffers[i].mData = nullptr;
        data.mBuffers[i].mDataByteSize = 0;
    }
    return ok ? kNoDataNow : 0;
}

OSStatus CConverter::ConverterComplexCallbackToCopy(AudioHardware::CFormatConverter&, std::uint32_t& packets,
                                                    AudioBufferList& data, void* feedAddress)
{
    CCopyFeed* const feed = static_cast<CCopyFeed*>(feedAddress);
    if (feed == nullptr || data.mNumberBuffers == 0) {
        TRACE("ConverterComplexCallback(): invalid parameter. \n");
        return kWhatStatus;
    }
    // Later calls in the same fill get zero packets with status 0, so the caller's input is
    // consumed exactly once.
    if (feed->mCalls > 0) {
        packets = 0;
        for (std::uint32_t i = 0; i < data.mNumberBuffers; ++i) {
            data.mBuffers[i].mData = nullptr;
            data.mBuffers[i].mDataByteSize = 0;
        }
        return 0;
    }
    if (feed->mInput == nullptr) {
        TRACE("ConverterComplexCallback(): invalid parameter. \n");
        return kWhatStatus;
    }
    // Buffer descriptions are copied, not the samples: the converter reads the caller's memory
    // directly, so the input must stay valid until CopyToBuffer returns.
    std::uint32_t const count = std::min(data.mNumberBuffers, feed->mInput->mNumberBuffers);
    for (std::uint32_t i = 0; i < count; ++i)
        data.mBuffers[i] = feed->mInput->mBuffers[i];
    // Frame count equals packet count, since Create accepts only one frame per packet.
    packets = feed->mFrames;
    ++feed->mCalls;
    return 0;
}

} // namespace CoreAudio
