/*
 * Finds built programs, runs them from temporary folders and looks at their processes and windows.
 * Fixture ties the parts together: a TempDir holds the info file, a ChildProcess runs the program,
 * and the constructor polls that file until the program reports itself ready. Cleanup rests on
 * destructors, so processes have to end before the folders holding their files are removed. Under
 * Wine, further helpers fake a second session and make symbolic links through Unix programs.
 */
#include "tests/support/Process.h"

#include <tlhelp32.h>

#include <optional>

#include "inspect/PathRules.h"
#include "inspect/ProcessQueries.h"
#include "tests/support/TestSupport.h"
#include "util/Handle.h"
#include "util/Strings.h"

namespace vktest {

namespace {

// The first of the places a built program may be, from the folder of the suites (tests/bin) or
// of the benchmarks (bench), both in the build folder.
std::string BuiltPath(const std::vector<std::string>& places, const std::string& name)
{
    for (const std::string& place : places) {
        const std::string path = ExeFolder() + place + name + ".exe";
        if (::GetFileAttributesW(util::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES)
            return path;
    }
    // With no such file anywhere, the first place is still given, so the caller gets a full path
    // to fail on rather than an empty one.
    return ExeFolder() + places.front() + name + ".exe";
}

// The folder must end with a backslash, since names are appended to it directly. Failures are
// ignored: a file still in use stays, and so does its folder.
void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAW found;
    const util::FindHandle search(::FindFirstFileW(util::Widen(folder + "*").c_str(), &found));
    if (search) {
        do {
            const std::string name = util::Narrow(found.cFileName);
            if (name == "." || name == "..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(folder + name + "\\");
            else
                ::DeleteFileW(util::Widen(folder + name).c_str());
        } while (::FindNextFileW(search.get(), &found));
    }
    ::RemoveDirectoryW(util::Widen(folder).c_str());
}

// The folder VOKTA_OTHER_FIXTURES names, as Windows writes it: the build gives a Unix path,
// which Wine's drive Z: reaches.
std::string OtherFixtureFolder()
{
    char value[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableA("VOKTA_OTHER_FIXTURES", value, MAX_PATH);
    // The call gives 0 for an unset or empty variable, and the needed size when the value does not
    // fit; both count as no folder. Past this point the string is not empty, so front() and back()
    // may be used.
    if (n == 0 || n >= MAX_PATH)
        return {};
    std::string folder(value, n);
    for (char& c : folder) {
        if (c == '/')
            c = '\\';
    }
    // A single leading backslash marks a converted Unix path: /home/b/bin becomes Z:\home\b\bin\.
    // A network path, which starts with two, keeps its form.
    if (folder.front() == '\\' && folder.compare(0, 2, "\\\\") != 0)
        folder = "Z:" + folder;
    if (folder.back() != '\\')
        folder += '\\';
    return folder;
}

}  // namespace

std::string FixturePath(const std::string& name) { return BuiltPath({"", "..\\tests\\bin\\"}, name); }

std::string OtherFixturePath(const std::string& name)
{
    const std::string folder = OtherFixtureFolder();
    const std::string path = folder + name + ".exe";
    // The folder is checked as well, because without it the bare file name would be looked up in
    // the current directory.
    return !folder.empty() && ::GetFileAttributesW(util::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES ? path : std::string();
}

std::string OtherFixtureMissing(const std::string& name)
{
    // Eight-byte pointers mean this suite is x64, so the build it lacks is the 32-bit one.
    const char* other = sizeof(void*) == 8 ? "i686" : "x86_64";
    const std::string folder = OtherFixtureFolder();
    return (folder.empty() ? std::string("VOKTA_OTHER_FIXTURES names no folder")
                           : name + ".exe of the other architecture is missing in " + folder) +
           ": build it with 'bash scripts/build.sh " + other + " " + name + "' and run this suite through CTest";
}

std::string OtherBitnessCannotRun()
{
    char why[512] = {};
    const DWORD length = ::GetEnvironmentVariableA("VOKTA_NO_32BIT", why, sizeof why);
    // A length of sizeof why or more means that the text did not fit, and counts as not set.
    return length > 0 && length < sizeof why ? std::string(why, length) : std::string();
}

bool RunsUnderWow64(HANDLE process)
{
    BOOL wow64 = FALSE;
    // A failed query gives false, as does a 32-bit process on 32-bit Windows.
    return ::IsWow64Process(process, &wow64) && wow64;
}

std::string ProgramPath() { return BuiltPath({"..\\..\\", "..\\"}, "VoktaCheck"); }

TempDir::TempDir()
{
    wchar_t base[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, base);
    static unsigned counter = 0;
    for (;;) {
        // The process id keeps parallel suites apart and the counter keeps this process's folders
        // apart. Creating a folder fails when the name exists, so a leftover vk1234_1 moves
        // process 1234 on to vk1234_2.
        path_ = util::Narrow(base) + "vk" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(++counter);
        if (::CreateDirectoryW(util::Widen(path_).c_str(), nullptr))
            break;
    }
    path_ += '\\';
}

TempDir::~TempDir() { RemoveTree(path_); }

std::string QuoteArg(const std::string& arg)
{
    // Backslashes are held back until the next character shows whether they stand before a quote:
    // a\"b has one there, so three are written before the quote, while those in C:\x stay single.
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote itself escaped.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

ChildProcess::~ChildProcess()
{
    Terminate();
}

bool ChildProcess::Start(const std::string& exe, const std::vector<std::string>& args)
{
    std::string line = QuoteArg(exe);
    for (const std::string& a : args) {
        line += ' ';
        line += QuoteArg(a);
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so it needs a buffer of its own that can be
    // changed.
    std::wstring wideLine = util::Widen(line);
    if (!::CreateProcessW(util::Widen(exe).c_str(), wideLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    ::CloseHandle(pi.hThread);
    // The open process handle also keeps the system from giving id_ to another process.
    process_.reset(pi.hProcess);
    id_ = pi.dwProcessId;
    return true;
}

bool ChildProcess::Running() const noexcept
{
    // A zero timeout only asks for the state. A handle that was never set or has been closed
    // counts as not running.
    return process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

bool ChildProcess::WaitExit(std::chrono::milliseconds deadline) const noexcept
{
    // With no process held there is nothing to wait for, which counts as ended.
    return !process_ ||
           ::WaitForSingleObject(process_.get(), static_cast<DWORD>(deadline.count())) == WAIT_OBJECT_0;
}

DWORD ChildProcess::ExitCode() const noexcept
{
    // STILL_ACTIVE comes back while the process runs and also when none is held, so wait for the
    // end before reading the code.
    DWORD code = STILL_ACTIVE;
    if (process_)
        ::GetExitCodeProcess(process_.get(), &code);
    return code;
}

void ChildProcess::Terminate() noexcept
{
    // TerminateProcess returns before the process is gone; the wait of up to 5 s lets it release
    // its files before a folder is removed.
    if (Running()) {
        ::TerminateProcess(process_.get(), 1);
        ::WaitForSingleObject(process_.get(), 5000);
    }
}

// The member order matters: dir_ is made before info_ needs it, and process_ is destroyed, ending
// the program, before dir_ removes the folder.
Fixture::Fixture(std::vector<std::string> args, std::string exe) : exe_(std::move(exe)), info_(dir_.File("info.txt"))
{
    args.push_back("--info");
    args.push_back(info_);
    if (!process_.Start(exe_, args))
        return;
    const std::string readyLine = "ready " + std::to_string(process_.Id());
    // An early exit of the program ends the wait at once instead of after 20 s. Running() is asked
    // again afterwards, so a program that wrote its line and then ended is not taken as ready.
    ready_ = WaitFor(
                 [&] {
                     return ReadFileBytes(info_).find(readyLine) != std::string::npos ||
                            !process_.Running();
                 },
                 20s) &&
             process_.Running();
}

std::vector<HWND> Fixture::TopWindows() const
{
    return TopLevelWindowsOf(Id(), "VkFixtureWindow");
}

std::vector<HWND> Fixture::Windows(const std::string& title) const
{
    std::vector<HWND> found;
    for (HWND w : TopWindows()) {
        if (WindowTitle(w) == title)
            found.push_back(w);
    }
    return found;
}

HWND Fixture::Window(const std::string& title) const
{
    const std::vector<HWND> all = Windows(title);
    return all.empty() ? nullptr : all.front();
}

std::string StartCommandLine(const Fixture& fixture)
{
    const std::string info = ReadFileBytes(fixture.InfoFile());
    const std::string prefix = "start " + std::to_string(fixture.Id()) + " ";
    if (info.rfind(prefix, 0) != 0)
        return {};
    // For "start 42 a.exe -x" the prefix is 9 characters and the line end is found at 17, which
    // leaves the 8 characters "a.exe -x".
    return info.substr(prefix.size(), info.find("\r\n") - prefix.size());
}

std::string CopyFixture(const TempDir& dir, const std::string& fileName, const std::string& builtPath)
{
    const std::string copy = dir.File(fileName);
    // Makes each folder on the way down: for a\b\x.exe first a, then a\b. One that exists already
    // is no obstacle, and a folder that could not be made shows up as a failed copy.
    for (size_t slash = fileName.find('\\'); slash != std::string::npos; slash = fileName.find('\\', slash + 1))
        ::CreateDirectoryW(util::Widen(dir.File(fileName.substr(0, slash))).c_str(), nullptr);
    return ::CopyFileW(util::Widen(builtPath).c_str(), util::Widen(copy).c_str(), FALSE) ? copy : std::string();
}

CopiedProgram::CopiedProgram(const std::string& fileName, const std::string& builtPath)
    : path_(CopyFixture(dir_, fileName, builtPath))
{
}

CopiedProgram::~CopiedProgram()
{
    // Without a copy nothing can have been started from it.
    if (path_.empty())
        return;
    inspect::FindOrKillProcess(path_, inspect::ProcessMode::Kill);
    // Its folder goes next, and an ended process may hold its file a moment longer.
    WaitFor([&] { return !inspect::FindOrKillProcess(path_, inspect::ProcessMode::Check); }, 10s);
}

int CopiedProgram::Running() const
{
    int n = 0;
    const util::SnapshotHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32First(snapshot.get(), &entry); more; more = ::Process32Next(snapshot.get(), &entry)) {
        // Full paths are compared, so a program of the same file name in another folder is not
        // counted.
        if (inspect::SamePath(inspect::GetProcessPath(entry.th32ProcessID), path_))
            ++n;
    }
    return n;
}

std::vector<HWND> TopLevelWindowsOf(DWORD processId, const char* className)
{
    std::vector<HWND> found;
    // GetTopWindow and GW_HWNDNEXT walk down the Z order, which gives the result its order. Class
    // names are compared without regard to case, and a null className takes every window of the
    // process.
    for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        wchar_t cls[256] = {};
        if (owner == processId &&
            (!className || (::GetClassNameW(w, cls, 256) && ::lstrcmpiW(cls, util::Widen(className).c_str()) == 0)))
            found.push_back(w);
    }
    return found;
}

std::string WindowTitle(HWND window)
{
    wchar_t title[512] = {};
    const int n = ::GetWindowTextW(window, title, 512);
    // An empty title and a failed call both give an empty string; a longer title is cut to 511
    // characters.
    return util::Narrow(std::wstring_view(title, n > 0 ? n : 0));
}

namespace {
// The session lookup captures nothing and reads the process id from here. Only one OtherSession
// may live at a time: a second would replace the id, and the first to go removes the lookup for
// both.
DWORD g_elsewhere = 0;
}  // namespace

OtherSession::OtherSession(DWORD processId)
{
    g_elsewhere = processId;
    inspect::ForceSessionLookup([](DWORD id) -> std::optional<DWORD> {
        if (id == g_elsewhere)
            return 7;
        DWORD session = 0;
        // Other processes keep the session the system reports, or none when it cannot tell.
        return ::ProcessIdToSessionId(id, &session) ? std::optional<DWORD>(session) : std::nullopt;
    });
}

OtherSession::~OtherSession() { inspect::ForceSessionLookup(nullptr); }

std::string UnixPathOf(const std::string& path)
{
    using UnixNameFn = char*(CDECL*)(LPCWSTR);
    const auto unixName = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    // Only Wine's kernel32 exports this function, so on Windows the result is empty.
    if (!unixName)
        return {};
    char* name = unixName(util::Widen(path).c_str());
    const std::string text = name ? name : "";
    // Wine allocates the name on the process heap and leaves freeing it to the caller, so the text
    // is copied first.
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}

bool RunUnix(const std::string& program, const std::string& arguments)
{
    std::string commandLine = program + " " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    const util::KernelHandle process(info.hProcess), thread(info.hThread);
    // True says only that the program was started, not that it succeeded.
    return true;
}

UnixLink::UnixLink(const std::string& target, const std::string& link) : link_(link)
{
    const std::string to = UnixPathOf(target);
    const std::size_t slash = link.find_last_of('\\');
    // The link does not exist yet, so its parent is translated and the last name appended. The
    // link path must therefore contain a backslash.
    const std::string parent = UnixPathOf(link.substr(0, slash));
    unixLink_ = parent.empty() ? std::string() : parent + "/" + link.substr(slash + 1);
    // The arguments go unquoted, so a path with a space would be split; no link is made then, and
    // Ready() stays false.
    if (!to.empty() && to.find(' ') == std::string::npos && unixLink_.find(' ') == std::string::npos)
        RunUnix("/bin/ln", "-s " + to + " " + unixLink_);
    WaitFor([&] { return Ready(); });
}

UnixLink::~UnixLink()
{
    if (unixLink_.empty())
        return;
    RunUnix("/bin/rm", "-f " + unixLink_);
    // The end of rm cannot be waited for, so the link's disappearance is.
    WaitFor([&] { return !Ready(); });
}

}  // namespace vktest
