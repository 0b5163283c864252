// The system's answers to the supervisor, but for what a test refuses: a kill, or an open to
// wait on a process, as the system refuses them for a program that runs with rights the
// watchdog lacks (Wine as root never refuses either).
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/Programs.h"

namespace vktest {

class RefusingPrograms final : public app::ProgramQueries {
public:
    explicit RefusingPrograms(app::ProgramQueries& system) : system_(system) {}

    bool refuseKill = false;
    // No process can be waited on: the program is only found running or not.
    bool refuseWait = false;

    void Forget() override { system_.Forget(); }
    std::wstring ControlText(const app::WatchEntry& row) override { return system_.ControlText(row); }
    bool Running(const std::wstring& path) override { return system_.Running(path); }
    bool RunningInPass(const std::wstring& path) override { return system_.RunningInPass(path); }
    bool NotResponding(const std::wstring& path) override { return system_.NotResponding(path); }
    void RequestClose(const std::wstring& path) override { system_.RequestClose(path); }
    void Kill(const std::wstring& path) override
    {
        if (!refuseKill)
            system_.Kill(path);
    }
    app::LaunchResult Launch(const std::wstring& path, const std::wstring& params, bool minimized,
                             bool awaitExit) override
    {
        // The launch's own handle is ours to wait on, whatever the program's rights.
        return system_.Launch(path, params, minimized, awaitExit);
    }
    bool AwaitRunning(const std::wstring& path) override
    {
        return refuseWait ? system_.Running(path) : system_.AwaitRunning(path);
    }
    std::optional<app::CrashHold> HeldByCrashReporter(const std::wstring& path) override
    {
        return system_.HeldByCrashReporter(path);
    }
    void EndReporter(DWORD reporterId) override { system_.EndReporter(reporterId); }
    std::optional<std::uint64_t> PrivateBytes(const std::wstring& path) override { return system_.PrivateBytes(path); }
    std::wstring Picture(const std::wstring& path, app::Sight sight, const SYSTEMTIME& time,
                         app::JournalEvent event) override
    {
        return system_.Picture(path, sight, time, event);
    }

private:
    app::ProgramQueries& system_;
};

}  // namespace vktest
