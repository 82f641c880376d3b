#pragma once

// The user-interface layer's own exceptions: a four-character code, as the
// window layer raises them ('nilP' for a missing pane, window or resource,
// 'asrt' for a failed assertion, or a platform error code). They never leave
// the layer's event dispatch: the exception barrier catches them.

#include <cstdint>
#include <exception>
#include <string>

namespace UL {

// The 32-bit value of a four-character code, first character in the high byte.
constexpr std::int32_t FourCharCode(char const (&code)[5])
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
        (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
        (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
        static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
}

// The four characters of a code, for messages.
std::string FourCharText(std::int32_t code);

constexpr std::int32_t kNilPointerError = FourCharCode("nilP");  // 0x6E696C50
constexpr std::int32_t kAssertError = FourCharCode("asrt");      // 0x61737274

class CException : public std::exception {
public:
    explicit CException(std::int32_t code);
    std::int32_t GetCode() const { return mCode; }
    char const* what() const noexcept override { return mText.c_str(); }

private:
    std::int32_t mCode;
    std::string mText;
};

[[noreturn]] void ThrowException(std::int32_t code);

// Throws the nil-pointer error when the pointer is null; gives it back otherwise.
template <typename T>
T* ThrowIfNil(T* pointer)
{
    if (pointer == nullptr)
        ThrowException(kNilPointerError);
    return pointer;
}

inline void ThrowIfNot(bool condition)
{
    if (!condition)
        ThrowException(kAssertError);
}

} // namespace UL
