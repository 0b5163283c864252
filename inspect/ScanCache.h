// What one scan may remember of the system while it dispatches no messages: the top-level
// windows in Z order, the executable path of each process that owns one, the children of each
// window looked into, the controls of a class found under a top-level window, the text of each
// control read, and every process of one process walk. Every lookup of a program's window
// that is handed one (FindProgramWindow, ReadControlText, GetWindowExePath) answers from it instead
// of walking and querying again, so a scan of many rows walks the windows once, asks each process
// for its path once, lists each window's children once, and sends each control one WM_GETTEXT and
// reads its stored caption once at most. Rows that watch one program share all of it.
//
// Nothing remembered may outlive a change its owner caused: after a restart the owner forgets
// what it saw, so the rows after it see the system as it is.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "inspect/ProcessQueries.h"
#include "inspect/WindowQueries.h"

namespace inspect {

class ScanCache {
public:
    // It fills itself on first use.
    ScanCache() = default;
    ScanCache(const ScanCache&) = delete;
    ScanCache& operator=(const ScanCache&) = delete;

    // Forgets everything; the object fills itself afresh on the next use.
    void Forget() noexcept;

    // Whether a window qualifies, asked with this object so that the question shares the pass.
    using Qualifier = bool (*)(ScanCache* cache, HWND window);
    // The first window in Z order of a process whose path is path and that qualifies, or null.
    HWND FirstWindow(std::wstring_view path, Qualifier qualifies);
    // Every such window, top of the Z order first.
    std::vector<HWND> Windows(std::wstring_view path, Qualifier qualifies);
    // A window's first child, or null; asked once in this pass.
    HWND FirstChild(HWND parent);
    // The n-th control of className (n from 0) under top, breadth first: top's own children of
    // the class in order, then those of each window below, level by level, among the children of
    // the first kMaxWindowsSearchedPerWindow windows of that order (top counted); null past the
    // last. The walk goes only as far as some row has asked, and rows asking again share it.
    HWND Control(HWND top, const std::wstring& className, std::size_t n);
    // The first of top's own children of className, or null.
    HWND FirstChildOfClass(HWND top, const std::wstring& className);
    // The executable path of a process that owns a top-level window, or of any other process.
    std::wstring ProcessPath(DWORD processId);
    // Every process, from one process walk in this pass.
    const std::vector<ProcessEntry>& Processes();
    // A process's top-level windows, top of the Z order first.
    std::vector<HWND> WindowsOf(DWORD processId);
    // The control's text as read once in this pass (waiting at most timeoutMs); std::nullopt when
    // it did not answer in time. A window whose thread did not answer once in this pass is not
    // asked again: its other windows would most likely wait as long.
    const std::optional<std::wstring>& ControlText(HWND control, UINT timeoutMs = kMessageTimeoutMs);
    // The text read of the control in this pass, if it was read; null otherwise.
    const std::optional<std::wstring>* KnownText(HWND control) const;
    // Whether the window answers a message in time, asked once per thread in this pass (and not
    // at all of a thread that did not answer a read).
    bool Answers(HWND window);
    // The control's stored caption (ReadStoredText) as read once in this pass.
    const std::wstring& StoredText(HWND control);

private:
    // The breadth-first walk for the controls of one class under one top-level window.
    struct ControlWalk {
        std::vector<HWND> queue;  // windows whose children are looked at, in order
        std::size_t next = 0;     // the first of queue not looked at yet
        std::vector<HWND> controls;
        std::size_t ownChildren = 0;  // how many of controls are top's own children
    };

    // A window's children, listed as far as they have been needed.
    struct ChildList {
        std::vector<HWND> windows;
        bool started = false;   // the first child asked for
        bool complete = false;  // every child listed
    };

    struct Process {
        DWORD id;
        std::optional<std::wstring> path;  // resolved on first need
        std::vector<std::size_t> windows;  // indices into windows_, top of the Z order first
    };

    void Fill();
    const std::wstring& PathOf(Process& process);
    // A window's direct children in order, listed once in this pass (at most
    // kMaxWindowsSearchedPerWindow of them: no search looks further).
    const std::vector<HWND>& Children(HWND parent);
    std::vector<HWND> ChildrenOfClass(HWND parent, const std::wstring& className);
    ControlWalk& Walk(HWND top, const std::wstring& className, std::size_t n);

    bool filled_ = false;
    std::vector<HWND> windows_;  // top of the Z order first
    std::vector<Process> processes_;
    std::optional<std::vector<ProcessEntry>> walk_;
    std::unordered_map<DWORD, std::size_t> byId_;  // into processes_
    std::unordered_map<HWND, std::optional<std::wstring>> texts_;
    // Of each thread asked in this pass, whether it answered.
    std::unordered_map<DWORD, bool> answered_;
    std::unordered_map<HWND, std::wstring> captions_;
    std::unordered_map<HWND, ChildList> children_;
    // Keyed by the handle's value: pointers to unrelated objects have no portable order.
    std::map<std::pair<std::uintptr_t, std::wstring>, ControlWalk> walks_;
};

}  // namespace inspect
