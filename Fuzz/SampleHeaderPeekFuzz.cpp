// Peeks arbitrary bytes as the header of a card folder's sample file, the way
// the controller peeks a file before importing it, and asks the QX-310MK
// controller what it would make of the wave: nothing may crash, hang or
// allocate without bound, and a peeked wave is a WAV or an AIFF header of a
// wave without samples.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "GT/Linux/FileSystem.h"
#include "QX/Com/ControllerQx310mk.h"
#include "QX/Com/Model.h"
#include "SL/Com/Model/Wave.h"

namespace {

// A file in a private folder made for this process inside the user's
// temporary folder, removed at exit.
std::string const& SampleHeaderPeekFuzzPath()
{
    static std::string const sPath = [] {
        std::string const temporary = GT::GetTemporaryDirectoryName();
        if (temporary.empty()) {
            std::abort();
        }
        std::string folder = temporary + "/peek-fuzz-XXXXXX";
        if (mkdtemp(&folder[0]) == nullptr) {
            std::abort();
        }
        static std::string const sFolder = folder;
        std::atexit([] { GT::RemoveDirectoryX(sFolder); });
        return folder + "/A0000001.WAV";
    }();
    return sPath;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string const path = SampleHeaderPeekFuzzPath();
    {
        std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
        if (!out.flush()) {
            std::abort();
        }
    }
    QX::AController::CPeekResult const peek = QX::AController::PeekWave(path);
    if (!peek.first) {
        return 0;
    }
    if (!(peek.second == SL::CWaveFileFormat::RiffWave) && !(peek.second == SL::CWaveFileFormat::FormAiff)) {
        __builtin_trap();
    }
    static QX::CModel sModel(QX::eTargetQx310mk);
    static QX::CControllerQx310mk sController(&sModel, nullptr, nullptr);
    if (sController.CanImport(*peek.first)) {
        (void)QX::CControllerQx310mk::ToTargetFrameCount(*peek.first);
        (void)sController.ComputeImportedWaveByteSize(*peek.first, peek.second);
    }
    return 0;
}
