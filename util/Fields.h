// Pure helpers: field splitting.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace util {

// The Index-th field (from 1) of Source split at Delimiter, matched without regard to case
// by the user's locale; Default for an empty or missing field or a bad input.
std::wstring GetField(std::wstring_view source, std::wstring_view delimiter, int index, std::wstring_view def);

}  // namespace util
