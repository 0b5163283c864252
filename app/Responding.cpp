#include "app/Responding.h"

#include <windows.h>

#include "inspect/WindowQueries.h"

namespace app {

bool ProgramNotResponding(std::string_view programPath, inspect::ScanCache& cache)
{
    const HWND window = inspect::FindProgramWindow(programPath, &cache);
    if (!window)
        return false;
    return !inspect::SendBounded(window, WM_NULL, 0, 0);
}

}  // namespace app
