#include "util/UiText.h"

#include <atomic>

namespace util {
namespace {

std::atomic<UiLanguage> current{UiLanguage::Chinese};
// RT_STRING as a number: the header spells it for the ANSI calls in this build.
constexpr WORD kStringType = 6;

LANGID LangIdOf(UiLanguage language) noexcept
{
    return language == UiLanguage::English ? MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)
                                           : MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
}

// The entry of one language's block, read straight from the resource: LoadString would take the
// thread's language, which the program does not choose.
bool FindText(unsigned id, LANGID lang, std::wstring& text)
{
    const HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceExW(module, MAKEINTRESOURCEW(kStringType), MAKEINTRESOURCEW(id / 16 + 1), lang);
    if (!found)
        return false;
    HGLOBAL loaded = ::LoadResource(module, found);
    const auto* at = static_cast<const WCHAR*>(loaded ? ::LockResource(loaded) : nullptr);
    if (!at)
        return false;
    // A block holds 16 entries, each a length followed by that many characters.
    for (unsigned skip = id % 16; skip > 0; --skip)
        at += 1 + *at;
    if (*at == 0)
        return false;
    text.assign(at + 1, *at);
    return true;
}

}  // namespace

void UseUiLanguage(UiLanguage language) noexcept { current = language; }

UiLanguage CurrentUiLanguage() noexcept { return current; }

std::wstring UiText(unsigned id, UiLanguage language)
{
    std::wstring text;
    if (!FindText(id, LangIdOf(language), text) && language != UiLanguage::Chinese)
        FindText(id, LangIdOf(UiLanguage::Chinese), text);
    return text;
}

std::wstring UiText(unsigned id) { return UiText(id, current); }

std::wstring UiTextWith(unsigned id, std::initializer_list<std::wstring_view> values)
{
    const std::wstring text = UiText(id);
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t next = i + 1 < text.size() ? text[i + 1] : L'\0';
        if (text[i] == L'%' && next >= L'1' && next <= L'9' && static_cast<std::size_t>(next - L'1') < values.size()) {
            out += values.begin()[next - L'1'];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace util
