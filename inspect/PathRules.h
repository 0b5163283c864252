// How paths are told apart here: a program is known only by the full path of its executable,
// compared without regard to the case of ASCII letters; "unknown" stands for a path that could
// not be found. Pure decisions, no system state beyond the code page, except LongPath, which
// asks the file system how a short (8.3) name is spelled in full.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace inspect {

// Stands for a path that cannot be found. It matches no process and no window, in any case of
// its letters.
inline constexpr std::string_view kUnknownPath = "unknown";

// Path equality: same length, bytes equal once "A".."Z" are folded to "a".."z". Nothing else is
// folded, so non-ASCII letters must match exactly.
bool SamePath(std::string_view a, std::string_view b) noexcept;

// True when path ends with ".exe" without regard to case in the user's locale, and that ending
// does not start on the second byte of a double-byte character of codePage.
bool EndsWithExe(std::string_view path, UINT codePage = CP_ACP) noexcept;

// The path with each short (8.3) name in it spelled in full, so that a program started by its
// short name and a row that names it in full meet. Only a path with a "~" can hold a short name;
// others, and paths the file system cannot resolve, are given back as they are.
std::string LongPath(std::string_view path);

// Whether two paths name one file: equal as paths, or once both are spelled in full.
bool SameFile(std::string_view a, std::string_view b);

// "C:\..." or "\\server\share...": whatever else names a file depends on the current folder or drive.
bool IsAbsolutePath(std::wstring_view path) noexcept;

// A folder of the system as get (GetSystemDirectoryA, GetWindowsDirectoryA, ...) names it; empty
// where it names none.
std::string SystemFolderText(UINT(WINAPI* get)(LPSTR, UINT));

// Compared as paths are, so that no spelling of the placeholder slips through.
bool IsUnknown(std::string_view path) noexcept;

// The text before the first NUL, reading no further than the array.
template <std::size_t N>
std::string FixedText(const char (&chars)[N])
{
    std::size_t n = 0;
    while (n < N && chars[n] != '\0')
        ++n;
    return std::string(chars, n);
}

}  // namespace inspect
