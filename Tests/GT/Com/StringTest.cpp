#include "GT/Com/String.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "GT/Com/DecimalCommaLocaleSupport.h"

namespace {

using namespace GT;

TEST(FormatString, FormatsAndCutsAt508Characters)
{
    EXPECT_EQ("A0000001.WAV", FormatString("%c%07d.WAV", 'A', 1));
    // The '*' takes the width 4 from the argument list, so 3 becomes "0003".
    EXPECT_EQ("0003", FormatString("%0*d", 4, 3));
    std::string const longText(600, 'x');
    std::string const cut = FormatString("%s", longText.c_str());
    // A 600-character argument comes back cut to exactly 508 characters, all of them 'x', with no
    // terminator byte left inside the string.
    EXPECT_EQ(508u, cut.size());
    EXPECT_EQ(std::string(508, 'x'), cut);
    EXPECT_EQ(std::string::npos, cut.find('\0'));
}

// Variadic wrapper that hands its own va_list to FormatStringV, the way a caller with a "..."
// parameter would; va_start and va_end bracket the single use of the list.
std::string FormatThrough(char const* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatStringV(format, arguments);
    va_end(arguments);
    return text;
}

TEST(FormatString, NullFormatGivesEmptyText)
{
    char const* const none = nullptr;
    // A null format through FormatStringV answers an empty string.
    EXPECT_EQ("", FormatThrough(none));
    EXPECT_EQ("7 of 9", FormatThrough("%d of %d", 7, 9));
}

TEST(ToStringInteger, TableOfFormats)
{
    struct Case {
        std::int32_t value;
        EStringFormat format;
        char const* text;
    } const cases[] = {
        {0, StringFormatDec, "0"},
        {-42, StringFormatDec, "-42"},
        {INT32_MAX, StringFormatDec, "2147483647"},
        {INT32_MIN, StringFormatDec, "-2147483648"},
        {-1, StringFormatHex, "0xFFFFFFFF"},
        {255, StringFormatHex, "0xFF"},
        {INT32_MIN, StringFormatHex, "0x80000000"},
        {-255, StringFormatSignedHex, "-0xFF"},
        {255, StringFormatSignedHex, "0xFF"},
        {INT32_MIN, StringFormatSignedHex, "-0x80000000"},
        {5, StringFormatCount, ""},
    };
    // Hex writes the unsigned 32-bit pattern, so -1 is 0xFFFFFFFF. SignedHex writes a minus sign
    // and then the magnitude, and INT32_MIN still comes out as -0x80000000 even though that
    // magnitude has no positive int32. StringFormatCount is not a format and gives "".
    for (Case const& c : cases) {
        EXPECT_EQ(c.text, ToString(c.value, c.format)) << c.value << " format " << c.format;
    }
    // A short is widened first: -32768 as SignedHex is -0x8000, but as Hex it shows the
    // sign-extended 32-bit pattern 0xFFFF8000.
    EXPECT_EQ("-0x8000", ToString(static_cast<short>(-32768), StringFormatSignedHex));
    EXPECT_EQ("0xFFFF8000", ToString(static_cast<short>(-32768), StringFormatHex));
}

TEST(ToStringDouble, TableOfFormatsAndTruncation)
{
    struct Case {
        double value;
        EStringFormat format;
        int precision;
        EStringTruncateZero truncate;
        char const* text;
    } const cases[] = {
        {0.6, StringFormatDec, 15, StringTruncateZeroNone, "0.600000000000000"},
        {0.06, StringFormatDec, 15, StringTruncateZeroNone, "0.060000000000000"},
        {2.0, StringFormatDec, 3, StringTruncateZeroInt, "2"},
        {2.0, StringFormatDec, 3, StringTruncateZeroInt1, "2.0"},
        {2.5, StringFormatDec, 3, StringTruncateZeroInt, "2.500"},
        {2.5, StringFormatDec, 3, StringTruncateZeroText, "2.5"},
        {2.0, StringFormatDec, 3, StringTruncateZeroText, "2"},
        {2.0, StringFormatDec, 3, StringTruncateZeroText1, "2.0"},
        {100.0, StringFormatDec, 2, StringTruncateZeroText, "100"},
        {-3.0, StringFormatDec, 0, StringTruncateZeroText, "-3"},
        {1.5, StringFormatSignedHex, 2, StringTruncateZeroNone, "0x1.80"},
        {-1.5, StringFormatSignedHex, 7, StringTruncateZeroNone, "-0x1.8000000"},
        {-1.5, StringFormatSignedHex, 9, StringTruncateZeroNone, "-0x1.8000000"},
        {1.5, StringFormatSignedHex, 7, StringTruncateZeroText, "0x1.8"},
        {16.0, StringFormatSignedHex, 3, StringTruncateZeroText1, "0x10.0"},
        {-255.0, StringFormatSignedHex, 0, StringTruncateZeroNone, "-0xFF"},
        // Hex moves a negative value up by 2^31.
        {-1.5, StringFormatHex, 1, StringTruncateZeroNone, "0x7FFFFFFE.8"},
        {-1.0, StringFormatHex, 0, StringTruncateZeroNone, "0x7FFFFFFF"},
        {1.0, StringFormatCount, 3, StringTruncateZeroNone, ""},
        // Integer parts beyond 32 bits are held to 0xFFFFFFFF, never undefined.
        {1e20, StringFormatSignedHex, 0, StringTruncateZeroNone, "0xFFFFFFFF"},
        {-1e20, StringFormatSignedHex, 2, StringTruncateZeroNone, "-0xFFFFFFFF.00"},
        {4294967295.0, StringFormatSignedHex, 0, StringTruncateZeroNone, "0xFFFFFFFF"},
    };
    // ZeroInt drops the fraction only when it is all zeros (2.000 gives 2, but 2.500 stays).
    // ZeroText strips trailing zeros and then a bare point (2.500 gives 2.5, 2.000 gives 2), and
    // the "1" variants keep one zero. Hex fractions stop at seven digits, so precision 9 still
    // gives -0x1.8000000. Worked hex row: -1.5 + 2^31 = 2147483646.5, which is 0x7FFFFFFE plus
    // half, written .8.
    for (Case const& c : cases) {
        EXPECT_EQ(c.text, ToString(c.value, c.format, c.precision, c.truncate))
            << c.value << " format " << c.format << " precision " << c.precision << " truncate " << c.truncate;
    }
    // NaN has no integer part to write, and the expected text is 0x0.
    EXPECT_EQ("0x0", ToString(std::nan(""), StringFormatSignedHex, 0, StringTruncateZeroNone));
}

TEST(ToLong, TableOfTexts)
{
    struct Case {
        char const* text;
        bool ok;
        std::int32_t value;
    } const cases[] = {
        {"  -0x10", true, -16},
        {"010", true, 8},
        {"+7", true, 7},
        {"42abc", true, 42},
        {"\t\n 12", true, 12},
        {"abc", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        // Up to 32 bits a hexadecimal text's pattern counts, so hexadecimal
        // texts read back as written by ToString.
        {"0xFFFFFFFF", true, -1},
        {"0x80000000", true, INT32_MIN},
        {"-0x80000000", true, INT32_MIN},
        // A decimal or octal text is a value: one beyond 32-bit range is no
        // number, never a wrapped negative one.
        {"2147483648", false, 0},
        {"4294967295", false, 0},
        {"020000000000", false, 0},
        {"-2147483649", false, 0},
        // Beyond 32 bits: no number.
        {"0x100000000", false, 0},
        {"99999999999999999999", false, 0},
    };
    // Each row is read three ways. The pointer form must keep the 12345 sentinel on failure, the
    // std::string form answers 0 on failure, and with a null output only success is reported.
    // "010" reads as octal 8, and "42abc" succeeds with 42 because trailing characters after the
    // digits are ignored.
    for (Case const& c : cases) {
        std::int32_t value = 12345;
        EXPECT_EQ(c.ok, ToLong(c.text, &value)) << c.text;
        EXPECT_EQ(c.ok ? c.value : 12345, value) << c.text;
        EXPECT_EQ(c.ok ? c.value : 0, ToLong(std::string(c.text))) << c.text;
        EXPECT_EQ(c.ok, ToLong(c.text, nullptr)) << c.text;
    }
    // A null text fails and answers 0. The last line reads ToString's hex -1 back as -1, the round
    // trip that the 32-bit-pattern rows promise.
    EXPECT_FALSE(ToLong(static_cast<char const*>(nullptr), nullptr));
    EXPECT_EQ(0, ToLong(static_cast<char const*>(nullptr)));
    EXPECT_EQ(-1, ToLong(ToString(-1, StringFormatHex)));
}

TEST(ToIntAndShort, FollowToLong)
{
    int value = 0;
    EXPECT_FALSE(ToInt("", &value));
    EXPECT_TRUE(ToInt("0x1F", &value));
    EXPECT_EQ(31, value);
    EXPECT_EQ(0, ToInt("x"));

    short shortValue = 0;
    // ToShort keeps the low 16 bits of the 32-bit value with no range check: 0x12345 becomes
    // 0x2345, 65535 becomes -1 and 32768 becomes -32768.
    EXPECT_TRUE(ToShort("0x12345", &shortValue));
    EXPECT_EQ(0x2345, shortValue);
    EXPECT_EQ(-1, ToShort("65535"));
    EXPECT_EQ(-32768, ToShort("32768"));
    EXPECT_FALSE(ToShort(static_cast<char const*>(nullptr), &shortValue));
}

TEST(ToDouble, TableOfTexts)
{
    struct Case {
        char const* text;
        bool ok;
        double value;
    } const cases[] = {
        {"0x10", true, 16.0},
        {"-0x1.4", true, -1.25},
        {"0x1.8", true, 1.5},
        {"0x1.00000008", true, 1.0}, // only seven fraction digits count
        {"0x0.0000001", true, std::ldexp(1.0, -28)},
        {"0xFFFFFFFF", true, -1.0},
        {" 3.25", true, 3.25},
        {"-2.5e3", true, -2500.0},
        {"0.6", true, 0.6},
        {"0x", false, 0.0},
        {"0x.8", false, 0.0},
        {"0x1.g", false, 0.0},
        {"abc", false, 0.0},
        {"", false, 0.0},
        {"0x100000000", false, 0.0},
    };
    // A hex text may carry a fraction: 0x1.4 is 1 + 4/16 = 1.25, and 0x0.0000001 is 16^-7 = 2^-28.
    // The integer part follows ToLong's 32-bit pattern, so 0xFFFFFFFF is -1.0. A hex text needs
    // digits after "0x" and before any point, and valid hex digits after the point.
    for (Case const& c : cases) {
        double value = 99.0;
        EXPECT_EQ(c.ok, ToDouble(c.text, &value)) << c.text;
        EXPECT_EQ(c.ok ? c.value : 99.0, value) << c.text;
        EXPECT_EQ(c.ok ? c.value : 0.0, ToDouble(std::string(c.text))) << c.text;
    }
    // Two hundred integer digits lie far beyond 32 bits, so the text fails like "0x100000000".
    std::string const longHex = "0x" + std::string(200, '1') + ".8";
    EXPECT_FALSE(ToDouble(longHex.c_str(), nullptr));
    EXPECT_FALSE(ToDouble(static_cast<char const*>(nullptr), nullptr));
}

TEST(ParseString, SingleAndPairs)
{
    std::int32_t value = 0;
    EXPECT_TRUE(ParseString("0x20", value));
    EXPECT_EQ(32, value);
    // The D form reads decimal only, so "010" is ten, not octal eight.
    EXPECT_TRUE(ParseStringD("010", value));
    EXPECT_EQ(10, value);
    EXPECT_FALSE(ParseString("zz", value));
    EXPECT_FALSE(ParseString(static_cast<char const*>(nullptr), value));
    // A value past 32 bits fails, in hex as well as in decimal. A decimal text must also fit
    // int32, while a hex text up to 0xFFFFFFFF is taken as a bit pattern.
    EXPECT_FALSE(ParseString("0x1FFFFFFFF", value));
    EXPECT_FALSE(ParseString("3000000000", value));
    EXPECT_FALSE(ParseStringD("2147483648", value));
    EXPECT_TRUE(ParseString("0xFFFFFFFF", value));
    EXPECT_EQ(-1, value);
    EXPECT_TRUE(ParseStringD("-2147483648", value));
    EXPECT_EQ(INT32_MIN, value);

    std::int32_t first = 0;
    std::int32_t second = 0;
    EXPECT_TRUE(ParseString("3,0x10", first, second));
    EXPECT_EQ(3, first);
    EXPECT_EQ(16, second);
    first = second = 0;
    // The pair splits only at a comma. With ';' the whole text is the first field, whose leading 5
    // is stored before the missing second field fails.
    EXPECT_FALSE(ParseString("5;6", first, second));
    EXPECT_EQ(5, first); // stored before the second failed
    std::pair<std::int32_t, std::int32_t> pair;
    EXPECT_TRUE(ParseString(std::string("-1,2"), pair));
    EXPECT_EQ(std::make_pair(-1, 2), pair);
    EXPECT_TRUE(ParseString("0xFFFFFFFF, 0x80000000", pair));
    EXPECT_EQ(std::make_pair(-1, INT32_MIN), pair);
    // Each half follows the single rules, so the out-of-range decimal second half fails the pair.
    EXPECT_FALSE(ParseString("0xFFFFFFFF,4294967295", pair));
}

TEST(ParseString, ListOfNumbers)
{
    std::vector<std::int32_t> values;
    EXPECT_TRUE(ParseString("1, 2,3", values));
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3}), values);

    values.clear();
    // Numbers are appended one field at a time until one fails, and values read before the failure
    // stay in the vector. An empty field, a trailing comma, an empty text and a non-number all
    // fail.
    EXPECT_FALSE(ParseString("0xFFFFFFFF,2147483648", values));
    EXPECT_EQ((std::vector<std::int32_t>{-1}), values);

    values.clear();
    EXPECT_FALSE(ParseString("1,,2", values));
    EXPECT_EQ((std::vector<std::int32_t>{1}), values);

    values.clear();
    EXPECT_FALSE(ParseString("1,2,", values));
    EXPECT_EQ((std::vector<std::int32_t>{1, 2}), values);

    values.clear();
    EXPECT_FALSE(ParseString("", values));
    EXPECT_FALSE(ParseString("7,x", values));
    EXPECT_EQ((std::vector<std::int32_t>{7}), values);

    values.clear();
    // 1022 spaces plus '9' make a 1023-character field, which parses. One more leading space makes
    // 1024 characters, and then the first field fails before anything is stored.
    std::string const field1023 = std::string(1022, ' ') + "9";
    EXPECT_TRUE(ParseString(field1023 + ",4", values));
    EXPECT_EQ((std::vector<std::int32_t>{9, 4}), values);
    values.clear();
    EXPECT_FALSE(ParseString(" " + field1023 + ",4", values));
    EXPECT_TRUE(values.empty());
}

