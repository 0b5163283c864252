#include "inspect/WindowQueries.h"

#include <algorithm>

#include "inspect/PathRules.h"
#include "inspect/ProcessQueries.h"
#include "inspect/ScanCache.h"
#include "util/Strings.h"
#include "util/SystemLibrary.h"
#include "util/Text.h"

namespace inspect {
namespace {

// The control text buffer: 2048 characters plus the NUL.
constexpr WPARAM kControlTextChars = 2049;
constexpr int kTitleChars = 255;
// Bounds the list of top-level windows.
constexpr int kMaxTopLevelWindows = 65536;

// Looked up: it reads a window's stored caption without a message, where the system has it.
using InternalGetWindowTextFn = int(WINAPI*)(HWND, LPWSTR, int);

InternalGetWindowTextFn StoredTextReader() noexcept
{
    static const InternalGetWindowTextFn reader =
        util::BindFunction<InternalGetWindowTextFn>(::GetModuleHandleW(L"user32.dll"), "InternalGetWindowText");
    return reader;
}

BOOL CALLBACK AddTopLevel(HWND window, LPARAM list)
{
    auto& windows = *reinterpret_cast<std::vector<HWND>*>(list);
    windows.push_back(window);
    return windows.size() < static_cast<std::size_t>(kMaxTopLevelWindows);
}

bool HasTitle(HWND window)
{
    // Another program's title is its stored caption, which GetWindowText reads too without a
    // message; asked directly it costs a fraction (a search looks at every window of a program).
    if (const InternalGetWindowTextFn reader = StoredTextReader()) {
        wchar_t first[2] = {};
        return reader(window, first, 2) > 0;
    }
    wchar_t title[kTitleChars + 1] = {};
    return ::GetWindowTextW(window, title, kTitleChars) > 0;
}

bool HasChild(ScanCache* cache, HWND window)
{
    // A scan lists the children anyway when it looks under the window, and rows of a pass that
    // watch one program ask about the same windows.
    if (cache)
        return cache->FirstChild(window) != nullptr;
    return ::GetWindow(window, GW_CHILD) != nullptr;
}

// The child first: within a scan it is known once asked. The title is asked each time, so a
// window that went after the walk has none and is passed over.
bool HasTitleAndChild(ScanCache* cache, HWND window)
{
    return HasChild(cache, window) && HasTitle(window);
}

// The search of one row for the first control of a class whose text holds its signature, window
// by window, within the row's bounds. A control is read by message, except where its class keeps
// its text as its caption and the stored caption, read without a message, shows that the control
// cannot hold the signature. The first direct child of the program's first window is read by
// message whatever its class: that is the text the row gets when no control holds the signature.
class SignatureSearch {
public:
    SignatureSearch(ScanCache& cache, const std::string& className, std::string_view signature,
                    HWND firstControl) noexcept
        : cache_(cache),
          className_(className),
          signature_(signature),
          firstControl_(firstControl),
          captionFirst_(TextIsCaption(className) && StoredTextReader()),
          start_(::GetTickCount64())
    {
    }

    // The control's text by message, within what is left of the row's time; std::nullopt when it
    // did not answer, or was not asked because the time is up.
    std::optional<std::string> Read(HWND control)
    {
        const std::uint64_t spent = ::GetTickCount64() - start_;
        if (spent >= kMaxReadMsPerRow) {
            timeUp_ = true;
            const std::optional<std::string>* known = cache_.KnownText(control);
            return known ? *known : std::nullopt;
        }
        return cache_.ControlText(control, static_cast<UINT>(std::min<std::uint64_t>(kMaxReadMsPerRow - spent,
                                                                                      kMessageTimeoutMs)));
    }

    // Breadth first under top: each window's children of the class in order, its own direct
    // children first. The text of the first that holds the signature.
    std::optional<std::string> Under(HWND top)
    {
        for (int reads = 0;; ++reads) {
            if (reads == kMaxControlsPerWindow || rowReads_ == kMaxControlsPerRow)
                return std::nullopt;
            const HWND control = cache_.Control(top, className_, static_cast<std::size_t>(reads));
            if (!control)
                return std::nullopt;
            ++rowReads_;
            // The caption holds at least the 2048 bytes a message would give, so it misses no
            // signature the message would show; one that holds it is confirmed by message.
            if (captionFirst_ && control != firstControl_ && !util::ContainsText(cache_.StoredText(control), signature_))
                continue;
            const std::optional<std::string> text = Read(control);
            if (!text) {
                // Its thread does not answer: the next control would most likely wait as long.
                unanswered_ = true;
                return std::nullopt;
            }
            if (util::ContainsText(*text, signature_))
                return *text;
        }
    }

