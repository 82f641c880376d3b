/*
 * Implements the ALSA audio backend behind IBackend. It keeps one CAlsaDevice per pair of PCM name
 * and side, guarded by mMutex, and answers the hardware and device property queries. When a
 * procedure is started it probes, opens, sets up and attaches a CAlsaStream, and it does the slow
 * ALSA work with the lock released while the device is marked busy. A notification thread wakes on
 * an eventfd or on the card watch; it delivers queued property changes, destroys streams that
 * ended on their own threads, and rebuilds the device list when the set of cards changes. mMutex
 * (devices) and mQueueMutex (queue, ended streams, quit) are taken one at a time in the shown
 * code, never nested.
 */
#include "SL/Linux/Hardware/AlsaBackend.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SL/Linux/Hardware/AlsaCardWatch.h"
#include "SL/Linux/Hardware/AlsaDeviceState.h"
#include "SL/Linux/Hardware/AlsaPcm.h"
#include "SL/Linux/Hardware/AlsaStream.h"
#include "SL/Linux/Hardware/BackendBase.h"

namespace AudioHardware {

namespace {

// Shared so that the device, a Start in progress and the ended list can hold one stream at once;
// whoever drops the last reference destroys it, and every holder drops it after releasing mMutex.
typedef std::shared_ptr<CAlsaStream> CStreamPtr;

class CAlsaBackend;
// The one instance made by CreateAlsaBackend; the free functions at the end reach the backend
// through it and test it for null first.
CAlsaBackend* sAlsa = nullptr;

// A stream is never released with the backend's lock held: its destructor
// joins a thread that may take that lock on its way out.
class CAlsaBackend : public CBackendBase {
public:
    // The order matters: the card list and the wake descriptor exist before the notification
    // thread starts and reads them. If eventfd fails the descriptor stays -1; Wake then does
    // nothing and the thread falls back to a one-second poll.
    CAlsaBackend()
    {
        Alsa::RouteErrorsToTrace();
        // Opening the JACK PCM must never start a sound server of its own.
        setenv("JACK_NO_START_SERVER", "1", 0);
        // The baseline CheckCards compares against; the thread's first CheckCards catches a change
        // made before the watch existed.
        mCards = CAlsaCardWatch::ListCards();
        mWakeDescriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        mNotifier = std::thread(&CAlsaBackend::NotifierBody, this);
    }

    // The backend lives as long as the process; its threads are ended at
    // exit (EndNotifications), before the wrappers' registries go.
    ~CAlsaBackend() override { EndNotifications(); }

    // The notification thread is joined first, so it cannot be destroying ended streams at the
    // same time. A call from that thread itself skips the join, which would wait for itself.
    // Device streams are then moved out under mMutex and destroyed after it is released.
    void EndNotifications()
    {
        {
            std::lock_guard<std::mutex> const lock(mQueueMutex);
            mQuit = true;
        }
        Wake();
        if (mNotifier.joinable() && mNotifier.get_id() != std::this_thread::get_id())
            mNotifier.join();
        std::vector<CStreamPtr> streams;
        {
            std::lock_guard<std::mutex> const lock(mMutex);
            for (auto& entry : mDevices)
                if (entry.second->mStream)
                    streams.push_back(std::move(entry.second->mStream));
        }
        // Destroyed here, with no lock held: each destructor joins its stream's thread, and that
        // thread may take mMutex in StreamEnded.
        streams.clear();
        // Streams that ended on their own after the thread's last pass are drained and destroyed
        // when this scope ends.
        std::vector<CStreamPtr> ended;
        {
            std::lock_guard<std::mutex> const lock(mQueueMutex);
            ended.swap(mEnded);
        }
    }

