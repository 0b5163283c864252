#include "app/Alert.h"

#include <algorithm>
#include <vector>

#include "inspect/PathRules.h"
#include "util/Digits.h"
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

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// As the system starts a program named without an extension.
std::wstring WithExe(std::wstring_view name)
{
    const size_t last = name.find_last_of(L"\\/:");
    const std::wstring_view file = last == std::wstring_view::npos ? name : name.substr(last + 1);
    return std::wstring(name) + (file.find(L'.') == std::wstring_view::npos ? L".exe" : L"");
}

std::wstring Joined(std::wstring_view folder, const std::wstring& name)
{
    std::wstring path(folder);
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/')
        path.push_back(L'\\');
    return path + name;
}

}  // namespace

CommandProgram FindCommandProgram(std::wstring_view commandLine, std::wstring_view systemFolder,
                                  std::wstring_view pathVariable)
{
    size_t start = 0;
    while (start < commandLine.size() && IsBlank(commandLine[start]))
        ++start;
    const std::wstring_view line = commandLine.substr(start);
    if (line.empty())
        return {{}, L"no program named"};
    std::wstring_view program;
    const bool quoted = line.front() == L'"';
    if (quoted) {
        const size_t close = line.find(L'"', 1);
        if (close == std::wstring_view::npos)
            return {{}, L"the quote around the program is not closed"};
        program = line.substr(1, close - 1);
        // The system would read the backslash as escaping the quote.
        if (!program.empty() && program.back() == L'\\')
            return {{}, L"the quoted program path ends with a backslash"};
    } else {
        size_t end = 0;
        while (end < line.size() && !IsBlank(line[end]))
            ++end;
        program = line.substr(0, end);
        if (program.find(L'"') != std::wstring_view::npos)
            return {{}, L"a quote inside the program name"};
    }
    if (program.empty())
        return {{}, L"no program named"};

    const std::wstring name = WithExe(program);
    if (program.find_first_of(L"\\/:") != std::wstring_view::npos) {
        if (!inspect::IsAbsolutePath(program))
            return {{}, L"the program path is relative: it must start with a drive or \\\\server"};
        if (!quoted) {
            // Where the text up to a later blank names something, the path was meant to go on:
            // the system would try each piece in turn, the shortest first.
            for (size_t at = program.size(); at < line.size(); ++at) {
                if (IsBlank(line[at]) || at + 1 == line.size()) {
                    const std::wstring longer(line.substr(0, IsBlank(line[at]) ? at : at + 1));
                    if (longer.size() > program.size() && (Exists(longer) || IsFile(WithExe(longer))))
                        return {{}, L"a program path with spaces must be quoted"};
                }
            }
        }
        if (!IsFile(name))
            return {{}, L"program not found: " + name};
        return {name, {}};
    }

    if (!systemFolder.empty() && IsFile(Joined(systemFolder, name)))
        return {Joined(systemFolder, name), {}};
    for (size_t at = 0; at <= pathVariable.size();) {
        size_t end = pathVariable.find(L';', at);
        if (end == std::wstring_view::npos)
            end = pathVariable.size();
        std::wstring_view folder = pathVariable.substr(at, end - at);
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
            folder = folder.substr(1, folder.size() - 2);
        // An empty or relative entry would mean the current folder.
        if (inspect::IsAbsolutePath(folder) && IsFile(Joined(folder, name)))
            return {Joined(folder, name), {}};
        at = end + 1;
    }
    return {{}, name + L" is not in the system folder or PATH"};
}

CommandProgram FindCommandProgram(std::wstring_view commandLine)
{
    wchar_t system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    std::wstring path(32767, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size()));
    path.resize(length < path.size() ? length : 0);
    return FindCommandProgram(commandLine, std::wstring_view(system, n < MAX_PATH ? n : 0), path);
}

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
    const CommandProgram program = FindCommandProgram(commandLine);
    if (program.Path.empty()) {
        error = program.Error;
        return false;
    }
    const wchar_t* inherited = GetEnvironmentStringsW();
    std::wstring environment = AlertEnvironment(event, inherited);
    if (inherited)
        FreeEnvironmentStringsW(const_cast<wchar_t*>(inherited));
    // CreateProcessW may write into the command line it is given.
    std::wstring command(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.Path.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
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
    std::wstring text = n && buffer ? std::wstring(buffer, n) : L"error " + util::Digits(code);
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text;
}

}  // namespace app
