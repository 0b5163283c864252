// How paths are told apart here: a program is known only by the full path of its executable,
// compared as the file system compares names (every letter without regard to case, nothing else
// folded); "unknown" stands for a path that could not be found. Paths are UTF-8 texts. Pure
// decisions, except LongPath, which asks the file system how a short (8.3) name is spelled in full.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace inspect {

// Stands for a path that cannot be found. It matches no process and no window, in any case of
// its letters.
inline constexpr std::string_view kUnknownPath = "unknown";

// Path equality: the UTF-16 spellings are equal under the file system's case rule
// (CompareStringOrdinal ignoring case). Only case is let go: a look-alike of another block (a
// full-width "Ｐ" against "P") or another normalization of a character is another path.
bool SamePath(std::string_view a, std::string_view b);

// True when path ends with ".exe", in any case of its letters.
bool EndsWithExe(std::string_view path);

// The path with each short (8.3) name in it spelled in full, so that a program started by its
// short name and a row that names it in full meet. Only a path with a "~" can hold a short name;
// others, and paths the file system cannot resolve, are given back as they are.
std::string LongPath(std::string_view path);

// Whether two paths name one file: equal as paths, or once both are spelled in full.
bool SameFile(std::string_view a, std::string_view b);

// "C:\..." or "\\server\share...": whatever else names a file depends on the current folder or drive.
bool IsAbsolutePath(std::wstring_view path) noexcept;

// A folder of the system as get (GetSystemDirectoryW, GetWindowsDirectoryW, ...) names it; empty
// where it names none.
std::string SystemFolderText(UINT(WINAPI* get)(LPWSTR, UINT));

// Compared as paths are, so that no spelling of the placeholder slips through.
bool IsUnknown(std::string_view path);

// The text before the first NUL, reading no further than the array, in UTF-8.
std::string FixedText(const wchar_t* chars, std::size_t size);
template <std::size_t N>
std::string FixedText(const wchar_t (&chars)[N])
{
    return FixedText(chars, N);
}

}  // namespace inspect
