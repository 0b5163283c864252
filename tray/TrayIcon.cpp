#include "tray/TrayIcon.h"

#include <algorithm>

#include "util/MessageFilter.h"
#include "util/Platform.h"
#include "vcl/Forms.h"

namespace tray {

// The sizes the 32-bit shell knows for the record that ends with dwInfoFlags.
static_assert(sizeof(void*) != 4 || (kIconDataWSize == 936 && kIconDataASize == 488));

namespace {

ShellObserver& Observer()
{
    static ShellObserver observer;
    return observer;
}

constexpr DWORD RecordSize(const NOTIFYICONDATAW&) { return kIconDataWSize; }
constexpr DWORD RecordSize(const NOTIFYICONDATAA&) { return kIconDataASize; }

// Copies text into a record field, cut to its capacity - 1 and terminated: the tip keeps 127, the
// balloon text 255 and its title 63 (UTF-16 units wide, bytes in the ANSI record).
template <class Char, size_t N>
void CopyField(Char (&field)[N], std::basic_string_view<Char> text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.data(), n, field);
    field[n] = Char{};
}

template <size_t N>
void PutText(wchar_t (&field)[N], const std::wstring& text)
{
    CopyField<wchar_t>(field, text);
}

// The ANSI record, for a shell that has no wide one: the only place a text goes to the code page.
template <size_t N>
void PutText(char (&field)[N], const std::wstring& text)
{
    std::string ansi(text.size() * 2, '\0');
    ansi.resize(static_cast<size_t>(std::max(0, WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                                                     ansi.data(), static_cast<int>(ansi.size()), nullptr,
                                                                     nullptr))));
    CopyField<char>(field, ansi);
}

}  // namespace

const UINT TaskbarCreatedMsg = RegisterWindowMessageW(L"TaskbarCreated");

void SetShellObserver(ShellObserver observer) { Observer() = std::move(observer); }

TShiftState KeyShiftState()
{
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return shift;
}

TrayIcon::TrayIcon(vcl::TWinControl* owner)
    : owner_(owner),
      wide_(util::CurrentPlatformFamily() == util::PlatformFamily::NT),
      shownIcon_(std::make_unique<vcl::TIcon>()),
      icon_(std::make_unique<vcl::TIcon>()),
      animTimer_(std::make_unique<vcl::TTimer>())
{
    animTimer_->SetEnabled(false);
    animTimer_->SetOnTimer([this] { AnimationTick(); });
    animTimer_->SetInterval(1000);

    window_ = std::make_unique<TIconWindow>(*this);
    HWND hwnd = window_->Handle();
    // Elevated, we would hear nothing from the shell, which runs with fewer rights: the icon
    // would not come back after Explorer restarts, nor answer clicks.
    shellMessagesAllowed_ = util::AllowMessageFromAnyProcess(hwnd, TaskbarCreatedMsg) &&
                            util::AllowMessageFromAnyProcess(hwnd, kTrayCallbackMessage);
    const std::wstring& title = vcl::Application->Title();
    WithRecord([&](auto& d) {
        d.cbSize = RecordSize(d);
        d.hWnd = hwnd;
        d.uID = static_cast<UINT>(reinterpret_cast<UINT_PTR>(hwnd));
        d.uTimeout = 3000;
        d.uFlags = NIF_MESSAGE | NIF_ICON;
        d.uCallbackMessage = kTrayCallbackMessage;
        // The tip shows the application's title until a Hint is set; Hint itself stays empty.
        PutText(d.szTip, title);
        if (!title.empty())
            d.uFlags |= NIF_TIP;
    });

    appHookId_ = vcl::Application->AddHook([this](vcl::TMessage& m) { return AppHook(m); });
    if (owner_)
        ownerHookId_ = owner_->AddHook([this](vcl::TMessage& m) { return OwnerHook(m); });
}

TrayIcon::~TrayIcon()
{
    NotifyShell(NIM_DELETE);
    shownIcon_.reset();
    icon_.reset();
    animTimer_.reset();
    window_.reset();
    vcl::Application->RemoveHook(appHookId_);
    if (owner_)
        owner_->RemoveHook(ownerHookId_);
}

void TrayIcon::Loaded()
{
    if (owner_) {
        bool show = !StartupToTray;
        if (OnStartup)
            OnStartup(show);
        if (!show) {
            vcl::Application->ShowMainForm = false;
            DisplayMainForm(false);
        }
    }
    NotifyShell(NIM_MODIFY);
}

bool TrayIcon::NotifyShell(DWORD request)
{
    // The record always carries the icon on show as it is now.
    const HICON shown = shownIcon_->Handle();
    WithRecord([&](auto& d) { d.hIcon = shown; });
    if (const ShellObserver& observe = Observer())
        observe(request, wide_ ? &iconDataW_ : nullptr, wide_ ? nullptr : &iconDataA_);
    BOOL ok = wide_ ? Shell_NotifyIconW(request, &iconDataW_) : Shell_NotifyIconA(request, &iconDataA_);
    return ok != FALSE;
}

