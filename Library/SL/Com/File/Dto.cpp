#include "SL/Com/File/Dto.h"

namespace SL {

IDto::CStreamJanitor::CStreamJanitor(std::istream& stream)
    : mStream(stream), mPosition(-1), mState(stream.rdstate())
{
    // tellg fails a stream that stands at its end, so ask with clear flags.
    if (!stream.fail()) {
        stream.clear();
        mPosition = stream.tellg();
        stream.clear(mState);
    }
}

IDto::CStreamJanitor::~CStreamJanitor()
{
    // The flags are cleared first so that a look ahead that failed the stream
    // still gets its position back.
    if (mPosition != std::streampos(-1)) {
        mStream.clear();
        mStream.seekg(mPosition);
    }
    mStream.clear(mState);
}

CRiffWaveDto::CRiffWaveDto(boost::shared_ptr<CIffContainerChunk::IChunkFactory> factory)
    : CIffDto<CRiffWaveFileChunks::CRiffWaveChunk>(factory)
{
}

CRiffWaveDto::~CRiffWaveDto()
{
}

CFormAiffDto::CFormAiffDto(boost::shared_ptr<CIffContainerChunk::IChunkFactory> factory)
    : CIffDto<CFormAiffFileChunks::CFormAiffChunk>(factory)
{
}

CFormAiffDto::~CFormAiffDto()
{
}

}  // namespace SL
