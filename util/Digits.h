// Whole numbers as text, written here rather than through the C library's printf family, whose
// formatting code (floating point included) would be a large part of a small exe.
#pragma once
#include <cstdint>
#include <string>

namespace util {

// value in base 10 or 16 (upper-case digits), zero-padded to at least width digits.
template <class Char = wchar_t>
std::basic_string<Char> Digits(std::uint64_t value, int width = 1, unsigned base = 10)
{
    Char text[64];
    Char* at = text + 64;
    do {
        const unsigned digit = static_cast<unsigned>(value % base);
        *--at = static_cast<Char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
        value /= base;
        --width;
    } while (value != 0 || width > 0);
    return std::basic_string<Char>(at, text + 64);
}

}  // namespace util
