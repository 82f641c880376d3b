#include "SL/Com/Codec/VorcCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using SL::Private::compressor;
using SL::Private::expander;

namespace {

typedef std::vector<unsigned char> CBytes;
typedef std::vector<short> CSamples;

struct CEncoded {
    CBytes block;
    int result;
};

CEncoded Encode(CSamples samples, int prev, int bits, compressor* used = nullptr)
{
    compressor local;
    compressor& codec = used ? *used : local;
    CEncoded encoded{CBytes(16, 0xAA), 0};
    encoded.result = codec.compress(samples.data(), encoded.block.data(), prev, bits);
    // Nothing is written past the block.
    for (size_t i = static_cast<size_t>(2 * bits); i < 16; ++i)
        EXPECT_EQ(0xAA, encoded.block[i]);
    encoded.block.resize(static_cast<size_t>(2 * bits));
    return encoded;
}

CSamples Decode(CBytes block, int prev, int bits, int* result = nullptr)
{
    expander codec;
    CSamples out(16, 0x5555);
    int const r = codec.expand(block.data(), out.data(), prev, bits);
    if (result)
        *result = r;
    return out;
}

int ModeOf(CBytes const& block, int bits)
{
    int const second = bits == 4 ? block[4] : block[2];
    int const code = (block[0] & 0xF0) | (second >> 4);
    int mode = 0;
    int shift = 0;
    SL::Private::VorcDecodeBlockCode(code, bits, mode, shift);
    return mode;
}

} // namespace

