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

void TPopupMenu::Add(std::wstring_view caption, std::function<void()> onClick)
{
    items_.push_back(std::move(onClick));
    std::wstring text(caption);
    // Command 0 means "nothing chosen", so item i is command i + 1.
    AppendMenuW(menu_.get(), MF_STRING, items_.size(), text.c_str());
}

void TPopupMenu::Popup(int x, int y)
{
    HWND owner = Application ? Application->Handle() : nullptr;
    UINT chosen = static_cast<UINT>(TrackPopupMenu(menu_.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr));
    if (chosen > 0 && chosen <= items_.size() && items_[chosen - 1])
        items_[chosen - 1]();
}

}  // namespace vcl