    // A control did not answer, or the row has read all it may.
    bool Ended() const noexcept { return unanswered_ || timeUp_ || rowReads_ == kMaxControlsPerRow; }

private:
    ScanCache& cache_;
    const std::string& className_;
    std::string_view signature_;
    HWND firstControl_;
    bool captionFirst_;
    std::uint64_t start_;
    int rowReads_ = 0;
    bool unanswered_ = false;
    bool timeUp_ = false;
};

}  // namespace

bool SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs) noexcept
{
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_NORMAL, timeoutMs,
                                 &result) != 0;
}

std::string GetWindowExePath(HWND window, ScanCache* cache)
{
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    if (cache)
        return cache->ProcessPath(processId);
    return GetProcessPath(processId);
}

std::vector<HWND> TopLevelWindows()
{
    // The system lists them in one go; asked one GW_HWNDNEXT at a time, each costs a round trip
    // to the window manager, and a Z order that changes under the walk could keep it going.
    std::vector<HWND> windows;
    // Our desktop by its handle: without one, Wine lists the message-only windows too.
    ::EnumDesktopWindows(::GetThreadDesktop(::GetCurrentThreadId()), AddTopLevel, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

HWND FindProgramWindow(std::string_view path, ScanCache* cache)
{
    if (path.empty() || IsUnknown(path))
        return nullptr;
    if (cache)
        return cache->FirstWindow(path, HasTitleAndChild);
    const std::string wanted = LongPath(path);
    for (const HWND window : TopLevelWindows()) {
        if (SamePath(GetWindowExePath(window), wanted) && HasTitleAndChild(nullptr, window))
            return window;
    }
    return nullptr;
}

std::string ReadControlText(std::string_view path, std::string_view className, std::string_view signature,
                            ScanCache* cache, HWND* shownBy)
{
    HWND shown = nullptr;
    if (!shownBy)
        shownBy = &shown;
    *shownBy = nullptr;
    if (path.empty() || IsUnknown(path) || className.empty())
        return {};
    const std::string cls(className);
    if (signature.empty()) {
        const HWND window = FindProgramWindow(path, cache);
        *shownBy = window;
        const HWND control = window ? ::FindWindowExW(window, nullptr, util::Widen(cls).c_str(), nullptr) : nullptr;
        if (!control)
            return {};
        return (cache ? cache->ControlText(control) : ReadWindowText(control)).value_or(std::string());
    }

    // Every window of the program is looked into, so the search needs the one walk of a pass.
    std::optional<ScanCache> own;
    if (!cache)
        cache = &own.emplace();
    const std::vector<HWND> windows = cache->Windows(path, HasTitleAndChild);
    if (windows.empty())
        return {};
    const HWND first = cache->FirstChildOfClass(windows.front(), cls);
    SignatureSearch search(*cache, cls, signature, first);
    for (const HWND window : windows) {
        if (std::optional<std::string> text = search.Under(window)) {
            *shownBy = window;
            return std::move(*text);
        }
        if (search.Ended())
            break;
    }
    // The text the row gets without a signature; a control read above is not asked again.
    *shownBy = windows.front();
    return first ? search.Read(first).value_or(std::string()) : std::string();
}

bool TextIsCaption(std::string_view className)
{
    // Class names fold letters without regard to case, as paths do here.
    return SamePath(className, "Static") || SamePath(className, "Button");
}

std::string ReadStoredText(HWND window)
{
    const InternalGetWindowTextFn reader = StoredTextReader();
    if (!reader)
        return {};
    // As many characters as a message gives.
    std::wstring wide(kControlTextChars, L'\0');
    const int length = reader(window, wide.data(), static_cast<int>(kControlTextChars));
    if (length <= 0)
        return {};
    return util::Narrow(std::wstring_view(wide.data(), static_cast<std::size_t>(length)));
}

std::optional<std::string> ReadWindowText(HWND window, UINT timeoutMs)
{
    wchar_t text[kControlTextChars] = {};
    if (!SendBounded(window, WM_GETTEXT, kControlTextChars, reinterpret_cast<LPARAM>(text), timeoutMs))
        return std::nullopt;
    return FixedText(text);
}

void SendProgramCommand(std::string_view path, UINT command)
{
    const HWND window = FindProgramWindow(path);
    DWORD owner = 0;
    if (window)
        ::GetWindowThreadProcessId(window, &owner);
    // A row that names the watchdog's own program must not close or hide the watchdog.
    if (window && owner != ::GetCurrentProcessId())
        SendBounded(window, WM_SYSCOMMAND, command, 0);
}

}  // namespace inspect
