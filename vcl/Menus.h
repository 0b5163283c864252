// The pop-up menu of our VCL stand-in: items with a handler, a check mark and an enabled state.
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

    // Appends an item; its index counts from 0 in the order of adding.
    int Add(std::wstring_view caption, std::function<void()> onClick);
    int Count() const noexcept { return static_cast<int>(items_.size()); }
    std::wstring Caption(int item) const;
    void SetCaption(int item, std::wstring_view caption);
    bool Checked(int item) const;
    void SetChecked(int item, bool value);
    bool Enabled(int item) const;
    void SetEnabled(int item, bool value);
    // What choosing the item does: its handler, when the item is enabled.
    void Click(int item);

    // Shows the menu at a screen position and returns once it has closed, after running the
    // chosen item's OnClick. OnPopup runs first, so items can be brought up to date.
    void Popup(int x, int y);

    std::function<void()> OnPopup;
    bool AutoPopup = true;
    // The control whose menu this was when it last popped up.
    TWinControl* PopupComponent = nullptr;

private:
    UINT State(int item) const;

    util::MenuHandle menu_;
    std::vector<std::function<void()>> items_;
};

}  // namespace vcl
