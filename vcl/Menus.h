// The pop-up menu of our VCL stand-in: just what the tray icon component asks of it.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "util/Handle.h"

namespace vcl {

class TWinControl;

class TPopupMenu {
public:
    TPopupMenu();
    TPopupMenu(const TPopupMenu&) = delete;
    TPopupMenu& operator=(const TPopupMenu&) = delete;

    void Add(std::wstring_view caption, std::function<void()> onClick);
    // Shows the menu at a screen position and returns once it has closed, after running the
    // chosen item's OnClick.
    void Popup(int x, int y);
    HMENU Handle() const noexcept { return menu_.get(); }

    bool AutoPopup = true;
    // The control whose menu this was when it last popped up.
    TWinControl* PopupComponent = nullptr;

private:
    util::MenuHandle menu_;
    std::vector<std::function<void()>> items_;
};

}  // namespace vcl
