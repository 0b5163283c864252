// Whether others than administrators can change what an elevated watchdog runs: the list file
// names the programs it launches and the alert command, and whoever can write it, or replace it
// or the exe's neighbours in their folders, would have their own code run with its rights.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

namespace app {

// The account, as its SID's text ("S-1-5-32-545"), that a file's or folder's security descriptor
// lets write, append to or delete it (or change its permissions or owner, which comes to the
// same), when that account is not one an administrator alone holds: the Administrators group,
// SYSTEM, TrustedInstaller, a domain's admins, or self (the account the watchdog runs as, which
// is an administrator when it runs elevated). An owner outside these can always change the
// permissions, so it counts as a writer; no permissions at all let everyone write.
// std::nullopt when no other account can write.
std::optional<std::wstring> WriterBesidesAdministrators(PSECURITY_DESCRIPTOR descriptor, PSID self);

// A file or folder of the list that others than administrators can write, and who.
struct UnsafeList {
    std::wstring Path;
    // "writable by <account>" (its name, "BUILTIN\Users", or the SID's text where it has none),
    // or "permissions unreadable: <the system's error text>".
    std::wstring Detail;
};
// The first of the list file (when it is there), the folder that holds it and the exe's folder
// that another account can write; permissions that cannot be read count as writable.
std::optional<UnsafeList> FindUnsafeList(const std::wstring& listFile, const std::wstring& exeFolder);

}  // namespace app
