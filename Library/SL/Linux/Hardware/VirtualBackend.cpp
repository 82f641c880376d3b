/*
 * Simulates audio hardware: devices are records in a map guarded by one mutex, added, removed,
 * made dead or alive and reformatted by the owner, and read or changed through the property, IO
 * proc and start/stop calls a backend answers. Each I/O cycle gives the device's proc an input
 * block taken from bytes fed earlier and an output block prefilled with silence, then appends what
 * the proc wrote to a capture buffer. Cycles run when the owner calls RunCycle, or, under
 * real-time pacing, on one pacer thread per running device, spaced by buffer size over rate. The
 * proc and every property notification run with the mutex released. Stopping and removal then wait
 * for a cycle in flight, unless the stop comes from that cycle's own thread.
 */
#include "SL/Linux/Hardware/VirtualBackend.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace AudioHardware {

namespace {

// Host time for the cycle stamps, in nanoseconds on the monotonic steady clock, so it never goes
// back when the wall clock is changed.
std::uint64_t NowNanoseconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace

CVirtualBackend::CVirtualBackend() {}

// Reset stops every device, which joins any pacer thread before the members it uses are destroyed.
CVirtualBackend::~CVirtualBackend()
{
    Reset();
}

// Builds a packed, one-frame-per-packet PCM description. For example, 48000 Hz, 2 channels and 24
// bits give 2 * 3 = 6 bytes per frame and per packet.
AudioStreamBasicDescription CVirtualBackend::MakeFormat(double rate, std::uint32_t channels, std::uint32_t bits,
                                                        bool isFloat, bool isBigEndian)
{
    AudioStreamBasicDescription format{};
    format.mSampleRate = rate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsPacked;
    // Integers of 8 bits get no signed flag, so they are described as unsigned; wider integers are
    // marked signed.
    if (isFloat)
        format.mFormatFlags |= kAudioFormatFlagIsFloat;
    else if (bits > 8)
        format.mFormatFlags |= kAudioFormatFlagIsSignedInteger;
    if (isBigEndian)
        format.mFormatFlags |= kAudioFormatFlagIsBigEndian;
    format.mBitsPerChannel = bits;
    format.mChannelsPerFrame = channels;
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = channels * ((bits + 7) / 8);
    format.mBytesPerPacket = format.mBytesPerFrame;
    return format;
}

// Device ids are copied out first because StopLocked may release the lock to join a pacer. The map
// could change meanwhile, which would invalidate an iterator over it. Pacing also returns to
// manual.
void CVirtualBackend::Reset()
{
    std::unique_lock<std::mutex> lock(mMutex);
    std::vector<AudioDeviceID> ids;
    for (auto const& entry : mDevices)
        ids.push_back(entry.first);
    for (AudioDeviceID const id : ids)
        StopLocked(lock, id);
    mDevices.clear();
    mOrder.clear();
    mDefaultInput = 0;
    mDefaultOutput = 0;
    mPacing = eManual;
}

// Takes no lock itself; every caller in this file already holds mMutex. Answers null for an
// unknown or removed id.
CVirtualBackend::CDevice* CVirtualBackend::Find(AudioDeviceID device)
{
    auto const it = mDevices.find(device);
    return it == mDevices.end() ? nullptr : it->second.get();
}

CVirtualBackend::CDevice const* CVirtualBackend::Find(AudioDeviceID device) const
{
    auto const it = mDevices.find(device);
    return it == mDevices.end() ? nullptr : it->second.get();
}

bool CVirtualBackend::HasDevice(AudioDeviceID device) const
{
    std::lock_guard<std::mutex> const lock(mMutex);
    return Find(device) != nullptr;
}

// Ids come from a counter and are never reused while the backend lives. mOrder keeps the order of
// addition for the device list.
AudioDeviceID CVirtualBackend::AddDevice(CDeviceDescription const& description)
{
    AudioDeviceID id;
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        id = mNextId++;
        std::unique_ptr<CDevice> device(new CDevice);
        device->mDescription = description;
        mDevices[id] = std::move(device);
        mOrder.push_back(id);
    }
    // Sent after the lock is released, so code run by the notification can call back into the
    // backend, which takes mMutex, without deadlocking.
    NotifyHardwareProperty(kAudioHardwarePropertyDevices);
    return id;
}

