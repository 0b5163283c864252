#include "util/SystemLibrary.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "util/Handle.h"
#include "util/Lock.h"

namespace util {

HMODULE SystemLibrary(const wchar_t* name) noexcept
{
    static Lock guard;
    static std::vector<std::pair<std::wstring, LibraryHandle>> loaded;
    const std::lock_guard<Lock> lock(guard);
    for (const auto& [loadedName, library] : loaded) {
        if (loadedName == name)
            return library.get();
    }
    LibraryHandle library(::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    // A Windows 7 without the update that brought the flag refuses it: name the folder instead.
    if (!library && ::GetLastError() == ERROR_INVALID_PARAMETER) {
        wchar_t folder[MAX_PATH];
        const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
        if (length > 0 && length < MAX_PATH)
            library.reset(::LoadLibraryW((std::wstring(folder, length) + L"\\" + name).c_str()));
    }
    const HMODULE module = library.get();
    // A library that failed is tried again at its next use.
    if (module)
        loaded.emplace_back(name, std::move(library));
    return module;
}

}  // namespace util
