/*
 * Checks the generic IFF layer: four-character codes, chunk headers and their containment checks,
 * writing with pad bytes and size back-patching, unloaded data chunks, container reads that walk,
 * skip and stop on children, and the chunk iterator's calling order. CTestFactory makes raw data
 * chunks for chosen ids and a greedy chunk that reads too far. Wrap builds a little-endian
 * TEST/tst1 container image. CPositionOnlyBuf lets writes run at offsets beyond 32 bits without
 * storing bytes. Tests read from or write to string streams and compare exact bytes, sizes and
 * stream positions.
 */
#include "SL/Com/File/IffChunk.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <streambuf>

#include "SL/Com/File/AudioFixtureSupport.h"

using QxTest::CByteBuilder;
using QxTest::CBytes;
using QxTest::ToBytes;
using SL::CChunkIterator;
using SL::CIffChunk;
using SL::CIffContainerChunk;
using SL::CIffDataChunk;
using SL::CIffPaddingChunk;

namespace {

typedef CIffChunk::CFourCharacterCode Code;
const GT::CEndianness::EEndian kLittle = GT::CEndianness::EndianLittle;
const GT::CEndianness::EEndian kBig = GT::CEndianness::EndianBig;

Code C(char const* text)
{
    return Code(std::string(text));
}

// Reads a fixed eight bytes whatever its size says: shows what happens when a
// child's read runs past its container.
class CGreedyChunk : public CIffChunk {
public:
    // Little-endian, with the id handed over by the factory.
    explicit CGreedyChunk(Code const& id) : CIffChunk(kLittle, id) {}
    // Takes eight bytes whatever the header says, so even a size-0 child consumes 8 bytes past its
    // header.
    bool ReadBody(std::istream& stream) override
    {
        char bytes[8];
        stream.read(bytes, 8);
        return !stream.fail();
    }
    bool WriteBody(std::ostream& stream) override { return !stream.fail(); }
};

// Makes loaded raw chunks for a set of ids, and greedy chunks for "grdy".
class CTestFactory : public CIffContainerChunk::IChunkFactory {
public:
    // Ids lists the codes that get a data chunk; loaded is passed to every data chunk made.
    CTestFactory(std::set<std::string> ids, GT::CEndianness::EEndian endian, bool loaded = true)
        : mIds(ids), mEndian(endian), mLoaded(loaded) {}
    // "grdy" is checked first, so it gets a greedy chunk even when not in the set; other ids
    // outside the set return an empty pointer, which the container skips.
    std::unique_ptr<CIffChunk> Create(Code const& id) override
    {
        std::string const text = id;
        if (text == "grdy") {
            return std::unique_ptr<CIffChunk>(new CGreedyChunk(id));
        }
        if (mIds.count(text) == 0) {
            return std::unique_ptr<CIffChunk>();
        }
        return std::unique_ptr<CIffChunk>(new CIffDataChunk(mEndian, id, mLoaded));
    }

private:
    std::set<std::string> mIds;
    GT::CEndianness::EEndian mEndian;
    bool mLoaded;
};

boost::shared_ptr<CIffContainerChunk::IChunkFactory> Factory(std::set<std::string> ids,
                                                              GT::CEndianness::EEndian endian = kLittle,
                                                              bool loaded = true)
{
    return boost::shared_ptr<CIffContainerChunk::IChunkFactory>(new CTestFactory(ids, endian, loaded));
}

std::unique_ptr<CIffContainerChunk> Container(std::set<std::string> ids, bool loaded = true)
{
    return std::unique_ptr<CIffContainerChunk>(
        new CIffContainerChunk(kLittle, C("TEST"), C("tst1"), Factory(ids, kLittle, loaded)));
}

// Casts to CIffDataChunk, so it applies only to children made through the factory's data path.
std::string BodyOf(CIffChunk const& chunk)
{
    CIffDataChunk const& data = dynamic_cast<CIffDataChunk const&>(chunk);
    return std::string(data.GetBytes().begin(), data.GetBytes().end());
}

// "TEST" size "tst1" followed by the given children bytes; the size is the
// form type plus the children unless given.
CByteBuilder Wrap(CByteBuilder const& children, std::int64_t size = -1)
{
    CByteBuilder b;
    // A negative size means computed: 4 for tst1 plus the children, so a 10-byte child gives 14. A
    // given size is written as is, to build containers whose size disagrees with their contents.
    b.Tag("TEST").U32LE(static_cast<std::uint32_t>(size >= 0 ? size : 4 + children.Size())).Tag("tst1");
    b.Bytes(children.Get());
    return b;
}

// A stream buffer that keeps no bytes but tracks its write position, so that
// positions beyond 4 GB can be tried without writing them.
class CPositionOnlyBuf : public std::streambuf {
protected:
    // Counts the single character and returns a non-EOF value, so the stream treats it as written.
    int_type overflow(int_type c) override
    {
        ++mPosition;
        return traits_type::not_eof(c);
    }
    // Reports all n characters as written without storing them.
    std::streamsize xsputn(char const*, std::streamsize n) override
    {
        mPosition += n;
        return n;
    }
    // Only beg and cur are handled; an end-relative seek returns -1 and so fails.
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode) override
    {
        if (dir == std::ios::beg) {
            mPosition = off;
        } else if (dir == std::ios::cur) {
            mPosition += off;
        } else {
            return pos_type(off_type(-1));
        }
        return pos_type(mPosition);
    }
    pos_type seekpos(pos_type pos, std::ios::openmode) override
    {
        mPosition = pos;
        return pos;
    }

private:
    // Sixty-four bits, so positions past 4 GB can be held.
    std::int64_t mPosition = 0;
};

}  // namespace

