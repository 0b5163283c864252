// Text rules that need no window, on UTF-16 texts as the program holds them.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace util {

// The text before the first CR LF pair; a lone CR or LF does not end the line.
std::wstring FirstLine(std::wstring_view text);

// The signature detect mode takes from a control's text: the text before its first line break
// of any kind (CR LF, LF or CR alone), without trailing blanks. A text that many programs break
// with LF alone would otherwise give a signature holding line breaks, which no row can store.
std::wstring SignatureOfText(std::wstring_view text);

// Whether two texts are equal once the case of every letter is let go, as the file system
// compares names (CompareStringOrdinal): nothing else is folded.
bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b);

// The text upper-cased character by character as the user's locale does it.
std::wstring LocaleUpper(std::wstring_view text);

// Whether text holds pattern without regard to case, by LocaleUpper. Only the case of a letter is
// let go: a look-alike from another block (a full-width "Ａ" against "A") is another character.
// An empty pattern is held by nothing, and an empty text holds nothing.
bool ContainsText(std::wstring_view text, std::wstring_view pattern);

// A whole number in decimal digits, a minus sign allowed before them; nothing else (no blanks, no
// plus sign), and nothing beyond what an int holds.
std::optional<int> WholeNumber(std::wstring_view text);

}  // namespace util
