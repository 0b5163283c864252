#include "app/Responding.h"

#include <windows.h>

#include "inspect/WindowQueries.h"

namespace app {

bool ProgramNotResponding(std::string_view programPath)
{
    const HWND window = inspect::FindProgramWindow(programPath);
    if (!window)
        return false;
    // SMTO_ABORTIFHUNG gives up at once on a window the system already takes for hung.
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL, inspect::kMessageTimeoutMs,
                               &result) == 0;
}

}  // namespace app
