#include "SL/Com/Buffer/RingBufferer.h"

#include <cmath>

#include "SL/Com/Buffer/SampleFormatSupport.h"

namespace SL {

double const CRingBufferer::sDefaultRingBufferTime = 1.6;

namespace {
std::int32_t const kBufferingIntervalMs = 10;
}

CRingBufferer::CRingBufferer()
    : mFactory(new CRingSampleBufferFactory()), mRunningThread(nullptr), mActive(false), mIsInput(true), mSourceValid(true)
{
    mFactory->SetBufferTime(sDefaultRingBufferTime);
}

CRingBufferer::~CRingBufferer()
{
    // The thread must be gone before anything it uses is released.
    StopBufferingThread();
    mRing.reset();
    mFactory.reset();
    mTransformer.reset();
    mSource.reset();
}

bool CRingBufferer::IsBufferable(CSampleAttribute const& attribute)
{
    double const rate = AttributeSampleRate(attribute);
    return AttributeChannelCount(attribute) >= 1 && std::isfinite(rate) && rate > 0.0;
}

void CRingBufferer::SetRingBufferTime(double seconds) { mFactory->SetBufferTime(seconds); }

double CRingBufferer::GetRingBufferTime() const { return mFactory->GetBufferTime(); }

void CRingBufferer::StartBufferingThread(GT::IRunnable& runnable, int priority)
{
    // A thread that is already running polls until it is told to terminate:
    // dropping it unsignalled would wait for it forever.
    JoinBufferingThread();
    std::unique_ptr<GT::AThread> thread = GT::CThreadFactory::Create(runnable);
    mThread.reset(thread.release());
    // The loop reads the thread through this pointer only, which stays put
    // until the thread has been joined.
    mRunningThread = mThread.get();
    mThread->SetPriority(priority);
    mThread->Start();
}

bool CRingBufferer::StartBuffering(boost::shared_ptr<IInputSampleIterator> const& iterator)
{
    return PrivateStartBuffering(iterator, true);
}

bool CRingBufferer::StartBuffering(boost::shared_ptr<IOutputSampleIterator> const& iterator)
{
    return PrivateStartBuffering(iterator, false);
}

bool CRingBufferer::PrivateStartBuffering(boost::shared_ptr<ISampleIteratorBase> const& iterator, bool isInput)
{
    if (!iterator || !IsBufferable(iterator->GetAttribute())) {
        return false;
    }
    CSampleAttribute const attribute(iterator->GetAttribute());
    boost::shared_ptr<ISampleTransformer> transformer;
    try {
        transformer = CSampleTransformerFactory::Create(CBitDepth(AttributeFormatCode(attribute)));
    } catch (...) {
        // A code without a format name.
        return false;
    }
    if (!transformer) {
        return false;
    }
    mFactory->SetAttribute(attribute);
    boost::shared_ptr<ISampleBuffer> ring = mFactory->Create();
    if (!ring) {
        return false;
    }
    {
        // A thread that is already buffering reads these under the lock.
        std::lock_guard<std::mutex> lock(mSourceMutex);
        mSource = iterator;
        mTransformer = transformer;
        mRing = ring;
        mIsInput = isInput;
    }
    // The recording direction starts with an empty ring: an output stream
    // cannot be read for a first fill.
    if (mIsInput) {
        FillRingBuffer();
    }
    // Everything the thread uses is in place before it may see active.
    mActive.store(true, std::memory_order_release);
    return true;
}

void CRingBufferer::StopBuffering() { mActive.store(false, std::memory_order_release); }

void CRingBufferer::FillRingBuffer()
{
    std::lock_guard<std::mutex> lock(mSourceMutex);
    if (!mIsInput || !mSource || !mTransformer || !mRing) {
        return;
    }
    IInputSampleIterator& source = static_cast<IInputSampleIterator&>(*mSource);
    mTransformer->Transform(source, *mRing, ISampleTransformer::eCopyOnly);
    mSourceValid.store(source.IsValid(), std::memory_order_release);
}

void CRingBufferer::DrainRingBuffer()
{
    std::lock_guard<std::mutex> lock(mSourceMutex);
    if (mIsInput || !mSource || !mTransformer || !mRing) {
        return;
    }
    IOutputSampleIterator& destination = static_cast<IOutputSampleIterator&>(*mSource);
    mTransformer->Transform(*mRing, destination, ISampleTransformer::eCopyOnly);
    mSourceValid.store(destination.IsValid(), std::memory_order_release);
}

void CRingBufferer::RunFillRingBuffer()
{
    GT::AThread* const thread = mRunningThread;
    while (thread && !thread->GetTerminationFlag()) {
        if (mActive.load(std::memory_order_acquire)) {
            FillRingBuffer();
        }
        GT::Sleep(kBufferingIntervalMs);
    }
}

void CRingBufferer::RunDrainRingBuffer()
{
    GT::AThread* const thread = mRunningThread;
    while (thread && !thread->GetTerminationFlag()) {
        if (mActive.load(std::memory_order_acquire)) {
            DrainRingBuffer();
        }
        GT::Sleep(kBufferingIntervalMs);
    }
}

void CRingBufferer::SignalToTerminateBufferingThread()
{
    if (mThread) {
        mThread->SetTerminationFlag();
    }
}

void CRingBufferer::StopBufferingThread()
{
    mActive.store(false, std::memory_order_release);
    JoinBufferingThread();
}

void CRingBufferer::JoinBufferingThread()
{
    SignalToTerminateBufferingThread();
    // Destroying the thread object joins the thread.
    boost::shared_ptr<GT::AThread> thread;
    thread.swap(mThread);
    thread.reset();
    mRunningThread = nullptr;
}

} // namespace SL
