#include "util/Text.h"

namespace util {

namespace {

// Byte length of the character that starts at text[i].
size_t CharLength(std::string_view text, size_t i, UINT codePage)
{
    if (i + 1 < text.size() && IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[i])))
        return 2;
    return 1;
}

}  // namespace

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

std::string LocaleUpper(std::string_view text, UINT codePage)
{
    std::string result(text);
    for (size_t i = 0; i < text.size();) {
        const size_t n = CharLength(text, i, codePage);
        const int in = static_cast<int>(n);
        wchar_t wide[2];
        int wideLength = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data() + i, in, wide, 2);
        if (wideLength > 0) {
            wchar_t upper[4];
            int upperLength = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, wide, wideLength, upper, 4);
            char bytes[8];
            BOOL lossy = FALSE;
            // A character whose upper case the code page cannot hold keeps its own bytes.
            int outLength = upperLength > 0 ? WideCharToMultiByte(codePage, 0, upper, upperLength, bytes,
                                                                  sizeof bytes, nullptr, &lossy)
                                            : 0;
            if (outLength == in && !lossy)
                result.replace(i, n, bytes, n);
        }
        i += n;
    }
    return result;
}

bool ContainsText(std::string_view text, std::string_view pattern, UINT codePage)
{
    if (pattern.empty() || text.size() < pattern.size())
        return false;
    const std::string upperText = LocaleUpper(text, codePage);
    const std::string upperPattern = LocaleUpper(pattern, codePage);
    for (size_t i = 0; i + upperPattern.size() <= upperText.size(); i += CharLength(upperText, i, codePage)) {
        if (upperText.compare(i, upperPattern.size(), upperPattern) == 0)
            return true;
    }
    return false;
}

}  // namespace util