// Removal happens in two phases. The device is stopped and marked dead, listeners are told it died
// while it can still be queried, and only then is the record erased.
bool CVirtualBackend::RemoveDevice(AudioDeviceID device)
{
    bool inputDefault = false;
    bool outputDefault = false;
    {
        std::unique_lock<std::mutex> lock(mMutex);
        CDevice* const found = Find(device);
        if (found == nullptr)
            return false;
        StopLocked(lock, device);
        found->mAlive = false;
    }
    NotifyDeviceProperty(device, kAudioDevicePropertyDeviceIsAlive);
    {
        // The lock was dropped for the notification, so the device is stopped again and any cycle
        // still in flight is awaited before its record is erased.
        std::unique_lock<std::mutex> lock(mMutex);
        StopLocked(lock, device);
        mDevices.erase(device);
        mOrder.erase(std::remove(mOrder.begin(), mOrder.end(), device), mOrder.end());
        // A default that pointed at the removed device falls back to 0, and its own notification
        // is sent below.
        if (mDefaultInput == device) {
            mDefaultInput = 0;
            inputDefault = true;
        }
        if (mDefaultOutput == device) {
            mDefaultOutput = 0;
            outputDefault = true;
        }
    }
    NotifyHardwareProperty(kAudioHardwarePropertyDevices);
    if (inputDefault)
        NotifyHardwareProperty(kAudioHardwarePropertyDefaultInputDevice);
    if (outputDefault)
        NotifyHardwareProperty(kAudioHardwarePropertyDefaultOutputDevice);
    return true;
}

// Does not check that the id names a device; any id, including 0, is stored and reported.
void CVirtualBackend::SetDefaultDevice(bool isInput, AudioDeviceID device)
{
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        (isInput ? mDefaultInput : mDefaultOutput) = device;
    }
    NotifyHardwareProperty(isInput ? kAudioHardwarePropertyDefaultInputDevice
                                   : kAudioHardwarePropertyDefaultOutputDevice);
}

void CVirtualBackend::SetAlive(AudioDeviceID device, bool alive)
{
    bool returned = false;
    {
        std::unique_lock<std::mutex> lock(mMutex);
        CDevice* const found = Find(device);
        if (found == nullptr)
            return;
        // True only on a dead-to-alive transition, which makes the device count as present again,
        // so the device list is re-announced.
        returned = alive && !found->mAlive;
        found->mAlive = alive;
        if (!alive && found->mPacer) {
            // A dead device's pacer idles until the run is stopped.
            mCycleDone.notify_all();
        }
    }
    NotifyDeviceProperty(device, kAudioDevicePropertyDeviceIsAlive);
    if (returned)
        NotifyHardwareProperty(kAudioHardwarePropertyDevices);
}

void CVirtualBackend::SetStreamFormat(AudioDeviceID device, bool isInput, AudioStreamBasicDescription const& format)
{
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        CDevice* const found = Find(device);
        if (found == nullptr)
            return;
        (isInput ? found->mDescription.mInputFormat : found->mDescription.mOutputFormat) = format;
    }
    NotifyDeviceProperty(device, kAudioDevicePropertyStreamFormat);
}

// With readable false, reads of the buffer frame size fail with an unknown-property error,
// although cycles still use the size set here.
void CVirtualBackend::SetBufferFrameSize(AudioDeviceID device, std::uint32_t frames, bool readable)
{
    std::lock_guard<std::mutex> const lock(mMutex);
    CDevice* const found = Find(device);
    if (found == nullptr)
        return;
    found->mDescription.mBufferFrameSize = frames;
    found->mFrameSizeReadable = readable;
}

// A one-shot failure: the next Start returns this status, clears it, and does not start the
// device.
void CVirtualBackend::FailNextStart(AudioDeviceID device, OSStatus status)
{
    std::lock_guard<std::mutex> const lock(mMutex);
    CDevice* const found = Find(device);
    if (found != nullptr)
        found->mNextStartFailure = status;
}