void TrayIcon::RefreshIcon()
{
    if (visible_)
        NotifyShell(NIM_MODIFY);
}

void TrayIcon::ResetShownIcon()
{
    if (icon_->Empty())
        shownIcon_->AssignHandle(vcl::Application->Icon());
    else
        shownIcon_->Assign(*icon_);
}

void TrayIcon::ApplyVisible(bool value)
{
    if (value == visible_)
        return;
    // No modify is sent here: the add carries the whole record (a modify ahead of it would fail,
    // the icon not existing yet), and a delete needs none of it.
    if (!animate_ || shownIcon_->Empty())
        ResetShownIcon();
    visible_ = value;
    // A first add that fails (no taskbar yet) is followed by no "TaskbarCreated" of its own: the
    // icon stays away until a taskbar is created again, and Visible, still set, adds it then.
    NotifyShell(visible_ ? NIM_ADD : NIM_DELETE);
    if (animate_)
        animTimer_->SetEnabled(value);
}

void TrayIcon::SetIcon(const vcl::TIcon& value)
{
    icon_->Assign(value);
    shownIcon_->Assign(value);
    RefreshIcon();
}

void TrayIcon::SetIcons(vcl::TImageList* value)
{
    icons_ = value;
    if (!icons_) {
        ResetShownIcon();
        RefreshIcon();
    }
}

void TrayIcon::ApplyIconIndex(int value)
{
    if (value == iconIndex_)
        return;
    iconIndex_ = value;
    if (icons_)
        icons_->GetIcon(value, *shownIcon_);
    RefreshIcon();
}

void TrayIcon::SetAnimate(bool value)
{
    if (value == animate_)
        return;
    animate_ = value;
    if (icons_ && icons_->Count() > 0 && visible_)
        animTimer_->SetEnabled(value);
    // The frame on show stays when the animation stops.
    if (!animate_ && !shownIcon_->Empty())
        icon_->Assign(*shownIcon_);
}

void TrayIcon::AnimationTick()
{
    if (OnAnimate)
        OnAnimate();
    if (icons_ && iconIndex_ < icons_->Count() - 1)
        ApplyIconIndex(iconIndex_ + 1);
    else
        ApplyIconIndex(0);
    RefreshIcon();
}

void TrayIcon::SetTip(const std::wstring& text) { WithRecord([&](auto& d) { PutText(d.szTip, text); }); }

void TrayIcon::SetHint(const std::wstring& value)
{
    if (value == hint_)
        return;
    hint_ = value;
    SetTip(hint_);
    if (hint_.empty())
        Flags() &= ~NIF_TIP;
    else
        Flags() |= NIF_TIP;
    RefreshIcon();
}

void TrayIcon::SetBalloonHint(const std::wstring& value)
{
    if (value == balloonHint_)
        return;
    balloonHint_ = value;
    WithRecord([&](auto& d) { PutText(d.szInfo, balloonHint_); });
    NotifyShell(NIM_MODIFY);
}

void TrayIcon::SetBalloonTitle(const std::wstring& value)
{
    if (value == balloonTitle_)
        return;
    balloonTitle_ = value;
    WithRecord([&](auto& d) { PutText(d.szInfoTitle, balloonTitle_); });
    NotifyShell(NIM_MODIFY);
}

int TrayIcon::BalloonTimeout() const noexcept
{
    return static_cast<int>(wide_ ? iconDataW_.uTimeout : iconDataA_.uTimeout);
}

void TrayIcon::SetBalloonTimeout(int ms) noexcept { WithRecord([&](auto& d) { d.uTimeout = static_cast<UINT>(ms); }); }

bool TrayIcon::ShowBalloon()
{
    Flags() |= NIF_INFO;
    const DWORD kind = static_cast<DWORD>(balloonFlags_);
    WithRecord([&](auto& d) { d.dwInfoFlags = kind; });
    return NotifyShell(NIM_MODIFY);
}

void TrayIcon::DisplayMainForm(bool show)
{
    vcl::TApplication* app = vcl::Application;
    if (!owner_ || !app->MainForm())
        return;
    vcl::TForm* form = app->MainForm();
    if (show) {
        app->Restore();
        if (form->WindowState() == vcl::TWindowState::wsMinimized)
            form->SetWindowState(vcl::TWindowState::wsNormal);
        form->SetVisible(true);
        SetForegroundWindow(app->Handle());
    } else {
        form->SetVisible(false);
        HideAppWindow();
    }
}

void TrayIcon::HideAppWindow()
{
    HWND appWindow = vcl::Application->Handle();
    if (IsWindowVisible(appWindow))
        ShowWindow(appWindow, SW_HIDE);
}

void TrayIcon::HideToTray()
{
    DisplayMainForm(false);
    ApplyVisible(true);
}

