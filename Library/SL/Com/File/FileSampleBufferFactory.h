#pragma once

// Opens a WAV or AIFF file as a sample buffer over its sample data, and
// creates a new file as a buffer that writes its samples after a reserved
// header, which the buffer's Finalize writes once the sample count is known.
//
// Files written here carry the minimal header: "fmt " then "data" (samples
// from byte 46) for WAV, "COMM" then "SSND" (samples from byte 54) for AIFF.
// A derived factory may override the two output-source creators to lay its
// files out differently; reading takes the sample position from the file.

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include <boost/shared_ptr.hpp>

#include "GT/Com/Numeric.h"
#include "SL/Com/Buffer/SampleBuffer.h"
#include "SL/Com/File/FileSampleBuffer.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace SL {

class IFileSampleBufferFactory {
public:
    typedef IFileSampleBufferMixin::CFinalizer CFinalizer;

    // An opened input file: its format, the attribute of its samples, the
    // stream and the byte range of the sample data.
    class CInputSource {
    public:
        CInputSource(CWaveFileFormat const& fileFormat, CSampleAttribute const& attribute,
                     boost::shared_ptr<std::istream> stream, GT::CRange<std::int32_t> range)
            : mFileFormat(fileFormat), mAttribute(attribute), mStream(stream), mRange(range)
        {
        }

        CWaveFileFormat mFileFormat;
        CSampleAttribute mAttribute;
        boost::shared_ptr<std::istream> mStream;
        GT::CRange<std::int32_t> mRange;
    };

    // A created output file: its format, the attribute of the samples to be
    // written, the stream, the byte range where the samples go (its end is
    // 0x7fffffff when the frame count is not known) and the header writer.
    class COutputSource {
    public:
        COutputSource(CWaveFileFormat const& fileFormat, CSampleAttribute const& attribute,
                      boost::shared_ptr<std::ostream> stream, GT::CRange<std::int32_t> range, CFinalizer finalizer)
            : mFileFormat(fileFormat), mAttribute(attribute), mStream(stream), mRange(range), mFinalizer(finalizer)
        {
        }

        CWaveFileFormat mFileFormat;
        CSampleAttribute mAttribute;
        boost::shared_ptr<std::ostream> mStream;
        GT::CRange<std::int32_t> mRange;
        CFinalizer mFinalizer;
    };

    virtual ~IFileSampleBufferFactory() {}

    // A buffer for reading, or an empty pointer.
    virtual boost::shared_ptr<ISampleBuffer> Create(std::string const& path) = 0;
    // Creates (or truncates) the file; a buffer for writing, or an empty
    // pointer.
    virtual boost::shared_ptr<ISampleBuffer> Create(CSampleAttribute const& attribute, std::string const& path,
                                                    CWaveFileFormat const& format) = 0;

    // The CFileSampleBuffer of the source attribute's format, or an empty
    // pointer for a format outside the seven integer and float formats.
    boost::shared_ptr<ISampleBuffer> CreateInputSampleBuffer(CInputSource const& source);
    // The same for writing; also empty for an 8-bit format whose signedness
    // the file format does not store (INTEGER8S in WAV, INTEGER8 in AIFF) and
    // for float samples in AIFF, whose header cannot say so.
    boost::shared_ptr<ISampleBuffer> CreateOutputSampleBuffer(COutputSource const& source);

    // Whether the file format stores samples of that format as they are.
    static bool IsStorable(CWaveFileFormat const& fileFormat, CBitDepth const& bitDepth);
};

class CFileSampleBufferFactory : public IFileSampleBufferFactory {
public:
    CFileSampleBufferFactory();
    ~CFileSampleBufferFactory() override;

    boost::shared_ptr<ISampleBuffer> Create(std::string const& path) override;
    boost::shared_ptr<ISampleBuffer> Create(CSampleAttribute const& attribute, std::string const& path,
                                            CWaveFileFormat const& format) override;

    // Where the samples of a new file go and how its header is written; an
    // empty pointer when the attribute cannot be stored in that file format
    // or its byte count does not fit the header's 32-bit sizes.
    virtual boost::shared_ptr<COutputSource> CreateOutputSourceFromRiffWave(CSampleAttribute const& attribute,
                                                                            boost::shared_ptr<std::ostream> stream);
    virtual boost::shared_ptr<COutputSource> CreateOutputSourceFromFormAiff(CSampleAttribute const& attribute,
                                                                            boost::shared_ptr<std::ostream> stream);

    // Reads the file object at the stream's position and describes its sample
    // data, or answers an empty pointer: no "fmt "/"data" ("COMM"/"SSND"), no
    // channels, a format tag other than 1 or 3, a width that names no sample
    // format. The data range is clamped to the stream's real length.
    boost::shared_ptr<CInputSource> CreateInputSourceFromRiffWave(boost::shared_ptr<std::istream> stream);
    boost::shared_ptr<CInputSource> CreateInputSourceFromFormAiff(boost::shared_ptr<std::istream> stream);
};

} // namespace SL
