#include "util/Func_SYS.h"

#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

namespace util {

std::string GetField(std::string_view source, std::string_view delimiter, int index, std::string_view def)
{
    if (source.empty() || delimiter.empty())
        return std::string(def);
    const size_t length = source.size();
    const size_t dlen = delimiter.size();
    size_t p = 0, start = 0;
    int field = 1;
    while (p < length) {
        bool match = length - p >= dlen &&
                     CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, source.data() + p, static_cast<int>(dlen),
                                    delimiter.data(), static_cast<int>(dlen)) == CSTR_EQUAL;
        if (match) {
            if (field >= index)
                break;
            ++field;
            p += dlen;
            start = p;
        } else {
            ++p;
        }
    }
    std::string result;
    if (field == index)
        result = source.substr(start, p - start);
    return result.empty() ? std::string(def) : result;
}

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
        if (vcl::Application)
            vcl::Application->ProcessMessages();
        Sleep(1);
        --remaining;
    } while (!DelayOver(remaining, start, GetTickCount()));
}

bool SelectFile(std::string& path, std::wstring_view filterText)
{
    vcl::TOpenDialog dialog;
    dialog.InitialDir = path;
    dialog.Filter = std::wstring(filterText);
    if (!dialog.Execute())
        return false;
    path = dialog.FileName;
    return true;
}

}  // namespace util