void TrayIcon::TIconWindow::WndProc(vcl::TMessage& message)
{
    // Every message is answered here, none goes on to the default handling: nothing sent to
    // the window, a WM_CLOSE included, may take it (and with it the icon) away.
    switch (message.Msg) {
    case WM_QUERYENDSESSION:
        message.Result = 1;
        return;
    case WM_ENDSESSION:
        // Windows is going away: the icon goes, and Visible still says it is wanted.
        if (message.WParam != 0)
            icon_.NotifyShell(NIM_DELETE);
        return;
    case kTrayCallbackMessage:
        icon_.DispatchCallback(message.LParam);
        return;
    }
    if (message.Msg == TaskbarCreatedMsg && icon_.visible_)
        icon_.NotifyShell(NIM_ADD);
}

void TrayIcon::DispatchCallback(LPARAM notice)
{
    // The notice carries no position: the pointer is where it is now.
    POINT at{};
    GetCursorPos(&at);
    const int x = at.x, y = at.y;
    switch (notice) {
    case WM_MOUSEMOVE:
        if (OnMouseMove)
            OnMouseMove(KeyShiftState(), x, y);
        break;
    case WM_LBUTTONDOWN:
        if (OnMouseDown)
            OnMouseDown(TMouseButton::mbLeft, KeyShiftState() | ssLeft, x, y);
        clickPending_ = true;
        break;
    case WM_LBUTTONUP: {
        const TShiftState shift = KeyShiftState() | ssLeft;
        if (LeftPopup && popupMenu_)
            PopupAt(x, y);
        if (clickPending_ && OnClick) {
            OnClick();
            clickPending_ = false;
        }
        if (OnMouseUp)
            OnMouseUp(TMouseButton::mbLeft, shift, x, y);
        break;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        if (RestoreDBClick)
            DisplayMainForm(true);
        if (OnDblClick)
            OnDblClick();
        break;
    case WM_RBUTTONDOWN:
        if (OnMouseDown)
            OnMouseDown(TMouseButton::mbRight, KeyShiftState() | ssRight, x, y);
        break;
    case WM_RBUTTONUP: {
        const TShiftState shift = KeyShiftState() | ssRight;
        if (OnMouseUp)
            OnMouseUp(TMouseButton::mbRight, shift, x, y);
        if (popupMenu_)
            PopupAt(x, y);
        break;
    }
    case WM_MBUTTONDOWN:
        if (OnMouseDown)
            OnMouseDown(TMouseButton::mbMiddle, KeyShiftState() | ssMiddle, x, y);
        break;
    case WM_MBUTTONUP:
        if (OnMouseUp)
            OnMouseUp(TMouseButton::mbMiddle, KeyShiftState() | ssMiddle, x, y);
        break;
    case NIN_BALLOONSHOW:
        if (OnBalloonHintShow)
            OnBalloonHintShow();
        break;
    case NIN_BALLOONHIDE:
        Flags() &= ~NIF_INFO;
        if (OnBalloonHintHide)
            OnBalloonHintHide();
        break;
    case NIN_BALLOONTIMEOUT:
        Flags() &= ~NIF_INFO;
        if (OnBalloonHintTimeout)
            OnBalloonHintTimeout();
        break;
    case NIN_BALLOONUSERCLICK:
        if (OnBalloonHintClick)
            OnBalloonHintClick();
        break;
    }
}

void TrayIcon::PopupAt(int x, int y)
{
    // Our window must be in the foreground, or the menu does not close when the user clicks elsewhere.
    SetForegroundWindow(vcl::Application->Handle());
    vcl::Application->ProcessMessages();
    popupMenu_->AutoPopup = false;
    popupMenu_->PopupComponent = owner_;
    popupMenu_->Popup(x, y);
}

bool TrayIcon::AppHook(const vcl::TMessage& message)
{
    vcl::TForm* mainForm = vcl::Application->MainForm();
    switch (message.Msg) {
    case WM_SIZE:
        // The one place a minimised program goes to the tray: the application window carries the
        // taskbar button, and minimising the main form minimises it.
        if (message.WParam == SIZE_MINIMIZED && MinimizeToTray)
            HideToTray();
        break;
    case WM_SYSCOMMAND:
        // Only the plain restore command; one with extra low bits is left to the window.
        if (message.WParam == SC_RESTORE && mainForm)
            mainForm->SetVisible(true);
        break;
    }
    return false;
}

bool TrayIcon::OwnerHook(vcl::TMessage& message)
{
    switch (message.Msg) {
    case WM_SHOWWINDOW:
        if (message.WParam == 1 && message.LParam == 0) {
            SetForegroundWindow(vcl::Application->Handle());
            SetForegroundWindow(owner_->Handle());
        } else if (message.WParam == 0 && message.LParam == SW_PARENTCLOSING && !vcl::Application->Terminated()) {
            return TryMinimizeToTray(message);
        }
        break;
    case WM_SYSCOMMAND:
        if (message.WParam == SC_MINIMIZE)
            return TryMinimizeToTray(message);
        break;
    }
    return false;
}

bool TrayIcon::TryMinimizeToTray(vcl::TMessage& message)
{
    if (!MinimizeToTray || !OnMinimizeToTray)
        return false;
    OnMinimizeToTray();
    HideToTray();
    message.Result = 1;
    return true;
}

}  // namespace tray
