/*
 * Answers questions about windows, processes and control texts from what was gathered since the
 * last Forget, asking the system only for what is not yet held. Path and window lookups trigger
 * Fill, which lists the top-level windows and groups them by process; paths, child lists, class
 * walks, texts and captions are added one at a time as callers need them. Windows are held as
 * indices into one Z-ordered list, so comparing two indices compares their place on screen.
 * References handed out point into the object's own containers and die with Forget.
 */
#include "inspect/ScanCache.h"

#include <algorithm>

#include "inspect/PathRules.h"
#include "inspect/ProcessQueries.h"
#include "inspect/WindowQueries.h"
#include "util/Strings.h"

namespace inspect {
namespace {

// Marks a window whose owner has not been looked up. It has to differ from 0, which Fill stores
// when the window is gone by the time it is asked.
constexpr DWORD kNotAsked = static_cast<DWORD>(-1);

// A thread's top-level windows, each with its place in the walk; the process they belong to.
struct ThreadWindows {
    // Both pointers borrow locals of Fill; that is enough because EnumThreadWindows makes its
    // callbacks before it returns.
    const std::unordered_map<HWND, std::size_t>* position;
    std::vector<DWORD>* owners;
    DWORD processId;
};

BOOL CALLBACK MarkOwner(HWND window, LPARAM threadWindows)
{
    const auto& found = *reinterpret_cast<const ThreadWindows*>(threadWindows);
    // A window that came up after the walk is not the scan's.
    if (const auto at = found.position->find(window); at != found.position->end())
        (*found.owners)[at->second] = found.processId;
    // FALSE would end the enumeration early and leave the thread's remaining windows to be asked
    // one by one in Fill.
    return TRUE;
}

}  // namespace

// Clearing filled_ together with the lists matters: Fill appends to processes_ and relies on byId_
// matching it, so it must start with both empty.
void ScanCache::Forget() noexcept
{
    filled_ = false;
    windows_.clear();
    processes_.clear();
    walk_.reset();
    byId_.clear();
    texts_.clear();
    answered_.clear();
    captions_.clear();
    children_.clear();
    walks_.clear();
}

void ScanCache::Fill()
{
    // The texts read so far stay: a control read before the walk is the same control after it.
    windows_ = TopLevelWindows();
    // Each window's process, asked once per thread that owns windows: the system lists a
    // thread's top-level windows in one go, where asking window by window costs a round trip to
    // the window manager each.
    std::unordered_map<HWND, std::size_t> position;
    for (std::size_t w = 0; w < windows_.size(); ++w)
        position.emplace(windows_[w], w);
    std::vector<DWORD> owners(windows_.size(), kNotAsked);
    // If one thread owns windows 0, 2 and 4, the pass at 0 sets all three owners, and 2 and 4 are
    // then skipped.
    for (std::size_t w = 0; w < windows_.size(); ++w) {
        if (owners[w] != kNotAsked)
            continue;
        DWORD id = 0;
        const DWORD thread = ::GetWindowThreadProcessId(windows_[w], &id);
        owners[w] = id;
        // The window was destroyed since the walk. Its owner stays 0, and EnumThreadWindows is not
        // called as there is no thread to list.
        if (thread == 0)
            continue;
        ThreadWindows found{&position, &owners, id};
        ::EnumThreadWindows(thread, MarkOwner, reinterpret_cast<LPARAM>(&found));
    }
    for (std::size_t w = 0; w < windows_.size(); ++w) {
        // The size before the push is the index the new entry will get. Owners {8, 12, 8} give
        // process 8 the windows {0, 2} and process 12 the window {1}; going upward in w keeps each
        // list in Z order.
        auto [at, added] = byId_.try_emplace(owners[w], processes_.size());
        if (added)
            processes_.push_back({owners[w], std::nullopt, {}});
        processes_[at->second].windows.push_back(w);
    }
    filled_ = true;
}

const std::string& ScanCache::PathOf(Process& process)
{
    // An "unknown" result is kept like any other path, so a process that could not be read is not
    // queried again until Forget.
    if (!process.path)
        process.path = GetProcessPath(process.id);
    return *process.path;
}

// The qualifier is called in the middle of a loop over processes_, so it may use the other lookups
// but must not call Forget on this object.
HWND ScanCache::FirstWindow(std::string_view path, Qualifier qualifies)
{
    if (!filled_)
        Fill();
    // Several processes may run from the path; of their qualifying windows the highest wins.
    const std::string wanted = LongPath(path);
    // One past the last index stands for "none found" and lets any real index win the comparison
    // below.
    std::size_t best = windows_.size();
    for (Process& process : processes_) {
        if (!SamePath(PathOf(process), wanted))
            continue;
        for (std::size_t w : process.windows) {
            // Indices ascend, so nothing later in this process can beat best. With windows {0, 3}
            // and {1, 2}, if 0 fails and 3 qualifies, the second process is still tried at 1 and,
            // failing that, at 2.
            if (w >= best)
                break;
            if (qualifies(this, windows_[w])) {
                best = w;
                break;
            }
        }
    }
    return best < windows_.size() ? windows_[best] : nullptr;
}

std::vector<HWND> ScanCache::Windows(std::string_view path, Qualifier qualifies)
{
    if (!filled_)
        Fill();
    const std::string wanted = LongPath(path);
    std::vector<std::size_t> found;
    for (Process& process : processes_) {
        if (!SamePath(PathOf(process), wanted))
            continue;
        for (std::size_t w : process.windows) {
            if (qualifies(this, windows_[w]))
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

HWND ScanCache::FirstChild(HWND parent)
{
    // A parent without children gets an entry too, marked complete, so that it is not asked again.
    ChildList& list = children_[parent];
    if (!list.started) {
        list.started = true;
        if (const HWND child = ::GetWindow(parent, GW_CHILD))
            list.windows.push_back(child);
        else
            list.complete = true;
    }
    return list.windows.empty() ? nullptr : list.windows.front();
}

const std::vector<HWND>& ScanCache::Children(HWND parent)
{
    FirstChild(parent);
    ChildList& list = children_[parent];
    if (!list.complete) {
        // back() is valid here: an incomplete list has been started and holds at least its first
        // child, since FirstChild marks a childless parent complete.
        for (HWND child = ::GetWindow(list.windows.back(), GW_HWNDNEXT);
             child && list.windows.size() < static_cast<std::size_t>(kMaxWindowsSearchedPerWindow);
             child = ::GetWindow(child, GW_HWNDNEXT))
            list.windows.push_back(child);
        list.complete = true;
    }
    return list.windows;
}

std::vector<HWND> ScanCache::ChildrenOfClass(HWND parent, const std::string& className)
{
    // Doubles as a cheap way out: a window with no children is never searched by class.
    const std::vector<HWND>& children = Children(parent);
    std::vector<HWND> controls;
    if (children.empty())
        return controls;
    // A control that is the parent's last child has no control of the class after it, so the
    // search that would say so is spared (most windows have one control of a kind).
    const bool allListed = children.size() < static_cast<std::size_t>(kMaxWindowsSearchedPerWindow);
    const std::wstring wideClass = util::Widen(className);
    for (HWND control = ::FindWindowExW(parent, nullptr, wideClass.c_str(), nullptr);
         control && controls.size() < static_cast<std::size_t>(kMaxControlsPerWindow);
         control = ::FindWindowExW(parent, control, wideClass.c_str(), nullptr)) {
        controls.push_back(control);
        if (allListed && control == children.back())
            break;
    }
    return controls;
}

// Resumes where the previous call for the same top and class stopped. With n = 2 and one match
// under top, the walk goes on through the queue until it has three matches or runs out of windows.
ScanCache::ControlWalk& ScanCache::Walk(HWND top, const std::string& className, std::size_t n)
{
    std::pair key{reinterpret_cast<std::uintptr_t>(top), className};
    auto at = walks_.find(key);
    if (at == walks_.end())
        at = walks_.emplace(std::move(key), ControlWalk{{top}, 0, {}, 0}).first;
    // References into a std::map survive later insertions, so the returned walk stays valid until
    // Forget.
    ControlWalk& walk = at->second;
    // Until the n-th control is found; top itself is always looked under.
    while ((walk.next == 0 || walk.controls.size() <= n) && walk.next < walk.queue.size()) {
        const HWND parent = walk.queue[walk.next++];
        const std::vector<HWND>& children = Children(parent);
        if (children.empty())
            continue;
        for (const HWND control : ChildrenOfClass(parent, className))
            walk.controls.push_back(control);
        // top is first in the queue, so at this point controls holds its own children and nothing
        // deeper.
        if (parent == top)
            walk.ownChildren = walk.controls.size();
        for (const HWND child : children) {
            // Caps the windows ever looked under; matches among the children of a window already
            // queued are still collected.
            if (walk.queue.size() == static_cast<std::size_t>(kMaxWindowsSearchedPerWindow))
                break;
            walk.queue.push_back(child);
        }
    }
    return walk;
}

HWND ScanCache::Control(HWND top, const std::string& className, std::size_t n)
{
    const ControlWalk& walk = Walk(top, className, n);
    return n < walk.controls.size() ? walk.controls[n] : nullptr;
}

HWND ScanCache::FirstChildOfClass(HWND top, const std::string& className)
{
    const ControlWalk& walk = Walk(top, className, 0);
    // With no match of its own, top's walk goes on below it and may fill controls, so ownChildren
    // is tested rather than whether controls is empty. Own children come first, which makes
    // front() the right one.
    return walk.ownChildren > 0 ? walk.controls.front() : nullptr;
}

std::string ScanCache::ProcessPath(DWORD processId)
{
    if (!filled_)
        Fill();
    const auto at = byId_.find(processId);
    // The path of a process without a top-level window is not remembered; each call queries it
    // again.
    return at == byId_.end() ? GetProcessPath(processId) : PathOf(processes_[at->second]);
}

const std::vector<ProcessEntry>& ScanCache::Processes()
{
    // The optional tells "not walked yet" from a walk that came back empty, so a failed snapshot
    // is not retried before Forget.
    if (!walk_)
        walk_ = ListProcesses();
    return *walk_;
}

std::vector<HWND> ScanCache::WindowsOf(DWORD processId)
{
    if (!filled_)
        Fill();
    std::vector<HWND> windows;
    if (const auto at = byId_.find(processId); at != byId_.end()) {
        for (std::size_t w : processes_[at->second].windows)
            windows.push_back(windows_[w]);
    }
    return windows;
}

const std::optional<std::string>& ScanCache::ControlText(HWND control, UINT timeoutMs)
{
    auto at = texts_.find(control);
    if (at != texts_.end())
        return at->second;
    const DWORD thread = ::GetWindowThreadProcessId(control, nullptr);
    const auto asked = answered_.find(thread);
    std::optional<std::string> text;
    // A thread not asked yet, or one that answered last time, is read. After a failure the control
    // gets std::nullopt without a message, and that is stored too, so a hung thread costs one
    // timeout rather than one per control.
    if (asked == answered_.end() || asked->second) {
        text = ReadWindowText(control, timeoutMs);
        answered_[thread] = text.has_value();
    }
    return texts_.emplace(control, std::move(text)).first->second;
}

const std::optional<std::string>* ScanCache::KnownText(HWND control) const
{
    const auto at = texts_.find(control);
    // Null means the control was never looked up; a pointer to an empty optional means it was, and
    // gave no text.
    return at == texts_.end() ? nullptr : &at->second;
}

bool ScanCache::Answers(HWND window)
{
    const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
    const auto asked = answered_.find(thread);
    if (asked != answered_.end())
        return asked->second;
    // The result also steers ControlText: after a false here, texts of that thread's windows not
    // yet read come back as std::nullopt without waiting.
    return answered_[thread] = SendBounded(window, WM_NULL, 0, 0);
}

const std::string& ScanCache::StoredText(HWND control)
{
    auto at = captions_.find(control);
    if (at == captions_.end())
        at = captions_.emplace(control, ReadStoredText(control)).first;
    return at->second;
}

}  // namespace inspect
