#include "inspect/Func_ADD.h"

#include <tlhelp32.h>

#include <algorithm>

#include "inspect/ScanCache.h"
#include "util/Handle.h"
#include "util/Platform.h"
#include "util/Text.h"

namespace inspect {
namespace {

static_assert(sizeof(PROCESSENTRY32::szExeFile[0]) == 1, "the ANSI process entry is meant");
static_assert(sizeof(MODULEENTRY32::szExePath[0]) == 1, "the ANSI module entry is meant");

// A module path holds at most this many characters plus its NUL.
constexpr DWORD kModuleNameChars = 1025;
// The control text buffer: 2048 characters plus the NUL.
constexpr WPARAM kControlTextChars = 2049;
constexpr int kTitleChars = 255;
// Stops a walk that a Z order changing under it could keep going.
constexpr int kMaxTopLevelWindows = 65536;

template <class Fn>
Fn Bind(HMODULE module, const char* name) noexcept
{
    if (!module)
        return nullptr;
    // Through void(*)() so that no compiler flags the cast between function types.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

// The snapshot functions are looked up rather than imported, so a system without them still
// starts and merely finds nothing.
struct Kernel32 {
    using CreateSnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
    using ProcessWalkFn = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32*);
    using ModuleWalkFn = BOOL(WINAPI*)(HANDLE, MODULEENTRY32*);
    using QueryImageNameFn = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);

    CreateSnapshotFn createSnapshot = nullptr;
    ProcessWalkFn process32First = nullptr;
    ProcessWalkFn process32Next = nullptr;
    ModuleWalkFn module32First = nullptr;
    ModuleWalkFn module32Next = nullptr;
    QueryImageNameFn queryFullProcessImageName = nullptr;

    Kernel32() noexcept
    {
        const HMODULE k = ::GetModuleHandleA("kernel32.dll");
        createSnapshot = Bind<CreateSnapshotFn>(k, "CreateToolhelp32Snapshot");
        process32First = Bind<ProcessWalkFn>(k, "Process32First");
        process32Next = Bind<ProcessWalkFn>(k, "Process32Next");
        module32First = Bind<ModuleWalkFn>(k, "Module32First");
        module32Next = Bind<ModuleWalkFn>(k, "Module32Next");
        queryFullProcessImageName = Bind<QueryImageNameFn>(k, "QueryFullProcessImageNameA");
    }
};

const Kernel32& Kernel() noexcept
{
    static const Kernel32 kernel;
    return kernel;
}

struct Psapi {
    using EnumModulesFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, LPDWORD);
    using ModuleFileNameFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);

    util::LibraryHandle library;
    EnumModulesFn enumProcessModules = nullptr;
    ModuleFileNameFn getModuleFileNameEx = nullptr;
};

