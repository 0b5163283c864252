#include "util/SystemLibrary.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "util/Handle.h"

namespace util {

HMODULE SystemLibrary(const wchar_t* name) noexcept
{
    static std::mutex guard;
    static std::vector<std::pair<std::wstring, LibraryHandle>> loaded;
    const std::lock_guard<std::mutex> lock(guard);
    for (const auto& [loadedName, library] : loaded) {
        if (loadedName == name)
            return library.get();
    }
    LibraryHandle library(::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    const HMODULE module = library.get();
    // A library that failed is tried again at its next use.
    if (module)
        loaded.emplace_back(name, std::move(library));
    return module;
}

}  // namespace util