// The hook runs at the beginning of every Start, with the lock released, before any check. It may
// therefore call back into the backend, even to remove the device.
void CVirtualBackend::SetStartHook(AudioDeviceID device, std::function<void()> hook)
{
    std::lock_guard<std::mutex> const lock(mMutex);
    CDevice* const found = Find(device);
    if (found != nullptr)
        found->mStartHook = std::move(hook);
}

// Counts both size and value queries of the stream format, including those that fail for a side
// with no channels.
int CVirtualBackend::GetStreamFormatReadCount() const
{
    std::lock_guard<std::mutex> const lock(mMutex);
    return mStreamFormatReads;
}

void CVirtualBackend::ResetCounters()
{
    std::lock_guard<std::mutex> const lock(mMutex);
    mStreamFormatReads = 0;
}

// Read only by Start, so a device that is already running keeps the pacing it started with.
void CVirtualBackend::SetPacing(EPacing pacing)
{
    std::lock_guard<std::mutex> const lock(mMutex);
    mPacing = pacing;
}

bool CVirtualBackend::RunCycle(AudioDeviceID device)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return RunCycleLocked(lock, device);
}

// Stops at the first refused cycle and returns how many ran. If the proc stops the device during
// the third of five requested cycles, that cycle still counts and the call returns 3.
int CVirtualBackend::RunCycles(AudioDeviceID device, int count)
{
    int ran = 0;
    for (int i = 0; i < count; ++i) {
        if (!RunCycle(device))
            break;
        ++ran;
    }
    return ran;
}

bool CVirtualBackend::RunCycleLocked(std::unique_lock<std::mutex>& lock, AudioDeviceID device)
{
    CDevice* const found = Find(device);
    // A cycle runs only for a known, running, alive device with a proc. Otherwise nothing is
    // touched and false is returned.
    if (found == nullptr || !found->mRunning || !found->mAlive || found->mProc == nullptr)
        return false;
    CDevice& d = *found;
    std::uint32_t const frames = d.mDescription.mBufferFrameSize;
    AudioStreamBasicDescription const& in = d.mDescription.mInputFormat;
    AudioStreamBasicDescription const& out = d.mDescription.mOutputFormat;
    bool const hasInput = in.mChannelsPerFrame > 0;
    bool const hasOutput = out.mChannelsPerFrame > 0;

    AudioBufferList inputList{};
    AudioBufferList outputList{};
    if (hasInput) {
        // Example: 512 frames at 4 bytes per frame make 2048 bytes. If only 1000 bytes were fed,
        // they fill the front and the rest stays zero. Fed bytes beyond 2048 wait for the next
        // cycle, in order.
        std::size_t const bytes = static_cast<std::size_t>(frames) * in.mBytesPerFrame;
        d.mInputBlock.assign(bytes, 0);
        std::size_t const taken = std::min(bytes, d.mPendingInput.size());
        std::copy(d.mPendingInput.begin(), d.mPendingInput.begin() + static_cast<std::ptrdiff_t>(taken),
                  d.mInputBlock.begin());
        d.mPendingInput.erase(d.mPendingInput.begin(), d.mPendingInput.begin() + static_cast<std::ptrdiff_t>(taken));
        inputList.mNumberBuffers = 1;
        inputList.mBuffers[0].mNumberChannels = in.mChannelsPerFrame;
        inputList.mBuffers[0].mDataByteSize = static_cast<std::uint32_t>(bytes);
        inputList.mBuffers[0].mData = d.mInputBlock.data();
    }
    if (hasOutput) {
        std::size_t const bytes = static_cast<std::size_t>(frames) * out.mBytesPerFrame;
        // Prefilled so a proc that writes nothing, or only part of the block, still leaves silence
        // in the capture.
        d.mOutputBlock.assign(bytes, SilenceByte(out));
        outputList.mNumberBuffers = 1;
        outputList.mBuffers[0].mNumberChannels = out.mChannelsPerFrame;
        outputList.mBuffers[0].mDataByteSize = static_cast<std::uint32_t>(bytes);
        outputList.mBuffers[0].mData = d.mOutputBlock.data();
    }
    AudioTimeStamp stamp{};
    // Sample time counts whole cycles: the third cycle, with mCycles at 2 and 512 frames, starts
    // at 1024. The same stamp is passed as now, input time and output time.
    stamp.mSampleTime = static_cast<double>(d.mCycles) * frames;
    stamp.mHostTime = NowNanoseconds();
    stamp.mFlags = kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid;
    AudioDeviceIOProc const proc = d.mProc;
    void* const client = d.mClient;
    // mInCycle and mCycleThread let StopLocked wait for this cycle. They also let it skip the wait
    // when the stop comes from inside the proc, which would otherwise wait for itself forever.
    ++d.mInCycle;
    d.mCycleThread = std::this_thread::get_id();
    // The proc runs without the lock so it can call back into the backend: feed input, read
    // properties or stop the device.
    lock.unlock();
    proc(device, &stamp, hasInput ? &inputList : nullptr, &stamp, hasOutput ? &outputList : nullptr, &stamp, client);
    lock.lock();
    // The device record outlives the cycle: stop and removal wait for it.
    --d.mInCycle;
    ++d.mCycles;
    if (hasOutput)
        d.mCaptured.insert(d.mCaptured.end(), d.mOutputBlock.begin(), d.mOutputBlock.end());
    // Wakes StopLocked callers that are waiting for this cycle to finish.
    mCycleDone.notify_all();
    return true;
}

