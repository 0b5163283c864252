#include "app/Launch.h"

#include <shellapi.h>

#include "app/Alert.h"
#include "util/Handle.h"

namespace app {

LaunchResult LaunchProgram(HWND owner, const std::string& programPath, const std::string& runParams, int show)
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // A failure goes to the journal: an error box would hold the scan until someone came by.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = "open";
    info.lpFile = programPath.c_str();
    info.lpParameters = runParams.c_str();
    info.lpDirectory = "";
    info.nShow = show;
    LaunchResult result;
    if (!ShellExecuteExA(&info)) {
        result.Error = SystemErrorText(GetLastError());
        return result;
    }
    const util::KernelHandle process(info.hProcess);
    result.Started = true;
    result.ProcessId = process ? GetProcessId(process.get()) : 0;
    return result;
}

}  // namespace app
