#include "inspect/PathRules.h"

#include "util/Text.h"

namespace inspect {

bool SamePath(std::wstring_view a, std::wstring_view b) { return util::EqualIgnoringCase(a, b); }

bool EndsWithExe(std::wstring_view path)
{
    constexpr std::wstring_view ending = L".exe";
    return path.size() >= ending.size() && SamePath(path.substr(path.size() - ending.size()), ending);
}

std::wstring LongPath(std::wstring_view path)
{
    std::wstring text(path);
    if (text.find(L'~') == std::wstring::npos)
        return text;
    const DWORD needed = ::GetLongPathNameW(text.c_str(), nullptr, 0);
    if (needed == 0)
        return text;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetLongPathNameW(text.c_str(), full.data(), needed);
    if (length == 0 || length >= needed)
        return text;
    full.resize(length);
    return full;
}

bool SameFile(std::wstring_view a, std::wstring_view b)
{
    return SamePath(a, b) || SamePath(LongPath(a), LongPath(b));
}

bool IsUnknown(std::wstring_view path)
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

std::wstring SystemFolderText(UINT(WINAPI* get)(LPWSTR, UINT))
{
    wchar_t folder[MAX_PATH] = {};
    const UINT n = get(folder, MAX_PATH);
    return n < MAX_PATH ? std::wstring(folder, n) : std::wstring();
}

std::wstring FixedText(const wchar_t* chars, std::size_t size)
{
    std::size_t n = 0;
    while (n < size && chars[n] != L'\0')
        ++n;
    return std::wstring(chars, n);
}

}  // namespace inspect
