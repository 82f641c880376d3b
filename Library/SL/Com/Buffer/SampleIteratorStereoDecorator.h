#pragma once

// Presents a mono input stream as an interleaved two-channel stream in which
// both channels carry the same sample: a, b, c reads a a b b c c.

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "SL/Com/Buffer/SampleFormatSupport.h"
#include "SL/Com/Buffer/SampleIterator.h"

namespace SL {

template <int N>
class CSampleIteratorStereoDecorator : public ITypedInputSampleIterator<N> {
public:
    typedef typename CSampleIteratorValue<N>::Type value_type;

    // The source must be a typed input iterator of format N with one channel.
    explicit CSampleIteratorStereoDecorator(boost::shared_ptr<IInputSampleIterator> const& source)
        : mSource(source), mAttribute(source ? source->GetAttribute() : CSampleAttribute()), mChannel(0)
    {
        mAttribute.mChannelCount = 2;
    }
    ~CSampleIteratorStereoDecorator() override {}

    // An empty source reads as an empty stream.
    bool HasNext() override { return mSource && mSource->HasNext(); }
    // The source moves on after the right sample of each frame.
    void Next() override
    {
        if (mChannel > 0) {
            mSource->Next();
        }
        mChannel = (mChannel + 1) % 2;
    }
    CSampleAttribute const& GetAttribute() const override { return mAttribute; }
    // A source that failed makes the widened stream fail too.
    bool IsValid() const override { return mSource && mSource->IsValid(); }
    std::int64_t ToCurrentFrame(std::int64_t count) const override
    {
        return mSource ? mSource->ToCurrentFrame(count) : count;
    }
    value_type Get() override { return static_cast<ITypedInputSampleIterator<N>&>(*mSource).Get(); }
    void SetLocation(std::int32_t frame) override
    {
        if (mSource) {
            mSource->SetLocation(frame);
        }
    }
    std::int32_t GetLocation() const override { return mSource ? mSource->GetLocation() : 0; }
    std::int32_t TellLocation(std::int32_t delta) const override
    {
        return mSource ? mSource->TellLocation(delta) : 0;
    }

private:
    boost::shared_ptr<IInputSampleIterator> mSource;
    CSampleAttribute mAttribute;
    std::int32_t mChannel;
};

} // namespace SL
