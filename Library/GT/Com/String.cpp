#include "GT/Com/String.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale.h>
#include <sstream>

#include "GT/Com/Numeric.h"

namespace GT {

namespace {

// ---- The C locale for number texts -------------------------------------

locale_t CLocale()
{
    // Created once on first use and never freed. If newlocale fails, the cached value is
    // (locale_t)0, and CCLocaleScope then leaves the thread's locale alone.
    static locale_t const sLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return sLocale;
}

// Makes the calling thread use the C locale for the lifetime of the scope, so
// that printf and scanf number conversions never see the user's decimal comma.
class CCLocaleScope {
public:
    // mPrevious stays 0 when no C locale is available, which tells the destructor there is nothing
    // to restore.
    CCLocaleScope() : mPrevious(static_cast<locale_t>(0))
    {
        locale_t const c = CLocale();
        if (c != static_cast<locale_t>(0)) {
            // uselocale returns the locale the thread used before, which may be the global one;
            // the destructor puts it back.
            mPrevious = uselocale(c);
        }
    }
    ~CCLocaleScope()
    {
        if (mPrevious != static_cast<locale_t>(0)) {
            uselocale(mPrevious);
        }
    }
    // A copy would hand the same previous locale to a second destructor, which would restore it a
    // second time.
    CCLocaleScope(CCLocaleScope const&) = delete;
    CCLocaleScope& operator=(CCLocaleScope const&) = delete;

private:
    locale_t mPrevious;
};

// printf into a std::string of any length, in the C locale.
std::string PrintC(char const* format, ...) __attribute__((format(printf, 1, 2)));
std::string PrintC(char const* format, ...)
{
    CCLocaleScope scope;
    char small[128];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf returns the full length the output needs, without the terminator, even when the
    // buffer is too small. For "0x7FFFFFFF", count is 10.
    int const count = std::vsnprintf(small, sizeof(small), format, arguments);
    va_end(arguments);
    if (count < 0) {
        return std::string();
    }
    // A count below 128 means the whole text and its terminator fit in the stack buffer.
    if (static_cast<std::size_t>(count) < sizeof(small)) {
        return std::string(small, static_cast<std::size_t>(count));
    }
    // The extra byte is room for vsnprintf's terminator. For a 200-character result, 201 bytes are
    // allocated and the text is formatted a second time.
    std::string text(static_cast<std::size_t>(count) + 1, '\0');
    // The first vsnprintf used up the argument list, so it must be started again before it is
    // reused.
    va_start(arguments, format);
    int const again = std::vsnprintf(&text[0], text.size(), format, arguments);
    va_end(arguments);
    // The second pass must produce the same length as the first; otherwise an empty text is
    // returned.
    if (again != count) {
        return std::string();
    }
    // Drops the terminator slot so that size() equals the text length.
    text.resize(static_cast<std::size_t>(count));
    return text;
}

// ---- ASCII classification (the C locale's rules) -----------------------

bool IsSpace(char c)
{
    // The six characters that isspace accepts in the C locale, tested directly so that the result
    // never depends on the current locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char ToLowerChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char ToUpperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

int HexDigitValue(char c)
{
    // Returns -1 for any character that is not a hexadecimal digit; callers treat a negative value
    // as a rejection.
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

int Sign(int comparison)
{
    // std::string::compare may return any negative or positive value; callers get exactly -1, 0 or
    // 1.
    return comparison < 0 ? -1 : (comparison > 0 ? 1 : 0);
}

// ---- 32-bit integers ---------------------------------------------------

// Whether a number text as "%li" reads it (blanks, a sign, then "0x") is
// hexadecimal.
bool IsHexText(char const* text)
{
    while (IsSpace(*text)) {
        ++text;
    }
    // Only one sign is skipped, matching what "%lli" accepts in front of the digits.
    if (*text == '+' || *text == '-') {
        ++text;
    }
    // text[1] is read only when text[0] is '0', so at worst it is the terminator.
    return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// The largest value a number text may have: a hexadecimal text is a 32-bit
// pattern and may reach 2^32 - 1 (so "0xFFFFFFFF" reads back as -1, as
// ToString writes it); a decimal or octal text is a value and must fit.
long long UpperLimit(char const* text)
{
    // Example: "  -0x10" counts as hexadecimal and is allowed up to 4294967295, while "4294967295"
    // as decimal text is refused.
    return IsHexText(text) ? static_cast<long long>(UINT32_MAX) : static_cast<long long>(INT32_MAX);
}

// A scanned 64-bit value taken as a 32-bit number: -2^31 .. upper give their
// 32-bit pattern, anything else does not fit.
bool Fit32(long long scanned, long long upper, std::int32_t& value)
{
    // The lower bound is INT32_MIN for both kinds of text, so a hexadecimal text with a sign can
    // still give a negative value.
    if (scanned < static_cast<long long>(INT32_MIN) || scanned > upper) {
        return false;
    }
    // The value passes through unsigned types and wraps modulo 2^32: 4294967295 becomes the
    // pattern 0xFFFFFFFF, which reads back as -1, and -5 keeps its own pattern.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(scanned)));
    return true;
}

std::int32_t Negate32(std::int32_t value)
{
    // The subtraction is done in unsigned arithmetic, so negating INT32_MIN wraps back to
    // INT32_MIN instead of overflowing. This lets "-2147483648" parse to INT32_MIN in ToLong.
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value));
}

// One "%li" conversion in the C locale, refused beyond upper; the number of
// values converted.
int ScanOne(char const* text, char const* format, long long upper, std::int32_t& value)
{
    CCLocaleScope scope;
    long long scanned = 0;
    // sscanf stops at the first character that does not belong to the number, and nothing after it
    // is checked. "12abc" reads as 12.
    int const converted = std::sscanf(text, format, &scanned);
    if (converted != 1) {
        // sscanf returns EOF when the text ends before any conversion, for example on an empty or
        // all-blank text; that case is reported as 0 converted.
        return converted < 0 ? 0 : converted;
    }
    std::int32_t fitted = 0;
    if (!Fit32(scanned, upper, fitted)) {
        return 0;
    }
    // value is written only on success; on any failure the caller's variable keeps its old
    // content.
    value = fitted;
    return 1;
}

// One "%lx" conversion in the C locale: a value up to 2^32 - 1, taken as its
// 32-bit pattern.
bool ScanHex(char const* text, std::int32_t& value)
{
    CCLocaleScope scope;
    unsigned long long scanned = 0;
    // Values above 0xFFFFFFFF are refused. Values up to it are kept as their 32-bit pattern, so
    // 0xFFFFFFFF is stored as -1.
    if (std::sscanf(text, "%llx", &scanned) != 1 || scanned > UINT32_MAX) {
        return false;
    }
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(scanned));
    return true;
}

// A double as a 32-bit pattern for "%lX": the magnitude of a real number,
// truncated and held to 0 .. 2^32 - 1 (not a number gives 0).
std::uint32_t HexMagnitude(double magnitude)
{
    // The negated comparison also catches not-a-number, which fails every comparison, as well as
    // negative values.
    if (!(magnitude >= 0.0)) {
        return 0;
    }
    // Large values are held at the top before the cast, because converting a double outside the
    // uint32 range is undefined. For example, 5e9 gives 0xFFFFFFFF.
    if (magnitude >= 4294967295.0) {
        return UINT32_MAX;
    }
    return static_cast<std::uint32_t>(magnitude);
}

// ---- Splitting ---------------------------------------------------------

// Fields of a text separated by ','; the last field runs to the end.
std::vector<std::string> SplitComma(std::string const& text)
{
    // Every comma starts a new field. An empty text gives one empty field, and "a," gives "a" and
    // an empty field.
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type const comma = text.find(',', start);
        if (comma == std::string::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// Blanks and control characters at either end of a field. Only bytes up to
// 0x20 count: bytes from 0x80 up belong to UTF-8 characters.
bool IsFieldBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string TrimField(std::string const& field)
{
    std::string::size_type begin = 0;
    std::string::size_type end = field.size();
    // Both loops stop when begin reaches end, so a field made only of blanks comes out empty.
    while (begin < end && IsFieldBlank(field[begin])) {
        ++begin;
    }
    while (end > begin && IsFieldBlank(field[end - 1])) {
        --end;
    }
    return field.substr(begin, end - begin);
}

bool IsTrimBlank(char c)
{
    // A narrower set than IsSpace: carriage return, vertical tab and form feed are kept by
    // TrimString.
    return c == ' ' || c == '\t' || c == '\n';
}

// ---- XML ---------------------------------------------------------------

typedef std::vector<std::pair<std::string, std::string> > TXmlTable;

TXmlTable const& XmlTable()
{
    // The order of the table matters, and "&amp;" must stay last. Encoding walks the table
    // backwards, so '&' is escaped before the other entities add their own ampersands. Decoding
    // walks it forwards, so "&amp;lt;" becomes "&lt;" rather than "<".
    static TXmlTable const sTable = {
        {"&quot;", "\""},
        {"&apos;", "'"},
        {"&lt;", "<"},
        {"&gt;", ">"},
        {"&amp;", "&"},
    };
    return sTable;
}

std::string ReplaceLineBreaks(std::string const& text, char const* lineBreak)
{
    std::string result;
    result.reserve(text.size());
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        char const c = text[i];
        // A CR LF pair counts as one break, and a lone CR or a lone LF counts as one break each.
        // With "\n" as the break, "a\r\n\rb" becomes "a\n\nb".
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            result += lineBreak;
        } else if (c == '\n') {
            result += lineBreak;
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace

// ---- Length-prefixed texts ---------------------------------------------

LStr255::LStr255()
{
    // Zeroing the buffer makes a fresh value an empty text with length byte 0, and leaves unused
    // bytes zero after ToLStr255 fills it.
    std::memset(mBytes, 0, sizeof(mBytes));
}

std::string ToString(LString const& text)
{
    // The first byte holds the length and the characters follow it, so at most 255 characters are
    // read.
    return std::string(reinterpret_cast<char const*>(text.mBytes + 1), text.mBytes[0]);
}

LStr255 ToLStr255(std::string const& text)
{
    LStr255 result;
    // The copy stops at the first NUL byte and at 255 bytes. A 300-character text keeps its first
    // 255 characters, and the length byte is 255.
    std::size_t length = text.find('\0');
    if (length == std::string::npos) {
        length = text.size();
    }
    if (length > 255) {
        length = 255;
    }
    result.mBytes[0] = static_cast<unsigned char>(length);
    std::memcpy(result.mBytes + 1, text.data(), length);
    return result;
}

// ---- Formatting --------------------------------------------------------

std::string FormatString(char const* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatStringV(format, arguments);
    va_end(arguments);
    return text;
}

std::string FormatStringV(char const* format, va_list arguments)
{
    // A null format gives an empty text without touching the argument list.
    if (format == nullptr) {
        return std::string();
    }
    // The area holds 508 characters and the terminator.
    char area[509];
    int count;
    {
        CCLocaleScope scope;
        // The inner block restores the thread's locale before the result string is built.
        count = std::vsnprintf(area, sizeof(area), format, arguments);
    }
    if (count < 0) {
        return std::string();
    }
    // Output longer than the buffer is cut, not grown. A count of 600 keeps the first 508
    // characters.
    std::size_t const length = static_cast<std::size_t>(count) < sizeof(area) ? static_cast<std::size_t>(count) : sizeof(area) - 1;
    return std::string(area, length);
}

std::string ToString(std::int32_t value, EStringFormat format)
{
    // Both hexadecimal forms print the unsigned 32-bit pattern. Hex gives "0xFFFFFFFF" for -1;
    // SignedHex gives "-0x1" for -1 and "-0x80000000" for INT32_MIN.
    unsigned const pattern = static_cast<std::uint32_t>(value);
    switch (format) {
    case StringFormatDec:
        return PrintC("%d", static_cast<int>(value));
    case StringFormatHex:
        return PrintC("0x%X", pattern);
    case StringFormatSignedHex:
        if (value < 0) {
            return PrintC("-0x%X", 0u - pattern);
        }
        return PrintC("0x%X", pattern);
    default:
        // An unknown format value produces an empty text.
        return std::string();
    }
}

std::string ToString(short value, EStringFormat format)
{
    return ToString(static_cast<std::int32_t>(value), format);
}

std::string ToString(double value, EStringFormat format, int precision, EStringTruncateZero truncate)
{
    double integral = 0.0;
    // A whole number drops to precision 1 when StringTruncateZero1 is also set, and to 0
    // otherwise. For 3.0 with precision 4, ZeroInt with Zero1 gives "3.0", and ZeroInt alone gives
    // "3".
    if (precision > 0 && (truncate & StringTruncateZeroInt) != 0 && std::isfinite(value)
        && std::modf(value, &integral) == 0.0) {
        precision = (truncate & StringTruncateZero1) != 0 ? 1 : 0;
    }

    std::string text;
    bool hex = false;
    switch (format) {
    case StringFormatDec:
        text = PrintC("%.*f", precision, value);
        break;
    case StringFormatHex:
        if (value < 0.0) {
            value += 2147483648.0;
        }
        hex = true;
        break;
    case StringFormatSignedHex:
        hex = true;
        break;
    default:
        return std::string();
    }

    if (hex) {
        bool const negative = value < 0.0;
        double const magnitude = std::fabs(value);
        if (precision > 0) {
            double whole = 0.0;
            double const fraction = std::modf(magnitude, &whole);
            // The fraction is below one, so its 28-bit fixed-point form fits.
            unsigned const fixed = std::isfinite(fraction) ? static_cast<unsigned>(fraction * 268435456.0) : 0u;
            // The fraction is always printed as exactly 7 hex digits, padded with leading zeros,
            // so that it lines up with the 28 fixed-point bits.
            text = PrintC(negative ? "-0x%X.%0*X" : "0x%X.%0*X", HexMagnitude(whole), 7, fixed);
            // Precisions up to 6 cut the digits without rounding; precision 7 or more keeps all 7
            // digits. For 3.5 with precision 2 the text is "0x3.80".
            if (precision <= 6) {
                std::string::size_type const dot = text.find('.');
                text.resize(dot + 1 + static_cast<std::string::size_type>(precision));
            }
        } else {
            text = PrintC(negative ? "-0x%X" : "0x%X", HexMagnitude(magnitude));
        }
    }

    // With no fraction digits there is nothing to trim.
    if (precision <= 0) {
        return text;
    }
    // Only trailing '0' characters after a dot are removed. "2.500" becomes "2.5", and "2.000"
    // becomes "2.0" with StringTruncateZero1 or "2" without it. A hexadecimal "0x3.8000000"
    // becomes "0x3.8".
    if ((truncate & StringTruncateZeroText) != 0 && text.find('.') != std::string::npos) {
        std::string::size_type end = text.size();
        while (end > 0 && text[end - 1] == '0') {
            --end;
        }
        text.resize(end);
        if (!text.empty() && text[text.size() - 1] == '.') {
            if ((truncate & StringTruncateZero1) != 0) {
                text += '0';
            } else {
                text.resize(text.size() - 1);
            }
        }
    }
    return text;
}

// ---- Number parsing ----------------------------------------------------

bool ToLong(char const* text, std::int32_t* value)
{
    if (text == nullptr) {
        return false;
    }
    while (IsSpace(*text)) {
        ++text;
    }
    // Only '-' is taken off here so that the limit can allow one more; a '+' is left for sscanf to
    // read.
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    // After a '-' a decimal magnitude may reach 2^31, the magnitude of the
    // smallest value.
    long long const upper = IsHexText(text) ? static_cast<long long>(UINT32_MAX)
                                            : static_cast<long long>(INT32_MAX) + (negative ? 1 : 0);
    std::int32_t parsed = 0;
    // UINT32_MAX and INT32_MAX + 1 both fit in long long, so the limit itself cannot overflow.
    if (ScanOne(text, "%lli", upper, parsed) != 1) {
        return false;
    }
    // A null value pointer makes the call a pure check of whether the text parses.
    if (value != nullptr) {
        *value = negative ? Negate32(parsed) : parsed;
    }
    return true;
}

bool ToLong(std::string const& text, std::int32_t* value)
{
    return ToLong(text.c_str(), value);
}

std::int32_t ToLong(char const* text)
{
    std::int32_t value = 0;
    // Failure and the text "0" both give 0 here; callers that must tell them apart use the
    // overload that returns bool.
    return ToLong(text, &value) ? value : 0;
}

std::int32_t ToLong(std::string const& text)
{
    return ToLong(text.c_str());
}

bool ToInt(char const* text, int* value)
{
    std::int32_t parsed = 0;
    if (!ToLong(text, &parsed)) {
        return false;
    }
    if (value != nullptr) {
        *value = parsed;
    }
    return true;
}

bool ToInt(std::string const& text, int* value)
{
    return ToInt(text.c_str(), value);
}

int ToInt(char const* text)
{
    int value = 0;
    return ToInt(text, &value) ? value : 0;
}

int ToInt(std::string const& text)
{
    return ToInt(text.c_str());
}

bool ToShort(char const* text, short* value)
{
    std::int32_t parsed = 0;
    if (!ToLong(text, &parsed)) {
        return false;
    }
    if (value != nullptr) {
        *value = static_cast<short>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(parsed) & 0xFFFFu));
    }
    return true;
}

bool ToShort(std::string const& text, short* value)
{
    return ToShort(text.c_str(), value);
}

short ToShort(char const* text)
{
    short value = 0;
    return ToShort(text, &value) ? value : 0;
}

short ToShort(std::string const& text)
{
    return ToShort(text.c_str());
}

bool ToDouble(char const* text, double* value)
{
    if (text == nullptr) {
        return false;
    }
    while (IsSpace(*text)) {
        ++text;
    }
    // The sign is applied only at the end, to either kind of magnitude, so "-0x1.8" gives -1.5.
    double sign = 1.0;
    if (*text == '-') {
        sign = -1.0;
        ++text;
    }

    double magnitude = 0.0;
    // Hexadecimal texts take their own path with a 28-bit fixed-point fraction; every other text
    // is left to "%lf".
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        char const* const digits = text + 2;
        // The dot is searched for in all the rest of the text, so everything before it is taken as
        // the integer part.
        char const* const dot = std::strchr(digits, '.');
        std::int32_t whole = 0;
        if (dot == nullptr) {
            if (!ScanHex(digits, whole)) {
                return false;
            }
            magnitude = static_cast<double>(whole);
        } else {
            std::size_t const length = static_cast<std::size_t>(dot - digits);
            // The integer part is held in a 128-byte buffer: a longer one
            // cannot be a 32-bit number anyway.
            if (length > 127) {
                return false;
            }
            char integer[128];
            std::memcpy(integer, digits, length);
            integer[length] = '\0';
            // An empty integer part, as in "0x.8", fails here, so hexadecimal texts need at least
            // one digit before the dot.
            if (!ScanHex(integer, whole)) {
                return false;
            }
            char fraction[8];
            char const* from = dot + 1;
            // Up to 7 fraction digits are taken, and missing ones are padded with '0'. "0x1.8"
            // gives "8000000", which is 0.5 after scaling, for 1.5 in all; digits past the seventh
            // are ignored.
            for (int i = 0; i < 7; ++i) {
                if (*from != '\0') {
                    fraction[i] = *from++;
                } else {
                    fraction[i] = '0';
                }
            }
            fraction[7] = '\0';
            std::int32_t fixed = 0;
            if (!ScanHex(fraction, fixed)) {
                return false;
            }
            // ldexp scales by 2^-28 exactly, the reverse of the fixed-point form that ToString
            // writes.
            magnitude = static_cast<double>(whole) + std::ldexp(static_cast<double>(fixed), -28);
        }
    } else {
        CCLocaleScope scope;
        if (std::sscanf(text, "%lf", &magnitude) != 1) {
            return false;
        }
    }
    if (value != nullptr) {
        *value = sign * magnitude;
    }
    return true;
}

bool ToDouble(std::string const& text, double* value)
{
    return ToDouble(text.c_str(), value);
}

double ToDouble(char const* text)
{
    double value = 0.0;
    return ToDouble(text, &value) ? value : 0.0;
}

double ToDouble(std::string const& text)
{
    return ToDouble(text.c_str());
}

bool ParseString(char const* text, std::int32_t& value)
{
    // Unlike ToLong, a leading '-' is left to sscanf, so "-2147483648" fits as itself; a
    // hexadecimal text may reach 0xFFFFFFFF.
    return text != nullptr && ScanOne(text, "%lli", UpperLimit(text), value) == 1;
}

bool ParseString(std::string const& text, std::int32_t& value)
{
    return ParseString(text.c_str(), value);
}

bool ParseStringD(char const* text, std::int32_t& value)
{
    // "%lld" reads decimal only, so "010" gives ten here, where "%lli" would read it as octal
    // eight.
    return text != nullptr && ScanOne(text, "%lld", INT32_MAX, value) == 1;
}

bool ParseStringD(std::string const& text, std::int32_t& value)
{
    return ParseStringD(text.c_str(), value);
}

bool ParseString(char const* text, std::int32_t& first, std::int32_t& second)
{
    if (text == nullptr) {
        return false;
    }
    CCLocaleScope scope;
    long long a = 0;
    long long b = 0;
    int secondAt = 0;
    // %n records the offset just after the comma and does not count as a conversion. The offset
    // lets the second number get its own hexadecimal or decimal limit. "%lli" skips blanks before
    // each number, so "1, 0x10" parses, but a blank before the comma stops the scan.
    int const converted = std::sscanf(text, "%lli,%n%lli", &a, &secondAt, &b);
    // Each value is stored as it is converted.
    if (converted >= 1 && !Fit32(a, UpperLimit(text), first)) {
        return false;
    }
    if (converted >= 2 && !Fit32(b, UpperLimit(text + secondAt), second)) {
        return false;
    }
    // Example: "1;2" converts only the first number, so first becomes 1 and false is returned.
    return converted == 2;
}

bool ParseString(std::string const& text, std::int32_t& first, std::int32_t& second)
{
    return ParseString(text.c_str(), first, second);
}

bool ParseString(char const* text, std::pair<std::int32_t, std::int32_t>& values)
{
    return ParseString(text, values.first, values.second);
}

bool ParseString(std::string const& text, std::pair<std::int32_t, std::int32_t>& values)
{
    return ParseString(text.c_str(), values.first, values.second);
}

bool ParseString(char const* text, std::vector<std::int32_t>& values)
{
    if (text == nullptr || *text == '\0') {
        return false;
    }
    // Values are appended to the vector and never cleared, and the values that parsed before a
    // failure stay in it.
    std::istringstream stream{std::string(text)};
    char field[1024];
    while (!stream.eof()) {
        stream.getline(field, sizeof(field), ',');
        if (stream.fail()) {
            // An empty field at the end of the text, or one longer than the
            // 1023 characters the field buffer holds.
            return false;
        }
        std::int32_t value = 0;
        // An empty field in the middle, as in "1,,2", is refused here.
        if (field[0] == '\0' || ScanOne(field, "%lli", UpperLimit(field), value) != 1) {
            return false;
        }
        values.push_back(value);
    }
    return true;
}

bool ParseString(std::string const& text, std::vector<std::int32_t>& values)
{
    return ParseString(text.c_str(), values);
}

bool ParseString(char const* text, std::vector<unsigned char>& values)
{
    if (text == nullptr) {
        return false;
    }
    // A byte is appended at its second digit, or at the space or end after a
    // single digit.
    int digits = 0;
    int byte = 0;
    for (char const* p = text;; ++p) {
        if (*p == ' ' || *p == '\0') {
            if (digits == 1) {
                values.push_back(static_cast<unsigned char>(byte));
            }
            if (*p == '\0') {
                return true;
            }
            digits = 0;
            byte = 0;
            continue;
        }
        int const digit = HexDigitValue(*p);
        if (digit < 0 || digits == 2) {
            return false;
        }
        byte = byte * 16 + digit;
        if (++digits == 2) {
            values.push_back(static_cast<unsigned char>(byte));
        }
    }
}

bool ParseString(std::string const& text, std::vector<unsigned char>& values)
{
    return ParseString(text.c_str(), values);
}

bool ParseString(char const* text, std::vector<std::string>& values)
{
    if (text == nullptr) {
        return false;
    }
    // Fields are trimmed and empty ones dropped, so "a, ,b" appends "a" and "b". The only failure
    // is a null text.
    std::vector<std::string> const fields = SplitComma(std::string(text));
    for (std::string const& field : fields) {
        std::string trimmed = TrimField(field);
        if (!trimmed.empty()) {
            values.push_back(trimmed);
        }
    }
    return true;
}

bool ParseString(std::string const& text, std::vector<std::string>& values)
{
    std::vector<std::string> const fields = SplitComma(text);
    for (std::string const& field : fields) {
        std::string trimmed = TrimField(field);
        if (!trimmed.empty()) {
            values.push_back(trimmed);
        }
    }
    return true;
}

bool ParseStringE(std::string const& text, std::vector<std::string>& values)
{
    std::vector<std::string> fields;
    // The text is split and trimmed before escapes are decoded. As a result, "\c" yields a comma
    // that does not split the field, and "\s" yields a blank that survives trimming. "a\cb, \sx"
    // gives "a,b" and " x".
    ParseString(text, fields);
    for (std::string const& field : fields) {
        std::string unescaped;
        unescaped.reserve(field.size());
        for (std::string::size_type i = 0; i < field.size(); ++i) {
            if (field[i] == '\\' && i + 1 < field.size()) {
                char const next = field[i + 1];
                if (next == 'c') {
                    unescaped += ',';
                    ++i;
                    continue;
                }
                if (next == 's') {
                    unescaped += ' ';
                    ++i;
                    continue;
                }
                if (next == '\\') {
                    unescaped += '\\';
                    ++i;
                    continue;
                }
            }
            unescaped += field[i];
        }
        values.push_back(unescaped);
    }
    return true;
}

// ---- Cutting and case --------------------------------------------------

namespace {

std::string MidString64(std::string const& text, std::int64_t start, std::int64_t count)
{
    // Positions are computed in 64 bits so that start + count of two 32-bit values cannot
    // overflow.
    std::int64_t const length = static_cast<std::int64_t>(text.size());
    std::int64_t const p = Clip(start, std::int64_t(0), length);
    std::int64_t const e = Clip(start + count, std::int64_t(0), length);
    // An end before the start, as with a negative count, returns the rest of the text from the
    // start position.
    if (e < p) {
        return text.substr(static_cast<std::string::size_type>(p));
    }
    return text.substr(static_cast<std::string::size_type>(p), static_cast<std::string::size_type>(e - p));
}

} // namespace

std::string MidString(std::string const& text, std::int32_t start, std::int32_t count)
{
    return MidString64(text, start, count);
}

std::string LeftString(std::string const& text, std::int32_t count)
{
    return MidString64(text, 0, count);
}

std::string RightString(std::string const& text, std::int32_t count)
{
    // The start is the length minus count, so the result is the last count characters.
    return MidString64(text, static_cast<std::int64_t>(text.size()) - count, count);
}

bool TrimString(std::string const& text, std::string& result)
{
    std::string::size_type begin = 0;
    std::string::size_type end = text.size();
    while (begin < end && IsTrimBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsTrimBlank(text[end - 1])) {
        --end;
    }
    result = text.substr(begin, end - begin);
    // The return value tells whether anything is left. "\r\n" gives "\r" and true, because a
    // carriage return is not trimmed.
    return !result.empty();
}

std::string TrimString(std::string const& text)
{
    std::string result;
    TrimString(text, result);
    return result;
}

std::string ToLowerString(std::string const& text)
{
    std::string result(text);
    for (char& c : result) {
        c = ToLowerChar(c);
    }
    return result;
}

std::string ToUpperString(std::string const& text)
{
    std::string result(text);
    for (char& c : result) {
        c = ToUpperChar(c);
    }
    return result;
}

int CompareString(std::string const& a, std::string const& b)
{
    return Sign(a.compare(b));
}

int CompareStringC(std::string const& a, std::string const& b)
{
    // Case is folded only for ASCII letters, by uppercasing both sides, so "abc" against "ABD"
    // gives -1.
    return Sign(ToUpperString(a).compare(ToUpperString(b)));
}

int CompareStringN(std::string const& a, std::string const& b)
{
    if (a == b) {
        return 0;
    }
    // Texts that differ only in case are ordered by plain comparison, so "a" against "A" gives 1,
    // and only equal texts give 0.
    int const caseless = CompareStringC(a, b);
    return caseless != 0 ? caseless : CompareString(a, b);
}

// ---- Replacing and quoting ---------------------------------------------

bool ReplaceString(std::string const& text, std::string const& from, std::string const& to, std::string& result)
{
    if (from.empty()) {
        // An empty search text would match everywhere: nothing is replaced.
        result = text;
        return false;
    }
    std::string replaced;
    bool any = false;
    std::string::size_type start = 0;
    for (;;) {
        // Matches are found left to right without overlap. The search resumes in the original text
        // after each match, so the replacement is never searched again: "aaa" with "aa" replaced
        // by "b" gives "ba".
        std::string::size_type const found = text.find(from, start);
        if (found == std::string::npos) {
            break;
        }
        replaced.append(text, start, found - start);
        replaced += to;
        start = found + from.size();
        any = true;
    }
    replaced.append(text, start, std::string::npos);
    // The result is built in a separate string and swapped in at the end.
    result.swap(replaced);
    return any;
}

std::string ReplaceString(std::string const& text, std::string const& from, std::string const& to)
{
    std::string result;
    ReplaceString(text, from, to, result);
    return result;
}

std::string ReplaceToCR(std::string const& text)
{
    // The three wrappers differ only in the break they write; any mix of CR, LF and CR LF in the
    // input is normalized.
    return ReplaceLineBreaks(text, "\r");
}

std::string ReplaceToNL(std::string const& text)
{
    return ReplaceLineBreaks(text, "\n");
}

std::string ReplaceToCRLF(std::string const& text)
{
    return ReplaceLineBreaks(text, "\r\n");
}

bool ReplaceTextToXml(std::string const& text, std::string& result)
{
    TXmlTable const& table = XmlTable();
    std::string current(text);
    bool any = false;
    for (TXmlTable::const_reverse_iterator pair = table.rbegin(); pair != table.rend(); ++pair) {
        std::string next;
        // The call comes before "|| any" so that it always runs; written the other way round, the
        // || would skip every replacement after the first hit.
        any = ReplaceString(current, pair->second, pair->first, next) || any;
        current.swap(next);
    }
    result.swap(current);
    return any;
}

std::string ReplaceTextToXml(std::string const& text)
{
    std::string result;
    ReplaceTextToXml(text, result);
    return result;
}

bool ReplaceXmlToText(std::string const& text, std::string& result)
{
    TXmlTable const& table = XmlTable();
    std::string current(text);
    bool any = false;
    // For example, "&lt;&amp;" becomes "<&".
    for (TXmlTable::const_iterator pair = table.begin(); pair != table.end(); ++pair) {
        std::string next;
        any = ReplaceString(current, pair->first, pair->second, next) || any;
        current.swap(next);
    }
    result.swap(current);
    return any;
}

std::string ReplaceXmlToText(std::string const& text)
{
    std::string result;
    ReplaceXmlToText(text, result);
    return result;
}

std::string EscapeQuote(std::string const& text)
{
    std::string result;
    result.reserve(text.size());
    for (char const c : text) {
        // Quotes and backslashes get a backslash in front, which UnescapeQuote removes again, so
        // the two are inverses.
        if (c == '"' || c == '\\') {
            result += '\\';
        }
        result += c;
    }
    return result;
}

std::string UnescapeQuote(std::string const& text)
{
    std::string result;
    result.reserve(text.size());
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        // A backslash is dropped only before a quote or another backslash; any other backslash
        // stays.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
            ++i;
        }
        result += text[i];
    }
    return result;
}

std::string QuoteString(std::string const& text, bool always, bool escape)
{
    std::string result = escape ? EscapeQuote(text) : text;
    // The blank check runs on the escaped text. "a b" becomes "\"a b\"", and "ab" stays bare
    // unless always is set.
    if (always || result.find_first_of(" \t\r\n") != std::string::npos) {
        result = "\"" + result + "\"";
    }
    return result;
}

std::string QuoteStringA(std::string const& text, bool escape)
{
    return QuoteString(text, true, escape);
}

std::string UnquoteString(std::string const& text, bool unescape)
{
    std::string result(text);
    // A lone '"' is not taken as a pair. Only one outer pair is removed, and unescaping happens
    // after it.
    if (result.size() > 1 && result[0] == '"' && result[result.size() - 1] == '"') {
        result = result.substr(1, result.size() - 2);
    }
    return unescape ? UnescapeQuote(result) : result;
}

} // namespace GT
