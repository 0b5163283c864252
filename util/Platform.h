// The one switch for the old platform path: the system family decides how a process's path is
// found and which record the shell's notification icon takes. Tests force the other family here.
#pragma once
#include <optional>

namespace util {

enum class PlatformFamily { NT, Win9x };

// The family as the system reported it at the first call, unless a test forced one.
PlatformFamily CurrentPlatformFamily() noexcept;
// Lets a test run the path of the other family; std::nullopt goes back to the real one.
void ForcePlatformFamily(std::optional<PlatformFamily> family) noexcept;

}  // namespace util
