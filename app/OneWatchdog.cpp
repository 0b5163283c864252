#include "app/OneWatchdog.h"

#include <cstdint>
#include <cstdio>

#include "vcl/Strings.h"

namespace app {

struct ListClaim::Shared {
    volatile LONG64 window;  // the owner's main window, 0 until it has one
    volatile LONG processId;
};

std::wstring ListClaimName(std::string_view listFile)
{
    std::wstring path = vcl::Widen(listFile);
    if (!path.empty())
        CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    // A path may be longer than an object name can be, and holds backslashes, which a name may
    // not: the name carries a hash of it (FNV-1a).
    std::uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : path) {
        hash ^= static_cast<std::uint16_t>(c);
        hash *= 1099511628211ull;
    }
    wchar_t name[64];
    std::swprintf(name, 64, L"Local\\VoktaCheck.List.%016llX", static_cast<unsigned long long>(hash));
    return name;
}

UINT WakeMessage()
{
    static const UINT message = RegisterWindowMessageW(L"VoktaCheck.Wake");
    return message;
}

ListClaim::ListClaim(const std::string& listFile)
{
    const std::wstring name = ListClaimName(listFile);
    mapping_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Shared), name.c_str()));
    if (!mapping_)
        return;
    owned_ = GetLastError() != ERROR_ALREADY_EXISTS;
    shared_ = static_cast<Shared*>(MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, sizeof(Shared)));
}

ListClaim::~ListClaim()
{
    if (shared_)
        UnmapViewOfFile(shared_);
}

void ListClaim::Publish(HWND window) noexcept
{
    if (!shared_ || !owned_)
        return;
    InterlockedExchange(&shared_->processId, static_cast<LONG>(GetCurrentProcessId()));
    InterlockedExchange64(&shared_->window, static_cast<LONG64>(reinterpret_cast<INT_PTR>(window)));
}

bool ListClaim::WakeOwner(DWORD deadlineMs) const
{
    if (!shared_)
        return false;
    const DWORD start = GetTickCount();
    auto left = [&] {
        const DWORD spent = GetTickCount() - start;
        return spent < deadlineMs ? deadlineMs - spent : 0;
    };
    // The owner may still be starting: its window comes once it has loaded the list.
    HWND window = nullptr;
    while (!(window = reinterpret_cast<HWND>(static_cast<INT_PTR>(InterlockedCompareExchange64(&shared_->window, 0, 0))))) {
        if (left() == 0)
            return false;
        Sleep(50);
    }
    const DWORD owner = static_cast<DWORD>(shared_->processId);
    DWORD windowProcess = 0;
    GetWindowThreadProcessId(window, &windowProcess);
    if (windowProcess != owner)
        return false;
    // This start came from the user, so it may hand the foreground on to the owner.
    AllowSetForegroundWindow(owner);
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window, WakeMessage(), 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, left(), &answer) != 0;
}

}  // namespace app
