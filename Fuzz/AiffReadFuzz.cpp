// Reads arbitrary bytes as an AIFF file, with the sample bytes loaded and
// left in the stream, and writes what was read back out: nothing may crash,
// hang or allocate without bound, and a file read with its bytes in memory
// must write and read again with the same children.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "SL/Com/File/Dto.h"
#include "SL/Com/File/FormAiffFileChunks.h"

namespace {

boost::shared_ptr<SL::CIffContainerChunk::IChunkFactory> AiffReadFuzzFactory(bool loads)
{
    return boost::shared_ptr<SL::CIffContainerChunk::IChunkFactory>(
        new SL::CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory(loads));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    for (bool loads : {false, true}) {
        std::istringstream in(bytes);
        SL::CFormAiffDto dto(AiffReadFuzzFactory(loads));
        const bool sniffed = dto.CanRead(in);
        const bool read = dto.Read(in);
        if (read && !sniffed) {
            __builtin_trap();
        }
        if (read && loads) {
            std::ostringstream out;
            if (!dto.Write(out)) {
                __builtin_trap();
            }
            std::istringstream again(out.str());
            SL::CFormAiffDto back(AiffReadFuzzFactory(true));
            if (!back.Read(again) || back.size() != dto.size()) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
