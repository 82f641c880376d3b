#pragma once

// Presents an input stream of format A as a stream of format B: every sample
// read is the source's current sample converted by the one sample-value
// conversion rule; end of stream, position and current frame are the
// source's.

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "SL/Com/Buffer/SampleFormatSupport.h"
#include "SL/Com/Buffer/SampleIterator.h"
#include "SL/Com/Model/SampleConverter.h"

namespace SL {

template <int A, int B>
class CSampleIteratorBitDepthConvertDecorator : public ITypedInputSampleIterator<B> {
public:
    typedef typename CSampleIteratorValue<A>::Type source_type;
    typedef typename CSampleIteratorValue<B>::Type value_type;

    // The source must be a typed input iterator of format A.
    explicit CSampleIteratorBitDepthConvertDecorator(boost::shared_ptr<IInputSampleIterator> const& source)
        : mSource(source), mAttribute(source ? source->GetAttribute() : CSampleAttribute())
    {
        mAttribute.mBitDepth = CBitDepth(B);
    }
    ~CSampleIteratorBitDepthConvertDecorator() override {}

    // An empty source reads as an empty stream.
    bool HasNext() override { return mSource && mSource->HasNext(); }
    void Next() override { mSource->Next(); }
    CSampleAttribute const& GetAttribute() const override { return mAttribute; }
    // A source that failed makes the converted stream fail too.
    bool IsValid() const override { return mSource && mSource->IsValid(); }
    std::int64_t ToCurrentFrame(std::int64_t count) const override
    {
        return mSource ? mSource->ToCurrentFrame(count) : count;
    }
    value_type Get() override
    {
        source_type const value = static_cast<ITypedInputSampleIterator<A>&>(*mSource).Get();
        if constexpr (A == B && IsFloatBitDepth(A)) {
            // Bit for bit: NaN, infinities and negative zero come through.
            return value;
        }
        return CSampleBitDepthConverter<A, B, false>::Convert(value);
    }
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
};

} // namespace SL
