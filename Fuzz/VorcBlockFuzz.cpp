// Expands arbitrary bytes as a Vorc block at a fuzzed width and predictor,
// and codes fuzzed samples and decodes them again. Nothing may crash or
// invoke undefined behaviour; a block's returned predictor must not depend on
// the predictor it was decoded with; and decoding what the encoder wrote must
// give exactly the encoder's reconstruction, inside the 16-bit range.
//
// Input layout: width selector, 4 predictor bytes, then up to 16 block bytes
// and up to 32 sample bytes (missing bytes read as zero).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "SL/Com/Codec/VorcCodec.h"

namespace {

struct VorcBlockFuzzInput {
    const uint8_t* data;
    size_t size;
    size_t at;
    uint8_t Take()
    {
        return at < size ? data[at++] : 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VorcBlockFuzzInput input{data, size, 0};
    // Mostly the widths the format knows, sometimes one it does not.
    uint8_t const selector = input.Take();
    int const bits = (selector & 0x80) ? static_cast<int>(selector & 0x0F) : 4 + selector % 5;
    uint32_t raw = 0;
    for (int i = 0; i < 4; ++i)
        raw = (raw << 8) | input.Take();
    int32_t predictor = 0;
    std::memcpy(&predictor, &raw, sizeof predictor);

    unsigned char block[16];
    for (unsigned char& byte : block)
        byte = input.Take();

    // Decode the fuzzed block with the fuzzed predictor and with others.
    SL::Private::expander expander;
    short out[16];
    int const result = expander.expand(block, out, predictor, bits);
    short other[16];
    int const fromZero = expander.expand(block, other, 0, bits);
    int const fromExtreme = expander.expand(block, other, predictor ^ 0x7FFF, bits);
    if (result != fromZero || result != fromExtreme)
        __builtin_trap();

    // Code fuzzed samples and decode them again.
    short samples[16];
    for (short& sample : samples) {
        uint16_t const high = input.Take();
        uint16_t const low = input.Take();
        sample = static_cast<short>(static_cast<uint16_t>((high << 8) | low));
    }
    int16_t const prev = static_cast<int16_t>(raw & 0xFFFF);
    SL::Private::compressor compressor;
    unsigned char coded[16];
    std::memset(coded, 0xEE, sizeof coded);
    int const encoded = compressor.compress(samples, coded, prev, bits);
    if (bits < 4 || bits > 8)
        return 0;
    for (int i = 2 * bits; i < 16; ++i)
        if (coded[i] != 0xEE)
            __builtin_trap();
    short decoded[16];
    int const decodedResult = expander.expand(coded, decoded, prev, bits);
    if (decodedResult != encoded || encoded < -32768 || encoded > 32767)
        __builtin_trap();
    for (int i = 0; i < 16; ++i) {
        int32_t const expected = compressor.mReconstructed[i];
        if (expected < -32768 || expected > 32767 || decoded[i] != expected)
            __builtin_trap();
    }
    return 0;
}
