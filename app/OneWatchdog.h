// One watchdog per list file. The claim is a lock file beside the list, held open without
// sharing while the watchdog runs: it follows the file whatever path reaches it (another case, a
// short name, a link to the folder, a mapped drive or its UNC path, another session), and it
// dies with the process, so a watchdog that was killed leaves nothing that blocks the next start.
// A later start in the same session brings the owner's window to the front and leaves without
// touching the file; where the owner does not answer (it is closing, or hung) it waits for the
// claim to be let go and runs. A later start in another session reads from the lock file who
// holds the list, says so, and leaves. Copies with other list files run side by side.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "util/Handle.h"

namespace app {

// The lock file of a list: the list's name with ".lock" for its ".ini".
std::wstring ListLockFileOf(std::wstring_view listFile);

// What names a file or folder whatever path reaches it: its volume and its index there.
struct FileIdentity {
    DWORD VolumeSerial = 0;
    DWORD IndexHigh = 0;
    DWORD IndexLow = 0;
};
std::optional<FileIdentity> IdentityOf(const std::wstring& path);

// The name of the object through which a later start finds the owner's window: from the
// identity of the list's folder and the list's file name (case ignored), or, where the folder
// has no identity, from the whole path (case ignored).
std::wstring ListClaimName(std::wstring_view listFile, const std::optional<FileIdentity>& folder);

// The message a later start sends the first one's main window: come to the front.
UINT WakeMessage();

// Who holds a list: the owner writes it into its lock file, which others may read.
struct ListHolder {
    std::wstring User;
    std::wstring Machine;
};
// "user TAB machine" in UTF-8, as the lock file holds it.
std::string FormatListHolder(const ListHolder& holder);
std::optional<ListHolder> ParseListHolder(std::string_view text);
// The holder of the list whose lock file this is; nothing when it cannot be read.
std::optional<ListHolder> ReadListHolder(const std::wstring& lockFile);
// What a later start tells the user when the list is held in another session.
std::wstring HeldElsewhereText(std::wstring_view listFile, const std::optional<ListHolder>& holder);
// What a start tells the user when the list's lock file is there but cannot be opened to claim it.
std::wstring LockUnopenableText(std::wstring_view lockFile, DWORD error);

// What a later start is to do.
enum class ClaimAnswer {
    Run,            // the owner let go of the claim: this start runs in its place
    OwnerShown,     // the owner came to the front and stays
    HeldElsewhere,  // a watchdog in another session holds the list
    NoAnswer,       // the owner still holds the claim after the wait (it hangs)
};

class ListClaim {
public:
    explicit ListClaim(const std::wstring& listFile);
    ~ListClaim();
    ListClaim(const ListClaim&) = delete;
    ListClaim& operator=(const ListClaim&) = delete;

    // True for the list's first start, and where no claim can be made at all.
    bool Owned() const noexcept { return owned_; }
    // The system's error when the lock file is there, held by nobody, and cannot be opened to
    // claim the list (read-only, another account's, a folder); 0 otherwise. Such a start leaves.
    DWORD LockError() const noexcept { return lockError_; }
    // The window a later start brings to the front.
    void Publish(HWND window) noexcept;
    // For a later start: Run when it took the claim the owner let go of within waitMs (it was
    // closing); otherwise why it is to leave.
    ClaimAnswer WakeOwnerOrTakeOver(DWORD waitMs);

private:
    struct Shared;
    enum class Owner { Woken, Starting, NoAnswer, Elsewhere };

    // Takes the lock file; sets owned_ and makes the shared object when it could.
    bool TryTake();
    bool MapShared(bool create);
    Owner WakeOnce(DWORD timeoutMs);
    bool OwnerWindowStays() const;

    std::wstring lockFile_;
    std::wstring name_;
    util::FileHandle lock_;
    util::KernelHandle mapping_;
    Shared* shared_ = nullptr;
    bool owned_ = true;
    DWORD lockError_ = 0;
};

}  // namespace app
