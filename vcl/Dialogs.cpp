#include "vcl/Dialogs.h"

#include <windows.h>
#include <commdlg.h>

#include "util/SystemLibrary.h"
#include "vcl/Forms.h"

namespace vcl {

bool SelectFile(std::wstring& path, std::wstring_view filterText)
{
    // The dialog wants the filter's parts separated by NULs and ended by two.
    std::wstring filter(filterText);
    for (wchar_t& c : filter) {
        if (c == L'|')
            c = L'\0';
    }
    filter.append(2, L'\0');
    wchar_t file[MAX_PATH * 2]{};

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    HWND owner = GetActiveWindow();
    if (!owner && Application)
        owner = Application->MainForm() ? Application->MainForm()->Handle() : Application->Handle();
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = static_cast<DWORD>(std::size(file));
    ofn.lpstrInitialDir = path.empty() ? nullptr : path.c_str();
    ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
    // comdlg32 starts Common Controls with it: bound at run time (util/SystemLibrary.h).
    const auto open = util::SystemFunction<decltype(&GetOpenFileNameW)>(L"comdlg32.dll", "GetOpenFileNameW");
    if (!open || !open(&ofn))
        return false;
    path = file;
    return true;
}

}  // namespace vcl
