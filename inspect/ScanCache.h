// What one scan may remember of the system while it dispatches no messages: the top-level
// windows in Z order, and the executable path of each process that owns one. Every lookup of a
// program's window (FindProgramWindow, and so ReadControlText and SendProgramCommand) uses the
// live object instead of walking and snapshotting again, so a scan of many rows walks the windows
// once and takes at most one module snapshot per process.
//
// Nothing remembered may outlive a dispatch of messages: a handler run from the queue must see
// the system as it is. Whoever is about to dispatch (a wait, a dialog) pauses the object first.
#pragma once
#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inspect {

class ScanCache {
public:
    // The object becomes the one lookups use until it goes; it fills itself on first use.
    ScanCache() noexcept;
    ~ScanCache();
    ScanCache(const ScanCache&) = delete;
    ScanCache& operator=(const ScanCache&) = delete;

    // The live object, or null when lookups are to go to the system.
    static ScanCache* Current() noexcept;

    // Forgets everything and stands aside while it lives; the object fills itself afresh after.
    class Pause {
    public:
        Pause() noexcept;
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        ScanCache* paused_;
    };

    // The first window in Z order of a process whose path is path and that qualifies, or null.
    HWND FirstWindow(std::string_view path, bool (*qualifies)(HWND));

private:
    struct Process {
        DWORD id;
        std::optional<std::string> path;  // resolved on first need
        std::vector<std::size_t> windows;  // indices into windows_, top of the Z order first
    };

    void Fill();
    void Clear() noexcept;
    const std::string& PathOf(Process& process);

    ScanCache* previous_;
    bool filled_ = false;
    std::vector<HWND> windows_;  // top of the Z order first
    std::vector<Process> processes_;
};

}  // namespace inspect
