/*
 * Test helpers for Vorc sample files and card layouts. TestTone makes reproducible noisy sine
 * samples, and WriteVorcFile and DecodeVorcFile pass mono 16-bit data through the library's Vorc
 * iterators. WriteQx310Card lays out a volume with one file per pad channel plus an info file of
 * fixed-size records. SnapshotTree captures a folder tree as a name-to-fingerprint map so that two
 * trees can be compared, and the raw helpers convert between samples and little-endian bytes.
 */
#include "QX/Com/Qx310CardSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include <boost/make_shared.hpp>

#include "GT/Com/String.h"
#include "SL/Com/Codec/VorcFileSampleIterator.h"

namespace QxTest {

namespace {

SL::CSampleAttribute MonoAttribute(std::int32_t frames)
{
    // Mono 16-bit at 44.1 kHz in platform byte order; the frame count is the only part callers
    // choose.
    return SL::CSampleAttribute(SL::CBitDepth(SL::CBitDepth::eInteger16), 44100.0, 1, frames,
                                GT::CEndianness::sPlatform);
}

bool FlushLast(SL::CVorcFileOutputSampleIterator& iterator, GT::CRange<std::int32_t> const&)
{
    // Matches the flush callback that the output iterator takes; the range is ignored and the
    // final flush's result is answered.
    return iterator.FinalFlush();
}

void PutU32(std::string& out, std::uint32_t value)
{
    // Big-endian: 0x01020304 is written as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

void PutU16(std::string& out, std::uint16_t value)
{
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

// Size and a 64-bit FNV-1a hash: short enough to print when trees differ.
std::string Fingerprint(std::string const& contents)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (char c : contents) {
        // The unsigned char cast keeps bytes above 0x7F from sign-extending before they are mixed
        // in.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return GT::FormatString("%zu bytes, %016llx", contents.size(), static_cast<unsigned long long>(hash));
}

void Walk(std::filesystem::path const& root, std::filesystem::path const& folder,
          std::map<std::string, std::string>& items)
{
    std::error_code error;
    // The error_code overload yields no entries for a folder it cannot open instead of throwing.
    for (auto const& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string const relative = entry.path().lexically_relative(root).string();
        auto const status = entry.symlink_status();
        // symlink_status describes the link itself, so links are recorded by their target text and
        // never followed, even to directories.
        if (std::filesystem::is_symlink(status)) {
            items[relative] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        } else if (std::filesystem::is_directory(status)) {
            items[relative] = "<dir>";
            Walk(root, entry.path(), items);
        } else {
            items[relative] = Fingerprint(ReadBytes(entry.path().string()));
        }
    }
}

} // namespace

CSamples TestTone(int frames, double cyclesPerFrame, double amplitude, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-0.02, 0.02);
    CSamples samples;
    for (int i = 0; i < frames; ++i) {
        // Noise of ±0.02 scaled by 5 adds up to ±10% of the amplitude, so amplitude 12000 peaks
        // near 12000·(0.9 + 0.1) = 12000. The seed makes the sequence repeat from run to run on a
        // given build.
        double const value = amplitude * (0.9 * std::sin(2.0 * M_PI * cyclesPerFrame * i) + noise(random) * 5.0);
        // Values are rounded, then clamped to the short range before the cast.
        samples.push_back(static_cast<short>(std::max(-32768.0, std::min(32767.0, std::round(value)))));
    }
    return samples;
}

bool WriteVorcFile(std::string const& path, CSamples const& samples, int bits)
{
    boost::shared_ptr<std::ofstream> file =
        boost::make_shared<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    if (!*file)
        return false;
    std::vector<boost::shared_ptr<std::ostream>> streams(1, file);
    SL::CVorcFileOutputSampleIterator output(bits, MonoAttribute(static_cast<std::int32_t>(samples.size())),
                                             std::vector<int>(1, 1), streams,
                                             GT::CRange<std::int32_t>(0, 2147483647), &FlushLast);
    for (short sample : samples) {
        // An iterator that stops accepting before every sample is written makes the write fail.
        if (!output.HasNext())
            return false;
        output.Set(sample);
        output.Next();
    }
    return output.Finalize() && output.IsValid();
}

CSamples DecodeVorcFile(std::string const& path, int bits, std::int32_t frames)
{
    boost::shared_ptr<std::ifstream> file = boost::make_shared<std::ifstream>(path, std::ios::binary);
    // A file that cannot be opened gives an empty result rather than failing, so callers check the
    // size.
    if (!*file)
        return CSamples();
    std::vector<boost::shared_ptr<std::istream>> streams(1, file);
    SL::CVorcFileInputSampleIterator input(bits, MonoAttribute(frames), std::vector<int>(1, 1), streams, 0);
    CSamples samples;
    while (input.HasNext()) {
        samples.push_back(input.Get());
        input.Next();
    }
    return samples;
}

std::string Qx310RecordBytes(CQx310Record const& record)
{
    std::string out;
    PutU32(out, record.mLoopStart);
    PutU32(out, record.mLoopEnd);
    PutU32(out, record.mEnd);
    out += static_cast<char>(record.mLofi);
    out += static_cast<char>(record.mStereo);
    out += static_cast<char>(record.mSwitch);
    out += static_cast<char>(record.mFlag1);
    out += static_cast<char>(record.mFlag2);
    out += static_cast<char>(record.mLevel);
    PutU16(out, record.mTempo1);
    out += static_cast<char>(record.mSelector);
    PutU16(out, record.mTempo2);
    return out;
}

bool WriteQx310Card(std::string const& volume, std::vector<CQx310Pad> const& pads)
{
    std::string const folder = volume + "/OSTREL/QX310";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return false;
    // All 96 records are written, and pads not given keep default-constructed records.
    std::vector<CQx310Record> records(96);
    for (CQx310Pad const& pad : pads) {
        // The index is bank·12 + pad, so bank 1 pad 3 is 15 and its files are SMP000FL.QXD and
        // SMP000FR.QXD.
        int const index = pad.mBank * 12 + pad.mPad;
        records[static_cast<std::size_t>(index)] = pad.mRecord;
        // Lo-fi pads are stored at 4 bits, all others at 8.
        int const bits = pad.mRecord.mLofi ? 4 : 8;
        for (std::size_t c = 0; c < pad.mChannels.size(); ++c) {
            // Channel 0 is named L and every later channel R.
            std::string const name = folder + GT::FormatString("/SMP%04X%s.QXD", index, c == 0 ? "L" : "R");
            if (!WriteVorcFile(name, pad.mChannels[c], bits))
                return false;
        }
    }
    std::string info;
    for (CQx310Record const& record : records)
        info += Qx310RecordBytes(record);
    WriteBytes(folder + "/TRLINFO0.QXD", info);
    // WriteBytes reports nothing, so success is judged by reading back 96·23 = 2208 bytes.
    return ReadBytes(folder + "/TRLINFO0.QXD").size() == 96 * 23;
}

std::map<std::string, std::string> SnapshotTree(std::string const& folder)
{
    std::map<std::string, std::string> items;
    Walk(folder, folder, items);
    return items;
}

void WriteBytes(std::string const& path, std::string const& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(std::string const& path)
{
    std::ifstream file(path, std::ios::binary);
    // A missing file reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string RawBytes(CSamples const& interleaved)
{
    std::string raw;
    for (short s : interleaved) {
        // Low byte first: −2 becomes FE FF.
        raw += static_cast<char>(s & 0xFF);
        raw += static_cast<char>((s >> 8) & 0xFF);
    }
    return raw;
}

CSamples FromRaw(std::string const& raw)
{
    CSamples samples;
    // Only whole pairs are read, so a trailing odd byte is dropped and 5 bytes give 2 samples.
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
        samples.push_back(static_cast<short>(static_cast<unsigned char>(raw[i]) |
                                             (static_cast<unsigned char>(raw[i + 1]) << 8)));
    return samples;
}

CSamples Interleave(CSamples const& left, CSamples const& right)
{
    CSamples out;
    // The frame count follows left; right must hold at least as many samples.
    for (std::size_t i = 0; i < left.size(); ++i) {
        out.push_back(left[i]);
        out.push_back(right[i]);
    }
    return out;
}

} // namespace QxTest