    // The device's saved run (kept by StreamEnded when a stream closes) is the fallback. A live
    // stream's figures replace it only once they count at least one cycle, so a stream that is
    // open but has never run (mCycles 0) still reports the previous run. False only for an unknown
    // id.
    bool Statistics(AudioDeviceID id, CAlsaRunStatistics& statistics)
    {
        CStreamPtr stream;
        {
            std::lock_guard<std::mutex> const lock(mMutex);
            CAlsaDevice* const device = Find(id);
            if (device == nullptr)
                return false;
            statistics = device->mLastRun;
            stream = device->mStream;
        }
        if (stream) {
            CAlsaRunStatistics last = stream->GetLastRun();
            if (last.mCycles > 0)
                statistics = std::move(last);
        }
        return true;
    }

    // Output devices only. The stream pointer is copied under the lock and Stall runs without it;
    // the result is false for an unknown id, an input device or a device with no stream.
    bool Stall(AudioDeviceID id, bool lostNow)
    {
        CStreamPtr stream;
        {
            std::lock_guard<std::mutex> const lock(mMutex);
            CAlsaDevice* const device = Find(id);
            if (device == nullptr || device->mIsInput)
                return false;
            stream = device->mStream;
        }
        return stream && stream->Stall(lostNow);
    }

    // The count comes from refreshing the list under mMutex, so the size matches what
    // GetHardwareProperty copies unless the cards change in between.
    OSStatus GetHardwarePropertyInfo(PropertyID property, std::uint32_t& size) override
    {
        return GetHardwarePropertySize(property, size, [this] {
            std::lock_guard<std::mutex> const lock(mMutex);
            Refresh();
            return mListed.size();
        });
    }

    OSStatus GetHardwareProperty(PropertyID property, std::uint32_t& size, void* data) override
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        switch (property) {
        case kAudioHardwarePropertyDevices:
            Refresh();
            return ReadDeviceList(mListed, size, data);
        case kAudioHardwarePropertyDefaultInputDevice:
        case kAudioHardwarePropertyDefaultOutputDevice:
            // The default PCM gets an id of its own per side through IdOf, so repeated reads give
            // the same id.
            return ReadScalar(IdOf("default", property == kAudioHardwarePropertyDefaultInputDevice), size, data);
        default:
            return kAudioHardwareUnknownPropertyError;
        }
    }

    OSStatus SetHardwareProperty(PropertyID, std::uint32_t, void const*) override
    {
        // The default devices are ALSA's configuration, not ours to change.
        return kAudioHardwareIllegalOperationError;
    }

    // The channel is ignored. A name counts its terminating byte, so "hw:0" gives 5. The Streams
    // size is 4 on the device's own side and 0 on the other, so each device shows one stream on
    // exactly one side. The stream format is offered only on its own side, and only once it is
    // known; learning it may probe the PCM, which drops the lock for a while.
    OSStatus GetDevicePropertyInfo(AudioDeviceID id, std::uint32_t, bool isInput, PropertyID property,
                                   std::uint32_t& size) override
    {
        size = 0;
        std::unique_lock<std::mutex> lock(mMutex);
        CAlsaDevice* const device = Find(id);
        if (device == nullptr)
            return kAudioHardwareBadDeviceError;
        switch (property) {
        case kAudioDevicePropertyDeviceName:
            size = static_cast<std::uint32_t>(device->mName.size() + 1);
            return kAudioHardwareNoError;
        case kAudioDevicePropertyDeviceIsAlive:
        case kAudioDevicePropertyBufferFrameSize:
            size = sizeof(std::uint32_t);
            return kAudioHardwareNoError;
        case kAudioDevicePropertyStreams:
            size = isInput == device->mIsInput ? sizeof(std::uint32_t) : 0u;
            return kAudioHardwareNoError;
        case kAudioDevicePropertyStreamFormat:
            if (isInput != device->mIsInput || !MakeUsable(lock, *device))
                return kAudioHardwareUnknownPropertyError;
            size = sizeof(AudioStreamBasicDescription);
            return kAudioHardwareNoError;
        default:
            return kAudioHardwareUnknownPropertyError;
        }
    }

