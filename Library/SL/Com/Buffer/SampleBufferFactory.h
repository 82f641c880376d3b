#pragma once

// Factories that pick the per-format class serving a stream: ring and
// referential buffers sized by frames or by time, transformers and copiers.
// A format a factory does not serve gives an empty pointer.

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "SL/Com/Buffer/ReferentialSampleBuffer.h"
#include "SL/Com/Buffer/SampleBuffer.h"
#include "SL/Com/Buffer/SampleTransformer.h"
#include "SL/Com/Model/BitDepth.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace SL {

// Holds the size rule of the buffer factories: a frame count or a time, never
// below 128 frames.
class ASampleBufferFactory {
public:
    ASampleBufferFactory();
    virtual ~ASampleBufferFactory();

    // A new buffer sized by GetBufferFrameCount().
    virtual boost::shared_ptr<ISampleBuffer> Create() = 0;

    // The attribute that the owner sets before creating buffers.
    CSampleAttribute const& GetAttribute() const { return mAttribute; }
    CSampleAttribute& Attribute() { return mAttribute; }
    void SetAttribute(CSampleAttribute const& attribute) { mAttribute = attribute; }

    void SetBufferFrameCount(std::int32_t frames);
    void SetBufferTime(double seconds);
    std::int32_t GetBufferFrameCount() const;
    double GetBufferTime() const;
    std::int32_t ClippedBufferFrameCount() const;
    double ClippedBufferTime() const;
    double FrameCountToTime(std::int32_t frames) const;
    std::int32_t TimeToFrameCount(double seconds) const;

    bool IsByTime() const { return mByTime; }

protected:
    CSampleAttribute mAttribute;
    std::int32_t mMinimumFrameCount;
    std::int32_t mFrameCount;
    double mBufferTime;
    bool mByTime;
};

class CRingSampleBufferFactory : public ASampleBufferFactory {
public:
    CRingSampleBufferFactory() {}
    ~CRingSampleBufferFactory() override {}

    // A new empty ring of the attribute's format and channel count, of
    // GetBufferFrameCount() frames, in the host's byte order. Empty for a
    // format without a ring, for fewer than one channel, when sizing by time
    // with a rate that is not a positive finite number, and for a storage that
    // would not fit (or cannot be allocated).
    boost::shared_ptr<ISampleBuffer> Create() override;
};

class CReferentialSampleBufferFactory : public ASampleBufferFactory {
public:
    CReferentialSampleBufferFactory() {}
    ~CReferentialSampleBufferFactory() override {}

    // Always empty: a referential buffer needs the caller's memory.
    boost::shared_ptr<ISampleBuffer> Create() override;
    // A view over [begin, end) with the attribute's format, channel count and
    // byte order; empty for a format without a view.
    boost::shared_ptr<ISampleBuffer> Create(unsigned char* begin, unsigned char* end);
    // The same over the bytes of `frames` frames; empty when that size is
    // negative or does not fit.
    boost::shared_ptr<ISampleBuffer> Create(unsigned char* data, std::int32_t frames);
};

class CSampleTransformerFactory {
public:
    static boost::shared_ptr<ISampleTransformer> Create(CBitDepth const& format);
};

class CSampleCopierFactory {
public:
    // No copier for signed 8-bit.
    boost::shared_ptr<ISampleCopier> Create(CBitDepth const& format);
};

} // namespace SL