TEST(FourCharacterCode, ReadStopsAtNulAndWriteKeepsFourBytes)
{
    std::istringstream in(std::string("ab\0d", 4));
    Code code;
    ASSERT_TRUE(code.Read(in));
    // Read takes four bytes, but the text stops at the NUL, leaving "ab".
    EXPECT_EQ("ab", static_cast<std::string>(code));
    // A code of fewer than four characters breaks the invariant and no longer equals the four raw
    // bytes.
    EXPECT_FALSE(code.ClassInvariant());
    EXPECT_FALSE(code == Code(std::string("ab\0d", 4)));

    // Written back with NULs in place of the missing characters.
    std::ostringstream out;
    EXPECT_TRUE(code.Write(out));
    EXPECT_EQ(std::string("ab\0\0", 4), out.str());

    std::ostringstream tooLong;
    // Five characters: Write fails, sets failbit and writes nothing.
    EXPECT_FALSE(C("fmt  ").Write(tooLong));
    EXPECT_TRUE(tooLong.fail());
    EXPECT_EQ("", tooLong.str());

    std::ostringstream good;
    EXPECT_TRUE(C("fmt ").Write(good));
    EXPECT_EQ("fmt ", good.str());
    // A default code converts to four NULs.
    EXPECT_EQ(std::string(4, '\0'), static_cast<std::string>(Code()));
}

TEST(IffHeader, IncludesUsesSixtyFourBitSums)
{
    std::istringstream in(CByteBuilder().Tag("ABCD").U32LE(0x7FFFFFF0).Str());
    CIffChunk::CHeader parent(kLittle);
    ASSERT_TRUE(parent.Read(in));
    EXPECT_EQ(0x7FFFFFF0, parent.GetSize());
    // The header was read from offset 0, so data starts at 8.
    EXPECT_EQ(8, parent.GetDataPosition());
    EXPECT_TRUE(parent.Includes(std::int64_t(8)));
    // Includes covers [8, 8 + size), so 0x7FFFFFF7 is the last position inside, and 7, within the
    // header, is outside.
    EXPECT_TRUE(parent.Includes(std::int64_t(0x7FFFFFF7)));
    EXPECT_FALSE(parent.Includes(std::int64_t(0x7FFFFFF8)));
    EXPECT_FALSE(parent.Includes(std::int64_t(7)));

    // A child whose end overflows 32 bits is not inside.
    CByteBuilder childBytes;
    // The child header at offset 12 puts data at 20; 20 + 0x7FFFFFF0 passes the parent's end of
    // 0x7FFFFFF8 and would wrap a signed 32-bit sum.
    childBytes.Fill(12, 0).Tag("kid ").U32LE(0x7FFFFFF0);
    std::istringstream childIn(childBytes.Str());
    childIn.seekg(12);
    CIffChunk::CHeader child(kLittle);
    ASSERT_TRUE(child.Read(childIn));
    EXPECT_EQ(20, child.GetDataPosition());
    EXPECT_FALSE(parent.Includes(child));

    // Size 0 at either end of the body is inside.
    std::istringstream zeroIn(CByteBuilder().Tag("PRNT").U32LE(8).Tag("zero").U32LE(0).Str());
    CIffChunk::CHeader small(kLittle);
    CIffChunk::CHeader zero(kLittle);
    ASSERT_TRUE(small.Read(zeroIn));
    ASSERT_TRUE(zero.Read(zeroIn));
    EXPECT_EQ(16, zero.GetDataPosition());
    EXPECT_TRUE(small.Includes(zero));
}

