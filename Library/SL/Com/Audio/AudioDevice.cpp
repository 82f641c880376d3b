/*
 * Implements the device base and the transaction that moves samples between a run's stream and the
 * device buffers. A transaction picks a transformer by the stream's bit depth; it fills buffers
 * only when playing and drains them only when recording. The base guards its name and run with the
 * state mutex and its listeners with a separate mutex. An atomic flag lets event firing skip all
 * locking while no listener was added.
 */
#include "SL/Com/Audio/AudioDevice.h"

namespace SL {

void IAudioDeviceFacade::HandleError(int /*status*/)
{
}

// ---------------------------------------------------------------------------
// ATransaction

CAudioDeviceBase::ATransaction::ATransaction(boost::shared_ptr<IInputSampleIterator> stream)
    : mStream(stream), mIsInputStream(true)
{
    // A null stream leaves no transformer, so both buffer calls then return the buffer untouched.
    if (mStream)
        mTransformer = CSampleTransformerFactory::Create(mStream->GetAttribute().mBitDepth);
}

CAudioDeviceBase::ATransaction::ATransaction(boost::shared_ptr<IOutputSampleIterator> stream)
    : mStream(stream), mIsInputStream(false)
{
    if (mStream)
        mTransformer = CSampleTransformerFactory::Create(mStream->GetAttribute().mBitDepth);
}

CAudioDeviceBase::ATransaction::~ATransaction() {}

ISampleBuffer* CAudioDeviceBase::ATransaction::FillDeviceBuffer(ISampleBuffer* buffer)
{
    // The flag records which constructor stored the stream, which is what matches the static_cast
    // to the input iterator type.
    if (buffer != nullptr && mTransformer && mIsInputStream)
        mTransformer->Transform(static_cast<IInputSampleIterator&>(*mStream), *buffer,
                                ISampleTransformer::eFillSilence);
    return buffer;
}

ISampleBuffer* CAudioDeviceBase::ATransaction::DrainDeviceBuffer(ISampleBuffer* buffer)
{
    if (buffer != nullptr && mTransformer && !mIsInputStream)
        mTransformer->Transform(*buffer, static_cast<IOutputSampleIterator&>(*mStream), ISampleTransformer::eCopyOnly);
    return buffer;
}

// ---------------------------------------------------------------------------
// CAudioDeviceBase

CAudioDeviceBase::CAudioDeviceBase(std::string const& name, IAudioDeviceFacade const& facade,
                                   boost::shared_ptr<ASampleBufferFactory> factory)
    : mName(name), mFacade(facade), mBufferFactory(factory), mHasListeners(false), mCurrentFrame(0)
{
}

CAudioDeviceBase::~CAudioDeviceBase()
{
    {
        // Listeners are cleared first under their own mutex, so a cycle still firing finds the set
        // empty.
        std::lock_guard<std::recursive_mutex> const lock(mListenerMutex);
        mListeners.Clear();
    }
    boost::shared_ptr<ITransaction> transaction;
    {
        CStateLock const lock(mStateMutex);
        // The run is swapped out under the state lock and released after it, so the transaction's
        // destructor runs without the state mutex held.
        transaction.swap(mTransaction);
    }
    transaction.reset();
}

std::int64_t CAudioDeviceBase::GetCurrentFrameA() const
{
    // The const_cast lets this const reader first refresh the stored frame through the non-const
    // StoreCurrentFrame.
    const_cast<CAudioDeviceBase*>(this)->StoreCurrentFrame();
    return mCurrentFrame.load();
}

void CAudioDeviceBase::FireAudioDeviceEvent(CAudioDeviceEvent::EType type, ISampleBuffer* buffer)
{
    // Without listeners (the usual case) the cycle touches no lock at all.
    if (!mHasListeners.load())
        return;
    // The I/O thread never waits: while the main thread is adding a
    // listener, this cycle's event is skipped.
    std::unique_lock<std::recursive_mutex> lock(mListenerMutex, std::try_to_lock);
    if (!lock.owns_lock() || mListeners.IsEmpty())
        return;
    CAudioDeviceEvent const event(boost::any(this), type, buffer);
    std::unique_ptr<GT::IIterator<boost::shared_ptr<IAudioDeviceEventListener>>> it = mListeners.CreateIterator();
    while (it->HasNext()) {
        boost::shared_ptr<IAudioDeviceEventListener> const listener = it->Next();
        if (listener)
            listener->Handle(event);
    }
}

void CAudioDeviceBase::AddAudioEventListenerA(boost::shared_ptr<IAudioDeviceEventListener> listener)
{
    std::lock_guard<std::recursive_mutex> const lock(mListenerMutex);
    mListeners.Add(listener, 0);
    // Nothing here clears the flag, so after the first listener every cycle takes the try-lock.
    if (listener)
        mHasListeners.store(true);
}

bool CAudioDeviceBase::IsBusy() const
{
    CStateLock const lock(mStateMutex);
    return mTransaction && mTransaction->IsStreaming();
}

std::string CAudioDeviceBase::Name() const
{
    CStateLock const lock(mStateMutex);
    return mName;
}

void CAudioDeviceBase::SetName(std::string const& name)
{
    CStateLock const lock(mStateMutex);
    mName = name;
}

} // namespace SL
