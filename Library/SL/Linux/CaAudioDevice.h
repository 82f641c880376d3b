#pragma once

// The devices over the audio hardware layer: the device base with its
// streaming run (CTransaction: a format converter driven by the device's
// shared I/O procedure), output devices bound to a name or following the
// system default output, and their input twins.
//
// Threads: Play, Record, Stop and the queries run on the caller's (main)
// thread; the transaction's callbacks on the device's I/O thread; the
// property handlers on the notification thread. The flags and the frame
// count are atomic; the run, the name and the device id are guarded by the
// device's state mutex (which the I/O thread never takes).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "SL/Com/Buffer/ReferentialSampleBuffer.h"
#include "SL/Com/Audio/AudioDevice.h"
#include "SL/Linux/CaAudioConverter.h"
#include "SL/Linux/CaAudioHardware.h"

namespace SL {

using CoreAudio::AudioBufferList;
using CoreAudio::AudioTimeStamp;

class CCaAudioDeviceBase : public CAudioDeviceBase {
public:
    class CTransaction : public ATransaction {
    public:
        enum EFlag : std::uint32_t { eValid = 1, eInput = 2, eStreaming = 4, eExhausted = 8 };

        // A playing run.
        CTransaction(CCaAudioDeviceBase& device, boost::shared_ptr<IInputSampleIterator> stream);
        // A recording run.
        CTransaction(CCaAudioDeviceBase& device, boost::shared_ptr<IOutputSampleIterator> stream);
        // Stops with waiting, stops the registration, then frees the
        // converter, the stream and the transformer.
        ~CTransaction() override;

        bool IsValid() const override { return (mFlags.load() & eValid) != 0; }
        bool StartStreaming() override;
        bool StopStreaming() override { return InternalStopStreaming(false); }
        bool AbortStreaming() override { return InternalStopStreaming(true); }
        bool IsStreaming() const override { return (mFlags.load() & eStreaming) != 0; }
        bool HasStopped() const override { return (mFlags.load() & (eStreaming | eExhausted)) == 0; }
        bool HasExhausted() const override { return (mFlags.load() & eExhausted) != 0; }

        bool IsInput() const { return (mFlags.load() & eInput) != 0; }
        // Rebuilds the converter for the device's current id and format and
        // starts again (after a format or default-device change).
        virtual bool RestartStreaming();
        virtual bool InternalStopStreaming(bool wait);
        virtual bool HandleInput(AudioBufferList const* list);
        virtual bool HandleOutput(AudioBufferList* list);

        // Valid when the device has an id and the stream's format has a
        // copier (signed 8-bit has none).
        void Initialize();
        bool ClassInvariant() const;

        // Frames of the stream that the copier moved since Initialize.
        std::uint64_t GetFramesMoved() const { return mFramesMoved.load(); }
        CoreAudio::CAudioStreamDesc const& GetDeviceFormat() const { return mDeviceFormat; }
        CoreAudio::CConverter const& GetConverter() const { return mConverter; }

        static bool CallbackOutputProc(AudioTimeStamp const* now, AudioBufferList* output,
                                       AudioTimeStamp const* outputTime, void* user);
        static bool CallbackInputProc(AudioTimeStamp const* now, AudioBufferList const* input,
                                      AudioTimeStamp const* inputTime, void* user);
        static bool CallbackConverterProc(std::uint32_t& frames, void* buffer, void* user);

    private:
        // The run a cycle of the side (input or output) is for, while it
        // streams.
        static CTransaction* StreamingRun(void* user, bool input);
        // The stream has run out (output) or is full (input): the run is
        // exhausted.
        void EndExhausted();
        // The converter's buffer for the run on the device: for playback the
        // source frames of 2 cycles, for recording what 2 cycles become at
        // the stream's rate; 1 cycle's when that much memory is not to be
        // had. False without a buffer.
        bool AllocateBuffer(std::uint32_t deviceId);
        // The frames of the cycle's buffers in the device's format; false
        // when there are no buffers or no format.
        bool CycleFrames(AudioBufferList const* list, std::uint32_t& frames) const;

        std::atomic<std::uint32_t> mFlags;
        CCaAudioDeviceBase& mDevice;
        CoreAudio::CDeviceIO mDeviceIO;
        CoreAudio::CAudioStreamDesc mDeviceFormat;
        CoreAudio::CConverter mConverter;
        boost::shared_ptr<ISampleCopier> mCopier;
        std::atomic<std::uint64_t> mFramesMoved;
    };