    OSStatus GetDeviceProperty(AudioDeviceID id, std::uint32_t, bool isInput, PropertyID property,
                               std::uint32_t& size, void* data) override
    {
        std::unique_lock<std::mutex> lock(mMutex);
        CAlsaDevice* const device = Find(id);
        if (device == nullptr)
            return kAudioHardwareBadDeviceError;
        switch (property) {
        case kAudioDevicePropertyDeviceName:
            return ReadName(device->mName, size, data);
        case kAudioDevicePropertyDeviceIsAlive:
            return ReadScalar<std::uint32_t>(device->IsAlive() ? 1u : 0u, size, data);
        case kAudioDevicePropertyBufferFrameSize:
            // A fixed cycle length, the same for every device.
            return ReadScalar<std::uint32_t>(Alsa::kCycleFrames, size, data);
        case kAudioDevicePropertyStreams:
            if (isInput != device->mIsInput) {
                size = 0;
                return kAudioHardwareNoError;
            }
            return ReadScalar<std::uint32_t>(1u, size, data);
        case kAudioDevicePropertyStreamFormat:
            if (isInput != device->mIsInput || !MakeUsable(lock, *device))
                return kAudioHardwareUnknownPropertyError;
            return ReadScalar(device->GetFormat(), size, data);
        default:
            return kAudioHardwareUnknownPropertyError;
        }
    }

    OSStatus SetDeviceProperty(AudioDeviceID, std::uint32_t, bool, PropertyID, std::uint32_t, void const*) override
    {
        return kAudioHardwareIllegalOperationError;
    }

    // One procedure per device. Adding the same procedure again only replaces the client. A
    // different procedure, or a null one, is refused.
    OSStatus AddIOProc(AudioDeviceID id, AudioDeviceIOProc proc, void* client) override
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        CAlsaDevice* const device = Find(id);
        if (device == nullptr)
            return kAudioHardwareBadDeviceError;
        if (proc == nullptr || (device->mProc != nullptr && device->mProc != proc))
            return kAudioHardwareIllegalOperationError;
        device->mProc = proc;
        device->mClient = client;
        return kAudioHardwareNoError;
    }

    // Stopping first means the procedure is out of any cycle before it is unregistered. Because of
    // Stop's check, a procedure other than the registered one fails here with IllegalOperation.
    OSStatus RemoveIOProc(AudioDeviceID id, AudioDeviceIOProc proc) override
    {
        OSStatus const status = Stop(id, proc);
        if (status != kAudioHardwareNoError)
            return status;
        std::lock_guard<std::mutex> const lock(mMutex);
        CAlsaDevice* const device = Find(id);
        if (device == nullptr)
            return kAudioHardwareBadDeviceError;
        device->mProc = nullptr;
        device->mClient = nullptr;
        return kAudioHardwareNoError;
    }

    OSStatus Start(AudioDeviceID id, AudioDeviceIOProc proc) override
    {
        std::unique_lock<std::mutex> lock(mMutex);
        CAlsaDevice* const device = Find(id);
        if (device == nullptr)
            return kAudioHardwareBadDeviceError;
        if (device->mProc == nullptr || device->mProc != proc)
            return kAudioHardwareIllegalOperationError;
        // Each pass is rechecked because MakeUsable dropped the lock: another thread may have
        // started the device, or a card change may have marked it absent.
        for (;;) {
            WaitWhileBusy(lock, *device);
            if (device->IsRunning())
                return kAudioHardwareNoError;
            if (!device->mPresent)
                return kAudioHardwareNotRunningError;
            if (device->IsUsable())
                break;
            if (!MakeUsable(lock, *device))
                return kAudioHardwareNotRunningError;
        }
        // Open (unless an open PCM waits) and set up without the lock.
        CStreamPtr stream = device->mStream;
        // Set only when the device's own stream cannot be used; OpenAndAttach fills it.
        CStreamPtr fresh;
        AudioStreamBasicDescription const format = device->GetFormat();
        void* const client = device->mClient;
        OSStatus status = kAudioHardwareNoError;
        // mBusy keeps other Start and MakeUsable calls waiting, and CheckCards skips the device,
        // so mStream is not swapped during the open.
        WithoutLock(lock, *device,
                    [&] { status = OpenAndAttach(*device, format, proc, client, stream, fresh); });
        CStreamPtr discarded;
        bool returned = false;
        // On failure the device gives up its stream; the reference is dropped only after the
        // unlock below.
        if (status != kAudioHardwareNoError) {
            device->StartFailed();
            discarded = std::move(device->mStream);
        } else {
            // A fresh stream replaces the device's old one, and the old one is released after the
            // unlock.
            if (fresh) {
                discarded = std::move(device->mStream);
                device->mStream = fresh;
            }
            returned = device->Started();
        }
        // The lock is released before any reference is dropped, because the last one may destroy a
        // stream whose destructor joins a thread that takes mMutex.
        lock.unlock();
        discarded.reset();
        fresh.reset();
        stream.reset();
        // Users that stopped watching the device when it was lost look again.
        if (returned)
            Post(0, kAudioHardwarePropertyDevices);
        return status;
    }

