// What the supervisor asks of the system about a watched program, behind one interface so that
// its rules can be driven by a program list the test makes up. The real one goes to the windows
// and processes of this session.
#pragma once
#include <windows.h>

#include <string>

#include "app/Launch.h"
#include "app/WatchList.h"
#include "inspect/ScanCache.h"

namespace app {

class ProgramQueries {
public:
    virtual ~ProgramQueries() = default;
    // What was seen of the windows is out of date: a new pass begins, or a restart changed them.
    virtual void Forget() = 0;
    // The text the row's check looks at: of the controls of its class, the one that shows its
    // signature, else the first direct child of the class; empty when there is none.
    virtual std::string ControlText(const WatchEntry& row) = 0;
    virtual bool Running(const std::string& programPath) = 0;
    // The program has a window that the system takes for hung or that does not answer in time.
    virtual bool NotResponding(const std::string& programPath) = 0;
    // Asks the program's window to close, without waiting for it to go.
    virtual void RequestClose(const std::string& programPath) = 0;
    // Terminates every process of the program.
    virtual void Kill(const std::string& programPath) = 0;
    virtual LaunchResult Launch(const std::string& programPath, const std::string& runParams, bool minimized) = 0;
};

// The system's answers. The windows of one pass are walked once; Forget starts afresh.
class SystemPrograms final : public ProgramQueries {
public:
    // owner: the window a launch's messages belong to.
    explicit SystemPrograms(HWND owner) noexcept : owner_(owner) {}

    void Forget() override { cache_.Forget(); }
    std::string ControlText(const WatchEntry& row) override;
    bool Running(const std::string& programPath) override;
    bool NotResponding(const std::string& programPath) override;
    void RequestClose(const std::string& programPath) override;
    void Kill(const std::string& programPath) override;
    LaunchResult Launch(const std::string& programPath, const std::string& runParams, bool minimized) override;

private:
    HWND owner_;
    inspect::ScanCache cache_;
};

// What the real kill does. Tests put a kill in its place that the system refuses, which Wine as
// root never does; nullptr puts the real one back.
using KillFunction = void (*)(const std::string& programPath);
void ReplaceKill(KillFunction kill) noexcept;

}  // namespace app
