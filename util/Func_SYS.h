// General helpers: field splitting, a wait that keeps the window alive, a two-way choice, a file picker.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace util {

inline constexpr wchar_t ExeFileFilter[] = L"程序文件(*.exe)|*.exe";

// The Index-th field (from 1) of Source split at Delimiter, matched without regard to case
// by the user's locale; Default for an empty or missing field or a bad input.
std::string GetField(std::string_view source, std::string_view delimiter, int index, std::string_view def);

// Waits while dispatching messages; about Milliseconds / 2 in all (the count drops once a pass
// while the clock runs too). Always at least one pass.
void Delay(int milliseconds);
// Whether a wait begun at start with `remaining` passes left is over at now; the tick
// counter may have wrapped in between.
bool DelayOver(int remaining, DWORD start, DWORD now) noexcept;

inline int IIf(int whenTrue, int whenFalse, bool flag) noexcept { return flag ? whenTrue : whenFalse; }

// The open-file dialog; on a confirm Path becomes the chosen file's full path.
bool SelectFile(std::string& path, std::wstring_view filterText);

}  // namespace util