    // The procedure must equal the registered one. A null proc on a device with no procedure
    // therefore passes and, with no stream, does nothing. Detach runs without the lock.
    OSStatus Stop(AudioDeviceID id, AudioDeviceIOProc proc) override
    {
        CStreamPtr stream;
        {
            std::lock_guard<std::mutex> const lock(mMutex);
            CAlsaDevice* const device = Find(id);
            if (device == nullptr)
                return kAudioHardwareBadDeviceError;
            if (device->mProc != proc)
                return kAudioHardwareIllegalOperationError;
            stream = device->mStream;
        }
        // Returns once no cycle is in the procedure. An output's PCM keeps
        // running: its thread writes silence after what the run queued. A
        // recording's PCM is dropped and prepared again on its thread.
        if (stream)
            stream->Detach();
        return kAudioHardwareNoError;
    }

protected:
    // True for any id IdOf has made, whether or not the device is in the current list.
    bool HasDevice(AudioDeviceID id) const override
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        return mDevices.count(id) != 0;
    }

private:
    // The caller holds mMutex. The shown code never erases from mDevices, so a found pointer stays
    // valid while the lock is dropped around probes and opens.
    CAlsaDevice* Find(AudioDeviceID id)
    {
        auto const it = mDevices.find(id);
        return it == mDevices.end() ? nullptr : it->second.get();
    }

    // The id of a name and side, made on first sight.
    AudioDeviceID IdOf(std::string const& name, bool isInput)
    {
        // Ids start at 1 and only grow, which leaves 0 for hardware-wide notifications in Post. On
        // a first Refresh, the default output gets 1 and the default input gets 2.
        auto const key = std::make_pair(name, isInput);
        auto const it = mIds.find(key);
        if (it != mIds.end())
            return it->second;
        AudioDeviceID const id = mNextId++;
        mDevices[id] = std::unique_ptr<CAlsaDevice>(new CAlsaDevice(id, name, isInput));
        mIds[key] = id;
        return id;
    }

    // Rebuilds the list from the name hints when the cards have changed since
    // it was read (no device is opened).
    void Refresh()
    {
        // Starts true; CheckCards sets it again when the cards change.
        if (!mListStale)
            return;
        mListStale = false;
        std::vector<AudioDeviceID> listed;
        listed.push_back(IdOf("default", false));
        listed.push_back(IdOf("default", true));
        void** hints = nullptr;
        // Lists PCM hints for every card. If this fails, the list holds only the two default
        // entries.
        if (snd_device_name_hint(-1, "pcm", &hints) == 0 && hints != nullptr) {
            for (void** hint = hints; *hint != nullptr; ++hint) {
                char* const name = snd_device_name_get_hint(*hint, "NAME");
                char* const direction = snd_device_name_get_hint(*hint, "IOID");
                // "default" is already listed first, and "null" is left out.
                if (name != nullptr && std::strcmp(name, "default") != 0 && std::strcmp(name, "null") != 0) {
                    // A hint with no IOID is taken as both directions, so such a name gets an
                    // output id and an input id.
                    bool const output = direction == nullptr || std::strcmp(direction, "Output") == 0;
                    bool const input = direction == nullptr || std::strcmp(direction, "Input") == 0;
                    if (output)
                        listed.push_back(IdOf(name, false));
                    if (input)
                        listed.push_back(IdOf(name, true));
                }
                // ALSA allocates the hint strings; free of a null pointer does nothing.
                std::free(name);
                std::free(direction);
            }
            snd_device_name_free_hint(hints);
        }
        // Devices that drop out of the list keep their ids but are marked absent; Start then
        // refuses them with NotRunning.
        for (auto& entry : mDevices)
            entry.second->mPresent = false;
        for (AudioDeviceID const id : listed)
            mDevices[id]->mPresent = true;
        mListed = listed;
    }

    void WaitWhileBusy(std::unique_lock<std::mutex>& lock, CAlsaDevice& device)
    {
        mDeviceChanged.wait(lock, [&device] { return !device.mBusy; });
    }

    // Runs work without the lock, with the device busy so that a second
    // probe or open waits; takes the lock back.
    template <typename TWork>
    void WithoutLock(std::unique_lock<std::mutex>& lock, CAlsaDevice& device, TWork work)
    {
        // mBusy is set before the unlock so that waiters see it. notify_all wakes the waiters of
        // every device, and each rechecks its own flag.
        device.mBusy = true;
        lock.unlock();
        work();
        lock.lock();
        device.mBusy = false;
        mDeviceChanged.notify_all();
    }

    // Without the lock: attaches the procedure to the device's open stream,
    // or to a fresh one (fresh) when it has none, or its PCM closed or no
    // longer moves; a status.
    OSStatus OpenAndAttach(CAlsaDevice const& device, AudioStreamBasicDescription const& format,
                           AudioDeviceIOProc proc, void* client, CStreamPtr const& stream, CStreamPtr& fresh)
    {
        OSStatus status = kAudioHardwareNoError;
        // The open PCM may close (idle too long) before the run attaches:
        // then once more on a fresh one.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The device's stream is used while it is serviceable; otherwise it is closed and a
            // new PCM is opened. If setup or attach fails and the stream used is still
            // serviceable, the status is returned with no retry. If the stream is no longer
            // serviceable, the second attempt opens a fresh PCM (for example, when the open PCM
            // idled out just before).
            if (!fresh && (!stream || !stream->IsServiceable())) {
                // A PCM whose server went away is closed before another opens.
                if (stream)
                    stream->Close();
                snd_pcm_t* const pcm = Alsa::Open(device.mName, device.mIsInput);
                if (pcm == nullptr)
                    return kAudioHardwareNotRunningError;
                fresh = MakeStream(device.mId, device.mIsInput, pcm);
            }
            CAlsaStream& use = fresh ? *fresh : *stream;
            status = use.SetUp(format);
            if (status == kAudioHardwareNoError && !use.Attach(proc, client))
                status = kAudioHardwareNotRunningError;
            if (status == kAudioHardwareNoError || use.IsServiceable())
                return status;
            use.Close();
            fresh.reset();
        }
        return status;
    }

    // Makes sure the device's format is known, probing it without the lock
    // when it is not (a failed probe is not remembered); false when the
    // probe fails. The probe's PCM stays open for the run that follows.
    bool MakeUsable(std::unique_lock<std::mutex>& lock, CAlsaDevice& device)
    {
        WaitWhileBusy(lock, device);
        if (device.IsUsable())
            return true;
        // Taken out before the unlock so that nobody else uses it during the probe. It is closed
        // inside the work, and no reference is left once it returns.
        CStreamPtr stale = std::move(device.mStream);
        CStreamPtr stream;
        AudioStreamBasicDescription format{};
        WithoutLock(lock, device, [&] {
            // Closed before the probe opens the device again.
            if (stale)
                stale->Close();
            stale.reset();
            snd_pcm_t* const pcm = Alsa::Open(device.mName, device.mIsInput);
            // A probe that opens but cannot read the offered format closes the PCM at once.
            if (pcm != nullptr && Alsa::ReadOffer(pcm, format))
                stream = MakeStream(device.mId, device.mIsInput, pcm);
            else if (pcm != nullptr)
                snd_pcm_close(pcm);
        });
        if (!stream)
            return false;
        device.Probed(format);
        device.mStream = stream;
        return true;
    }

    // The end callback captures this; the backend lives as long as the process.
    CStreamPtr MakeStream(AudioDeviceID id, bool isInput, snd_pcm_t* pcm)
    {
        return std::make_shared<CAlsaStream>(id, isInput, pcm,
                                             [this](CAlsaStream& stream, bool lost) { StreamEnded(stream, lost); });
    }

    // On the stream's thread: a stream closed itself (idle too long, or its
    // device was lost). The device lets it go; the notification thread
    // destroys it and reports a loss.
    void StreamEnded(CAlsaStream& stream, bool lost)
    {
        // A stream that is no longer the device's (replaced or taken out) is ignored, so a late
        // callback cannot drop a newer stream. The reference is passed to the notification thread,
        // since this runs on the stream's own thread and destroying the stream here would join
        // that thread from itself.
        CStreamPtr ended;
        AudioDeviceID const id = stream.GetDevice();
        {
            std::lock_guard<std::mutex> const lock(mMutex);
            CAlsaDevice* const device = Find(id);
            if (device == nullptr || device->mStream.get() != &stream)
                return;
            ended = std::move(device->mStream);
            device->mLastRun = stream.GetLastRun();
            if (lost)
                device->Lost();
        }
        {
            // Taken only after mMutex is released.
            std::lock_guard<std::mutex> const lock(mQueueMutex);
            mEnded.push_back(std::move(ended));
            if (lost)
                mQueue.push_back(std::make_pair(id, kAudioDevicePropertyDeviceIsAlive));
        }
        Wake();
    }

    // Device 0 stands for a hardware-wide property.
    void Post(AudioDeviceID device, PropertyID property)
    {
        {
            std::lock_guard<std::mutex> const lock(mQueueMutex);
            mQueue.push_back(std::make_pair(device, property));
        }
        Wake();
    }

    void Wake()
    {
        // Each write adds to the eventfd counter; the thread's read takes the whole count back to
        // zero, so several wakes collapse into one pass.
        if (mWakeDescriptor < 0)
            return;
        std::uint64_t const one = 1;
        ssize_t const written = write(mWakeDescriptor, &one, sizeof one);
        (void)written;
    }

    // The notification thread: delivers queued changes, destroys ended
    // streams and watches the cards.
    void NotifierBody()
    {
        CAlsaCardWatch watch;
        // A card may have come or gone between the first list and the watch.
        CheckCards();
        for (;;) {
            // The wake descriptor goes first and the watch last, which is why the readiness check
            // below looks at count - 1 only when the watch was added.
            pollfd descriptors[2] = {};
            nfds_t count = 0;
            if (mWakeDescriptor >= 0)
                descriptors[count++] = pollfd{mWakeDescriptor, POLLIN, 0};
            int const watched = watch.GetDescriptor();
            if (watched >= 0)
                descriptors[count++] = pollfd{watched, POLLIN, 0};
            // Without inotify (or without the wake descriptor) look once a second.
            int const timeout = watched >= 0 && mWakeDescriptor >= 0 ? -1 : 1000;
            int const ready = poll(descriptors, count, timeout);
            // Drained after every poll. The descriptor is non-blocking, so the read returns at
            // once after a timeout with nothing written.
            if (mWakeDescriptor >= 0) {
                std::uint64_t value = 0;
                ssize_t const got = read(mWakeDescriptor, &value, sizeof value);
                (void)got;
            }
            // Swapped out under the queue mutex, then delivered and destroyed with no lock held,
            // so listeners may call back into the backend.
            std::deque<std::pair<AudioDeviceID, PropertyID>> pending;
            std::vector<CStreamPtr> ended;
            bool quit;
            {
                std::lock_guard<std::mutex> const lock(mQueueMutex);
                quit = mQuit;
                pending.swap(mQueue);
                ended.swap(mEnded);
            }
            // Ended streams are destroyed first, even when quitting.
            ended.clear();
            if (quit)
                return;
            for (auto const& change : pending) {
                if (change.first == 0)
                    NotifyHardwareProperty(change.second);
                else
                    NotifyDeviceProperty(change.first, change.second);
            }
            // Without a watch, the cards are checked only when the one-second poll times out. With
            // a watch, they are checked only when its descriptor is readable and ReadEvents asks
            // for a look.
            bool look = false;
            if (watched < 0)
                look = ready == 0;
            else if (ready > 0 && (descriptors[count - 1].revents & POLLIN) != 0)
                look = watch.ReadEvents();
            if (look)
                CheckCards();
        }
    }

    // Runs only on the notification thread. When the set of cards changes, the list is marked
    // stale, and every device that is neither running nor busy forgets its probed state and gives
    // up its stream, which is closed after the unlock. Running devices keep their streams. Users
    // are then told that the device list changed.
    void CheckCards()
    {
        std::set<int> const cards = CAlsaCardWatch::ListCards();
        if (cards == mCards)
            return;
        mCards = cards;
        std::vector<CStreamPtr> closed;
        {
            std::lock_guard<std::mutex> const lock(mMutex);
            mListStale = true;
            for (auto& entry : mDevices) {
                CAlsaDevice& device = *entry.second;
                if (device.IsRunning() || device.mBusy)
                    continue;
                device.CardsChanged();
                if (device.mStream)
                    closed.push_back(std::move(device.mStream));
            }
        }
        closed.clear();
        NotifyHardwareProperty(kAudioHardwarePropertyDevices);
    }

    // Guards mDevices, mIds, mListed, mListStale, mNextId and every device's fields;
    // mDeviceChanged signals that mBusy was cleared.
    mutable std::mutex mMutex;
    std::condition_variable mDeviceChanged;
    std::map<AudioDeviceID, std::unique_ptr<CAlsaDevice>> mDevices;
    std::map<std::pair<std::string, bool>, AudioDeviceID> mIds;
    std::vector<AudioDeviceID> mListed;
    bool mListStale = true;
    AudioDeviceID mNextId = 1;

    // Guards mQueue, mEnded and mQuit.
    std::mutex mQueueMutex;
    std::deque<std::pair<AudioDeviceID, PropertyID>> mQueue;
    std::vector<CStreamPtr> mEnded;
    bool mQuit = false;
    int mWakeDescriptor = -1;
    std::set<int> mCards; // the notification thread's own
    std::thread mNotifier;
};

} // namespace

