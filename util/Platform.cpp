#include "util/Platform.h"

#include <windows.h>

namespace util {

namespace {

std::optional<PlatformFamily>& ForcedFamily() noexcept
{
    static std::optional<PlatformFamily> forced;
    return forced;
}

PlatformFamily ReportedFamily() noexcept
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
#if defined(_MSC_VER)
#pragma warning(suppress : 4996)  // only the platform id is read, which no shim changes
#endif
    const BOOL ok = ::GetVersionExA(&info);
    return ok && info.dwPlatformId == VER_PLATFORM_WIN32_NT ? PlatformFamily::NT : PlatformFamily::Win9x;
}

}  // namespace

PlatformFamily CurrentPlatformFamily() noexcept
{
    static const PlatformFamily reported = ReportedFamily();
    return ForcedFamily().value_or(reported);
}

void ForcePlatformFamily(std::optional<PlatformFamily> family) noexcept
{
    ForcedFamily() = family;
}

}  // namespace util
