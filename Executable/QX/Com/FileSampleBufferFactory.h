#pragma once

// The domain's WAV and AIFF file-buffer factory: new files keep their samples
// from byte 512 on, where a conformed card sample file has them, and their
// finalizers write a provisional standard header (46 bytes for WAV, 54 for
// AIFF) at the start once the samples are written. The bytes between stay
// zero until the header is rewritten into the card's 512-byte form. Files are
// read as the sound library reads them.

#include <boost/shared_ptr.hpp>

#include "SL/Com/File/FileSampleBufferFactory.h"

namespace QX {

class CFileSampleBufferFactory : public SL::CFileSampleBufferFactory {
public:
    // The offset of the samples in the files created here.
    static const std::int32_t sSampleDataOffset = 512;

    CFileSampleBufferFactory();
    ~CFileSampleBufferFactory() override;

    // The data range is [512, 512 + the attribute's bytes], open-ended
    // (2147483647) when the attribute has no frame count; empty when the
    // attribute cannot be stored or its bytes would not fit 32-bit positions.
    boost::shared_ptr<COutputSource> CreateOutputSourceFromRiffWave(SL::CSampleAttribute const& attribute,
                                                                    boost::shared_ptr<std::ostream> stream) override;
    boost::shared_ptr<COutputSource> CreateOutputSourceFromFormAiff(SL::CSampleAttribute const& attribute,
                                                                    boost::shared_ptr<std::ostream> stream) override;
};

} // namespace QX
