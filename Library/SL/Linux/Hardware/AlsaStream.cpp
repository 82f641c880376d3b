#include "SL/Linux/Hardware/AlsaStream.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace AudioHardware {

namespace {

constexpr int kWaitMilliseconds = 100;
constexpr auto kLostAfter = std::chrono::seconds(2);
// A running output whose PCM took nothing for this long is not used for
// another run: its server went away (it is found lost at kLostAfter). A
// period is about 12 ms, so a stream that keeps up never comes near it.
constexpr auto kStalledAfter = std::chrono::milliseconds(300);
constexpr std::size_t kMaximumSamples = std::size_t(1) << 20;

std::atomic<std::int64_t> sIdleMilliseconds{5000};
std::atomic<bool> sRecordTimings{false};

std::int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool SameFormat(AudioStreamBasicDescription const& a, AudioStreamBasicDescription const& b)
{
    return a.mSampleRate == b.mSampleRate && a.mFormatFlags == b.mFormatFlags &&
           a.mBitsPerChannel == b.mBitsPerChannel && a.mChannelsPerFrame == b.mChannelsPerFrame;
}

} // namespace

void CAlsaStream::SetIdleTime(std::chrono::milliseconds time)
{
    sIdleMilliseconds = std::max<std::int64_t>(0, time.count());
}

void CAlsaStream::SetRecordTimings(bool record)
{
    sRecordTimings = record;
}

CAlsaStream::CAlsaStream(AudioDeviceID device, bool isInput, snd_pcm_t* pcm, CEndHandler onEnd)
    : mDevice(device), mIsInput(isInput), mIdleTime(sIdleMilliseconds.load()), mPcm(pcm), mOnEnd(std::move(onEnd))
{
    mIdleSince = CClock::now();
    mThread = std::thread(&CAlsaStream::Body, this);
}

CAlsaStream::~CAlsaStream()
{
    RequestClose();
    if (!mThread.joinable())
        return;
    if (mThread.get_id() == std::this_thread::get_id())
        mThread.detach();
    else
        mThread.join();
}

void CAlsaStream::RequestClose()
{
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        mCloseRequested = true;
        mAttached.store(false);
    }
    mChanged.notify_all();
}

void CAlsaStream::Close()
{
    RequestClose();
    if (mThread.get_id() == std::this_thread::get_id())
        return;
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mClosed; });
}

// Under the lock.
void CAlsaStream::ChangeState(EState state)
{
    mState = state;
    mAttached.store(state == eRunning);
    if (state == eIdle || state == eWarm)
        mIdleSince = CClock::now();
    mChanged.notify_all();
}

OSStatus CAlsaStream::SetUp(AudioStreamBasicDescription const& format)
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (mState == eEnded || mCloseRequested)
        return kAudioHardwareNotRunningError;
    if (mState == eRunning)
        return kAudioHardwareIllegalOperationError;
    if (mSetUp && SameFormat(mFormat, format))
        return kAudioHardwareNoError;
    // Not while the thread writes silence, or drops a recording's last run.
    mSetUpWanted = true;
    mChanged.notify_all();
    mChanged.wait(lock, [this] { return (mState == eIdle && !mNeedsReset) || mState == eEnded; });
    mSetUpWanted = false;
    if (mState == eEnded)
        return kAudioHardwareNotRunningError;
    mSetUp = false;
    OSStatus const status = Alsa::SetUp(mPcm, format, mIsInput, mSetup);
    if (status == kAudioHardwareNoError) {
        mSetUp = true;
        mFormat = format;
    }
    // The thread waits for its idle time again.
    ChangeState(eIdle);
    return status;
}

bool CAlsaStream::Attach(AudioDeviceIOProc proc, void* client)
{
    std::lock_guard<std::mutex> const lock(mMutex);
    if (mState == eEnded || mCloseRequested || !mSetUp || proc == nullptr)
        return false;
    if (mState == eRunning)
        return mProc == proc;
    mProc = proc;
    mClient = client;
    mNewRun = true;
    mStatistics = CAlsaRunStatistics();
    mStatistics.mPeriodFrames = mSetup.mPeriodFrames;
    mStatistics.mBufferFrames = mSetup.mBufferFrames;
    mStatistics.mCycleFrames = Alsa::kCycleFrames;
    mStatistics.mSampleRate = mSetup.mSampleRate;
    if (sRecordTimings.load())
        mStatistics.mProcNanoseconds.reserve(kMaximumSamples);
    ChangeState(eRunning);
    return true;
}