// Bytes are raw frames in the device's input format. They are queued behind any earlier ones and
// consumed by later cycles.
void CVirtualBackend::FeedInput(AudioDeviceID device, std::vector<unsigned char> const& bytes)
{
    std::lock_guard<std::mutex> const lock(mMutex);
    CDevice* const found = Find(device);
    if (found != nullptr)
        found->mPendingInput.insert(found->mPendingInput.end(), bytes.begin(), bytes.end());
}

// Returns a copy of everything the output cycles produced since the last ClearCaptured, or an
// empty vector for an unknown device.
std::vector<unsigned char> CVirtualBackend::Captured(AudioDeviceID device) const
{
    std::lock_guard<std::mutex> const lock(mMutex);
    CDevice const* const found = Find(device);
    return found == nullptr ? std::vector<unsigned char>() : found->mCaptured;
}

void CVirtualBackend::ClearCaptured(AudioDeviceID device)
{
    std::lock_guard<std::mutex> const lock(mMutex);
    CDevice* const found = Find(device);
    if (found != nullptr)
        found->mCaptured.clear();
}

bool CVirtualBackend::IsRunning(AudioDeviceID device) const
{
    std::lock_guard<std::mutex> const lock(mMutex);
    CDevice const* const found = Find(device);
    return found != nullptr && found->mRunning;
}

bool CVirtualBackend::HasIOProc(AudioDeviceID device) const
{
    std::lock_guard<std::mutex> const lock(mMutex);
    CDevice const* const found = Find(device);
    return found != nullptr && found->mProc != nullptr;
}

int CVirtualBackend::GetCycleCount(AudioDeviceID device) const
{
    std::lock_guard<std::mutex> const lock(mMutex);
    CDevice const* const found = Find(device);
    return found == nullptr ? 0 : found->mCycles;
}

int CVirtualBackend::GetStartCount(AudioDeviceID device) const
{
    std::lock_guard<std::mutex> const lock(mMutex);
    CDevice const* const found = Find(device);
    return found == nullptr ? 0 : found->mStarts;
}

OSStatus CVirtualBackend::GetHardwarePropertyInfo(PropertyID property, std::uint32_t& size)
{
    std::lock_guard<std::mutex> const lock(mMutex);
    // The device count is read from mOrder under the lock, so it matches the list that a following
    // read returns, unless devices change in between.
    return GetHardwarePropertySize(property, size, [this] { return mOrder.size(); });
}

