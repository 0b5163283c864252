// A reusable notification-area icon for the application: tip, image, animation, balloons,
// mouse events, a pop-up menu, and hiding the program to the icon when it is minimised.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <memory>
#include <string>

#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"
#include "vcl/Menus.h"

namespace tray {

// The shell's callback message for our icon.
constexpr UINT kTrayCallbackMessage = WM_USER + 1;

// The record layout that ends with dwInfoFlags: balloon fields, no item GUID, no balloon icon.
constexpr DWORD kIconDataWSize = NOTIFYICONDATAW_V2_SIZE;
constexpr DWORD kIconDataASize = NOTIFYICONDATAA_V2_SIZE;

// "TaskbarCreated", broadcast when the taskbar is created again after the shell restarted.
extern const UINT TaskbarCreatedMsg;

// Sees every request just before it goes to the shell, with the record in use (the other is null).
using ShellObserver = std::function<void(DWORD request, const NOTIFYICONDATAW* wide, const NOTIFYICONDATAA* ansi)>;
void SetShellObserver(ShellObserver observer);

// Its ordinal is the shell's NIIF_NONE, NIIF_INFO, NIIF_WARNING, NIIF_ERROR.
enum class TBalloonFlags : BYTE { bfNone, bfInfo, bfWarning, bfError };

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
using TShiftState = unsigned;  // a set of TShiftFlag

// Shift, Ctrl and Alt as the thread's key state has them now.
TShiftState KeyShiftState();

using TNotifyEvent = std::function<void()>;
using TMouseEvent = std::function<void(TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TShiftState shift, int x, int y)>;
// The handler may change showMainForm.
using TStartupEvent = std::function<void(bool& showMainForm)>;

class TrayIcon {
public:
    // owner: the control that owns the component; its window gets the minimise hook. May be null.
    // The application object must exist for the component's whole life.
    explicit TrayIcon(vcl::TWinControl* owner);
    virtual ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Called by the owner once its design has been applied: decides whether the main form starts hidden.
    virtual void Loaded();

    bool Visible() const noexcept { return visible_; }
    void SetVisible(bool value) { ApplyVisible(value); }
    bool Animate() const noexcept { return animate_; }
    void SetAnimate(bool value);
    UINT AnimateInterval() const noexcept { return animTimer_->Interval(); }
    void SetAnimateInterval(UINT ms) { animTimer_->SetInterval(ms); }
    const std::wstring& Hint() const noexcept { return hint_; }
    void SetHint(const std::wstring& value);
    const std::wstring& BalloonHint() const noexcept { return balloonHint_; }
    void SetBalloonHint(const std::wstring& value);
    const std::wstring& BalloonTitle() const noexcept { return balloonTitle_; }
    void SetBalloonTitle(const std::wstring& value);
    int BalloonTimeout() const noexcept;
    void SetBalloonTimeout(int ms) noexcept;
    TBalloonFlags BalloonFlags() const noexcept { return balloonFlags_; }
    void SetBalloonFlags(TBalloonFlags value) noexcept { balloonFlags_ = value; }
    const vcl::TIcon& Icon() const noexcept { return *icon_; }
    void SetIcon(const vcl::TIcon& value);
    vcl::TImageList* Icons() const noexcept { return icons_; }
    // Not owned: code that destroys the list clears this first.
    void SetIcons(vcl::TImageList* value);
    int IconIndex() const noexcept { return iconIndex_; }
    void SetIconIndex(int value) { ApplyIconIndex(value); }
    vcl::TPopupMenu* PopupMenu() const noexcept { return popupMenu_; }
    // Not owned: code that destroys the menu clears this first.
    void SetPopupMenu(vcl::TPopupMenu* value) noexcept { popupMenu_ = value; }

    bool RestoreDBClick = true;
    bool LeftPopup = false;
    bool MinimizeToTray = false;
    bool StartupToTray = false;

    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnAnimate;
    TNotifyEvent OnMinimizeToTray;
    TStartupEvent OnStartup;
    TNotifyEvent OnBalloonHintShow;
    TNotifyEvent OnBalloonHintHide;
    TNotifyEvent OnBalloonHintTimeout;
    TNotifyEvent OnBalloonHintClick;
    // Part of the interface; the shell gives no such notice, so they are never raised.
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseExit;

    // Shows the balloon; the shell's answer.
    virtual bool ShowBalloon();
    // Brings the application's main form back (true), or hides it and the application window.
    void DisplayMainForm(bool show);
    // Hides the application window, and with it the taskbar button.
    void HideAppWindow();
    // Hides the main form and the application window and shows the icon.
    virtual void HideToTray();

    // The window that gets the shell's callbacks; its handle is also the icon's identifier.
    HWND MessageWindow() const noexcept { return window_->Handle(); }
    // Whether the system lets "TaskbarCreated" and the callback message through to that window
    // from processes with fewer rights, as the shell's are when we run elevated.
    bool ShellMessagesAllowed() const noexcept { return shellMessagesAllowed_; }
    const vcl::TIcon& ShownIcon() const noexcept { return *shownIcon_; }

protected:
    virtual void ApplyVisible(bool value);
    virtual void ApplyIconIndex(int value);
    virtual void AnimationTick();

    bool NotifyShell(DWORD request);
    // Sends the icon on show to the shell while the icon is visible.
    void RefreshIcon();
    // The icon on show goes back to Icon, or to the application's while Icon is empty.
    void ResetShownIcon();

private:
    // The window the shell sends the icon's callbacks and "TaskbarCreated" to.
    class TIconWindow : public vcl::TMessageWindow {
    public:
        explicit TIconWindow(TrayIcon& icon) : icon_(icon) {}

    protected:
        void WndProc(vcl::TMessage& message) override;

    private:
        TrayIcon& icon_;
    };

    // Every field is read and written here, in the one record in use; the other is never filled.
    template <class F>
    void WithRecord(F&& f)
    {
        if (wide_)
            f(iconDataW_);
        else
            f(iconDataA_);
    }
    UINT& Flags() noexcept { return wide_ ? iconDataW_.uFlags : iconDataA_.uFlags; }
    void SetTip(const std::wstring& text);
    void DispatchCallback(LPARAM notice);
    void PopupAt(int x, int y);

    // The application window's messages, seen before it handles them; never ends their handling.
    bool AppHook(const vcl::TMessage& message);
    // The owner window's messages, seen first; true when answered without passing them on.
    bool OwnerHook(vcl::TMessage& message);
    bool TryMinimizeToTray(vcl::TMessage& message);

    vcl::TWinControl* owner_;
    const bool wide_;
    bool animate_ = false;
    NOTIFYICONDATAW iconDataW_{};
    NOTIFYICONDATAA iconDataA_{};
    bool clickPending_ = false;
    std::unique_ptr<vcl::TIcon> shownIcon_;
    std::unique_ptr<vcl::TIcon> icon_;
    vcl::TImageList* icons_ = nullptr;
    vcl::TPopupMenu* popupMenu_ = nullptr;
    std::unique_ptr<vcl::TTimer> animTimer_;
    std::wstring hint_;
    int iconIndex_ = 0;
    bool visible_ = false;
    std::wstring balloonHint_;
    std::wstring balloonTitle_;
    TBalloonFlags balloonFlags_ = TBalloonFlags::bfNone;
    std::unique_ptr<TIconWindow> window_;
    bool shellMessagesAllowed_ = false;
    int appHookId_ = 0;
    int ownerHookId_ = 0;
};

}  // namespace tray
