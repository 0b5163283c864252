/*
 * Gives the suites their waiting, file, list view and keyboard helpers, with paths and texts as
 * UTF-8 on the outside and wide characters towards Windows. File names and row values come from
 * the app's own functions, so a test and the program agree on them. WaitFor and the key helpers
 * run the application's message loop on the calling thread, so they belong on the thread that owns
 * the windows. The key helpers also need a focused window and an existing vcl::Application.
 */
#include "tests/support/TestSupport.h"

#include <commctrl.h>


#include "app/OneWatchdog.h"
#include "app/WatchList.h"
#include "util/Handle.h"
#include "util/Strings.h"
#include "vcl/Forms.h"

namespace vktest {

// The condition is tested before the clock, so it runs at least once even with a zero deadline. A
// condition that stays false makes this a plain message pump for the given time.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // Timers and posted messages are delivered only here; without this call a condition that
        // depends on them would never come true.
        if (vcl::Application)
            vcl::Application->ProcessMessages();
        Sleep(10);
    }
}

std::string ExeFolder()
{
    wchar_t path[MAX_PATH]{};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::string p = util::Utf8(path);
    return p.substr(0, p.find_last_of("\\/") + 1);
}

std::string SuiteListFile() { return util::Utf8(app::ListFileOf(vcl::Application->ExeName())); }

std::string ListFileOf(const std::string& exe) { return util::Utf8(app::ListFileOf(util::FromUtf8(exe))); }
std::string JournalFileOf(const std::string& listFile) { return util::Utf8(app::JournalFileOf(util::FromUtf8(listFile))); }
std::string ListLockFileOf(const std::string& listFile)
{
    return util::Utf8(app::ListLockFileOf(util::FromUtf8(listFile)));
}

std::string RowValue(std::string_view controlClass, std::string_view signature, std::string_view path,
                     std::string_view params)
{
    return util::Utf8(app::FormatListValue({true, util::FromUtf8(controlClass), util::FromUtf8(signature),
                                            util::FromUtf8(path), util::FromUtf8(params)}));
}

std::string ReadFileBytes(const std::string& path)
{
    std::string bytes;
    // Sharing for writing lets a file be read while another handle still has it open for writing.
    const util::FileHandle file(CreateFileW(util::FromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    char chunk[4096];
    DWORD read = 0;
    while (file && ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0)
        bytes.append(chunk, read);
    return bytes;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes)
{
    const util::FileHandle file(CreateFileW(util::FromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    // An empty string succeeds once the file is created or truncated; otherwise a short write
    // counts as a failure.
    return file && (bytes.empty() || (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                                nullptr) && written == bytes.size()));
}

std::vector<std::string> FileNamesIn(const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const util::FindHandle find(FindFirstFileW(util::FromUtf8(pattern).c_str(), &found));
    if (!find)
        return names;
    // FindFirstFileW has already filled in the first match, so it is stored before the next one is
    // asked for.
    do
        names.push_back(util::Utf8(found.cFileName));
    while (FindNextFileW(find.get(), &found));
    return names;
}

std::wstring ListViewCell(HWND list, int row, int column)
{
    // The zeroed buffer makes the result empty when the control writes nothing; longer texts are
    // cut to 1023 characters.
    wchar_t text[1024] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 1024;
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

std::string ListViewText(HWND list, int row, int column) { return util::Utf8(ListViewCell(list, row, column)); }

bool ListViewChecked(HWND list, int row) { return ListView_GetCheckState(list, row) != FALSE; }

namespace {

void PostKey(UINT down, UINT up, WPARAM key, UINT vk)
{
    const HWND focus = GetFocus();
    // The scan code sits in bits 16 to 23 of lParam, and the low 1 is the repeat count. The
    // release also sets the top two bits, for a key that was down and is now going up.
    const auto scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(focus, down, key, scan | 1);
    PostMessageW(focus, up, vk, scan | 0xC0000001);
    vcl::Application->ProcessMessages();
}

// Changes only the calling thread's key table, which GetKeyState reads. PressKeyInLoop must keep
// it set until PostKey has pumped the messages, then clear it again.
void HoldShift(bool down)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

}  // namespace

void PressKeyInLoop(WPARAM key, bool shift)
{
    HoldShift(shift);
    PostKey(WM_KEYDOWN, WM_KEYUP, key, static_cast<UINT>(key));
    HoldShift(false);
}

void PressAltInLoop(wchar_t letter)
{
    // WM_SYSCHAR carries the character itself, while the release needs the virtual key, which is
    // the low byte of VkKeyScanW.
    PostKey(WM_SYSCHAR, WM_SYSKEYUP, letter, LOBYTE(VkKeyScanW(letter)));
}

}  // namespace vktest
