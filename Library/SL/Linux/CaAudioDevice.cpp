#include "SL/Linux/CaAudioDevice.h"

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstring>

#include "GT/Com/Trace.h"

namespace SL {

using CoreAudio::OSStatus;

namespace {

// Frames per I/O cycle of a device ('fsiz', channel 0, output side); 0 when
// it cannot be read.
std::uint32_t ReadFramesPerCycle(std::uint32_t deviceId)
{
    std::uint32_t frames = 0;
    std::uint32_t size = sizeof frames;
    if (CoreAudio::CDevice(deviceId).GetProperty(0, false, CoreAudio::kPropertyBufferFrameSize, size, &frames) != 0)
        return 0;
    return frames;
}

// The frames a cycle of `frames` device frames becomes at the stream's rate,
// rounded up, and never fewer than the cycle's own.
std::uint32_t ConvertedFrames(std::uint32_t frames, double deviceRate, double streamRate)
{
    double const ratio = deviceRate > 0.0 && streamRate > deviceRate ? streamRate / deviceRate : 1.0;
    double const converted = std::ceil(static_cast<double>(frames) * ratio);
    return converted < 4294967295.0 ? static_cast<std::uint32_t>(converted) : 0xFFFFFFFFu;
}

std::uint32_t Twice(std::uint32_t frames)
{
    return frames <= 0x7FFFFFFFu ? 2 * frames : 0xFFFFFFFFu;
}

} // namespace

// ---------------------------------------------------------------------------
// CTransaction

CCaAudioDeviceBase::CTransaction::CTransaction(CCaAudioDeviceBase& device,
                                               boost::shared_ptr<IInputSampleIterator> stream)
    : ATransaction(stream), mFlags(0), mDevice(device), mDeviceIO(nullptr, &CallbackOutputProc, this),
      mConverter(&CallbackConverterProc, this), mFramesMoved(0)
{
    TRACE("[CTransaction::ctor] object=%08x \n", this);
    Initialize();
}

CCaAudioDeviceBase::CTransaction::CTransaction(CCaAudioDeviceBase& device,
                                               boost::shared_ptr<IOutputSampleIterator> stream)
    : ATransaction(stream), mFlags(eInput), mDevice(device), mDeviceIO(&CallbackInputProc, nullptr, this),
      mConverter(&CallbackConverterProc, this), mFramesMoved(0)
{
    TRACE("[CTransaction::ctor] object=%08x \n", this);
    Initialize();
}

CCaAudioDeviceBase::CTransaction::~CTransaction()
{
    InternalStopStreaming(true);
    // Also after a stop without waiting (the device died): no cycle may
    // still be inside this run when its converter and stream go.
    mDeviceIO.Stop(true);
    mConverter.Dispose();
}

void CCaAudioDeviceBase::CTransaction::Initialize()
{
    mFlags.fetch_and(~static_cast<std::uint32_t>(eValid | eExhausted));
    mFramesMoved.store(0);
    if (!mStream)
        return;
    CBitDepth const& format = mStream->GetAttribute().mBitDepth;
    mTransformer = CSampleTransformerFactory::Create(format);
    mCopier = CSampleCopierFactory().Create(format);
    // Without a copier (signed 8-bit) nothing could move the samples: the
    // run is refused instead of failing on the I/O thread.
    if (mDevice.GetDeviceId() != 0 && mCopier)
        mFlags.fetch_or(eValid);
}

bool CCaAudioDeviceBase::CTransaction::ClassInvariant() const
{
    std::uint32_t const flags = mFlags.load();
    return (flags & (eStreaming | eExhausted)) != (eStreaming | eExhausted);
}

bool CCaAudioDeviceBase::CTransaction::StartStreaming()
{
    if (IsStreaming())
        return true;
    if (!mStream || !mCopier)
        return false;
    std::uint32_t const id = mDevice.GetDeviceId();
    bool const input = IsInput();
    mDeviceFormat = CoreAudio::CAudioStreamDesc(id, input);
    CoreAudio::CAudioStreamDesc streamFormat;
    streamFormat.SetAttribute(mStream->GetAttribute());
    OSStatus const created =
        input ? mConverter.Create(mDeviceFormat, streamFormat) : mConverter.Create(streamFormat, mDeviceFormat);
    if (created != 0)
        return false;
    if (!AllocateBuffer(id))
        return false;
    // Streaming is set before the registration is linked in, so that the
    // device's first cycle is already served (its input not dropped).
    std::uint32_t const before = mFlags.load();
    mFlags.fetch_and(~static_cast<std::uint32_t>(eExhausted));
    mFlags.fetch_or(eStreaming);
    if (mDeviceIO.Start(id) != 0) {
        mFlags.store(before);
        return false;
    }
    TRACE("StartStreaming() succeed. \n");
    return true;
}

bool CCaAudioDeviceBase::CTransaction::AllocateBuffer(std::uint32_t deviceId)
{
    std::uint32_t const frames = ReadFramesPerCycle(deviceId);
    if (!IsInput())
        return mConverter.AllocateSourceBuffer(2 * frames) || mConverter.AllocateSourceBuffer(frames);
    // A cycle's input converts into the buffer at once: it must hold what
    // the stream's rate makes of the cycle, or input is lost.
    std::uint32_t const converted = ConvertedFrames(frames, mConverter.GetSourceFormat().mSampleRate,
                                                    mConverter.GetDestinationFormat().mSampleRate);
    return mConverter.AllocateDestinationBuffer(Twice(converted)) ||
           mConverter.AllocateDestinationBuffer(converted);
}

bool CCaAudioDeviceBase::CTransaction::InternalStopStreaming(bool wait)
{
    if (!IsStreaming())
        return true;
    mFlags.fetch_and(~static_cast<std::uint32_t>(eStreaming));
    if (mDeviceIO.Stop(wait) != 0)
        return false;
    TRACE("InternalStopStreaming() succeed. \n");
    return true;
}

bool CCaAudioDeviceBase::CTransaction::RestartStreaming()
{
    if (!IsStreaming())
        return false;
    mFlags.fetch_and(~static_cast<std::uint32_t>(eStreaming));
    std::uint32_t const id = mDevice.GetDeviceId();
    bool const input = IsInput();
    CoreAudio::CAudioStreamDesc const streamFormat =
        input ? mConverter.GetDestinationFormat() : mConverter.GetSourceFormat();
    // Waiting: the converter is rebuilt below and no cycle may be inside it.
    bool ok = mDeviceIO.Stop(true) == 0;
    if (ok) {
        mDeviceFormat = CoreAudio::CAudioStreamDesc(id, input);
        OSStatus const created =
            input ? mConverter.Create(mDeviceFormat, streamFormat) : mConverter.Create(streamFormat, mDeviceFormat);
        ok = created == 0;
    }
    // A recording's buffer grows with the device's new rate (a playback's
    // serves any rate).
    if (ok && input)
        ok = AllocateBuffer(id);
    if (ok) {
        mFlags.fetch_or(eStreaming);
        ok = mDeviceIO.Start(id) == 0;
    }
    if (!ok) {
        mFlags.fetch_and(~static_cast<std::uint32_t>(eStreaming));
        mDeviceIO.Stop(false);
        return false;
    }
    return true;
}

CCaAudioDeviceBase::CTransaction* CCaAudioDeviceBase::CTransaction::StreamingRun(void* user, bool input)
{
    CTransaction* const self = static_cast<CTransaction*>(user);
    if (self == nullptr)
        return nullptr;
    std::uint32_t const flags = self->mFlags.load();
    if ((flags & eStreaming) == 0 || (flags & eExhausted) != 0 || ((flags & eInput) != 0) != input)
        return nullptr;
    return self;
}

void CCaAudioDeviceBase::CTransaction::EndExhausted()
{
    if (IsInput())
        TRACE("CallbackInputProc(): Destination buffer has overflowed. \n");
    else
        TRACE("CallbackOutputProc(): Source buffer has underflowed. \n");
    mFlags.fetch_and(~static_cast<std::uint32_t>(eStreaming));
    mFlags.fetch_or(eExhausted);
}

bool CCaAudioDeviceBase::CTransaction::CycleFrames(AudioBufferList const* list, std::uint32_t& frames) const
{
    if (list == nullptr || list->mNumberBuffers == 0)
        return false;
    std::uint32_t const bytesPerFrame = mDeviceFormat.mBytesPerFrame;
    if (bytesPerFrame == 0)
        return false;
    frames = list->mBuffers[0].mDataByteSize / bytesPerFrame;
    return true;
}

bool CCaAudioDeviceBase::CTransaction::CallbackOutputProc(AudioTimeStamp const*, AudioBufferList* output,
                                                          AudioTimeStamp const*, void* user)
{
    CTransaction* const self = StreamingRun(user, false);
    if (self == nullptr)
        return false;
    // The stream's end is not yet the run's: a resampling converter still
    // holds frames it pulled, and gives them out once it learns of the end.
    // The run is exhausted at the first cycle that finds nothing to play.
    if (self->HandleOutput(output))
        return true;
    if (!self->mStream->HasNext())
        self->EndExhausted();
    return false;
}

bool CCaAudioDeviceBase::CTransaction::HandleOutput(AudioBufferList* list)
{
    std::uint32_t frames = 0;
    if (!CycleFrames(list, frames))
        return false;
    if (mConverter.FillComplexBuffer(frames, list) != 0 || frames == 0)
        return false;
    // The part of the cycle's buffer after the stream's last frame is silence.
    AudioHardware::AudioBuffer& buffer = list->mBuffers[0];
    std::uint64_t const written = static_cast<std::uint64_t>(frames) * mDeviceFormat.mBytesPerFrame;
    if (buffer.mData != nullptr && written < buffer.mDataByteSize)
        std::memset(static_cast<unsigned char*>(buffer.mData) + written, AudioHardware::SilenceByte(mDeviceFormat),
                    static_cast<std::size_t>(buffer.mDataByteSize - written));
    mDevice.FireAudioDeviceEvent(CAudioDeviceEvent::eOutputHandled, nullptr);
    return true;
}

bool CCaAudioDeviceBase::CTransaction::CallbackConverterProc(std::uint32_t& frames, void* buffer, void* user)
{
    CTransaction* const self = static_cast<CTransaction*>(user);
    if (self == nullptr || buffer == nullptr)
        return false;
    std::uint32_t bytes = frames * self->mConverter.GetSourceFormat().mBytesPerFrame;
    IInputSampleIterator& stream = static_cast<IInputSampleIterator&>(*self->mStream);
    std::int32_t const copied = self->mCopier->CopyToBuffer(stream, buffer, bytes);
    frames = copied > 0 ? static_cast<std::uint32_t>(copied) : 0;
    self->mFramesMoved.fetch_add(frames);
    // Nothing more from a stream that has ended tells the converter so
    // (false), and it gives out what it still holds.
    return frames > 0 || stream.HasNext();
}

bool CCaAudioDeviceBase::CTransaction::CallbackInputProc(AudioTimeStamp const*, AudioBufferList const* input,
                                                         AudioTimeStamp const*, void* user)
{
    CTransaction* const self = StreamingRun(user, true);
    if (self == nullptr)
        return false;
    if (!self->mStream->HasNext()) {
        self->EndExhausted();
        return false;
    }
    return self->HandleInput(input);
}

bool CCaAudioDeviceBase::CTransaction::HandleInput(AudioBufferList const* list)
{
    std::uint32_t frames = 0;
    if (!CycleFrames(list, frames))
        return false;
    if (mConverter.CopyToBuffer(list, frames) != 0)
        return false;
    std::uint32_t bytes = frames * mConverter.GetDestinationFormat().mBytesPerFrame;
    std::int32_t const copied =
        mCopier->CopyFromBuffer(mConverter.GetBuffer(), bytes, static_cast<IOutputSampleIterator&>(*mStream));
    mFramesMoved.fetch_add(copied > 0 ? static_cast<std::uint64_t>(copied) : 0);
    mDevice.FireAudioDeviceEvent(CAudioDeviceEvent::eInputHandled, nullptr);
    // The cycle's input is offered to later registrations too.
    return false;
}

// ---------------------------------------------------------------------------
// CCaAudioDeviceBase

CCaAudioDeviceBase::CCaAudioDeviceBase(std::string const& name, IAudioDeviceFacade const& facade)
    : CAudioDeviceBase(name, facade, boost::make_shared<CReferentialSampleBufferFactory>())
{
}

CCaAudioDeviceBase::~CCaAudioDeviceBase()
{
    // The watch of a bound device is gone already (no handler can reach the
    // run), and the I/O thread's cycles use no more of the device than this
    // base: the run is stopped and released here, with waiting.
    boost::shared_ptr<ITransaction> transaction;
    {
        CStateLock const lock(mStateMutex);
        transaction.swap(mTransaction);
    }
    transaction.reset();
}

void CCaAudioDeviceBase::StoreCurrentFrame()
{
    CStateLock const lock(mStateMutex);
    CTransaction const* const transaction = Transaction();
    if (transaction == nullptr)
        return;
    boost::shared_ptr<ISampleIteratorBase const> const stream = transaction->SampleIterator();
    if (stream)
        mCurrentFrame.store(stream->ToCurrentFrame(static_cast<std::int64_t>(transaction->GetFramesMoved())));
}

CCaAudioDeviceBase::CTransaction* CCaAudioDeviceBase::Transaction()
{
    CStateLock const lock(mStateMutex);
    return dynamic_cast<CTransaction*>(mTransaction.get());
}

CCaAudioDeviceBase::CTransaction const* CCaAudioDeviceBase::Transaction() const
{
    CStateLock const lock(mStateMutex);
    return dynamic_cast<CTransaction const*>(mTransaction.get());
}

std::uint32_t CCaAudioDeviceBase::GetDeviceId() const
{
    CStateLock const lock(mStateMutex);
    return mDevice.GetDeviceId();
}

// ---------------------------------------------------------------------------
// Devices bound to a name

namespace {

// What a bound device watches on its device: its death and its format.
std::uint32_t const kBoundDevicePropertyIds[2] = {CoreAudio::kPropertyDeviceIsAlive,
                                                  CoreAudio::kPropertyStreamFormat};

} // namespace

template <class TBase, bool kIsInput>
ACaAudioBoundDevice<TBase, kIsInput>::ACaAudioBoundDevice(std::string const& name, IAudioDeviceFacade const& facade,
                                                          std::uint32_t followedDefault)
    : TBase(name, facade), mFollowedDefault(followedDefault),
      mWatch(&HardwarePropertyListenerProc, &DevicePropertyListenerProc, this)
{
}

template <class TBase, bool kIsInput>
ACaAudioBoundDevice<TBase, kIsInput>::~ACaAudioBoundDevice()
{
}

template <class TBase, bool kIsInput>
void ACaAudioBoundDevice<TBase, kIsInput>::StartWatching()
{
    RetrieveAudioDeviceID();
    mWatch.Hardware().Install(CoreAudio::kPropertyDevices);
    if (mFollowedDefault != 0)
        mWatch.Hardware().Install(mFollowedDefault);
}

template <class TBase, bool kIsInput>
void ACaAudioBoundDevice<TBase, kIsInput>::RetrieveAudioDeviceID()
{
    typename TBase::CStateLock const lock(this->mStateMutex);
    std::uint32_t const id = this->mDevice.Init(this->mName, kIsInput);
    if (id != 0)
        mWatch.Device().Install(id, kBoundDevicePropertyIds, 2, kIsInput, 0);
    TRACE("[CCaAudioDevice::RetrieveAudioDeviceID] device name=\"%s\", deviceId=%d \n", this->mName.c_str(), id);
}

template <class TBase, bool kIsInput>
OSStatus ACaAudioBoundDevice<TBase, kIsInput>::HardwarePropertyListenerProc(std::uint32_t property, void* user)
{
    if (user == nullptr)
        return CoreAudio::kWhatStatus;
    return static_cast<ACaAudioBoundDevice*>(user)->HardwarePropertyChanged(property);
}

template <class TBase, bool kIsInput>
OSStatus ACaAudioBoundDevice<TBase, kIsInput>::DevicePropertyListenerProc(std::uint32_t device, std::uint32_t channel,
                                                                          bool, std::uint32_t property, void* user)
{
    if (user == nullptr)
        return CoreAudio::kWhatStatus;
    return static_cast<ACaAudioBoundDevice*>(user)->DevicePropertyChanged(device, channel, property);
}

template <class TBase, bool kIsInput>
OSStatus ACaAudioBoundDevice<TBase, kIsInput>::DevicePropertyChanged(std::uint32_t, std::uint32_t,
                                                                     std::uint32_t property)
{
    TRACE("[CCaAudioDevice::DevicePropertyChanged] property=%08x \n", property);
    typename TBase::CStateLock const lock(this->mStateMutex);
    if (property == CoreAudio::kPropertyDeviceIsAlive) {
        // A death told late, when a newer start has already found the device
        // again (opened afresh), was the death of a PCM that is gone: the run
        // now streaming is the newer one and plays on, watched as it is.
        if (this->mDevice.IsAlive())
            return 0;
        if (this->mTransaction && this->mTransaction->IsStreaming())
            this->mTransaction->StopStreaming();
        mWatch.Device().RemoveAll();
    } else if (property == CoreAudio::kPropertyStreamFormat) {
        CCaAudioDeviceBase::CTransaction* const transaction = this->Transaction();
        if (transaction != nullptr && transaction->IsStreaming())
            transaction->RestartStreaming();
    }
    return 0;
}

template <class TBase, bool kIsInput>
OSStatus ACaAudioBoundDevice<TBase, kIsInput>::HardwarePropertyChanged(std::uint32_t property)
{
    TRACE("[CCaAudioDevice::HardwarePropertyChanged] property=%08x \n", property);
    // A follower heeds only its side's default; a named device the list.
    if (mFollowedDefault != 0) {
        if (property == mFollowedDefault)
            FollowDefaultDevice();
        return 0;
    }
    typename TBase::CStateLock const lock(this->mStateMutex);
    // A device keeps its id when it comes back (ALSA names it the same), so
    // one that lost its watch with its death is watched again here.
    if (property == CoreAudio::kPropertyDevices &&
        (!this->mDevice.IsAlive() || mWatch.Device().GetEntryCount() == 0))
        RetrieveAudioDeviceID();
    return 0;
}

template <class TBase, bool kIsInput>
void ACaAudioBoundDevice<TBase, kIsInput>::FollowDefaultDevice()
{
    typename TBase::CStateLock const lock(this->mStateMutex);
    mWatch.Device().RemoveAll();
    this->SetName(CoreAudio::CDevice::GetDefaultDeviceName(kIsInput));
    RetrieveAudioDeviceID();
    CCaAudioDeviceBase::CTransaction* const transaction = this->Transaction();
    if (transaction != nullptr && transaction->IsStreaming())
        transaction->RestartStreaming();
}

template class ACaAudioBoundDevice<AAudioOutDevice<CCaAudioDeviceBase>, false>;
template class ACaAudioBoundDevice<CCaAudioDeviceBase, true>;

// ---------------------------------------------------------------------------
// Output devices

CCaAudioOutDevice::CCaAudioOutDevice(std::string const& name, IAudioDeviceFacade const& facade)
    : CCaAudioOutDevice(name, facade, 0)
{
}

CCaAudioOutDevice::CCaAudioOutDevice(std::string const& name, IAudioDeviceFacade const& facade,
                                     std::uint32_t followedDefault)
    : ACaAudioBoundDevice(name, facade, followedDefault)
{
    TRACE("[CCaAudioOutDevice::ctor] object=%08x \n", this);
    StartWatching();
}

CCaAudioOutDevice::~CCaAudioOutDevice()
{
    TRACE("[CCaAudioOutDevice::dtor] object=%08x \n", this);
}

boost::shared_ptr<CAudioDeviceBase::ITransaction>
CCaAudioOutDevice::CreateTransaction(boost::shared_ptr<IInputSampleIterator> stream)
{
    return boost::make_shared<CTransaction>(*this, stream);
}

// ---------------------------------------------------------------------------
// Input devices

CCaAudioInDevice::CCaAudioInDevice(std::string const& name, IAudioDeviceFacade const& facade)
    : CCaAudioInDevice(name, facade, 0)
{
}

CCaAudioInDevice::CCaAudioInDevice(std::string const& name, IAudioDeviceFacade const& facade,
                                   std::uint32_t followedDefault)
    : ACaAudioBoundDevice(name, facade, followedDefault)
{
    TRACE("[CCaAudioInDevice::ctor]: object=%0x \n", this);
    StartWatching();
}

CCaAudioInDevice::~CCaAudioInDevice()
{
    TRACE("[CCaAudioInDevice::dtor] object=%08x \n", this);
}

bool CCaAudioInDevice::Record(boost::shared_ptr<IOutputSampleIterator> stream)
{
    CStateLock const lock(mStateMutex);
    if (IsRecording() || !stream)
        return false;
    mBufferFactory->SetAttribute(stream->GetAttribute());
    mTransaction.reset();
    mTransaction = boost::make_shared<CTransaction>(*this, stream);
    if (mTransaction->IsValid() && mTransaction->StartStreaming())
        return true;
    mTransaction.reset();
    return false;
}

bool CCaAudioInDevice::Stop()
{
    CStateLock const lock(mStateMutex);
    if (IsRecording()) {
        mTransaction->AbortStreaming();
        StoreCurrentFrame();
        mTransaction.reset();
    }
    return true;
}

} // namespace SL