TEST(ParseString, ListOfBytes)
{
    struct Case {
        char const* text;
        bool ok;
        std::vector<unsigned char> bytes;
    } const cases[] = {
        {"0A 1 ff", true, {0x0A, 0x01, 0xFF}},
        {"  0a   B  ", true, {0x0A, 0x0B}},
        {"", true, {}},
        {"0A1", false, {0x0A}},
        {"0A 1g", false, {0x0A}},
        {"0A,1", false, {0x0A}},
    };
    // Bytes are whitespace-separated groups of one or two hex digits in either case. A three-digit
    // group, a bad digit or a comma fails, keeping the bytes read before it. An empty text
    // succeeds with no bytes.
    for (Case const& c : cases) {
        std::vector<unsigned char> bytes;
        EXPECT_EQ(c.ok, ParseString(c.text, bytes)) << c.text;
        EXPECT_EQ(c.bytes, bytes) << c.text;
    }
    std::vector<unsigned char> bytes;
    EXPECT_FALSE(ParseString(static_cast<char const*>(nullptr), bytes));
}

TEST(ParseString, ListOfTexts)
{
    std::vector<std::string> values;
    // Fields are trimmed, and fields left empty are dropped rather than failing.
    EXPECT_TRUE(ParseString(" a , ,b", values));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), values);

    // UTF-8 characters at the ends of a field are kept whole.
    values.clear();
    // The tab, trailing space, \x01 control byte and newline are trimmed from the ends, but the
    // two bytes of a UTF-8 character at either end stay whole.
    EXPECT_TRUE(ParseString("\tcaf\xC3\xA9 ,\x01\xC3\xA9t\xC3\xA9\n", values));
    EXPECT_EQ((std::vector<std::string>{"caf\xC3\xA9", "\xC3\xA9t\xC3\xA9"}), values);

    EXPECT_FALSE(ParseString(static_cast<char const*>(nullptr), values));

    values.clear();
    EXPECT_TRUE(ParseStringE("x\\cy, \\s,a\\\\b,\\q\\", values));
    EXPECT_EQ((std::vector<std::string>{"x,y", " ", "a\\b", "\\q\\"}), values);
}

