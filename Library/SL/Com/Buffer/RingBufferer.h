#pragma once

// The machinery behind the ring-buffering decorator: the buffered source, the
// transformer that copies it into the ring, the factory that makes the ring,
// the ring and the buffering thread.
//
// The buffering thread is the ring's only producer. Only the ring is shared
// with the consumer's thread, without a lock. The source is used by the
// buffering thread (and by the thread that makes the first fill); the few
// queries that reach the source from another thread take mSourceMutex, which
// the audio path never takes.

#include <atomic>
#include <mutex>

#include <boost/shared_ptr.hpp>

#include "GT/Linux/Thread.h"
#include "SL/Com/Buffer/SampleBuffer.h"
#include "SL/Com/Buffer/SampleBufferFactory.h"
#include "SL/Com/Buffer/SampleIterator.h"
#include "SL/Com/Buffer/SampleTransformer.h"

namespace SL {

class CRingBufferer {
public:
    // The ring time in seconds that a new bufferer gives its factory.
    static double const sDefaultRingBufferTime;

    CRingBufferer();
    // Stops and joins the thread first, then releases the ring, the factory,
    // the transformer and the source.
    ~CRingBufferer();

    CRingBufferer(CRingBufferer const&) = delete;
    CRingBufferer& operator=(CRingBufferer const&) = delete;

    // Whether a stream of this description can be ring-buffered: at least one
    // channel and a sample rate that is a positive finite number.
    static bool IsBufferable(CSampleAttribute const& attribute);

    // Affects only rings made afterwards.
    void SetRingBufferTime(double seconds);
    double GetRingBufferTime() const;

    // Creates the thread for the runnable, sets its priority and starts it; a
    // thread started before is stopped and joined first.
    void StartBufferingThread(GT::IRunnable& runnable, int priority);

    // Makes the transformer and the ring for the iterator's attribute; for an
    // input iterator the ring is then filled once on the calling thread.
    // Buffering is then active. False, with nothing kept, when the iterator's
    // stream cannot be buffered (see IsBufferable, and formats without a ring
    // or a transformer) or its ring does not fit.
    bool StartBuffering(boost::shared_ptr<IInputSampleIterator> const& iterator);
    bool StartBuffering(boost::shared_ptr<IOutputSampleIterator> const& iterator);
    void StopBuffering();

    // One copy from the source into the ring (or from the ring into an output
    // source), as far as it goes.
    void FillRingBuffer();
    void DrainRingBuffer();

    // The buffering thread's loops: until the thread is told to terminate,
    // fill (or drain) while active, then sleep 10 ms.
    void RunFillRingBuffer();
    void RunDrainRingBuffer();

    void SignalToTerminateBufferingThread();
    // Signals the thread and joins it; the other fields stay intact. Safe to
    // call more than once.
    void StopBufferingThread();

    boost::shared_ptr<ISampleBuffer> const& GetRingBuffer() const { return mRing; }
    // The source's validity as of the last fill.
    bool IsSourceValid() const { return mSourceValid.load(std::memory_order_acquire); }
    // Held by every fill and drain; take it to query the source from another
    // thread.
    std::mutex& SourceMutex() const { return mSourceMutex; }

private:
    // Signals the thread, if any, and joins it; buffering stays as it was.
    void JoinBufferingThread();
    bool PrivateStartBuffering(boost::shared_ptr<ISampleIteratorBase> const& iterator, bool isInput);

    boost::shared_ptr<ISampleIteratorBase> mSource;
    boost::shared_ptr<ISampleTransformer> mTransformer;
    boost::shared_ptr<CRingSampleBufferFactory> mFactory;
    boost::shared_ptr<ISampleBuffer> mRing;
    boost::shared_ptr<GT::AThread> mThread;
    GT::AThread* mRunningThread;
    std::atomic<bool> mActive;
    bool mIsInput;
    std::atomic<bool> mSourceValid;
    mutable std::mutex mSourceMutex;
};

} // namespace SL
