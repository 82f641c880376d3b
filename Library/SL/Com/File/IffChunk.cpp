/*
 * Implements the generic IFF layer: four-character codes, the eight-byte chunk header of id and
 * 32-bit size, chunks that read a header and then a body, and containers that walk their children
 * with CChunkIterator. A header records the stream position where its body starts. Reading uses
 * that position to bound children and to seek to the next chunk; writing uses it to go back and
 * patch the size once the body is written. Positions and written sizes above the int32 maximum are
 * refused rather than wrapped. Each header takes its byte order from the chunk or container that
 * builds it.
 */
#include "SL/Com/File/IffChunk.h"

#include <cstring>
#include <limits>

namespace SL {

namespace {

// The largest value the 32-bit size and position fields can take; positions and sizes above it are
// rejected.
const std::int64_t kMaxField = std::numeric_limits<std::int32_t>::max();

// The position of a stream as a 64-bit value, -1 when it has none.
std::int64_t ReadPosition(std::istream& stream)
{
    if (stream.fail()) {
        return -1;
    }
    return static_cast<std::int64_t>(stream.tellg());
}

std::int64_t WritePosition(std::ostream& stream)
{
    if (stream.fail()) {
        return -1;
    }
    return static_cast<std::int64_t>(stream.tellp());
}

}  // namespace

// ---------------------------------------------------------------------------
// CFourCharacterCode

CIffChunk::CFourCharacterCode::CFourCharacterCode()
    : mCode(4, '\0')
{
}

CIffChunk::CFourCharacterCode::CFourCharacterCode(std::string const& code)
    : mCode(code)
{
}

CIffChunk::CFourCharacterCode::CFourCharacterCode(CFourCharacterCode const& other)
    : IStreamable(), mCode(other.mCode)
{
}

CIffChunk::CFourCharacterCode::~CFourCharacterCode()
{
}

// Takes its argument by value and swaps with it, so the copy made at the call does the work and
// self-assignment is harmless.
CIffChunk::CFourCharacterCode& CIffChunk::CFourCharacterCode::operator=(CFourCharacterCode other)
{
    Swap(other);
    return *this;
}

void CIffChunk::CFourCharacterCode::Swap(CFourCharacterCode& other)
{
    mCode.swap(other.mCode);
}

bool CIffChunk::CFourCharacterCode::operator==(CFourCharacterCode const& other) const
{
    return this == &other || mCode == other.mCode;
}

bool CIffChunk::CFourCharacterCode::Read(std::istream& stream)
{
    char bytes[4] = {0, 0, 0, 0};
    stream.read(bytes, 4);
    if (stream.fail()) {
        return false;
    }
    // strnlen stops at the first NUL within the four bytes, so the stored code may be shorter than
    // four characters.
    mCode.assign(bytes, ::strnlen(bytes, 4));
    return true;
}

bool CIffChunk::CFourCharacterCode::Write(std::ostream& stream)
{
    if (mCode.size() > 4) {
        // A longer code would shift every byte after it.
        stream.setstate(std::ios::failbit);
        return false;
    }
    // A code read from bytes that held a NUL is shorter; it is written back
    // with NULs in place of the missing characters.
    char bytes[4] = {0, 0, 0, 0};
    mCode.copy(bytes, mCode.size());
    stream.write(bytes, 4);
    return !stream.fail();
}

// ---------------------------------------------------------------------------
// CHeader

const unsigned char CIffChunk::CHeader::sPaddingByte = 0xFF;

CIffChunk::CHeader::CHeader(GT::CEndianness::EEndian endian)
    : GT::CEndianed(endian), mId(), mSize(0), mDataPosition(0)
{
}

CIffChunk::CHeader::CHeader(GT::CEndianness::EEndian endian, CFourCharacterCode const& id)
    : GT::CEndianed(endian), mId(id), mSize(0), mDataPosition(0)
{
}

CIffChunk::CHeader::CHeader(CHeader const& other)
    : IStreamable(), GT::CEndianed(other), mId(other.mId), mSize(other.mSize), mDataPosition(other.mDataPosition)
{
}

CIffChunk::CHeader::~CHeader()
{
}

CIffChunk::CHeader& CIffChunk::CHeader::operator=(CHeader const& other)
{
    // Copy, then swap. Swap exchanges id, size and data position but not the byte order, so the
    // target keeps its own endianness.
    CHeader copy(other);
    Swap(copy);
    return *this;
}

void CIffChunk::CHeader::Swap(CHeader& other)
{
    mId.Swap(other.mId);
    std::swap(mSize, other.mSize);
    std::swap(mDataPosition, other.mDataPosition);
}

bool CIffChunk::CHeader::Read(std::istream& stream)
{
    if (!mId.Read(stream)) {
        return false;
    }
    std::int32_t size = 0;
    GT::CEndianedStreamUtilities(GetEndian()).Read(stream, size);
    if (stream.fail()) {
        return false;
    }
    // The size is kept signed; ReadHeader and PeekHeader reject a negative one after Read returns.
    mSize = size;
    const std::int64_t position = ReadPosition(stream);
    if (position < 0 || position > kMaxField) {
        // An offset the 32-bit field cannot hold.
        mDataPosition = -1;
        return false;
    }
    // The data position is where the body starts, right after the eight header bytes.
    // SeekPutToNextChunk relies on the size field sitting at data position minus four.
    mDataPosition = static_cast<std::int32_t>(position);
    return true;
}

bool CIffChunk::CHeader::Write(std::ostream& stream)
{
    if (!mId.Write(stream)) {
        return false;
    }
    // The size written here is whatever mSize holds; SeekPutToNextChunk overwrites it once the
    // body's length is known.
    GT::CEndianedStreamUtilities(GetEndian()).Write(stream, mSize);
    const std::int64_t position = WritePosition(stream);
    if (position < 0 || position > kMaxField) {
        stream.setstate(std::ios::failbit);
        return false;
    }
    mDataPosition = static_cast<std::int32_t>(position);
    return true;
}

bool CIffChunk::CHeader::Includes(std::int64_t offset) const
{
    // A half-open range over the body: with data position 12 and size 8, offsets 12 through 19 are
    // inside and 20 is not.
    return mDataPosition <= offset && offset < static_cast<std::int64_t>(mDataPosition) + mSize;
}

bool CIffChunk::CHeader::Includes(CHeader const& child) const
{
    // A child is inside when its whole body, from start to end, lies within this body; the two
    // ends may coincide.
    return mDataPosition <= child.mDataPosition &&
           static_cast<std::int64_t>(child.mDataPosition) + child.mSize <=
               static_cast<std::int64_t>(mDataPosition) + mSize;
}

bool CIffChunk::CHeader::SeekGetToNextChunk(std::istream& stream) const
{
    // A body of odd size is followed by one pad byte, so data position 20 with size 7 leads to 28,
    // not 27.
    std::int64_t next = static_cast<std::int64_t>(mDataPosition) + mSize;
    if (mSize % 2 != 0) {
        ++next;
    }
    stream.seekg(static_cast<std::streamoff>(next), std::ios::beg);
    return !stream.fail();
}

bool CIffChunk::CHeader::SeekPutToNextChunk(std::ostream& stream)
{
    const std::int64_t end = WritePosition(stream);
    if (end < 0) {
        stream.setstate(std::ios::failbit);
        return false;
    }
    // The body length is the distance from the data position to the current end. With data
    // position 8 and end 13, size 5 is written at offset 4, the put position returns to 13, and
    // one pad byte is added.
    const std::int64_t size = end - mDataPosition;
    if (size < 0 || size > kMaxField || mDataPosition < 4) {
        // A body the 32-bit size field cannot describe is refused, not wrapped.
        stream.setstate(std::ios::failbit);
        return false;
    }
    stream.seekp(static_cast<std::streamoff>(mDataPosition) - 4, std::ios::beg);
    GT::CEndianedStreamUtilities(GetEndian()).Write(stream, static_cast<std::int32_t>(size));
    stream.seekp(static_cast<std::streamoff>(end), std::ios::beg);
    if (stream.fail()) {
        return false;
    }
    mSize = static_cast<std::int32_t>(size);
    if (size % 2 != 0) {
        stream.put(static_cast<char>(sPaddingByte));
    }
    return !stream.fail();
}

// ---------------------------------------------------------------------------
// CIffChunk

CIffChunk::CIffChunk(GT::CEndianness::EEndian endian, CFourCharacterCode const& id)
    : GT::CEndianed(endian), mHeader(endian, id)
{
}

CIffChunk::~CIffChunk()
{
}

bool CIffChunk::Read(std::istream& stream)
{
    return ReadHeader(stream) && ReadBody(stream);
}

bool CIffChunk::Write(std::ostream& stream)
{
    // Header first, with a size that may be stale, then the body, then the patch of the real size
    // and any pad; the && stops at the first failure.
    return mHeader.Write(stream) && WriteBody(stream) && mHeader.SeekPutToNextChunk(stream);
}

bool CIffChunk::ReadHeader(std::istream& stream)
{
    // A fresh header is filled and checked before it replaces mHeader, so a failed or mismatched
    // read leaves the chunk's header untouched. The id must match the one the chunk was built
    // with.
    CHeader fresh(GetEndian());
    if (!fresh.Read(stream)) {
        return false;
    }
    if (fresh.GetSize() < 0 || fresh.GetDataPosition() < 0 || !(fresh.GetId() == mHeader.GetId())) {
        return false;
    }
    mHeader = fresh;
    return true;
}

// ---------------------------------------------------------------------------
// CIffDataChunk

CIffDataChunk::CIffDataChunk(GT::CEndianness::EEndian endian, CFourCharacterCode const& id, bool loaded)
    : CIffChunk(endian, id), CStreamableData(loaded)
{
}

CIffDataChunk::~CIffDataChunk()
{
}

bool CIffDataChunk::Read(std::istream& stream)
{
    return CIffChunk::Read(stream);
}

bool CIffDataChunk::Write(std::ostream& stream)
{
    return CIffChunk::Write(stream);
}

bool CIffDataChunk::ReadBody(std::istream& stream)
{
    return CStreamableData::Read(stream);
}

bool CIffDataChunk::WriteBody(std::ostream& stream)
{
    return CStreamableData::Write(stream);
}

std::int64_t CIffDataChunk::GetReadSize() const
{
    return GetHeader().GetSize();
}

// ---------------------------------------------------------------------------
// CIffPaddingChunk

CIffPaddingChunk::CIffPaddingChunk(std::int32_t count, unsigned char value)
    : CIffChunk(GT::CEndianness::EndianBig, CFourCharacterCode()), mCount(count), mValue(value)
{
}

CIffPaddingChunk::~CIffPaddingChunk()
{
}

// A padding chunk is write-only and has no header of its own. Write emits only mCount bytes of
// mValue through FileDetail::WriteFill, and both read paths fail.
bool CIffPaddingChunk::Read(std::istream&)
{
    return false;
}

bool CIffPaddingChunk::Write(std::ostream& stream)
{
    return FileDetail::WriteFill(stream, mCount, mValue);
}

bool CIffPaddingChunk::ReadBody(std::istream&)
{
    return false;
}

bool CIffPaddingChunk::WriteBody(std::ostream&)
{
    return false;
}

// ---------------------------------------------------------------------------
// CIffContainerChunk

CIffContainerChunk::CIffContainerChunk(GT::CEndianness::EEndian endian, CFourCharacterCode const& id,
                                       boost::shared_ptr<IChunkFactory> factory)
    : CIffChunk(endian, id), mFormType(), mFactory(factory)
{
}

CIffContainerChunk::CIffContainerChunk(GT::CEndianness::EEndian endian, CFourCharacterCode const& id,
                                       CFourCharacterCode const& formType,
                                       boost::shared_ptr<IChunkFactory> factory)
    : CIffChunk(endian, id), mFormType(formType), mFactory(factory)
{
}

CIffContainerChunk::~CIffContainerChunk()
{
}

bool CIffContainerChunk::HasFormType() const
{
    // A container built without a form type keeps the default code, whose first character is NUL,
    // so it neither reads nor writes a form type.
    std::string const code = mFormType;
    return !code.empty() && code[0] != '\0';
}

bool CIffContainerChunk::Read(std::istream& stream)
{
    CChunkIterator iterator(stream);
    if (!iterator.Initialize(*this)) {
        return false;
    }
    // Each child the factory makes is appended in file order, and a child it does not make is
    // skipped. Any read error fails the whole container, while children appended before the
    // failure stay in it.
    for (iterator.First(); iterator.GetState() == CChunkIterator::eGood; iterator.Next()) {
        std::unique_ptr<CHeader> header;
        if (!iterator.GetChunkHeader(header)) {
            return false;
        }
        std::unique_ptr<CIffChunk> chunk;
        if (!iterator.GetChunk(chunk)) {
            return false;
        }
        if (chunk) {
            push_back(boost::shared_ptr<CIffChunk>(chunk.release()));
        }
    }
    return true;
}

// Containers are read only through Read, which drives the iterator; the base class path through
// ReadBody is refused.
bool CIffContainerChunk::ReadBody(std::istream&)
{
    return false;
}

// The body is the form type, if any, then each non-null child written whole, each patching its own
// size. The container's own size is patched afterwards by CIffChunk::Write.
bool CIffContainerChunk::WriteBody(std::ostream& stream)
{
    if (!WriteFormType(stream)) {
        return false;
    }
    for (const_iterator i = begin(); i != end(); ++i) {
        if (*i && !(*i)->Write(stream)) {
            return false;
        }
    }
    return !stream.fail();
}

bool CIffContainerChunk::ReadFormType(std::istream& stream)
{
    if (!HasFormType()) {
        return true;
    }
    CFourCharacterCode code;
    if (!code.Read(stream)) {
        return false;
    }
    // A form type that differs from the expected one fails the container, so a FORM of another
    // type is not read as AIFF.
    return code == mFormType;
}

bool CIffContainerChunk::WriteFormType(std::ostream& stream)
{
    if (!HasFormType()) {
        return true;
    }
    return mFormType.Write(stream);
}

// Answers the first child with that id in list order; later children with the same id are never
// returned.
boost::shared_ptr<CIffChunk> CIffContainerChunk::FindSubstance(CFourCharacterCode const& id) const
{
    for (const_iterator i = begin(); i != end(); ++i) {
        if (*i && (*i)->GetHeader().GetId() == id) {
            return *i;
        }
    }
    return boost::shared_ptr<CIffChunk>();
}

// The raw pointer stays valid only while the container holds the child.
CIffChunk* CIffContainerChunk::Find(CFourCharacterCode const& id) const
{
    return FindSubstance(id).get();
}

// ---------------------------------------------------------------------------
// CChunkIterator

CChunkIterator::CChunkIterator(std::istream& stream)
    : mStream(stream), mContainer(nullptr), mHeader(), mState(eFail)
{
}

CChunkIterator::~CChunkIterator()
{
}

bool CChunkIterator::Initialize(CIffContainerChunk& container)
{
    if (!container.ReadHeader(mStream)) {
        return false;
    }
    // A form type is part of the body: a body too short to hold it would
    // take its four bytes from whatever follows the container.
    if (container.HasFormType() && container.GetHeader().GetSize() < 4) {
        return false;
    }
    if (!container.ReadFormType(mStream)) {
        return false;
    }
    // The container pointer is set only after the header and form type have both been read, so
    // First on a failed iterator stays in the fail state.
    mContainer = &container;
    return true;
}

void CChunkIterator::StepTo(std::int64_t position)
{
    // A position outside the container's body ends the walk. The end bit is added to the state
    // rather than replacing it, which still stops any loop that tests for eGood.
    if (!mContainer->GetHeader().Includes(position)) {
        mHeader.reset();
        mState |= eEnd;
        return;
    }
    mHeader = PeekHeader();
    mState = mHeader ? eGood : eFail;
}

void CChunkIterator::First()
{
    mHeader.reset();
    mState = eFail;
    if (mContainer == nullptr) {
        return;
    }
    // Children start after the form type when there is one: a container body at position 12 with a
    // form type has its first child at 16.
    const std::int64_t start =
        static_cast<std::int64_t>(mContainer->GetHeader().GetDataPosition()) + (mContainer->HasFormType() ? 4 : 0);
    mStream.seekg(static_cast<std::streamoff>(start), std::ios::beg);
    if (mStream.fail()) {
        return;
    }
    StepTo(start);
}

void CChunkIterator::Next()
{
    if (mState != eGood) {
        return;
    }
    if (!mHeader->SeekGetToNextChunk(mStream)) {
        mHeader.reset();
        mState |= eFail;
        return;
    }
    // Every child starts at least eight bytes after the previous one, so the
    // walk always moves forward and ends within the container.
    const std::int64_t position = ReadPosition(mStream);
    if (position < 0) {
        mHeader.reset();
        mState |= eFail;
        return;
    }
    StepTo(position);
}

std::unique_ptr<CIffChunk::CHeader> CChunkIterator::PeekHeader()
{
    if (mContainer == nullptr) {
        return std::unique_ptr<CIffChunk::CHeader>();
    }
    std::unique_ptr<CIffChunk::CHeader> header(new CIffChunk::CHeader(mContainer->GetEndian()));
    // Reading the header advances the stream by eight bytes. The checks then require a
    // non-negative size and position, and a body lying wholly within the container.
    if (!header->Read(mStream) || header->GetSize() < 0 || header->GetDataPosition() < 0) {
        return std::unique_ptr<CIffChunk::CHeader>();
    }
    if (!mContainer->GetHeader().Includes(*header)) {
        return std::unique_ptr<CIffChunk::CHeader>();
    }
    // The stream is put back on the header's first byte, so GetChunk can hand the whole chunk,
    // header included, to the chunk's own Read.
    mStream.seekg(static_cast<std::streamoff>(header->GetDataPosition()) - 8, std::ios::beg);
    if (mStream.fail()) {
        return std::unique_ptr<CIffChunk::CHeader>();
    }
    return header;
}

bool CChunkIterator::GetChunk(std::unique_ptr<CIffChunk>& out)
{
    out.reset();
    if (mState != eGood || !mHeader) {
        return false;
    }
    // With no factory, every child counts as skipped: the call answers true with an empty out.
    if (!mContainer->mFactory) {
        return true;
    }
    std::unique_ptr<CIffChunk> chunk = mContainer->mFactory->Create(mHeader->GetId());
    if (!chunk) {
        // Not made by the factory: skipped by its header.
        return true;
    }
    mStream.seekg(static_cast<std::streamoff>(mHeader->GetDataPosition()) - 8, std::ios::beg);
    if (mStream.fail() || !chunk->Read(mStream)) {
        return false;
    }
    // A chunk whose reading ends past the container's end fails the walk, even when the chunk
    // itself read without error.
    const std::int64_t position = ReadPosition(mStream);
    CIffChunk::CHeader const& container = mContainer->GetHeader();
    if (position < 0 ||
        position > static_cast<std::int64_t>(container.GetDataPosition()) + container.GetSize()) {
        return false;
    }
    out = std::move(chunk);
    return true;
}

bool CChunkIterator::GetChunkHeader(std::unique_ptr<CIffChunk::CHeader>& out) const
{
    if (mState != eGood || !mHeader) {
        return false;
    }
    // Answers a copy, so the caller owns it and Next can replace mHeader freely.
    out.reset(new CIffChunk::CHeader(*mHeader));
    return true;
}

}  // namespace SL
