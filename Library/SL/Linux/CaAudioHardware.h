#pragma once

// Thin wrappers over the audio hardware layer for the device classes: global
// hardware properties, one device's properties and the device lists, one I/O
// procedure per device shared by any number of registrations, and property
// listeners shared by any number of listener objects. Every failed hardware
// call is traced and handed to SL::IAudioDeviceFacade::HandleError unless
// CLog::sIsSuspended is raised (device probing raises it).
//
// Three registries (I/O registrations, hardware listeners, device listeners)
// each have their own mutex; no operation holds two of them.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SL/Linux/Hardware/AudioHardware.h"

namespace CoreAudio {

using AudioHardware::AudioBufferList;
using AudioHardware::AudioStreamBasicDescription;
using AudioHardware::AudioTimeStamp;

typedef std::int32_t OSStatus;

// Status of an operation on device id 0.
constexpr OSStatus kBadDeviceStatus = AudioHardware::kAudioHardwareBadDeviceError; // '!dev'
// Status of a call that cannot be served (no converter, no user data).
constexpr OSStatus kWhatStatus = AudioHardware::kAudioHardwareUnspecifiedError;   // 'what'

constexpr std::uint32_t kPropertyDevices = AudioHardware::kAudioHardwarePropertyDevices;                // 'dev#'
constexpr std::uint32_t kPropertyDefaultInputDevice = AudioHardware::kAudioHardwarePropertyDefaultInputDevice;   // 'dIn '
constexpr std::uint32_t kPropertyDefaultOutputDevice = AudioHardware::kAudioHardwarePropertyDefaultOutputDevice; // 'dOut'
constexpr std::uint32_t kPropertyDeviceName = AudioHardware::kAudioDevicePropertyDeviceName;            // 'name'
constexpr std::uint32_t kPropertyDeviceIsAlive = AudioHardware::kAudioDevicePropertyDeviceIsAlive;      // 'livn'
constexpr std::uint32_t kPropertyStreamFormat = AudioHardware::kAudioDevicePropertyStreamFormat;        // 'sfmt'
constexpr std::uint32_t kPropertyBufferFrameSize = AudioHardware::kAudioDevicePropertyBufferFrameSize;  // 'fsiz'
constexpr std::uint32_t kPropertyStreams = AudioHardware::kAudioDevicePropertyStreams;                 // 'stm#'

// The failure hook's gate.
class CLog {
public:
    // Raised to keep failures from being reported. Shared by every thread.
    static std::atomic<bool> sIsSuspended;

    // Hands a nonzero status to SL::IAudioDeviceFacade::HandleError unless
    // suspended (the flag is raised or a probe is under way); answers the
    // status.
    static OSStatus Error(OSStatus status);

    // Suspends reporting for its lifetime, while devices are probed, so that
    // their expected failures are not reported. Probes on several threads
    // nest: reporting resumes when the last one ends.
    class CSuspender {
    public:
        CSuspender() { sProbeDepth.fetch_add(1); }
        ~CSuspender() { sProbeDepth.fetch_sub(1); }
        CSuspender(CSuspender const&) = delete;
        CSuspender& operator=(CSuspender const&) = delete;
    };

    static bool IsSuspended() { return sIsSuspended.load() || sProbeDepth.load() > 0; }

private:
    static std::atomic<int> sProbeDepth;
};

// A mutex of one registry.
class CMutex {
public:
    void Lock() { mMutex.lock(); }
    void Unlock() { mMutex.unlock(); }
    std::mutex& Native() { return mMutex; }

private:
    std::mutex mMutex;
};

// Global hardware properties.
class CHardware {
public:
    // The property's size; 0 on failure.
    static std::uint32_t GetPropertySize(std::uint32_t property);
    static OSStatus GetProperty(std::uint32_t property, std::uint32_t& size, void* data);
    static OSStatus SetProperty(std::uint32_t property, std::uint32_t size, void const* data);
};

// One device, by id (0: none).
class CDevice {
public:
    CDevice() : mDeviceId(0) {}
    explicit CDevice(std::uint32_t deviceId) : mDeviceId(deviceId) {}

    std::uint32_t GetDeviceId() const { return mDeviceId; }
    void SetDeviceId(std::uint32_t deviceId) { mDeviceId = deviceId; }

    std::uint32_t GetPropertySize(std::uint32_t channel, bool isInput, std::uint32_t property) const;
    OSStatus GetProperty(std::uint32_t channel, bool isInput, std::uint32_t property, std::uint32_t& size,
                         void* data) const;
    OSStatus SetProperty(std::uint32_t channel, bool isInput, std::uint32_t property, std::uint32_t size,
                         void const* data, AudioTimeStamp const* when) const;
    bool HasProperty(std::uint32_t channel, bool isInput, std::uint32_t property) const;

