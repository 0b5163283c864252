#include "app/Alert.h"

#include <algorithm>
#include <vector>

#include "util/Handle.h"

namespace app {

namespace {

std::wstring UpperName(std::wstring_view entry)
{
    // "=C:=C:\dir" entries name a drive's folder: their name starts after the first character.
    const size_t eq = entry.find(L'=', 1);
    std::wstring name(entry.substr(0, eq));
    CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    return name;
}

}  // namespace

std::wstring AlertEnvironment(const AlertEvent& event, const wchar_t* inherited)
{
    std::vector<std::wstring> entries;
    for (const wchar_t* p = inherited; p && *p; p += wcslen(p) + 1) {
        const std::wstring_view entry(p);
        const std::wstring name = UpperName(entry);
        if (!std::wstring_view(name).starts_with(L"VOKTA_"))
            entries.emplace_back(entry);
    }
    entries.push_back(L"VOKTA_EVENT=" + event.Event);
    entries.push_back(L"VOKTA_PROGRAM=" + event.Program);
    entries.push_back(L"VOKTA_DETAIL=" + event.Detail);
    entries.push_back(L"VOKTA_COUNT=" + event.Count);
    entries.push_back(L"VOKTA_TIME=" + event.Time);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const std::wstring& a, const std::wstring& b) { return UpperName(a) < UpperName(b); });
    std::wstring block;
    for (const std::wstring& entry : entries) {
        // A NUL inside a value would end the variable early and shift every one after it.
        block.append(entry.substr(0, entry.find(L'\0')));
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

bool StartAlert(std::wstring_view commandLine, const AlertEvent& event, std::wstring& error)
{
    const wchar_t* inherited = GetEnvironmentStringsW();
    std::wstring environment = AlertEnvironment(event, inherited);
    if (inherited)
        FreeEnvironmentStringsW(const_cast<wchar_t*>(inherited));
    // CreateProcessW may write into the command line it is given.
    std::wstring command(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), nullptr, &startup, &info)) {
        error = SystemErrorText(GetLastError());
        return false;
    }
    util::KernelHandle process(info.hProcess), thread(info.hThread);
    return true;
}

std::wstring SystemErrorText(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : L"error " + std::to_wstring(code);
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text;
}

}  // namespace app
