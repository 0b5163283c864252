#include "app/StartAtLogon.h"

#include <windows.h>
#include <shellapi.h>

#include "util/Handle.h"

namespace app {

std::wstring OwnExePath()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, n);
}

std::wstring RunCommand(std::wstring_view exePath) { return L"\"" + std::wstring(exePath) + L"\" " + kTraySwitch; }

bool StartsAtLogon(std::wstring_view exePath)
{
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValue, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return false;
    const std::wstring ours = RunCommand(exePath);
    return CompareStringOrdinal(value, -1, ours.c_str(), static_cast<int>(ours.size()), TRUE) == CSTR_EQUAL;
}

bool SetStartAtLogon(std::wstring_view exePath, bool on)
{
    HKEY opened = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const util::RegKey key(opened);
    LSTATUS status;
    if (on) {
        const std::wstring command = RunCommand(exePath);
        status = RegSetValueExW(key.get(), kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    } else {
        status = RegDeleteValueW(key.get(), kRunValue);
        if (status == ERROR_FILE_NOT_FOUND)
            status = ERROR_SUCCESS;
    }
    return status == ERROR_SUCCESS;
}

bool HasSwitch(const wchar_t* commandLine, const wchar_t* name)
{
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(commandLine, &count);
    if (!args)
        return false;
    bool found = false;
    for (int i = 1; i < count && !found; ++i)
        found = CompareStringOrdinal(args[i], -1, name, -1, TRUE) == CSTR_EQUAL;
    LocalFree(args);
    return found;
}

}  // namespace app
