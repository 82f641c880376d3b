#pragma once

// The lo-fi setting of the Vorc cards as heard: a quarter-rate sample and
// hold. Output frame k is source frame k - (k mod 4); the frame count, rate
// and format stay the source's.

#include <cstdint>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "SL/Com/Buffer/SampleIterator.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace QX {

class CSampleIteratorLofiDecorator : public SL::ITypedInputSampleIterator<SL::CBitDepth::eInteger16> {
public:
    // The source is read through its 16-bit interface; a source of another
    // format gives a stream that has ended (HasNext false, IsValid false).
    explicit CSampleIteratorLofiDecorator(boost::shared_ptr<SL::IInputSampleIterator> const& source);
    ~CSampleIteratorLofiDecorator() override;

    bool HasNext() override;
    void Next() override;
    SL::CSampleAttribute const& GetAttribute() const override;
    bool IsValid() const override;
    std::int64_t ToCurrentFrame(std::int64_t count) const override;
    short Get() override;
    // Moves the source only: the channel position, the place in the group of
    // four frames and the held values stay as they are.
    void SetLocation(std::int32_t frame) override;
    std::int32_t GetLocation() const override;
    std::int32_t TellLocation(std::int32_t delta) const override;

private:
    typedef SL::ITypedInputSampleIterator<SL::CBitDepth::eInteger16> CTypedSource;

    boost::shared_ptr<SL::IInputSampleIterator> mSource;
    CTypedSource* mTypedSource;
    SL::CSampleAttribute mAttribute;
    int mChannelCount;
    int mChannelPosition;
    int mSampleCounter;
    int mGroupLength;
    std::vector<short> mHeldSamples;
};

} // namespace QX
