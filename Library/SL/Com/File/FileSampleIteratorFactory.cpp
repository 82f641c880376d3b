/*
 * Builds sample iterators over audio files. The path form opens a stream, probes it as WAV and
 * then as AIFF, and asks the buffer factory for an input or output source that describes the
 * sample area. The two Create*SampleIterator methods then pick the iterator template instance that
 * matches the source's bit depth. Every failure along the way answers an empty pointer rather than
 * throwing, so callers test the result.
 */
#include "SL/Com/File/FileSampleIteratorFactory.h"

#include "SL/Com/File/DataSource.h"
#include "SL/Com/File/Dto.h"
#include "SL/Com/File/FormAiffFileChunks.h"
#include "SL/Com/File/RiffWaveFileChunks.h"

namespace SL {

// The one buffer factory is made here and used by every later call on this object to turn a probed
// stream into a source.
CFileSampleIteratorFactory::CFileSampleIteratorFactory() : mBufferFactory(new CFileSampleBufferFactory()) {}

boost::shared_ptr<IInputSampleIterator> CFileSampleIteratorFactory::Create(std::string const& path)
{
    boost::shared_ptr<std::istream> stream = CFileDataSource(path, false).CreateInputStream();
    if (!stream) {
        return boost::shared_ptr<IInputSampleIterator>();
    }
    boost::shared_ptr<IFileSampleBufferFactory::CInputSource> source;
    CRiffWaveDto wav(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(
        new CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory(true)));
    // The WAV probe runs first, so a stream that both probes would accept is treated as WAV. The
    // AIFF probe is only built when the WAV one refuses.
    if (wav.CanRead(*stream)) {
        source = mBufferFactory->CreateInputSourceFromRiffWave(stream);
    } else {
        CFormAiffDto aiff(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(
            new CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory(true)));
        if (aiff.CanRead(*stream)) {
            source = mBufferFactory->CreateInputSourceFromFormAiff(stream);
        }
    }
    // Reached with no source when neither probe accepts the stream, or when the buffer factory
    // could not describe it.
    if (!source) {
        return boost::shared_ptr<IInputSampleIterator>();
    }
    return CreateInputSampleIterator(*source);
}

boost::shared_ptr<IOutputSampleIterator> CFileSampleIteratorFactory::Create(CSampleAttribute const& attribute,
                                                                            std::string const& path,
                                                                            CWaveFileFormat const& format)
{
    boost::shared_ptr<std::ostream> stream = CFileDataSource(path, false).CreateOutputStream();
    if (!stream) {
        return boost::shared_ptr<IOutputSampleIterator>();
    }
    boost::shared_ptr<IFileSampleBufferFactory::COutputSource> source;
    // A format other than these two leaves source empty, but by then the stream has already been
    // opened for output.
    if (format == CWaveFileFormat::RiffWave) {
        source = mBufferFactory->CreateOutputSourceFromRiffWave(attribute, stream);
    } else if (format == CWaveFileFormat::FormAiff) {
        source = mBufferFactory->CreateOutputSourceFromFormAiff(attribute, stream);
    }
    if (!source) {
        return boost::shared_ptr<IOutputSampleIterator>();
    }
    return CreateOutputSampleIterator(*source);
}

boost::shared_ptr<IInputSampleIterator> CFileSampleIteratorFactory::CreateInputSampleIterator(
    IFileSampleBufferFactory::CInputSource const& source)
{
    if (!source.mStream) {
        return boost::shared_ptr<IInputSampleIterator>();
    }
    // The bit depth value selects the case. The macro expands one case per real sample format, and
    // each case constructs the iterator template for that N from the source's attribute, stream
    // and range.
    switch (source.mAttribute.mBitDepth.GetValue()) {
#define QX_CASE(N)                                                                                                  \
    case N:                                                                                                         \
        return boost::shared_ptr<IInputSampleIterator>(                                                             \
            new CFileInputSampleIterator<N>(source.mAttribute, source.mStream, source.mRange));
        QX_FOR_EACH_REAL_SAMPLE_FORMAT(QX_CASE)
#undef QX_CASE
    default:
        return boost::shared_ptr<IInputSampleIterator>();
    }
}

boost::shared_ptr<IOutputSampleIterator> CFileSampleIteratorFactory::CreateOutputSampleIterator(
    IFileSampleBufferFactory::COutputSource const& source)
{
    // Storability is checked before the switch, so a bit depth the chosen file format cannot hold
    // answers empty even when an iterator class exists for it.
    if (!source.mStream || !IFileSampleBufferFactory::IsStorable(source.mFileFormat, source.mAttribute.mBitDepth)) {
        return boost::shared_ptr<IOutputSampleIterator>();
    }
    switch (source.mAttribute.mBitDepth.GetValue()) {
#define QX_CASE(N)                                                                                                  \
    case N:                                                                                                         \
        return boost::shared_ptr<IOutputSampleIterator>(                                                            \
            new CFileOutputSampleIterator<N>(source.mAttribute, source.mStream, source.mRange, source.mFinalizer));
        // Unlike input iterators, each output iterator also receives the source's finalizer.
        QX_FOR_EACH_REAL_SAMPLE_FORMAT(QX_CASE)
#undef QX_CASE
    default:
        return boost::shared_ptr<IOutputSampleIterator>();
    }
}

} // namespace SL
