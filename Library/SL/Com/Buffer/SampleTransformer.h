#pragma once

// Moves samples of one format between typed sample buffers and sample
// iterators, tells which side ran out first, and then, as asked, drains the
// rest of the source and fills the rest of the destination with zero samples.

#include "SL/Com/Buffer/SampleBuffer.h"
#include "SL/Com/Buffer/SampleIterator.h"

namespace SL {

class ISampleTransformer {
public:
    // A fixed underlying type: any int is a valid mode value.
    enum EMode : int {
        eDiscardRest = 0,               // drain the rest of the source
        eFillSilence = 1,               // fill the rest of the destination with zero samples
        eDiscardRestAndFillSilence = 2, // both
        eCopyOnly = 3                   // neither; so does any other value
    };

    // Results: the state at the end of the copy, before draining or filling.
    enum EResult {
        eDestinationFull = 0, // the destination ran out of room while the source had samples
        eSourceEnded = 1,     // the source ended while the destination had room
        eBothEnded = 2        // both at once
    };

    virtual ~ISampleTransformer() {}
    virtual int Transform(ISampleBuffer& source, ISampleBuffer& destination, EMode mode) = 0;
    virtual int Transform(IInputSampleIterator& source, ISampleBuffer& destination, EMode mode) = 0;
    virtual int Transform(ISampleBuffer& source, IOutputSampleIterator& destination, EMode mode) = 0;

protected:
    static bool Drains(EMode mode) { return mode == eDiscardRest || mode == eDiscardRestAndFillSilence; }
    static bool Fills(EMode mode) { return mode == eFillSilence || mode == eDiscardRestAndFillSilence; }
};

// The transformer of format N. Every buffer is taken as a typed buffer of N
// and every iterator as a typed iterator of N, without a check. The buffer
// iterators are made once at the start of a call, so a buffer whose end moves
// meanwhile (a ring used by another thread) is copied up to the end that held
// at the start.
template <int N>
class CSampleTransformer : public ISampleTransformer {
public:
    typedef typename CSampleIteratorValue<N>::Type value_type;
    typedef ITypedSampleBuffer<N> CBuffer;

    CSampleTransformer() {}
    ~CSampleTransformer() override {}

    int Transform(ISampleBuffer& source, ISampleBuffer& destination, EMode mode) override
    {
        CBuffer& from = static_cast<CBuffer&>(source);
        CBuffer& to = static_cast<CBuffer&>(destination);
        typename CBuffer::CInputIterator in = from.InputBegin();
        typename CBuffer::CInputIterator const inEnd = from.InputEnd();
        typename CBuffer::COutputIterator out = to.OutputBegin();
        typename CBuffer::COutputIterator const outEnd = to.OutputEnd();
        while (!(in == inEnd) && !(out == outEnd)) {
            *out = *in;
            ++in;
            ++out;
        }
        int result = eDestinationFull;
        if (in == inEnd) {
            result = out == outEnd ? eBothEnded : eSourceEnded;
        }
        if (Drains(mode)) {
            while (!(in == inEnd)) {
                ++in;
            }
        }
        if (Fills(mode)) {
            FillZero(out, outEnd);
        }
        return result;
    }

    int Transform(IInputSampleIterator& source, ISampleBuffer& destination, EMode mode) override
    {
        ITypedInputSampleIterator<N>& from = static_cast<ITypedInputSampleIterator<N>&>(source);
        CBuffer& to = static_cast<CBuffer&>(destination);
        typename CBuffer::COutputIterator out = to.OutputBegin();
        typename CBuffer::COutputIterator const outEnd = to.OutputEnd();
        while (from.HasNext() && !(out == outEnd)) {
            *out = from.Get();
            from.Next();
            ++out;
        }
        int result = eDestinationFull;
        if (!from.HasNext()) {
            result = out == outEnd ? eBothEnded : eSourceEnded;
        }
        if (Drains(mode)) {
            while (from.HasNext()) {
                from.Next();
            }
        }
        if (Fills(mode)) {
            FillZero(out, outEnd);
        }
        return result;
    }

    int Transform(ISampleBuffer& source, IOutputSampleIterator& destination, EMode mode) override
    {
        CBuffer& from = static_cast<CBuffer&>(source);
        ITypedOutputSampleIterator<N>& to = static_cast<ITypedOutputSampleIterator<N>&>(destination);
        typename CBuffer::CInputIterator in = from.InputBegin();
        typename CBuffer::CInputIterator const inEnd = from.InputEnd();
        while (!(in == inEnd) && to.HasNext()) {
            to.Set(*in);
            ++in;
            to.Next();
        }
        int result = eDestinationFull;
        if (in == inEnd) {
            result = to.HasNext() ? eSourceEnded : eBothEnded;
        }
        if (Drains(mode)) {
            while (!(in == inEnd)) {
                ++in;
            }
        }
        if (Fills(mode)) {
            value_type const zero = value_type();
            while (to.HasNext()) {
                to.Set(zero);
                to.Next();
            }
        }
        return result;
    }

private:
    static void FillZero(typename CBuffer::COutputIterator& out, typename CBuffer::COutputIterator const& end)
    {
        // Zero is the format's value 0, which for unsigned 8-bit is its lowest
        // value and not its silence.
        value_type const zero = value_type();
        while (!(out == end)) {
            *out = zero;
            ++out;
        }
    }
};

} // namespace SL
