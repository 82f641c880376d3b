#pragma once

// Free functions for formatting, parsing, trimming, cutting, quoting and
// converting byte strings. Every function is stateless and reentrant.
//
// Numbers are always formatted and parsed as in the C locale, whatever locale
// the process has selected, so a setting written as "0.6" never becomes "0,6".
// Character classification and case mapping are ASCII only (the C locale's
// rules): texts are UTF-8 and their multibyte characters are left alone.
//
// Long values are 32 bits wide on every platform (std::int32_t), as the
// numbers kept in settings and on cards are; a text whose number does not fit
// 32 bits is not a number (see ToLong).

#include <cstdarg>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace GT {

// Radix of number texts.
enum EStringFormat {
    StringFormatDec = 0,
    StringFormatHex = 1,
    StringFormatSignedHex = 2,
    StringFormatCount = 3
};

// Trailing-zero policy of the double formatter, a set of bits.
enum EStringTruncateZero {
    StringTruncateZeroNone = 0,
    StringTruncateZeroText = 1, // strip trailing zeros of the fraction
    StringTruncateZeroInt = 2,  // print an integral value without fraction
    StringTruncateZero1 = 4,    // keep one fraction digit in the two cases above
    StringTruncateZeroText1 = 5,
    StringTruncateZeroInt1 = 6
};

// A length-prefixed text of at most 255 bytes (a length byte, then that many
// characters), the form the older user-interface code hands texts around in.
struct LStr255 {
    LStr255();
    unsigned char mBytes[256];
};
typedef LStr255 LString;

// ---- Formatting --------------------------------------------------------

// printf-style text of at most 508 characters (a longer result is cut).
std::string FormatString(char const* format, ...) __attribute__((format(printf, 1, 2)));
// A null format gives an empty text, as does a formatting error.
std::string FormatStringV(char const* format, va_list arguments) __attribute__((format(printf, 1, 0)));

// Dec "%d"; Hex "0x%X" (negative values print their 32-bit two's complement);
// SignedHex "-0x%X" of the magnitude for a negative value; any other format
// gives an empty text. Serves both the int and the 32-bit long overloads.
std::string ToString(std::int32_t value, EStringFormat format);
std::string ToString(short value, EStringFormat format);
std::string ToString(double value, EStringFormat format, int precision, EStringTruncateZero truncate);
std::string ToString(LString const& text);
// The text up to its first zero byte, at most 255 characters.
LStr255 ToLStr255(std::string const& text);

// ---- Number parsing ----------------------------------------------------
// The flag is true on success; the out-pointer may be null. On failure the
// out-value is left unwritten.
//
// Integers read as by "%li": a leading "0x" reads hexadecimal, a leading 0
// octal. A hexadecimal text up to 0xFFFFFFFF is taken as its 32-bit pattern
// (so every text ToString writes in hexadecimal reads back, "0xFFFFFFFF"
// giving -1); a decimal or octal text must lie in -2^31 .. 2^31 - 1. Any
// other value is no number.

bool ToLong(char const* text, std::int32_t* value);
bool ToLong(std::string const& text, std::int32_t* value);
std::int32_t ToLong(char const* text);
std::int32_t ToLong(std::string const& text);

bool ToInt(char const* text, int* value);
bool ToInt(std::string const& text, int* value);
int ToInt(char const* text);
int ToInt(std::string const& text);

// ToLong, then the low 16 bits.
bool ToShort(char const* text, short* value);
bool ToShort(std::string const& text, short* value);
short ToShort(char const* text);
short ToShort(std::string const& text);

// Decimal as by "%lf", or hexadecimal fixed point "0x1.8" (fraction of seven
// hexadecimal digits, 2^-28 each).
bool ToDouble(char const* text, double* value);
bool ToDouble(std::string const& text, double* value);
double ToDouble(char const* text);
double ToDouble(std::string const& text);

// One value by "%li" (ParseStringD: decimal only).
bool ParseString(char const* text, std::int32_t& value);
bool ParseString(std::string const& text, std::int32_t& value);
bool ParseStringD(char const* text, std::int32_t& value);
bool ParseStringD(std::string const& text, std::int32_t& value);
// Two values by "%li,%li"; the first may be stored when the second fails.
bool ParseString(char const* text, std::int32_t& first, std::int32_t& second);
bool ParseString(std::string const& text, std::int32_t& first, std::int32_t& second);
bool ParseString(char const* text, std::pair<std::int32_t, std::int32_t>& values);
bool ParseString(std::string const& text, std::pair<std::int32_t, std::int32_t>& values);
// Comma-separated numbers, appended; the first bad field ends with false.
bool ParseString(char const* text, std::vector<std::int32_t>& values);
bool ParseString(std::string const& text, std::vector<std::int32_t>& values);
// Bytes of one or two hexadecimal digits separated by spaces: "0A 1 ff".
bool ParseString(char const* text, std::vector<unsigned char>& values);
bool ParseString(std::string const& text, std::vector<unsigned char>& values);
// Comma-separated texts, each trimmed of blanks and control characters; empty
// fields are skipped.
bool ParseString(char const* text, std::vector<std::string>& values);
bool ParseString(std::string const& text, std::vector<std::string>& values);
// As above, then "\c" becomes ',', "\s" ' ' and "\\" a single backslash.
bool ParseStringE(std::string const& text, std::vector<std::string>& values);

// ---- Cutting and case --------------------------------------------------

std::string MidString(std::string const& text, std::int32_t start, std::int32_t count);
std::string LeftString(std::string const& text, std::int32_t count);
std::string RightString(std::string const& text, std::int32_t count);
// Removes leading and trailing ' ', '\t' and '\n'; false (and an empty
// result) when nothing remains.
bool TrimString(std::string const& text, std::string& result);
std::string TrimString(std::string const& text);
std::string ToLowerString(std::string const& text);
std::string ToUpperString(std::string const& text);
// -1, 0 or 1.
int CompareString(std::string const& a, std::string const& b);
int CompareStringC(std::string const& a, std::string const& b);
int CompareStringN(std::string const& a, std::string const& b);

// ---- Replacing and quoting ---------------------------------------------

// Every occurrence of from replaced by to, left to right; inserted text is
// never searched again. True when anything was replaced. An empty from
// replaces nothing.
bool ReplaceString(std::string const& text, std::string const& from, std::string const& to, std::string& result);
std::string ReplaceString(std::string const& text, std::string const& from, std::string const& to);
// Every line break ("\r\n", a lone '\r' or a lone '\n') becomes the named one.
std::string ReplaceToCR(std::string const& text);
std::string ReplaceToNL(std::string const& text);
std::string ReplaceToCRLF(std::string const& text);
bool ReplaceTextToXml(std::string const& text, std::string& result);
std::string ReplaceTextToXml(std::string const& text);
bool ReplaceXmlToText(std::string const& text, std::string& result);
std::string ReplaceXmlToText(std::string const& text);
std::string EscapeQuote(std::string const& text);
std::string UnescapeQuote(std::string const& text);
std::string QuoteString(std::string const& text, bool always, bool escape);
std::string QuoteStringA(std::string const& text, bool escape);
std::string UnquoteString(std::string const& text, bool unescape);

} // namespace GT
