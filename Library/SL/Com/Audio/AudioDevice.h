#pragma once

// The audio-device interfaces of the sound library: the facade that counts,
// names, tests and creates devices, the input and output device interfaces,
// device events and their listeners, and the device base shared by every
// device with its buffer factory, its current run (a transaction) and its
// listeners. No platform header is visible here.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "GT/Com/Event.h"
#include "SL/Com/Buffer/SampleBuffer.h"
#include "SL/Com/Buffer/SampleBufferFactory.h"
#include "SL/Com/Buffer/SampleIterator.h"
#include "SL/Com/Buffer/SampleTransformer.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace SL {

class CAudioDeviceBase;
class IAudioInDevice;
class IAudioOutDevice;

// What a device tells its listeners after each hardware cycle. The source is
// the firing device as a CAudioDeviceBase*.
class CAudioDeviceEvent : public GT::CEvent {
public:
    enum EType : std::int32_t { eInputHandled = 0, eOutputHandled = 1 };

    CAudioDeviceEvent(boost::any const& source, EType type, ISampleBuffer* buffer)
        : GT::CEvent(source), mType(type), mBuffer(buffer)
    {
    }
    ~CAudioDeviceEvent() override {}

    EType GetType() const { return mType; }
    // The cycle's device buffer; null in every event the devices fire.
    ISampleBuffer* GetBuffer() const { return mBuffer; }
    CAudioDeviceBase* GetDevice() const { return boost::any_cast<CAudioDeviceBase*>(GetSource()); }

private:
    EType mType;
    ISampleBuffer* mBuffer;
};

// Called on the audio I/O thread, inside the hardware cycle: keep it short.
class IAudioDeviceEventListener {
public:
    virtual ~IAudioDeviceEventListener() {}
    virtual void Handle(CAudioDeviceEvent const& event) = 0;
};

// The single entry to the audio hardware. The facade must outlive every
// device it made (devices keep a reference to it).
class IAudioDeviceFacade {
public:
    virtual ~IAudioDeviceFacade() {}

    virtual void Initialize() = 0;
    virtual int GetInDeviceCount() const = 0;
    virtual int GetOutDeviceCount() const = 0;
    virtual std::vector<std::string> GetInDeviceNames() const = 0;
    virtual std::vector<std::string> GetOutDeviceNames() const = 0;
    virtual std::string GetDefaultInDeviceName() const = 0;
    virtual std::string GetDefaultOutDeviceName() const = 0;
    virtual std::unique_ptr<IAudioInDevice> CreateInDevice(std::string const& name) const = 0;
    virtual std::unique_ptr<IAudioOutDevice> CreateOutDevice(std::string const& name) const = 0;
    virtual std::unique_ptr<IAudioInDevice> CreateDefaultInDevice() const = 0;
    virtual std::unique_ptr<IAudioOutDevice> CreateDefaultOutDevice() const = 0;
    virtual bool IsInDeviceAvailable(std::string const& name, CSampleAttribute const& attribute) const = 0;
    virtual bool IsOutDeviceAvailable(std::string const& name, CSampleAttribute const& attribute) const = 0;

    // Receives the status of every failed hardware or converter call of the
    // audio layer. Does nothing.
    static void HandleError(int status);
};

// The platform's facade, made by the platform layer (on Linux over the audio
// hardware layer, whose backend is chosen process-wide before the first
// facade is used), so that its users need see no more than these interfaces.
boost::shared_ptr<IAudioDeviceFacade> CreateAudioDeviceFacade();

class IAudioDevice {
public:
    virtual ~IAudioDevice() {}
    virtual std::string GetName() const = 0;
    // Whether the device takes a stream of the attribute unchanged.
    virtual bool IsAvailable(CSampleAttribute const& attribute) const = 0;
    // The stream position of the current or last run.
    virtual std::int64_t GetCurrentFrame() const = 0;
    // Listeners are held weakly.
    virtual void AddAudioDeviceEventListener(boost::shared_ptr<IAudioDeviceEventListener> listener) = 0;
};

class IAudioOutDevice : public IAudioDevice {
public:
    // Starts playing the stream; false (the device stays as it was) when
    // already playing or the stream cannot be played.
    virtual bool Play(boost::shared_ptr<IInputSampleIterator> stream) = 0;
    virtual bool IsPlaying() const = 0;
    // Ends and releases the run; true in every case.
    virtual bool Stop() = 0;
};