// Loaded on first use; a load that failed is tried again next time. Only the system folder is
// searched: our own folder is writable and could hold a planted copy.
const Psapi& PsapiLibrary() noexcept
{
    static Psapi psapi;
    if (!psapi.library) {
        psapi.library.reset(::LoadLibraryExA("psapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
        psapi.enumProcessModules = Bind<Psapi::EnumModulesFn>(psapi.library.get(), "EnumProcessModules");
        psapi.getModuleFileNameEx = Bind<Psapi::ModuleFileNameFn>(psapi.library.get(), "GetModuleFileNameExA");
    }
    return psapi;
}

// Looked up too: it reads a window's stored caption without a message, where the system has it.
using InternalGetWindowTextFn = int(WINAPI*)(HWND, LPWSTR, int);

InternalGetWindowTextFn StoredTextReader() noexcept
{
    static const InternalGetWindowTextFn reader =
        Bind<InternalGetWindowTextFn>(::GetModuleHandleA("user32.dll"), "InternalGetWindowText");
    return reader;
}

std::uint64_t g_snapshotsTaken = 0;

std::optional<DWORD> SystemSession(DWORD processId)
{
    DWORD session = 0;
    if (!::ProcessIdToSessionId(processId, &session))
        return std::nullopt;
    return session;
}

SessionLookup g_sessionOf = SystemSession;

// A process whose session the system will not tell is not taken for one of ours.
bool InOurSession(DWORD processId)
{
    const std::optional<DWORD> ours = g_sessionOf(::GetCurrentProcessId());
    if (!ours)
        return true;
    return g_sessionOf(processId) == ours;
}

// A snapshot function missing gives no snapshot, like one that could not be taken.
util::SnapshotHandle TakeSnapshot(DWORD flags, DWORD processId) noexcept
{
    const auto create = Kernel().createSnapshot;
    if (!create)
        return {};
    ++g_snapshotsTaken;
    HANDLE h = create(flags, processId);
    return util::SnapshotHandle(h ? h : INVALID_HANDLE_VALUE);
}

// Calls visit(entry) for each process of a fresh snapshot, until visit returns false.
template <class Visit>
void ForEachProcess(Visit visit)
{
    const Kernel32& k = Kernel();
    if (!k.process32First || !k.process32Next)
        return;
    const util::SnapshotHandle snapshot = TakeSnapshot(TH32CS_SNAPPROCESS, 0);
    if (!snapshot)
        return;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = k.process32First(snapshot.get(), &entry); more; more = k.process32Next(snapshot.get(), &entry)) {
        if (!visit(entry))
            return;
    }
}

// The text before the first NUL, reading no further than the array.
template <std::size_t N>
std::string FixedText(const char (&chars)[N])
{
    std::size_t n = 0;
    while (n < N && chars[n] != '\0')
        ++n;
    return std::string(chars, n);
}

// Compared as paths are, so that no spelling of the placeholder slips through.
bool IsUnknown(std::string_view path) noexcept
{
    return SamePath(path, kUnknownPath);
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

bool SamePath(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

bool EndsWithExe(std::string_view path, UINT codePage) noexcept
{
    constexpr std::string_view ending = ".exe";
    if (path.size() < ending.size())
        return false;
    const std::size_t start = path.size() - ending.size();
    // Walk the characters from the front: a byte that follows a lead byte is its second half.
    for (std::size_t i = 0; i < start; ++i) {
        if (::IsDBCSLeadByteEx(codePage, static_cast<BYTE>(path[i]))) {
            if (++i == start)
                return false;
        }
    }
    return ::CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, path.data() + start, static_cast<int>(ending.size()),
                            ending.data(), static_cast<int>(ending.size())) == CSTR_EQUAL;
}

std::string GetProcessPath(DWORD processId)
{
    return util::CurrentPlatformFamily() == util::PlatformFamily::NT ? GetProcessPathNT(processId) : GetProcessPath9x(processId);
}

std::string GetProcessPathNT(DWORD processId)
{
    const Psapi& psapi = PsapiLibrary();
    if (psapi.enumProcessModules && psapi.getModuleFileNameEx) {
        const util::KernelHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
        if (process) {
            // Room for one handle only: the first module is the executable.
            HMODULE first = nullptr;
            DWORD needed = 0;
            if (psapi.enumProcessModules(process.get(), &first, sizeof first, &needed)) {
                char name[kModuleNameChars] = {};
                if (psapi.getModuleFileNameEx(process.get(), first, name, kModuleNameChars) != 0)
                    return FixedText(name);
            }
        }
    }
    // An x86 build cannot list the modules of a 64-bit process, nor may we open some processes
    // this widely; the image name still names the program.
    return GetProcessImagePath(processId);
}

std::string GetProcessPath9x(DWORD processId)
{
    std::string path(kUnknownPath);
    ForEachProcess([&](const PROCESSENTRY32& entry) {
        if (entry.th32ProcessID != processId)
            return true;
        path = FixedText(entry.szExeFile);
        return false;
    });
    return path;
}

std::string GetProcessImagePath(DWORD processId)
{
    const auto query = Kernel().queryFullProcessImageName;
    if (!query)
        return std::string(kUnknownPath);
    const util::KernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        return std::string(kUnknownPath);
    char name[kModuleNameChars] = {};
    DWORD size = kModuleNameChars;
    if (!query(process.get(), 0, name, &size) || size == 0)
        return std::string(kUnknownPath);
    return FixedText(name);
}

bool FindOrKillProcess(std::string_view path, ProcessMode mode)
{
    // "unknown" would otherwise match, and in kill mode end, every process we cannot read.
    if (IsUnknown(path))
        return false;
    bool found = false;
    ForEachProcess([&](const PROCESSENTRY32& entry) {
        if (!SamePath(GetProcessPath(entry.th32ProcessID), path) || !InOurSession(entry.th32ProcessID))
            return true;
        if (mode == ProcessMode::Check) {
            found = true;
        } else {
            const util::KernelHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
            if (process)
                ::TerminateProcess(process.get(), 0);
        }
        return true;  // every instance of the program, not only the first
    });
    return found;
}

std::string GetWindowExePath(HWND window)
{
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    if (ScanCache* cache = ScanCache::Current())
        return cache->ProcessPath(processId);
    return GetProcessExePath(processId);
}

std::string GetProcessExePath(DWORD processId)
{
    // A module snapshot of process 0 would describe the watchdog itself.
    if (processId == 0)
        return std::string(kUnknownPath);
    // The image name costs no snapshot; the executable is the first module, so both give the
    // same path wherever the image name ends with ".exe".
    std::string image = GetProcessImagePath(processId);
    return EndsWithExe(image) ? image : GetModuleExePath(processId);
}

std::string GetModuleExePath(DWORD processId)
{
    if (processId == 0)
        return std::string(kUnknownPath);
    const Kernel32& k = Kernel();
    if (!k.module32First || !k.module32Next)
        return std::string(kUnknownPath);
    const util::SnapshotHandle snapshot = TakeSnapshot(TH32CS_SNAPMODULE, processId);
    if (!snapshot)
        return std::string(kUnknownPath);
    MODULEENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = k.module32First(snapshot.get(), &entry); more; more = k.module32Next(snapshot.get(), &entry)) {
        std::string path = FixedText(entry.szExePath);
        if (EndsWithExe(path))
            return path;
    }
    return std::string(kUnknownPath);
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

void ForceSessionLookup(SessionLookup lookup) noexcept
{
    g_sessionOf = lookup ? lookup : SystemSession;
}

std::uint64_t SnapshotsTaken() noexcept
{
    return g_snapshotsTaken;
}

}  // namespace inspect