    CCaAudioDeviceBase(std::string const& name, IAudioDeviceFacade const& facade);
    ~CCaAudioDeviceBase() override;

    // The stored frame becomes the stream's position for the frames moved.
    void StoreCurrentFrame() override;

    CTransaction* Transaction();
    CTransaction const* Transaction() const;

    // The hardware device id (0: none).
    std::uint32_t GetDeviceId() const;

protected:
    CoreAudio::CDevice mDevice; // guarded by the state mutex
};

// Playback over a device base.
template <class Base>
class AAudioOutDevice : public Base, public IAudioOutDevice {
public:
    AAudioOutDevice(std::string const& name, IAudioDeviceFacade const& facade) : Base(name, facade) {}
    ~AAudioOutDevice() override {}

    bool Play(boost::shared_ptr<IInputSampleIterator> stream) override;
    bool IsPlaying() const override { return this->IsBusy(); }
    bool Stop() override;
    std::string GetName() const override { return this->Name(); }
    bool IsAvailable(CSampleAttribute const& attribute) const override
    {
        return this->mFacade.IsOutDeviceAvailable(GetName(), attribute);
    }
    std::int64_t GetCurrentFrame() const override { return this->GetCurrentFrameA(); }
    void AddAudioDeviceEventListener(boost::shared_ptr<IAudioDeviceEventListener> listener) override
    {
        this->AddAudioEventListenerA(listener);
    }

    virtual boost::shared_ptr<CAudioDeviceBase::ITransaction>
    CreateTransaction(boost::shared_ptr<IInputSampleIterator> stream) = 0;
};

// The hardware and device property listeners of one device, owned together:
// both exist from the device's construction to its destruction, and they go
// in one order, the hardware listener first (its handlers watch devices
// through the device listener), each waiting for a handler of its own that
// runs on another thread. Once it is gone no handler runs on the device.
class CDeviceWatch {
public:
    CDeviceWatch(CoreAudio::CHardwarePropertyListener::Callback hardwareProc,
                 CoreAudio::CDevicePropertyListener::Callback deviceProc, void* user)
        : mDeviceListener(deviceProc, user), mHardwareListener(hardwareProc, user)
    {
    }

    CoreAudio::CHardwarePropertyListener& Hardware() { return mHardwareListener; }
    CoreAudio::CDevicePropertyListener& Device() { return mDeviceListener; }

private:
    // Members go in reverse order: the hardware listener first.
    CoreAudio::CDevicePropertyListener mDeviceListener;
    CoreAudio::CHardwarePropertyListener mHardwareListener;
};

// A device bound to a device name on one side (input when kIsInput). It
// resolves the name to an id and watches the hardware: a change of the
// device list resolves a lost device again, the device's death stops the run
// and a format change restarts it with a fresh converter. A device made to
// follow the side's default (followedDefault names the hardware property of
// the side's default device, 0 for none) instead binds to the new default
// when it changes and moves a running run there.
//
// The handlers run on the notification thread. What they do is chosen by
// data, never by a virtual call, so that a notification arriving while a
// device is made or taken apart meets the same object throughout; the
// device's watch waits for a running handler when it goes, before any part
// the handlers use.
template <class TBase, bool kIsInput>
class ACaAudioBoundDevice : public TBase {
public:
    ACaAudioBoundDevice(std::string const& name, IAudioDeviceFacade const& facade,
                        std::uint32_t followedDefault = 0);
    ~ACaAudioBoundDevice() override;

    CoreAudio::OSStatus HardwarePropertyChanged(std::uint32_t property);
    CoreAudio::OSStatus DevicePropertyChanged(std::uint32_t device, std::uint32_t channel, std::uint32_t property);

    static CoreAudio::OSStatus HardwarePropertyListenerProc(std::uint32_t property, void* user);
    static CoreAudio::OSStatus DevicePropertyListenerProc(std::uint32_t device, std::uint32_t channel, bool isInput,
                                                          std::uint32_t property, void* user);

    // Resolves the name among the side's devices and watches the one found.
    void RetrieveAudioDeviceID();

protected:
    // Resolves the name and installs the hardware listener: for the device
    // list, and for the side's default device when the device follows it.
    // The most derived constructor calls it once its object is complete.
    void StartWatching();

private:
    // Binds to the side's new default device and moves a running run there.
    void FollowDefaultDevice();

