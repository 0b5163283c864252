/*
 * Keeps a Win32 pop-up menu and a vector of handlers in step: an item's position in the menu is
 * its handler's index. Captions, check marks and enabled states live only in the menu and are read
 * back from it. A choice made in Popup runs through Click, just as a direct call does.
 */
#include "vcl/Menus.h"

#include <stdexcept>
#include <string>

#include "vcl/Forms.h"

namespace vcl {

TPopupMenu::TPopupMenu() : menu_(CreatePopupMenu())
{
    if (!menu_)
        throw std::runtime_error("Cannot create a menu");
}

int TPopupMenu::Add(std::wstring_view caption, std::function<void()> onClick)
{
    // Stored before the append, so size() already counts this item: the first gets command 1 and
    // index 0.
    items_.push_back(std::move(onClick));
    std::wstring text(caption);
    // Command 0 means "nothing chosen", so item i is command i + 1.
    AppendMenuW(menu_.get(), MF_STRING, items_.size(), text.c_str());
    return Count() - 1;
}

std::wstring TPopupMenu::Caption(int item) const
{
    // A caption comes back cut to 255 characters.
    wchar_t text[256] = {};
    GetMenuStringW(menu_.get(), static_cast<UINT>(item), text, static_cast<int>(std::size(text)), MF_BYPOSITION);
    return text;
}

void TPopupMenu::SetCaption(int item, std::wstring_view caption)
{
    // The menu call needs null-terminated text, which a view does not promise.
    std::wstring text(caption);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = text.data();
    SetMenuItemInfoW(menu_.get(), static_cast<UINT>(item), TRUE, &info);
}

UINT TPopupMenu::State(int item) const
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    // If this fails, the state stays 0, which reads as unchecked and enabled.
    GetMenuItemInfoW(menu_.get(), static_cast<UINT>(item), TRUE, &info);
    return info.fState;
}

bool TPopupMenu::Checked(int item) const { return (State(item) & MFS_CHECKED) != 0; }

void TPopupMenu::SetChecked(int item, bool value)
{
    CheckMenuItem(menu_.get(), static_cast<UINT>(item), MF_BYPOSITION | (value ? MF_CHECKED : MF_UNCHECKED));
}

bool TPopupMenu::Enabled(int item) const { return (State(item) & MFS_DISABLED) == 0; }

void TPopupMenu::SetEnabled(int item, bool value)
{
    EnableMenuItem(menu_.get(), static_cast<UINT>(item), MF_BYPOSITION | (value ? MF_ENABLED : MF_GRAYED));
}

void TPopupMenu::Click(int item)
{
    // Calling an empty handler would throw.
    if (item >= 0 && item < Count() && Enabled(item) && items_[static_cast<size_t>(item)])
        items_[static_cast<size_t>(item)]();
}

void TPopupMenu::Popup(int x, int y)
{
    if (OnPopup)
        OnPopup();
    HWND owner = Application ? Application->Handle() : nullptr;
    // TPM_RETURNCMD returns the command, so 3 runs items_[2].
    UINT chosen = static_cast<UINT>(TrackPopupMenu(menu_.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr));
    if (chosen > 0)
        Click(static_cast<int>(chosen) - 1);
}

}  // namespace vcl
