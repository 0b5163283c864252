/*
 * Decides whether path spellings mean the same program and turns wide system text into UTF-8. The
 * ending, placeholder and file checks all rest on SamePath, so one case rule governs them;
 * SameFile may also ask the file system, through LongPath.
 */
#include "inspect/PathRules.h"

#include "util/Strings.h"
#include "util/Text.h"

namespace inspect {

bool SamePath(std::string_view a, std::string_view b) { return util::EqualIgnoringCase(a, b); }

bool EndsWithExe(std::string_view path)
{
    constexpr std::string_view ending = ".exe";
    // The ending is ASCII, and no byte of another UTF-8 character is.
    return path.size() >= ending.size() && SamePath(path.substr(path.size() - ending.size()), ending);
}

std::string LongPath(std::string_view path)
{
    std::string text(path);
    if (text.find('~') == std::string::npos)
        return text;
    const std::wstring wide = util::Widen(text);
    const DWORD needed = ::GetLongPathNameW(wide.c_str(), nullptr, 0);
    if (needed == 0)
        return text;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetLongPathNameW(wide.c_str(), full.data(), needed);
    // A successful call leaves the NUL out of its length, while needed counts it; a length that
    // reaches needed means the name grew between the calls.
    if (length == 0 || length >= needed)
        return text;
    full.resize(length);
    return util::Narrow(full);
}

bool SameFile(std::string_view a, std::string_view b)
{
    // Equal spellings return before any file system call.
    return SamePath(a, b) || SamePath(LongPath(a), LongPath(b));
}

bool IsUnknown(std::string_view path)
{
    return SamePath(path, kUnknownPath);
}

bool IsAbsolutePath(std::wstring_view path) noexcept
{
    const auto slash = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (path.size() >= 3 && path[1] == L':' && slash(path[2]))
        return (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
    // "C:foo" has no slash third, so it falls through to here and fails.
    return path.size() >= 3 && slash(path[0]) && slash(path[1]);
}

std::string SystemFolderText(UINT(WINAPI* get)(LPWSTR, UINT))
{
    wchar_t folder[MAX_PATH] = {};
    const UINT n = get(folder, MAX_PATH);
    // From MAX_PATH up, n is the size required, not a length written.
    return n < MAX_PATH ? util::Narrow(std::wstring_view(folder, n)) : std::string();
}

std::string FixedText(const wchar_t* chars, std::size_t size)
{
    std::size_t n = 0;
    while (n < size && chars[n] != L'\0')
        ++n;
    return util::Narrow(std::wstring_view(chars, n));
}

}  // namespace inspect