TEST(CuttingAndCase, MidLeftRight)
{
    // The start -2 is clamped to 0 and the end stays at -2 + 4 = 2, so only "ab" is left.
    EXPECT_EQ("ab", MidString("abcdef", -2, 4));
    EXPECT_EQ("cd", MidString("abcdef", 2, 2));
    EXPECT_EQ("cdef", MidString("abcdef", 2, -1)); // a negative count runs to the end
    EXPECT_EQ("", MidString("abcdef", 10, 2));
    EXPECT_EQ("abcdef", MidString("abcdef", -2, INT32_MAX)); // start + count does not overflow
    EXPECT_EQ("", MidString("abcdef", INT32_MAX, INT32_MAX));
    // INT32_MIN + INT32_MAX is -1, which is before the text, so nothing is taken.
    EXPECT_EQ("", MidString("abcdef", INT32_MIN, INT32_MAX));
    EXPECT_EQ("f", MidString("abcdef", 5, INT32_MAX));
    EXPECT_EQ("abc", RightString("abc", 5));
    EXPECT_EQ("bc", RightString("abc", 2));
    // A negative count from the left gives an empty string, while a count longer than the text
    // gives all of it.
    EXPECT_EQ("", LeftString("abc", -1));
    EXPECT_EQ("ab", LeftString("abc", 2));
}

