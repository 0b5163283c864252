// Hidden helper windows: a window whose messages go to one function, and the timer built on it.
#pragma once
#include <windows.h>

#include <functional>

#include "vcl/Controls.h"

namespace vcl {

// A hidden top-level window (not message-only, so broadcasts such as "TaskbarCreated" reach it).
// Every message goes to the handler with Result preset to 0; Default() gives the usual handling.
class TMessageWindow : public TWinControl {
public:
    explicit TMessageWindow(std::function<void(TMessage&)> handler);
    LRESULT Default(const TMessage& msg);

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    std::function<void(TMessage&)> handler_;
};

class TTimer {
public:
    TTimer();
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    bool Enabled() const noexcept { return enabled_; }
    void SetEnabled(bool value);
    UINT Interval() const noexcept { return interval_; }
    // May be called from OnTimer itself: the next tick is due Interval ms from now.
    void SetInterval(UINT value);
    std::function<void()> OnTimer;
    void SetOnTimer(std::function<void()> handler);

private:
    void Update();

    TMessageWindow window_;
    bool enabled_ = true;
    UINT interval_ = 1000;
};

}  // namespace vcl
