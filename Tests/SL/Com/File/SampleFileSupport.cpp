/*
 * Produces audio fixtures made by sox, plus reference samples for them. Two tables pair a name, a
 * sox file type and sox encoding flags with the bit-depth code the system uses, and AllFormats
 * joins them. MakeSoxFile has sox synthesise a tone in one of those formats. SoxSamples has sox
 * convert a file to raw little-endian data in the same encoding, and DecodeRaw turns that data
 * into doubles, with mCode choosing both the byte width and the decoding.
 */
#include "SL/Com/File/SampleFileSupport.h"

#include <cstring>

#include "SL/Com/File/AudioFixtureSupport.h"
#include "SL/Com/Model/BitDepth.h"

namespace QxTest {

namespace {

// Builds sox's encoding flags; for example ("signed-integer", 16) gives {"-e", "signed-integer",
// "-b", "16"}.
std::vector<std::string> Encoding(char const* kind, int bits)
{
    return {"-e", kind, "-b", std::to_string(bits)};
}

}  // namespace

// Only the 8-bit entry is unsigned, so it carries eInteger8 rather than eInteger8S.
std::vector<CSoxFormat> WavFormats()
{
    return {
        {"u8", "wavpcm", Encoding("unsigned-integer", 8), SL::CBitDepth::eInteger8},
        {"s16", "wavpcm", Encoding("signed-integer", 16), SL::CBitDepth::eInteger16},
        {"s24", "wavpcm", Encoding("signed-integer", 24), SL::CBitDepth::eInteger24},
        {"s32", "wavpcm", Encoding("signed-integer", 32), SL::CBitDepth::eInteger32},
        {"f32", "wavpcm", Encoding("floating-point", 32), SL::CBitDepth::eFloat32},
        {"f64", "wavpcm", Encoding("floating-point", 64), SL::CBitDepth::eFloat64},
    };
}

// Only integer encodings; the 8-bit entry is signed (eInteger8S).
std::vector<CSoxFormat> AiffFormats()
{
    return {
        {"s8", "aiff", Encoding("signed-integer", 8), SL::CBitDepth::eInteger8S},
        {"s16", "aiff", Encoding("signed-integer", 16), SL::CBitDepth::eInteger16},
        {"s24", "aiff", Encoding("signed-integer", 24), SL::CBitDepth::eInteger24},
        {"s32", "aiff", Encoding("signed-integer", 32), SL::CBitDepth::eInteger32},
    };
}

bool MakeSoxFile(std::string const& path, CSoxFormat const& format, int channels, int rate, int frames)
{
    // -D turns off sox dithering so samples are exact. Rate and channels come before -n, so they
    // describe the null input that synth fills.
    std::vector<std::string> args = {"-D", "-r", std::to_string(rate), "-c", std::to_string(channels), "-n"};
    args.insert(args.end(), format.mEncoding.begin(), format.mEncoding.end());
    // The encoding and -t options sit just before path, so they apply to the output. The "s"
    // suffix counts samples per channel, which makes the length a number of frames.
    args.insert(args.end(), {"-t", format.mType, path, "synth", std::to_string(frames) + "s", "sine",
                             "440", "sine", "1250", "gain", "-1"});
    return Sox(args);
}

std::vector<double> SoxSamples(std::string const& path, CSoxFormat const& format)
{
    CTempFolder folder;
    std::string const raw = folder.File("samples.raw");
    // -L forces little-endian output, and reusing the encoding keeps each sample in its stored
    // form, which is what DecodeRaw expects.
    std::vector<std::string> args = {"-D", path, "-t", "raw", "-L"};
    args.insert(args.end(), format.mEncoding.begin(), format.mEncoding.end());
    args.push_back(raw);
    if (!Sox(args)) {
        return {};
    }
    return DecodeRaw(ReadFile(raw), format.mCode);
}

std::vector<double> DecodeRaw(std::vector<unsigned char> const& bytes, int code)
{
    std::vector<double> out;
    // A width of 0 ends the loop at once and gives an empty result. A trailing partial sample is
    // dropped: 5 bytes at width 2 give two samples.
    std::size_t const width = static_cast<std::size_t>(SL::CBitDepth::ToByteWidth(code));
    for (std::size_t i = 0; width > 0 && i + width <= bytes.size(); i += width) {
        unsigned char const* p = bytes.data() + i;
        switch (code) {
        case SL::CBitDepth::eInteger8:
            out.push_back(p[0]);
            break;
        case SL::CBitDepth::eInteger8S:
            // The byte is read as signed, so 0xFF gives -1, while eInteger8 keeps it as 255.
            out.push_back(static_cast<signed char>(p[0]));
            break;
        case SL::CBitDepth::eInteger16:
            out.push_back(static_cast<std::int16_t>(p[0] | (p[1] << 8)));
            break;
        case SL::CBitDepth::eInteger24: {
            // Sign extension by hand: 0xFFFFFF has bit 23 set, so 0xFFFFFF - 0x1000000 = -1.
            std::int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
            if (v & 0x800000) {
                v -= 0x1000000;
            }
            out.push_back(v);
            break;
        }
        case SL::CBitDepth::eInteger32: {
            // Shifting as uint32 keeps bit 31 away from a signed int; the final cast then turns
            // 0xFFFFFFFF into -1.
            std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
            out.push_back(static_cast<std::int32_t>(u));
            break;
        }
        case SL::CBitDepth::eFloat32: {
            float f;
            std::memcpy(&f, p, 4);  // little-endian host
            out.push_back(f);
            break;
        }
        case SL::CBitDepth::eFloat64: {
            double d;
            std::memcpy(&d, p, 8);
            out.push_back(d);
            break;
        }
        // Any other code throws away samples already decoded and returns empty.
        default:
            return {};
        }
    }
    return out;
}

std::vector<CSoxFormat> AllFormats()
{
    std::vector<CSoxFormat> formats = WavFormats();
    std::vector<CSoxFormat> const aiff = AiffFormats();
    formats.insert(formats.end(), aiff.begin(), aiff.end());
    return formats;
}

}  // namespace QxTest
