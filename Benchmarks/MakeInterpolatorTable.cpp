// Writes the source of the interpolator's stored 64-tap kernel table
// (Library/SL/Com/Convert/FirInterpolatorTable64.cpp) to standard output:
// the fitted table, every value as an exact hexadecimal floating literal.
//
//     MakeInterpolatorTable > Library/SL/Com/Convert/FirInterpolatorTable64.cpp

#include "SL/Com/Convert/FirInterpolatorTable.h"

#include <cstdio>
#include <vector>

int main() {
    std::int32_t const tapCount = 64;
    // The table is fitted when this tool runs, and its size becomes the array bound, so the
    // written array always holds exactly as many values as FitInterpolatorTable returned.
    std::vector<double> const table = SL::ConvertDetail::FitInterpolatorTable(tapCount);
    std::printf("// Written by Benchmarks/MakeInterpolatorTable: the 64-tap kernel table of\n"
                "// the interpolator as FitInterpolatorTable makes it, value for value.\n\n"
                "#include \"SL/Com/Convert/FirInterpolatorTable.h\"\n\n"
                "namespace SL {\n"
                "namespace ConvertDetail {\n\n"
                "namespace {\n\n"
                "double const kTable64[%zu] = {\n",
        table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Four values per line, each line indented by four spaces, with a newline after every
        // fourth value and after the last: ten values give lines of 4, 4 and 2. %a prints each
        // double exactly in hexadecimal, so the stored table equals the fitted one bit for bit.
        std::printf("%s%a,%s", i % 4 == 0 ? "    " : "", table[i], i % 4 == 3 || i + 1 == table.size() ? "\n" : " ");
    }
    // The written lookup returns the table only for the tap count it was made for, 64, and null
    // for any other.
    std::printf("};\n\n"
                "} // namespace\n\n"
                "double const* StoredInterpolatorTable(std::int32_t tapCount) {\n"
                "    return tapCount == %d ? kTable64 : nullptr;\n"
                "}\n\n"
                "} // namespace ConvertDetail\n"
                "} // namespace SL\n",
        static_cast<int>(tapCount));
    return 0;
}
