#include "tests/support/TestSupport.h"

#include <commctrl.h>

#include <fstream>
#include <iterator>

#include "app/WatchList.h"
#include "util/Handle.h"
#include "vcl/Forms.h"

namespace vktest {

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        if (vcl::Application)
            vcl::Application->ProcessMessages();
        Sleep(10);
    }
}

std::string ExeFolder()
{
    char path[MAX_PATH]{};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    return p.substr(0, p.find_last_of("\\/") + 1);
}

std::string SuiteListFile() { return app::ListFileOf(vcl::Application->ExeName()); }

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

std::vector<std::string> FileNamesIn(const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const util::FindHandle find(FindFirstFileA(pattern.c_str(), &found));
    if (!find)
        return names;
    do
        names.push_back(found.cFileName);
    while (FindNextFileA(find.get(), &found));
    return names;
}

std::wstring ListViewCell(HWND list, int row, int column)
{
    wchar_t text[1024] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 1024;
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

}  // namespace vktest