OSStatus CVirtualBackend::GetHardwareProperty(PropertyID property, std::uint32_t& size, void* data)
{
    std::lock_guard<std::mutex> const lock(mMutex);
    switch (property) {
    case kAudioHardwarePropertyDevices:
        // Devices are listed in the order they were added, without removed ones. A default that is
        // unset or was removed reads as 0.
        return ReadDeviceList(mOrder, size, data);
    case kAudioHardwarePropertyDefaultInputDevice:
        return ReadScalar(mDefaultInput, size, data);
    case kAudioHardwarePropertyDefaultOutputDevice:
        return ReadScalar(mDefaultOutput, size, data);
    default:
        return kAudioHardwareUnknownPropertyError;
    }
}

OSStatus CVirtualBackend::SetHardwareProperty(PropertyID property, std::uint32_t size, void const* data)
{
    // The property is checked before the size, so an unknown property is reported as unknown even
    // with a bad size.
    if (property != kAudioHardwarePropertyDefaultInputDevice && property != kAudioHardwarePropertyDefaultOutputDevice)
        return kAudioHardwareUnknownPropertyError;
    if (data == nullptr || size != sizeof(AudioDeviceID))
        return kAudioHardwareBadPropertySizeError;
    AudioDeviceID device;
    std::memcpy(&device, data, sizeof device);
    SetDefaultDevice(property == kAudioHardwarePropertyDefaultInputDevice, device);
    return kAudioHardwareNoError;
}

OSStatus CVirtualBackend::GetDevicePropertyInfo(AudioDeviceID device, std::uint32_t, bool isInput,
                                                PropertyID property, std::uint32_t& size)
{
    // Zeroed first, so every failure, including an unknown device, leaves a size of 0.
    size = 0;
    std::lock_guard<std::mutex> const lock(mMutex);
    CDevice const* const found = Find(device);
    if (found == nullptr)
        return kAudioHardwareBadDeviceError;
    switch (property) {
    case kAudioDevicePropertyDeviceName:
        // Room for the terminating null: a name of 3 characters needs 4 bytes.
        size = static_cast<std::uint32_t>(found->mDescription.mName.size() + 1);
        return kAudioHardwareNoError;
    case kAudioDevicePropertyDeviceIsAlive:
        size = sizeof(std::uint32_t);
        return kAudioHardwareNoError;
    case kAudioDevicePropertyStreamFormat:
        ++mStreamFormatReads;
        if ((isInput ? found->mDescription.mInputFormat : found->mDescription.mOutputFormat).mChannelsPerFrame == 0)
            return kAudioHardwareUnknownPropertyError;
        size = sizeof(AudioStreamBasicDescription);
        return kAudioHardwareNoError;
    case kAudioDevicePropertyStreams:
        // Each side has either one stream, described by a single 32-bit value, or, with no
        // channels, none, which is a size of 0 with no error.
        size = (isInput ? found->mDescription.mInputFormat : found->mDescription.mOutputFormat).mChannelsPerFrame == 0
                   ? 0u
                   : static_cast<std::uint32_t>(sizeof(std::uint32_t));
        return kAudioHardwareNoError;
    case kAudioDevicePropertyBufferFrameSize:
        if (!found->mFrameSizeReadable)
            return kAudioHardwareUnknownPropertyError;
        size = sizeof(std::uint32_t);
        return kAudioHardwareNoError;
    default:
        return kAudioHardwareUnknownPropertyError;
    }
}

OSStatus CVirtualBackend::GetDeviceProperty(AudioDeviceID device, std::uint32_t /*channel*/, bool isInput,
                                            PropertyID property, std::uint32_t& size, void* data)
{
    std::lock_guard<std::mutex> const lock(mMutex);
    CDevice const* const found = Find(device);
    if (found == nullptr)
        return kAudioHardwareBadDeviceError;
    AudioStreamBasicDescription const& format =
        isInput ? found->mDescription.mInputFormat : found->mDescription.mOutputFormat;
    switch (property) {
    case kAudioDevicePropertyDeviceName:
        return ReadName(found->mDescription.mName, size, data);
    case kAudioDevicePropertyDeviceIsAlive:
        // Liveness is read as a 32-bit 1 or 0.
        return ReadScalar<std::uint32_t>(found->mAlive ? 1u : 0u, size, data);
    case kAudioDevicePropertyStreamFormat:
        ++mStreamFormatReads;
        if (format.mChannelsPerFrame == 0)
            return kAudioHardwareUnknownPropertyError;
        return ReadScalar(format, size, data);
    case kAudioDevicePropertyStreams:
        if (format.mChannelsPerFrame == 0) {
            size = 0;
            return kAudioHardwareNoError;
        }
        return ReadScalar<std::uint32_t>(1u, size, data);
    case kAudioDevicePropertyBufferFrameSize:
        if (!found->mFrameSizeReadable)
            return kAudioHardwareUnknownPropertyError;
        return ReadScalar(found->mDescription.mBufferFrameSize, size, data);
    default:
        return kAudioHardwareUnknownPropertyError;
    }
}

