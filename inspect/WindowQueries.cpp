#include "inspect/WindowQueries.h"

#include <algorithm>

#include "inspect/PathRules.h"
#include "inspect/ProcessQueries.h"
#include "inspect/ScanCache.h"
#include "util/Text.h"

namespace inspect {
namespace {

// The control text buffer: 2048 characters plus the NUL.
constexpr WPARAM kControlTextChars = 2049;
constexpr int kTitleChars = 255;
// Stops a walk that a Z order changing under it could keep going.
constexpr int kMaxTopLevelWindows = 65536;

// Looked up: it reads a window's stored caption without a message, where the system has it.
using InternalGetWindowTextFn = int(WINAPI*)(HWND, LPWSTR, int);

InternalGetWindowTextFn StoredTextReader() noexcept
{
    // Through void(*)() so that no compiler flags the cast between function types.
    static const InternalGetWindowTextFn reader = reinterpret_cast<InternalGetWindowTextFn>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA("user32.dll"), "InternalGetWindowText")));
    return reader;
}

// From the top of the Z order down, calls visit(window) until visit returns false.
template <class Visit>
void WalkTopLevelWindows(Visit visit)
{
    HWND window = ::GetTopWindow(nullptr);
    for (int visited = 0; window && visited < kMaxTopLevelWindows; ++visited) {
        if (!visit(window))
            return;
        window = ::GetWindow(window, GW_HWNDNEXT);
    }
}

bool HasTitle(HWND window)
{
    // Another program's title is its stored caption, which GetWindowText reads too without a
    // message; asked directly it costs a fraction (a search looks at every window of a program).
    if (const InternalGetWindowTextFn reader = StoredTextReader()) {
        wchar_t first[2] = {};
        return reader(window, first, 2) > 0;
    }
    char title[kTitleChars + 1] = {};
    return ::GetWindowTextA(window, title, kTitleChars) > 0;
}

bool HasTitleAndChild(HWND window)
{
    return HasTitle(window) && ::FindWindowExA(window, nullptr, nullptr, nullptr);
}

bool SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_NORMAL,
                                 kMessageTimeoutMs, &result) != 0;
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
          captionFirst_(TextIsCaption(className) && StoredTextReader())
    {
    }

    // Breadth first under top: each window's children of the class in order, its own direct
    // children first. The text of the first that holds the signature.
    std::optional<std::string> Under(HWND top)
    {
        std::vector<HWND> parents{top};
        int reads = 0;
        for (std::size_t next = 0; next < parents.size(); ++next) {
            const HWND parent = parents[next];
            HWND child = ::GetWindow(parent, GW_CHILD);
            if (!child)
                continue;
            for (HWND control = ::FindWindowExA(parent, nullptr, className_.c_str(), nullptr); control;
                 control = ::FindWindowExA(parent, control, className_.c_str(), nullptr)) {
                if (reads == kMaxControlsPerWindow || rowReads_ == kMaxControlsPerRow)
                    return std::nullopt;
                ++reads;
                ++rowReads_;
                // The caption holds at least the 2048 bytes a message would give, so it misses no
                // signature the message would show; one that holds it is confirmed by message.
                if (captionFirst_ && control != firstControl_ &&
                    !util::ContainsText(cache_.StoredText(control), signature_))
                    continue;
                const std::optional<std::string>& text = cache_.ControlText(control);
                if (!text) {
                    // Its thread does not answer: the next control would most likely wait as long.
                    unanswered_ = true;
                    return std::nullopt;
                }
                if (util::ContainsText(*text, signature_))
                    return *text;
            }
            for (; child && parents.size() < static_cast<std::size_t>(kMaxWindowsSearchedPerWindow);
                 child = ::GetWindow(child, GW_HWNDNEXT))
                parents.push_back(child);
        }
        return std::nullopt;
    }

    // A control did not answer, or the row has read all it may.
    bool Ended() const noexcept { return unanswered_ || rowReads_ == kMaxControlsPerRow; }

private:
    ScanCache& cache_;
    const std::string& className_;
    std::string_view signature_;
    HWND firstControl_;
    bool captionFirst_;
    int rowReads_ = 0;
    bool unanswered_ = false;
};

}  // namespace

std::string GetWindowExePath(HWND window)
{
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    if (ScanCache* cache = ScanCache::Current())
        return cache->ProcessPath(processId);
    return GetProcessExePath(processId);
}

std::vector<HWND> TopLevelWindows()
{
    std::vector<HWND> windows;
    WalkTopLevelWindows([&](HWND window) {
        windows.push_back(window);
        return true;
    });
    return windows;
}

HWND FindProgramWindow(std::string_view path)
{
    if (path.empty() || IsUnknown(path))
        return nullptr;
    if (ScanCache* cache = ScanCache::Current())
        return cache->FirstWindow(path, HasTitleAndChild);
    HWND found = nullptr;
    WalkTopLevelWindows([&](HWND window) {
        if (SamePath(GetWindowExePath(window), path) && HasTitleAndChild(window))
            found = window;
        return found == nullptr;
    });
    return found;
}

std::string ReadControlText(std::string_view path, std::string_view className, std::string_view signature)
{
    if (path.empty() || IsUnknown(path) || className.empty())
        return {};
    const std::string cls(className);
    if (signature.empty()) {
        const HWND window = FindProgramWindow(path);
        const HWND control = window ? ::FindWindowExA(window, nullptr, cls.c_str(), nullptr) : nullptr;
        return control ? ReadWindowText(control).value_or(std::string()) : std::string();
    }

    // Every window of the program is looked into, so the search needs the one walk of a pass.
    std::optional<ScanCache> own;
    if (!ScanCache::Current())
        own.emplace();
    ScanCache& cache = *ScanCache::Current();
    const std::vector<HWND> windows = cache.Windows(path, HasTitleAndChild);
    if (windows.empty())
        return {};
    const HWND first = ::FindWindowExA(windows.front(), nullptr, cls.c_str(), nullptr);
    SignatureSearch search(cache, cls, signature, first);
    for (const HWND window : windows) {
        if (std::optional<std::string> text = search.Under(window))
            return std::move(*text);
        if (search.Ended())
            break;
    }
    // The text the row gets without a signature; a control read above is not asked again.
    return first ? cache.ControlText(first).value_or(std::string()) : std::string();
}

bool TextIsCaption(std::string_view className) noexcept
{
    // Class names fold ASCII letters only, as paths do here.
    return SamePath(className, "Static") || SamePath(className, "Button");
}

std::string ReadStoredText(HWND window)
{
    const InternalGetWindowTextFn reader = StoredTextReader();
    if (!reader)
        return {};
    // As many characters as a message gives bytes: each character is one byte at least.
    std::wstring wide(kControlTextChars, L'\0');
    const int length = reader(window, wide.data(), static_cast<int>(kControlTextChars));
    if (length <= 0)
        return {};
    // The conversion a message to a Unicode window makes for an ANSI reader.
    const int bytes = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, text.data(), bytes, nullptr, nullptr);
    return text;
}

std::optional<std::string> ReadWindowText(HWND window)
{
    char text[kControlTextChars] = {};
    if (!SendBounded(window, WM_GETTEXT, kControlTextChars, reinterpret_cast<LPARAM>(text)))
        return std::nullopt;
    return FixedText(text);
}

void SendProgramCommand(std::string_view path, UINT command)
{
    if (const HWND window = FindProgramWindow(path))
        SendBounded(window, WM_SYSCOMMAND, command, 0);
}

}  // namespace inspect