void CAlsaStream::Detach()
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (mState != eRunning)
        return;
    // An output keeps running on silence; a recording is dropped.
    mNeedsReset = mIsInput;
    ChangeState(mIsInput ? eIdle : eWarm);
    if (mThread.get_id() != std::this_thread::get_id())
        mChanged.wait(lock, [this] { return !mInCycle; });
    mLastRun = std::move(mStatistics);
    mStatistics = CAlsaRunStatistics();
}

bool CAlsaStream::IsAttached() const
{
    return mAttached.load();
}

bool CAlsaStream::IsServiceable() const
{
    std::lock_guard<std::mutex> const lock(mMutex);
    if (mState == eEnded || mCloseRequested)
        return false;
    if (mIsInput || mState == eIdle)
        return true;
    return NowNanoseconds() - mProgressNanoseconds.load() <
           std::chrono::duration_cast<std::chrono::nanoseconds>(kStalledAfter).count();
}

CAlsaRunStatistics CAlsaStream::GetLastRun() const
{
    std::lock_guard<std::mutex> const lock(mMutex);
    return mLastRun;
}

bool CAlsaStream::Stall(bool lostNow)
{
    std::unique_lock<std::mutex> lock(mMutex);
    mStall = lostNow ? eLostNow : eStalled;
    mChanged.notify_all();
    return lostNow || mChanged.wait_for(lock, std::chrono::seconds(5), [this] { return mInStall; });
}

bool CAlsaStream::StalledUntilLost()
{
    if (mStall.load() == eNotStalled)
        return false;
    std::unique_lock<std::mutex> lock(mMutex);
    mInStall = true;
    mChanged.notify_all();
    mChanged.wait(lock, [this] { return mCloseRequested.load() || mStall.load() == eLostNow; });
    return true;
}

void CAlsaStream::Body()
{
    bool lost = false;
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        if (mCloseRequested)
            break;
        if (mNeedsReset) {
            snd_pcm_drop(mPcm);
            if (mSetUp && snd_pcm_prepare(mPcm) < 0)
                mSetUp = false;
            mNeedsReset = false;
            ChangeState(mState);
            continue;
        }
        if (mState == eRunning && mIsInput) {
            lost = !RunInput(lock);
            if (lost)
                break;
            continue;
        }
        if (mState == eRunning || mState == eWarm) {
            ECyclesEnd const end = RunOutput(lock);
            if (end != eInterrupted) {
                lost = end == eLost;
                break;
            }
            if (mCloseRequested)
                break;
            // A set-up for another format: the PCM stops (what it played
            // last was silence) and waits for it.
            snd_pcm_drop(mPcm);
            mSetUp = false;
            ChangeState(eIdle);
            continue;
        }
        if (mSetUpWanted) {
            mChanged.wait(lock);
            continue;
        }
        if (CClock::now() - mIdleSince >= mIdleTime)
            break;
        mChanged.wait_until(lock, mIdleSince + mIdleTime);
    }
    // A stream asked to close ends closed, even when its device reached its
    // loss time meanwhile: whoever asked has let it go (a start that opens
    // the device afresh), and no run of theirs is to be stopped for it.
    if (mCloseRequested)
        lost = false;
    mCloseRequested = true;
    mProc = nullptr;
    mClient = nullptr;
    if (mStatistics.mCycles > 0)
        mLastRun = std::move(mStatistics);
    ChangeState(eEnded);
    lock.unlock();
    // What is still queued is silence, or the sound of a run that was lost.
    snd_pcm_drop(mPcm);
    snd_pcm_close(mPcm);
    mPcm = nullptr;
    lock.lock();
    mClosed = true;
    mChanged.notify_all();
    lock.unlock();
    mOnEnd(*this, lost);
}

void CAlsaStream::NoteProgress(CClock::time_point& progress)
{
    progress = CClock::now();
    mProgressNanoseconds = NowNanoseconds();
}

bool CAlsaStream::Recover(snd_pcm_sframes_t error, CClock::time_point& progress)
{
    if (error == -EAGAIN) {
        int const ready = snd_pcm_wait(mPcm, kWaitMilliseconds);
        if (ready > 0)
            return true;
        if (ready == 0)
            return CClock::now() - progress < kLostAfter;
        error = ready;
    }
    if (error == -EPIPE) {
        std::lock_guard<std::mutex> const lock(mMutex);
        ++mStatistics.mUnderruns;
    }
    if (snd_pcm_recover(mPcm, static_cast<int>(error), 1) < 0)
        return false;
    if (mIsInput && snd_pcm_start(mPcm) < 0 && snd_pcm_state(mPcm) != SND_PCM_STATE_RUNNING)
        return false;
    return CClock::now() - progress < kLostAfter;
}

