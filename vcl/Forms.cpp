#include "vcl/Forms.h"

#include <algorithm>
#include <stdexcept>

#include "util/SystemLibrary.h"
#include "util/Strings.h"

namespace vcl {

TApplication* Application = nullptr;

void HandleException(const std::exception& e)
{
    if (Application)
        Application->ShowException(e);
    else
        MessageBoxW(nullptr, util::FromUtf8(e.what()).c_str(), nullptr, MB_OK | MB_ICONERROR);
}

// ---------------------------------------------------------------- TForm

namespace {

// Moves the rectangle into the work area of the monitor it is on (or nearest to), so that a
// large scale or a small screen does not leave part of the window out of reach.
RECT FitOnMonitor(RECT r)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info))
        return r;
    const RECT& area = info.rcWork;
    const LONG dx = r.right > area.right ? area.right - r.right : 0;
    const LONG dy = r.bottom > area.bottom ? area.bottom - r.bottom : 0;
    OffsetRect(&r, dx, dy);
    OffsetRect(&r, r.left < area.left ? area.left - r.left : 0, r.top < area.top ? area.top - r.top : 0);
    return r;
}

BOOL CALLBACK RescaleChild(HWND child, LPARAM dpi)
{
    if (TWinControl* control = TWinControl::FromHandle(child))
        control->ChangeScale(static_cast<UINT>(dpi));
    return TRUE;
}

}  // namespace

TForm::TForm(std::wstring_view caption, int left, int top, int width, int height)
{
    RegisterOwnClass(L"VoktaForm", CS_DBLCLKS, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                     Application ? Application->Icon() : nullptr);
    const UINT dpi = SystemDpi();
    auto scaled = [dpi](int designed) { return ScaleToDpi(designed, dpi); };
    RECT r = FitOnMonitor({scaled(left), scaled(top), scaled(left) + scaled(width), scaled(top) + scaled(height)});
    // Owned by the application window, which carries the taskbar button.
    CreateOwn({L"VoktaForm", caption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, r.left, r.top, r.right - r.left,
               r.bottom - r.top, nullptr, Application ? Application->Handle() : nullptr},
              dpi);
    // The monitor the window landed on may scale otherwise than the system does.
    if (UINT actual = WindowDpi(Handle()); actual != dpi)
        ChangeScale(actual);
}

TForm::~TForm() = default;

