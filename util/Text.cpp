#include "util/Text.h"

namespace util {

std::wstring FirstLine(std::wstring_view text)
{
    return std::wstring(text.substr(0, text.find(L"\r\n")));
}

std::wstring SignatureOfText(std::wstring_view text)
{
    std::wstring_view line = text.substr(0, text.find_first_of(L"\r\n"));
    const size_t last = line.find_last_not_of(L" \t");
    return std::wstring(line.substr(0, last == std::wstring_view::npos ? 0 : last + 1));
}

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && (a == b || CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                                   static_cast<int>(b.size()), TRUE) == CSTR_EQUAL);
}

std::wstring LocaleUpper(std::wstring_view text)
{
    std::wstring result(text);
    if (!result.empty()) {
        // Upper-casing maps each UTF-16 unit to one unit, so the result has the text's length.
        LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, text.data(), static_cast<int>(text.size()), result.data(),
                     static_cast<int>(result.size()));
    }
    return result;
}

bool ContainsText(std::wstring_view text, std::wstring_view pattern)
{
    if (pattern.empty() || text.size() < pattern.size())
        return false;
    return LocaleUpper(text).find(LocaleUpper(pattern)) != std::wstring::npos;
}

std::optional<int> WholeNumber(std::wstring_view text)
{
    const bool negative = !text.empty() && text.front() == L'-';
    if (negative)
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    long long n = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        n = n * 10 + (c - L'0');
        if (n > 2147483648LL)
            return std::nullopt;
    }
    n = negative ? -n : n;
    if (n > 2147483647LL)
        return std::nullopt;
    return static_cast<int>(n);
}

}  // namespace util