TEST(CuttingAndCase, TrimCaseCompare)
{
    // Spaces, tabs and newlines are trimmed but a carriage return is not, so the leading "\r"
    // stops the trim.
    EXPECT_EQ("\r x", TrimString(" \t\r x \n"));
    std::string result = "old";
    // The bool form answers false when nothing is left, yet it still overwrites the result with
    // "".
    EXPECT_FALSE(TrimString(" \t\n ", result));
    EXPECT_EQ("", result);
    EXPECT_TRUE(TrimString(" a b ", result));
    EXPECT_EQ("a b", result);

    // Only ASCII letters change case; the two-byte UTF-8 sequences pass through byte for byte.
    EXPECT_EQ("abc\xC3\x89", ToLowerString("AbC\xC3\x89"));
    EXPECT_EQ("ABC\xC3\xA9", ToUpperString("aBc\xC3\xA9"));

    EXPECT_EQ(0, CompareString("a", "a"));
    // CompareString compares bytes, so 'a' (0x61) sorts after 'B' (0x42). CompareStringC ignores
    // case, and CompareStringN ignores case first and then lets the bytes break a tie.
    EXPECT_EQ(1, CompareString("a", "B"));
    EXPECT_EQ(-1, CompareStringC("a", "B"));
    EXPECT_EQ(0, CompareStringC("abc", "ABC"));
    EXPECT_EQ(0, CompareStringN("abc", "abc"));
    EXPECT_EQ(1, CompareStringN("abc", "ABC")); // equal without case: bytes decide
    EXPECT_EQ(-1, CompareStringN("a", "B"));
}

