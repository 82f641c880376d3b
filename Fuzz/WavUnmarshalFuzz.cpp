// Reads arbitrary bytes as a RIFF WAVE file, with the sample bytes loaded and
// left in the stream, and turns what was read into waves (in the file's own
// format and forced to others) and a loaded wave back into a file: nothing
// may crash, hang, divide by zero or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "SL/Com/File/Dto.h"
#include "SL/Com/File/RiffWaveFileChunks.h"
#include "SL/Com/File/WaveMarshaller.h"

namespace {

boost::shared_ptr<SL::CIffContainerChunk::IChunkFactory> WavUnmarshalFuzzFactory(bool loads)
{
    return boost::shared_ptr<SL::CIffContainerChunk::IChunkFactory>(
        new SL::CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory(loads));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    // Header only as the import peek reads it (forced to FLOAT64); with the
    // samples in memory in the file's own format, forced to the other 8-bit
    // signedness, and written back.
    SL::CBitDepth const* const headerDepths[] = {&SL::CBitDepth::Float64};
    SL::CBitDepth const* const loadedDepths[] = {&SL::CBitDepth::None, &SL::CBitDepth::Integer8S};
    for (bool loads : {false, true}) {
        std::istringstream in(bytes);
        SL::CRiffWaveDto dto(WavUnmarshalFuzzFactory(loads));
        if (!dto.Read(in)) {
            continue;
        }
        for (SL::CBitDepth const* depth : loads ? std::vector<SL::CBitDepth const*>(loadedDepths, loadedDepths + 2)
                                                : std::vector<SL::CBitDepth const*>(headerDepths, headerDepths + 1)) {
            std::unique_ptr<SL::IWave> wave = SL::Private::CWaveMarshallerToRiffWaveDtoX::Unmarshall(dto, *depth);
            if (!wave) {
                continue;
            }
            if (wave->Channels().empty() || wave->GetLocation().mBegin != 0 || wave->GetLocation().mEnd < 0) {
                __builtin_trap();  // a wave is made only over channels, from frame 0
            }
            if (loads && *depth == SL::CBitDepth::None) {
                std::unique_ptr<SL::CRiffWaveDto> back =
                    SL::Private::CWaveMarshallerToRiffWaveDtoX::Marshall(*wave, SL::CBitDepth::None);
                if (back) {
                    std::ostringstream out;
                    (void)back->Write(out);
                }
            }
        }
    }
    return 0;
}
