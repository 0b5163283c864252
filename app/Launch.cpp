#include "app/Launch.h"

#include <shellapi.h>

#include "app/Alert.h"
#include "util/Handle.h"

namespace app {

std::string ProgramFolder(const std::string& programPath)
{
    const size_t slash = programPath.find_last_of("\\/");
    if (slash == std::string::npos)
        return {};
    // The root keeps its backslash: "C:" alone would mean that drive's current folder.
    return programPath.substr(0, slash == 2 && programPath[1] == ':' ? slash + 1 : slash);
}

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
    const std::string folder = ProgramFolder(programPath);
    info.lpDirectory = folder.c_str();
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
