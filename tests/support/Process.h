// Starting, watching and ending fixture programs, and copies of them. Waiting and file helpers:
// TestSupport.h.
#pragma once
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "util/Handle.h"
#include "util/Strings.h"

namespace vktest {

using namespace std::chrono_literals;

// Full path of a fixture program built among the suites, e.g. FixturePath("vkfixture"), from a
// suite or a benchmark.
std::string FixturePath(const std::string& name = "vkfixture");
// The same fixture built for the other architecture (x86 beside an x64 suite, x64 beside an x86
// one), from the folder VOKTA_OTHER_FIXTURES names (CTest sets it to the other build's
// tests/bin); empty when that file is not there. OtherFixtureMissing says why, for the test's
// failure message.
std::string OtherFixturePath(const std::string& name = "vkfixture");
std::string OtherFixtureMissing(const std::string& name = "vkfixture");
// Why programs of the other bitness cannot run here (a machine that cannot start 32-bit programs:
// the x64 suites are told so by VOKTA_NO_32BIT), or empty. Tests on them skip with this text.
std::string OtherBitnessCannotRun();
// Whether this process is a 32-bit one on 64-bit Windows (WoW64).
bool RunsUnderWow64(HANDLE process = ::GetCurrentProcess());
// Full path of the built VoktaCheck.exe, from a suite or a benchmark.
std::string ProgramPath();

// A fresh empty folder under the temp folder, with a trailing backslash; removed with all it
// holds when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const noexcept { return path_; }
    std::string File(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// Quotes one argument so that the C runtime splits it back into the same text.
std::string QuoteArg(const std::string& arg);

// A started program; whatever still runs is terminated when the object goes, so nothing lingers.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(ChildProcess&&) noexcept = default;
    ChildProcess& operator=(ChildProcess&&) noexcept = default;
    ~ChildProcess();

    // Starts exe with args (each quoted); false when CreateProcess fails.
    bool Start(const std::string& exe, const std::vector<std::string>& args);

    DWORD Id() const noexcept { return id_; }
    HANDLE Handle() const noexcept { return process_.get(); }
    bool Running() const noexcept;
    // Waits for the end with a deadline; true when the process has ended.
    bool WaitExit(std::chrono::milliseconds deadline = 10s) const noexcept;
    DWORD ExitCode() const noexcept;
    void Terminate() noexcept;
    // Lets go of the process handle, so that an ended process can leave the system.
    void Close() noexcept { process_.reset(); }

private:
    util::KernelHandle process_;
    DWORD id_ = 0;
};

// A fixture's TEXT for any bytes: each byte outside ASCII as its \xHH escape, so that the command
// line stays ASCII whatever the code page.
inline std::string FixtureEscaped(const std::string& bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

// A vkfixture run: starts it with --info in a folder of its own and waits for "ready".
class Fixture {
public:
    // exe defaults to the built vkfixture; args are the fixture's options (see fixture.cpp).
    explicit Fixture(std::vector<std::string> args, std::string exe = FixturePath());

    bool Ready() const noexcept { return ready_; }
    const ChildProcess& Process() const noexcept { return process_; }
    ChildProcess& Process() noexcept { return process_; }
    DWORD Id() const noexcept { return process_.Id(); }
    const std::string& Exe() const noexcept { return exe_; }
    const std::string& InfoFile() const noexcept { return info_; }

    // Its own top-level windows (not those the system adds, such as IME windows), top of the
    // Z order first.
    std::vector<HWND> TopWindows() const;
    // Its top-level windows with the given title, top of the Z order first.
    std::vector<HWND> Windows(const std::string& title) const;
    HWND Window(const std::string& title) const;

private:
    TempDir dir_;
    std::string exe_;
    std::string info_;
    ChildProcess process_;
    bool ready_ = false;
};

// The command line a fixture wrote on its "start" line, as the system gave it; empty when none.
std::string StartCommandLine(const Fixture& fixture);

// Copies the built program at builtPath into dir as fileName (a name, or a path below dir whose
// folders are made) and gives the copy's full path, or empty when it could not be copied.
std::string CopyFixture(const TempDir& dir, const std::string& fileName, const std::string& builtPath = FixturePath());

// A copy of a built program in a folder of its own, so that no other test's process is ever
// taken for it. Whatever runs from the copy when the object goes is ended, started by the test
// or not (a relaunch).
class CopiedProgram {
public:
    explicit CopiedProgram(const std::string& fileName, const std::string& builtPath = FixturePath());
    ~CopiedProgram();
    CopiedProgram(const CopiedProgram&) = delete;
    CopiedProgram& operator=(const CopiedProgram&) = delete;

    // Empty when the copy could not be made.
    const std::string& Path() const noexcept { return path_; }
    // A file in the copy's folder.
    std::string File(const std::string& name) const { return dir_.File(name); }
    // Running processes started from the copy.
    int Running() const;

private:
    TempDir dir_;
    std::string path_;
};

// Wine runs every process in one session: while it lives, one process is in another session.
class OtherSession {
public:
    explicit OtherSession(DWORD processId);
    ~OtherSession();
    OtherSession(const OtherSession&) = delete;
    OtherSession& operator=(const OtherSession&) = delete;
};

// Top-level windows of a process, of one window class when className is given, top of the Z
// order first.
std::vector<HWND> TopLevelWindowsOf(DWORD processId, const char* className = nullptr);

// Wine's path on the Unix side for a Windows path (empty outside Wine), and a Unix program started
// (Wine hands it to the Unix side: its end cannot be waited for, only what it makes).
std::string UnixPathOf(const std::string& path);
bool RunUnix(const std::string& program, const std::string& arguments);

// A symbolic link made on the Unix side, which Wine shows as the folder (or file) it points to;
// removed when the object goes. Ready once Wine sees it.
class UnixLink {
public:
    UnixLink(const std::string& target, const std::string& link);
    ~UnixLink();
    UnixLink(const UnixLink&) = delete;
    UnixLink& operator=(const UnixLink&) = delete;
    bool Ready() const { return ::GetFileAttributesW(util::Widen(link_).c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
    std::string link_, unixLink_;
};
std::string WindowTitle(HWND window);

}  // namespace vktest
