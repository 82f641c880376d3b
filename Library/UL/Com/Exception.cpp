/*
 * Formats four-character codes for messages and builds the layer's exception with that text.
 */
#include "UL/Com/Exception.h"

namespace UL {

std::string FourCharText(std::int32_t code)
{
    std::uint32_t const bits = static_cast<std::uint32_t>(code);
    std::string text;
    bool printable = true;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char const c = static_cast<char>((bits >> shift) & 0xFF);
        printable = printable && c >= 0x20 && c < 0x7F;
        text += c;
    }
    // kAssertError gives 'asrt'. A code with any byte outside 0x20 to 0x7E, such as -50, is shown
    // as its decimal number "-50".
    if (printable)
        return "'" + text + "'";
    return std::to_string(code);
}

CException::CException(std::int32_t code) : mCode(code), mText("user-interface error " + FourCharText(code)) {}

void ThrowException(std::int32_t code)
{
    throw CException(code);
}

} // namespace UL
