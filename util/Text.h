// Text rules that need no window: bytes in the ANSI code page, as the watched programs give them.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace util {

// The text before the first CR LF pair; a lone CR or LF does not end the line.
std::string FirstLine(std::string_view text);

// The signature detect mode takes from a control's text: the text before its first line break
// of any kind (CR LF, LF or CR alone), without trailing blanks. A text that many programs break
// with LF alone would otherwise give a signature holding line breaks, which no row can store.
std::string SignatureOfText(std::string_view text);

// The text upper-cased character by character as the user's locale does it. A character whose
// upper case takes another number of bytes, or that is not valid in codePage, stays as it is,
// so every byte keeps its position and every character its boundaries.
std::string LocaleUpper(std::string_view text, UINT codePage = CP_ACP);

// Whether text holds pattern without regard to case, by LocaleUpper. A match must begin on a
// character boundary, not on the trail byte of a double-byte character. An empty pattern is
// held by nothing, and an empty text holds nothing.
bool ContainsText(std::string_view text, std::string_view pattern, UINT codePage = CP_ACP);

}  // namespace util
