#include "app/ExitWatch.h"

namespace app {

void CALLBACK ExitWatch::Ended(PVOID post, BOOLEAN)
{
    // A pool thread: it touches nothing of the window's, only hands the id over.
    const Post& p = *static_cast<const Post*>(post);
    ::PostMessageW(p.Window, p.Message, 0, static_cast<LPARAM>(p.Id));
}

bool ExitWatch::Awaiting(DWORD processId) const
{
    for (const Wait& w : waits_) {
        // An id whose process has ended may belong to a new process already.
        if (w.ProcessId == processId && ::WaitForSingleObject(w.Process.get(), 0) == WAIT_TIMEOUT)
            return true;
    }
    return false;
}

bool ExitWatch::Await(util::KernelHandle process, DWORD processId, const std::wstring& programPath)
{
    if (!process || Awaiting(processId))
        return false;
    Wait w;
    w.Posted = std::make_unique<Post>(Post{window_, message_, nextId_++});
    w.ProcessId = processId;
    w.ProgramPath = programPath;
    w.Process = std::move(process);
    HANDLE registered = nullptr;
    if (!::RegisterWaitForSingleObject(&registered, w.Process.get(), Ended, w.Posted.get(), INFINITE,
                                       WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD))
        return false;
    w.Registered.reset(registered);
    waits_.push_back(std::move(w));
    return true;
}

std::optional<ProcessExit> ExitWatch::Take(LPARAM id)
{
    for (auto it = waits_.begin(); it != waits_.end(); ++it) {
        if (static_cast<LPARAM>(it->Posted->Id) != id)
            continue;
        ProcessExit exit{it->ProgramPath, std::nullopt};
        DWORD code = 0;
        if (::GetExitCodeProcess(it->Process.get(), &code))
            exit.ExitCode = code;
        waits_.erase(it);
        return exit;
    }
    return std::nullopt;
}

}  // namespace app
