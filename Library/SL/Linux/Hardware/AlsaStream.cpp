#include "SL/Linux/Hardware/AlsaStream.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace AudioHardware {

namespace {

constexpr int kWaitMilliseconds = 100;
constexpr auto kLostAfter = std::chrono::seconds(2);
constexpr std::size_t kMaximumSamples = std::size_t(1) << 20;

std::uint64_t NowNanoseconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

bool SameFormat(AudioStreamBasicDescription const& a, AudioStreamBasicDescription const& b)
{
    return a.mSampleRate == b.mSampleRate && a.mFormatFlags == b.mFormatFlags &&
           a.mBitsPerChannel == b.mBitsPerChannel && a.mChannelsPerFrame == b.mChannelsPerFrame;
}

} // namespace

CAlsaStream::CAlsaStream(AudioDeviceID device, bool isInput, snd_pcm_t* pcm, CEndHandler onEnd)
    : mDevice(device), mIsInput(isInput), mPcm(pcm), mOnEnd(std::move(onEnd))
{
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

OSStatus CAlsaStream::SetUp(AudioStreamBasicDescription const& format)
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (mState == eEnded || mCloseRequested)
        return kAudioHardwareNotRunningError;
    if (mAttached.load())
        return kAudioHardwareIllegalOperationError;
    if (mSetUp && SameFormat(mFormat, format))
        return kAudioHardwareNoError;
    // Not while the thread still plays out or drops the last run.
    mChanged.wait(lock, [this] { return !mNeedsReset || mState == eEnded; });
    if (mState == eEnded)
        return kAudioHardwareNotRunningError;
    mSetUp = false;
    OSStatus const status = Alsa::SetUp(mPcm, format, mIsInput, mSetup);
    if (status == kAudioHardwareNoError) {
        mSetUp = true;
        mFormat = format;
        mNeedsReset = false;
    }
    return status;
}

bool CAlsaStream::Attach(AudioDeviceIOProc proc, void* client)
{
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        if (mState == eEnded || mCloseRequested || !mSetUp || proc == nullptr)
            return false;
        if (mAttached.load())
            return mProc == proc;
        mProc = proc;
        mClient = client;
        mStatistics = CAlsaRunStatistics();
        mStatistics.mPeriodFrames = mSetup.mPeriodFrames;
        mStatistics.mBufferFrames = mSetup.mBufferFrames;
        mStatistics.mCycleFrames = Alsa::kCycleFrames;
        mStatistics.mSampleRate = mSetup.mSampleRate;
        mStatistics.mProcNanoseconds.reserve(kMaximumSamples);
        mAttached.store(true);
    }
    mChanged.notify_all();
    return true;
}

void CAlsaStream::Detach()
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (!mAttached.load())
        return;
    mAttached.store(false);
    mNeedsReset = true;
    if (mThread.get_id() != std::this_thread::get_id())
        mChanged.wait(lock, [this] { return !mInCycle; });
    mLastRun = std::move(mStatistics);
    mStatistics = CAlsaRunStatistics();
    mChanged.notify_all();
}

bool CAlsaStream::IsAttached() const
{
    return mAttached.load();
}

bool CAlsaStream::HasEnded() const
{
    std::lock_guard<std::mutex> const lock(mMutex);
    return mState == eEnded || mCloseRequested;
}

CAlsaRunStatistics CAlsaStream::GetLastRun() const
{
    std::lock_guard<std::mutex> const lock(mMutex);
    return mLastRun;
}

void CAlsaStream::Body()
{
    bool lost = false;
    std::unique_lock<std::mutex> lock(mMutex);
    auto idleSince = std::chrono::steady_clock::now();
    auto const idleTime = std::chrono::seconds(kIdleSeconds);
    for (;;) {
        if (mCloseRequested)
            break;
        if (mNeedsReset) {
            if (mLastCycleSilent && !mIsInput) {
                mLastCycleSilent = false;
                Alsa::CSetup const setup = mSetup;
                lock.unlock();
                PlayOut(setup);
                lock.lock();
                if (mAttached.load() && !mCloseRequested) {
                    mNeedsReset = false;
                    mChanged.notify_all();
                    continue;
                }
            }
            snd_pcm_drop(mPcm);
            if (mSetUp && snd_pcm_prepare(mPcm) < 0)
                mSetUp = false;
            mNeedsReset = false;
            mChanged.notify_all();
            idleSince = std::chrono::steady_clock::now();
            continue;
        }
        if (mAttached.load()) {
            mState = eRunning;
            lost = !RunCycles(lock);
            mState = eIdle;
            if (lost)
                break;
            idleSince = std::chrono::steady_clock::now();
            continue;
        }
        if (std::chrono::steady_clock::now() - idleSince >= idleTime)
            break;
        mChanged.wait_until(lock, idleSince + idleTime);
    }
    mAttached.store(false);
    mState = eEnded;
    mProc = nullptr;
    mClient = nullptr;
    if (mStatistics.mCycles > 0)
        mLastRun = std::move(mStatistics);
    lock.unlock();
    mChanged.notify_all();
    snd_pcm_drop(mPcm);
    snd_pcm_close(mPcm);
    mPcm = nullptr;
    mOnEnd(*this, lost);
}

