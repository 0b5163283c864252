#include "app/OneWatchdog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "app/Alert.h"
#include "app/Journal.h"
#include "res/TextIds.h"
#include "util/Digits.h"
#include "util/Strings.h"
#include "util/UiText.h"

namespace app {

namespace {

// A second start that woke the owner watches it this long: a close the owner had queued before
// the wake ends it right after, and then this start must run in its place.
constexpr DWORD kWakeGraceMs = 2000;
// The owner's claim without its shared object (another session's watchdog) is given up on sooner.
constexpr DWORD kElsewhereMs = 3000;

std::uint64_t Fnv1a(std::wstring_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : text) {
        hash ^= static_cast<std::uint16_t>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::wstring Upper(std::wstring_view text)
{
    std::wstring wide(text);
    if (!wide.empty())
        CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return wide;
}

std::wstring FolderOf(std::wstring_view path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return std::wstring(path.substr(0, slash == std::wstring_view::npos ? 0 : slash + 1));
}

}  // namespace

std::wstring ListLockFileOf(std::wstring_view listFile)
{
    return std::wstring(listFile.substr(0, listFile.size() - std::min<size_t>(listFile.size(), 4))) + L".lock";
}

std::optional<FileIdentity> IdentityOf(const std::wstring& path)
{
    // No access but the attributes: a folder another program has open is read all the same.
    const util::FileHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info) || (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0))
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::wstring ListClaimName(std::wstring_view listFile, const std::optional<FileIdentity>& folder)
{
    // A path may be longer than an object name can be, and holds backslashes, which a name may
    // not: the name carries a hash of it.
    using util::Digits;
    if (folder) {
        const size_t slash = listFile.find_last_of(L"\\/");
        const std::wstring_view file = slash == std::wstring_view::npos ? listFile : listFile.substr(slash + 1);
        return L"Local\\VoktaCheck.List." + Digits(folder->VolumeSerial, 8, 16) + L'.' + Digits(folder->IndexHigh, 8, 16) +
               Digits(folder->IndexLow, 8, 16) + L'.' + Digits(Fnv1a(Upper(file)), 16, 16);
    }
    return L"Local\\VoktaCheck.List." + Digits(Fnv1a(Upper(listFile)), 16, 16);
}

UINT WakeMessage()
{
    static const UINT message = RegisterWindowMessageW(L"VoktaCheck.Wake");
    return message;
}

std::string FormatListHolder(const ListHolder& holder)
{
    return Utf8(holder.User) + "\t" + Utf8(holder.Machine);
}

std::optional<ListHolder> ParseListHolder(std::string_view text)
{
    const size_t tab = text.find('\t');
    if (tab == std::string_view::npos || tab == 0 || tab + 1 == text.size())
        return std::nullopt;
    return ListHolder{FromUtf8(text.substr(0, tab)), FromUtf8(text.substr(tab + 1))};
}

std::optional<ListHolder> ReadListHolder(const std::wstring& lockFile)
{
    // Shared every way: the owner holds it open for writing, and deletes it as it ends.
    const util::FileHandle file(CreateFileW(lockFile.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    char text[512];
    DWORD read = 0;
    if (!file || !ReadFile(file.get(), text, sizeof text, &read, nullptr))
        return std::nullopt;
    return ParseListHolder(std::string_view(text, read));
}

std::wstring HeldElsewhereText(std::wstring_view listFile, const std::optional<ListHolder>& holder)
{
    std::wstring text = util::UiText(IDS_LIST_HELD_ELSEWHERE) + L"\n" + std::wstring(listFile) + L"\n\n";
    if (!holder)
        return text + util::UiText(IDS_LIST_HOLDER_UNKNOWN);
    return text + util::UiText(IDS_LIST_HOLDER_USER) + holder->User + L"\n" + util::UiText(IDS_LIST_HOLDER_MACHINE) +
           holder->Machine;
}

std::wstring LockUnopenableText(std::wstring_view lockFile, DWORD error)
{
    return util::UiText(IDS_LOCK_UNOPENABLE) + L"\n" + std::wstring(lockFile) + L"\n\n" + SystemErrorText(error);
}

struct ListClaim::Shared {
    volatile LONG64 window;  // the owner's main window, 0 until it has one
    volatile LONG processId;
};

ListClaim::ListClaim(const std::wstring& listFile)
    : lockFile_(ListLockFileOf(listFile)), name_(ListClaimName(listFile, IdentityOf(FolderOf(listFile))))
{
    if (TryTake())
        return;
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) {
        owned_ = false;
        return;
    }
    if (error == ERROR_ACCESS_DENIED && GetFileAttributesW(lockFile_.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // A holder has it open for writing, which a read that shares no writing is refused for.
        // Opened all the same, it is held by nobody: a file this start may not write.
        const util::FileHandle probe(CreateFileW(lockFile_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe && GetLastError() == ERROR_SHARING_VIOLATION) {
            owned_ = false;
            return;
        }
        owned_ = false;
        lockError_ = error;
        return;
    }
    // Where no lock file can be made at all (a folder we may not write), the shared object alone
    // tells a first start from a later one, in this session.
    owned_ = MapShared(true) && GetLastError() != ERROR_ALREADY_EXISTS;
}

ListClaim::~ListClaim()
{
    if (shared_)
        UnmapViewOfFile(shared_);
}

bool ListClaim::TryTake()
{
    // Deleted when the last handle goes, the process's end included.
    // Others may read who holds it, and nothing more.
    lock_.reset(CreateFileW(lockFile_.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!lock_)
        return false;
    owned_ = true;
    // Who holds it, for a later start in another session.
    wchar_t user[257] = {}, machine[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD userLength = 257, machineLength = MAX_COMPUTERNAME_LENGTH + 1;
    GetUserNameW(user, &userLength);
    GetComputerNameW(machine, &machineLength);
    const std::string holder = FormatListHolder({user, machine});
    DWORD written = 0;
    WriteFile(lock_.get(), holder.data(), static_cast<DWORD>(holder.size()), &written, nullptr);
    if (shared_) {
        UnmapViewOfFile(shared_);
        shared_ = nullptr;
    }
    // The copy before may still have the object: it is ours now, and Publish overwrites it.
    MapShared(true);
    return true;
}

bool ListClaim::MapShared(bool create)
{
    const HANDLE mapping = create ? CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                       sizeof(Shared), name_.c_str())
                                  : OpenFileMappingW(FILE_MAP_WRITE, FALSE, name_.c_str());
    const DWORD created = GetLastError();
    mapping_.reset(mapping);
    if (!mapping_)
        return false;
    // Writable for both: the interlocked read of the window is a write to the processor.
    shared_ = static_cast<Shared*>(MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, sizeof(Shared)));
    SetLastError(created);
    return shared_ != nullptr;
}

void ListClaim::Publish(HWND window) noexcept
{
    if (!shared_ || !owned_)
        return;
    InterlockedExchange(&shared_->processId, static_cast<LONG>(GetCurrentProcessId()));
    InterlockedExchange64(&shared_->window, static_cast<LONG64>(reinterpret_cast<INT_PTR>(window)));
}

ListClaim::Owner ListClaim::WakeOnce(DWORD timeoutMs)
{
    if (!shared_ && !MapShared(false))
        return Owner::Elsewhere;
    const HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(InterlockedCompareExchange64(&shared_->window, 0, 0)));
    // The owner may still be starting: its window comes once it has loaded the list.
    if (!window)
        return Owner::Starting;
    const DWORD owner = static_cast<DWORD>(shared_->processId);
    DWORD windowProcess = 0;
    GetWindowThreadProcessId(window, &windowProcess);
    // A window that has gone: its owner is closing.
    if (windowProcess != owner)
        return Owner::NoAnswer;
    // This start came from the user, so it may hand the foreground on to the owner.
    AllowSetForegroundWindow(owner);
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window, WakeMessage(), 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, timeoutMs, &answer) != 0
               ? Owner::Woken
               : Owner::NoAnswer;
}

bool ListClaim::OwnerWindowStays() const
{
    const HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(InterlockedCompareExchange64(&shared_->window, 0, 0)));
    DWORD windowProcess = 0;
    GetWindowThreadProcessId(window, &windowProcess);
    return window && windowProcess == static_cast<DWORD>(shared_->processId);
}

ClaimAnswer ListClaim::WakeOwnerOrTakeOver(DWORD waitMs)
{
    const DWORD start = GetTickCount();
    DWORD wokenAt = 0;
    bool woken = false;
    for (;;) {
        if (TryTake())
            return ClaimAnswer::Run;
        const DWORD now = GetTickCount();
        if (woken) {
            // Woken, the owner stays: this start is done. Its window gone, it is closing: wait on.
            if (!OwnerWindowStays())
                woken = false;
            else if (now - wokenAt >= kWakeGraceMs)
                return ClaimAnswer::OwnerShown;
        } else {
            const Owner owner = WakeOnce(1000);
            if (owner == Owner::Woken) {
                woken = true;
                wokenAt = GetTickCount();
            } else if (owner == Owner::Elsewhere && now - start >= kElsewhereMs) {
                return ClaimAnswer::HeldElsewhere;
            }
        }
        if (GetTickCount() - start >= waitMs)
            return ClaimAnswer::NoAnswer;
        Sleep(100);
    }
}

}  // namespace app
