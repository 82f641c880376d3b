// Converts one WAV or AIFF file to a 16-bit 44.1 kHz WAV the way an import
// does (FFT anti-aliasing, blocks of 57344 frames with margins of 4096) and
// prints the wall-clock time the conversion took.
//
//     ConvertBenchmark <source> <destination>

#include "SL/Com/Convert/FileSampleAttributeConverter.h"
#include "SL/Com/File/FileSampleBufferFactory.h"
#include "SL/Com/Model/BitDepth.h"
#include "SL/Com/Model/SampleAttribute.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <source> <destination>\n", argc > 0 ? argv[0] : "ConvertBenchmark");
        return 2;
    }
    SL::CFileSampleAttributeConverter converter(SL::CWaveFileFormat::RiffWave,
        SL::CBitDepth(SL::CBitDepth::eInteger16), 44100.0, SL::CFileSampleAttributeConverter::eAntialiasingFft,
        57344, 4096, nullptr);
    boost::shared_ptr<SL::IFileSampleBufferFactory> const factory(new SL::CFileSampleBufferFactory());
    auto const begin = std::chrono::steady_clock::now();
    SL::CFileSampleAttributeConverter::EError const result = converter.Convert(argv[1], argv[2], factory, false);
    auto const end = std::chrono::steady_clock::now();
    if (result != SL::CFileSampleAttributeConverter::eConverted) {
        std::fprintf(stderr, "conversion failed (result %d)\n", static_cast<int>(result));
        return 1;
    }
    std::printf("%.6f\n", std::chrono::duration<double>(end - begin).count());
    return 0;
}
