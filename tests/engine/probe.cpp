// vkprobe: a watched program that tells how it was launched. Copied into a folder of its own,
// it shows the text of <exe>.txt in a Static child of its window "VkProbe", and appends to
// <exe>.log one line per start:
//   <pid> <show> <command line>
// where show is the show mode its launcher asked for (STARTUPINFO), or -1 when none was given.
// It honours SC_CLOSE and exits on its own after a minute.
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Beside(const char* extension)
{
    char exe[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path = exe;
    return path.substr(0, path.find_last_of('.')) + extension;
}

LRESULT CALLBACK ProbeWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_TIMER:
        ::ExitProcess(3);
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoA(&startup);
    const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;

    std::ifstream textFile(Beside(".txt"), std::ios::binary);
    std::ostringstream text;
    text << textFile.rdbuf();

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ProbeWindowProc;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "VkProbeWindow";
    ::RegisterClassExA(&wc);
    HWND top = ::CreateWindowExA(0, "VkProbeWindow", "VkProbe", WS_OVERLAPPEDWINDOW, 80, 80, 300, 120, nullptr,
                                 nullptr, instance, nullptr);
    ::CreateWindowExA(0, "Static", text.str().c_str(), WS_CHILD | WS_VISIBLE, 10, 10, 260, 24, top, nullptr,
                      instance, nullptr);
    ::ShowWindow(top, SW_SHOWNOACTIVATE);
    ::SetTimer(top, 1, 60000, nullptr);

    {
        // Written once the window exists, so a test that sees the line can find the window.
        std::ofstream log(Beside(".log"), std::ios::binary | std::ios::app);
        log << ::GetCurrentProcessId() << ' ' << show << ' ' << ::GetCommandLineA() << "\r\n";
    }

    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return 0;
}
