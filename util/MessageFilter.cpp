#include "util/MessageFilter.h"

namespace util {

bool AllowMessageFromAnyProcess(HWND window, UINT message) noexcept
{
    using FilterFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    static const FilterFn filter = reinterpret_cast<FilterFn>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx")));
    constexpr DWORD kAllow = 1;  // MSGFLT_ALLOW
    return filter && filter(window, message, kAllow, nullptr);
}

}  // namespace util