TEST(Replacing, ReplaceString)
{
    std::string result;
    EXPECT_TRUE(ReplaceString("aaa", "a", "aa", result));
    EXPECT_EQ("aaaaaa", result); // inserted text is never searched again
    EXPECT_FALSE(ReplaceString("abc", "x", "y", result));
    EXPECT_EQ("abc", result);
    // An empty search text is refused, and the result is still set to the source.
    EXPECT_FALSE(ReplaceString("abc", "", "y", result)); // returns instead of looping
    EXPECT_EQ("abc", result);
    EXPECT_EQ("a-b-c", ReplaceString("a, b, c", ", ", "-"));
}

TEST(Replacing, LineBreaks)
{
    EXPECT_EQ("a\nb\nc\nd", ReplaceToNL("a\r\nb\rc\nd"));
    EXPECT_EQ("a\rb\rc\rd", ReplaceToCR("a\r\nb\rc\nd"));
    // Each of "\r\n", a lone "\r" and a lone "\n" counts as one line break, so "\n\r" at the end
    // becomes two CRLFs.
    EXPECT_EQ("a\r\nb\r\n\r\n", ReplaceToCRLF("a\nb\n\r"));
}

TEST(Replacing, Xml)
{
    EXPECT_EQ("&lt;a&amp;b&gt;", ReplaceTextToXml("<a&b>"));
    EXPECT_EQ("&quot;x&apos;", ReplaceTextToXml("\"x'"));
    // Decoding makes one pass, so "&amp;lt;" gives "&lt;" and not "<".
    EXPECT_EQ("&lt;", ReplaceXmlToText("&amp;lt;"));
    EXPECT_EQ("<a&b>", ReplaceXmlToText(ReplaceTextToXml("<a&b>")));
    std::string result;
    // The bool forms answer whether anything was replaced and always fill the result.
    EXPECT_FALSE(ReplaceTextToXml("plain", result));
    EXPECT_EQ("plain", result);
    EXPECT_TRUE(ReplaceXmlToText("&gt;", result));
    EXPECT_EQ(">", result);
}

