// What the inspection suites share: copies of the fixture under chosen names, and a forced
// platform family that is put back whatever the test does.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "common/Process.h"
#include "common/TestSupport.h"
#include "inspect/PathRules.h"
#include "inspect/ProcessQueries.h"
#include "inspect/WindowQueries.h"
#include "util/Platform.h"

namespace vktest {

// Copies the built fixture to dir under fileName (any ending) and gives the copy's full path.
inline std::string CopyFixture(const TempDir& dir, const std::string& fileName)
{
    const std::string copy = dir.File(fileName);
    return ::CopyFileA(FixturePath().c_str(), copy.c_str(), FALSE) ? copy : std::string();
}

class ForcedFamily {
public:
    explicit ForcedFamily(util::PlatformFamily family) { util::ForcePlatformFamily(family); }
    ~ForcedFamily() { util::ForcePlatformFamily(std::nullopt); }
    ForcedFamily(const ForcedFamily&) = delete;
    ForcedFamily& operator=(const ForcedFamily&) = delete;
};

inline std::string AsciiUpper(std::string s)
{
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

}  // namespace vktest