// Keeps the instance in sAlsa for the functions below.
IBackend* CreateAlsaBackend()
{
    sAlsa = new CAlsaBackend;
    // Registered after the registries were constructed, so it runs before
    // they are destroyed.
    std::atexit([] { sAlsa->EndNotifications(); });
    return sAlsa;
}

// Forwards to a static of CAlsaStream, so no backend instance is needed.
void SetAlsaRunTimings(bool record)
{
    CAlsaStream::SetRecordTimings(record);
}

void SetAlsaIdleTime(std::chrono::milliseconds time)
{
    CAlsaStream::SetIdleTime(time);
}

void SetAlsaOpenObserver(CAlsaOpenObserver observer)
{
    Alsa::SetOpenObserver(std::move(observer));
}

// False unless the ALSA backend is the active kind and has been made; after that, Stall's own
// rules apply.
bool StallAlsaOutput(AudioDeviceID device, bool lostNow)
{
    return GetBackendKind() == eBackendAlsa && sAlsa != nullptr && sAlsa->Stall(device, lostNow);
}

// Same guard as StallAlsaOutput; statistics are then read as in CAlsaBackend::Statistics.
bool GetAlsaRunStatistics(AudioDeviceID device, CAlsaRunStatistics& statistics)
{
    if (GetBackendKind() != eBackendAlsa || sAlsa == nullptr)
        return false;
    return sAlsa->Statistics(device, statistics);
}

} // namespace AudioHardware
