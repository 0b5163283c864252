#include "util/Text.h"

#include "util/Strings.h"

namespace util {

std::string FirstLine(std::string_view text)
{
    return std::string(text.substr(0, text.find("\r\n")));
}

std::string SignatureOfText(std::string_view text)
{
    std::string_view line = text.substr(0, text.find_first_of("\r\n"));
    const size_t last = line.find_last_not_of(" \t");
    return std::string(line.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    const std::wstring wa = Widen(a), wb = Widen(b);
    return wa.size() == wb.size() && CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                                                          static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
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

bool ContainsText(std::string_view text, std::string_view pattern)
{
    if (pattern.empty() || text.size() < pattern.size())
        return false;
    return LocaleUpper(Widen(text)).find(LocaleUpper(Widen(pattern))) != std::wstring::npos;
}

}  // namespace util