TEST(Quoting, EscapeQuoteUnquote)
{
    EXPECT_EQ("a\\\"b\\\\c", EscapeQuote("a\"b\\c"));
    EXPECT_EQ("a\"b\\c", UnescapeQuote("a\\\"b\\\\c"));
    EXPECT_EQ("a\\b", UnescapeQuote("a\\b"));
    // Quoting is added for text with a space or a control character such as "\r", and text without
    // either stays bare.
    EXPECT_EQ("\"a b\"", QuoteString("a b", false, false));
    EXPECT_EQ("ab", QuoteString("ab", false, false));
    EXPECT_EQ("\"a\\tb\"", QuoteString("a\\tb", true, false));
    EXPECT_EQ("\"x\r\"", QuoteString("x\r", false, false));
    EXPECT_EQ("\"a\\\"b\"", QuoteStringA("a\"b", true));
    // A lone quote is not a quoted pair and comes back as is, while two quotes unquote to the
    // empty string.
    EXPECT_EQ("\"", UnquoteString("\"", false));
    EXPECT_EQ("", UnquoteString("\"\"", false));
    // The second argument chooses whether escapes inside the quotes are undone.
    EXPECT_EQ("a\"b", UnquoteString("\"a\\\"b\"", true));
    EXPECT_EQ("a\\\"b", UnquoteString("\"a\\\"b\"", false));
}

TEST(LengthPrefixed, RoundTripAndLimits)
{
    LStr255 const text = ToLStr255("Importing...");
    // Byte 0 holds the length, here 12. Text longer than 255 bytes is cut to 255, a zero byte ends
    // the copied text, and a default LStr255 reads back empty.
    EXPECT_EQ(12, text.mBytes[0]);
    EXPECT_EQ("Importing...", ToString(text));
    EXPECT_EQ(255u, ToString(ToLStr255(std::string(300, 'y'))).size());
    EXPECT_EQ("ab", ToString(ToLStr255(std::string("ab\0cd", 5))));
    EXPECT_EQ("", ToString(LStr255()));
}

// Numbers are written and read as in the C locale even when the process has
// selected one with a decimal comma.
TEST(Locale, NumbersIgnoreTheDecimalComma)
{
    GTTest::CDecimalCommaLocale locale;
    // The test stops at once if the decimal-comma locale could not be selected, since the checks
    // below would then show nothing.
    ASSERT_TRUE(locale.IsActive()) << locale.GetError();
    EXPECT_EQ("0.600000000000000", ToString(0.6, StringFormatDec, 15, StringTruncateZeroNone));
    EXPECT_EQ("2.5", ToString(2.5, StringFormatDec, 3, StringTruncateZeroText));
    EXPECT_EQ(0.6, ToDouble("0.600000000000000"));
    EXPECT_EQ(0.06, ToDouble(std::string("0.06")));
    EXPECT_EQ("1.5 s", FormatString("%.1f s", 1.5));
    EXPECT_EQ(1.25, ToDouble("-0x1.4") * -1.0);
}

} // namespace
