#include "inspect/PathRules.h"

namespace inspect {

bool SamePath(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

bool EndsWithExe(std::string_view path, UINT codePage) noexcept
{
    constexpr std::string_view ending = ".exe";
    if (path.size() < ending.size())
        return false;
    const std::size_t start = path.size() - ending.size();
    // Walk the characters from the front: a byte that follows a lead byte is its second half.
    for (std::size_t i = 0; i < start; ++i) {
        if (::IsDBCSLeadByteEx(codePage, static_cast<BYTE>(path[i]))) {
            if (++i == start)
                return false;
        }
    }
    return ::CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, path.data() + start, static_cast<int>(ending.size()),
                            ending.data(), static_cast<int>(ending.size())) == CSTR_EQUAL;
}

std::string LongPath(std::string_view path)
{
    std::string text(path);
    if (text.find('~') == std::string::npos)
        return text;
    const DWORD needed = ::GetLongPathNameA(text.c_str(), nullptr, 0);
    if (needed == 0)
        return text;
    std::string full(needed, '\0');
    const DWORD length = ::GetLongPathNameA(text.c_str(), full.data(), needed);
    if (length == 0 || length >= needed)
        return text;
    full.resize(length);
    return full;
}

bool SameFile(std::string_view a, std::string_view b)
{
    return SamePath(a, b) || SamePath(LongPath(a), LongPath(b));
}

bool IsUnknown(std::string_view path) noexcept
{
    return SamePath(path, kUnknownPath);
}

bool IsAbsolutePath(std::wstring_view path) noexcept
{
    const auto slash = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (path.size() >= 3 && path[1] == L':' && slash(path[2]))
        return (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
    return path.size() >= 3 && slash(path[0]) && slash(path[1]);
}

std::string SystemFolderText(UINT(WINAPI* get)(LPSTR, UINT))
{
    char folder[MAX_PATH] = {};
    const UINT n = get(folder, MAX_PATH);
    return n < MAX_PATH ? std::string(folder, n) : std::string();
}

}  // namespace inspect
