#include "inspect/ProcessQueries.h"

#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstddef>
#include <vector>

#include "inspect/PathRules.h"
#include "util/Handle.h"
#include "util/Platform.h"
#include "util/SystemLibrary.h"

namespace inspect {
namespace {

// Names are read in the wide form: the ANSI one would give "?" or a look-alike for every
// character the code page lacks.

// A module path holds at most this many characters plus its NUL.
constexpr DWORD kModuleNameChars = 1025;

// The snapshot functions are looked up rather than imported, so a system without them still
// starts and merely finds nothing.
struct Kernel32 {
    using CreateSnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
    using ProcessWalkFn = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32W*);
    using ModuleWalkFn = BOOL(WINAPI*)(HANDLE, MODULEENTRY32W*);
    using QueryImageNameFn = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
    using MemoryInfoFn = BOOL(WINAPI*)(HANDLE, PROCESS_MEMORY_COUNTERS*, DWORD);

    CreateSnapshotFn createSnapshot = nullptr;
    ProcessWalkFn process32First = nullptr;
    ProcessWalkFn process32Next = nullptr;
    ModuleWalkFn module32First = nullptr;
    ModuleWalkFn module32Next = nullptr;
    QueryImageNameFn queryFullProcessImageName = nullptr;
    MemoryInfoFn processMemoryInfo = nullptr;

    Kernel32() noexcept
    {
        const HMODULE k = ::GetModuleHandleW(L"kernel32.dll");
        createSnapshot = util::BindFunction<CreateSnapshotFn>(k, "CreateToolhelp32Snapshot");
        process32First = util::BindFunction<ProcessWalkFn>(k, "Process32FirstW");
        process32Next = util::BindFunction<ProcessWalkFn>(k, "Process32NextW");
        module32First = util::BindFunction<ModuleWalkFn>(k, "Module32FirstW");
        module32Next = util::BindFunction<ModuleWalkFn>(k, "Module32NextW");
        queryFullProcessImageName = util::BindFunction<QueryImageNameFn>(k, "QueryFullProcessImageNameW");
        processMemoryInfo = util::BindFunction<MemoryInfoFn>(k, "K32GetProcessMemoryInfo");
    }
};

const Kernel32& Kernel() noexcept
{
    static const Kernel32 kernel;
    return kernel;
}

std::uint64_t g_snapshotsTaken = 0;

std::optional<DWORD> SystemSession(DWORD processId)
{
    DWORD session = 0;
    if (!::ProcessIdToSessionId(processId, &session))
        return std::nullopt;
    return session;
}

SessionLookup g_sessionOf = SystemSession;

// A snapshot function missing gives no snapshot, like one that could not be taken.
util::SnapshotHandle TakeSnapshot(DWORD flags, DWORD processId) noexcept
{
    const auto create = Kernel().createSnapshot;
    if (!create)
        return {};
    ++g_snapshotsTaken;
    HANDLE h = create(flags, processId);
    return util::SnapshotHandle(h ? h : INVALID_HANDLE_VALUE);
}

// Calls visit(entry) for each process of a fresh snapshot, until visit returns false.
template <class Visit>
void ForEachProcess(Visit visit)
{
    const Kernel32& k = Kernel();
    if (!k.process32First || !k.process32Next)
        return;
    const util::SnapshotHandle snapshot = TakeSnapshot(TH32CS_SNAPPROCESS, 0);
    if (!snapshot)
        return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = k.process32First(snapshot.get(), &entry); more; more = k.process32Next(snapshot.get(), &entry)) {
        if (!visit(entry))
            return;
    }
}

using NtQueryProcessFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

