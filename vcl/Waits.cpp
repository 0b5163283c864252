#include "vcl/Waits.h"

#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

namespace vcl {

bool DelayOver(int remaining, DWORD start, DWORD now) noexcept
{
    DWORD elapsed = now - start;  // unsigned: a wrap of the counter changes nothing
    return remaining <= 0 || static_cast<DWORD>(remaining) <= elapsed;
}

void Delay(int milliseconds)
{
    const DWORD start = GetTickCount();
    int remaining = milliseconds;
    do {
        if (Application)
            Application->ProcessMessages();
        Sleep(1);
        --remaining;
    } while (!DelayOver(remaining, start, GetTickCount()));
}

bool SelectFile(std::string& path, std::wstring_view filterText)
{
    TOpenDialog dialog;
    dialog.InitialDir = path;
    dialog.Filter = std::wstring(filterText);
    if (!dialog.Execute())
        return false;
    path = dialog.FileName;
    return true;
}

}  // namespace vcl