void TForm::SetFormStyle(TFormStyle style)
{
    formStyle_ = style;
    SetWindowPos(Handle(), style == TFormStyle::fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::ChangeScale(UINT dpi)
{
    RECT r;
    GetWindowRect(Handle(), &r);
    const UINT old = Dpi();
    auto rescaled = [&](LONG size) { return MulDiv(size, static_cast<int>(dpi), static_cast<int>(old)); };
    Rescale(dpi, FitOnMonitor({r.left, r.top, r.left + rescaled(r.right - r.left), r.top + rescaled(r.bottom - r.top)}));
}

void TForm::Rescale(UINT dpi, const RECT& window)
{
    TWinControl::ChangeScale(dpi);
    // Every control of ours, however deep, goes back to its own designed place at the new scale;
    // the form's own layout then runs again from the WM_SIZE of the new window size.
    EnumChildWindows(Handle(), RescaleChild, static_cast<LPARAM>(dpi));
    if (!IsIconic(Handle()))
        SetWindowPos(Handle(), nullptr, window.left, window.top, window.right - window.left,
                     window.bottom - window.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetMaxSize(int width, int height)
{
    maxWidth_ = width;
    maxHeight_ = height;
}

TWindowState TForm::WindowState() const
{
    return IsIconic(Handle()) ? TWindowState::wsMinimized : TWindowState::wsNormal;
}

void TForm::SetWindowState(TWindowState state)
{
    if (state == WindowState())
        return;
    ShowWindow(Handle(), state == TWindowState::wsMinimized ? SW_MINIMIZE : SW_RESTORE);
}

void TForm::SetVisible(bool value)
{
    if (value) {
        if (Application && Application->MainForm() == this && !IsWindowVisible(Application->Handle()))
            ShowWindow(Application->Handle(), SW_SHOWNA);
        ShowWindow(Handle(), SW_SHOW);
    } else {
        ShowWindow(Handle(), SW_HIDE);
    }
}

void TForm::Show()
{
    SetVisible(true);
    SetForegroundWindow(Handle());
}

void TForm::Hide() { SetVisible(false); }

void TForm::Close()
{
    TCloseAction action = TCloseAction::caHide;
    if (OnClose)
        OnClose(action);
    if (action == TCloseAction::caNone)
        return;
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else
        Hide();
}

void TForm::WndProc(TMessage& message)
{
    const WPARAM wp = message.WParam;
    switch (message.Msg) {
    case WM_CLOSE:
        Close();
        return;
    case WM_SYSCOMMAND:
        // As in the VCL, minimising the main form minimises the application window.
        if ((wp & 0xFFF0) == SC_MINIMIZE && Application && Application->MainForm() == this) {
            Application->Minimize();
            return;
        }
        break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam);
        if (maxWidth_ > 0) {
            info->ptMaxTrackSize.x = Scaled(maxWidth_);
            info->ptMaxSize.x = std::min<LONG>(info->ptMaxSize.x, Scaled(maxWidth_));
        }
        if (maxHeight_ > 0) {
            info->ptMaxTrackSize.y = Scaled(maxHeight_);
            info->ptMaxSize.y = std::min<LONG>(info->ptMaxSize.y, Scaled(maxHeight_));
        }
        return;
    }
    case WM_DPICHANGED:
        // The system suggests the rectangle that keeps the window where the user put it.
        Rescale(HIWORD(wp), *reinterpret_cast<const RECT*>(message.LParam));
        return;
    case WM_SHOWWINDOW:
        // A window hidden in the tray may come back on a monitor that scales otherwise.
        if (wp)
            if (UINT dpi = WindowDpi(Handle()); dpi != Dpi())
                ChangeScale(dpi);
        break;
    case WM_ACTIVATE:
        if (LOWORD(wp) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(Handle(), focus))
                lastFocus_ = focus;
        } else if (!HIWORD(wp)) {
            HWND focus = lastFocus_ && IsWindow(lastFocus_) && IsChild(Handle(), lastFocus_)
                             ? lastFocus_
                             : GetNextDlgTabItem(Handle(), nullptr, FALSE);
            if (!focus)
                break;
            ::SetFocus(focus);
            return;
        }
        break;
    }
    TWinControl::WndProc(message);
}

// ---------------------------------------------------------------- TApplication

namespace {

// UxTheme and Common Controls are no known DLLs: they are bound at run time from System32
// (util/SystemLibrary.h).
void UseClassicLook(HWND window)
{
    using SetThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    if (const auto set = util::SystemFunction<SetThemeFn>(L"uxtheme.dll", "SetWindowTheme"))
        set(window, L"", L"");
}

std::wstring TitleFromExe()
{
    wchar_t path[MAX_PATH]{};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path);
    name = name.substr(name.find_last_of(L"\\/") + 1);
    name = name.substr(0, name.find(L'.'));
    if (name.size() > 1)
        CharLowerBuffW(name.data() + 1, static_cast<DWORD>(name.size() - 1));
    return name;
}

}  // namespace

TApplication::TApplication()
{
    if (Application)
        throw std::logic_error("one application object only");
    Application = this;
    title_ = TitleFromExe();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    icon_ = LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (!icon_)
        icon_ = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    RegisterOwnClass(L"VoktaApplication", 0, nullptr, icon_);
    // A window of no size that carries the taskbar button; the forms are owned by it.
    CreateOwn({L"VoktaApplication", title_, WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, 0,
               GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0});
}

TApplication::~TApplication()
{
    forms_.clear();
    hintWindow_.reset();
    Application = nullptr;
}

void TApplication::Initialize()
{
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_LISTVIEW_CLASSES};
    if (const auto init = util::SystemFunction<decltype(&InitCommonControlsEx)>(L"comctl32.dll", "InitCommonControlsEx"))
        init(&icc);
    // The tip window is made with the first hint: a program need not wait for it to show.
}

void TApplication::MakeHintWindow()
{
    hintWindow_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                                      GetModuleHandleW(nullptr), nullptr));
    // The themed tip ignores its colour; the classic one honours HintColor.
    UseClassicLook(hintWindow_.get());
    ApplyHintSettings();
}

