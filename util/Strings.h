// Conversions at the API boundary: data texts are bytes in the ANSI code page,
// our own captions are UTF-16 so they show whatever that code page is.
#pragma once
#include <string>
#include <string_view>

namespace util {

std::wstring Widen(std::string_view ansi);
std::string Narrow(std::wstring_view wide);

}  // namespace util