    std::uint32_t const mFollowedDefault;
    CDeviceWatch mWatch;
};

// Both sides are instantiated once, in CaAudioDevice.cpp.
extern template class ACaAudioBoundDevice<AAudioOutDevice<CCaAudioDeviceBase>, false>;
extern template class ACaAudioBoundDevice<CCaAudioDeviceBase, true>;

// An output device bound to a device name.
class CCaAudioOutDevice : public ACaAudioBoundDevice<AAudioOutDevice<CCaAudioDeviceBase>, false> {
public:
    CCaAudioOutDevice(std::string const& name, IAudioDeviceFacade const& facade);
    ~CCaAudioOutDevice() override;

    boost::shared_ptr<CAudioDeviceBase::ITransaction>
    CreateTransaction(boost::shared_ptr<IInputSampleIterator> stream) override;

protected:
    // A device that follows the default device named by the property.
    CCaAudioOutDevice(std::string const& name, IAudioDeviceFacade const& facade, std::uint32_t followedDefault);
};

// An input device bound to a device name.
class CCaAudioInDevice : public ACaAudioBoundDevice<CCaAudioDeviceBase, true>, public IAudioInDevice {
public:
    CCaAudioInDevice(std::string const& name, IAudioDeviceFacade const& facade);
    ~CCaAudioInDevice() override;

    bool Record(boost::shared_ptr<IOutputSampleIterator> stream) override;
    bool IsRecording() const override { return IsBusy(); }
    bool Stop() override;
    std::string GetName() const override { return Name(); }
    bool IsAvailable(CSampleAttribute const& attribute) const override
    {
        return mFacade.IsInDeviceAvailable(GetName(), attribute);
    }
    std::int64_t GetCurrentFrame() const override { return GetCurrentFrameA(); }
    void AddAudioDeviceEventListener(boost::shared_ptr<IAudioDeviceEventListener> listener) override
    {
        AddAudioEventListenerA(listener);
    }

protected:
    // A device that follows the default device named by the property.
    CCaAudioInDevice(std::string const& name, IAudioDeviceFacade const& facade, std::uint32_t followedDefault);
};

// A device (TDevice, a bound device of the side) that follows the system
// default of its side and moves a running run when the default changes.
template <class TDevice, bool kIsInput>
class ACaAudioDefaultDevice : public TDevice {
public:
    explicit ACaAudioDefaultDevice(IAudioDeviceFacade const& facade)
        : TDevice(CoreAudio::CDevice::GetDefaultDeviceName(kIsInput), facade,
                  kIsInput ? CoreAudio::kPropertyDefaultInputDevice : CoreAudio::kPropertyDefaultOutputDevice)
    {
    }
};

// An output device that follows the system default output.
class CCaAudioDefaultOutDevice : public ACaAudioDefaultDevice<CCaAudioOutDevice, false> {
public:
    using ACaAudioDefaultDevice::ACaAudioDefaultDevice;
};

// An input device that follows the system default input.
class CCaAudioDefaultInDevice : public ACaAudioDefaultDevice<CCaAudioInDevice, true> {
public:
    using ACaAudioDefaultDevice::ACaAudioDefaultDevice;
};

// ---------------------------------------------------------------------------

template <class Base>
bool AAudioOutDevice<Base>::Play(boost::shared_ptr<IInputSampleIterator> stream)
{
    typename Base::CStateLock const lock(this->mStateMutex);
    if (IsPlaying() || !stream)
        return false;
    if (!IsAvailable(stream->GetAttribute()))
        return false;
    this->mBufferFactory->SetAttribute(stream->GetAttribute());
    // A previous run that no longer streams is released here.
    this->mTransaction.reset();
    this->mTransaction = CreateTransaction(stream);
    if (this->mTransaction && this->mTransaction->IsValid() && this->mTransaction->StartStreaming())
        return true;
    this->mTransaction.reset();
    return false;
}

template <class Base>
bool AAudioOutDevice<Base>::Stop()
{
    typename Base::CStateLock const lock(this->mStateMutex);
    if (IsPlaying() || this->mTransaction) {
        // The run is stopped (no cycle in flight) before the position is
        // asked of its stream, which the I/O thread then no longer moves.
        if (this->mTransaction)
            this->mTransaction->AbortStreaming();
        this->StoreCurrentFrame();
        this->mTransaction.reset();
    }
    return true;
}

} // namespace SL
