// What the engine suites share: the main window on a clock the test sets, and watched programs
// (copies of the fixtures in folders of their own, so no other test's process is ever taken for
// one of them) with the logs that tell what happened to them.
#pragma once
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Programs.h"
#include "app/Supervisor.h"
#include "app/MainWindow.h"
#include "inspect/PathRules.h"
#include "inspect/ProcessQueries.h"
#include "inspect/WindowQueries.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"
#include "vcl/ExtCtrls.h"

namespace vktest {

// Milliseconds on the system clock (UTC), the clock process creation and exit times use.
inline std::int64_t FileTimeMs(const FILETIME& ft)
{
    ULARGE_INTEGER v;
    v.LowPart = ft.dwLowDateTime;
    v.HighPart = ft.dwHighDateTime;
    return static_cast<std::int64_t>(v.QuadPart / 10000);
}

inline std::int64_t NowMs()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return FileTimeMs(ft);
}

struct ProcessTimes {
    std::int64_t created = 0;
    std::int64_t exited = 0;  // 0 while it runs
};

inline ProcessTimes TimesOf(HANDLE process)
{
    FILETIME created{}, exited{}, kernel{}, user{};
    ProcessTimes t;
    if (GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        t.created = FileTimeMs(created);
        if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0)
            t.exited = FileTimeMs(exited);
    }
    return t;
}

inline ProcessTimes TimesOf(DWORD processId)
{
    util::KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId));
    return process ? TimesOf(process.get()) : ProcessTimes{};
}

// "start <pid> <command line>" lines of a fixture's --info file, in order.
struct StartLine {
    DWORD pid;
    std::string commandLine;
};

inline std::vector<StartLine> Starts(const std::string& infoFile)
{
    std::vector<StartLine> starts;
    const std::string text = ReadFileBytes(infoFile);
    size_t at = 0;
    while ((at = text.find("start ", at)) != std::string::npos) {
        if (at != 0 && text[at - 1] != '\n') {
            ++at;
            continue;
        }
        size_t end = text.find("\r\n", at);
        std::string line = text.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
        size_t space = line.find(' ');
        starts.push_back({static_cast<DWORD>(std::stoul(line.substr(0, space))),
                          space == std::string::npos ? std::string() : line.substr(space + 1)});
        at = end == std::string::npos ? text.size() : end;
    }
    return starts;
}

// How many lines of a --syscmd-log name the command (e.g. "F060" for SC_CLOSE).
inline int CommandCount(const std::string& logFile, const char* command)
{
    const std::string text = ReadFileBytes(logFile);
    const std::string needle = std::string(" ") + command + " ";
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// A copy of vkfixture whose instances this object starts; whatever runs from the copy when the
// object goes is ended.
class WatchedProgram {
public:
    // A copy of the fixture built at builtPath (another architecture's, say), as fileName (a name,
    // or a path whose folders are made) in a folder of its own.
    explicit WatchedProgram(const std::string& builtPath = FixturePath(), const std::string& fileName = "watched.exe")
        : copy_(fileName, builtPath)
    {
    }

    const std::string& Path() const noexcept { return copy_.Path(); }
    std::string InfoFile() const { return copy_.File("info.txt"); }
    std::string CommandLog() const { return copy_.File("syscmd.txt"); }

    // The options that make a window "Watched" whose Static child shows text, logging into
    // this program's files; a relaunch with RelaunchParams(...) logs there too. more adds fixture
    // options (more children of the window, a message box).
    std::vector<std::string> Options(const std::string& text, bool ignoreClose = false,
                                     const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> o{"--window", "Watched", "--child", "Static", text};
        o.insert(o.end(), more.begin(), more.end());
        o.insert(o.end(), {"--syscmd-log", CommandLog(), "--info", InfoFile(), "--timeout", "90000"});
        if (ignoreClose)
            o.push_back("--ignore-close");
        return o;
    }
    std::string RelaunchParams(const std::string& text) const
    {
        std::string params;
        for (const std::string& a : Options(text)) {
            if (!params.empty())
                params += ' ';
            params += QuoteArg(a);
        }
        return params;
    }

    // Starts one more instance and waits until its window is up.
    ChildProcess& Start(const std::string& text, bool ignoreClose = false, const std::vector<std::string>& more = {})
    {
        instances_.push_back(std::make_unique<ChildProcess>());
        ChildProcess& p = *instances_.back();
        if (p.Start(Path(), Options(text, ignoreClose, more))) {
            const std::string ready = "ready " + std::to_string(p.Id());
            WaitFor([&] { return ReadFileBytes(InfoFile()).find(ready) != std::string::npos; }, 20s);
        }
        return p;
    }

    // Running processes started from the copy. A launch has made its process by the time the
    // shell returns, so this counts a relaunch at once.
    int Running() const { return copy_.Running(); }

    // Waits until count relaunches have written their first line (a launched process needs a
    // moment to get there).
    bool WaitRelaunches(size_t count) const
    {
        return WaitFor([&] { return Relaunches().size() >= count; }, 20s) && Relaunches().size() == count;
    }

    // Processes started from the copy that this object did not start (relaunches).
    std::vector<StartLine> Relaunches() const
    {
        std::vector<StartLine> found;
        for (const StartLine& s : Starts(InfoFile())) {
            bool ours = false;
            for (const auto& p : instances_)
                ours = ours || p->Id() == s.pid;
            if (!ours)
                found.push_back(s);
        }
        return found;
    }

private:
    CopiedProgram copy_;
    // Ended before the copy ends what else runs from it.
    std::vector<std::unique_ptr<ChildProcess>> instances_;
};

// Runs step every 20 ms while the test waits for a tick's restarts to end.
class DuringWaits {
public:
    explicit DuringWaits(std::function<void()> step)
    {
        timer_.SetInterval(20);
        timer_.SetOnTimer(std::move(step));
    }

private:
    vcl::TTimer timer_;
};

// While it lives, the stop's kill does nothing, as the system refuses to end a program that runs
// with rights the watchdog lacks (Wine as root can always kill).
struct KillRefused {
    explicit KillRefused(MainWindowFixture& dog) : system(dog.System()) { system.refuseKill = true; }
    ~KillRefused() { system.refuseKill = false; }
    RefusingPrograms& system;
    KillRefused(const KillRefused&) = delete;
    KillRefused& operator=(const KillRefused&) = delete;
};

}  // namespace vktest
