#include "app/ListGuard.h"

#include <aclapi.h>
#include <sddl.h>

#include <utility>
#include <vector>

#include "app/Alert.h"
#include "util/Handle.h"

namespace app {
namespace {

// What lets an account change a file or folder or what it holds: its data, an append (a new
// subfolder, in a folder), a deletion (of it, or of what a folder holds), its permissions, its
// owner.
constexpr ACCESS_MASK kWriteRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

constexpr const wchar_t* kEveryone = L"S-1-1-0";
constexpr const wchar_t* kTrustedInstaller = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

std::wstring SidText(PSID sid)
{
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return kEveryone;
    std::wstring result(text);
    LocalFree(text);
    return result;
}

// A domain's admins or its forest's (S-1-5-21-<domain>-512 and -519).
bool DomainAdministrators(PSID sid)
{
    if (*GetSidSubAuthorityCount(sid) != 5 || *GetSidSubAuthority(sid, 0) != SECURITY_NT_NON_UNIQUE)
        return false;
    const DWORD rid = *GetSidSubAuthority(sid, 4);
    return rid == DOMAIN_GROUP_RID_ADMINS || rid == DOMAIN_GROUP_RID_ENTERPRISE_ADMINS;
}

bool Administrator(PSID sid, PSID self)
{
    return IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid) ||
           DomainAdministrators(sid) || (self && EqualSid(sid, self)) || SidText(sid) == kTrustedInstaller;
}

// The account the watchdog runs as, or null when its token cannot be read.
std::vector<BYTE> OwnUser()
{
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened))
        return {};
    const util::KernelHandle token(opened);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size))
        return {};
    return user;
}

// "DOMAIN\name", the name alone where it has no domain, or the SID's text where it has no name.
std::wstring AccountName(const std::wstring& sidText)
{
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(sidText.c_str(), &sid))
        return sidText;
    wchar_t name[256] = {}, domain[256] = {};
    DWORD nameChars = 256, domainChars = 256;
    SID_NAME_USE use;
    const bool named = LookupAccountSidW(nullptr, sid, name, &nameChars, domain, &domainChars, &use);
    LocalFree(sid);
    if (!named)
        return sidText;
    return domain[0] ? std::wstring(domain) + L"\\" + name : std::wstring(name);
}

// The folder that holds path; a root keeps its backslash ("C:" alone is that drive's current folder).
std::wstring FolderOf(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return L".";
    return path.substr(0, slash == 2 && path[1] == L':' ? slash + 1 : slash);
}

}  // namespace

std::optional<std::wstring> WriterBesidesAdministrators(PSECURITY_DESCRIPTOR descriptor, PSID self)
{
    if (!descriptor || !IsValidSecurityDescriptor(descriptor))
        return kEveryone;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    const bool ownerTrusted = !owner || Administrator(owner, self);
    // An owner may always rewrite the permissions.
    if (!ownerTrusted)
        return SidText(owner);
    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl)
        return kEveryone;
    // A denial before a grant takes its rights out of it: one for everyone from every grant, one
    // for an account from that account's.
    ACCESS_MASK deniedEveryone = 0;
    std::vector<std::pair<PSID, ACCESS_MASK>> denied;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace))
            return kEveryone;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // Inherit-only entries are for what a folder will hold, not for the folder.
        if (header->AceFlags & INHERIT_ONLY_ACE)
            continue;
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            auto* entry = static_cast<ACCESS_DENIED_ACE*>(ace);
            const PSID sid = &entry->SidStart;
            if (IsWellKnownSid(sid, WinWorldSid))
                deniedEveryone |= entry->Mask;
            else
                denied.emplace_back(sid, entry->Mask);
            continue;
        }
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        auto* entry = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        const PSID sid = &entry->SidStart;
        // "Creator owner" and "creator group" stand for someone only in what is inherited.
        if (IsWellKnownSid(sid, WinCreatorOwnerSid) || IsWellKnownSid(sid, WinCreatorGroupSid))
            continue;
        const bool trusted = IsWellKnownSid(sid, WinCreatorOwnerRightsSid) ? ownerTrusted : Administrator(sid, self);
        if (trusted)
            continue;
        ACCESS_MASK granted = entry->Mask & ~deniedEveryone;
        for (const auto& [deniedSid, mask] : denied) {
            if (EqualSid(deniedSid, sid))
                granted &= ~mask;
        }
        if (granted & kWriteRights)
            return SidText(sid);
    }
    return std::nullopt;
}

std::optional<UnsafeList> FindUnsafeList(const std::wstring& listFile, const std::wstring& exeFolder)
{
    const std::vector<BYTE> user = OwnUser();
    const PSID self = user.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    std::vector<std::wstring> paths;
    // A list file not there yet is made in its folder, which decides alone.
    if (GetFileAttributesW(listFile.c_str()) != INVALID_FILE_ATTRIBUTES)
        paths.push_back(listFile);
    paths.push_back(FolderOf(listFile));
    if (CompareStringOrdinal(paths.back().c_str(), -1, exeFolder.c_str(), -1, TRUE) != CSTR_EQUAL)
        paths.push_back(exeFolder);
    for (const std::wstring& path : paths) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        const DWORD error = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                                  OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                                                  nullptr, nullptr, nullptr, &descriptor);
        if (error != ERROR_SUCCESS)
            return UnsafeList{path, L"permissions unreadable: " + SystemErrorText(error)};
        const std::optional<std::wstring> writer = WriterBesidesAdministrators(descriptor, self);
        LocalFree(descriptor);
        if (writer)
            return UnsafeList{path, L"writable by " + AccountName(*writer)};
    }
    return std::nullopt;
}

}  // namespace app
