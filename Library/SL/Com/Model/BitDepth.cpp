/*
 * Defines the name table of the sample-format enumeration, the named format constants and the
 * out-of-line POINT64 limits. It also defines the derived queries. GetDigits reads the significant
 * binary digits from the code's width field, or from a fixed table for the floating, complex and
 * point kinds. ToAbbreviation shortens the enumeration's name. ResolutionLess orders formats by
 * digits, and on a tie by a kind rank.
 */
#include "SL/Com/Model/BitDepth.h"

template <>
GT::CStringTable const& GT::CEnumeration<SL::CBitDepth>::sNames()
{
    // These eleven entries give each code its name for the enumeration's ToString.
    static GT::CStringTable::Entry const sEntries[] = {
        GT::CStringTable::Entry(SL::CBitDepth::eNone, "NONE"),
        GT::CStringTable::Entry(SL::CBitDepth::eInteger8S, "INTEGER8S"),
        GT::CStringTable::Entry(SL::CBitDepth::eInteger8, "INTEGER8"),
        GT::CStringTable::Entry(SL::CBitDepth::eInteger16, "INTEGER16"),
        GT::CStringTable::Entry(SL::CBitDepth::eInteger24, "INTEGER24"),
        GT::CStringTable::Entry(SL::CBitDepth::eInteger32, "INTEGER32"),
        GT::CStringTable::Entry(SL::CBitDepth::eFloat32, "FLOAT32"),
        GT::CStringTable::Entry(SL::CBitDepth::eFloat64, "FLOAT64"),
        GT::CStringTable::Entry(SL::CBitDepth::eComplex32, "COMPLEX32"),
        GT::CStringTable::Entry(SL::CBitDepth::eComplex64, "COMPLEX64"),
        GT::CStringTable::Entry(SL::CBitDepth::ePoint64, "POINT64"),
    };
    static GT::CStringTable const sTable(sEntries, static_cast<int>(sizeof sEntries / sizeof sEntries[0]),
        GT::CStringTable::Entry(-1, std::string()));
    return sTable;
}

namespace SL {

CBitDepth const CBitDepth::None(CBitDepth::eNone);
CBitDepth const CBitDepth::Integer8S(CBitDepth::eInteger8S);
CBitDepth const CBitDepth::Integer8(CBitDepth::eInteger8);
CBitDepth const CBitDepth::Integer16(CBitDepth::eInteger16);
CBitDepth const CBitDepth::Integer24(CBitDepth::eInteger24);
CBitDepth const CBitDepth::Integer32(CBitDepth::eInteger32);
CBitDepth const CBitDepth::Float32(CBitDepth::eFloat32);
CBitDepth const CBitDepth::Float64(CBitDepth::eFloat64);
CBitDepth const CBitDepth::Complex32(CBitDepth::eComplex32);
CBitDepth const CBitDepth::Complex64(CBitDepth::eComplex64);
CBitDepth const CBitDepth::Point64(CBitDepth::ePoint64);

// The POINT64 limits are defined here as out-of-line constants. The maximum holds the largest
// double and the minimum the smallest positive normal double in the first component, following the
// floating-point formats.
CSampleTraits<CBitDepth::ePoint64>::Type const CSampleTraits<CBitDepth::ePoint64>::sMaximumValue(
    std::numeric_limits<double>::max(), 0.0);
CSampleTraits<CBitDepth::ePoint64>::Type const CSampleTraits<CBitDepth::ePoint64>::sMidpointValue(0.0, 0.0);
CSampleTraits<CBitDepth::ePoint64>::Type const CSampleTraits<CBitDepth::ePoint64>::sMinimumValue(
    std::numeric_limits<double>::min(), 0.0);

CBitDepth::CBitDepth() : GT::CEnumeration<CBitDepth>() {}

CBitDepth::CBitDepth(int code) : GT::CEnumeration<CBitDepth>(code) {}

CBitDepth::CBitDepth(CBitDepth const& other) : GT::CEnumeration<CBitDepth>(other) {}

CBitDepth& CBitDepth::operator=(CBitDepth const& other)
{
    GT::CEnumeration<CBitDepth>::operator=(other);
    return *this;
}

int CBitDepth::GetDigits() const
{
    int const code = GetValue();
    // For the integer kinds, the width field is the digit count: INTEGER24 gives 0x10018 & 0xFFFF
    // = 24. INTEGER8's unsigned bit lies outside the width mask, so it gives 8. NONE gives 0.
    if ((code & (eKindFloat | eKindComplex | eKindPoint)) != 0) {
        switch (code) {
        case eFloat32:
        case eComplex32:
            return 24;
        case eFloat64:
        case eComplex64:
        case ePoint64:
            return 53;
        default:
            // A code with a non-integer kind bit that is not listed above gets 0 digits.
            return 0;
        }
    }
    return code & eWidthMask;
}

std::string CBitDepth::ToAbbreviation() const
{
    std::string const name = ToString();
    std::string result;
    if (name.empty()) {
        return result;
    }
    // The name's first letter plus everything from its first digit on: INTEGER8S gives I + 8S =
    // I8S. A name with no digit, such as NONE, gives just N, and an empty name gives an empty
    // string.
    result += name[0];
    std::string::size_type const digit = name.find_first_of("0123456789");
    if (digit != std::string::npos) {
        result += name.substr(digit);
    }
    return result;
}

namespace {

// Integer first, then floating point and point, then complex, then the rest.
int KindOrder(int code)
{
    // The kind mask stops below bit 31, so INTEGER8's unsigned flag does not change its rank. NONE
    // has no kind bits and ranks 3.
    switch (code & CBitDepth::eKindMask) {
    case CBitDepth::eKindInteger:
        return 0;
    case CBitDepth::eKindFloat:
    case CBitDepth::eKindPoint:
        return 1;
    case CBitDepth::eKindComplex:
        return 2;
    default:
        return 3;
    }
}

} // namespace

bool CBitDepth::ResolutionLess(CBitDepth const& other) const
{
    int const digits = GetDigits();
    int const otherDigits = other.GetDigits();
    // For example, INTEGER24 against FLOAT32 ties at 24 digits, and integer rank 0 < float rank 1
    // gives true. Equal formats give false, so the order is strict.
    if (digits != otherDigits) {
        return digits < otherDigits;
    }
    return KindOrder(GetValue()) < KindOrder(other.GetValue());
}

} // namespace SL
