#include "common/Process.h"

#include "common/TestSupport.h"

namespace vktest {

std::string FixturePath(const std::string& name)
{
    return testsupport::ExeFolder() + name + ".exe";
}

TempDir::TempDir()
{
    char base[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, base);
    static unsigned counter = 0;
    for (;;) {
        path_ = std::string(base) + "vk" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(++counter);
        if (::CreateDirectoryA(path_.c_str(), nullptr))
            break;
    }
    path_ += '\\';
}

TempDir::~TempDir()
{
    WIN32_FIND_DATAA found;
    const HANDLE search = ::FindFirstFileA((path_ + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            ::DeleteFileA((path_ + found.cFileName).c_str());
        } while (::FindNextFileA(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryA(path_.c_str());
}

std::string QuoteArg(const std::string& arg)
{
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
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    ::CloseHandle(pi.hThread);
    process_.reset(pi.hProcess);
    id_ = pi.dwProcessId;
    return true;
}

bool ChildProcess::Running() const noexcept
{
    return process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

bool ChildProcess::WaitExit(std::chrono::milliseconds deadline) const noexcept
{
    return !process_ ||
           ::WaitForSingleObject(process_.get(), static_cast<DWORD>(deadline.count())) == WAIT_OBJECT_0;
}

DWORD ChildProcess::ExitCode() const noexcept
{
    DWORD code = STILL_ACTIVE;
    if (process_)
        ::GetExitCodeProcess(process_.get(), &code);
    return code;
}

void ChildProcess::Terminate() noexcept
{
    if (Running()) {
        ::TerminateProcess(process_.get(), 1);
        ::WaitForSingleObject(process_.get(), 5000);
    }
}

Fixture::Fixture(std::vector<std::string> args, std::string exe) : exe_(std::move(exe)), info_(dir_.File("info.txt"))
{
    args.push_back("--info");
    args.push_back(info_);
    if (!process_.Start(exe_, args))
        return;
    const std::string readyLine = "ready " + std::to_string(process_.Id());
    ready_ = testsupport::WaitFor(
                 [&] {
                     return testsupport::ReadFileBytes(info_).find(readyLine) != std::string::npos ||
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

std::vector<HWND> TopLevelWindowsOf(DWORD processId, const char* className)
{
    std::vector<HWND> found;
    for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        char cls[256] = {};
        if (owner == processId && (!className || (::GetClassNameA(w, cls, sizeof cls) && ::lstrcmpiA(cls, className) == 0)))
            found.push_back(w);
    }
    return found;
}

std::string WindowTitle(HWND window)
{
    char title[512] = {};
    const int n = ::GetWindowTextA(window, title, sizeof title);
    return std::string(title, n > 0 ? n : 0);
}

}  // namespace vktest
