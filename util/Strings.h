// Texts are held as UTF-16, as the system's wide (W) functions take and give them; these convert
// at the one boundary that needs another form, the UTF-8 files (journal, metrics, history). Both
// forms spell every character: nothing is narrowed to the ANSI code page here.
#pragma once
#include <string>
#include <string_view>

namespace util {

// UTF-16 to UTF-8.
std::string Utf8(std::wstring_view text);
// UTF-8 to UTF-16; invalid bytes become U+FFFD (the conversion's own replacement).
std::wstring FromUtf8(std::string_view text);

}  // namespace util
