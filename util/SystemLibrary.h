// Functions of system libraries that are no known DLLs (comctl32, comdlg32, uxtheme), bound at
// run time from System32 only. Imported, such a library would be looked for first in our own
// folder, which is writable for the list file, and loaded before the program could say where
// libraries may come from; so would whatever those libraries load as they start.
#pragma once
#include <windows.h>

namespace util {

// The library, loaded from System32 at its first use and kept for the life of the program; null
// when it cannot be loaded. A library named in the exe's manifest (Common Controls 6) comes
// from the side-by-side store as usual.
HMODULE SystemLibrary(const wchar_t* name) noexcept;

// A function of a loaded module, or null when the module or the function is missing.
template <class Fn>
Fn BindFunction(HMODULE module, const char* name) noexcept
{
    // Through void(*)() so that no compiler flags the cast between function types.
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name))) : nullptr;
}

template <class Fn>
Fn SystemFunction(const wchar_t* library, const char* name) noexcept
{
    return BindFunction<Fn>(SystemLibrary(library), name);
}

}  // namespace util
