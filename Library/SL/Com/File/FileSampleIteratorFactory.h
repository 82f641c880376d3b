#pragma once

// Turns a path into a file sample iterator: for reading, over the sample data
// of a WAV or AIFF file; for writing, over the data area of a new file whose
// header space is reserved and written later by the output source's
// finalizer, which the iterator carries for its owner to call.

#include <string>

#include <boost/shared_ptr.hpp>

#include "SL/Com/Buffer/SampleIterator.h"
#include "SL/Com/File/FileSampleBufferFactory.h"
#include "SL/Com/File/FileSampleIterator.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace SL {

class CFileSampleIteratorFactory {
public:
    CFileSampleIteratorFactory();

    // An input iterator standing on the first sample of the WAV (tried first)
    // or AIFF file at the path; empty when the file cannot be opened, is
    // neither, or its samples cannot be described.
    boost::shared_ptr<IInputSampleIterator> Create(std::string const& path);
    // Creates (or empties) the file and answers an output iterator over its
    // data area; empty when the file cannot be opened for writing, the file
    // format is neither WAV nor AIFF, or the attribute cannot be stored in it.
    // A file created here stays on disk even when no iterator results.
    boost::shared_ptr<IOutputSampleIterator> Create(CSampleAttribute const& attribute, std::string const& path,
                                                    CWaveFileFormat const& format);

    // The iterator class of the source attribute's format, or empty for a
    // format outside the seven integer and float formats.
    boost::shared_ptr<IInputSampleIterator> CreateInputSampleIterator(
        IFileSampleBufferFactory::CInputSource const& source);
    boost::shared_ptr<IOutputSampleIterator> CreateOutputSampleIterator(
        IFileSampleBufferFactory::COutputSource const& source);

private:
    boost::shared_ptr<CFileSampleBufferFactory> mBufferFactory;
};

} // namespace SL