OSStatus CVirtualBackend::SetDeviceProperty(AudioDeviceID device, std::uint32_t, bool isInput, PropertyID property,
                                            std::uint32_t size, void const* data)
{
    // The size is checked before the device exists. The change then goes through SetStreamFormat,
    // which also sends the format notification.
    if (property == kAudioDevicePropertyStreamFormat) {
        if (data == nullptr || size != sizeof(AudioStreamBasicDescription))
            return kAudioHardwareBadPropertySizeError;
        if (!HasDevice(device))
            return kAudioHardwareBadDeviceError;
        AudioStreamBasicDescription format;
        std::memcpy(&format, data, sizeof format);
        SetStreamFormat(device, isInput, format);
        return kAudioHardwareNoError;
    }
    if (property == kAudioDevicePropertyBufferFrameSize) {
        if (data == nullptr || size != sizeof(std::uint32_t))
            return kAudioHardwareBadPropertySizeError;
        if (!HasDevice(device))
            return kAudioHardwareBadDeviceError;
        std::uint32_t frames;
        std::memcpy(&frames, data, sizeof frames);
        SetBufferFrameSize(device, frames);
        return kAudioHardwareNoError;
    }
    return kAudioHardwareUnknownPropertyError;
}

OSStatus CVirtualBackend::AddIOProc(AudioDeviceID device, AudioDeviceIOProc proc, void* client)
{
    std::lock_guard<std::mutex> const lock(mMutex);
    CDevice* const found = Find(device);
    if (found == nullptr)
        return kAudioHardwareBadDeviceError;
    // Only one proc per device. Adding the same proc again just replaces its client pointer, while
    // a different proc is refused until the first is removed.
    if (proc == nullptr || (found->mProc != nullptr && found->mProc != proc))
        return kAudioHardwareIllegalOperationError;
    found->mProc = proc;
    found->mClient = client;
    return kAudioHardwareNoError;
}

OSStatus CVirtualBackend::RemoveIOProc(AudioDeviceID device, AudioDeviceIOProc proc)
{
    std::unique_lock<std::mutex> lock(mMutex);
    CDevice* found = Find(device);
    if (found == nullptr)
        return kAudioHardwareBadDeviceError;
    if (found->mProc != proc)
        return kAudioHardwareIllegalOperationError;
    // Stops the device and waits for its cycle first, so the proc is not cleared while a cycle may
    // still call it. The record is looked up again because StopLocked may release the lock.
    StopLocked(lock, device);
    found = Find(device);
    if (found != nullptr) {
        found->mProc = nullptr;
        found->mClient = nullptr;
    }
    return kAudioHardwareNoError;
}

OSStatus CVirtualBackend::Start(AudioDeviceID device, AudioDeviceIOProc proc)
{
    std::unique_lock<std::mutex> lock(mMutex);
    CDevice* found = Find(device);
    if (found == nullptr)
        return kAudioHardwareBadDeviceError;
    if (found->mStartHook) {
        std::function<void()> const hook = found->mStartHook;
        lock.unlock();
        hook();
        lock.lock();
        // The hook ran without the lock and may have removed the device, so the pointer is looked
        // up again.
        found = Find(device);
        if (found == nullptr)
            return kAudioHardwareBadDeviceError;
    }
    // The planned failure is taken before the proc and liveness checks, so it is used up even by a
    // Start that would have been refused anyway.
    if (found->mNextStartFailure != 0) {
        OSStatus const status = found->mNextStartFailure;
        found->mNextStartFailure = 0;
        return status;
    }
    if (found->mProc == nullptr || found->mProc != proc)
        return kAudioHardwareIllegalOperationError;
    if (!found->mAlive)
        return kAudioHardwareNotRunningError;
    // A second Start of a running device succeeds without counting a start or making a second
    // pacer.
    if (found->mRunning)
        return kAudioHardwareNoError;
    found->mRunning = true;
    ++found->mStarts;
    if (mPacing == eRealTime) {
        found->mPacerStop = false;
        found->mPacer.reset(new std::thread(&CVirtualBackend::PacerBody, this, device));
    }
    return kAudioHardwareNoError;
}