    // The side's stream format ('sfmt', channel 0); true when read.
    bool GetAudioStreamDesc(AudioStreamBasicDescription& description, bool isInput) const;
    // The name; empty for id 0 or when it cannot be read.
    std::string GetDeviceName(bool isInput) const;
    // Alive ('livn' nonzero), read with failures not reported.
    bool IsAlive() const;
    // Resolves the name on the side and keeps the id (0 when none matches).
    std::uint32_t Init(std::string const& name, bool isInput);

    // The devices with a stream on the side, in the hardware's order;
    // answers their number. No device is opened to find them.
    static int GetDeviceIDs(std::vector<std::uint32_t>& ids, bool isInput);
    static int GetDeviceCount(bool isInput);
    static int GetDeviceNames(std::vector<std::string>& names, bool isInput);
    // The first device of the side with exactly that name; 0 when none.
    static std::uint32_t NameToDeviceID(std::string const& name, bool isInput);
    static std::uint32_t GetDefaultDeviceID(bool isInput);
    static std::string GetDefaultDeviceName(bool isInput);

private:
    std::uint32_t mDeviceId;
};

// One registration on a device's shared I/O procedure.
class CDeviceIO {
public:
    typedef bool (*InputCallback)(AudioTimeStamp const* now, AudioBufferList const* input,
                                  AudioTimeStamp const* inputTime, void* user);
    typedef bool (*OutputCallback)(AudioTimeStamp const* now, AudioBufferList* output,
                                   AudioTimeStamp const* outputTime, void* user);

    CDeviceIO(InputCallback input, OutputCallback output, void* user);
    // Stops with waiting.
    ~CDeviceIO();
    CDeviceIO(CDeviceIO const&) = delete;
    CDeviceIO& operator=(CDeviceIO const&) = delete;

    // Links the registration in; the first one of a device installs and
    // starts the device's procedure. 0 when started (or already started).
    OSStatus Start(std::uint32_t deviceId);
    // Links it out; the last one of a device stops the device and removes
    // the procedure. With wait, returns only when no call of any I/O
    // procedure is in flight (a trace marks a wait beyond five seconds).
    OSStatus Stop(bool wait);

    bool IsStarted() const { return mStarted.load(); }
    std::uint32_t GetDeviceId() const { return mDeviceId.load(); }

    // The procedure given to the hardware.
    static OSStatus CallbackIOProc(std::uint32_t device, AudioTimeStamp const* now, AudioBufferList const* input,
                                   AudioTimeStamp const* inputTime, AudioBufferList* output,
                                   AudioTimeStamp const* outputTime, void* client);

    // Calls of I/O procedures in flight, all devices together.
    static int GetIOProcCallCount() { return sIOProcCallCount.load(); }

private:
    // Waits until no I/O procedure call is in flight (not when called from
    // inside one, which would wait for itself).
    static void WaitForIdle();

    std::atomic<CDeviceIO*> mNext;
    std::atomic<std::uint32_t> mDeviceId;
    std::atomic<bool> mStarted;
    InputCallback const mInputCallback;
    OutputCallback const mOutputCallback;
    void* const mUser;

    static std::atomic<CDeviceIO*> sDeviceIOs;
    static CMutex sMutex;
    static std::atomic<int> sIOProcCallCount;
};

// The registry behind both kinds of property listener object: each object
// holds entries, and one hardware listener serves every object holding the
// same entry. A callback runs on the notification thread; it may remove
// entries of any object, its own included, or destroy its own object.
// Destruction waits for a callback of the object running on another thread.
// TTraits gives the entry, the callback type and the hardware calls that add
// and remove the shared listener (tracing their failure); each kind of
// listener has its own registry and mutex.
template <typename TTraits>
class CPropertyListenerRegistry {
public:
    typedef typename TTraits::Entry Entry;
    typedef typename TTraits::Callback Callback;

    CPropertyListenerRegistry(CPropertyListenerRegistry const&) = delete;
    CPropertyListenerRegistry& operator=(CPropertyListenerRegistry const&) = delete;

    // Removes every entry of this object, with the hardware listeners no
    // other object needs.
    void RemoveAll();
    int GetEntryCount() const;

protected:
    CPropertyListenerRegistry(Callback callback, void* user);
    ~CPropertyListenerRegistry();

    OSStatus Install(Entry const& entry);
    OSStatus Remove(Entry const& entry);
    bool HasEntry(Entry const& entry) const;
    // Takes the entry out of this object only; the hardware listener stays.
    bool RemoveEntry(Entry const& entry);
    static bool HasEntryGlobally(Entry const& entry);