TEST(IffHeader, AssignmentKeepsOwnByteOrder)
{
    CIffChunk::CHeader little(kLittle, C("abcd"));
    CIffChunk::CHeader big(kBig);
    // Assignment copies id and size, but the target keeps its own byte order; copy construction
    // takes the source's.
    big = little;
    EXPECT_EQ(kBig, big.GetEndian());
    EXPECT_TRUE(big.GetId() == C("abcd"));
    CIffChunk::CHeader copy(little);
    EXPECT_EQ(kLittle, copy.GetEndian());
}

TEST(IffChunkWrite, OddBodyGetsPadByteAndPatchedSizeInEitherOrder)
{
    for (GT::CEndianness::EEndian endian : {kLittle, kBig}) {
        CIffDataChunk chunk(endian, C("abcd"), true);
        // On a loaded chunk, SetSize sizes the byte buffer, here to 3.
        chunk.SetSize(3);
        chunk.GetBytes()[0] = 'x';
        chunk.GetBytes()[1] = 'y';
        chunk.GetBytes()[2] = 'z';
        std::ostringstream out;
        ASSERT_TRUE(chunk.Write(out));
        CByteBuilder expected;
        expected.Tag("abcd");
        if (endian == kLittle) {
            expected.U32LE(3);
        } else {
            expected.U32BE(3);
        }
        expected.Text("xyz").U8(0xFF);
        EXPECT_EQ(expected.Str(), out.str());
        // The recorded size stays 3, not 4: the pad byte lies outside it.
        EXPECT_EQ(3, chunk.GetHeader().GetSize());
        EXPECT_EQ(8, chunk.GetHeader().GetDataPosition());
    }
}

TEST(IffChunkWrite, NestedContainersPatchFromInsideOutAndPaddingFillsBody)
{
    CIffContainerChunk outer(kLittle, C("OUTR"), C("form"), Factory({}));
    boost::shared_ptr<CIffContainerChunk> inner(new CIffContainerChunk(kLittle, C("INNR"), Factory({})));
    boost::shared_ptr<CIffDataChunk> data(new CIffDataChunk(kLittle, C("data"), true));
    data->SetSize(5);
    inner->push_back(data);
    outer.push_back(inner);
    outer.push_back(boost::shared_ptr<CIffChunk>());  // skipped
    // 442 zero bytes, written without a header, still count toward the outer size.
    outer.push_back(boost::shared_ptr<CIffChunk>(new CIffPaddingChunk(442, 0)));

    std::ostringstream out;
    ASSERT_TRUE(outer.Write(out));
    CByteBuilder expected;
    // 4 form type + 8 INNR header + 14 INNR body + 442 padding = 468; INNR's 14 is the data header
    // 8, body 5 and pad 1.
    expected.Tag("OUTR").U32LE(4 + 8 + 14 + 442).Tag("form");
    expected.Tag("INNR").U32LE(14).Tag("data").U32LE(5).Fill(5, 0).U8(0xFF);
    expected.Fill(442, 0);
    EXPECT_EQ(expected.Str(), out.str());
    EXPECT_EQ(4 + 8 + 14 + 442, outer.GetHeader().GetSize());
}

TEST(IffChunkWrite, EmptyContainerWithoutFormTypeIsEightBytes)
{
    CIffContainerChunk container(kBig, C("EMPT"), Factory({}));
    std::ostringstream out;
    ASSERT_TRUE(container.Write(out));
    EXPECT_EQ(CByteBuilder().Tag("EMPT").U32BE(0).Str(), out.str());
    EXPECT_EQ(12, container.GetByteSize());
}

TEST(IffChunkWrite, PaddingChunkIsHeaderlessAndNeverReads)
{
    // Writes count copies of the fill byte and no header.
    CIffPaddingChunk padding(3, 0xAB);
    std::ostringstream out;
    ASSERT_TRUE(padding.Write(out));
    EXPECT_EQ("\xAB\xAB\xAB", out.str());
    // A negative count writes nothing and still succeeds.
    CIffPaddingChunk none(-5, 1);
    std::ostringstream nothing;
    EXPECT_TRUE(none.Write(nothing));
    EXPECT_EQ("", nothing.str());
    std::istringstream in("abc");
    // Reading fails both through Read and directly through ReadBody.
    EXPECT_FALSE(padding.Read(in));
    EXPECT_FALSE(padding.ReadBody(in));
}

