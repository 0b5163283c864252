#include "vcl/ExtCtrls.h"

namespace vcl {

TMessageWindow::TMessageWindow(std::function<void(TMessage&)> handler)
{
    RegisterOwnClass(L"VoktaUtilWindow", 0, nullptr);
    CreateOwn({L"VoktaUtilWindow", {}, WS_POPUP, 0, 0, 0, 0, 0});
    // As with AllocateHWnd, the window's creation gets the default handling and the handler
    // sees what comes after: a handler that answers everything itself cannot fail the creation.
    handler_ = std::move(handler);
}

LRESULT TMessageWindow::Default(const TMessage& msg) { return DefWindowProcW(Handle(), msg.Msg, msg.WParam, msg.LParam); }

LRESULT TMessageWindow::WndProc(UINT msg, WPARAM wp, LPARAM lp)
{
    if (!handler_)
        return DefWindowProcW(Handle(), msg, wp, lp);
    TMessage m{msg, wp, lp, 0};
    handler_(m);
    return m.Result;
}

TTimer::TTimer()
    : window_([this](TMessage& m) {
          if (m.Msg == WM_TIMER) {
              if (OnTimer)
                  OnTimer();
          } else {
              m.Result = window_.Default(m);
          }
      })
{
}

TTimer::~TTimer() { KillTimer(window_.Handle(), 1); }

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
    KillTimer(window_.Handle(), 1);
    if (enabled_ && interval_ != 0 && OnTimer)
        SetTimer(window_.Handle(), 1, interval_, nullptr);
}

}  // namespace vcl
