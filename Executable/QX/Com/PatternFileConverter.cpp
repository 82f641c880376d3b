#include "QX/Com/PatternFileConverter.h"

#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "GT/Com/Endian.h"
#include "SL/Com/File/DataSource.h"

namespace QX {

namespace {

std::size_t const kRecordBytes = 8;

// The QX-310 numbering: page 0 holds banks A to F, page 1 banks G to J, each
// from code 47. The QX-310MK's: page 0 banks A to E, page 1 banks F to J.
void Renumber(unsigned char& code, unsigned char& page)
{
    int const c = code;
    int bank = 0;
    int pad = 0;
    if (page == 0) {
        int const q = (c - 47) / 12;
        pad = (c - 47) - 12 * q;
        bank = 'A' + q;
    } else if (page == 1) {
        int const q = (c - 71) / 12;
        pad = (c - 71) - 12 * q;
        bank = 'G' + q;
    }
    int result;
    if (bank > 'E') {
        page = 1;
        result = pad + 12 * (bank - 'F') + 47;
    } else {
        page = 0;
        result = pad + 12 * (bank - 'A') + 47;
    }
    code = static_cast<unsigned char>(static_cast<unsigned>(result) & 0xFF);
}

} // namespace

bool CPatternFileConverter::Convert(std::string const& path)
{
    std::vector<unsigned char> bytes;
    {
        boost::shared_ptr<std::istream> const input = SL::CFileDataSource(path, false).CreateInputStream();
        if (!input)
            return false;
        // Read through the stream, which turns a read error into badbit
        // (an iterator over its buffer would let the error escape).
        char block[4096];
        do {
            input->read(block, sizeof block);
            bytes.insert(bytes.end(), block, block + input->gcount());
        } while (input->good());
        if (input->bad())
            return false;
    }
    if (bytes.size() < kRecordBytes || bytes.size() % kRecordBytes != 0)
        return false;

    std::size_t const closing = bytes.size() - kRecordBytes;
    for (std::size_t record = 0; record < closing; record += kRecordBytes) {
        unsigned char* const event = &bytes[record];
        unsigned char code = event[0];
        unsigned char page = static_cast<unsigned char>(event[1] & 0x3F);
        if (code >= 47 && code <= 118)
            Renumber(code, page);
        event[0] = code;
        event[1] = page;
        std::swap(event[6], event[7]);
    }
    GT::ReverseByte(&bytes[closing], 2);

    boost::shared_ptr<std::ostream> const output = SL::CFileDataSource(path, false).CreateOutputStream();
    if (!output)
        return false;
    output->write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    output->flush();
    return output->good();
}

} // namespace QX