TEST(IffChunkWrite, SizesAndPositionsBeyondThirtyTwoBitsAreRefused)
{
    // A body of 4 GB - 1 cannot be described by the signed size field.
    {
        CPositionOnlyBuf buffer;
        std::ostream out(&buffer);
        CIffDataChunk chunk(kLittle, C("data"), false);
        chunk.SetSize(0xFFFFFFFFu);
        EXPECT_FALSE(chunk.Write(out));
        EXPECT_TRUE(out.fail());
    }
    // The largest size that fits is written.
    {
        CPositionOnlyBuf buffer;
        std::ostream out(&buffer);
        CIffDataChunk chunk(kLittle, C("data"), false);
        // 0x7FFFFFFF is the largest value of the signed size field.
        chunk.SetSize(0x7FFFFFFF);
        EXPECT_TRUE(chunk.Write(out));
        EXPECT_EQ(0x7FFFFFFF, chunk.GetHeader().GetSize());
    }
    // A header whose body would start beyond 2 GB cannot record it.
    {
        CPositionOnlyBuf buffer;
        std::ostream out(&buffer);
        // Starts at 2^31, so data would begin at 2^31 + 8.
        out.seekp(std::streamoff(0x80000000LL));
        CIffDataChunk chunk(kLittle, C("data"), true);
        EXPECT_FALSE(chunk.Write(out));
    }
}

TEST(IffDataChunk, NotLoadedBodyRecordsSizeAndWriteSkipsOverExistingBytes)
{
    std::string const file = CByteBuilder().Tag("data").U32LE(6).Text("SAMPLE").Str();
    std::istringstream in(file);
    CIffDataChunk chunk(kLittle, C("data"), false);
    ASSERT_TRUE(chunk.Read(in));
    EXPECT_FALSE(chunk.IsLoaded());
    EXPECT_EQ(6u, chunk.GetSize());
    EXPECT_TRUE(chunk.GetBytes().empty());
    // Unloaded, the reader still moves past the 6 body bytes, to 8 + 6 = 14.
    EXPECT_EQ(14, in.tellg());

    // Written over a stream that already holds the samples: they are kept.
    std::stringstream out(CByteBuilder().Fill(8, '?').Text("SAMPLE").Str());
    ASSERT_TRUE(chunk.Write(out));
    EXPECT_EQ(file, out.str());
}

TEST(IffDataChunk, LoadedBodyLongerThanTheStreamFailsWithoutAllocatingIt)
{
    // A body near 2 GB with 5 bytes present fails, and the buffer stays empty.
    std::istringstream in(CByteBuilder().Tag("data").U32LE(0x7FFFFFF0).Text("short").Str());
    CIffDataChunk chunk(kLittle, C("data"), true);
    EXPECT_FALSE(chunk.Read(in));
    EXPECT_TRUE(chunk.GetBytes().empty());
}

TEST(IffDataChunk, ReadHeaderRefusesOtherIdsAndNegativeSizes)
{
    CIffDataChunk chunk(kLittle, C("data"), true);
    std::istringstream other(CByteBuilder().Tag("date").U32LE(0).Str());
    EXPECT_FALSE(chunk.Read(other));
    std::istringstream negative(CByteBuilder().Tag("data").U32LE(0x80000000u).Str());
    // 0x80000000 is negative as a signed size.
    EXPECT_FALSE(chunk.Read(negative));
    // After both failures the header keeps its constructed id, size 0 and position 0.
    EXPECT_TRUE(chunk.GetHeader().GetId() == C("data"));
    EXPECT_EQ(0, chunk.GetHeader().GetSize());
    EXPECT_EQ(0, chunk.GetHeader().GetDataPosition());
}

