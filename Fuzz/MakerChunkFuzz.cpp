// Reads arbitrary bytes as the maker's chunks: a WAV file whose children may
// hold an "OSTL" container, an "OSFF" file, and a bare "OSTL" container.
// Nothing may crash, hang or allocate without bound; what reads with its
// bytes in memory must write and read again with the same children.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "SL/Com/File/Dto.h"
#include "SL/Com/File/OstrelRiffWaveFileChunks.h"

namespace {

typedef SL::VARN::COstrelRiffWaveFileChunks MakerChunkFuzzChunks;
typedef boost::shared_ptr<SL::CIffContainerChunk::IChunkFactory> MakerChunkFuzzFactory;

MakerChunkFuzzFactory MakerFileFactory(bool loads)
{
    return MakerChunkFuzzFactory(new MakerChunkFuzzChunks::COstrelRiffWaveChunk::CDefaultChunkFactory(loads));
}

MakerChunkFuzzFactory MakerRecordFactory()
{
    return MakerChunkFuzzFactory(new MakerChunkFuzzChunks::COstrelChunk::CDefaultChunkFactory());
}

template <typename T>
void MakerChunkRoundTrip(T& read, T& back)
{
    std::ostringstream out;
    if (!read.Write(out)) {
        __builtin_trap();
    }
    std::istringstream again(out.str());
    if (!back.Read(again) || back.size() != read.size()) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    for (bool loads : {false, true}) {
        std::istringstream in(bytes);
        SL::CRiffWaveDto wav(MakerFileFactory(loads));
        if (wav.Read(in) && loads) {
            SL::CRiffWaveDto back(MakerFileFactory(true));
            MakerChunkRoundTrip(wav, back);
        }
    }
    {
        std::istringstream in(bytes);
        MakerChunkFuzzChunks::COstrelRiffWaveChunk osff(MakerFileFactory(true));
        if (osff.Read(in)) {
            MakerChunkFuzzChunks::COstrelRiffWaveChunk back(MakerFileFactory(true));
            MakerChunkRoundTrip(osff, back);
        }
    }
    {
        std::istringstream in(bytes);
        MakerChunkFuzzChunks::COstrelChunk ostl(MakerRecordFactory());
        if (ostl.Read(in)) {
            MakerChunkFuzzChunks::COstrelChunk back(MakerRecordFactory());
            MakerChunkRoundTrip(ostl, back);
        }
    }
    return 0;
}
