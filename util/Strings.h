// Conversions at the API boundary. A text is held as UTF-8 inside the program and handed to the
// system's wide (W) functions as UTF-16: both spell every character, so no text is ever narrowed
// to the ANSI code page, where a character it lacks would become "?" or a look-alike.
#pragma once
#include <string>
#include <string_view>

namespace util {

// UTF-8 to UTF-16.
std::wstring Widen(std::string_view utf8);
// UTF-16 to UTF-8.
std::string Narrow(std::wstring_view wide);

}  // namespace util