class IAudioInDevice : public IAudioDevice {
public:
    virtual bool Record(boost::shared_ptr<IOutputSampleIterator> stream) = 0;
    virtual bool IsRecording() const = 0;
    virtual bool Stop() = 0;
};

// The base of every device: name, facade, buffer factory, current run,
// listeners and the last known stream position.
//
// Threads: the main thread creates, plays, records and stops; the
// notification thread's handlers stop or restart the run; the I/O thread
// fires events. The name, the run and the device id are guarded by the state
// mutex; the stored frame is atomic.
class CAudioDeviceBase {
public:
    // One play or record run over one stream.
    class ITransaction {
    public:
        virtual ~ITransaction() {}
        virtual boost::shared_ptr<ISampleIteratorBase> SampleIterator() = 0;
        virtual boost::shared_ptr<ISampleIteratorBase const> SampleIterator() const = 0;
        virtual bool IsValid() const = 0;
        virtual bool StartStreaming() = 0;
        virtual bool StopStreaming() = 0;
        virtual bool AbortStreaming() = 0;
        virtual bool IsStreaming() const = 0;
        virtual bool HasStopped() const = 0;
        virtual bool HasExhausted() const = 0;
        virtual ISampleBuffer* FillDeviceBuffer(ISampleBuffer* buffer) = 0;
        virtual ISampleBuffer* DrainDeviceBuffer(ISampleBuffer* buffer) = 0;
    };

    // Holds the run's stream and a transformer of its format.
    class ATransaction : public ITransaction {
    public:
        explicit ATransaction(boost::shared_ptr<IInputSampleIterator> stream);
        explicit ATransaction(boost::shared_ptr<IOutputSampleIterator> stream);
        ~ATransaction() override;

        boost::shared_ptr<ISampleIteratorBase> SampleIterator() override { return mStream; }
        boost::shared_ptr<ISampleIteratorBase const> SampleIterator() const override { return mStream; }
        // Copies the stream into the buffer, the rest of it silence; the
        // buffer unchanged when there is no transformer or the run records.
        ISampleBuffer* FillDeviceBuffer(ISampleBuffer* buffer) override;
        // Copies the buffer into the stream as far as both reach.
        ISampleBuffer* DrainDeviceBuffer(ISampleBuffer* buffer) override;

    protected:
        boost::shared_ptr<ISampleIteratorBase> mStream;
        boost::shared_ptr<ISampleTransformer> mTransformer;
        bool mIsInputStream; // the stream is an input stream (a playing run)
    };

    CAudioDeviceBase(std::string const& name, IAudioDeviceFacade const& facade,
                     boost::shared_ptr<ASampleBufferFactory> factory);
    virtual ~CAudioDeviceBase();
    CAudioDeviceBase(CAudioDeviceBase const&) = delete;
    CAudioDeviceBase& operator=(CAudioDeviceBase const&) = delete;

    // Refreshes the stored frame from the running transaction.
    virtual void StoreCurrentFrame() = 0;
    // StoreCurrentFrame, then the stored frame.
    virtual std::int64_t GetCurrentFrameA() const;

    // Tells every live listener (highest priority first) on the calling
    // thread; builds no event when there is none.
    void FireAudioDeviceEvent(CAudioDeviceEvent::EType type, ISampleBuffer* buffer);
    // Adds a weak reference with priority 0; an object already held is not
    // added again.
    void AddAudioEventListenerA(boost::shared_ptr<IAudioDeviceEventListener> listener);
    // A transaction is held and streams.
    bool IsBusy() const;

    boost::shared_ptr<ASampleBufferFactory> GetBufferFactory() const { return mBufferFactory; }
    IAudioDeviceFacade const& GetFacade() const { return mFacade; }

protected:
    std::string Name() const;
    void SetName(std::string const& name);

    typedef std::recursive_mutex CStateMutex;
    typedef std::lock_guard<std::recursive_mutex> CStateLock;
    mutable CStateMutex mStateMutex; // guards the name and the transaction

    std::string mName;
    IAudioDeviceFacade const& mFacade;
    boost::shared_ptr<ASampleBufferFactory> mBufferFactory;
    boost::shared_ptr<ITransaction> mTransaction;
    GT::CSafeReferenceSet<IAudioDeviceEventListener> mListeners;
    mutable std::recursive_mutex mListenerMutex;
    std::atomic<bool> mHasListeners; // a listener was ever added
    mutable std::atomic<std::int64_t> mCurrentFrame;
};

} // namespace SL
