// Converts arbitrary bytes as a copied QX-310 pattern file, in place, and
// checks the result against the renumbering table worked out independently
// here: a file of whole 8-byte records (at least one) converts with every
// event's pad code and page renumbered, bytes 6 and 7 of every event and
// bytes 0 and 1 of the closing record exchanged, nothing else changed; any
// other file is refused and left as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>

#include "GT/Linux/FileSystem.h"
#include "QX/Com/PatternFileConverter.h"

namespace {

// A file in a private folder made for this process inside the user's
// temporary folder, removed at exit.
std::string const& PatternFileFuzzPath()
{
    static std::string const sPath = [] {
        std::string const temporary = GT::GetTemporaryDirectoryName();
        if (temporary.empty()) {
            std::abort();
        }
        std::string folder = temporary + "/pattern-fuzz-XXXXXX";
        if (mkdtemp(&folder[0]) == nullptr) {
            std::abort();
        }
        static std::string const sFolder = folder;
        std::atexit([] { GT::RemoveDirectoryX(sFolder); });
        return folder + "/PTN00001.BIN";
    }();
    return sPath;
}

// The QX-310MK code and page of a QX-310 event's code and byte 1.
std::pair<int, int> PatternFileFuzzRenumber(int code, int byte1)
{
    int const page = byte1 & 0x3F;
    if (code < 47 || code > 118) {
        return std::make_pair(code, page);
    }
    if (page == 0) {
        return code <= 106 ? std::make_pair(code, 0) : std::make_pair(code - 60, 1);
    }
    if (page == 1) {
        return code == 47 ? std::make_pair(95, 0) : std::make_pair(code - 12, 1);
    }
    return std::make_pair(35, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string const path = PatternFileFuzzPath();
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    {
        std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::abort();
        }
    }
    bool const converted = QX::CPatternFileConverter().Convert(path);
    std::ifstream in(path.c_str(), std::ios::binary);
    std::string const after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    bool const whole = size >= 8 && size % 8 == 0;
    if (converted != whole) {
        __builtin_trap();
    }
    if (!whole) {
        if (after != bytes) {
            __builtin_trap();
        }
        return 0;
    }
    std::string expected = bytes;
    for (std::size_t record = 0; record + 8 < size; record += 8) {
        std::pair<int, int> const renumbered = PatternFileFuzzRenumber(static_cast<unsigned char>(bytes[record]),
                                                                      static_cast<unsigned char>(bytes[record + 1]));
        expected[record] = static_cast<char>(renumbered.first);
        expected[record + 1] = static_cast<char>(renumbered.second);
        std::swap(expected[record + 6], expected[record + 7]);
    }
    std::swap(expected[size - 8], expected[size - 7]);
    if (after != expected) {
        __builtin_trap();
    }
    return 0;
}
