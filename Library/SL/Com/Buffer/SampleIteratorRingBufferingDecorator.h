#pragma once

// Keeps a slow source (a file or codec iterator) off the consumer's thread: a
// background thread copies the source into a ring every 10 ms, and the
// consumer reads the ring through this decorator. The ring is shared without
// a lock; an empty ring (an underrun, or the end of the source) reads as the
// end of the stream.

#include <cstdint>
#include <mutex>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "GT/Linux/Thread.h"
#include "SL/Com/Buffer/RingBufferer.h"
#include "SL/Com/Buffer/RingSampleBuffer.h"
#include "SL/Com/Buffer/SampleBuffer.h"
#include "SL/Com/Buffer/SampleFormatSupport.h"
#include "SL/Com/Buffer/SampleIterator.h"

namespace SL {

class ISampleIteratorRingBufferingDecoratorMixin {
public:
    virtual ~ISampleIteratorRingBufferingDecoratorMixin() {}
    // The ring's status; null when the decorator holds no ring.
    virtual IRingSampleBufferMixin* GetRingBuffer() = 0;
};

template <int N>
class CSampleIteratorRingBufferingDecorator : public ITypedInputSampleIterator<N>,
                                              public GT::IRunnable,
                                              public ISampleIteratorRingBufferingDecoratorMixin {
public:
    typedef typename CSampleIteratorValue<N>::Type value_type;
    typedef typename ITypedSampleBuffer<N>::CInputIterator CReader;

    // Makes the ring for the source (sized by ringTime at the source's rate),
    // starts the buffering thread at the priority, fills the ring once on this
    // thread, and reads from the ring from then on. The source must be a typed
    // input iterator of format N. A source that cannot be buffered (fewer than
    // one channel, a rate that is not a positive finite number, a ring that
    // does not fit) leaves the decorator without ring or thread: it is then
    // invalid and reads as an empty stream. Create() refuses such a source.
    CSampleIteratorRingBufferingDecorator(boost::shared_ptr<IInputSampleIterator> const& source, double ringTime,
                                          int priority)
        : mSource(source), mBufferer(new CRingBufferer()), mReader(GT::CEndianness::sPlatform), mRingStatus(nullptr)
    {
        if (!mSource || !CRingBufferer::IsBufferable(mSource->GetAttribute())) {
            return;
        }
        mBufferer->SetRingBufferTime(ringTime);
        mBufferer->StartBufferingThread(*this, priority);
        if (!mBufferer->StartBuffering(mSource)) {
            mBufferer->StopBufferingThread();
            return;
        }
        boost::shared_ptr<ISampleBuffer> const& ring = mBufferer->GetRingBuffer();
        mReader = static_cast<ITypedSampleBuffer<N>&>(*ring).InputBegin();
        mRingStatus = &dynamic_cast<IRingSampleBufferMixin&>(*ring);
    }

    // The decorator, or an empty pointer when the source cannot be buffered.
    static boost::shared_ptr<IInputSampleIterator> Create(boost::shared_ptr<IInputSampleIterator> const& source,
                                                          double ringTime, int priority)
    {
        if (!source) {
            return boost::shared_ptr<IInputSampleIterator>();
        }
        boost::shared_ptr<CSampleIteratorRingBufferingDecorator> decorator =
            boost::make_shared<CSampleIteratorRingBufferingDecorator>(source, ringTime, priority);
        if (!decorator->GetRingBuffer()) {
            return boost::shared_ptr<IInputSampleIterator>();
        }
        return decorator;
    }

    ~CSampleIteratorRingBufferingDecorator() override
    {
        // The thread is stopped and joined while everything it uses is
        // intact; only then are the reader, the bufferer and the source
        // released (in that order, by the members' destruction).
        mBufferer->StopBufferingThread();
        mRingStatus = nullptr;
    }

    // True while at least one whole frame is readable.
    bool HasNext() override { return mRingStatus && mRingStatus->IsReadable(); }
    // After the last sample of a frame the frame is released to the writer.
    void Next() override
    {
        if (mRingStatus) {
            mReader.Base().Increment();
        }
    }
    CSampleAttribute const& GetAttribute() const override
    {
        static CSampleAttribute const sNoAttribute;
        return mSource ? mSource->GetAttribute() : sNoAttribute;
    }
    // False when the source had failed as of the last fill, or there is no
    // ring.
    bool IsValid() const override { return mRingStatus && mBufferer->IsSourceValid(); }
    // Not locked: a source's mapping of counts to frames reads no state that
    // its reading moves.
    std::int64_t ToCurrentFrame(std::int64_t count) const override
    {
        return mSource ? mSource->ToCurrentFrame(count) : count;
    }
    value_type Get() override { return mRingStatus ? mReader.Base().Get() : value_type(); }
    // A buffered stream cannot be moved.
    void SetLocation(std::int32_t) override {}
    std::int32_t GetLocation() const override { return TellLocation(0); }
    // The source runs ahead of the reader by the frames in the ring.
    std::int32_t TellLocation(std::int32_t delta) const override
    {
        if (!mSource) {
            return 0;
        }
        std::lock_guard<std::mutex> lock(mBufferer->SourceMutex());
        std::int32_t const buffered = mRingStatus ? mRingStatus->GetAvailableInputFrameCount() : 0;
        return mSource->TellLocation(delta - buffered);
    }

    // The buffering thread's body.
    void Run() override { mBufferer->RunFillRingBuffer(); }
    IRingSampleBufferMixin* GetRingBuffer() override { return mRingStatus; }

private:
    boost::shared_ptr<IInputSampleIterator> mSource;
    boost::shared_ptr<CRingBufferer> mBufferer;
    CReader mReader;
    IRingSampleBufferMixin* mRingStatus;
};

} // namespace SL