OSStatus CVirtualBackend::Stop(AudioDeviceID device, AudioDeviceIOProc proc)
{
    std::unique_lock<std::mutex> lock(mMutex);
    CDevice* const found = Find(device);
    if (found == nullptr)
        return kAudioHardwareBadDeviceError;
    if (found->mProc != proc)
        return kAudioHardwareIllegalOperationError;
    StopLocked(lock, device);
    return kAudioHardwareNoError;
}

// Must be called with the lock held. It returns with the lock held, but it may release and retake
// the lock while it waits, so callers must look up the device again afterwards.
void CVirtualBackend::StopLocked(std::unique_lock<std::mutex>& lock, AudioDeviceID device)
{
    CDevice* found = Find(device);
    if (found == nullptr)
        return;
    found->mRunning = false;
    if (found->mPacer) {
        // The pacer is moved out so no other stop can join it too, and the notify wakes it from
        // its timed wait to see the stop flag.
        std::unique_ptr<std::thread> pacer(std::move(found->mPacer));
        found->mPacerStop = true;
        mCycleDone.notify_all();
        // A stop made by the proc during a paced cycle runs on the pacer thread itself, which
        // cannot join itself, so the thread is detached and exits when it next checks the flag.
        if (pacer->get_id() == std::this_thread::get_id()) {
            pacer->detach();
        } else {
            // The lock is released for the join because the pacer needs mMutex to see the stop
            // flag and return.
            lock.unlock();
            pacer->join();
            lock.lock();
        }
        found = Find(device);
        if (found == nullptr)
            return;
    }
    std::thread::id const self = std::this_thread::get_id();
    // Waits until no cycle is in progress. The exception is a stop made from the thread that runs
    // the current cycle, since that cycle cannot end until this call returns.
    mCycleDone.wait(lock, [&] {
        CDevice const* const d = Find(device);
        return d == nullptr || d->mInCycle == 0 || d->mCycleThread == self;
    });
}

// Holds the lock throughout, except while the proc runs and while it waits. Rate and buffer size
// are read again each period, so changes take effect on the next cycle.
void CVirtualBackend::PacerBody(AudioDeviceID device)
{
    std::unique_lock<std::mutex> lock(mMutex);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        CDevice* const found = Find(device);
        if (found == nullptr || found->mPacerStop)
            return;
        AudioStreamBasicDescription const& format = found->mDescription.mOutputFormat.mChannelsPerFrame > 0
                                                        ? found->mDescription.mOutputFormat
                                                        : found->mDescription.mInputFormat;
        // The period is buffer frames over rate, from the output format if it has channels and
        // otherwise the input format. For example, 512 frames at 48000 Hz give about 10.7 ms. A
        // rate of 0 or less falls back to 44100, and a size of 0 counts as 1.
        double const rate = format.mSampleRate > 0.0 ? format.mSampleRate : 44100.0;
        double const seconds = static_cast<double>(std::max<std::uint32_t>(found->mDescription.mBufferFrameSize, 1)) / rate;
        // Deadlines are added to the previous one rather than to the current time, so the time a
        // cycle takes does not make the clock drift. After an overrun, the next wait returns at
        // once and the cycles catch up.
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
        // Refused while the device is dead or stopped. The loop then goes on waiting out each
        // period until the stop flag is set.
        RunCycleLocked(lock, device);
        mCycleDone.wait_until(lock, next, [&] {
            CDevice const* const d = Find(device);
            return d == nullptr || d->mPacerStop;
        });
    }
}

} // namespace AudioHardware
