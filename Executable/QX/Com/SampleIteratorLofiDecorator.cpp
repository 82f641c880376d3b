/*
 * Wraps a 16-bit source and holds each channel's value across a group of frames. Next advances the
 * source by one sample and moves the channel position and the group counter together. A new value
 * is read into that channel's hold only while the counter lies within the group's first frame. Get
 * returns the hold of the current channel.
 */
#include "QX/Com/SampleIteratorLofiDecorator.h"

namespace QX {

namespace {

int const kGroupFrames = 4;

} // namespace

CSampleIteratorLofiDecorator::CSampleIteratorLofiDecorator(boost::shared_ptr<SL::IInputSampleIterator> const& source)
    : mSource(source),
      mTypedSource(dynamic_cast<CTypedSource*>(source.get())),
      mAttribute(source ? source->GetAttribute() : SL::CSampleAttribute()),
      mChannelCount(mAttribute.mChannelCount > 0 ? mAttribute.mChannelCount : 1),
      mChannelPosition(0),
      mSampleCounter(0),
      mGroupLength(kGroupFrames * mChannelCount),
      mHeldSamples(static_cast<std::size_t>(mChannelCount), 0)
{
    // The first channel of frame 0 is read here, and Next reads its other channels as the counter
    // runs from 1 to the channel count minus one. For stereo the group length is 8, with reads at
    // counts 0 and 1.
    if (mTypedSource)
        mHeldSamples[0] = mTypedSource->Get();
}

CSampleIteratorLofiDecorator::~CSampleIteratorLofiDecorator() = default;

bool CSampleIteratorLofiDecorator::HasNext()
{
    return mTypedSource && mSource->HasNext();
}

void CSampleIteratorLofiDecorator::Next()
{
    if (!mTypedSource)
        return;
    mSource->Next();
    mChannelPosition = (mChannelPosition + 1) % mChannelCount;
    if (++mSampleCounter >= mGroupLength)
        mSampleCounter = 0;
    // Only the first frame of a group is read; the next three repeat it.
    if (mSampleCounter < mChannelCount)
        mHeldSamples[static_cast<std::size_t>(mChannelPosition)] = mTypedSource->Get();
}

SL::CSampleAttribute const& CSampleIteratorLofiDecorator::GetAttribute() const
{
    return mAttribute;
}

bool CSampleIteratorLofiDecorator::IsValid() const
{
    return mTypedSource && mSource->IsValid();
}

std::int64_t CSampleIteratorLofiDecorator::ToCurrentFrame(std::int64_t count) const
{
    return mSource ? mSource->ToCurrentFrame(count) : count;
}

short CSampleIteratorLofiDecorator::Get()
{
    return mHeldSamples[static_cast<std::size_t>(mChannelPosition)];
}

void CSampleIteratorLofiDecorator::SetLocation(std::int32_t frame)
{
    if (mSource)
        mSource->SetLocation(frame);
}

std::int32_t CSampleIteratorLofiDecorator::GetLocation() const
{
    return mSource ? mSource->GetLocation() : 0;
}

std::int32_t CSampleIteratorLofiDecorator::TellLocation(std::int32_t delta) const
{
    return mSource ? mSource->TellLocation(delta) : delta;
}

} // namespace QX
