/*
 * Reads and writes the standard WAV chunks, all little-endian. The "RIFF" container of form type
 * "WAVE" has a default factory that makes "fmt ", "data", "smpl" and "fact" children and returns
 * nothing for other ids, so those children are skipped. Each chunk's ReadBody checks the header's
 * size against the bytes it needs before parsing, and WriteBody writes the fields in the same
 * order. Only the sampler chunk has variable-length parts, a loop list and a data block, and their
 * counts are checked against the chunk size.
 */
#include "SL/Com/File/RiffWaveFileChunks.h"

#include <limits>

namespace SL {

namespace {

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

}  // namespace

typedef CRiffWaveFileChunks W;

const CIffChunk::CFourCharacterCode W::CRiffWaveChunk::sId(std::string("RIFF"));
const CIffChunk::CFourCharacterCode W::CRiffWaveChunk::sFormType(std::string("WAVE"));
const CIffChunk::CFourCharacterCode W::CFormatChunk::sId(std::string("fmt "));
const CIffChunk::CFourCharacterCode W::CDataChunk::sId(std::string("data"));
const CIffChunk::CFourCharacterCode W::CSamplerChunk::sId(std::string("smpl"));
const CIffChunk::CFourCharacterCode W::CFactChunk::sId(std::string("fact"));

// The constructors spell their ids out so that chunks built during static
// initialisation elsewhere do not depend on the order of initialisation.

W::CRiffWaveChunk::CRiffWaveChunk(boost::shared_ptr<CIffContainerChunk::IChunkFactory> factory)
    : CIffContainerChunk(kLittle, CFourCharacterCode(std::string("RIFF")),
                         CFourCharacterCode(std::string("WAVE")), factory)
{
}

W::CRiffWaveChunk::~CRiffWaveChunk()
{
}

// The flag is handed to each "data" chunk the factory makes as its loaded flag.
W::CRiffWaveChunk::CDefaultChunkFactory::CDefaultChunkFactory(bool loadsData)
    : mLoadsData(loadsData)
{
}

W::CRiffWaveChunk::CDefaultChunkFactory::~CDefaultChunkFactory()
{
}

std::unique_ptr<CIffChunk> W::CRiffWaveChunk::CDefaultChunkFactory::Create(CFourCharacterCode const& id)
{
    if (id == CFormatChunk::sId) {
        return std::unique_ptr<CIffChunk>(new CFormatChunk());
    }
    if (id == CDataChunk::sId) {
        return std::unique_ptr<CIffChunk>(new CDataChunk(mLoadsData));
    }
    if (id == CSamplerChunk::sId) {
        return std::unique_ptr<CIffChunk>(new CSamplerChunk());
    }
    if (id == CFactChunk::sId) {
        return std::unique_ptr<CIffChunk>(new CFactChunk());
    }
    // Any id not listed gets an empty pointer, so the container skips that child.
    return std::unique_ptr<CIffChunk>();
}

// ---------------------------------------------------------------------------
// "fmt "

W::CFormatChunk::CFormatChunk()
    : CIffChunk(kLittle, CFourCharacterCode(std::string("fmt "))),
      mFormatTag(0), mChannelCount(0), mSampleRate(0), mAverageBytesPerSecond(0),
      mBlockAlign(0), mBitsPerSample(0), mExtensionSize(0)
{
}

W::CFormatChunk::~CFormatChunk()
{
}

bool W::CFormatChunk::ReadBody(std::istream& stream)
{
    const std::int32_t size = GetHeader().GetSize();
    // A body under 16 bytes is refused. For example, a body of exactly 16 leaves mExtensionSize at
    // its previous value, which is 0 on a freshly made chunk.
    if (size < 16) {
        return false;
    }
    Get(stream, mFormatTag);
    Get(stream, mChannelCount);
    Get(stream, mSampleRate);
    Get(stream, mAverageBytesPerSecond);
    Get(stream, mBlockAlign);
    Get(stream, mBitsPerSample);
    // The extension size exists only in a body of 18 bytes or more.
    if (size >= 18) {
        Get(stream, mExtensionSize);
    }
    return !stream.fail();
}

bool W::CFormatChunk::WriteBody(std::ostream& stream)
{
    // mExtensionSize is written every time, whatever size the body was read from.
    Put(stream, mFormatTag);
    Put(stream, mChannelCount);
    Put(stream, mSampleRate);
    Put(stream, mAverageBytesPerSecond);
    Put(stream, mBlockAlign);
    Put(stream, mBitsPerSample);
    Put(stream, mExtensionSize);
    return !stream.fail();
}

// ---------------------------------------------------------------------------
// "data"

W::CDataChunk::CDataChunk(bool loaded)
    : CIffDataChunk(kLittle, CFourCharacterCode(std::string("data")), loaded)
{
}

W::CDataChunk::~CDataChunk()
{
}

// ---------------------------------------------------------------------------
// "smpl"

W::CSamplerChunk::CSampleLoop::CSampleLoop()
    : mCuePointId(0), mType(eForward), mStart(0), mEnd(0), mFraction(0), mPlayCount(0)
{
}

W::CSamplerChunk::CSamplerChunk()
    : CIffChunk(kLittle, CFourCharacterCode(std::string("smpl"))),
      mManufacturer(0), mProduct(0), mSamplePeriod(0), mMidiUnityNote(0), mMidiPitchFraction(0),
      mSmpteFormat(0), mSmpteOffset(0), mLoopCount(0), mSamplerDataSize(0)
{
}

W::CSamplerChunk::~CSamplerChunk()
{
}

bool W::CSamplerChunk::ReadBody(std::istream& stream)
{
    const std::int64_t size = GetHeader().GetSize();
    if (size < 36) {
        return false;
    }
    Get(stream, mManufacturer);
    Get(stream, mProduct);
    Get(stream, mSamplePeriod);
    Get(stream, mMidiUnityNote);
    Get(stream, mMidiPitchFraction);
    Get(stream, mSmpteFormat);
    Get(stream, mSmpteOffset);
    Get(stream, mLoopCount);
    Get(stream, mSamplerDataSize);
    // Once the fixed fields are in, the loops and data are checked against the size. For example,
    // 2 loops and 10 data bytes need 36 + 48 + 10 = 94 bytes, so a size of 90 is refused; the sum
    // is done in 64 bits so a count near 2^32 cannot wrap.
    if (stream.fail()) {
        return false;
    }
    // The loops and the sampler data must lie within the chunk.
    if (36 + 24 * static_cast<std::int64_t>(mLoopCount) + static_cast<std::int64_t>(mSamplerDataSize) > size) {
        return false;
    }
    // Loops are appended as they arrive, so a stream shorter than its chunk
    // claims never makes a large allocation.
    std::vector<CSampleLoop> loops;
    // Each loop takes 24 bytes: six fields, with the type read as a 32-bit value.
    for (std::uint32_t i = 0; i < mLoopCount; ++i) {
        CSampleLoop loop;
        std::uint32_t type = 0;
        Get(stream, loop.mCuePointId);
        Get(stream, type);
        Get(stream, loop.mStart);
        Get(stream, loop.mEnd);
        Get(stream, loop.mFraction);
        Get(stream, loop.mPlayCount);
        if (stream.fail()) {
            return false;
        }
        // The type value is cast to EType as it stands.
        loop.mType = static_cast<CSampleLoop::EType>(type);
        loops.push_back(loop);
    }
    std::vector<unsigned char> data;
    // A false return from FileDetail::ReadBytes fails the read before mLoops or mSamplerData
    // change.
    if (!FileDetail::ReadBytes(stream, mSamplerDataSize, data)) {
        return false;
    }
    // The loops and data are swapped in only here, so a failed read leaves them as they were,
    // though the scalar fields above already hold new values.
    mLoops.swap(loops);
    mSamplerData.swap(data);
    return !stream.fail();
}

bool W::CSamplerChunk::WriteBody(std::ostream& stream)
{
    // The counts written come from the vector sizes, so both must fit in 32 bits; otherwise
    // failbit is set and nothing is written.
    if (mLoops.size() > std::numeric_limits<std::uint32_t>::max() ||
        mSamplerData.size() > std::numeric_limits<std::uint32_t>::max()) {
        stream.setstate(std::ios::failbit);
        return false;
    }
    // The stored counts are refreshed from the vectors, so editing mLoops or mSamplerData needs no
    // separate count update.
    mLoopCount = static_cast<std::uint32_t>(mLoops.size());
    mSamplerDataSize = static_cast<std::uint32_t>(mSamplerData.size());
    Put(stream, mManufacturer);
    Put(stream, mProduct);
    Put(stream, mSamplePeriod);
    Put(stream, mMidiUnityNote);
    Put(stream, mMidiPitchFraction);
    Put(stream, mSmpteFormat);
    Put(stream, mSmpteOffset);
    Put(stream, mLoopCount);
    Put(stream, mSamplerDataSize);
    for (std::vector<CSampleLoop>::const_iterator i = mLoops.begin(); i != mLoops.end(); ++i) {
        Put(stream, i->mCuePointId);
        Put(stream, static_cast<std::uint32_t>(i->mType));
        Put(stream, i->mStart);
        Put(stream, i->mEnd);
        Put(stream, i->mFraction);
        Put(stream, i->mPlayCount);
    }
    // An empty data block is skipped, so no write is made from an empty vector's data().
    if (!mSamplerData.empty()) {
        stream.write(reinterpret_cast<char const*>(mSamplerData.data()),
                     static_cast<std::streamsize>(mSamplerData.size()));
    }
    return !stream.fail();
}

// ---------------------------------------------------------------------------
// "fact"

W::CFactChunk::CFactChunk()
    : CIffChunk(kLittle, CFourCharacterCode(std::string("fact"))), mFrameLength(0)
{
}

W::CFactChunk::~CFactChunk()
{
}

bool W::CFactChunk::ReadBody(std::istream& stream)
{
    // The body needs at least 4 bytes for the frame length; any extra bytes are not read here.
    if (GetHeader().GetSize() < 4) {
        return false;
    }
    Get(stream, mFrameLength);
    return !stream.fail();
}

bool W::CFactChunk::WriteBody(std::ostream& stream)
{
    Put(stream, mFrameLength);
    return !stream.fail();
}

}  // namespace SL
