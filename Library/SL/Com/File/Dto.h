#pragma once

#include <ios>
#include <istream>
#include <ostream>

#include <boost/shared_ptr.hpp>

#include "SL/Com/File/FormAiffFileChunks.h"
#include "SL/Com/File/IffChunk.h"
#include "SL/Com/File/RiffWaveFileChunks.h"

namespace SL {

// A whole file as one object that can be sniffed, read and written.
class IDto : virtual public IStreamable {
public:
    // Restores an input stream's read position and state flags after a look
    // ahead.
    class CStreamJanitor {
    public:
        explicit CStreamJanitor(std::istream& stream);
        ~CStreamJanitor();

    private:
        CStreamJanitor(CStreamJanitor const&) = delete;
        CStreamJanitor& operator=(CStreamJanitor const&) = delete;

        std::istream& mStream;
        std::streampos mPosition;
        std::ios::iostate mState;
    };

    IDto() {}
    virtual ~IDto() {}
    virtual bool Read(std::istream& stream) = 0;
    virtual bool Write(std::ostream& stream) = 0;
    // Whether the stream holds an object of this kind at its current position;
    // the stream is left as it was found.
    virtual bool CanRead(std::istream& stream) const = 0;
};

// A file object that is itself the container chunk C.
template <typename C>
class CIffDto : public C, public IDto {
public:
    explicit CIffDto(boost::shared_ptr<CIffContainerChunk::IChunkFactory> factory)
        : C(factory)
    {
    }
    virtual ~CIffDto() {}

    virtual bool Read(std::istream& stream) { return C::Read(stream); }
    virtual bool Write(std::ostream& stream) { return C::Write(stream); }

    // Reads at most the 12 bytes of the container's header and form type.
    virtual bool CanRead(std::istream& stream) const
    {
        CStreamJanitor janitor(stream);
        C probe(this->mFactory);
        CChunkIterator iterator(stream);
        return iterator.Initialize(probe) && !stream.fail() && !stream.bad();
    }
};

class CRiffWaveDto : public CIffDto<CRiffWaveFileChunks::CRiffWaveChunk>, public CRiffWaveFileChunks {
public:
    explicit CRiffWaveDto(boost::shared_ptr<CIffContainerChunk::IChunkFactory> factory);
    virtual ~CRiffWaveDto();
};

class CFormAiffDto : public CIffDto<CFormAiffFileChunks::CFormAiffChunk>, public CFormAiffFileChunks {
public:
    explicit CFormAiffDto(boost::shared_ptr<CIffContainerChunk::IChunkFactory> factory);
    virtual ~CFormAiffDto();
};

}  // namespace SL
