// VoktaCheck: restarts the programs of its watch list whose window shows their error text.
#include <windows.h>

#include <cstdlib>
#include <optional>

#include "app/EventLog.h"
#include "app/Journal.h"
#include "app/OneWatchdog.h"
#include "app/Settings.h"
#include "app/StartAtLogon.h"
#include "app/MainWindow.h"
#include "app/WatchList.h"
#include "util/Strings.h"
#include "app/Watchdog.h"
#include "util/SystemLibrary.h"
#include "util/UiText.h"
#include "vcl/Forms.h"

namespace {

// How long a second start waits for a first copy that does not answer (one that is closing, or
// hung) to let go of the list; a hung first copy does not hold it longer.
constexpr DWORD kReleaseWaitMs = 30000;

// Libraries loaded from now on come from System32 only: our folder must be writable for the
// list, and a library planted there would run with our rights. The exe imports known DLLs only;
// the others (Common Controls, the file dialog, UxTheme) are loaded at run time, after this
// (util/SystemLibrary.h), and so are the libraries they load in turn.
void LoadLibrariesFromSystemOnly()
{
    using SetDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto set = util::BindFunction<SetDirectoriesFn>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
    // A system without it still leaves the current folder out.
    if (!set || !set(LOAD_LIBRARY_SEARCH_SYSTEM32))
        SetDllDirectoryW(L"");
}

// The list file by the exe's long path, so that a start through a short (8.3) name finds the
// same claim.
std::wstring OwnListFile()
{
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    wchar_t longPath[MAX_PATH] = {};
    const DWORD n = GetLongPathNameW(exe, longPath, MAX_PATH);
    return app::ListFileOf(n > 0 && n < MAX_PATH ? longPath : exe);
}

// A line for whoever ran the command: into its output where a script redirected it, else in a
// message box (a windowed program has no console of its own).
void Say(const std::wstring& text, bool failed)
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    if (out && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_CHAR) {
        const std::string bytes = app::Utf8(text + L"\r\n");
        WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    } else {
        MessageBoxW(nullptr, text.c_str(), L"VoktaCheck", MB_OK | (failed ? MB_ICONWARNING : MB_ICONINFORMATION));
    }
}

// /register-eventlog and /unregister-eventlog: the source's key and nothing else; the exit code
// is the registry's error (0 when done).
int ChangeEventSource(app::EventSourceSwitch which)
{
    const LSTATUS status =
        which == app::EventSourceSwitch::Register ? app::AddEventSource(app::OwnExePath()) : app::RemoveEventSource();
    Say(app::EventSourceAnswer(which, status), status != ERROR_SUCCESS);
    return static_cast<int>(status);
}

}  // namespace

#if defined(__GLIBCXX__)
// GCC's library ends on an exception nobody caught by printing its type's name, and for that
// links a whole name demangler, a tenth of the exe. A windowed program has no console to print
// to: it ends as the library would after printing.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
#endif

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    LoadLibrariesFromSystemOnly();
    const std::wstring listFile = OwnListFile();
    // Before any window, the message of a start that leaves included: every text is read in it.
    util::UseUiLanguage(app::UiLanguageOfList(listFile));
    // Run by an administrator once, before or without any watching: no window, no claim.
    if (const app::EventSourceSwitch which = app::EventSourceSwitchOf(GetCommandLineW());
        which != app::EventSourceSwitch::None)
        return ChangeEventSource(which);
    app::ListClaim claim(listFile);
    if (const DWORD error = claim.LockError()) {
        MessageBoxW(nullptr, app::LockUnopenableText(app::ListLockFileOf(listFile), error).c_str(), L"VoktaCheck",
                    MB_OK | MB_ICONWARNING);
        return 0;
    }
    if (!claim.Owned()) {
        const app::ClaimAnswer answer = claim.WakeOwnerOrTakeOver(kReleaseWaitMs);
        if (answer == app::ClaimAnswer::HeldElsewhere)
            MessageBoxW(nullptr, app::HeldElsewhereText(listFile, app::ReadListHolder(app::ListLockFileOf(listFile))).c_str(),
                        L"VoktaCheck", MB_OK | MB_ICONINFORMATION);
        if (answer != app::ClaimAnswer::Run)
            return 0;
    }

    // The watchdog outlives the window that shows it, which the application destroys.
    std::optional<app::Watchdog> dog;
    vcl::TApplication application;
    application.Initialize();
    try {
        dog.emplace(listFile);
        claim.Publish(application.CreateForm<app::MainWindow>(*dog, app::HasTraySwitch(GetCommandLineW()))->Handle());
    } catch (const std::exception& e) {
        application.ShowException(e);
        return 1;
    }
    application.Run();
    return 0;
}
