/*
 * These factories turn a sample attribute into a buffer, transformer or copier of the matching
 * per-format template class, returning an empty pointer for a format or size they cannot serve.
 * ASampleBufferFactory keeps the size request either as a frame count or as a time, whichever
 * setter ran last. Its getters convert between the two with the attribute's sample rate, clipped
 * below by the minimum frame count. The ring factory checks channels, rate and storage size before
 * allocating; the referential factory only wraps memory the caller supplies.
 */
#include "SL/Com/Buffer/SampleBufferFactory.h"

#include <cmath>
#include <new>

#include <boost/make_shared.hpp>

#include "GT/Com/Numeric.h"
#include "SL/Com/Buffer/RingSampleBuffer.h"
#include "SL/Com/Buffer/SampleFormatSupport.h"

namespace SL {

namespace {

// Lower bound applied by both clipping methods; at 48000 Hz it is about 2.7 ms.
std::int32_t const kMinimumFrameCount = 128;
std::int32_t const kDefaultFrameCount = 2048;

template <int N>
boost::shared_ptr<ISampleBuffer> NewRing(int channels, std::int32_t frames)
{
    return boost::shared_ptr<ISampleBuffer>(new CRingSampleBuffer<N>(channels, frames, GT::CEndianness::sPlatform));
}

template <int N>
boost::shared_ptr<ISampleBuffer> NewView(unsigned char* begin, unsigned char* end, CSampleAttribute const& attribute)
{
    return boost::shared_ptr<ISampleBuffer>(new CReferentialSampleBuffer<N>(
        begin, end, AttributeChannelCount(attribute), AttributeEndian(attribute)));
}

bool IsPositiveFinite(double value) { return std::isfinite(value) && value > 0.0; }

} // namespace

ASampleBufferFactory::ASampleBufferFactory()
    : mAttribute(), mMinimumFrameCount(kMinimumFrameCount), mFrameCount(kDefaultFrameCount), mBufferTime(0.0),
      mByTime(false)
{
}

ASampleBufferFactory::~ASampleBufferFactory() {}

// The last setter wins: mByTime picks the mode, and the other stored value is kept but ignored.
void ASampleBufferFactory::SetBufferFrameCount(std::int32_t frames)
{
    mFrameCount = frames;
    mByTime = false;
}

void ASampleBufferFactory::SetBufferTime(double seconds)
{
    mBufferTime = seconds;
    mByTime = true;
}

std::int32_t ASampleBufferFactory::GetBufferFrameCount() const
{
    // Example at 44100 Hz: 0.05 s gives 2205 frames, while 0.001 s is raised to 128/44100 s and
    // gives 128 frames.
    return mByTime ? TimeToFrameCount(ClippedBufferTime()) : ClippedBufferFrameCount();
}

double ASampleBufferFactory::GetBufferTime() const
{
    return mByTime ? ClippedBufferTime() : FrameCountToTime(ClippedBufferFrameCount());
}

std::int32_t ASampleBufferFactory::ClippedBufferFrameCount() const
{
    return mFrameCount < mMinimumFrameCount ? mMinimumFrameCount : mFrameCount;
}

double ASampleBufferFactory::ClippedBufferTime() const
{
    // With a sample rate of 0 the minimum time is 0, so the stored time passes unclipped.
    double const minimum = FrameCountToTime(mMinimumFrameCount);
    return minimum > mBufferTime ? minimum : mBufferTime;
}

double ASampleBufferFactory::FrameCountToTime(std::int32_t frames) const
{
    double const rate = AttributeSampleRate(mAttribute);
    // A zero rate yields 0 s instead of dividing by zero.
    return rate == 0.0 ? 0.0 : frames / rate;
}

std::int32_t ASampleBufferFactory::TimeToFrameCount(double seconds) const
{
    double const frames = seconds * AttributeSampleRate(mAttribute);
    // NaN comes from a NaN time or from an infinite time times a zero rate; it is mapped to 0
    // frames before rounding.
    if (std::isnan(frames)) {
        return 0;
    }
    return GT::RoundClipPrivate<std::int32_t>(frames, GT::Int2Type<1>());
}

boost::shared_ptr<ISampleBuffer> CRingSampleBufferFactory::Create()
{
    int const channels = AttributeChannelCount(mAttribute);
    if (channels < 1) {
        return boost::shared_ptr<ISampleBuffer>();
    }
    // Sizing by frame count needs no rate, so only time-based sizing requires a positive finite
    // one.
    if (mByTime && !IsPositiveFinite(AttributeSampleRate(mAttribute))) {
        return boost::shared_ptr<ISampleBuffer>();
    }
    std::int32_t const frames = GetBufferFrameCount();
    int const code = AttributeFormatCode(mAttribute);
    std::int64_t const width = AttributeSampleBytes(mAttribute);
    // A width of 0 comes from a format code whose low 16 bits are below 8.
    if (frames < 0 || width <= 0) {
        return boost::shared_ptr<ISampleBuffer>();
    }
    // (frames + 1) x channels x width bytes, refused when it does not fit.
    std::int64_t const frameSize = static_cast<std::int64_t>(channels) * width;
    std::int64_t const limit = CRingSampleBuffer<kFormatInteger16>::MaximumStorageSize();
    // Storage is (frames + 1) frames. Dividing the limit instead of multiplying keeps the test
    // free of overflow. Example: 2 channels of 24-bit gives frameSize 6, so 2048 frames need 2049
    // x 6 = 12294 bytes. The limit comes from the 16-bit ring and is applied to every format.
    if (frameSize > limit || (static_cast<std::int64_t>(frames) + 1) > limit / frameSize) {
        return boost::shared_ptr<ISampleBuffer>();
    }
    // A failed allocation becomes an empty pointer; other exceptions propagate to the caller.
    try {
        switch (code) {
        case kFormatInteger8S:
            return NewRing<kFormatInteger8S>(channels, frames);
        case kFormatInteger8:
            return NewRing<kFormatInteger8>(channels, frames);
        case kFormatInteger16:
            return NewRing<kFormatInteger16>(channels, frames);
        case kFormatInteger24:
            return NewRing<kFormatInteger24>(channels, frames);
        case kFormatInteger32:
            return NewRing<kFormatInteger32>(channels, frames);
        case kFormatFloat32:
            return NewRing<kFormatFloat32>(channels, frames);
        case kFormatFloat64:
            return NewRing<kFormatFloat64>(channels, frames);
        default:
            break;
        }
    } catch (std::bad_alloc const&) {
    }
    return boost::shared_ptr<ISampleBuffer>();
}

boost::shared_ptr<ISampleBuffer> CReferentialSampleBufferFactory::Create()
{
    // There is no caller memory to view, so no buffer can be made.
    return boost::shared_ptr<ISampleBuffer>();
}

boost::shared_ptr<ISampleBuffer> CReferentialSampleBufferFactory::Create(unsigned char* begin, unsigned char* end)
{
    // begin and end are passed through unchecked; only the format code is validated here.
    switch (AttributeFormatCode(mAttribute)) {
    case kFormatInteger8S:
        return NewView<kFormatInteger8S>(begin, end, mAttribute);
    case kFormatInteger8:
        return NewView<kFormatInteger8>(begin, end, mAttribute);
    case kFormatInteger16:
        return NewView<kFormatInteger16>(begin, end, mAttribute);
    case kFormatInteger24:
        return NewView<kFormatInteger24>(begin, end, mAttribute);
    case kFormatInteger32:
        return NewView<kFormatInteger32>(begin, end, mAttribute);
    case kFormatFloat32:
        return NewView<kFormatFloat32>(begin, end, mAttribute);
    case kFormatFloat64:
        return NewView<kFormatFloat64>(begin, end, mAttribute);
    default:
        return boost::shared_ptr<ISampleBuffer>();
    }
}

boost::shared_ptr<ISampleBuffer> CReferentialSampleBufferFactory::Create(unsigned char* data, std::int32_t frames)
{
    // Computed in 64 bits, so negative frames give a negative size. Example: 1000000 frames x 2
    // channels x 4 bytes = 8000000 bytes, well under the 32-bit cap.
    std::int64_t const bytes = AttributeByteCount(mAttribute, frames);
    if (bytes < 0 || bytes > 0x7FFFFFFF) {
        return boost::shared_ptr<ISampleBuffer>();
    }
    return Create(data, data + bytes);
}

boost::shared_ptr<ISampleTransformer> CSampleTransformerFactory::Create(CBitDepth const& format)
{
    // Unlike the buffer factories, no attribute is involved; the format code alone picks one of
    // the seven transformer classes.
    switch (format.GetValue()) {
    case kFormatInteger8S:
        return boost::make_shared<CSampleTransformer<kFormatInteger8S>>();
    case kFormatInteger8:
        return boost::make_shared<CSampleTransformer<kFormatInteger8>>();
    case kFormatInteger16:
        return boost::make_shared<CSampleTransformer<kFormatInteger16>>();
    case kFormatInteger24:
        return boost::make_shared<CSampleTransformer<kFormatInteger24>>();
    case kFormatInteger32:
        return boost::make_shared<CSampleTransformer<kFormatInteger32>>();
    case kFormatFloat32:
        return boost::make_shared<CSampleTransformer<kFormatFloat32>>();
    case kFormatFloat64:
        return boost::make_shared<CSampleTransformer<kFormatFloat64>>();
    default:
        return boost::shared_ptr<ISampleTransformer>();
    }
}

boost::shared_ptr<ISampleCopier> CSampleCopierFactory::Create(CBitDepth const& format)
{
    // The signed 8-bit code is absent from this switch, so it falls to the empty default.
    switch (format.GetValue()) {
    case kFormatInteger8:
        return boost::make_shared<CSampleCopier<kFormatInteger8>>();
    case kFormatInteger16:
        return boost::make_shared<CSampleCopier<kFormatInteger16>>();
    case kFormatInteger24:
        return boost::make_shared<CSampleCopier<kFormatInteger24>>();
    case kFormatInteger32:
        return boost::make_shared<CSampleCopier<kFormatInteger32>>();
    case kFormatFloat32:
        return boost::make_shared<CSampleCopier<kFormatFloat32>>();
    case kFormatFloat64:
        return boost::make_shared<CSampleCopier<kFormatFloat64>>();
    default:
        return boost::shared_ptr<ISampleCopier>();
    }
}

} // namespace SL
