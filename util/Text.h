// Text rules that need no window: bytes in the ANSI code page, as the watched programs give them.
#pragma once
#include <string>
#include <string_view>

namespace util {

// The text before the first CR LF pair; a lone CR or LF does not end the line.
std::string FirstLine(std::string_view text);

}  // namespace util
