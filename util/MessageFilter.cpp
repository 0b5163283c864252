#include "util/MessageFilter.h"

#include "util/SystemLibrary.h"

namespace util {

bool AllowMessageFromAnyProcess(HWND window, UINT message) noexcept
{
    static const auto filter = BindFunction<decltype(&::ChangeWindowMessageFilterEx)>(
        ::GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx");
    return filter && filter(window, message, MSGFLT_ALLOW, nullptr);
}

}  // namespace util
