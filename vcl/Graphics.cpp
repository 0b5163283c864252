#include "vcl/Graphics.h"

#include <stdexcept>

namespace vcl {

void TIcon::AssignHandle(HICON icon) { handle_.reset(icon ? CopyIcon(icon) : nullptr); }

TImageList::TImageList(int width, int height)
    : list_(ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 4, 4))
{
    if (!list_)
        throw std::runtime_error("Cannot create an image list");
}

int TImageList::Count() const { return ImageList_GetImageCount(list_.get()); }

int TImageList::AddIcon(HICON icon) { return ImageList_AddIcon(list_.get(), icon); }

void TImageList::GetIcon(int index, TIcon& icon) const
{
    HICON image = index >= 0 && index < Count() ? ImageList_GetIcon(list_.get(), index, ILD_NORMAL) : nullptr;
    icon.Adopt(image);
}

}  // namespace vcl
