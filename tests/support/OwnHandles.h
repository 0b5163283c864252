// How many kernel handles this process holds. GetProcessHandleCount answers that on Windows;
// Wine 8 answers 0, and there the system handle table is counted instead.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vktest {

inline std::uint64_t HandlesByApi()
{
    DWORD count = 0;
    return ::GetProcessHandleCount(::GetCurrentProcess(), &count) ? count : 0;
}

// Our entries in the table NtQuerySystemInformation gives for class 16; 0 when there is none.
inline std::uint64_t HandlesInSystemTable()
{
    struct Entry {
        USHORT processId;  // the low 16 bits of the id
        USHORT creatorBackTraceIndex;
        UCHAR objectType;
        UCHAR flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    using QueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<QueryFn>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return 0;
    constexpr ULONG kSystemHandleInformation = 16;
    constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
    std::vector<char> buffer(1 << 20);
    LONG status;
    ULONG needed = 0;
    while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed)) ==
           kInfoLengthMismatch)
        buffer.resize(buffer.size() * 2);
    if (status != 0)
        return 0;
    ULONG count = 0;
    std::memcpy(&count, buffer.data(), sizeof count);
    // The entries follow the count at the alignment of a pointer.
    const char* first = buffer.data() + sizeof(void*);
    const USHORT me = static_cast<USHORT>(::GetCurrentProcessId());
    std::uint64_t ours = 0;
    for (ULONG i = 0; i < count; ++i) {
        Entry entry;
        std::memcpy(&entry, first + i * sizeof entry, sizeof entry);
        ours += entry.processId == me;
    }
    return ours;
}

inline std::uint64_t OwnHandleCount()
{
    const std::uint64_t byApi = HandlesByApi();
    return byApi != 0 ? byApi : HandlesInSystemTable();
}

}  // namespace vktest
