#include "inspect/ScanCache.h"

#include <algorithm>

#include "inspect/PathRules.h"
#include "inspect/ProcessQueries.h"
#include "inspect/WindowQueries.h"

namespace inspect {
namespace {

ScanCache* g_current = nullptr;

}  // namespace

ScanCache::ScanCache() noexcept : previous_(g_current)
{
    g_current = this;
}

ScanCache::~ScanCache()
{
    g_current = previous_;
}

ScanCache* ScanCache::Current() noexcept
{
    return g_current;
}

ScanCache::Pause::Pause() noexcept : paused_(g_current)
{
    if (paused_)
        paused_->Clear();
    g_current = nullptr;
}

ScanCache::Pause::~Pause()
{
    g_current = paused_;
}

void ScanCache::Clear() noexcept
{
    filled_ = false;
    windows_.clear();
    processes_.clear();
    byId_.clear();
    texts_.clear();
    captions_.clear();
}

void ScanCache::Fill()
{
    // The texts read so far stay: a control read before the walk is the same control after it.
    windows_ = TopLevelWindows();
    for (std::size_t w = 0; w < windows_.size(); ++w) {
        DWORD id = 0;
        ::GetWindowThreadProcessId(windows_[w], &id);
        auto [at, added] = byId_.try_emplace(id, processes_.size());
        if (added)
            processes_.push_back({id, std::nullopt, {}});
        processes_[at->second].windows.push_back(w);
    }
    filled_ = true;
}

const std::string& ScanCache::PathOf(Process& process)
{
    if (!process.path)
        process.path = GetProcessExePath(process.id);
    return *process.path;
}

HWND ScanCache::FirstWindow(std::string_view path, bool (*qualifies)(HWND))
{
    if (!filled_)
        Fill();
    // Several processes may run from the path; of their qualifying windows the highest wins.
    std::size_t best = windows_.size();
    for (Process& process : processes_) {
        if (!SamePath(PathOf(process), path))
            continue;
        for (std::size_t w : process.windows) {
            if (w >= best)
                break;
            if (qualifies(windows_[w])) {
                best = w;
                break;
            }
        }
    }
    return best < windows_.size() ? windows_[best] : nullptr;
}

std::vector<HWND> ScanCache::Windows(std::string_view path, bool (*qualifies)(HWND))
{
    if (!filled_)
        Fill();
    std::vector<std::size_t> found;
    for (Process& process : processes_) {
        if (!SamePath(PathOf(process), path))
            continue;
        for (std::size_t w : process.windows) {
            if (qualifies(windows_[w]))
                found.push_back(w);
        }
    }
    // Each process's windows are in Z order already; several processes interleave.
    std::sort(found.begin(), found.end());
    std::vector<HWND> windows;
    windows.reserve(found.size());
    for (std::size_t w : found)
        windows.push_back(windows_[w]);
    return windows;
}

std::string ScanCache::ProcessPath(DWORD processId)
{
    if (!filled_)
        Fill();
    const auto at = byId_.find(processId);
    return at == byId_.end() ? GetProcessExePath(processId) : PathOf(processes_[at->second]);
}

const std::optional<std::string>& ScanCache::ControlText(HWND control)
{
    auto at = texts_.find(control);
    if (at == texts_.end())
        at = texts_.emplace(control, ReadWindowText(control)).first;
    return at->second;
}

const std::string& ScanCache::StoredText(HWND control)
{
    auto at = captions_.find(control);
    if (at == captions_.end())
        at = captions_.emplace(control, ReadStoredText(control)).first;
    return at->second;
}

}  // namespace inspect
