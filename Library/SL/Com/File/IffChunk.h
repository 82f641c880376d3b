#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "GT/Com/Endian.h"
#include "SL/Com/File/Streamable.h"

namespace SL {

// A chunk of a chunked file: a four-character id, a 32-bit size and a body.
// The byte order belongs to the chunk, not to the stream.
class CIffChunk : public GT::CEndianed, virtual public IStreamable {
public:
    // A chunk id or form type.
    class CFourCharacterCode : virtual public IStreamable {
    public:
        CFourCharacterCode();
        CFourCharacterCode(std::string const& code);
        CFourCharacterCode(CFourCharacterCode const& other);
        virtual ~CFourCharacterCode();

        CFourCharacterCode& operator=(CFourCharacterCode other);
        void Swap(CFourCharacterCode& other);
        bool operator==(CFourCharacterCode const& other) const;
        bool operator!=(CFourCharacterCode const& other) const { return !(*this == other); }
        operator std::string() const { return mCode; }

        // Reads four bytes; the code becomes the characters before the first
        // NUL among them.
        virtual bool Read(std::istream& stream);
        // Writes the code's four bytes, a shorter code filled up with NULs; a
        // longer code is refused.
        virtual bool Write(std::ostream& stream);

        bool ClassInvariant() const { return mCode.size() == 4; }

    private:
        std::string mCode;
    };

    // A chunk header together with the place of its body in the stream.
    class CHeader : public GT::CEndianed, virtual public IStreamable {
    public:
        static const unsigned char sPaddingByte;

        explicit CHeader(GT::CEndianness::EEndian endian);
        CHeader(GT::CEndianness::EEndian endian, CFourCharacterCode const& id);
        CHeader(CHeader const& other);
        virtual ~CHeader();

        // Copies id, size and data position; the target keeps its byte order.
        CHeader& operator=(CHeader const& other);
        void Swap(CHeader& other);

        virtual bool Read(std::istream& stream);
        virtual bool Write(std::ostream& stream);

        CFourCharacterCode GetId() const { return mId; }
        std::int32_t GetSize() const { return mSize; }
        std::int32_t GetDataPosition() const { return mDataPosition; }

        // data position <= offset < data position + size.
        bool Includes(std::int64_t offset) const;
        // The child's body lies within this body (a size-0 child may sit at
        // either end).
        bool Includes(CHeader const& child) const;

        // Moves the read position past the body and its pad byte.
        bool SeekGetToNextChunk(std::istream& stream) const;
        // Back-patches the size with the bytes written since the header and
        // writes the pad byte after an odd body.
        bool SeekPutToNextChunk(std::ostream& stream);

    private:
        CFourCharacterCode mId;
        std::int32_t mSize;
        std::int32_t mDataPosition;
    };

    CIffChunk(GT::CEndianness::EEndian endian, CFourCharacterCode const& id);
    virtual ~CIffChunk();

    // Header, then body.
    virtual bool Read(std::istream& stream);
    // Header with a placeholder size, body, back-patched size and pad byte.
    virtual bool Write(std::ostream& stream);
    virtual bool ReadBody(std::istream& stream) = 0;
    virtual bool WriteBody(std::ostream& stream) = 0;

    CHeader const& GetHeader() const { return mHeader; }
    // Reads a header at the current position; the chunk's header takes it only
    // when it carries this chunk's id, a non-negative size and position.
    bool ReadHeader(std::istream& stream);

private:
    CIffChunk(CIffChunk const&) = delete;
    CIffChunk& operator=(CIffChunk const&) = delete;

    CHeader mHeader;
};

// A chunk whose body is a raw byte body.
class CIffDataChunk : public CIffChunk, public CStreamableData {
public:
    CIffDataChunk(GT::CEndianness::EEndian endian, CFourCharacterCode const& id, bool loaded);
    virtual ~CIffDataChunk();

    virtual bool Read(std::istream& stream);
    virtual bool Write(std::ostream& stream);
    virtual bool ReadBody(std::istream& stream);
    virtual bool WriteBody(std::ostream& stream);
    virtual std::int64_t GetReadSize() const;
};

// Header-less filler: its bytes become part of the enclosing container's body.
class CIffPaddingChunk : public CIffChunk {
public:
    CIffPaddingChunk(std::int32_t count, unsigned char value);
    virtual ~CIffPaddingChunk();

    virtual bool Read(std::istream& stream);
    virtual bool Write(std::ostream& stream);
    virtual bool ReadBody(std::istream& stream);
    virtual bool WriteBody(std::ostream& stream);

private:
    std::int32_t mCount;
    unsigned char mValue;
};

// A chunk with an optional form type and child chunks, held in file order.
class CIffContainerChunk : public CIffChunk, public std::vector<boost::shared_ptr<CIffChunk> > {
public:
    class IChunkFactory {
    public:
        virtual ~IChunkFactory() {}
        // A new chunk for the id, or an empty pointer for an id not made here.
        virtual std::unique_ptr<CIffChunk> Create(CFourCharacterCode const& id) = 0;
    };

    CIffContainerChunk(GT::CEndianness::EEndian endian, CFourCharacterCode const& id,
                       boost::shared_ptr<IChunkFactory> factory);
    CIffContainerChunk(GT::CEndianness::EEndian endian, CFourCharacterCode const& id,
                       CFourCharacterCode const& formType, boost::shared_ptr<IChunkFactory> factory);
    virtual ~CIffContainerChunk();

    // Reads the header and form type, then appends every child the factory
    // makes; the others are skipped.
    virtual bool Read(std::istream& stream);
    virtual bool ReadBody(std::istream& stream);
    virtual bool WriteBody(std::ostream& stream);

    bool ReadFormType(std::istream& stream);
    bool WriteFormType(std::ostream& stream);
    bool HasFormType() const;
    CFourCharacterCode const& GetFormType() const { return mFormType; }

    boost::shared_ptr<CIffChunk> FindSubstance(CFourCharacterCode const& id) const;
    CIffChunk* Find(CFourCharacterCode const& id) const;
    // Bytes of a container's header and form type.
    std::int32_t GetByteSize() const { return 12; }

protected:
    friend class CChunkIterator;

    CFourCharacterCode mFormType;
    boost::shared_ptr<IChunkFactory> mFactory;
};

// Walks the children of one container in one input stream.
class CChunkIterator {
public:
    enum { eGood = 0, eEnd = 2, eFail = 4 };

    explicit CChunkIterator(std::istream& stream);
    ~CChunkIterator();

    bool Initialize(CIffContainerChunk& container);
    void First();
    void Next();
    std::unique_ptr<CIffChunk::CHeader> PeekHeader();
    bool GetChunk(std::unique_ptr<CIffChunk>& out);
    bool GetChunkHeader(std::unique_ptr<CIffChunk::CHeader>& out) const;
    int GetState() const { return mState; }

private:
    CChunkIterator(CChunkIterator const&) = delete;
    CChunkIterator& operator=(CChunkIterator const&) = delete;

    void StepTo(std::int64_t position);

    std::istream& mStream;
    CIffContainerChunk* mContainer;
    std::unique_ptr<CIffChunk::CHeader> mHeader;
    int mState;
};

}  // namespace SL
