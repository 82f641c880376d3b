// Writes the source of the FFT's stored rotator table for transforms of
// 65536 values (Library/SL/Com/Convert/FftRotatorTable65536.cpp) to standard
// output: the table as CFftProcessorPrimitive::MakeRotatorTable builds it,
// every part of every factor as an exact hexadecimal floating literal.
//
//     MakeRotatorTable > Library/SL/Com/Convert/FftRotatorTable65536.cpp

#include "SL/Com/Convert/FftProcessorPrimitive.h"
#include "SL/Com/Convert/FftRotatorTable.h"

#include <cstdio>

namespace {

// The processor keeps its table to itself; a subclass may read it.
class CTableReader : public SL::CFftProcessorPrimitive {
public:
    CComplexVector const& Build(std::int32_t length) {
        MakeRotatorTable(length);
        return mRotatorTable;
    }
};

} // namespace

int main() {
    std::int32_t const length = SL::ConvertDetail::kStoredRotatorLength;
    CTableReader reader;
    CTableReader::CComplexVector const& table = reader.Build(length);
    std::printf("// Written by Benchmarks/MakeRotatorTable: the FFT's rotator table for\n"
                "// transforms of %d values as MakeRotatorTable builds it, value for value.\n\n"
                "#include \"SL/Com/Convert/FftRotatorTable.h\"\n\n"
                "namespace SL {\n"
                "namespace ConvertDetail {\n\n"
                "namespace {\n\n"
                "// Factor k as its real part at 2 k and its imaginary part at 2 k + 1.\n"
                "double const kRotators[%zu] = {\n",
        static_cast<int>(length), 2u * table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        std::printf("%s%a, %a,%s", i % 2 == 0 ? "    " : "", table[i].real(), table[i].imag(),
            i % 2 == 1 || i + 1 == table.size() ? "\n" : " ");
    }
    std::printf("};\n\n"
                "} // namespace\n\n"
                "double const* StoredRotatorTable() {\n"
                "    return kRotators;\n"
                "}\n\n"
                "} // namespace ConvertDetail\n"
                "} // namespace SL\n");
    return 0;
}
