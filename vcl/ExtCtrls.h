// Hidden helper windows: the base for a window of ours nobody sees, and the timer built on one.
#pragma once
#include <windows.h>

#include <functional>

#include "vcl/Controls.h"

namespace vcl {

// A hidden top-level window (not message-only, so broadcasts such as "TaskbarCreated" reach it).
// A helper derives from it and handles its messages in a WndProc override. The window is made
// here, before the derived object exists, so its creation always gets the default handling.
class TMessageWindow : public TWinControl {
protected:
    TMessageWindow();
};

class TTimer {
public:
    TTimer() = default;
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
    // Gets the ticks; the system timer is the window's, and goes with it.
    class TTimerWindow : public TMessageWindow {
    public:
        explicit TTimerWindow(TTimer& timer) : timer_(timer) {}

    protected:
        void WndProc(TMessage& message) override;

    private:
        TTimer& timer_;
    };

    void Update();

    TTimerWindow window_{*this};
    bool enabled_ = true;
    UINT interval_ = 1000;
};

}  // namespace vcl