bool CAlsaStream::WaitForRoom(snd_pcm_uframes_t frames, snd_pcm_sframes_t& roomAfterWrite,
                              CClock::time_point& progress)
{
    while (!mCloseRequested.load()) {
        if (StalledUntilLost())
            return false;
        snd_pcm_sframes_t const room = snd_pcm_avail_update(mPcm);
        // Only room the running device made is progress: a PCM prepared
        // again after an error takes a buffer's worth (and starts) whether or
        // not anything plays it.
        if (room > roomAfterWrite && roomAfterWrite >= 0 && snd_pcm_state(mPcm) == SND_PCM_STATE_RUNNING) {
            NoteProgress(progress);
            roomAfterWrite = room;
        }

        if (room >= static_cast<snd_pcm_sframes_t>(frames))
            return true;
        // Not started yet: the writes fill it and start it.
        if (room >= 0 && snd_pcm_state(mPcm) != SND_PCM_STATE_RUNNING)
            return true;
        if (!Recover(room < 0 ? room : -EAGAIN, progress))
            return false;
    }
    return true;
}

// Moves one cycle's frames between the block and the PCM through transfer
// (snd_pcm_readi or snd_pcm_writei), resuming after short transfers, until
// done reaches frames or the stream is to close (a recording: or is
// detached); false when the device is lost.
template <typename TTransfer>
bool CAlsaStream::TransferCycle(TTransfer transfer, unsigned char* block, std::uint32_t frames,
                                std::uint32_t bytesPerFrame, std::uint32_t& done, CClock::time_point& progress)
{
    while (done < frames && !mCloseRequested.load() && (!mIsInput || mAttached.load())) {
        snd_pcm_sframes_t const moved = transfer(mPcm, block + static_cast<std::size_t>(done) * bytesPerFrame,
                                                 frames - done);
        if (moved > 0) {
            done += static_cast<std::uint32_t>(moved);
            // A recording's frames were captured; an output's progress is
            // the room its device makes (WaitForRoom).
            if (mIsInput)
                NoteProgress(progress);
        } else if (!Recover(moved == 0 ? -EAGAIN : moved, progress)) {
            return false;
        }
    }
    return true;
}

bool CAlsaStream::CallProcedure(std::unique_lock<std::mutex>& lock, AudioBufferList& list, double& sampleTime)
{
    if (mState != eRunning)
        return false;
    if (mNewRun) {
        mNewRun = false;
        sampleTime = 0.0;
    }
    mInCycle = true;
    AudioDeviceIOProc const proc = mProc;
    void* const client = mClient;
    lock.unlock();
    AudioTimeStamp stamp{};
    stamp.mSampleTime = sampleTime;
    stamp.mHostTime = static_cast<std::uint64_t>(NowNanoseconds());
    stamp.mFlags = kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid;
    std::int64_t const before = NowNanoseconds();
    if (mIsInput)
        proc(mDevice, &stamp, &list, &stamp, nullptr, &stamp, client);
    else
        proc(mDevice, &stamp, nullptr, &stamp, &list, &stamp, client);
    std::int64_t const spent = NowNanoseconds() - before;
    lock.lock();
    mInCycle = false;
    ++mStatistics.mCycles;
    if (mStatistics.mProcNanoseconds.size() < mStatistics.mProcNanoseconds.capacity())
        mStatistics.mProcNanoseconds.push_back(
            static_cast<std::uint32_t>(std::min<std::int64_t>(std::max<std::int64_t>(spent, 0), 0xFFFFFFFF)));
    mChanged.notify_all();
    sampleTime += list.mBuffers[0].mDataByteSize / std::max<std::uint32_t>(1, mFormat.mBytesPerFrame);
    return true;
}

