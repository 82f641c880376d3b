/*
 * Reads and writes the bodies of AIFF chunks in big-endian order, on top of the generic IFF header
 * and container code. CFormAiffChunk is the FORM container of form type AIFF. Its default factory
 * maps each known child id to a fresh chunk object, which the container's iterator then reads from
 * that child's header. Each ReadBody runs after the base class has read and checked the header, so
 * the header size can bound the body. Each WriteBody only emits body bytes, and the base class
 * patches the size and pad byte afterwards. Variable-length chunks keep their lists unchanged
 * unless the whole body parses.
 */
#include "SL/Com/File/FormAiffFileChunks.h"

#include <algorithm>
#include <limits>

namespace SL {

namespace {

// Every AIFF field is big-endian; the helpers below bind that byte order so each field read or
// write is a single call.
const GT::CEndianness::EEndian kBig = GT::CEndianness::EndianBig;

template <typename T>
void Get(std::istream& stream, T& value)
{
    GT::CEndianedStreamUtilities(kBig).Read(stream, value);
}

template <typename T>
void Put(std::ostream& stream, T const& value)
{
    GT::CEndianedStreamUtilities(kBig).Write(stream, value);
}

// Skips a pad byte inside a body without reading it.
void SkipPad(std::istream& stream)
{
    stream.seekg(1, std::ios::cur);
}

// Builds a code from a literal; the constructors below use it to name their chunks.
CIffChunk::CFourCharacterCode Code(char const* text)
{
    return CIffChunk::CFourCharacterCode(std::string(text));
}

}  // namespace

typedef CFormAiffFileChunks A;

const CIffChunk::CFourCharacterCode A::CFormAiffChunk::sId(std::string("FORM"));
const CIffChunk::CFourCharacterCode A::CFormAiffChunk::sFormType(std::string("AIFF"));
const CIffChunk::CFourCharacterCode A::CCommonChunk::sId(std::string("COMM"));
const CIffChunk::CFourCharacterCode A::CSoundDataChunk::sId(std::string("SSND"));
const CIffChunk::CFourCharacterCode A::CMarkerChunk::sId(std::string("MARK"));
const CIffChunk::CFourCharacterCode A::CInstrumentChunk::sId(std::string("INST"));
const CIffChunk::CFourCharacterCode A::CMidiDataChunk::sId(std::string("MIDI"));
const CIffChunk::CFourCharacterCode A::CAudioRecordingChunk::sId(std::string("AESD"));
const CIffChunk::CFourCharacterCode A::CApplicationSpecificChunk::sId(std::string("APPL"));
const CIffChunk::CFourCharacterCode A::CCommentsChunk::sId(std::string("COMT"));
const CIffChunk::CFourCharacterCode A::CTextChunk::sNameId(std::string("NAME"));
const CIffChunk::CFourCharacterCode A::CTextChunk::sAuthorId(std::string("AUTH"));
const CIffChunk::CFourCharacterCode A::CTextChunk::sCopyrightId(std::string("(c) "));
const CIffChunk::CFourCharacterCode A::CTextChunk::sAnnotationId(std::string("ANNO"));

// ---------------------------------------------------------------------------
// "FORM"

A::CFormAiffChunk::CFormAiffChunk(boost::shared_ptr<CIffContainerChunk::IChunkFactory> factory)
    : CIffContainerChunk(kBig, Code("FORM"), Code("AIFF"), factory)
{
}

A::CFormAiffChunk::~CFormAiffChunk()
{
}

A::CFormAiffChunk::CDefaultChunkFactory::CDefaultChunkFactory(bool loadsData)
    : mLoadsData(loadsData)
{
}

A::CFormAiffChunk::CDefaultChunkFactory::~CDefaultChunkFactory()
{
}

// Compares the id against each known code in turn. The four text ids share one class, which keeps
// the id it was made with. Any other id answers an empty pointer, which the iterator treats as a
// chunk to skip.
std::unique_ptr<CIffChunk> A::CFormAiffChunk::CDefaultChunkFactory::Create(CFourCharacterCode const& id)
{
    typedef std::unique_ptr<CIffChunk> P;
    if (id == CCommonChunk::sId) {
        return P(new CCommonChunk());
    }
    if (id == CSoundDataChunk::sId) {
        // Only SSND honours the flag passed to the factory; APPL always loads its data.
        return P(new CSoundDataChunk(mLoadsData));
    }
    if (id == CMarkerChunk::sId) {
        return P(new CMarkerChunk());
    }
    if (id == CInstrumentChunk::sId) {
        return P(new CInstrumentChunk());
    }
    if (id == CMidiDataChunk::sId) {
        return P(new CMidiDataChunk());
    }
    if (id == CAudioRecordingChunk::sId) {
        return P(new CAudioRecordingChunk());
    }
    if (id == CApplicationSpecificChunk::sId) {
        return P(new CApplicationSpecificChunk());
    }
    if (id == CCommentsChunk::sId) {
        return P(new CCommentsChunk());
    }
    if (id == CTextChunk::sNameId || id == CTextChunk::sAuthorId || id == CTextChunk::sCopyrightId ||
        id == CTextChunk::sAnnotationId) {
        return P(new CTextChunk(id));
    }
    return P();
}

// ---------------------------------------------------------------------------
// "COMM"

A::CCommonChunk::CCommonChunk()
    : CIffChunk(kBig, Code("COMM")), mChannelCount(0), mSampleFrameCount(0), mSampleSize(0), mSampleRate(0)
{
}

A::CCommonChunk::~CCommonChunk()
{
}

bool A::CCommonChunk::ReadBody(std::istream& stream)
{
    // Eighteen bytes are needed: 2 for channels, 4 for frames and 2 for sample size leave 10 for
    // the sample rate. Any extra body bytes are left unread, and the iterator passes over them by
    // seeking with the header.
    if (GetHeader().GetSize() < 18) {
        return false;
    }
    Get(stream, mChannelCount);
    Get(stream, mSampleFrameCount);
    Get(stream, mSampleSize);
    GT::CEndianedStreamUtilities(kBig).Read(stream, mSampleRate);
    return !stream.fail();
}

bool A::CCommonChunk::WriteBody(std::ostream& stream)
{
    Put(stream, mChannelCount);
    Put(stream, mSampleFrameCount);
    Put(stream, mSampleSize);
    GT::CEndianedStreamUtilities(kBig).Write(stream, mSampleRate);
    return !stream.fail();
}

// ---------------------------------------------------------------------------
// "SSND"

A::CSoundDataChunk::CSoundDataChunk(bool loaded)
    : CIffDataChunk(kBig, Code("SSND"), loaded), mOffset(0), mBlockSize(0)
{
}

A::CSoundDataChunk::~CSoundDataChunk()
{
}

bool A::CSoundDataChunk::ReadBody(std::istream& stream)
{
    // The body must hold at least the eight bytes of offset and block size. A smaller size makes
    // GetReadSize negative and fails here.
    if (GetReadSize() < 0) {
        return false;
    }
    Get(stream, mOffset);
    Get(stream, mBlockSize);
    return !stream.fail() && CStreamableData::Read(stream);
}

bool A::CSoundDataChunk::WriteBody(std::ostream& stream)
{
    Put(stream, mOffset);
    Put(stream, mBlockSize);
    return !stream.fail() && CStreamableData::Write(stream);
}

std::int64_t A::CSoundDataChunk::GetReadSize() const
{
    // Header size minus the offset and block size fields; a header size of 1008 leaves 1000 sample
    // bytes.
    return static_cast<std::int64_t>(GetHeader().GetSize()) - 8;
}

// ---------------------------------------------------------------------------
// "MARK"

A::CMarkerChunk::CMarkerChunk()
    : CIffChunk(kBig, Code("MARK")), mMarkerCount(0)
{
}

A::CMarkerChunk::~CMarkerChunk()
{
}

bool A::CMarkerChunk::ReadBody(std::istream& stream)
{
    // Every step below adds to used and compares it with the header size before reading. A count
    // or name length that claims more bytes than the body holds therefore fails instead of reading
    // into the next chunk.
    const std::int64_t size = GetHeader().GetSize();
    if (size < 2) {
        return false;
    }
    std::uint16_t count = 0;
    Get(stream, count);
    if (stream.fail()) {
        return false;
    }
    std::int64_t used = 2;
    std::vector<CMarker> markers;
    for (std::uint16_t i = 0; i < count; ++i) {
        // id, position and length byte.
        used += 7;
        if (used > size) {
            return false;
        }
        CMarker marker;
        Get(stream, marker.mId);
        Get(stream, marker.mPosition);
        Get(stream, marker.mName.mLength);
        if (stream.fail()) {
            return false;
        }
        // A name is a length byte plus text, padded to an even total, and that total is odd when
        // the text length is even. With one marker and a 4-byte name, used goes 2, then 9, then 14
        // after the name and its pad.
        const bool padded = marker.mName.mLength % 2 == 0;
        used += marker.mName.mLength + (padded ? 1 : 0);
        if (used > size) {
            return false;
        }
        if (!FileDetail::ReadText(stream, marker.mName.mLength, marker.mName.mText)) {
            return false;
        }
        if (padded) {
            SkipPad(stream);
        }
        if (stream.fail()) {
            return false;
        }
        // Markers are gathered in a local vector, so a failure part way leaves mMarkers and
        // mMarkerCount as they were.
        markers.push_back(marker);
    }
    mMarkerCount = count;
    mMarkers.swap(markers);
    return true;
}

bool A::CMarkerChunk::WriteBody(std::ostream& stream)
{
    // The count field is 16 bits, so more markers than it can hold fail the stream before anything
    // is written.
    if (mMarkers.size() > std::numeric_limits<std::uint16_t>::max()) {
        stream.setstate(std::ios::failbit);
        return false;
    }
    // The stored count is refreshed from the vector, so its earlier value plays no part in what is
    // written.
    mMarkerCount = static_cast<std::uint16_t>(mMarkers.size());
    Put(stream, mMarkerCount);
    for (std::vector<CMarker>::const_iterator i = mMarkers.begin(); i != mMarkers.end(); ++i) {
        const std::size_t length = std::min<std::size_t>(i->mName.mText.size(), 255);
        Put(stream, i->mId);
        Put(stream, i->mPosition);
        Put(stream, static_cast<unsigned char>(length));
        stream.write(i->mName.mText.data(), static_cast<std::streamsize>(length));
        // Same pad rule as reading: a length byte plus an even text length gives an odd total, so
        // a NUL is added.
        if (length % 2 == 0) {
            stream.put('\0');
        }
    }
    return !stream.fail();
}

// ---------------------------------------------------------------------------
// "INST"

A::CInstrumentChunk::CFields::CFields()
    : mBaseNote(0), mDetune(0), mLowNote(0), mHighNote(0), mLowVelocity(0), mHighVelocity(0), mGain(0),
      mSustainLoopPlayMode(0), mSustainLoopBeginMarkerId(0), mSustainLoopEndMarkerId(0),
      mReleaseLoopPlayMode(0), mReleaseLoopBeginMarkerId(0), mReleaseLoopEndMarkerId(0)
{
}

A::CInstrumentChunk::CInstrumentChunk()
    : CIffChunk(kBig, Code("INST")), mFields()
{
}

A::CInstrumentChunk::~CInstrumentChunk()
{
}

bool A::CInstrumentChunk::ReadBody(std::istream& stream)
{
    // Six one-byte fields and seven 16-bit fields make up the twenty bytes checked here.
    if (GetHeader().GetSize() < 20) {
        return false;
    }
    CFields& f = mFields;
    Get(stream, f.mBaseNote);
    Get(stream, f.mDetune);
    Get(stream, f.mLowNote);
    Get(stream, f.mHighNote);
    Get(stream, f.mLowVelocity);
    Get(stream, f.mHighVelocity);
    Get(stream, f.mGain);
    Get(stream, f.mSustainLoopPlayMode);
    Get(stream, f.mSustainLoopBeginMarkerId);
    Get(stream, f.mSustainLoopEndMarkerId);
    Get(stream, f.mReleaseLoopPlayMode);
    Get(stream, f.mReleaseLoopBeginMarkerId);
    Get(stream, f.mReleaseLoopEndMarkerId);
    return !stream.fail();
}

bool A::CInstrumentChunk::WriteBody(std::ostream& stream)
{
    CFields const& f = mFields;
    Put(stream, f.mBaseNote);
    Put(stream, f.mDetune);
    Put(stream, f.mLowNote);
    Put(stream, f.mHighNote);
    Put(stream, f.mLowVelocity);
    Put(stream, f.mHighVelocity);
    Put(stream, f.mGain);
    Put(stream, f.mSustainLoopPlayMode);
    Put(stream, f.mSustainLoopBeginMarkerId);
    Put(stream, f.mSustainLoopEndMarkerId);
    Put(stream, f.mReleaseLoopPlayMode);
    Put(stream, f.mReleaseLoopBeginMarkerId);
    Put(stream, f.mReleaseLoopEndMarkerId);
    return !stream.fail();
}

// ---------------------------------------------------------------------------
// "MIDI" and "AESD": nothing kept, nothing written.

A::CMidiDataChunk::CMidiDataChunk()
    : CIffChunk(kBig, Code("MIDI"))
{
}

A::CMidiDataChunk::~CMidiDataChunk()
{
}

// Nothing is read here. The iterator moves to the next chunk by the header's size, so the unread
// body is still skipped. On writing, the empty body makes the base class patch a size of zero.
bool A::CMidiDataChunk::ReadBody(std::istream& stream)
{
    return !stream.fail();
}

bool A::CMidiDataChunk::WriteBody(std::ostream& stream)
{
    return !stream.fail();
}

A::CAudioRecordingChunk::CAudioRecordingChunk()
    : CIffChunk(kBig, Code("AESD"))
{
}

A::CAudioRecordingChunk::~CAudioRecordingChunk()
{
}

bool A::CAudioRecordingChunk::ReadBody(std::istream& stream)
{
    return !stream.fail();
}

bool A::CAudioRecordingChunk::WriteBody(std::ostream& stream)
{
    return !stream.fail();
}

// ---------------------------------------------------------------------------
// "APPL"

A::CApplicationSpecificChunk::CApplicationSpecificChunk()
    : CIffDataChunk(kBig, Code("APPL"), true), mApplicationSignature()
{
}

A::CApplicationSpecificChunk::~CApplicationSpecificChunk()
{
}

bool A::CApplicationSpecificChunk::ReadBody(std::istream& stream)
{
    // Rejects a body shorter than the four-byte signature, which would make GetReadSize negative.
    if (GetReadSize() < 0) {
        return false;
    }
    // The signature is read first and the rest of the body goes to CStreamableData; the && stops
    // at the first failure.
    return mApplicationSignature.Read(stream) && CStreamableData::Read(stream);
}

bool A::CApplicationSpecificChunk::WriteBody(std::ostream& stream)
{
    return mApplicationSignature.Write(stream) && CStreamableData::Write(stream);
}

std::int64_t A::CApplicationSpecificChunk::GetReadSize() const
{
    // Header size less the four-byte signature.
    return static_cast<std::int64_t>(GetHeader().GetSize()) - 4;
}

// ---------------------------------------------------------------------------
// "COMT"

A::CCommentsChunk::CCommentsChunk()
    : CIffChunk(kBig, Code("COMT")), mCommentCount(0)
{
}

A::CCommentsChunk::~CCommentsChunk()
{
}

bool A::CCommentsChunk::ReadBody(std::istream& stream)
{
    const std::int64_t size = GetHeader().GetSize();
    if (size < 2) {
        return false;
    }
    std::uint16_t count = 0;
    Get(stream, count);
    if (stream.fail()) {
        return false;
    }
    std::int64_t used = 2;
    std::vector<CComment> comments;
    for (std::uint16_t i = 0; i < count; ++i) {
        // time stamp, marker id and length.
        used += 8;
        if (used > size) {
            return false;
        }
        CComment comment;
        Get(stream, comment.mTimeStamp);
        Get(stream, comment.mMarkerId);
        Get(stream, comment.mLength);
        if (stream.fail()) {
            return false;
        }
        // Unlike marker names, a comment's length field is two bytes, so the text itself is padded
        // when its length is odd. A 5-byte comment moves used from 2 to 10, then to 16 with its
        // pad.
        const bool padded = comment.mLength % 2 != 0;
        used += comment.mLength + (padded ? 1 : 0);
        if (used > size) {
            return false;
        }
        if (!FileDetail::ReadText(stream, comment.mLength, comment.mText)) {
            return false;
        }
        if (padded) {
            SkipPad(stream);
        }
        if (stream.fail()) {
            return false;
        }
        // Gathered locally and swapped in only after every comment parses, as with markers.
        comments.push_back(comment);
    }
    mCommentCount = count;
    mComments.swap(comments);
    return true;
}

bool A::CCommentsChunk::WriteBody(std::ostream& stream)
{
    if (mComments.size() > std::numeric_limits<std::uint16_t>::max()) {
        stream.setstate(std::ios::failbit);
        return false;
    }
    mCommentCount = static_cast<std::uint16_t>(mComments.size());
    Put(stream, mCommentCount);
    for (std::vector<CComment>::const_iterator i = mComments.begin(); i != mComments.end(); ++i) {
        const std::size_t length = std::min<std::size_t>(i->mText.size(), 65535);
        Put(stream, i->mTimeStamp);
        Put(stream, i->mMarkerId);
        Put(stream, static_cast<std::uint16_t>(length));
        stream.write(i->mText.data(), static_cast<std::streamsize>(length));
        // An odd text length gets a NUL pad, so the next comment starts at an even offset within
        // the body.
        if (length % 2 != 0) {
            stream.put('\0');
        }
    }
    return !stream.fail();
}

// ---------------------------------------------------------------------------
// Text chunks

A::CTextChunk::CTextChunk(CFourCharacterCode const& id)
    : CIffChunk(kBig, id), mText()
{
}

A::CTextChunk::~CTextChunk()
{
}

bool A::CTextChunk::ReadBody(std::istream& stream)
{
    std::string text;
    // The whole body size is taken as text. The pad byte after an odd-length body is not read
    // here; the iterator passes over it when it seeks by the header.
    if (!FileDetail::ReadText(stream, GetHeader().GetSize(), text)) {
        return false;
    }
    mText.swap(text);
    return true;
}

bool A::CTextChunk::WriteBody(std::ostream& stream)
{
    // There is no length field. The base class derives the size from the bytes written and adds
    // the pad byte when the text length is odd.
    stream.write(mText.data(), static_cast<std::streamsize>(mText.size()));
    return !stream.fail();
}

}  // namespace SL
