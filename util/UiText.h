// The texts the user reads, from the string table of the language the program speaks (the ids are
// in res/TextIds.h). The language is chosen once at start; until then the texts are Chinese.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace util {

enum class UiLanguage { Chinese, English };

// The language every later UiText call reads.
void UseUiLanguage(UiLanguage language) noexcept;
UiLanguage CurrentUiLanguage() noexcept;

// The text of id in the current language; the Chinese one when that language has none, and ""
// when neither has it.
std::wstring UiText(unsigned id);
// The same text in the given language, whatever the current one.
std::wstring UiText(unsigned id, UiLanguage language);
// The text of id in the current language with %1..%9 replaced by the values, in whatever place
// the language puts them; a value is inserted as it is, never read for markers itself.
std::wstring UiTextWith(unsigned id, std::initializer_list<std::wstring_view> values);

}  // namespace util