    // Hands a notification of the entry to every object holding it, through
    // invoke(callback, user), until one answers nonzero; answers that.
    template <typename TInvoke>
    static OSStatus Dispatch(Entry const& entry, TInvoke invoke);

private:
    bool HasEntryLocked(Entry const& entry) const;
    static bool HasEntryGloballyLocked(Entry const& entry, CPropertyListenerRegistry const* except);
    static bool IsLinkedLocked(CPropertyListenerRegistry const* object, std::uint64_t serial);
    // Ends one dispatch to the object (under the mutex).
    static void EndDispatchLocked(CPropertyListenerRegistry* object, std::uint64_t serial);

    std::vector<Entry> mEntries; // newest first
    Callback const mCallback;
    void* const mUser;
    std::uint64_t mSerial;
    int mDispatching;
    std::thread::id mDispatchThread;

    static CMutex sMutex;
    static std::condition_variable sDispatchDone;
    static std::vector<CPropertyListenerRegistry*> sListenerList; // newest first
    static std::uint64_t sNextSerial;
    static std::vector<std::uint64_t> sAbandoned; // serials destroyed during their own dispatch
};

// A hardware property listener's entry is the property.
struct CHardwarePropertyListenerTraits {
    typedef std::uint32_t Entry;
    typedef OSStatus (*Callback)(std::uint32_t property, void* user);
    static OSStatus AddListener(Entry property);
    static OSStatus RemoveListener(Entry property);
};

// A device property listener's entry: device id, property, side and channel.
struct CDevicePropertyEntry {
    std::uint32_t mDevice;
    std::uint32_t mProperty;
    bool mIsInput;
    std::uint32_t mChannel;
    bool operator==(CDevicePropertyEntry const& other) const
    {
        return mDevice == other.mDevice && mProperty == other.mProperty && mIsInput == other.mIsInput &&
               mChannel == other.mChannel;
    }
};

struct CDevicePropertyListenerTraits {
    typedef CDevicePropertyEntry Entry;
    typedef OSStatus (*Callback)(std::uint32_t device, std::uint32_t channel, bool isInput, std::uint32_t property,
                                 void* user);
    static OSStatus AddListener(Entry const& entry);
    static OSStatus RemoveListener(Entry const& entry);
};

// Both registries are instantiated once, in CaAudioHardware.cpp.
extern template class CPropertyListenerRegistry<CHardwarePropertyListenerTraits>;
extern template class CPropertyListenerRegistry<CDevicePropertyListenerTraits>;

// Hardware property listener objects sharing one hardware listener per
// property.
class CHardwarePropertyListener : public CPropertyListenerRegistry<CHardwarePropertyListenerTraits> {
public:
    CHardwarePropertyListener(Callback callback, void* user) : CPropertyListenerRegistry(callback, user) {}

    using CPropertyListenerRegistry::Install;
    OSStatus Install(std::uint32_t const* properties, int count);
    using CPropertyListenerRegistry::Remove;
    void Remove(std::uint32_t const* properties, int count);
    using CPropertyListenerRegistry::HasEntry;
    using CPropertyListenerRegistry::RemoveEntry;
    using CPropertyListenerRegistry::HasEntryGlobally;

    static OSStatus ListenerCallback(std::uint32_t property, void* client);
};

// Device property listener objects: the same with an entry made of device
// id, property, side and channel.
class CDevicePropertyListener : public CPropertyListenerRegistry<CDevicePropertyListenerTraits> {
public:
    typedef CDevicePropertyEntry CEntry;

    CDevicePropertyListener(Callback callback, void* user) : CPropertyListenerRegistry(callback, user) {}

    OSStatus Install(std::uint32_t device, std::uint32_t property, bool isInput, std::uint32_t channel);
    OSStatus Install(std::uint32_t device, std::uint32_t const* properties, int count, bool isInput,
                     std::uint32_t channel);
    OSStatus Remove(std::uint32_t device, std::uint32_t property, bool isInput, std::uint32_t channel);
    void Remove(std::uint32_t device, std::uint32_t const* properties, int count, bool isInput, std::uint32_t channel);
    bool HasEntry(std::uint32_t device, std::uint32_t property, bool isInput, std::uint32_t channel) const;
    bool RemoveEntry(std::uint32_t device, std::uint32_t property, bool isInput, std::uint32_t channel);
    static bool HasEntryGlobally(std::uint32_t device, std::uint32_t property, bool isInput, std::uint32_t channel);

    static OSStatus ListenerCallback(std::uint32_t device, std::uint32_t channel, bool isInput,
                                     std::uint32_t property, void* client);
};

} // namespace CoreAudio
