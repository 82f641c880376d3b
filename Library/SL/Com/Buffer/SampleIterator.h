#pragma once

// The one streaming protocol of the sound library: every producer and consumer
// of samples (file readers and writers, codec iterators, decorators, devices,
// transformers and copiers) speaks these interfaces, so any of them can be
// stacked on any other.
//
// A stream is interleaved frame by frame; locations are frame numbers.

#include <cstdint>

#include "GT/Com/Progress.h" // GT::IIteratorBase
#include "SL/Com/Model/BitDepth.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace GT {

// Input iterator over values of type T on top of an interface Base.
// Get() returns the current value and does not move the iterator.
template <typename T, typename Base>
class IInputIterator : public Base {
public:
    virtual T Get() = 0;
};

// Output iterator taking arguments of type TArg (a const reference) on top of
// an interface Base. The value given to Set() is committed by the next Next().
template <typename TArg, typename Base>
class IOutputIterator : public Base {
public:
    virtual void Set(TArg value) = 0;
};

} // namespace GT

namespace SL {

// The frame-location facet of a stream.
class ILocatable1D {
public:
    virtual ~ILocatable1D() {}
    virtual void SetLocation(std::int32_t frame) = 0;
    virtual std::int32_t GetLocation() const = 0;
    virtual std::int32_t TellLocation(std::int32_t delta) const = 0;
};

class ISampleIteratorBase : public GT::IIteratorBase, public ILocatable1D {
public:
    virtual ~ISampleIteratorBase() {}
    // The description of the stream; valid as long as the iterator lives.
    virtual CSampleAttribute const& GetAttribute() const = 0;
    // False once the stream can no longer be trusted (a failed read or write).
    virtual bool IsValid() const { return true; }
    // The frame of the innermost source that corresponds to `count` frames
    // taken from (or given to) this iterator.
    virtual std::int64_t ToCurrentFrame(std::int64_t count) const = 0;
};

class IInputSampleIterator : public ISampleIteratorBase {};
class IOutputSampleIterator : public ISampleIteratorBase {};

// Value type of the typed iterators of a format code: signed char, unsigned
// char, short, a 32-bit integer (24-bit samples sign-extended in it), float or
// double for the seven integer and float formats.
template <int N>
struct CSampleIteratorValue {
    typedef typename CSampleType<N>::Type Type;
};

template <int N>
class ITypedInputSampleIterator
    : public GT::IInputIterator<typename CSampleIteratorValue<N>::Type, IInputSampleIterator> {
public:
    typedef typename CSampleIteratorValue<N>::Type value_type;
};

template <int N>
class ITypedOutputSampleIterator
    : public GT::IOutputIterator<typename CSampleIteratorValue<N>::Type const&, IOutputSampleIterator> {
public:
    typedef typename CSampleIteratorValue<N>::Type value_type;
};

} // namespace SL