CAlsaStream::ECyclesEnd CAlsaStream::RunOutput(std::unique_lock<std::mutex>& lock)
{
    std::uint32_t const frames = Alsa::kCycleFrames;
    std::uint32_t const bytesPerFrame = mFormat.mBytesPerFrame;
    unsigned char const silence = SilenceByte(mFormat);
    std::uint32_t const bufferFrames = std::max(mSetup.mBufferFrames, frames);
    // While warm, no more than this much silence is queued: a run that
    // attaches follows it (and the PCM plays it within a period).
    std::uint32_t const warmFrames = std::min(std::max(mSetup.mPeriodFrames, frames), bufferFrames);
    auto const cycleTime = std::chrono::microseconds(
        static_cast<std::int64_t>(1e6 * frames / std::max(1.0, mSetup.mSampleRate)));
    // How often a warm PCM with enough queued is looked at: its device takes
    // a period at a time, and the next must be there before it is due.
    auto const warmLook = cycleTime / 4;
    auto const queuedFrames = [this, bufferFrames]() -> std::uint32_t {
        snd_pcm_sframes_t const room = snd_pcm_avail_update(mPcm);
        return room >= 0 && room < static_cast<snd_pcm_sframes_t>(bufferFrames)
                   ? bufferFrames - static_cast<std::uint32_t>(room)
                   : 0;
    };
    std::vector<unsigned char> block(static_cast<std::size_t>(frames) * bytesPerFrame, silence);
    AudioBufferList list{};
    list.mNumberBuffers = 1;
    list.mBuffers[0].mNumberChannels = mFormat.mChannelsPerFrame;
    list.mBuffers[0].mData = block.data();
    double sampleTime = 0.0;
    CClock::time_point progress;
    NoteProgress(progress);
    snd_pcm_sframes_t roomAfterWrite = -1;
    for (;;) {
        lock.unlock();
        bool const room = WaitForRoom(frames, roomAfterWrite, progress);
        lock.lock();
        if (!room)
            return eLost;
        if (mCloseRequested || mSetUpWanted)
            return eInterrupted;
        // Each cycle a run's sound, or silence.
        std::fill(block.begin(), block.end(), silence);
        list.mBuffers[0].mDataByteSize = static_cast<std::uint32_t>(block.size());
        bool const first = mNewRun && mState == eRunning;
        bool const called = CallProcedure(lock, list, sampleTime);
        if (called && first)
            mStatistics.mQueuedAhead = queuedFrames();
        if (!called && CClock::now() - mIdleSince >= mIdleTime) {
            // Closing: no run attaches from here on.
            mCloseRequested = true;
            return eIdleTooLong;
        }
        std::uint32_t cycleFrames = frames;
        if (!called) {
            std::uint32_t const queued = queuedFrames();
            if (queued >= warmFrames) {
                // What a run left, or what a PCM prepared after an
                // underrun holds, is played.
                if (snd_pcm_state(mPcm) == SND_PCM_STATE_PREPARED)
                    snd_pcm_start(mPcm);
                if (CClock::now() - progress >= kLostAfter)
                    return eLost;
                mChanged.wait_for(lock, warmLook);
                continue;
            }
            cycleFrames = warmFrames - queued;
        }
        lock.unlock();
        std::uint32_t done = 0;
        bool const moved = TransferCycle(&snd_pcm_writei, block.data(), cycleFrames, bytesPerFrame, done, progress);
        roomAfterWrite = snd_pcm_avail_update(mPcm);
        if (moved && roomAfterWrite >= static_cast<snd_pcm_sframes_t>(bufferFrames)) {
            // A PCM that takes frames as fast as they come (a null sink)
            // moves; it is given silence at the pace it would play it.
            NoteProgress(progress);
            if (!called)
                std::this_thread::sleep_for(cycleTime);
        }
        lock.lock();
        if (!moved)
            return eLost;
    }
}

bool CAlsaStream::RunInput(std::unique_lock<std::mutex>& lock)
{
    std::uint32_t const frames = Alsa::kCycleFrames;
    std::uint32_t const bytesPerFrame = mFormat.mBytesPerFrame;
    std::vector<unsigned char> block(static_cast<std::size_t>(frames) * bytesPerFrame, 0);
    AudioBufferList list{};
    list.mNumberBuffers = 1;
    list.mBuffers[0].mNumberChannels = mFormat.mChannelsPerFrame;
    list.mBuffers[0].mData = block.data();
    list.mBuffers[0].mDataByteSize = static_cast<std::uint32_t>(block.size());
    double sampleTime = 0.0;
    lock.unlock();
    bool lost = snd_pcm_state(mPcm) != SND_PCM_STATE_RUNNING && snd_pcm_start(mPcm) < 0;
    CClock::time_point progress;
    NoteProgress(progress);
    while (!lost) {
        std::uint32_t done = 0;
        lost = !TransferCycle(&snd_pcm_readi, block.data(), frames, bytesPerFrame, done, progress);
        if (lost || !mAttached.load())
            break;
        if (done < frames)
            continue;
        lock.lock();
        bool const called = CallProcedure(lock, list, sampleTime);
        lock.unlock();
        if (!called)
            break;
    }
    lock.lock();
    return !lost;
}

} // namespace AudioHardware
