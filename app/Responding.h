// Whether a watched program still answers its window's messages.
#pragma once
#include <string_view>

namespace inspect {
class ScanCache;
}

namespace app {

// True when the program has a window (as the scan finds it) that the system reports hung or that
// does not answer within the bounded wait. A program without a window is not taken for hung.
bool ProgramNotResponding(std::string_view programPath, inspect::ScanCache& cache);

}  // namespace app