TEST(IffContainerRead, WalksChildrenSkippingUnknownAndPadBytes)
{
    // Odd child with a pad byte of any value, an unknown child, a duplicate id,
    // and trailing bytes after the container.
    CByteBuilder children;
    children.Tag("aaaa").U32LE(3).Text("one").U8(0x42);
    // "zzzz" is not in the factory's set, so it is skipped.
    children.Tag("zzzz").U32LE(2).Text("??");
    children.Tag("bbbb").U32LE(4).Text("two!");
    children.Tag("aaaa").U32LE(1).Text("3").U8(0x00);
    CByteBuilder file = Wrap(children);
    file.Text("trailing junk that is not a chunk");

    auto container = Container({"aaaa", "bbbb"});
    std::istringstream in(file.Str());
    ASSERT_TRUE(container->Read(in));
    ASSERT_EQ(3u, container->size());
    EXPECT_EQ("one", BodyOf(*(*container)[0]));
    EXPECT_EQ("two!", BodyOf(*(*container)[1]));
    EXPECT_EQ("3", BodyOf(*(*container)[2]));
    // With two "aaaa" children, the first is returned; FindSubstance gives the shared pointer and
    // Find the raw one.
    EXPECT_EQ((*container)[0], container->FindSubstance(C("aaaa")));
    EXPECT_EQ((*container)[1].get(), container->Find(C("bbbb")));
    EXPECT_EQ(nullptr, container->Find(C("zzzz")));
    EXPECT_FALSE(container->FindSubstance(C("cccc")));

    // Reading the same file again appends a second set.
    std::istringstream again(file.Str());
    // Read does not clear earlier children, so the same three are added again.
    ASSERT_TRUE(container->Read(again));
    EXPECT_EQ(6u, container->size());
}

TEST(IffContainerRead, EndsOfTheWalk)
{
    struct Case {
        char const* name;
        CByteBuilder file;
        std::vector<std::string> bodies;
    };
    // In "child past end", size 24 is 4 + 10 for "aaaa" + 10 for the "bbbb" header and "xx", so
    // bbbb's declared 100 runs past. In "negative child size", 0xFFFFFFF8 reads as -8. In
    // "truncated container", the stream ends after "z" well before the declared 1000.
    std::vector<Case> cases;
    // A container that holds only its form type.
    cases.push_back({"form type only", Wrap(CByteBuilder()), {}});
    // Ends exactly at the end of the stream.
    cases.push_back({"ends at end of file", Wrap(CByteBuilder().Tag("aaaa").U32LE(2).Text("ok")), {"ok"}});
    // A child running past the container ends the walk, keeping what came before.
    cases.push_back({"child past end",
                     Wrap(CByteBuilder().Tag("aaaa").U32LE(2).Text("ok").Tag("bbbb").U32LE(100).Text("xx"), 4 + 10 + 10),
                     {"ok"}});
    // A size-0 child whose header ends exactly at the container's end is visited.
    cases.push_back({"size-0 child at end",
                     Wrap(CByteBuilder().Tag("aaaa").U32LE(2).Text("ok").Tag("bbbb").U32LE(0)).Text("more"),
                     {"ok", ""}});
    // A negative child size ends the walk.
    cases.push_back({"negative child size",
                     Wrap(CByteBuilder().Tag("aaaa").U32LE(0).Tag("bbbb").U32LE(0xFFFFFFF8u).Fill(8, 0)),
                     {""}});
    // A child whose end overflows 32 bits is not inside the container.
    cases.push_back({"child end past 2 GB",
                     Wrap(CByteBuilder().Tag("aaaa").U32LE(0x7FFFFFF0).Text("x"), 0x7FFFFFF0),
                     {}});
    // Fewer bytes than a header left in the container.
    cases.push_back({"partial header", Wrap(CByteBuilder().Tag("aaaa").U32LE(0).Text("bbb")), {""}});
    // A container that claims more than the stream holds.
    cases.push_back({"truncated container", Wrap(CByteBuilder().Tag("aaaa").U32LE(1).Text("z"), 1000), {"z"}});

    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto container = Container({"aaaa", "bbbb"});
        std::istringstream in(c.file.Str());
        // Every case still reads successfully: these endings stop the walk without failing it.
        ASSERT_TRUE(container->Read(in));
        ASSERT_EQ(c.bodies.size(), container->size());
        for (std::size_t i = 0; i < c.bodies.size(); ++i) {
            EXPECT_EQ(c.bodies[i], BodyOf(*(*container)[i]));
        }
    }
}