TEST(VorcCodec, KnownBlocks)
{
    struct Case {
        const char* name;
        CSamples input;
        int bits;
        CBytes block;
        int result;
        CSamples decoded;
    };
    CSamples ramp;
    for (int i = 0; i < 16; ++i)
        ramp.push_back(static_cast<short>(1000 * i));
    CSamples alternating;
    CSamples alternatingDecoded;
    for (int i = 0; i < 16; ++i) {
        alternating.push_back(i % 2 == 0 ? 32767 : -32768);
        alternatingDecoded.push_back(i % 2 == 0 ? 32512 : -32640);
    }
    Case const cases[] = {
        {"zeros b=8", CSamples(16, 0), 8, {0xC0, 0x00, 0xE0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0,
         CSamples(16, 0)},
        {"zeros b=4", CSamples(16, 0), 4, {0xC0, 0, 0, 0, 0, 0, 0, 0}, 0, CSamples(16, 0)},
        {"alternating extremes b=8", alternating, 8,
         {0xE8, 0x07, 0xF8, 0x07, 0xF0, 0x0F, 0xF0, 0x0F, 0xE0, 0x1F, 0xE0, 0x1F, 0xC0, 0x3F, 0xC0, 0x3F}, -32640,
         alternatingDecoded},
        {"ramp b=8", ramp, 8,
         {0xE6, 0xD7, 0x6E, 0xA4, 0xF0, 0x0F, 0x0F, 0xFF, 0xFE, 0x00, 0xC0, 0x0F, 0x38, 0x20, 0xFF, 0xC0}, 15000,
         {-7, 994, 2003, 2996, 3993, 5006, 5995, 7000, 8006, 8996, 9994, 11008, 11994, 12996, 14006, 15000}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CEncoded const encoded = Encode(c.input, 0, c.bits);
        EXPECT_EQ(c.block, encoded.block);
        EXPECT_EQ(c.result, encoded.result);
        int result = 0;
        EXPECT_EQ(c.decoded, Decode(c.block, 0, c.bits, &result));
        EXPECT_EQ(c.result, result);
    }
    EXPECT_EQ(SL::Private::VorcModeD, ModeOf(cases[0].block, 8));
    EXPECT_EQ(SL::Private::VorcModeF, ModeOf(cases[1].block, 4));
    EXPECT_EQ(SL::Private::VorcModeA, ModeOf(cases[2].block, 8));
    EXPECT_EQ(SL::Private::VorcModeD, ModeOf(cases[3].block, 8));
}

TEST(VorcCodec, EncoderAndDecoderAgreeOnTheBlockCode)
{
    // Every mode and shift the encoder can name decodes back to itself.
    struct Range {
        int mode, first, last;
    };
    for (int bits = 4; bits <= 8; ++bits) {
        SCOPED_TRACE(bits);
        std::vector<Range> ranges = {
            {SL::Private::VorcModeA, 13, 13},
            {SL::Private::VorcModeB, bits == 4 ? 12 : 8, 12},
            {SL::Private::VorcModeC, 6, 11},
            {SL::Private::VorcModeD, 4, 10},
            {SL::Private::VorcModeE, 2, 8},
            {SL::Private::VorcModeF, bits == 4 ? 0 : 1, 6},
            {SL::Private::VorcModeG, 0, 1},
        };
        for (Range const& r : ranges) {
            for (int shift = r.first; shift <= r.last; ++shift) {
                int const code = SL::Private::VorcEncodeBlockCode(r.mode, shift, bits);
                int const header = SL::Private::VorcHalfLayout(r.mode, bits, shift).headerBits;
                // The nibble bits below the header hold x7's field: any value.
                int const freeMask = ((0xF >> header) << 4) | (0xF >> header);
                EXPECT_EQ(0, code & freeMask) << r.mode << " " << shift;
                for (int free = 0; free < 256; ++free) {
                    if ((free & ~freeMask) != 0)
                        continue;
                    int mode = -1;
                    int decodedShift = -100;
                    SL::Private::VorcDecodeBlockCode(code | free, bits, mode, decodedShift);
                    ASSERT_EQ(r.mode, mode) << std::hex << (code | free);
                    ASSERT_EQ(shift, decodedShift) << std::hex << (code | free);
                }
            }
        }
    }
}

TEST(VorcCodec, HalvesAreInterleavedInWords)
{
    // Mode A at b = 5: a field of 1 in the first half's x0 only, which is
    // the low nibble of the first half's last byte, block byte 8. The step
    // exponent is 12: x0 = 4096 + 2048; the other even samples carry the
    // offset 2048, the odd ones the fine offset 1024.
    CBytes block(10, 0);
    block[0] = 0xE0;
    block[2] = 0xF0;
    block[8] = 0x01;
    CSamples expected{6144, 1024, 2048, 1024, 2048, 1024, 2048, 1024, 2048, 1024, 2048, 1024, 2048, 1024, 2048, 1024};
    EXPECT_EQ(expected, Decode(block, 0, 5));
    // The same field at byte 9 is the second half's.
    std::swap(block[8], block[9]);
    std::swap(expected[0], expected[8]);
    EXPECT_EQ(expected, Decode(block, 0, 5));

    // b = 7, mode A: step exponent 10, x0 field 6 bits at the end of byte 12
    // (first half) or 13 (second half).
    CBytes block7(14, 0);
    block7[0] = 0xE0;
    block7[2] = 0xF0;
    block7[13] = 0x02;
    CSamples const decoded = Decode(block7, 0, 7);
    EXPECT_EQ(512, decoded[0]);
    EXPECT_EQ(2 * 1024 + 512, decoded[8]);

    // b = 4: the second half's code nibble is the top of byte 4, not byte 2.
    // Code 0xFF is mode B at shift 12 (step 2^12, offset 2048); a code
    // nibble F in byte 2 alone would make it 0xF0, a mode D block.
    CBytes block4(8, 0);
    block4[0] = 0xF0;
    block4[4] = 0xF0;
    CSamples const fromB = Decode(block4, 0, 4);
    EXPECT_EQ(2048, fromB[7]);
    EXPECT_EQ(2048, fromB[15]);
    block4[2] = 0xF0;
    block4[4] = 0x00;
    EXPECT_EQ(SL::Private::VorcModeD, ModeOf(block4, 4));
}

namespace {

// Signals that push the encoder into each of its modes: silence, smooth
// curves of every level, noise, impulses and the 16-bit extremes.
CSamples RandomBlock(std::mt19937& random, int kind, int& prev)
{
    CSamples block(16);
    std::uniform_int_distribution<int> full(-32768, 32767);
    std::uniform_int_distribution<int> level(0, 15);
    switch (kind % 6) {
    case 0:  // white noise at a random level
    {
        int const amplitude = 1 << level(random);
        std::uniform_int_distribution<int> noise(-amplitude, amplitude - 1);
        for (short& s : block)
            s = static_cast<short>(noise(random));
        break;
    }
    case 1:  // a sine of random frequency and level
    {
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        double const amplitude = 32767.0 * unit(random);
        double const frequency = 0.5 * unit(random);
        double const phase = 6.283 * unit(random);
        for (int i = 0; i < 16; ++i)
            block[static_cast<size_t>(i)] =
                static_cast<short>(std::lround(amplitude * std::sin(phase + 6.283185307 * frequency * i)));
        break;
    }
    case 2:  // the extremes, anywhere
    {
        std::bernoulli_distribution coin(0.5);
        for (short& s : block)
            s = coin(random) ? 32767 : -32768;
        break;
    }
    case 3:  // an impulse on silence
    {
        std::uniform_int_distribution<int> where(0, 15);
        std::fill(block.begin(), block.end(), 0);
        block[static_cast<size_t>(where(random))] = static_cast<short>(full(random));
        break;
    }
    case 4:  // a slow ramp near an edge of the range
    {
        int const start = full(random);
        int const slope = std::uniform_int_distribution<int>(-300, 300)(random);
        for (int i = 0; i < 16; ++i)
            block[static_cast<size_t>(i)] = static_cast<short>(std::clamp(start + slope * i, -32768, 32767));
        break;
    }
    default:  // anything
        for (short& s : block)
            s = static_cast<short>(full(random));
        break;
    }
    std::uniform_int_distribution<int> choosePrev(0, 3);
    switch (choosePrev(random)) {
    case 0:
        prev = 0;
        break;
    case 1:
        prev = full(random);
        break;
    case 2:
        prev = random() % 2 ? 32767 : -32768;
        break;
    default:
        break;  // keep the chained predictor
    }
    return block;
}

} // namespace

TEST(VorcCodec, DecodingEqualsTheEncodersReconstruction)
{
    std::mt19937 random(20240611);
    for (int bits = 4; bits <= 8; ++bits) {
        SCOPED_TRACE(bits);
        int modesSeen[7] = {};
        int prev = 0;
        for (int n = 0; n < 20000; ++n) {
            CSamples input = RandomBlock(random, n, prev);
            compressor codec;
            CEncoded const encoded = Encode(input, prev, bits, &codec);
            int decodedResult = 0;
            CSamples const decoded = Decode(encoded.block, prev, bits, &decodedResult);
            ++modesSeen[ModeOf(encoded.block, bits)];
            ASSERT_EQ(encoded.result, decodedResult);
            for (int i = 0; i < 16; ++i) {
                ASSERT_GE(codec.mReconstructed[i], -32768) << "block " << n << " sample " << i;
                ASSERT_LE(codec.mReconstructed[i], 32767) << "block " << n << " sample " << i;
                ASSERT_EQ(codec.mReconstructed[i], decoded[static_cast<size_t>(i)])
                    << "block " << n << " sample " << i;
            }
            prev = encoded.result;
        }
        for (int mode = SL::Private::VorcModeA; mode <= SL::Private::VorcModeF; ++mode)
            EXPECT_GT(modesSeen[mode], 0) << "mode " << mode << " never chosen";
        EXPECT_EQ(0, modesSeen[SL::Private::VorcModeG]);
    }
}

TEST(VorcCodec, SignalToNoiseFloorPerWidth)
{
    // A music-like test signal: a few partials with a slow envelope and a
    // little noise, at about -6 dBFS, coded as one stream.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 30.0);
    int const frames = 16 * 4000;
    CSamples signal(frames);
    for (int i = 0; i < frames; ++i) {
        double const t = i / 44100.0;
        double const envelope = 0.6 + 0.4 * std::sin(6.283 * 0.7 * t);
        double const v = envelope * (9000 * std::sin(6.283 * 220 * t) + 5000 * std::sin(6.283 * 660 * t + 1) +
                                     2000 * std::sin(6.283 * 3100 * t + 2)) +
                         noise(random);
        signal[static_cast<size_t>(i)] = static_cast<short>(std::clamp(std::lround(v), -32768L, 32767L));
    }
    // Floors measured with this signal (4: 42.9 dB, 5: 49.0, 6: 55.0,
    // 7: 61.0, 8: 66.9), asserted with a margin.
    double const floors[9] = {0, 0, 0, 0, 41.5, 47.5, 53.5, 59.5, 65.5};
    double previous = 0;
    for (int bits = 4; bits <= 8; ++bits) {
        compressor encoder;
        expander decoder;
        int encodePrev = 0;
        int decodePrev = 0;
        double signalPower = 0;
        double noisePower = 0;
        for (int block = 0; block < frames / 16; ++block) {
            short* in = &signal[static_cast<size_t>(16 * block)];
            unsigned char coded[16];
            short out[16];
            encodePrev = encoder.compress(in, coded, encodePrev, bits);
            decodePrev = decoder.expand(coded, out, decodePrev, bits);
            for (int i = 0; i < 16; ++i) {
                signalPower += double(in[i]) * in[i];
                noisePower += double(in[i] - out[i]) * (in[i] - out[i]);
            }
        }
        double const snr = 10 * std::log10(signalPower / std::max(noisePower, 1.0));
        std::printf("Vorc b=%d: SNR %.1f dB\n", bits, snr);
        EXPECT_GT(snr, floors[bits]) << bits;
        EXPECT_GT(snr, previous) << "more bits must not code worse";
        previous = snr;
    }
}

TEST(VorcCodec, ResidualsBeyondTheirFieldAreClippedNotWrapped)
{
    // A smooth ramp picks a fine step; one spike in an even sample then
    // overflows its small field. Wrapping would flip its sign.
    CSamples input(16);
    for (int i = 0; i < 16; ++i)
        input[static_cast<size_t>(i)] = static_cast<short>(100 * i);
    input[4] = 20000;
    for (int bits = 4; bits <= 8; ++bits) {
        compressor codec;
        CEncoded const encoded = Encode(input, 0, bits, &codec);
        CSamples const decoded = Decode(encoded.block, 0, bits);
        EXPECT_GT(decoded[4], input[3]) << bits;  // pulled towards the spike, not away
        EXPECT_EQ(codec.mReconstructed[4], decoded[4]);
    }
}

TEST(VorcCodec, ModeGDecodes)
{
    // The encoder never chooses mode G, but its coding steps can write one
    // for the shifts with a non-negative step exponent; the decoder must
    // read it back exactly.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> small(-40, 40);
    struct Case {
        int bits, shift;
    };
    Case const cases[] = {{4, 0}, {4, 1}, {5, 1}};
    for (Case const& c : cases) {
        for (int n = 0; n < 200; ++n) {
            CSamples input(16);
            for (short& s : input)
                s = static_cast<short>(small(random));
            compressor codec;
            codec.mShift = static_cast<std::int16_t>(c.shift);
            codec.cmp_prp(c.bits);
            unsigned char h1[8];
            unsigned char h2[8];
            int const first = codec.cmp_g(input.data(), h1, 0, c.bits);
            std::vector<std::int32_t> reconstructed(codec.mHalfReconstructed, codec.mHalfReconstructed + 8);
            int const second = codec.cmp_g(input.data() + 8, h2, first, c.bits);
            reconstructed.insert(reconstructed.end(), codec.mHalfReconstructed, codec.mHalfReconstructed + 8);
            int const code = SL::Private::VorcEncodeBlockCode(SL::Private::VorcModeG, c.shift, c.bits);
            h1[0] = static_cast<unsigned char>(h1[0] | (code & 0xF0));
            h2[0] = static_cast<unsigned char>(h2[0] | ((code & 0xF) << 4));
            CBytes block;
            if (c.bits == 4) {
                block.assign(h1, h1 + 4);
                block.insert(block.end(), h2, h2 + 4);
            } else {  // b = 5
                block = {h1[0], h1[1], h2[0], h2[1], h1[2], h1[3], h2[2], h2[3], h1[4], h2[4]};
            }
            ASSERT_EQ(SL::Private::VorcModeG, ModeOf(block, c.bits));
            int result = 0;
            CSamples const decoded = Decode(block, 0, c.bits, &result);
            EXPECT_EQ(second, result);
            for (int i = 0; i < 16; ++i)
                ASSERT_EQ(reconstructed[static_cast<size_t>(i)], decoded[static_cast<size_t>(i)]);
        }
    }
}

TEST(VorcCodec, NegativeStepExponentScalesFieldsDown)
{
    // At b = 8, code 0xFF is mode G at shift -1: step exponent -5. Fields
    // are scaled down (x7's field of 11 bits: 0x3FF becomes 1023 >> 5 = 31)
    // and carry no offset.
    CBytes block(16, 0);
    block[0] = 0xF0 | 0x7;  // header 1111, then x7's top four field bits 0111
    block[1] = 0xFE;        // x7's remaining seven bits 1111111, then x6's top bit 0
    block[2] = 0xF0;        // second half: header 1111, x7 field 0
    int result = 0;
    CSamples const decoded = Decode(block, 0, 8, &result);
    EXPECT_EQ(31, decoded[7]);
    EXPECT_EQ(0, result);  // the second half's x7 field is 0
}

TEST(VorcCodec, EveryCodeDecodesWithoutFault)
{
    // Every block code at every width, with extreme field contents and
    // predictors: the decoder must be defined for all of them (the
    // sanitizers watch for undefined shifts and overflow).
    int const predictors[] = {0, 32767, -32768, 2147483647, -2147483647 - 1};
    for (int bits = 4; bits <= 8; ++bits) {
        for (int code = 0; code < 256; ++code) {
            for (unsigned char fill : {0x00, 0xFF, 0x55, 0x80}) {
                CBytes block(static_cast<size_t>(2 * bits), fill);
                int const second = bits == 4 ? 4 : 2;
                block[0] = static_cast<unsigned char>((code & 0xF0) | (fill & 0x0F));
                block[static_cast<size_t>(second)] = static_cast<unsigned char>(((code & 0x0F) << 4) | (fill & 0x0F));
                for (int prev : predictors) {
                    int result = 0;
                    Decode(block, prev, bits, &result);
                    EXPECT_LE(std::abs(static_cast<long long>(result)), 1LL << 20);
                }
            }
        }
    }
}

TEST(VorcCodec, UnsupportedWidthsAreRefused)
{
    CSamples input(16, 1000);
    for (int bits : {0, 3, 9, -1}) {
        compressor encoder;
        CBytes out(16, 0xAA);
        EXPECT_EQ(123, encoder.compress(input.data(), out.data(), 123, bits));
        EXPECT_EQ(CBytes(16, 0xAA), out);
        expander decoder;
        CSamples decoded(16, 7);
        EXPECT_EQ(0, decoder.expand(out.data(), decoded.data(), 123, bits));
        EXPECT_EQ(CSamples(16, 0), decoded);
    }
}

TEST(VorcCodec, RangeQuantiserEdges)
{
    // b = 8 at shift 8: step 16, offset 8.
    compressor codec;
    codec.mShift = 8;
    codec.cmp_prp(8);
    ASSERT_EQ(-16, codec.mMask);
    ASSERT_EQ(8, codec.mOffset);
    struct Case {
        const char* what;
        int v, left, right, e, expected;
    };
    Case const cases[] = {
        {"plain residual", 1000, 0, 100, 4, (950 & -16) | 8},
        {"beyond the field: its top value", 32767, 0, 0, 2, 504},
        {"beyond the field: its bottom value", -32768, 0, 0, 2, -512 + 8},
        {"above 32767: one step down", 32767, 32767, 32765, 4, 8 - 16},
        {"below -32768: one step up", -32768, -32767, -32767, 4, -8 + 16},
        {"exactly -32768 between odd neighbours: one step up", -32765, -32761, -32759, 4, -8 + 16},
        {"exactly -32768 between even neighbours: kept", -32765, -32760, -32760, 4, -8},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.expected, codec.range(c.v, c.left, c.right, c.e)) << c.what;
}
