/*
 * Defines the little-endian chunks found in these WAV files: an "OSFF" container of form type
 * "WAVE", an "OSTL" container of form type "osif", and two fixed records. The "OSFF" factory adds
 * "OSTL" to the ids the standard WAV factory makes, and the "OSTL" factory makes only "qzmc" and
 * "qzfs". Each record's ReadBody parses the body after the header has been read, and WriteBody
 * writes the fields in the same order, so a written body reads back.
 */
#include "SL/Com/File/OstrelRiffWaveFileChunks.h"

#include <cstring>

namespace SL {
namespace VARN {

namespace {

// Every field here is read and written little-endian; Get and Put make a converter for that byte
// order on each call.
const GT::CEndianness::EEndian kLittle = GT::CEndianness::EndianLittle;

template <typename T>
void Get(std::istream& stream, T& value)
{
    GT::CEndianedStreamUtilities(kLittle).Read(stream, value);
}

template <typename T>
void Put(std::ostream& stream, T const& value)
{
    GT::CEndianedStreamUtilities(kLittle).Write(stream, value);
}

void GetSigned(std::istream& stream, std::int8_t& value)
{
    char c = 0;
    Get(stream, c);
    value = static_cast<std::int8_t>(c);
}

void PutSigned(std::ostream& stream, std::int8_t value)
{
    Put(stream, static_cast<char>(value));
}

// Raw blocks are copied without byte swapping, and their length N comes from the array's declared
// size, so resizing a member changes the bytes read and written.
template <std::size_t N>
void GetBlock(std::istream& stream, unsigned char (&block)[N])
{
    stream.read(reinterpret_cast<char*>(block), N);
}

template <std::size_t N>
void PutBlock(std::ostream& stream, unsigned char const (&block)[N])
{
    stream.write(reinterpret_cast<char const*>(block), N);
}

CIffChunk::CFourCharacterCode Code(char const* text)
{
    return CIffChunk::CFourCharacterCode(std::string(text));
}

}  // namespace

typedef COstrelRiffWaveFileChunks O;

// The factories compare incoming ids against these statics, while the constructors build their ids
// from literals through Code, so constructing a chunk never reads them.
const CIffChunk::CFourCharacterCode O::COstrelRiffWaveChunk::sId(std::string("OSFF"));
const CIffChunk::CFourCharacterCode O::COstrelRiffWaveChunk::sFormType(std::string("WAVE"));
const CIffChunk::CFourCharacterCode O::COstrelChunk::sId(std::string("OSTL"));
const CIffChunk::CFourCharacterCode O::COstrelChunk::sFormType(std::string("osif"));
const CIffChunk::CFourCharacterCode O::CQzmcChunk::sId(std::string("qzmc"));
const CIffChunk::CFourCharacterCode O::CQzfsChunk::sId(std::string("qzfs"));

// ---------------------------------------------------------------------------
// "OSFF"

O::COstrelRiffWaveChunk::COstrelRiffWaveChunk(boost::shared_ptr<CIffContainerChunk::IChunkFactory> factory)
    : CIffContainerChunk(kLittle, Code("OSFF"), Code("WAVE"), factory)
{
}

O::COstrelRiffWaveChunk::~COstrelRiffWaveChunk()
{
}

O::COstrelRiffWaveChunk::CDefaultChunkFactory::CDefaultChunkFactory(bool loadsData)
    : CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory(loadsData)
{
}

O::COstrelRiffWaveChunk::CDefaultChunkFactory::~CDefaultChunkFactory()
{
}

// "OSTL" gets a container with its own default factory, so its "qzmc" and "qzfs" children are
// parsed. Every other id, the WAV chunks included, goes to the base factory, which holds
// loadsData.
std::unique_ptr<CIffChunk> O::COstrelRiffWaveChunk::CDefaultChunkFactory::Create(CFourCharacterCode const& id)
{
    if (id == COstrelChunk::sId) {
        return std::unique_ptr<CIffChunk>(
            new COstrelChunk(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(new COstrelChunk::CDefaultChunkFactory())));
    }
    return CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory::Create(id);
}

// ---------------------------------------------------------------------------
// "OSTL"

O::COstrelChunk::COstrelChunk(boost::shared_ptr<CIffContainerChunk::IChunkFactory> factory)
    : CIffContainerChunk(kLittle, Code("OSTL"), Code("osif"), factory)
{
}

O::COstrelChunk::~COstrelChunk()
{
}

O::COstrelChunk::CDefaultChunkFactory::CDefaultChunkFactory()
{
}

O::COstrelChunk::CDefaultChunkFactory::~CDefaultChunkFactory()
{
}

std::unique_ptr<CIffChunk> O::COstrelChunk::CDefaultChunkFactory::Create(CFourCharacterCode const& id)
{
    if (id == CQzmcChunk::sId) {
        return std::unique_ptr<CIffChunk>(new CQzmcChunk());
    }
    if (id == CQzfsChunk::sId) {
        return std::unique_ptr<CIffChunk>(new CQzfsChunk());
    }
    // Any other id gets an empty pointer, so the "OSTL" container skips that child.
    return std::unique_ptr<CIffChunk>();
}

// ---------------------------------------------------------------------------
// "qzmc"

O::CQzmcChunk::CQzmcChunk()
    : CIffChunk(kLittle, Code("qzmc")),
      mValue176(0), mValue177(60), mValue178(0), mValue180(4), mValue181(2), mValue182(12000)
{
    // mBytes0 starts as sixteen spaces and the other arrays as zeros; the scalar defaults come
    // from the initialiser list.
    std::memset(mBytes0, ' ', sizeof(mBytes0));
    std::memset(mWords16, 0, sizeof(mWords16));
    std::memset(mBytes44, 0, sizeof(mBytes44));
    std::memset(mBytes172, 0, sizeof(mBytes172));
}

O::CQzmcChunk::~CQzmcChunk()
{
}

bool O::CQzmcChunk::ReadBody(std::istream& stream)
{
    // Layout of the 184 bytes: 16 raw bytes, seven 32-bit words at 16, 128 raw bytes at 44, four
    // bytes at 172, then single bytes at 176 and 177, 16 bits at 178, bytes at 180 and 181, and 16
    // bits at 182. A shorter body is refused, and only the first 184 bytes of a longer one are
    // read here.
    if (GetHeader().GetSize() < eBodySize) {
        return false;
    }
    GetBlock(stream, mBytes0);
    for (std::uint32_t& word : mWords16) {
        Get(stream, word);
    }
    GetBlock(stream, mBytes44);
    for (std::uint8_t& byte : mBytes172) {
        Get(stream, byte);
    }
    GetSigned(stream, mValue176);
    Get(stream, mValue177);
    Get(stream, mValue178);
    Get(stream, mValue180);
    Get(stream, mValue181);
    Get(stream, mValue182);
    // Failure is checked only once all fields are read, so on a short stream the fields read
    // before it already hold new values.
    return !stream.fail();
}

bool O::CQzmcChunk::WriteBody(std::ostream& stream)
{
    // Writes exactly 184 bytes in the read order, so the body always passes ReadBody's size check.
    PutBlock(stream, mBytes0);
    for (std::uint32_t word : mWords16) {
        Put(stream, word);
    }
    PutBlock(stream, mBytes44);
    for (std::uint8_t byte : mBytes172) {
        Put(stream, byte);
    }
    PutSigned(stream, mValue176);
    Put(stream, mValue177);
    Put(stream, mValue178);
    Put(stream, mValue180);
    Put(stream, mValue181);
    Put(stream, mValue182);
    return !stream.fail();
}

// ---------------------------------------------------------------------------
// "qzfs"

O::CQzfsChunk::CQzfsChunk()
    : CIffChunk(kLittle, Code("qzfs")), mValue0(0), mValue1(0), mValue2(127), mValue3(0)
{
    std::memset(mWords4, 0, sizeof(mWords4));
    std::memset(mBytes16, 0, sizeof(mBytes16));
}

O::CQzfsChunk::~CQzfsChunk()
{
}

bool O::CQzfsChunk::ReadBody(std::istream& stream)
{
    // Layout of the 416 bytes: four single bytes (the one at 3 signed), three 32-bit words at 4,
    // and 400 raw bytes at 16. A shorter body is refused, and extra bytes are not read here.
    if (GetHeader().GetSize() < eBodySize) {
        return false;
    }
    Get(stream, mValue0);
    Get(stream, mValue1);
    Get(stream, mValue2);
    GetSigned(stream, mValue3);
    for (std::uint32_t& word : mWords4) {
        Get(stream, word);
    }
    GetBlock(stream, mBytes16);
    return !stream.fail();
}

bool O::CQzfsChunk::WriteBody(std::ostream& stream)
{
    Put(stream, mValue0);
    Put(stream, mValue1);
    Put(stream, mValue2);
    PutSigned(stream, mValue3);
    for (std::uint32_t word : mWords4) {
        Put(stream, word);
    }
    PutBlock(stream, mBytes16);
    return !stream.fail();
}

}  // namespace VARN
}  // namespace SL