NtQueryProcessFn NtQueryProcess() noexcept
{
    static const auto query =
        util::BindFunction<NtQueryProcessFn>(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess");
    return query;
}

// The system's own query for a command line (Windows 8.1 on); Wine 8 does not know it.
std::optional<std::wstring> QueriedCommandLine(NtQueryProcessFn query, HANDLE process)
{
    constexpr ULONG kProcessCommandLineInformation = 60;
    std::vector<std::byte> buffer(sizeof(UNICODE_STRING) + 1024);
    for (int attempt = 0; attempt < 2; ++attempt) {
        ULONG needed = 0;
        const LONG status = query(process, kProcessCommandLineInformation, buffer.data(),
                                  static_cast<ULONG>(buffer.size()), &needed);
        if (status >= 0) {
            const auto* text = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
            return std::wstring(text->Buffer, text->Length / sizeof(wchar_t));
        }
        if (needed <= buffer.size())
            break;
        buffer.resize(needed);
    }
    return std::nullopt;
}

template <class T>
bool ReadFrom(HANDLE process, const void* address, T& value) noexcept
{
    SIZE_T read = 0;
    return ::ReadProcessMemory(process, address, &value, sizeof value, &read) && read == sizeof value;
}

// The command line in the process's parameter block, read in the layout of our own bitness: a
// 64-bit process sees every process's native block, a 32-bit one on 64-bit Windows only those of
// other 32-bit processes.
std::optional<std::wstring> StoredCommandLine(NtQueryProcessFn query, HANDLE process)
{
    BOOL ours = FALSE, theirs = FALSE;
    if (!::IsWow64Process(::GetCurrentProcess(), &ours) || !::IsWow64Process(process, &theirs) || (ours && !theirs))
        return std::nullopt;
    PROCESS_BASIC_INFORMATION basic{};
    if (query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) < 0 || !basic.PebBaseAddress)
        return std::nullopt;
    const auto* peb = reinterpret_cast<const std::byte*>(basic.PebBaseAddress);
    RTL_USER_PROCESS_PARAMETERS* parameters = nullptr;
    UNICODE_STRING line{};
    if (!ReadFrom(process, peb + offsetof(PEB, ProcessParameters), parameters) || !parameters ||
        !ReadFrom(process, reinterpret_cast<const std::byte*>(parameters) +
                               offsetof(RTL_USER_PROCESS_PARAMETERS, CommandLine), line))
        return std::nullopt;
    std::wstring text(line.Length / sizeof(wchar_t), L'\0');
    SIZE_T read = 0;
    if (!text.empty() && (!::ReadProcessMemory(process, line.Buffer, text.data(), line.Length, &read) ||
                          read != line.Length))
        return std::nullopt;
    return text;
}

// The path of a process opened from a walk's entry, in the spelling GetProcessPath gives.
std::string PathOf(HANDLE process, const PROCESSENTRY32W& entry)
{
    return util::CurrentPlatformFamily() == util::PlatformFamily::NT ? GetProcessExePath(process)
                                                                      : FixedText(entry.szExeFile);
}

}  // namespace

bool InOurSession(DWORD processId)
{
    const std::optional<DWORD> ours = g_sessionOf(::GetCurrentProcessId());
    if (!ours)
        return true;
    return g_sessionOf(processId) == ours;
}

std::vector<ProcessEntry> ListProcesses()
{
    std::vector<ProcessEntry> processes;
    ForEachProcess([&](const PROCESSENTRY32W& entry) {
        processes.push_back({entry.th32ProcessID, entry.th32ParentProcessID, FixedText(entry.szExeFile)});
        return true;
    });
    return processes;
}

std::optional<std::wstring> ProcessCommandLine(HANDLE process)
{
    const NtQueryProcessFn query = NtQueryProcess();
    if (!query || !process)
        return std::nullopt;
    if (std::optional<std::wstring> line = QueriedCommandLine(query, process))
        return line;
    return StoredCommandLine(query, process);
}

std::optional<std::uint64_t> ProcessPrivateBytes(HANDLE process)
{
    const auto info = Kernel().processMemoryInfo;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!info || !process || !info(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters))
        return std::nullopt;
    // Wine 8 leaves PrivateUsage at 0 and gives the commit charge as the page-file usage, as
    // Windows gives it in both; a running process always has some, so 0 means unknown.
    const std::uint64_t bytes = counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
    if (bytes == 0)
        return std::nullopt;
    return bytes;
}