void TApplication::ApplyHintSettings()
{
    if (!hintWindow_)
        return;
    SendMessageW(hintWindow_.get(), TTM_SETTIPBKCOLOR, HintColor, 0);
    SendMessageW(hintWindow_.get(), TTM_SETTIPTEXTCOLOR, RGB(0, 0, 0), 0);
    // The tool-tip control keeps its delays in 16 bits.
    auto clamp = [](int ms) { return static_cast<LPARAM>(std::clamp(ms, 0, 32767)); };
    SendMessageW(hintWindow_.get(), TTM_SETDELAYTIME, TTDT_INITIAL, clamp(HintPause));
    SendMessageW(hintWindow_.get(), TTM_SETDELAYTIME, TTDT_RESHOW, clamp(HintShortPause));
    SendMessageW(hintWindow_.get(), TTM_SETDELAYTIME, TTDT_AUTOPOP, clamp(HintHidePause));
}

void TApplication::UpdateHint(HWND control, const std::wstring& hint)
{
    if (!control)
        return;
    if (!hintWindow_ && !hint.empty())
        MakeHintWindow();
    if (!hintWindow_)
        return;
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = GetParent(control);
    info.uId = reinterpret_cast<UINT_PTR>(control);
    SendMessageW(hintWindow_.get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    if (hint.empty())
        return;
    info.lpszText = const_cast<LPWSTR>(hint.c_str());
    SendMessageW(hintWindow_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void TApplication::SetTitle(std::wstring title)
{
    title_ = std::move(title);
    SetCaption(title_);
}

std::wstring TApplication::ExeName() const
{
    wchar_t path[MAX_PATH]{};
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, n);
}

void TApplication::Run()
{
    if (mainForm_ && ShowMainForm)
        mainForm_->Show();
    MSG msg;
    while (!terminated_) {
        if (!ProcessMessage(msg))
            WaitMessage();
    }
}

void TApplication::ProcessMessages()
{
    MSG msg;
    while (ProcessMessage(msg)) {
    }
}

bool TApplication::ProcessMessage(MSG& msg)
{
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (msg.message == WM_QUIT) {
        terminated_ = true;
        return true;
    }
    // Inside a form the system's dialog keys work: Tab and Shift+Tab in the controls' order,
    // Alt+letter on a button's marked letter, the arrows between buttons.
    if (HWND form = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        form && dynamic_cast<TForm*>(FromHandle(form)) && IsDialogMessageW(form, &msg))
        return true;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

void TApplication::Terminate()
{
    terminated_ = true;
    PostQuitMessage(0);
}

void TApplication::Minimize()
{
    if (IsIconic(Handle()))
        return;
    ShowWindow(Handle(), SW_MINIMIZE);
    // Owned windows hide with their minimised owner (SW_PARENTCLOSING); say so even where the system does not.
    ShowOwnedPopups(Handle(), FALSE);
}

void TApplication::Restore()
{
    if (!IsIconic(Handle()))
        return;
    ShowWindow(Handle(), SW_RESTORE);
    ShowOwnedPopups(Handle(), TRUE);
}

void TApplication::ShowException(const std::exception& e)
{
    if (OnException) {
        OnException(e);
        return;
    }
    HWND owner = mainForm_ && IsWindowVisible(mainForm_->Handle()) ? mainForm_->Handle() : Handle();
    MessageBoxW(owner, util::FromUtf8(e.what()).c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
}

void TApplication::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_SYSCOMMAND:
        switch (message.WParam & 0xFFF0) {
        case SC_MINIMIZE:
            Minimize();
            return;
        case SC_RESTORE:
            Restore();
            return;
        }
        break;
    case WM_CLOSE:
        if (mainForm_)
            mainForm_->Close();
        return;
    case WM_SETFOCUS:
        if (mainForm_ && IsWindowVisible(mainForm_->Handle()) && IsWindowEnabled(mainForm_->Handle())) {
            ::SetFocus(mainForm_->Handle());
            return;
        }
        break;
    }
    TWinControl::WndProc(message);
}

}  // namespace vcl