TEST(IffContainerRead, FailuresOfTheContainerAndOfItsChildren)
{
    // Wrong id, wrong form type, negative size, empty stream: no child.
    std::vector<std::string> refused = {
        CByteBuilder().Tag("TSET").U32LE(4).Tag("tst1").Str(),
        CByteBuilder().Tag("TEST").U32LE(4).Tag("tst2").Str(),
        CByteBuilder().Tag("TEST").U32LE(0xFFFFFFFFu).Tag("tst1").Str(),
        CByteBuilder().Tag("TEST").U32LE(4).Str(),
        std::string(),
        // A body too short for its form type, whose "form type" is really
        // the next bytes of the stream.
        CByteBuilder().Tag("TEST").U32LE(0).Tag("tst1").Tag("aaaa").U32LE(0).Str(),
        CByteBuilder().Tag("TEST").U32LE(3).Tag("tst1").Tag("aaaa").U32LE(0).Str(),
    };
    for (std::string const& bytes : refused) {
        auto container = Container({"aaaa"});
        std::istringstream in(bytes);
        // Each refused stream adds no child.
        EXPECT_FALSE(container->Read(in));
        EXPECT_TRUE(container->empty());
    }

    // A made child whose body read fails: false, earlier children kept.
    {
        auto container = Container({"aaaa", "bbbb"});
        // Container size 72 = 4 + 10 for "aaaa" with its pad + 58 for bbbb's header and 50
        // declared bytes, but the stream holds only 3 of them, so the child's body read fails.
        std::istringstream in(
            Wrap(CByteBuilder().Tag("aaaa").U32LE(1).Text("k").U8(0xFF).Tag("bbbb").U32LE(50).Text("cut"), 4 + 10 + 58)
                .Str());
        EXPECT_FALSE(container->Read(in));
        ASSERT_EQ(1u, container->size());
        EXPECT_EQ("k", BodyOf(*(*container)[0]));
    }
    // A made child whose read ends beyond the container's end: false.
    {
        auto container = Container({});
        // The greedy chunk is made even with an empty set and reads 8 bytes past a size-0 header
        // at the container's end; the bytes exist in the stream, so only the container's bounds
        // check can fail the read.
        std::istringstream in(Wrap(CByteBuilder().Tag("grdy").U32LE(0)).Fill(8, 0).Str());
        EXPECT_FALSE(container->Read(in));
        EXPECT_TRUE(container->empty());
    }
}

TEST(IffContainerRead, ContainerWithoutFactoryOrFormTypeSkipsEverything)
{
    // With no factory and no form type, size 10 covers the "aaaa" child, which is skipped, and
    // Read succeeds.
    CIffContainerChunk container(kBig, C("LIST"), boost::shared_ptr<CIffContainerChunk::IChunkFactory>());
    std::istringstream in(CByteBuilder().Tag("LIST").U32BE(10).Tag("aaaa").U32BE(2).Text("hi").Str());
    EXPECT_TRUE(container.Read(in));
    EXPECT_TRUE(container.empty());
}

TEST(ChunkIterator, FollowsTheCallingProtocol)
{
    std::string const bytes =
        Wrap(CByteBuilder().Tag("aaaa").U32LE(1).Text("a").U8(0).Tag("qqqq").U32LE(0)).Str();
    std::istringstream in(bytes);
    auto container = Container({"aaaa"});
    CChunkIterator iterator(in);
    // Before Initialize the state is eFail and no header is handed out.
    EXPECT_EQ(CChunkIterator::eFail, iterator.GetState());
    std::unique_ptr<CIffChunk::CHeader> header;
    EXPECT_FALSE(iterator.GetChunkHeader(header));

    ASSERT_TRUE(iterator.Initialize(*container));
    iterator.First();
    ASSERT_EQ(CChunkIterator::eGood, iterator.GetState());
    ASSERT_TRUE(iterator.GetChunkHeader(header));
    EXPECT_TRUE(header->GetId() == C("aaaa"));
    // 8 for the container header + 4 form type + 8 child header = 20.
    EXPECT_EQ(20, header->GetDataPosition());
    std::unique_ptr<CIffChunk> chunk;
    ASSERT_TRUE(iterator.GetChunk(chunk));
    ASSERT_TRUE(chunk);

    iterator.Next();
    ASSERT_EQ(CChunkIterator::eGood, iterator.GetState());
    ASSERT_TRUE(iterator.GetChunkHeader(header));
    EXPECT_TRUE(header->GetId() == C("qqqq"));
    ASSERT_TRUE(iterator.GetChunk(chunk));
    EXPECT_FALSE(chunk);  // not made: skipped

    iterator.Next();
    // The eEnd bit is tested through a mask, without comparing the whole state.
    EXPECT_EQ(CChunkIterator::eEnd, iterator.GetState() & CChunkIterator::eEnd);
    EXPECT_FALSE(iterator.GetChunkHeader(header));
    EXPECT_FALSE(iterator.GetChunk(chunk));
    iterator.Next();  // nothing happens
    EXPECT_NE(CChunkIterator::eGood, iterator.GetState());
}
