// Writes the source of the FFT's stored rotator tables
// (Library/SL/Com/Convert/FftRotatorTable65536.cpp) to standard output: the
// table for transforms of 65536 values as
// CFftProcessorPrimitive::MakeRotatorTable builds it, and every fourth factor
// of it on its own, every part of every factor as an exact hexadecimal
// floating literal, and the span factors the unordered transforms keep, taken
// from it.
//
//     MakeRotatorTable > Library/SL/Com/Convert/FftRotatorTable65536.cpp

#include "SL/Com/Convert/FftProcessorPrimitive.h"
#include "SL/Com/Convert/FftRotatorTable.h"

#include <complex>
#include <cstdio>
#include <vector>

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
    std::int32_t const shortLength = SL::ConvertDetail::kShortRotatorLength;
    std::size_t const stride = static_cast<std::size_t>(length / shortLength);
    std::printf("// Written by Benchmarks/MakeRotatorTable: the FFT's rotator table for\n"
                "// transforms of %d values as MakeRotatorTable builds it, value for value,\n"
                "// every %zuth factor of it for transforms of up to %d values, and the span\n"
                "// factors the unordered transforms keep, taken from it.\n\n"
                "#include \"SL/Com/Convert/FftRotatorTable.h\"\n\n"
                "namespace SL {\n"
                "namespace ConvertDetail {\n\n"
                "namespace {\n\n"
                "// Factor k as its real part at 2 k and its imaginary part at 2 k + 1.\n",
        static_cast<int>(length), stride, static_cast<int>(shortLength));
    auto print = [](char const* name, CTableReader::CComplexVector const& table, std::size_t step) {
        std::size_t const count = table.size() / step;
        std::printf("double const %s[%zu] = {\n", name, 2u * count);
        for (std::size_t i = 0; i < count; ++i) {
            std::complex<double> const w = table[i * step];
            std::printf("%s%a, %a,%s", i % 2 == 0 ? "    " : "", w.real(), w.imag(),
                i % 2 == 1 || i + 1 == count ? "\n" : " ");
        }
        std::printf("};\n\n");
    };
    print("kRotators", table, 1u);
    print("kShortRotators", table, stride);
    std::size_t const spanLength = static_cast<std::size_t>(SL::ConvertDetail::kStoredSpanLength);
    std::vector<double> spans(4u * spanLength, 0.0);
    SL::ConvertDetail::FillSpanFactors(
        spans.data(), reinterpret_cast<double const*>(table.data()), static_cast<std::size_t>(length), spanLength);
    std::printf("// The span factors, laid out as FillSpanFactors lays them out.\n"
                "double const kSpanFactors[%zu] = {\n", spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        std::printf("%s%a,%s", i % 4 == 0 ? "    " : "", spans[i], i % 4 == 3 || i + 1 == spans.size() ? "\n" : " ");
    }
    std::printf("};\n\n");
    std::printf("} // namespace\n\n"
                "double const* StoredRotatorTable(std::int32_t length) {\n"
                "    return length == kStoredRotatorLength ? kRotators\n"
                "                                          : length == kShortRotatorLength ? kShortRotators : nullptr;\n"
                "}\n\n"
                "double const* StoredSpanFactors() {\n"
                "    return kSpanFactors;\n"
                "}\n\n"
                "} // namespace ConvertDetail\n"
                "} // namespace SL\n");
    return 0;
}
