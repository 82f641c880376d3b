/*
 * Maps a CoreAudio-style API onto the selected audio hardware backend. Hardware and per-device
 * property calls trace each failure and report it through CLog::Error. CDevice enumerates devices
 * and resolves names to ids. CDeviceIO keeps a process-wide chain of I/O registrations, so one
 * backend I/O procedure serves every registration on a device and dispatches each cycle to them.
 * The property-listener registries share one backend listener per entry among all registries of a
 * kind and fan each notification out to every registry holding that entry. Static mutexes guard
 * all of these shared lists.
 */
#include "SL/Linux/CaAudioHardware.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "GT/Com/Trace.h"
#include "GT/Linux/Thread.h"
#include "SL/Com/Audio/AudioDevice.h"

namespace CoreAudio {

using AudioHardware::Backend;
using AudioHardware::FourCCToString;

std::atomic<bool> CLog::sIsSuspended{false};
std::atomic<int> CLog::sProbeDepth{0};

OSStatus CLog::Error(OSStatus status)
{
    // A status is reported only when it is nonzero and IsSuspended() is false. IsAlive and
    // GetDeviceIDs hold a CSuspender around their probes, so an expected failure there is not
    // reported.
    if (status != 0 && !IsSuspended())
        SL::IAudioDeviceFacade::HandleError(status);
    // Returning the status unchanged lets callers write return CLog::Error(status), as Install
    // does.
    return status;
}

namespace {

std::string Code(std::uint32_t code)
{
    return FourCCToString(code);
}

// Set while the current thread runs an I/O procedure.
thread_local int tInsideIOProc = 0;

} // namespace

// ---------------------------------------------------------------------------
// CHardware

std::uint32_t CHardware::GetPropertySize(std::uint32_t property)
{
    // A failure returns 0, so callers cannot tell an empty property from a failed query.
    std::uint32_t size = 0;
    OSStatus const status = Backend().GetHardwarePropertyInfo(property, size);
    if (status != 0) {
        TRACE("AudioHardwareGetPropertyInfo() failed: error=%s, property=%s \n", Code(status).c_str(),
              Code(property).c_str());
        CLog::Error(status);
        return 0;
    }
    return size;
}

OSStatus CHardware::GetProperty(std::uint32_t property, std::uint32_t& size, void* data)
{
    // size goes in as the buffer's capacity and comes back as the bytes written.
    OSStatus const status = Backend().GetHardwareProperty(property, size, data);
    if (status != 0) {
        TRACE("AudioHardwareGetProperty() failed: error=%s, property=%s \n", Code(status).c_str(),
              Code(property).c_str());
        CLog::Error(status);
    }
    return status;
}

OSStatus CHardware::SetProperty(std::uint32_t property, std::uint32_t size, void const* data)
{
    OSStatus const status = Backend().SetHardwareProperty(property, size, data);
    if (status != 0) {
        TRACE("AudioHardwareSetProperty() failed: error=%s, property=%s \n", Code(status).c_str(),
              Code(property).c_str());
        CLog::Error(status);
    }
    return status;
}

// ---------------------------------------------------------------------------
// CDevice

std::uint32_t CDevice::GetPropertySize(std::uint32_t channel, bool isInput, std::uint32_t property) const
{
    // With no device bound (id 0) the backend is never called and nothing is reported.
    if (mDeviceId == 0)
        return 0;
    std::uint32_t size = 0;
    OSStatus const status = Backend().GetDevicePropertyInfo(mDeviceId, channel, isInput, property, size);
    if (status != 0) {
        TRACE("AudioDeviceGetPropertyInfo() failed: error=%s, deviceId=%d, property=%s \n", Code(status).c_str(),
              mDeviceId, Code(property).c_str());
        CLog::Error(status);
        return 0;
    }
    return size;
}

OSStatus CDevice::GetProperty(std::uint32_t channel, bool isInput, std::uint32_t property, std::uint32_t& size,
                              void* data) const
{
    // kBadDeviceStatus is returned here without going through CLog, so an unbound device is not
    // reported as an error.
    if (mDeviceId == 0)
        return kBadDeviceStatus;
    OSStatus const status = Backend().GetDeviceProperty(mDeviceId, channel, isInput, property, size, data);
    if (status != 0) {
        TRACE("AudioDeviceGetProperty() failed: error=%s, deviceId=%d, property=%s \n", Code(status).c_str(),
              mDeviceId, Code(property).c_str());
        CLog::Error(status);
    }
    return status;
}

OSStatus CDevice::SetProperty(std::uint32_t channel, bool isInput, std::uint32_t property, std::uint32_t size,
                              void const* data, AudioTimeStamp const* /*when*/) const
{
    if (mDeviceId == 0)
        return kBadDeviceStatus;
    OSStatus const status = Backend().SetDeviceProperty(mDeviceId, channel, isInput, property, size, data);
    if (status != 0) {
        TRACE("AudioDeviceSetProperty() failed: error=%s, deviceId=%d, property=%s \n", Code(status).c_str(),
              mDeviceId, Code(property).c_str());
        CLog::Error(status);
    }
    return status;
}

bool CDevice::HasProperty(std::uint32_t channel, bool isInput, std::uint32_t property) const
{
    if (mDeviceId == 0)
        return false;
    std::uint32_t size = 0;
    // Queries the backend directly instead of through GetPropertySize, so an absent property
    // yields false without a trace or an error report.
    return Backend().GetDevicePropertyInfo(mDeviceId, channel, isInput, property, size) == 0;
}

bool CDevice::GetAudioStreamDesc(AudioStreamBasicDescription& description, bool isInput) const
{
    std::uint32_t size = sizeof(AudioStreamBasicDescription);
    return GetProperty(0, isInput, kPropertyStreamFormat, size, &description) == 0;
}

std::string CDevice::GetDeviceName(bool isInput) const
{
    if (mDeviceId == 0)
        return std::string();
    // The name is read in two steps: first its size, then its bytes. Any failure along the way
    // gives an empty string.
    std::uint32_t size = GetPropertySize(0, isInput, kPropertyDeviceName);
    if (size == 0)
        return std::string();
    std::vector<char> bytes(size, '\0');
    if (GetProperty(0, isInput, kPropertyDeviceName, size, bytes.data()) != 0)
        return std::string();
    // GetProperty may shrink size, so only the bytes actually written are scanned. The name ends
    // at the first NUL: 16 bytes holding "hw:0" and then a NUL give "hw:0". With no NUL, every
    // written byte is kept.
    std::size_t const length = std::min<std::size_t>(size, bytes.size());
    std::size_t end = 0;
    while (end < length && bytes[end] != '\0')
        ++end;
    return std::string(bytes.data(), end);
}

bool CDevice::IsAlive() const
{
    if (mDeviceId == 0)
        return false;
    CLog::CSuspender const suspended;
    std::uint32_t alive = 0;
    std::uint32_t size = sizeof alive;
    // The liveness flag is always read on the output side (isInput false). A failed read counts as
    // dead.
    OSStatus const status = GetProperty(0, false, kPropertyDeviceIsAlive, size, &alive);
    return status == 0 && alive != 0;
}

std::uint32_t CDevice::Init(std::string const& name, bool isInput)
{
    // The previous id is replaced even when the lookup fails, which leaves the device unbound (0).
    mDeviceId = NameToDeviceID(name, isInput);
    return mDeviceId;
}

int CDevice::GetDeviceIDs(std::vector<std::uint32_t>& ids, bool isInput)
{
    CLog::CSuspender const suspended;
    ids.clear();
    std::uint32_t size = CHardware::GetPropertySize(kPropertyDevices);
    // Device ids are 32-bit, so the size must be a positive multiple of 4; 12 bytes means 3 ids.
    // Any other size yields an empty list.
    if (size < 4 || size % 4 != 0)
        return 0;
    std::vector<std::uint32_t> all(size / 4, 0);
    if (CHardware::GetProperty(kPropertyDevices, size, all.data()) != 0)
        return 0;
    // The read can report fewer bytes than were sized, so the list is cut to the ids actually
    // returned.
    all.resize(std::min<std::size_t>(all.size(), size / 4));
    // Whether a device has a stream on the side comes from the device list
    // (on ALSA, the hint's direction): reading the stream format would open
    // every listed device. Its channel count is read when it is first used.
    for (std::uint32_t const id : all) {
        // A device counts for the side when its stream list on that side holds at least one 32-bit
        // stream id.
        if (CDevice(id).GetPropertySize(0, isInput, kPropertyStreams) >= sizeof(std::uint32_t))
            ids.push_back(id);
    }
    return static_cast<int>(ids.size());
}

int CDevice::GetDeviceCount(bool isInput)
{
    std::vector<std::uint32_t> ids;
    return GetDeviceIDs(ids, isInput);
}

int CDevice::GetDeviceNames(std::vector<std::string>& names, bool isInput)
{
    names.clear();
    std::vector<std::uint32_t> ids;
    GetDeviceIDs(ids, isInput);
    for (std::uint32_t const id : ids)
        names.push_back(CDevice(id).GetDeviceName(isInput));
    return static_cast<int>(names.size());
}

std::uint32_t CDevice::NameToDeviceID(std::string const& name, bool isInput)
{
    std::vector<std::uint32_t> ids;
    GetDeviceIDs(ids, isInput);
    // The first id in enumeration order whose name matches wins, so of two devices with the same
    // name only the first is ever found. Each step queries a name, so a lookup costs one backend
    // read per device.
    for (std::uint32_t const id : ids)
        if (CDevice(id).GetDeviceName(isInput) == name)
            return id;
    return 0;
}

std::uint32_t CDevice::GetDefaultDeviceID(bool isInput)
{
    std::uint32_t id = 0;
    std::uint32_t size = sizeof id;
    if (CHardware::GetProperty(isInput ? kPropertyDefaultInputDevice : kPropertyDefaultOutputDevice, size, &id) != 0)
        return 0;
    return id;
}

std::string CDevice::GetDefaultDeviceName(bool isInput)
{
    // A failed default lookup yields id 0, for which GetDeviceName returns an empty string without
    // calling the backend.
    return CDevice(GetDefaultDeviceID(isInput)).GetDeviceName(isInput);
}

// ---------------------------------------------------------------------------
// CDeviceIO

std::atomic<CDeviceIO*> CDeviceIO::sDeviceIOs{nullptr};
// sMutex serialises changes to the chain headed by sDeviceIOs. The I/O callback walks the chain
// without it, so every link and device id is atomic. sIOProcCallCount counts I/O callbacks in
// progress on all threads.
CMutex CDeviceIO::sMutex;
std::atomic<int> CDeviceIO::sIOProcCallCount{0};

CDeviceIO::CDeviceIO(InputCallback input, OutputCallback output, void* user)
    : mNext(nullptr), mDeviceId(0), mStarted(false), mInputCallback(input), mOutputCallback(output), mUser(user)
{
}

CDeviceIO::~CDeviceIO()
{
    // Stopping with waiting keeps the object alive until no cycle can still be running one of its
    // callbacks.
    Stop(true);
}

OSStatus CDeviceIO::Start(std::uint32_t deviceId)
{
    std::lock_guard<std::mutex> const lock(sMutex.Native());
    if (mStarted.load())
        return 0;
    // The id is stored before the object is linked, so a cycle that finds the object in the chain
    // also sees its device.
    mDeviceId.store(deviceId);
    bool served = false;
    for (CDeviceIO* p = sDeviceIOs.load(); p != nullptr; p = p->mNext.load()) {
        // An object already in the chain is not linked a second time.
        if (p == this)
            return 0;
        if (p->mDeviceId.load() == deviceId)
            served = true;
    }
    // New registrations go at the head, so the newest registration on a device gets the first
    // chance in each cycle.
    mNext.store(sDeviceIOs.load());
    sDeviceIOs.store(this);
    auto unlink = [this] {
        std::atomic<CDeviceIO*>* link = &sDeviceIOs;
        while (link->load() != nullptr && link->load() != this)
            link = &link->load()->mNext;
        if (link->load() == this)
            link->store(mNext.load());
    };
    // Another registration on the same device means the backend procedure is already added and
    // running, so only the first registration on a device adds and starts it.
    if (served) {
        mStarted.store(true);
        return 0;
    }
    // The object is linked before the procedure is added, so the first cycle already finds it. The
    // client pointer is ignored by CallbackIOProc, which reads the chain itself.
    OSStatus status = Backend().AddIOProc(deviceId, &CDeviceIO::CallbackIOProc, &sDeviceIOs);
    if (status != 0) {
        TRACE("AudioDeviceAddIOProc() failed: error=%s \n", Code(status).c_str());
        CLog::Error(status);
        unlink();
        mDeviceId.store(0);
        return status;
    }
    status = Backend().Start(deviceId, &CDeviceIO::CallbackIOProc);
    if (status != 0) {
        // If starting fails, the procedure that was just added is removed again. The object is
        // then unlinked and unbound, and mStarted stays false, so Start can be tried again.
        Backend().RemoveIOProc(deviceId, &CDeviceIO::CallbackIOProc);
        TRACE("AudioDeviceStart() failed: error=%s \n", Code(status).c_str());
        CLog::Error(status);
        unlink();
        mDeviceId.store(0);
        return status;
    }
    mStarted.store(true);
    return 0;
}

OSStatus CDeviceIO::Stop(bool wait)
{
    std::lock_guard<std::mutex> const lock(sMutex.Native());
    OSStatus answer = 0;
    if (mStarted.load()) {
        mStarted.store(false);
        std::uint32_t const deviceId = mDeviceId.load();
        std::atomic<CDeviceIO*>* link = &sDeviceIOs;
        while (link->load() != nullptr && link->load() != this)
            link = &link->load()->mNext;
        if (link->load() == this)
            link->store(mNext.load());
        // The backend procedure is stopped and removed only when this was the last registration on
        // the device. Only a failure to remove it is returned; a failure to stop it is just
        // reported.
        bool stillServed = false;
        for (CDeviceIO* p = sDeviceIOs.load(); p != nullptr; p = p->mNext.load())
            if (p->mDeviceId.load() == deviceId)
                stillServed = true;
        if (!stillServed) {
            OSStatus const stopped = Backend().Stop(deviceId, &CDeviceIO::CallbackIOProc);
            if (stopped != 0) {
                TRACE("AudioDeviceStop() failed: error=%s \n", Code(stopped).c_str());
                CLog::Error(stopped);
            }
            answer = Backend().RemoveIOProc(deviceId, &CDeviceIO::CallbackIOProc);
            if (answer != 0) {
                TRACE("AudioDeviceRemoveIOProc() failed: error=%s \n", Code(answer).c_str());
                CLog::Error(answer);
            }
        }
        mDeviceId.store(0);
    }
    // Waiting also covers a registration stopped earlier without waiting: a
    // cycle that saw it linked may still be running its callback.
    if (wait)
        WaitForIdle();
    return answer;
}

void CDeviceIO::WaitForIdle()
{
    // Waiting from inside an I/O procedure would never end, because that thread's own cycle keeps
    // the count above zero.
    if (tInsideIOProc > 0) {
        TRACE("CDeviceIO::Stop(): called from an I/O procedure, not waiting. \n");
        return;
    }
    auto const start = std::chrono::steady_clock::now();
    bool reported = false;
    // The wait has no limit. After 5 s it traces once and keeps polling, with GT::Sleep(10)
    // between checks.
    while (sIOProcCallCount.load() > 0) {
        if (!reported && std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
            TRACE("CDeviceIO::Stop(): I/O procedure still running after 5 s, still waiting. \n");
            reported = true;
        }
        GT::Sleep(10);
    }
}

OSStatus CDeviceIO::CallbackIOProc(std::uint32_t device, AudioTimeStamp const* now, AudioBufferList const* input,
                                   AudioTimeStamp const* inputTime, AudioBufferList* output,
                                   AudioTimeStamp const* outputTime, void* /*client*/)
{
    // The count goes up before the chain is read, so a Stop(true) that sees zero knows no cycle
    // can still hold an unlinked object.
    sIOProcCallCount.fetch_add(1);
    ++tInsideIOProc;
    try {
        // The input pass runs before the output pass. In each pass, the first registration on this
        // device whose callback returns true ends that pass for the cycle, and registrations on
        // other devices are skipped.
        for (CDeviceIO* p = sDeviceIOs.load(); p != nullptr; p = p->mNext.load()) {
            if (p->mDeviceId.load() == device && p->mInputCallback != nullptr &&
                p->mInputCallback(now, input, inputTime, p->mUser))
                break;
        }
        for (CDeviceIO* p = sDeviceIOs.load(); p != nullptr; p = p->mNext.load()) {
            if (p->mDeviceId.load() == device && p->mOutputCallback != nullptr &&
                p->mOutputCallback(now, output, outputTime, p->mUser))
                break;
        }
    } catch (...) {
        // A callback's failure ends this cycle's dispatch and nothing else.
    }
    // The counters are lowered after the try block, so a thrown callback cannot leave them raised
    // and block WaitForIdle for good.
    --tInsideIOProc;
    sIOProcCallCount.fetch_sub(1);
    return 0;
}

// ---------------------------------------------------------------------------
// CPropertyListenerRegistry

template <typename TTraits>
CMutex CPropertyListenerRegistry<TTraits>::sMutex;
// Per listener kind: sDispatchDone wakes destructors waiting for a dispatch to end, and
// sListenerList holds the live registries, newest first. Each registry gets a serial from
// sNextSerial, so a new registry at a freed address is not mistaken for the old one. sAbandoned
// holds the serials of registries that were destroyed from inside their own dispatch.
template <typename TTraits>
std::condition_variable CPropertyListenerRegistry<TTraits>::sDispatchDone;
template <typename TTraits>
std::vector<CPropertyListenerRegistry<TTraits>*> CPropertyListenerRegistry<TTraits>::sListenerList;
template <typename TTraits>
std::uint64_t CPropertyListenerRegistry<TTraits>::sNextSerial = 1;
template <typename TTraits>
std::vector<std::uint64_t> CPropertyListenerRegistry<TTraits>::sAbandoned;

template <typename TTraits>
CPropertyListenerRegistry<TTraits>::CPropertyListenerRegistry(Callback callback, void* user)
    : mCallback(callback), mUser(user), mSerial(0), mDispatching(0)
{
    std::lock_guard<std::mutex> const lock(sMutex.Native());
    mSerial = sNextSerial++;
    // A new registry goes to the front, so it is dispatched to before older ones.
    sListenerList.insert(sListenerList.begin(), this);
}

template <typename TTraits>
CPropertyListenerRegistry<TTraits>::~CPropertyListenerRegistry()
{
    {
        std::unique_lock<std::mutex> lock(sMutex.Native());
        // Unlinking first keeps new dispatches from picking the registry and makes pending targets
        // fail IsLinkedLocked.
        sListenerList.erase(std::remove(sListenerList.begin(), sListenerList.end(), this), sListenerList.end());
        std::thread::id const self = std::this_thread::get_id();
        // The destructor waits for other threads' dispatches of this registry. It does not wait
        // when the dispatch runs on this very thread, because the handler that is destroying its
        // own registry would then wait on itself.
        sDispatchDone.wait(lock, [&] { return mDispatching == 0 || mDispatchThread == self; });
        // Destroyed from inside its own dispatch: the dispatcher must not
        // touch it afterwards.
        if (mDispatching > 0)
            sAbandoned.push_back(mSerial);
    }
    // Listeners go only after unlinking, so each backend listener is removed just when no other
    // registry still holds the entry.
    RemoveAll();
}

template <typename TTraits>
void CPropertyListenerRegistry<TTraits>::EndDispatchLocked(CPropertyListenerRegistry* object, std::uint64_t serial)
{
    // An abandoned serial means the object is already gone. The marker is consumed and the freed
    // object is not touched.
    auto const abandoned = std::find(sAbandoned.begin(), sAbandoned.end(), serial);
    if (abandoned != sAbandoned.end()) {
        sAbandoned.erase(abandoned);
        return;
    }
    --object->mDispatching;
    // Each finished dispatch wakes every waiting destructor; each one rechecks its own count.
    sDispatchDone.notify_all();
}

template <typename TTraits>
bool CPropertyListenerRegistry<TTraits>::HasEntryLocked(Entry const& entry) const
{
    return std::find(mEntries.begin(), mEntries.end(), entry) != mEntries.end();
}

template <typename TTraits>
bool CPropertyListenerRegistry<TTraits>::HasEntryGloballyLocked(Entry const& entry,
                                                                CPropertyListenerRegistry const* except)
{
    // except excludes one registry, normally the caller, so the result says whether anyone else
    // still needs the backend listener.
    for (CPropertyListenerRegistry const* p : sListenerList)
        if (p != except && p->HasEntryLocked(entry))
            return true;
    return false;
}

template <typename TTraits>
bool CPropertyListenerRegistry<TTraits>::IsLinkedLocked(CPropertyListenerRegistry const* object,
                                                        std::uint64_t serial)
{
    for (CPropertyListenerRegistry const* p : sListenerList)
        if (p == object && p->mSerial == serial)
            return true;
    return false;
}

template <typename TTraits>
OSStatus CPropertyListenerRegistry<TTraits>::Install(Entry const& entry)
{
    std::lock_guard<std::mutex> const lock(sMutex.Native());
    // Installing an entry this registry already holds does nothing and succeeds.
    if (HasEntryLocked(entry))
        return 0;
    // The backend listener is added only when no other registry holds the entry, so one backend
    // listener serves every registry of the kind. On failure the entry is not recorded and the
    // status is reported.
    if (!HasEntryGloballyLocked(entry, this)) {
        OSStatus const status = TTraits::AddListener(entry);
        if (status != 0)
            return CLog::Error(status);
    }
    mEntries.insert(mEntries.begin(), entry);
    return 0;
}

template <typename TTraits>
OSStatus CPropertyListenerRegistry<TTraits>::Remove(Entry const& entry)
{
    std::lock_guard<std::mutex> const lock(sMutex.Native());
    auto const it = std::find(mEntries.begin(), mEntries.end(), entry);
    // Removing an entry this registry does not hold succeeds without doing anything.
    if (it == mEntries.end())
        return 0;
    mEntries.erase(it);
    // Other holders still need the backend listener, so it stays.
    if (HasEntryGloballyLocked(entry, this))
        return 0;
    OSStatus const status = TTraits::RemoveListener(entry);
    if (status != 0)
        CLog::Error(status);
    return status;
}

template <typename TTraits>
void CPropertyListenerRegistry<TTraits>::RemoveAll()
{
    for (;;) {
        Entry entry;
        {
            std::lock_guard<std::mutex> const lock(sMutex.Native());
            if (mEntries.empty())
                return;
            // The front entry is copied and the lock released before Remove is called, because
            // Remove takes the same non-recursive mutex. Remove erases the entry even when the
            // backend fails, so the loop always advances.
            entry = mEntries.front();
        }
        Remove(entry);
    }
}

template <typename TTraits>
bool CPropertyListenerRegistry<TTraits>::HasEntry(Entry const& entry) const
{
    std::lock_guard<std::mutex> const lock(sMutex.Native());
    return HasEntryLocked(entry);
}

// Drops the record only. Unlike Remove, it leaves the backend listener in place, even when no
// registry holds the entry any more.
template <typename TTraits>
bool CPropertyListenerRegistry<TTraits>::RemoveEntry(Entry const& entry)
{
    std::lock_guard<std::mutex> const lock(sMutex.Native());
    auto const it = std::find(mEntries.begin(), mEntries.end(), entry);
    if (it == mEntries.end())
        return false;
    mEntries.erase(it);
    return true;
}

template <typename TTraits>
int CPropertyListenerRegistry<TTraits>::GetEntryCount() const
{
    std::lock_guard<std::mutex> const lock(sMutex.Native());
    return static_cast<int>(mEntries.size());
}

template <typename TTraits>
bool CPropertyListenerRegistry<TTraits>::HasEntryGlobally(Entry const& entry)
{
    std::lock_guard<std::mutex> const lock(sMutex.Native());
    return HasEntryGloballyLocked(entry, nullptr);
}

template <typename TTraits>
template <typename TInvoke>
OSStatus CPropertyListenerRegistry<TTraits>::Dispatch(Entry const& entry, TInvoke invoke)
{
    struct CTarget {
        CPropertyListenerRegistry* mObject;
        std::uint64_t mSerial;
        Callback mCallback;
        void* mUser;
    };
    std::vector<CTarget> targets;
    std::thread::id const self = std::this_thread::get_id();
    {
        // Targets are collected under the lock with their callback, user and serial copied. Each
        // registry is marked as dispatching, so its destructor waits until its turn is over.
        std::lock_guard<std::mutex> const lock(sMutex.Native());
        for (CPropertyListenerRegistry* p : sListenerList) {
            if (p->HasEntryLocked(entry)) {
                targets.push_back(CTarget{p, p->mSerial, p->mCallback, p->mUser});
                ++p->mDispatching;
                p->mDispatchThread = self;
            }
        }
    }
    OSStatus answer = 0;
    // Callbacks run outside the lock, so they may install or remove listeners or destroy
    // registries without deadlock.
    for (CTarget const& target : targets) {
        bool alive;
        {
            std::lock_guard<std::mutex> const lock(sMutex.Native());
            alive = IsLinkedLocked(target.mObject, target.mSerial);
        }
        // A target destroyed by an earlier callback is skipped. After the first nonzero status no
        // further callback runs, but every target's dispatch is still ended. That first nonzero
        // status is what gets returned.
        if (alive && answer == 0)
            answer = invoke(target.mCallback, target.mUser);
        std::lock_guard<std::mutex> const lock(sMutex.Native());
        EndDispatchLocked(target.mObject, target.mSerial);
    }
    return answer;
}

// The registry's members are defined only in this file, so these two listener kinds are the ones
// that can be used.
template class CPropertyListenerRegistry<CHardwarePropertyListenerTraits>;
template class CPropertyListenerRegistry<CDevicePropertyListenerTraits>;

// ---------------------------------------------------------------------------
// CHardwarePropertyListener

OSStatus CHardwarePropertyListenerTraits::AddListener(Entry property)
{
    // The client pointer is null because Dispatch finds registries by entry. A failure is only
    // traced here; the registry's Install reports it through CLog.
    OSStatus const status =
        Backend().AddHardwarePropertyListener(property, &CHardwarePropertyListener::ListenerCallback, nullptr);
    if (status != 0)
        TRACE("AudioHardwareAddPropertyListener() failed: error=%s, property=%s \n", Code(status).c_str(),
              Code(property).c_str());
    return status;
}

OSStatus CHardwarePropertyListenerTraits::RemoveListener(Entry property)
{
    OSStatus const status =
        Backend().RemoveHardwarePropertyListener(property, &CHardwarePropertyListener::ListenerCallback);
    if (status != 0)
        TRACE("AudioHardwareRemovePropertyListener() failed: error=%s, property=%s \n", Code(status).c_str(),
              Code(property).c_str());
    return status;
}

// Stops at the first failure. Properties installed before it stay installed.
OSStatus CHardwarePropertyListener::Install(std::uint32_t const* properties, int count)
{
    for (int i = 0; i < count; ++i) {
        OSStatus const status = Install(properties[i]);
        if (status != 0)
            return status;
    }
    return 0;
}

// Failures are ignored, so every property gets its removal attempt.
void CHardwarePropertyListener::Remove(std::uint32_t const* properties, int count)
{
    for (int i = 0; i < count; ++i)
        Remove(properties[i]);
}

OSStatus CHardwarePropertyListener::ListenerCallback(std::uint32_t property, void* /*client*/)
{
    return Dispatch(property, [property](Callback callback, void* user) { return callback(property, user); });
}

// ---------------------------------------------------------------------------
// CDevicePropertyListener

OSStatus CDevicePropertyListenerTraits::AddListener(Entry const& entry)
{
    OSStatus const status = Backend().AddDevicePropertyListener(entry.mDevice, entry.mChannel, entry.mIsInput,
                                                                entry.mProperty,
                                                                &CDevicePropertyListener::ListenerCallback, nullptr);
    if (status != 0)
        TRACE("AudioDeviceAddPropertyListener() failed: error=%s, deviceId=%d, input?=%d, property=%s, "
              "channel=%d \n",
              Code(status).c_str(), entry.mDevice, entry.mIsInput ? 1 : 0, Code(entry.mProperty).c_str(),
              entry.mChannel);
    return status;
}

OSStatus CDevicePropertyListenerTraits::RemoveListener(Entry const& entry)
{
    OSStatus const status = Backend().RemoveDevicePropertyListener(
        entry.mDevice, entry.mChannel, entry.mIsInput, entry.mProperty, &CDevicePropertyListener::ListenerCallback);
    if (status != 0)
        TRACE("AudioDeviceRemovePropertyListener() failed: error=%s, deviceId=%d, input?=%d, property=%s, "
              "channel=%d \n",
              Code(status).c_str(), entry.mDevice, entry.mIsInput ? 1 : 0, Code(entry.mProperty).c_str(),
              entry.mChannel);
    return status;
}

OSStatus CDevicePropertyListener::Install(std::uint32_t device, std::uint32_t property, bool isInput,
                                          std::uint32_t channel)
{
    // CEntry takes device, property, side and channel in that order, unlike this method's
    // parameter order.
    return CPropertyListenerRegistry::Install(CEntry{device, property, isInput, channel});
}

OSStatus CDevicePropertyListener::Install(std::uint32_t device, std::uint32_t const* properties, int count,
                                          bool isInput, std::uint32_t channel)
{
    for (int i = 0; i < count; ++i) {
        OSStatus const status = Install(device, properties[i], isInput, channel);
        if (status != 0)
            return status;
    }
    return 0;
}

OSStatus CDevicePropertyListener::Remove(std::uint32_t device, std::uint32_t property, bool isInput,
                                         std::uint32_t channel)
{
    return CPropertyListenerRegistry::Remove(CEntry{device, property, isInput, channel});
}

void CDevicePropertyListener::Remove(std::uint32_t device, std::uint32_t const* properties, int count, bool isInput,
                                     std::uint32_t channel)
{
    for (int i = 0; i < count; ++i)
        Remove(device, properties[i], isInput, channel);
}

bool CDevicePropertyListener::HasEntry(std::uint32_t device, std::uint32_t property, bool isInput,
                                       std::uint32_t channel) const
{
    return CPropertyListenerRegistry::HasEntry(CEntry{device, property, isInput, channel});
}

bool CDevicePropertyListener::RemoveEntry(std::uint32_t device, std::uint32_t property, bool isInput,
                                          std::uint32_t channel)
{
    return CPropertyListenerRegistry::RemoveEntry(CEntry{device, property, isInput, channel});
}

bool CDevicePropertyListener::HasEntryGlobally(std::uint32_t device, std::uint32_t property, bool isInput,
                                               std::uint32_t channel)
{
    return CPropertyListenerRegistry::HasEntryGlobally(CEntry{device, property, isInput, channel});
}

OSStatus CDevicePropertyListener::ListenerCallback(std::uint32_t device, std::uint32_t channel, bool isInput,
                                                   std::uint32_t property, void* /*client*/)
{
    // Capturing by reference holds because Dispatch calls every callback before it returns.
    return Dispatch(CEntry{device, property, isInput, channel}, [&](Callback callback, void* user) {
        return callback(device, channel, isInput, property, user);
    });
}

} // namespace CoreAudio
