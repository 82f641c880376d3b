#pragma once

// Audio files written by sox at test time, in a given file type and sample
// encoding, and their exact samples as sox extracts them.

#include <cstdint>
#include <string>
#include <vector>

namespace QxTest {

// A file type and sample encoding that sox writes, with the sample-format
// code the system gives it.
struct CSoxFormat {
    std::string mName;
    std::string mType;                   // sox file type: wav, wavpcm, aiff
    std::vector<std::string> mEncoding;  // e.g. -e signed-integer -b 16
    int mCode;                           // the sample-format code
};

// The formats sox writes as plain (tag 1 or 3) WAVs and as AIFFs.
std::vector<CSoxFormat> WavFormats();
std::vector<CSoxFormat> AiffFormats();
// The WAV formats, then the AIFF ones.
std::vector<CSoxFormat> AllFormats();

// A two-tone test signal of `frames` frames written by sox; false when sox
// fails.
bool MakeSoxFile(std::string const& path, CSoxFormat const& format, int channels, int rate, int frames);

// The file's samples in stored order, each as the value of its own format
// (unsigned 8-bit from 0 to 255, 24-bit sign-extended, floats as they are),
// extracted by sox as raw little-endian data.
std::vector<double> SoxSamples(std::string const& path, CSoxFormat const& format);

// Decodes raw little-endian samples of a format code.
std::vector<double> DecodeRaw(std::vector<unsigned char> const& bytes, int code);

}  // namespace QxTest