util::KernelHandle OpenForQuery(DWORD processId, DWORD access)
{
    // Id 0 is the idle process, never a program of ours.
    if (processId == 0)
        return {};
    return util::KernelHandle(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | access, FALSE, processId));
}

std::string GetProcessPath(DWORD processId)
{
    return util::CurrentPlatformFamily() == util::PlatformFamily::NT ? GetProcessExePath(processId) : GetProcessPath9x(processId);
}

std::string GetProcessPath9x(DWORD processId)
{
    std::string path(kUnknownPath);
    ForEachProcess([&](const PROCESSENTRY32W& entry) {
        if (entry.th32ProcessID != processId)
            return true;
        path = FixedText(entry.szExeFile);
        return false;
    });
    return path;
}

std::string GetProcessImagePath(DWORD processId)
{
    return GetProcessImagePath(OpenForQuery(processId).get());
}

std::string GetProcessImagePath(HANDLE process)
{
    const auto query = Kernel().queryFullProcessImageName;
    if (!query || !process)
        return std::string(kUnknownPath);
    wchar_t name[kModuleNameChars] = {};
    DWORD size = kModuleNameChars;
    if (!query(process, 0, name, &size) || size == 0)
        return std::string(kUnknownPath);
    return FixedText(name);
}

bool FindOrKillProcess(std::string_view path, ProcessMode mode)
{
    // "unknown" would otherwise match, and in kill mode end, every process we cannot read.
    if (IsUnknown(path))
        return false;
    const std::string wanted = LongPath(path);
    bool found = false;
    ForEachProcess([&](const PROCESSENTRY32W& entry) {
        if (mode == ProcessMode::Check) {
            found = found || (SamePath(GetProcessPath(entry.th32ProcessID), wanted) && InOurSession(entry.th32ProcessID));
            return true;
        }
        // A row that names the watchdog's own program must not make it end itself.
        if (entry.th32ProcessID == ::GetCurrentProcessId())
            return true;
        // Opened before it is looked at, and ended through the same handle.
        const util::KernelHandle process = OpenForQuery(entry.th32ProcessID, PROCESS_TERMINATE);
        if (process && SamePath(PathOf(process.get(), entry), wanted) && InOurSession(entry.th32ProcessID))
            ::TerminateProcess(process.get(), 0);
        return true;  // every instance of the program, not only the first
    });
    return found;
}

std::string GetProcessExePath(DWORD processId)
{
    // A module snapshot of process 0 would describe the watchdog itself.
    if (processId == 0)
        return std::string(kUnknownPath);
    return GetProcessExePath(OpenForQuery(processId).get());
}

std::string GetProcessExePath(HANDLE process)
{
    // The image name costs no snapshot; the executable is the first module, so both give the
    // same path wherever the image name ends with ".exe". The handle keeps the id the snapshot
    // is taken of from naming another process.
    const std::string image = GetProcessImagePath(process);
    if (EndsWithExe(image))
        return LongPath(image);
    const DWORD id = process ? ::GetProcessId(process) : 0;
    return id ? LongPath(GetModuleExePath(id)) : std::string(kUnknownPath);
}

std::string GetModuleExePath(DWORD processId)
{
    if (processId == 0)
        return std::string(kUnknownPath);
    const Kernel32& k = Kernel();
    if (!k.module32First || !k.module32Next)
        return std::string(kUnknownPath);
    const util::SnapshotHandle snapshot = TakeSnapshot(TH32CS_SNAPMODULE, processId);
    if (!snapshot)
        return std::string(kUnknownPath);
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = k.module32First(snapshot.get(), &entry); more; more = k.module32Next(snapshot.get(), &entry)) {
        std::string path = FixedText(entry.szExePath);
        if (EndsWithExe(path))
            return path;
    }
    return std::string(kUnknownPath);
}

void ForceSessionLookup(SessionLookup lookup) noexcept
{
    g_sessionOf = lookup ? lookup : SystemSession;
}

std::uint64_t SnapshotsTaken() noexcept
{
    return g_snapshotsTaken;
}

}  // namespace inspect
