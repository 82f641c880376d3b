#include "QX/Com/FileSampleBufferFactory.h"

#include <limits>

namespace QX {

namespace {

// The base's output source with its samples moved to byte 512. Its
// finalizer writes the standard header from byte 0 and sizes the data by the
// range it is given, so it serves as the provisional header writer as is.
boost::shared_ptr<SL::IFileSampleBufferFactory::COutputSource> MoveSamples(
    boost::shared_ptr<SL::IFileSampleBufferFactory::COutputSource> source)
{
    if (!source) {
        return source;
    }
    std::int64_t const bytes = source->mAttribute.ToByteCount(source->mAttribute.mFrameCount);
    std::int64_t const begin = CFileSampleBufferFactory::sSampleDataOffset;
    std::int64_t const kMax = std::numeric_limits<std::int32_t>::max();
    if (bytes < 0 || begin + bytes > kMax) {
        return boost::shared_ptr<SL::IFileSampleBufferFactory::COutputSource>();
    }
    std::int64_t const end = bytes == 0 ? kMax : begin + bytes;
    source->mRange = GT::CRange<std::int32_t>(static_cast<std::int32_t>(begin), static_cast<std::int32_t>(end));
    return source;
}

} // namespace

CFileSampleBufferFactory::CFileSampleBufferFactory() {}

CFileSampleBufferFactory::~CFileSampleBufferFactory() {}

boost::shared_ptr<SL::IFileSampleBufferFactory::COutputSource> CFileSampleBufferFactory::CreateOutputSourceFromRiffWave(
    SL::CSampleAttribute const& attribute, boost::shared_ptr<std::ostream> stream)
{
    return MoveSamples(SL::CFileSampleBufferFactory::CreateOutputSourceFromRiffWave(attribute, stream));
}

boost::shared_ptr<SL::IFileSampleBufferFactory::COutputSource> CFileSampleBufferFactory::CreateOutputSourceFromFormAiff(
    SL::CSampleAttribute const& attribute, boost::shared_ptr<std::ostream> stream)
{
    return MoveSamples(SL::CFileSampleBufferFactory::CreateOutputSourceFromFormAiff(attribute, stream));
}

} // namespace QX