void CAlsaStream::PlayOut(Alsa::CSetup const& setup)
{
    double const seconds = static_cast<double>(setup.mBufferFrames) / std::max(1.0, setup.mSampleRate);
    auto const until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000.0) + 200);
    snd_pcm_sframes_t delay = 0;
    while (std::chrono::steady_clock::now() < until && !mAttached.load() && !mCloseRequested.load() &&
           snd_pcm_state(mPcm) == SND_PCM_STATE_RUNNING && snd_pcm_delay(mPcm, &delay) == 0 && delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

bool CAlsaStream::Recover(snd_pcm_sframes_t error, std::chrono::steady_clock::time_point& progress)
{
    if (error == -EAGAIN) {
        int const ready = snd_pcm_wait(mPcm, kWaitMilliseconds);
        if (ready > 0)
            return true;
        if (ready == 0)
            return std::chrono::steady_clock::now() - progress < kLostAfter;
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
    return std::chrono::steady_clock::now() - progress < kLostAfter;
}

// Moves one cycle's frames between the block and the PCM through transfer
// (snd_pcm_readi or snd_pcm_writei), resuming after short transfers, until
// done reaches frames or the run is detached; false when the device is lost.
template <typename TTransfer>
bool CAlsaStream::TransferCycle(TTransfer transfer, unsigned char* block, std::uint32_t frames,
                                std::uint32_t bytesPerFrame, std::uint32_t& done,
                                std::chrono::steady_clock::time_point& progress)
{
    while (done < frames && mAttached.load()) {
        snd_pcm_sframes_t const moved = transfer(mPcm, block + static_cast<std::size_t>(done) * bytesPerFrame,
                                                 frames - done);
        if (moved > 0) {
            done += static_cast<std::uint32_t>(moved);
            progress = std::chrono::steady_clock::now();
        } else if (!Recover(moved == 0 ? -EAGAIN : moved, progress)) {
            return false;
        }
    }
    return true;
}

bool CAlsaStream::RunCycles(std::unique_lock<std::mutex>& lock)
{
    std::uint32_t const frames = Alsa::kCycleFrames;
    std::uint32_t const bytesPerFrame = mFormat.mBytesPerFrame;
    std::uint32_t const channels = mFormat.mChannelsPerFrame;
    AudioDeviceID const device = mDevice;
    lock.unlock();
    std::vector<unsigned char> block(static_cast<std::size_t>(frames) * bytesPerFrame, 0);
    AudioBufferList list{};
    list.mNumberBuffers = 1;
    list.mBuffers[0].mNumberChannels = channels;
    list.mBuffers[0].mData = block.data();
    double sampleTime = 0.0;
    bool lost = false;
    if (mIsInput && snd_pcm_state(mPcm) != SND_PCM_STATE_RUNNING && snd_pcm_start(mPcm) < 0)
        lost = true;
    auto progress = std::chrono::steady_clock::now();
    bool silent = false;
    while (!lost) {
        if (mIsInput) {
            std::uint32_t done = 0;
            lost = !TransferCycle(&snd_pcm_readi, block.data(), frames, bytesPerFrame, done, progress);
            if (lost || !mAttached.load())
                break;
            if (done < frames)
                continue;
        } else {
            std::fill(block.begin(), block.end(), 0);
        }
        AudioDeviceIOProc proc;
        void* client;
        {
            std::lock_guard<std::mutex> const guard(mMutex);
            if (!mAttached.load())
                break;
            mInCycle = true;
            proc = mProc;
            client = mClient;
        }
        AudioTimeStamp stamp{};
        stamp.mSampleTime = sampleTime;
        stamp.mHostTime = NowNanoseconds();
        stamp.mFlags = kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid;
        list.mBuffers[0].mDataByteSize = static_cast<std::uint32_t>(block.size());
        std::uint64_t const before = NowNanoseconds();
        if (mIsInput)
            proc(device, &stamp, &list, &stamp, nullptr, &stamp, client);
        else
            proc(device, &stamp, nullptr, &stamp, &list, &stamp, client);
        std::uint64_t const spent = NowNanoseconds() - before;
        {
            std::lock_guard<std::mutex> const guard(mMutex);
            mInCycle = false;
            ++mStatistics.mCycles;
            if (mStatistics.mProcNanoseconds.size() < kMaximumSamples)
                mStatistics.mProcNanoseconds.push_back(
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(spent, 0xFFFFFFFFu)));
        }
        mChanged.notify_all();
        sampleTime += frames;
        if (!mIsInput) {
            silent = std::all_of(block.begin(), block.end(), [](unsigned char b) { return b == 0; });
            std::uint32_t done = 0;
            lost = !TransferCycle(&snd_pcm_writei, block.data(), frames, bytesPerFrame, done, progress);
        }
    }
    lock.lock();
    mLastCycleSilent = silent;
    if (lost) {
        mAttached.store(false);
        mNeedsReset = false;
    }
    return !lost;
}

} // namespace AudioHardware
