// Waits that keep the windows alive, and the open-file dialog: what needs the application object.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace vcl {

inline constexpr wchar_t ExeFileFilter[] = L"程序文件(*.exe)|*.exe";

// Waits while dispatching messages; about Milliseconds / 2 in all (the count drops once a pass
// while the clock runs too). Always at least one pass.
void Delay(int milliseconds);
// Whether a wait begun at start with `remaining` passes left is over at now; the tick
// counter may have wrapped in between.
bool DelayOver(int remaining, DWORD start, DWORD now) noexcept;

// The open-file dialog; on a confirm Path becomes the chosen file's full path.
bool SelectFile(std::string& path, std::wstring_view filterText);

}  // namespace vcl
