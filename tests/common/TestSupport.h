// Small helpers shared by the suites.
#pragma once
#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

namespace testsupport {

// Dispatches messages until the condition holds or the deadline passes; true when it held.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline = std::chrono::seconds(10));

// The folder of the running test program, with a trailing backslash.
std::string ExeFolder();

// Whole file contents (bytes), or empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace testsupport
