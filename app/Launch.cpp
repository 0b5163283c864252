#include "app/Launch.h"

#include <shellapi.h>

#include "app/Alert.h"
#include "inspect/PathRules.h"
#include "util/Handle.h"
#include "util/SystemLibrary.h"

namespace app {
namespace {

std::string FolderText(UINT (WINAPI* get)(LPSTR, UINT))
{
    char folder[MAX_PATH] = {};
    const UINT n = get(folder, MAX_PATH);
    return n < MAX_PATH ? std::string(folder, n) : std::string();
}

// Whether file names of System32 reach SysWOW64 here: a 32-bit process on 64-bit Windows whose
// system has the Sysnative alias (looked up, as older systems lack both).
bool SystemFolderRedirected(const std::string& windowsFolder)
{
    using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    const auto isWow64 = util::BindFunction<IsWow64Fn>(::GetModuleHandleA("kernel32.dll"), "IsWow64Process");
    BOOL wow64 = FALSE;
    if (!isWow64 || !isWow64(::GetCurrentProcess(), &wow64) || !wow64)
        return false;
    const DWORD alias = ::GetFileAttributesA((windowsFolder + "\\Sysnative").c_str());
    return alias != INVALID_FILE_ATTRIBUTES && (alias & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::string ProgramFolder(const std::string& programPath)
{
    const size_t slash = programPath.find_last_of("\\/");
    if (slash == std::string::npos)
        return {};
    // The root keeps its backslash: "C:" alone would mean that drive's current folder.
    return programPath.substr(0, slash == 2 && programPath[1] == ':' ? slash + 1 : slash);
}

std::string NativeProgramPath(const std::string& programPath, const std::string& systemFolder,
                              const std::string& windowsFolder, bool redirected)
{
    const size_t n = systemFolder.size();
    if (!redirected || n == 0 || programPath.size() <= n + 1 || programPath[n] != '\\' ||
        !inspect::SamePath(std::string_view(programPath).substr(0, n), systemFolder))
        return programPath;
    return windowsFolder + "\\Sysnative" + programPath.substr(n);
}

LaunchResult LaunchProgram(HWND owner, const std::string& programPath, const std::string& runParams, int show)
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // A failure goes to the journal: an error box would hold the scan until someone came by.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = "open";
    const std::string windowsFolder = FolderText(::GetWindowsDirectoryA);
    const std::string file = NativeProgramPath(programPath, FolderText(::GetSystemDirectoryA), windowsFolder,
                                               SystemFolderRedirected(windowsFolder));
    info.lpFile = file.c_str();
    info.lpParameters = runParams.c_str();
    const std::string folder = ProgramFolder(programPath);
    info.lpDirectory = folder.c_str();
    info.nShow = show;
    LaunchResult result;
    if (!ShellExecuteExA(&info)) {
        result.Error = SystemErrorText(GetLastError());
        return result;
    }
    const util::KernelHandle process(info.hProcess);
    result.Started = true;
    result.ProcessId = process ? GetProcessId(process.get()) : 0;
    return result;
}

}  // namespace app
