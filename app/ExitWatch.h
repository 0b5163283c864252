// Waits on watched programs' processes without a thread of ours: each wait is registered with the
// system's thread pool, whose callback only posts a message to a window; the window's thread then
// takes the end, with the process's exit code, from here.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/Handle.h"

namespace app {

// A process of a watched program ended.
struct ProcessExit {
    std::wstring ProgramPath;
    std::optional<DWORD> ExitCode;  // none when the system would not say
};

class ExitWatch {
public:
    // Each end is told by posting message to window, with an id for Take as its lParam.
    ExitWatch(HWND window, UINT message) noexcept : window_(window), message_(message) {}
    ~ExitWatch() = default;
    ExitWatch(const ExitWatch&) = delete;
    ExitWatch& operator=(const ExitWatch&) = delete;

    // Waits on the process (a handle with the right to wait on it and to query it); a process
    // waited on already is not waited on twice. False when the wait could not be registered.
    bool Await(util::KernelHandle process, DWORD processId, const std::wstring& programPath);
    // Whether a process that has not ended yet is waited on.
    bool Awaiting(DWORD processId) const;
    // The end the message with this lParam told of; nothing for one taken already.
    std::optional<ProcessExit> Take(LPARAM id);
    // Processes waited on now.
    std::size_t Count() const noexcept { return waits_.size(); }

private:
    // What the pool's callback reads: set before the wait is registered, never changed after.
    struct Post {
        HWND Window;
        UINT Message;
        std::uint64_t Id;
    };
    struct PoolWaitTraits {
        using pointer = HANDLE;
        static pointer invalid() noexcept { return nullptr; }
        // Returns once a callback under way has ended, so its Post can go.
        static void close(pointer h) noexcept { ::UnregisterWaitEx(h, INVALID_HANDLE_VALUE); }
    };
    struct Wait {
        std::unique_ptr<Post> Posted;
        DWORD ProcessId = 0;
        std::wstring ProgramPath;
        util::KernelHandle Process;
        // Declared last, so it is unregistered before the process handle and the Post go.
        util::UniqueHandle<PoolWaitTraits> Registered;
    };
    static void CALLBACK Ended(PVOID post, BOOLEAN timedOut);

    HWND window_;
    UINT message_;
    std::uint64_t nextId_ = 1;
    std::vector<Wait> waits_;
};

}  // namespace app
