/*
 * Gives a timer its ticks through a hidden window: the setters store their value and call Update,
 * which restarts the window's system timer, and WM_TIMER then runs OnTimer.
 */
#include "vcl/ExtCtrls.h"

namespace vcl {

namespace {

constexpr UINT_PTR kTimerId = 1;

}  // namespace

TMessageWindow::TMessageWindow()
{
    RegisterOwnClass(L"VoktaUtilWindow", 0, nullptr);
    CreateOwn({L"VoktaUtilWindow", {}, WS_POPUP, 0, 0, 0, 0, 0});
}

void TTimer::TTimerWindow::WndProc(TMessage& message)
{
    if (message.Msg != WM_TIMER) {
        TMessageWindow::WndProc(message);
        return;
    }
    if (timer_.OnTimer)
        timer_.OnTimer();
}

void TTimer::SetEnabled(bool value)
{
    enabled_ = value;
    Update();
}

void TTimer::SetInterval(UINT value)
{
    interval_ = value;
    Update();
}

void TTimer::SetOnTimer(std::function<void()> handler)
{
    OnTimer = std::move(handler);
    Update();
}

void TTimer::Update()
{
    // Stopped first, so a zero interval, a missing handler or disabling leaves no timer running.
    KillTimer(window_.Handle(), kTimerId);
    if (enabled_ && interval_ != 0 && OnTimer)
        SetTimer(window_.Handle(), kTimerId, interval_, nullptr);
}

}  // namespace vcl
