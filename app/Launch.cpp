#include "app/Launch.h"

#include <shellapi.h>

#include "app/Alert.h"
#include "inspect/PathRules.h"
#include "util/Handle.h"
#include "util/Strings.h"
#include "util/Text.h"
#include "util/SystemLibrary.h"

namespace app {
namespace {

// Whether file names of System32 reach SysWOW64 here: a 32-bit process on 64-bit Windows whose
// system has the Sysnative alias (looked up, as older systems lack both).
bool SystemFolderRedirected(const std::wstring& windowsFolder)
{
    using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    const auto isWow64 = util::BindFunction<IsWow64Fn>(::GetModuleHandleW(L"kernel32.dll"), "IsWow64Process");
    BOOL wow64 = FALSE;
    if (!isWow64 || !isWow64(::GetCurrentProcess(), &wow64) || !wow64)
        return false;
    const DWORD alias = ::GetFileAttributesW((windowsFolder + L"\\Sysnative").c_str());
    return alias != INVALID_FILE_ATTRIBUTES && (alias & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

namespace {

// ERROR_ELEVATION_REQUIRED, which not every SDK's headers name.
constexpr DWORD kElevationRequired = 740;

Elevation OwnElevation(bool& elevated)
{
    elevated = false;
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened))
        return Elevation::Default;
    const util::KernelHandle token(opened);
    TOKEN_ELEVATION elevation{};
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    if (GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size))
        elevated = elevation.TokenIsElevated != 0;
    if (!GetTokenInformation(token.get(), TokenElevationType, &type, sizeof type, &size))
        return Elevation::Default;
    return type == TokenElevationTypeFull ? Elevation::Full
                                          : type == TokenElevationTypeLimited ? Elevation::Limited : Elevation::Default;
}

ElevationLookup g_elevation = OwnElevation;

// The value of the level attribute of the requestedExecutionLevel element, or empty.
std::string_view RequestedLevel(std::string_view manifest)
{
    const size_t element = manifest.find("requestedExecutionLevel");
    if (element == std::string_view::npos)
        return {};
    const size_t end = manifest.find('>', element);
    const std::string_view tag = manifest.substr(element, end == std::string_view::npos ? end : end - element);
    for (size_t at = tag.find("level"); at != std::string_view::npos; at = tag.find("level", at + 1)) {
        // "uiAccess" and the element's own name hold no "level" preceded by a blank.
        if (at == 0 || (tag[at - 1] != ' ' && tag[at - 1] != '\t' && tag[at - 1] != '\r' && tag[at - 1] != '\n'))
            continue;
        size_t quote = tag.find_first_not_of(" \t\r\n", at + 5);
        if (quote == std::string_view::npos || tag[quote] != '=')
            continue;
        quote = tag.find_first_not_of(" \t\r\n", quote + 1);
        if (quote == std::string_view::npos || (tag[quote] != '"' && tag[quote] != '\''))
            continue;
        const size_t close = tag.find(tag[quote], quote + 1);
        if (close == std::string_view::npos)
            return {};
        return tag.substr(quote + 1, close - quote - 1);
    }
    return {};
}

bool SameWord(std::string_view a, std::string_view b) { return util::EqualIgnoringCase(util::FromUtf8(a), util::FromUtf8(b)); }

}  // namespace

bool NeedsElevationPrompt(std::string_view manifest, Elevation own, bool ownElevated)
{
    const std::string_view level = RequestedLevel(manifest);
    if (SameWord(level, "requireAdministrator"))
        return !ownElevated;
    // The highest rights the user has: a prompt only where an administrator runs with the
    // limited half of a split token.
    if (SameWord(level, "highestAvailable"))
        return own == Elevation::Limited;
    return false;
}

std::string ProgramManifest(const std::wstring& programPath)
{
    const HMODULE module = LoadLibraryExW(programPath.c_str(), nullptr,
                                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return {};
    std::string text;
    // The manifest a process is started with has the id 1.
    if (const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        const HGLOBAL loaded = LoadResource(module, found);
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        if (bytes)
            text.assign(static_cast<const char*>(bytes), SizeofResource(module, found));
    }
    FreeLibrary(module);
    return text;
}

void ReplaceElevationLookup(ElevationLookup lookup) noexcept { g_elevation = lookup ? lookup : OwnElevation; }

bool RunsElevated()
{
    bool elevated = false;
    g_elevation(elevated);
    return elevated;
}

std::wstring ProgramFolder(const std::wstring& programPath)
{
    const size_t slash = programPath.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return {};
    // The root keeps its backslash: "C:" alone would mean that drive's current folder.
    return programPath.substr(0, slash == 2 && programPath[1] == L':' ? slash + 1 : slash);
}

std::wstring NativeProgramPath(const std::wstring& programPath, const std::wstring& systemFolder,
                               const std::wstring& windowsFolder, bool redirected)
{
    const size_t n = systemFolder.size();
    if (!redirected || n == 0 || programPath.size() <= n + 1 || programPath[n] != L'\\' ||
        !inspect::SamePath(std::wstring_view(programPath).substr(0, n), systemFolder))
        return programPath;
    return windowsFolder + L"\\Sysnative" + programPath.substr(n);
}

LaunchResult LaunchProgram(HWND owner, const std::wstring& programPath, const std::wstring& runParams, int show)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // A failure goes to the journal: an error box would hold the scan until someone came by.
    // Nobody answers a prompt either: no security warning for a file marked as downloaded.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOZONECHECKS;
    info.hwnd = owner;
    info.lpVerb = L"open";
    const std::wstring windowsFolder = inspect::SystemFolderText(::GetWindowsDirectoryW);
    const std::wstring file = NativeProgramPath(programPath, inspect::SystemFolderText(::GetSystemDirectoryW),
                                                windowsFolder, SystemFolderRedirected(windowsFolder));
    info.lpFile = file.c_str();
    info.lpParameters = runParams.c_str();
    const std::wstring folder = ProgramFolder(programPath);
    info.lpDirectory = folder.c_str();
    info.nShow = show;
    LaunchResult result;
    bool elevated = false;
    const Elevation own = g_elevation(elevated);
    if (NeedsElevationPrompt(ProgramManifest(programPath), own, elevated)) {
        result.Error = L"needs administrator rights: the watchdog would have to wait on the elevation prompt";
        result.NeedsElevation = true;
        return result;
    }
    if (!ShellExecuteExW(&info)) {
        const DWORD error = GetLastError();
        result.NeedsElevation = error == kElevationRequired;
        result.Error = result.NeedsElevation ? L"needs administrator rights" : SystemErrorText(error);
        return result;
    }
    result.Process.reset(info.hProcess);
    result.Started = true;
    result.ProcessId = result.Process ? GetProcessId(result.Process.get()) : 0;
    return result;
}

}  // namespace app
