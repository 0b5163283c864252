// What the inspection suites share: a forced platform family that is put back whatever the test
// does. Copies of the fixture: tests/support/Process.h.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "inspect/PathRules.h"
#include "inspect/ProcessQueries.h"
#include "inspect/WindowQueries.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"
#include "util/Platform.h"
#include "util/Strings.h"

namespace vktest {

class ForcedFamily {
public:
    explicit ForcedFamily(util::PlatformFamily family) { util::ForcePlatformFamily(family); }
    ~ForcedFamily() { util::ForcePlatformFamily(std::nullopt); }
    ForcedFamily(const ForcedFamily&) = delete;
    ForcedFamily& operator=(const ForcedFamily&) = delete;
};

inline std::wstring AsciiUpper(std::wstring s)
{
    for (wchar_t& c : s) {
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return s;
}

}  // namespace vktest
